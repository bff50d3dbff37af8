// Controllers in the states the overlay scenes picture. The overlays draw
// inside the scene instead of their own windows: the host makes none.

#include "SceneSetup.h"
#include "Models/AppState.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/ModePickerController.h"
#include "Views/Overlays/OverlaySurface.h"
#include "Views/Overlays/RodazTaskPlanController.h"
#include "Services/AI/ScriptSafetyCheck.h"
#include "Views/Overlays/ScriptApprovalBridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

using PillState = FloatingPillController::PillState;

// Each answer is a constant, so the overlays find the same surroundings on any machine: one screen
// of 1440 by 900, all of it usable, with translucency. There is no focused window to return to,
// and clicks outside are never reported.
class NoWindows final : public OverlayHost
{
public:
    std::unique_ptr<OverlaySurface> createSurface(const OverlaySurfaceOptions &) override { return nullptr; }
    std::optional<QRect> screenFrame() const override { return QRect(0, 0, 1440, 900); }
    std::optional<QRect> visibleScreenFrame() const override { return screenFrame(); }
    bool supportsTranslucency() const override { return true; }
    quint64 focusedWindow() const override { return 0; }
    void restoreFocus(quint64) override {}
    std::unique_ptr<QObject> watchClicksOutside(std::function<void()>) override { return nullptr; }
};

// One instance serves every controller here, which works because it holds no state. As a global it
// also outlives the controllers that are given its address.
NoWindows noWindows;

// A name that matches nothing, including the empty one used to read the shot list, falls through
// to idle. A misspelt shot therefore gives an idle pill, not an error.
PillState pillStateFor(const QString &shot)
{
    if (shot == QLatin1String("recording"))
        return PillState::recording();
    if (shot == QLatin1String("processing"))
        return PillState::processing();
    if (shot == QLatin1String("rodazListening"))
        return PillState::rodazListening();
    if (shot == QLatin1String("rodazThinking"))
        return PillState::rodazThinking();
    if (shot == QLatin1String("rodazAwaitingApproval"))
        return PillState::rodazAwaitingApproval();
    if (shot == QLatin1String("rodazExecuting"))
        return PillState::rodazExecuting(2);
    if (shot == QLatin1String("rodazSuccess"))
        return PillState::rodazSuccess(QStringLiteral("Calculator opened and ready"));
    if (shot == QLatin1String("rodazFailed"))
        return PillState::rodazFailed(QStringLiteral("execution error: command not found: calc"));
    // Not a state of its own: a refusal is the failed state with a second text added.
    if (shot == QLatin1String("rodazRefused"))
        return PillState::rodazFailed(QStringLiteral("Script blocked: contains dangerous command pattern 'rm -rf /'"),
                                      QStringLiteral("Blocked by the safety check"));
    if (shot == QLatin1String("modeSwitched"))
        return PillState::modeSwitched(QStringLiteral("Rodaz"), QStringLiteral("wand.and.stars"));
    return PillState::idle();
}

} // namespace

ORVEL_SCENE_SETUP("overlays/Pill", [](SceneContext &ctx) {
    auto *pill = ctx.make<FloatingPillController>(nullptr, &noWindows);
    const QString shot = ctx.shot();
    // Four shots have texts of their own and go through showDone or showFailure; the rest are
    // plain states from pillStateFor.
    if (shot == QLatin1String("done"))
        pill->showDone(QStringLiteral("Let's meet on Thursday at ten and go through the draft together."));
    else if (shot == QLatin1String("doneLong"))
        pill->showDone(QStringLiteral("This is a long dictation that goes on and on, sentence after sentence, "
                                      "so that the bubble reaches its limit of twelve lines. ")
                           .repeated(12));
    else if (shot == QLatin1String("failed"))
        pill->showFailure(QStringLiteral("Not transcribed"),
                          QString::fromUtf8("Invalid Groq API key — check Settings › Model"));
    else if (shot == QLatin1String("partial"))
        pill->showFailure(QStringLiteral("Partly transcribed"),
                          QString::fromUtf8("Part of the recording could not be transcribed; the rest was typed.\n"
                                            "Groq is having trouble (HTTP 500) — try again in a moment"));
    else
        pill->show(pillStateFor(shot));
    // Handed over last, so the page's first evaluation already finds the pill in the state of the
    // shot.
    ctx.properties.insert(QStringLiteral("pill"), QVariant::fromValue(pill));
});

ORVEL_SCENE_SETUP("overlays/TaskPlan", [](SceneContext &ctx) {
    auto *controller = ctx.make<RodazTaskPlanController>(nullptr, &noWindows);
    const QString shot = ctx.shot();
    // show comes first for every shot and the branches move the plan on from there. A shot without
    // a branch, such as "noIntent", stays as show left it.
    controller->show(shot == QLatin1String("noIntent") ? QString() : QStringLiteral("Open the calculator and work out 12 times 7"));
    if (shot == QLatin1String("running")) {
        controller->taskPlan()->setModelName(QStringLiteral("llama-3.3-70b-versatile"));
        controller->advanceTo(2);
    } else if (shot == QLatin1String("failed")) {
        // markFailed takes no step number, so the plan has to be moved to the right step
        // beforehand.
        controller->advanceTo(3);
        controller->markFailed();
    } else if (shot == QLatin1String("success")) {
        controller->taskPlan()->setModelName(QStringLiteral("claude-sonnet-4"));
        controller->markSuccess();
    } else if (shot == QLatin1String("verificationSkipped")) {
        controller->taskPlan()->setModelName(QStringLiteral("llama-3.3-70b-versatile"));
        controller->advanceTo(4);
        // Given the same number as advanceTo above, so the step marked as skipped is the one the
        // plan has just reached. markSuccess follows, to end the plan with that mark in place.
        controller->taskPlan()->markSkipped(4, QStringLiteral("No OpenRouter key — skipped"));
        controller->markSuccess();
    } else if (shot == QLatin1String("awaitingApproval")) {
        controller->taskPlan()->setModelName(QStringLiteral("llama-3.3-70b-versatile"));
        controller->advanceTo(2);
        // Model and step are the same as in "running"; only this flag makes the two pictures
        // differ.
        controller->taskPlan()->setAwaitingUser(true);
    }
    ctx.properties.insert(QStringLiteral("controller"), QVariant::fromValue(controller));
});

ORVEL_SCENE_SETUP("overlays/ScriptApproval", [](SceneContext &ctx) {
    AppState *state = ctx.appState();
    auto *bridge = ctx.make<ScriptApprovalBridge>();
    // The bridge gets the state before the request is made, so both belong to the same scene when
    // the request arrives.
    bridge->setAppState(state);
    const QString shot = ctx.shot();
    QString script = QStringLiteral("gnome-calculator &\nsleep 1\nxdotool type '12*7='");
    QString explanation = QStringLiteral("Opens the calculator and types the sum so the answer shows.");
    ScriptType type = ScriptType::shellScript;
    if (shot == QLatin1String("warning")) {
        // No warning text is written here: it comes from running the real check on this script
        // further down, so a change to the script can change the warning in the picture.
        script = QStringLiteral("1. run: rm -rf ~/Downloads/old\n2. key: cmd+space\n3. type: Finder");
        explanation = QStringLiteral("Clears the old downloads, then opens the file manager.");
        type = ScriptType::combined;
    } else if (shot == QLatin1String("longScript") || shot == QLatin1String("selection")) {
        script.clear();
        for (int i = 1; i <= 200; ++i)
            script += QStringLiteral("echo \"line %1\"\n").arg(i);
        script.insert(script.indexOf(u'\n') + 1,
                      QStringLiteral("notify-send \"A line long enough to go on over the next rows of the box, "
                                     "as long lines do\"\n"));
    } else if (shot == QLatin1String("hugeScriptEnd")) {
        // About 4 MB, read to its last line with the keyboard.
        script.clear();
        // The size is tested before each append, so the script passes 4194304 characters by less
        // than one line.
        for (int i = 1; script.size() < 4 * 1024 * 1024; ++i)
            script += QStringLiteral("echo \"step %1 of the long script\"\n").arg(i);
        // Ends without a line break, so the last row is this command and not an empty one.
        script += QStringLiteral("rm -rf ~/Documents/old-notes");
    } else if (shot == QLatin1String("hiddenCharacters")) {
        // Text that looks different from what it holds. U+202E shows what follows from right to
        // left until U+202C, U+2066 and U+2069 set a stretch apart, U+200B is an invisible break
        // inside a word, and a lone carriage return ends the script.
        script = QStringLiteral("# \u202Etxt.exe\u202C\nmv notes.txt \"\u2066report\u2069.txt\"\nr\u200Bm -r ~/old\r");
        explanation = QStringLiteral("Renames the \u202Etxt.exe\u202C file.");
    }
    // The state and the request below get the same script, explanation and type; they must stay in
    // step, or the two would describe different scripts.
    state->setRodazState(RodazExecutionState::awaitingPermission(script, explanation, type));
    // The warning the run's own check found, as the run hands it over.
    const auto warning = ScriptSafetyCheck::check(script);
    // No warning is passed as an empty string. The answer callback does nothing, as the picture is
    // taken while the question is still open.
    bridge->request(QStringLiteral("open the calculator and work out twelve times seven"), script, explanation, type,
                    warning ? warning->message() : QString(), [](bool) {});
    ctx.properties.insert(QStringLiteral("bridge"), QVariant::fromValue(bridge));
    if (shot == QLatin1String("hugeScriptEnd")) {
        ctx.afterShow = [bridge](QQuickItem *root) {
            // The rows are split on a pool thread.
            QElapsedTimer waited;
            waited.start();
            // The animation clock cannot help here, since the splitting takes real time. Events
            // are handled in slices of up to 20 ms so that news from the other thread can arrive.
            // After 10 seconds the keys are sent even if the rows are not ready.
            while (!bridge->scriptLines()->isReady() && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The order matters: a key goes to the item that has the focus, so Tab has to move it
            // before End can take effect.
            QTest::keyClick(root->window(), Qt::Key_Tab);
            QTest::keyClick(root->window(), Qt::Key_End);
        };
    } else if (shot == QLatin1String("selection")) {
        ctx.afterShow = [bridge](QQuickItem *) { bridge->scriptLines()->select(0, 5, 3, 7); };
    }
});

ORVEL_SCENE_SETUP("overlays/ModePicker", [](SceneContext &ctx) {
    AppState *state = ctx.appState();
    const QString shot = ctx.shot();
    // The mode is set before the picker gets the state and is shown, so it opens on the right
    // entry. Any name other than the two tested gives dictation.
    state->setAppMode(shot == QLatin1String("rodaz") ? AppMode::rodaz
                      : shot == QLatin1String("command") ? AppMode::command
                                                         : AppMode::dictation);
    auto *picker = ctx.make<ModePickerController>(nullptr, &noWindows);
    picker->setAppState(state);
    picker->show();
    ctx.properties.insert(QStringLiteral("picker"), QVariant::fromValue(picker));
});
