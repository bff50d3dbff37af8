#include "App/OrvelApp.h"

#include "App/AppDelegate.h"
#include "Core/Logging.h"
#include "App/MenuBarContent.h"
#include "App/RodazDesktopHandoff.h"
#include "App/SingleInstance.h"
#include "App/StoreFailureScreen.h"
#include "App/WindowPresenter.h"
#include "Design/Fonts.h"
#include "Design/OfflineNetwork.h"
#include "Design/RendererChoice.h"
#include "Models/AppState.h"
#include "Models/Enums.h"
#include "Models/ModelStore.h"
#include "Models/NotificationCenter.h"
#include "Platform/GlobalKeyListener.h"
#include "Platform/KeychainSecretStore.h"
#include "Platform/WindowDecorations.h"
#include "Services/Dictation/HotkeyService.h"
#include "Services/Dictation/RecordingCoordinator.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rodaz/SystemSetupService.h"
#include "Views/Onboarding/OnboardingServices.h"
#include "Services/AI/VocraTTSService.h"
#include "Services/AI/VoiceCatalogService.h"
#include "Platform/AudioSinkSpeechOutput.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/ModePickerController.h"
#include "Views/Overlays/RodazTaskPlanController.h"
#include "Views/Overlays/ScriptApprovalBridge.h"
#include "Views/Settings/SettingsServices.h"
#include "Views/Window/WindowMenu.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

// The main window shows the onboarding until it is complete, and again while
// it runs from the tray menu.
bool isOnboardingShown(const AppState &state)
{
    return !state.hasCompletedOnboarding() || state.currentView() == AppView::onboarding;
}

// The design system's window background (#09090B).
const QColor kWindowBackground(9, 9, 11);

void post(const char *name)
{
    NotificationCenter::defaultCenter()->post(QString::fromLatin1(name));
}

void logStarting(const char *which, const KeyboardShortcutCombo &combo)
{
    qCInfo(lcApp).noquote() << QStringLiteral("[Setup] Starting %1 hotkey: keyCode=%2 modifiers=%3 display=%4")
                                   .arg(QLatin1String(which))
                                   .arg(combo.keyCode)
                                   .arg(combo.modifiers)
                                   .arg(combo.displayText());
}

} // namespace

int OrvelApp::run(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Orvel asking itself which OpenGL driver answers (RendererChoice).
    if (QCoreApplication::arguments().contains(QLatin1String(RendererChoice::kProbeArgument))) {
        const QByteArray renderer = RendererChoice::probeHere().toUtf8() + '\n';
        std::fwrite(renderer.constData(), 1, size_t(renderer.size()), stdout);
        return 0;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION));
    // The installed desktop entry (orvel.desktop): desktops show its name
    // and icon for Orvel's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvel")));
    // Closing the main window hides it; Orvel lives on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    Fonts::registerBundled();
    // A shortcut held in Orvel's window (the onboarding's practice) goes up
    // only when the user lets go, not at each repeat of the key.
    GlobalKeyEvent::makeApplicationAutoRepeatDetectable();

    SingleInstance instance;
    if (!instance.claim())
        return 0;
    // Before the first window: Qt Quick keeps the backend it starts with.
    RendererChoice::apply();

    auto app = std::make_unique<OrvelApp>();
    if (!app->isReady()) {
        // Orvel does not run without its store, and does not touch a file it
        // cannot read: the user is told why and where, then Orvel ends.
        const QString path = app->storePath();
        const QString reason = app->storeError();
        qCCritical(lcApp).noquote() << QStringLiteral("[Setup] Cannot open the store %1: %2").arg(path, reason);
        app.reset();
        StoreFailureScreen screen(path, reason);
        QObject::connect(&instance, &SingleInstance::reopenRequested, &screen, &StoreFailureScreen::raise);
        QObject::connect(&screen, &StoreFailureScreen::finished, &application, &QCoreApplication::quit);
        if (screen.show())
            application.exec();
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::reopenRequested, app.get(), &OrvelApp::reopen);
    app->start();
    return application.exec();
}

OrvelApp::OrvelApp(QObject *parent)
    : QObject(parent)
    , m_appDelegate(std::make_unique<AppDelegate>())
    , m_settings(AppState::openUserSettings())
    , m_secrets(std::make_unique<KeychainSecretStore>())
    , m_appState(std::make_unique<AppState>(m_settings.get(), m_secrets.get()))
    , m_hotkeyService(HotkeyService::shared())
    , m_coordinator(std::make_unique<RecordingCoordinator>())
    , m_rodazCoordinator(std::make_unique<RodazCoordinator>())
    , m_pill(std::make_unique<FloatingPillController>())
    , m_modePickerController(std::make_unique<ModePickerController>())
    , m_taskPlanController(std::make_unique<RodazTaskPlanController>())
    , m_approvalBridge(std::make_unique<ScriptApprovalBridge>())
    , m_desktopHandoff(std::make_unique<RodazDesktopHandoff>())
    , m_modelContainer(std::make_unique<ModelStore>())
    , m_windowMenu(std::make_unique<WindowMenu>())
{
    m_speechOutput = std::make_unique<AudioSinkSpeechOutput>();
    m_speech = std::make_unique<VocraTTSService>(m_appState.get(), m_secrets.get(), m_speechOutput.get());
    m_coordinator->setSpeechService(m_speech.get());
    m_systemSetup = std::make_unique<SystemSetupService>();
    OnboardingServices::install(m_systemSetup.get());
    m_voiceCatalog = std::make_unique<VoiceCatalogService>(m_appState.get(), m_secrets.get());
    SettingsServices::install(m_voiceCatalog.get(), m_speech.get());

    QString error;
    if (!m_modelContainer->open(storePath(), &error))
        m_storeError = error.isEmpty() ? QStringLiteral("unknown error") : error;

    m_keptRecordings = std::make_unique<KeptRecordings>();
    m_keptRecordings->setAppState(m_appState.get());
    m_keptRecordings->setModelStore(m_modelContainer.get());
    m_coordinator->setKeptRecordings(m_keptRecordings.get());

    // The pill's window exists before the first recording.
    QPointer<FloatingPillController> pill = m_pill.get();
    QTimer::singleShot(0, this, [pill] {
        if (pill)
            pill->prewarm();
    });
}

QString OrvelApp::storePath() { return ModelStore::defaultPath(); }

// Nothing is torn down on purpose: the members go in reverse order of
// creation, the window first.
OrvelApp::~OrvelApp() = default;

void OrvelApp::start()
{
    loadMainWindow();
    m_menuBarContent = std::make_unique<MenuBarContent>(m_appState.get());
    // Without a tray, the top bar opens the tray's own menu.
    MenuBarContent *menu = m_menuBarContent.get();
    m_windowMenu->setShown(!menu->hasTray());
    connect(menu, &MenuBarContent::hasTrayChanged, m_windowMenu.get(),
            [this] { m_windowMenu->setShown(!m_menuBarContent->hasTray()); });
    m_windowMenu->setOpener([menu](const QRect &anchor, bool byKeyboard) { menu->popupBelow(anchor, byKeyboard); });
    m_menuBarContent->setMainWindow(m_mainWindow);
    // Ctrl+Q in the window is the menu's "Exit".
    if (m_mainWindow)
        connect(m_mainWindow.data(), SIGNAL(quitRequested()), m_menuBarContent->exitAction(), SLOT(trigger()));
    m_appDelegate->setMainWindow(m_mainWindow);

    m_appDelegate->applicationDidFinishLaunching();

    if (m_mainWindow) {
        connect(m_mainWindow, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                contentAppeared();
        });
        m_mainWindow->show();
    }
}

void OrvelApp::reopen()
{
    const bool hasVisibleWindows =
        m_mainWindow && m_mainWindow->isVisible() && !WindowPresenter::isMinimized(m_mainWindow);
    m_appDelegate->applicationShouldHandleReopen(hasVisibleWindows);
}

void OrvelApp::loadMainWindow()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    OfflineNetwork::install(m_engine.get());
    m_engine->setInitialProperties({
        {QStringLiteral("appState"), QVariant::fromValue(m_appState.get())},
        {QStringLiteral("rodazCoordinator"), QVariant::fromValue(m_rodazCoordinator.get())},
        {QStringLiteral("approvalBridge"), QVariant::fromValue(m_approvalBridge.get())},
        {QStringLiteral("modelContainer"), QVariant::fromValue(static_cast<QObject *>(m_modelContainer.get()))},
        {QStringLiteral("keptRecordings"), QVariant::fromValue(m_keptRecordings.get())},
        {QStringLiteral("windowMenu"), QVariant::fromValue(m_windowMenu.get())},
    });
    m_engine->load(QUrl(QStringLiteral("qrc:/Orvel/Main.qml")));
    const auto roots = m_engine->rootObjects();
    m_mainWindow = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_mainWindow) {
        qCCritical(lcApp).noquote() << QStringLiteral("[Setup] The main window could not be loaded");
        return;
    }
    // Changes only, never the first appearance.
    AppState *state = m_appState.get();
    connect(state, &AppState::shortcutChanged, this, &OrvelApp::setupHotkeys);
    connect(state, &AppState::modeSwitchShortcutChanged, this, &OrvelApp::setupHotkeys);
    connect(state, &AppState::rePasteShortcutChanged, this, &OrvelApp::setupHotkeys);
    // The shortcuts work only while the onboarding is not on screen: they are
    // registered when a first run completes, and suspended while onboarding
    // runs again from the tray menu (the keys being taught must not start a
    // recording) until that run completes.
    m_onboardingShown = isOnboardingShown(*state);
    auto onboardingShownChanged = [this] {
        const bool shown = isOnboardingShown(*m_appState);
        if (shown == m_onboardingShown)
            return;
        m_onboardingShown = shown;
        if (shown)
            m_hotkeyService->suspend();
        else
            setupHotkeys();
    };
    connect(state, &AppState::hasCompletedOnboardingChanged, this, onboardingShownChanged);
    connect(state, &AppState::currentViewChanged, this, onboardingShownChanged);
    // The window says when another program holds the push-to-talk shortcut.
    state->setTakenShortcut(m_hotkeyService->takenShortcut());
    connect(m_hotkeyService, &HotkeyService::takenShortcutChanged, state,
            [this] { m_appState->setTakenShortcut(m_hotkeyService->takenShortcut()); });
}

void OrvelApp::contentAppeared()
{
    // The window keeps its content while hidden, so this runs once.
    if (m_wired)
        return;
    m_wired = true;

    configureWindow();

    m_coordinator->setAppState(m_appState.get());
    m_coordinator->setModelContainer(m_modelContainer.get());
    m_coordinator->setRodazCoordinator(m_rodazCoordinator.get());
    m_coordinator->setPill(m_pill.get());
    m_coordinator->setModePicker(m_modePickerController.get());

    m_rodazCoordinator->setAppState(m_appState.get());
    m_rodazCoordinator->setPill(m_pill.get());
    m_rodazCoordinator->setTaskPlanPanel(m_taskPlanController.get());
    m_rodazCoordinator->setModelContainer(m_modelContainer.get());
    m_rodazCoordinator->setSpeech(m_speech.get());

    // A script that needs approval waits on the card in the main window,
    // brought in front of the user.
    m_approvalBridge->setAppState(m_appState.get());
    m_approvalBridge->install(m_rodazCoordinator.get());
    // Once the card goes, the window returns to where it was, and what the
    // run does next happens in the user's window, not in Orvel's.
    m_desktopHandoff->setWindow(m_mainWindow);
    connect(m_approvalBridge.get(), &ScriptApprovalBridge::presentRequested, m_desktopHandoff.get(),
            &RodazDesktopHandoff::present);
    connect(m_approvalBridge.get(), &ScriptApprovalBridge::requestChanged, m_desktopHandoff.get(), [this] {
        if (!m_approvalBridge->isPresented())
            m_desktopHandoff->restoreWindow();
    });
    QPointer<RodazDesktopHandoff> handoff = m_desktopHandoff.get();
    m_rodazCoordinator->onHandBackDesktop = [handoff](quint64 userWindow, std::function<void(bool)> ready) {
        if (handoff)
            handoff->handBack(userWindow, std::move(ready));
        else
            ready(false);
    };

    // The stop button cancels whatever the pill shows: a dictation being
    // transcribed as well as a Rodaz run (cancel-all also ends the run).
    QPointer<RecordingCoordinator> coordinator = m_coordinator.get();
    m_pill->onStop = [coordinator] {
        if (coordinator)
            coordinator->cancelAll();
    };

    m_modePickerController->setAppState(m_appState.get());
    m_modePickerController->setPillController(m_pill.get());
    QPointer<VocraTTSService> speech = m_speech.get();
    m_modePickerController->speak = [speech](const QString &phrase) {
        if (speech)
            speech->speak(phrase);
    };

    setupHotkeys();
}

void OrvelApp::configureWindow()
{
    QQuickWindow *window = m_mainWindow;
    if (!window)
        return;
    // Linux window managers draw their own frame and cannot leave its
    // title bar out or round the window: the frame is asked for in its dark
    // variant instead, and the window is moved by its background in Main.qml.
    WindowDecorations::requestDark(window);
    window->setColor(kWindowBackground);
}

void OrvelApp::setupHotkeys()
{
    AppState *state = m_appState.get();
    qCInfo(lcApp).noquote() << QStringLiteral("[Setup] setupHotkeys called: onboarding=%1 accessibility=%2")
                                   .arg(state->hasCompletedOnboarding() ? 1 : 0)
                                   .arg(HotkeyService::hasAccessibilityPermission() ? 1 : 0);
    if (isOnboardingShown(*state))
        return;

    HotkeyService *hotkeys = m_hotkeyService;
    hotkeys->onHotkeyDown = [] { post(Notifications::hotkeyRecordStart); };
    hotkeys->onHotkeyUp = [] { post(Notifications::hotkeyRecordStop); };
    hotkeys->onModeSwitch = [] { post(Notifications::modeSwitchTriggered); };
    hotkeys->onRePaste = [] { post(Notifications::rePasteTriggered); };
    hotkeys->onEscape = [] { post(Notifications::cancelAllTriggered); };
    // Asked on the key listener's thread: reads only the weak reference and
    // the thread-safe busy flag, never waits for the main thread.
    hotkeys->onEscapeShouldCancel = [weak = QPointer<AppState>(state)] {
        const AppState *current = weak.data();
        return current && current->isBusy();
    };

    const KeyboardShortcutCombo combo = state->shortcut();
    const KeyboardShortcutCombo modeSwitch = state->modeSwitchShortcut();
    const KeyboardShortcutCombo rePaste = state->rePasteShortcut();
    logStarting("PTT", combo);
    logStarting("mode-switch", modeSwitch);
    logStarting("re-paste", rePaste);
    hotkeys->start(combo, modeSwitch, rePaste);
    hotkeys->startPolling();
    qCInfo(lcApp).noquote() << QStringLiteral("[Setup] isListening=%1").arg(hotkeys->isListening() ? 1 : 0);
}
