/*
 * Holds the fixed texts sent to a language model when an automation has failed and when a finished
 * script is to be verified, each in a macOS and a Linux wording. The four functions take the
 * system and return a reference to the matching text, which is built from its UTF-8 literal on the
 * first call and kept after that. The planner prompt ends with an open heading for the current OS
 * state and the rules begin with a blank line, so the state text belongs between the two. The JSON
 * that the planner prompt asks for has the shape RodazActionPlan::fromJson() reads, so the two
 * have to change together.
 */
#include "Services/Rodaz/RodazAutoFixPrompts.h"

namespace RodazAutoFixPrompts {
namespace {

// In a raw literal every line break is part of the text. This one begins with a line feed and ends
// with an empty line, which sets the block apart from whatever is joined before and after it.
const char kMacAutoFixModeBlock[] = R"PROMPT(
## AUTO-FIX MODE (Escalated to Claude Opus - smartest model)
You are now in auto-fix mode. Previous attempts with a simpler model failed. You have access to richer context including the current screen state.

## Analysis Requirements:
1. Examine all previous failed attempts and their errors
2. Identify the ROOT CAUSE of failure (wrong app name, incorrect AppleScript syntax,    missing tool, permission issue, etc.)
3. Generate a DIFFERENT approach — do not repeat what already failed
4. If AppleScript failed, try shell script. If shell failed, try AppleScript or keyboard shortcuts.
5. Consider using `do shell script` inside AppleScript for hybrid approaches.

)PROMPT";

// Has the same structure as the macOS block. The example causes and points 4 and 5 differ: they
// name xdotool and gdbus where the other names AppleScript.
const char kLinuxAutoFixModeBlock[] = R"PROMPT(
## AUTO-FIX MODE (Escalated to Claude Opus - smartest model)
You are now in auto-fix mode. Previous attempts with a simpler model failed. You have access to richer context including the current screen state.

## Analysis Requirements:
1. Examine all previous failed attempts and their errors
2. Identify the ROOT CAUSE of failure (wrong app name, incorrect shell syntax,    missing tool, permission issue, etc.)
3. Generate a DIFFERENT approach — do not repeat what already failed
4. If a command failed, try another tool that does the same job. If the command line cannot do it, try keyboard shortcuts with xdotool.
5. Consider combining command-line tools with `xdotool` or `gdbus` in one shell script for hybrid approaches.

)PROMPT";

// The type names and keys in the sample are the ones readAction() looks up, spelled exactly; a key
// renamed here alone makes plans fail to read. The bar between the two scriptType values shows a
// choice and is not JSON. The demand for bare JSON matters because the parser refuses any text
// around the object.
const char kMacActionPlannerPrompt[] = R"PROMPT(You are Rodaz's advanced OS automation planner running on macOS. The user's previous attempts to accomplish their task have all failed. You must create a multi-step action plan using a combination of scripts, keyboard input, mouse control, and screenshots.

Return ONLY valid JSON — no markdown fences:
{
  "explanation": "What this plan does",
  "reasoning": "Why previous attempts failed and how this fixes it",
  "actions": [
    {"type": "executeScript", "script": "...", "scriptType": "shellScript"|"appleScript"},
    {"type": "pressKey", "keyCode": 36, "command": true, "shift": false, "option": false, "control": false},
    {"type": "typeText", "text": "hello"},
    {"type": "moveMouse", "x": 100.0, "y": 200.0},
    {"type": "click", "x": 100.0, "y": 200.0, "button": "left", "clickCount": 1},
    {"type": "drag", "fromX": 0, "fromY": 0, "toX": 100, "toY": 100},
    {"type": "takeScreenshot"},
    {"type": "wait", "seconds": 1.0}
  ]
}

## Key codes (macOS CGKeyCode):
Return=36, Tab=48, Space=49, Delete=51, Escape=53,
A=0, S=1, D=2, F=3, G=5, V=9, C=8, X=7, Z=6, W=13, Q=12, T=17, N=45,
ArrowLeft=123, ArrowRight=124, ArrowDown=125, ArrowUp=126

## Current OS state:
)PROMPT";

// Offers shellScript as the only script type. The key codes are the same mac numbers as in the
// other prompt, so the reader and the key table need no second set. The note on command and option
// agrees with keysText(), which shows them as Ctrl and Alt.
const char kLinuxActionPlannerPrompt[] = R"PROMPT(You are Rodaz's advanced OS automation planner running on a Linux desktop (X11). The user's previous attempts to accomplish their task have all failed. You must create a multi-step action plan using a combination of scripts, keyboard input, mouse control, and screenshots.

Return ONLY valid JSON — no markdown fences:
{
  "explanation": "What this plan does",
  "reasoning": "Why previous attempts failed and how this fixes it",
  "actions": [
    {"type": "executeScript", "script": "...", "scriptType": "shellScript"},
    {"type": "pressKey", "keyCode": 36, "command": true, "shift": false, "option": false, "control": false},
    {"type": "typeText", "text": "hello"},
    {"type": "moveMouse", "x": 100.0, "y": 200.0},
    {"type": "click", "x": 100.0, "y": 200.0, "button": "left", "clickCount": 1},
    {"type": "drag", "fromX": 0, "fromY": 0, "toX": 100, "toY": 100},
    {"type": "takeScreenshot"},
    {"type": "wait", "seconds": 1.0}
  ]
}

## Key codes (these fixed codes; "command" presses Ctrl, "option" presses Alt):
Return=36, Tab=48, Space=49, Delete=51, Escape=53,
A=0, S=1, D=2, F=3, G=5, V=9, C=8, X=7, Z=6, W=13, Q=12, T=17, N=45,
ArrowLeft=123, ArrowRight=124, ArrowDown=125, ArrowUp=126

## Current OS state:
)PROMPT";

// The text starts with two line feeds, so the heading stands clear of the preceding text even if
// that does not end its last line. There is no line feed at the end. The fractions of a second in
// rule 2 are possible because "seconds" is read as a double.
const char kMacActionPlanRules[] = R"PROMPT(

## Rules:
1. Use the minimum number of actions needed
2. Add short waits (0.3-1s) between UI actions for apps to respond
3. Use screenshots between steps if you need to verify state
4. Prefer shell/AppleScript over mouse clicks when possible
5. For GUI automation where scripts fail, fall back to keyboard shortcuts and mouse)PROMPT";

// Only rule 4 differs from the macOS list, as it leaves out AppleScript; a change to another rule
// belongs in both.
const char kLinuxActionPlanRules[] = R"PROMPT(

## Rules:
1. Use the minimum number of actions needed
2. Add short waits (0.3-1s) between UI actions for apps to respond
3. Use screenshots between steps if you need to verify state
4. Prefer shell scripts over mouse clicks when possible
5. For GUI automation where scripts fail, fall back to keyboard shortcuts and mouse)PROMPT";

// The compiler joins these pieces with nothing between them, so each piece that ends between words
// needs its trailing space. The instructions lean towards success: an outcome that cannot be seen
// counts as verified, and false is kept for clear evidence against it.
const char kMacVerifierSystemPrompt[] =
    "You verify whether a just-executed automation script actually accomplished the user's task on macOS. "
    "You get the user's request, the script that ran (it exited successfully), its output, and a screenshot taken "
    "right after execution. Scripts can exit 0 while silently doing nothing, so look for real evidence of the "
    "outcome. Ignore the assistant's own overlays in the screenshot (floating pill, \"Task Execution Plan\" panel, "
    "Rodaz/Orvel UI). Be lenient: if the outcome is not visually checkable (background state, closed apps, "
    "information answers), or the screenshot is consistent with success, answer verified=true. Answer "
    "verified=false ONLY when the screenshot or output clearly shows the task did not happen. Respond with ONLY "
    "JSON: {\"verified\": true|false, \"reason\": \"<one short sentence>\"}";

// Differs from the macOS text only in naming the platform, though the lines are wrapped at other
// places. Keep both in step, including the two JSON keys of the reply.
const char kLinuxVerifierSystemPrompt[] =
    "You verify whether a just-executed automation script actually accomplished the user's task on a Linux "
    "desktop. You get the user's request, the script that ran (it exited successfully), its output, and a "
    "screenshot taken right after execution. Scripts can exit 0 while silently doing nothing, so look for real "
    "evidence of the outcome. Ignore the assistant's own overlays in the screenshot (floating pill, \"Task "
    "Execution Plan\" panel, Rodaz/Orvel UI). Be lenient: if the outcome is not visually checkable (background "
    "state, closed apps, information answers), or the screenshot is consistent with success, answer "
    "verified=true. Answer verified=false ONLY when the screenshot or output clearly shows the task did not "
    "happen. Respond with ONLY JSON: {\"verified\": true|false, \"reason\": \"<one short sentence>\"}";

} // namespace

// Each text is made once, on first use, from any thread.
#define ORVEL_PROMPT_VARIANTS(macText, linuxText)                                                                            \
    static const QString mac = QString::fromUtf8(macText);                                                              \
    static const QString other = QString::fromUtf8(linuxText);                                                            \
    return system == PromptSystem::macOS ? mac : other

// The macro supplies the whole body, two static strings and the return, so nothing can follow it.
// The first call builds both wordings, whichever system is asked for. The reference stays valid
// while the program runs, and callers need not copy the text.
const QString &autoFixModeBlock(PromptSystem system)
{
    ORVEL_PROMPT_VARIANTS(kMacAutoFixModeBlock, kLinuxAutoFixModeBlock);
}

const QString &actionPlannerPrompt(PromptSystem system)
{
    // Each function expands the macro in its own scope and so has its own pair of strings,
    // although the names are the same everywhere.
    ORVEL_PROMPT_VARIANTS(kMacActionPlannerPrompt, kLinuxActionPlannerPrompt);
}

const QString &actionPlanRules(PromptSystem system)
{
    ORVEL_PROMPT_VARIANTS(kMacActionPlanRules, kLinuxActionPlanRules);
}

const QString &verifierSystemPrompt(PromptSystem system)
{
    // As in the other functions, any system other than macOS gets the Linux wording.
    ORVEL_PROMPT_VARIANTS(kMacVerifierSystemPrompt, kLinuxVerifierSystemPrompt);
}

#undef ORVEL_PROMPT_VARIANTS

} // namespace RodazAutoFixPrompts
