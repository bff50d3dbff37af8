#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <memory>

class AppDelegate;
class AppState;
class FloatingPillController;
class HotkeyService;
class KeptRecordings;
class KeychainSecretStore;
class MenuBarContent;
class ModePickerController;
class ModelStore;
class QQmlApplicationEngine;
class QSettings;
class RecordingCoordinator;
class RodazCoordinator;
class RodazDesktopHandoff;
class RodazTaskPlanController;
class ScriptApprovalBridge;
class SpeechOutput;
class SystemSetupService;
class VocraTTSService;
class VoiceCatalogService;
class WindowMenu;

// The composition root. Creates, once per process and in this order, every
// long-lived object (the delegate, the shared state, the hotkey service, the
// recording coordinator, the Rodaz coordinator, the status pill, the mode
// picker, the task-plan controller and the store) and owns them until the
// process ends. start() runs the launch sequence and shows the main window
// with the tray menu; when the window's content first comes on screen the
// objects are wired together and the hotkeys set up. The hotkeys are set up
// again whenever a shortcut changes or onboarding completes.
class OrvelApp : public QObject
{
    Q_OBJECT

public:
    // The process entry: runs Orvel until "Exit". A second launch hands over
    // to the running one and returns 0; a store that cannot be opened shows
    // why and where (StoreFailureScreen) and returns 1 once that window is
    // closed.
    static int run(int argc, char *argv[]);

    explicit OrvelApp(QObject *parent = nullptr);
    ~OrvelApp() override;

    // False when the store could not be opened; Orvel must not start then.
    bool isReady() const { return m_storeError.isEmpty(); }
    QString storeError() const { return m_storeError; }
    // The file of the store: <app data>/store.sqlite.
    static QString storePath();

    void start();
    // Orvel was opened again (a second launch).
    void reopen();

    AppDelegate *appDelegate() const { return m_appDelegate.get(); }
    AppState *appState() const { return m_appState.get(); }
    HotkeyService *hotkeyService() const { return m_hotkeyService; }
    RecordingCoordinator *coordinator() const { return m_coordinator.get(); }
    RodazCoordinator *rodazCoordinator() const { return m_rodazCoordinator.get(); }
    FloatingPillController *pill() const { return m_pill.get(); }
    ModePickerController *modePickerController() const { return m_modePickerController.get(); }
    RodazTaskPlanController *taskPlanController() const { return m_taskPlanController.get(); }
    ScriptApprovalBridge *approvalBridge() const { return m_approvalBridge.get(); }
    ModelStore *modelContainer() const { return m_modelContainer.get(); }
    QQuickWindow *mainWindow() const { return m_mainWindow; }
    MenuBarContent *menuBarContent() const { return m_menuBarContent.get(); }
    WindowMenu *windowMenu() const { return m_windowMenu.get(); }
    // The one system setup of the process, behind onboarding's last step.
    SystemSetupService *systemSetupService() const { return m_systemSetup.get(); }

private:
    void loadMainWindow();
    void contentAppeared();
    void configureWindow();
    void setupHotkeys();

    std::unique_ptr<AppDelegate> m_appDelegate;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<KeychainSecretStore> m_secrets;
    std::unique_ptr<AppState> m_appState;
    HotkeyService *m_hotkeyService = nullptr;
    std::unique_ptr<RecordingCoordinator> m_coordinator;
    std::unique_ptr<RodazCoordinator> m_rodazCoordinator;
    std::unique_ptr<FloatingPillController> m_pill;
    std::unique_ptr<ModePickerController> m_modePickerController;
    std::unique_ptr<RodazTaskPlanController> m_taskPlanController;
    std::unique_ptr<ScriptApprovalBridge> m_approvalBridge;
    std::unique_ptr<RodazDesktopHandoff> m_desktopHandoff;
    std::unique_ptr<ModelStore> m_modelContainer;
    std::unique_ptr<KeptRecordings> m_keptRecordings;
    // Spoken feedback, shared by whoever speaks (the mode switch for now).
    std::unique_ptr<SpeechOutput> m_speechOutput;
    std::unique_ptr<VocraTTSService> m_speech;
    std::unique_ptr<SystemSetupService> m_systemSetup;
    std::unique_ptr<VoiceCatalogService> m_voiceCatalog;
    QString m_storeError;

    // The tray menu in the window's top bar, where no tray shows it.
    std::unique_ptr<WindowMenu> m_windowMenu;
    std::unique_ptr<MenuBarContent> m_menuBarContent;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_mainWindow;
    bool m_wired = false;
    bool m_onboardingShown = false;
};
