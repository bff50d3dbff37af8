// The main window's scenes: a finished onboarding, the permission checks the
// shot asks for, and a Rodaz coordinator with nothing to run.

#include "FakePermissionChecks.h"
#include "Models/AppState.h"
#include "SceneSetup.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Window/AccessibilityModalController.h"
#include "Views/Window/PermissionWatch.h"
#include "Views/Window/WindowMenu.h"

#include <QQuickItem>

ORVEL_SCENE_SETUP("window/MainWindow", [](SceneContext &ctx) {
    const QString shot = ctx.shot();
    AppState *state = ctx.appState();
    state->setHasCompletedOnboarding(true);
    if (shot == QLatin1String("recording"))
        state->setRecordingState(RecordingState::recording);
    if (shot == QLatin1String("processing"))
        state->setRecordingState(RecordingState::processing);

    auto *checks = ctx.make<FakePermissionChecks>();
    if (shot == QLatin1String("permissions") || shot == QLatin1String("guidance"))
        checks->setAll(false);
    if (shot == QLatin1String("accessibility"))
        checks->granted[Permission::accessibility] = false;
    if (shot == QLatin1String("one-permission"))
        checks->granted[Permission::screenRecording] = false;

    auto *watch = ctx.make<PermissionWatch>();
    watch->setChecks(checks);
    ctx.properties.insert(QStringLiteral("permissionWatch"), QVariant::fromValue(watch));
    ctx.properties.insert(QStringLiteral("rodazCoordinator"), QVariant::fromValue(ctx.make<RodazCoordinator>()));
    // A desktop without a tray: the top bar carries the menu button.
    auto *menu = ctx.make<WindowMenu>();
    menu->setShown(shot.startsWith(QLatin1String("no-tray")));
    ctx.properties.insert(QStringLiteral("windowMenu"), QVariant::fromValue(menu));

    // The card's delays run on the real clock, which the renderer does not
    // wait for: here the window appears and the card's delay is over at once.
    if (shot == QLatin1String("accessibility")) {
        ctx.afterShow = [](QQuickItem *root) {
            auto *view = root->findChild<QQuickItem *>(QStringLiteral("contentView"));
            auto *card = view ? view->property("accessibilityModal").value<AccessibilityModalController *>() : nullptr;
            if (!card)
                return;
            card->setScheduler([](int, std::function<void()> action) { action(); });
            card->appeared();
        };
    }
});
