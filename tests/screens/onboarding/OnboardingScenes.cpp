// State for the onboarding scenes: permission checks that answer as the shot
// needs, and system setup runs over a stand-in Homebrew.
#include "SceneSetup.h"

#include "FakePackageManager.h"
#include "FakePermissionChecks.h"
#include "FakeTranscription.h"
#include "ManualCaptureTimer.h"
#include "Models/AppState.h"
#include "Models/KeyboardShortcutCombo.h"
#include "Platform/GlobalKeyListener.h"
#include "Views/Onboarding/PracticePhaseController.h"
#include "Services/Rodaz/SystemSetupService.h"
#include "Views/Onboarding/PermissionsScreenController.h"
#include "Views/Onboarding/SystemSetupScreenController.h"
#include "Views/Window/PermissionWatch.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

ORVEL_SCENE_SETUP("onboarding/Permissions", [](SceneContext &ctx) {
    auto *checks = ctx.make<FakePermissionChecks>();
    const QString shot = ctx.shot();
    // Sets the common ground first; after the two grants below it would overwrite them. For a shot
    // other than "all-granted" every permission starts as refused.
    checks->setAll(shot == QLatin1String("all-granted"));
    if (shot == QLatin1String("some-granted")) {
        checks->granted[Permission::microphone] = true;
        checks->granted[Permission::accessibility] = true;
    }
    auto *watch = ctx.make<PermissionWatch>();
    // The fake goes in before the page receives the watch, so the page does not see it with other
    // checks.
    watch->setChecks(checks);
    ctx.properties.insert(QStringLiteral("permissionWatch"), QVariant::fromValue(watch));
});

ORVEL_SCENE_SETUP("onboarding/Practice", [](SceneContext &ctx) {
    // Made by the context rather than in the callback, because the phase keeps using it after the
    // callback has returned, until the picture is taken.
    auto *timer = ctx.make<ManualCaptureTimer>();
    ctx.afterShow = [timer, shot = ctx.shot()](QQuickItem *root) {
        auto *phase = root->findChild<PracticePhaseController *>();
        if (!phase)
            return;
        // The phase again, over a stand-in engine and a clock of the scene's.
        phase->setActive(false);
        auto engine = std::make_unique<FakeTranscription>();
        // Taken before the move: the phase owns the engine afterwards, and this pointer is the
        // only way left to drive it from here.
        FakeTranscription *fake = engine.get();
        phase->setTranscription(std::move(engine));
        phase->setTimer(timer);
        phase->setListensToWindow(false);
        phase->setActive(true);

        using Type = GlobalKeyEvent::Type;
        // Leaves the characters unset; the "wrong-key" shot, which needs a letter, adds it itself.
        const auto key = [](Type type, quint16 code, quint64 flags) {
            GlobalKeyEvent event;
            event.type = type;
            event.keyCode = code;
            event.modifierFlags = flags;
            return event;
        };
        constexpr quint16 pageUp = 116;
        if (shot == QLatin1String("wrong-key")) {
            GlobalKeyEvent a = key(Type::keyDown, 0, 0);
            a.charactersIgnoringModifiers = QStringLiteral("a");
            phase->handleKeyEvent(a);
            return;
        }
        // From here the callback plays one dictation in order: key down, levels, 1200 ms on the
        // scene's clock, then partial text. "holding" stops there with the key still down, so the
        // phase never sees a release.
        phase->handleKeyEvent(key(Type::keyDown, pageUp, ModifierFlag::command));
        if (fake->onAudioLevels)
            fake->onAudioLevels({0.2, 0.5, 0.8, 0.6, 0.9, 0.4, 0.7, 0.3, 0.5, 0.2});
        timer->advance(std::chrono::milliseconds(1200));
        fake->update(QStringLiteral("Hello, this is my first dictation"));
        if (shot == QLatin1String("holding"))
            return;
        // The release comes before the final text, as in a real dictation. The last 600 ms bring
        // the scene's clock to 1800 ms without any real waiting.
        phase->handleKeyEvent(key(Type::keyUp, pageUp, ModifierFlag::command));
        fake->complete(QStringLiteral("Hello, this is my first dictation with Orvel."));
        timer->advance(std::chrono::milliseconds(600));
    };
});

// One shot's setup run; lets every held step go when the shot is taken.
struct SetupRun {
    FakePackageManager system;
    QTemporaryDir noManager;
    // Shared with the scan function, which keeps its own reference, so the flag stays valid even
    // if a scan is still running when this object goes.
    std::shared_ptr<std::atomic<bool>> scanHeld = std::make_shared<std::atomic<bool>>(false);
    // Declared last and so destroyed first, while the folders it was pointed at still exist.
    std::unique_ptr<SystemSetupService> service;

    SetupRun(bool withManager)
    {
        // The choice of folder decides whether the service finds a package manager: the second one
        // is empty at this point and later receives only tools.
        SystemSetupService::Options options =
            FakePackageManager::optionsFor(withManager ? system.folder() : noManager.path());
        options.scanApplications = [held = scanHeld] {
            // Sleeps in steps of 50 ms while held, 400 times at most, so a scan that nobody
            // releases still ends after about 20 seconds. If the flag is false it returns at once.
            for (int i = 0; i < 400 && held->load(); ++i)
                QThread::msleep(50);
            QStringList apps;
            for (int i = 1; i <= 42; ++i)
                apps << QStringLiteral("App %1").arg(i);
            return apps;
        };
        // The options must be complete by now, as the service is built from them.
        service = std::make_unique<SystemSetupService>(options);
        system.provideSetupTools();
    }
    // The body runs before the members are destroyed, so held work is released before the service
    // goes away.
    ~SetupRun()
    {
        *scanHeld = false;
        system.reset();
    }

    // A desktop with most tools: all but these.
    void presentExcept(const QStringList &missing)
    {
        QStringList present;
        // Works from the service's own list, so a tool added there counts as present unless it is
        // named as missing.
        for (const SystemSetupService::ToolPackage &tool : SystemSetupService::toolPackages()) {
            if (!missing.contains(tool.command))
                present.append(tool.command);
        }
        system.setPresent(present);
        // Without a manager the service was given this folder instead, so the same tools have to
        // be there too. The copies are read from the fake's folder, which is why setPresent comes
        // first.
        if (noManager.isValid()) {
            for (const QString &command : present)
                QFile::copy(system.folder() + u'/' + command, noManager.filePath(command));
        }
    }
};

// Lets the run go on until the shot's state; a state never reached shows
// in the picture.
template <typename Condition> void waitFor(Condition condition, int ms)
{
    // Waits in real time and keeps handling events, so the run can report its progress meanwhile.
    // The warning names no QML file and is not counted against the scene: the picture is still
    // taken.
    if (!QTest::qWaitFor(condition, ms))
        qWarning("[Screens] The setup run did not reach the state of the shot");
}

ORVEL_SCENE_SETUP("onboarding/SystemSetup", [](SceneContext &ctx) {
    const QString shot = ctx.shot();
    // Any other shot, including the empty name used to read the shot list, runs without a manager.
    const bool withManager = shot == QLatin1String("ready") || shot == QLatin1String("installing")
        || shot == QLatin1String("done-with-failure");
    auto *run = ctx.make<SetupRun>(withManager);
    // Raised before the page gets the service, so the scan cannot slip through before the picture.
    if (shot == QLatin1String("scanning"))
        *run->scanHeld = true;
    const QStringList missing{QStringLiteral("zsh"), QStringLiteral("wmctrl"), QStringLiteral("brightnessctl"),
                              QStringLiteral("playerctl"), QStringLiteral("nmcli"), QStringLiteral("xclip")};
    run->presentExcept(missing);
    // Keeps the run at this tool, which gives the wait for its name below a state that lasts.
    if (shot == QLatin1String("installing"))
        run->system.hold(QStringLiteral("playerctl"));
    if (shot == QLatin1String("done-with-failure"))
        run->system.setBehaviour(QStringLiteral("brightnessctl"), FakePackageManager::Behaviour::fail);
    // A plain pointer: the run owns the service, and the context keeps the run until the page is
    // gone.
    ctx.properties.insert(QStringLiteral("setupService"), QVariant::fromValue(run->service.get()));
    ctx.afterShow = [shot](QQuickItem *root) {
        auto *screen = root->findChild<SystemSetupScreenController *>();
        if (!screen)
            return;
        using Phase = SystemSetupService::Phase;
        waitFor([screen] { return screen->didPreflightCheck(); }, 10000);
        if (shot == QLatin1String("ready"))
            return;
        if (shot == QLatin1String("scanning")) {
            waitFor([screen] { return screen->phase() == Phase::discoveringApps; }, 10000);
            return;
        }
        screen->installAndContinue(); // without a package manager it runs already
        if (shot == QLatin1String("installing")) {
            waitFor([screen] { return screen->currentToolName() == QLatin1String("playerctl"); }, 10000);
            return;
        }
        // Reached by "done-with-failure" and by shots without a branch of their own.
        waitFor([screen] { return screen->phase() == Phase::done; }, 10000);
    };
});

} // namespace
