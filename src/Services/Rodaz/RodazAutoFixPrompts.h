#pragma once

#include "Services/AI/RodazPrompts.h"

#include <QString>

// The fixed texts of the auto-fix requests: the block that turns the Rodaz
// script prompt into the repair prompt, the action planner's prompt and
// rules, and the verifier's prompt. Each comes in the macOS wording and the
// Linux variant, with the same structure, rules and JSON contract; the
// variant sent is the one LLMPrompts::hostSystem() picks for every Rodaz
// prompt.
namespace RodazAutoFixPrompts {

using LLMPrompts::PromptSystem;

// Starts with a line break and ends with an empty line.
const QString &autoFixModeBlock(PromptSystem system = LLMPrompts::hostSystem());
// Ends with the heading of the desktop state; the OS context follows it.
const QString &actionPlannerPrompt(PromptSystem system = LLMPrompts::hostSystem());
// Starts with two line breaks, ends without one.
const QString &actionPlanRules(PromptSystem system = LLMPrompts::hostSystem());
const QString &verifierSystemPrompt(PromptSystem system = LLMPrompts::hostSystem());

} // namespace RodazAutoFixPrompts
