#pragma once

#include "Models/KeyboardShortcutCombo.h"
#include "Platform/GlobalKeyListener.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Orvel's global shortcuts: push-to-talk down and up, mode switch, re-paste,
// and Escape taken as a cancel request while something is busy. One instance
// per process (shared()). Action callbacks always run on the main thread, on
// a later turn of its event loop; onEscapeShouldCancel is asked synchronously
// on the key-listening thread and must answer at once.
//
// It listens in one of two ways: the full listener (every shortcut, Escape,
// lone modifier keys, shortcut capture) when the display allows it, else
// plain hot keys for push-to-talk, mode switch and re-paste only.
class HotkeyService : public QObject, private GlobalKeyListener::Handler
{
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
    // The push-to-talk shortcut as shown ("Super+Page Up") while another
    // program holds it; empty otherwise.
    Q_PROPERTY(QString takenShortcut READ takenShortcut NOTIFY takenShortcutChanged)

public:
    static HotkeyService *shared();

    bool isListening() const { return m_isListening; }
    QString takenShortcut() const { return m_takenShortcut; }

    std::function<void()> onHotkeyDown;
    std::function<void()> onHotkeyUp;
    std::function<void()> onModeSwitch;
    std::function<void()> onRePaste;
    std::function<void()> onEscape;
    // Read when the shortcuts are registered (start()); the listening thread
    // asks its copy.
    std::function<bool()> onEscapeShouldCancel;

    // Registers the shortcuts, undoing any earlier registration first.
    void start(const KeyboardShortcutCombo &combo, const std::optional<KeyboardShortcutCombo> &modeSwitchCombo,
               const std::optional<KeyboardShortcutCombo> &rePasteCombo);
    void stop();
    // Stops listening and the re-registration poll until the next start()
    // and startPolling(): no shortcut works meanwhile (a shortcut being
    // taught during onboarding must not start a recording).
    void suspend();
    // Reads the three stored shortcuts, installs the four notification
    // callbacks (not Escape) and starts.
    void registerFromDefaults();
    // Every 2 s, registers again from the stored shortcuts while not listening.
    // The poll's timer runs only while nothing listens (it would find nothing
    // to do otherwise), so a listening Orvel is not woken by it.
    void startPolling();
    // Tests shorten the poll.
    void setPollInterval(std::chrono::milliseconds interval) { m_pollingTimer.setInterval(interval); }

    // While set, every key down of the keyboard and every modifier change goes
    // to this handler (on the main thread) instead of to the shortcuts or any
    // application. Main thread; used by KeyCapture.
    using CaptureHandler = std::function<void(const GlobalKeyEvent &)>;
    static void setCaptureHandler(CaptureHandler handler);
    static CaptureHandler captureHandler();

    // The hot-key modifier bits logged for a shortcut (command 0x100, shift
    // 0x200, option 0x800, control 0x1000).
    static quint32 carbonModifiers(quint64 modifiers);

    // Tests replace the platform's listener.
    using ListenerFactory = std::function<std::unique_ptr<GlobalKeyListener>()>;
    void setListenerFactory(ListenerFactory factory);

    // --- accessibility trust and the installed-copy helpers ---------------
    // (HotkeyServiceAccessibility.cpp)

    // Whether Orvel may watch and send keys: an X11 display with the XTEST
    // and XInput 2.1 extensions (DisplaySession::hasInputControl()).
    static bool hasAccessibilityPermission();
    static void requestAccessibilityPermission();
    static QString accessibilityPermissionMessage();
    // Linux has no "Applications copy": the offer never appears.
    static QString currentAppPath();
    static bool isRunningFromInstalledLocation();
    static QString installedAppPath(); // empty: none
    static bool shouldOfferInstalledCopy();
    static bool openInstalledCopy();
    static void revealAppInFinder();

Q_SIGNALS:
    void isListeningChanged();
    void takenShortcutChanged();

private:
    struct Shortcuts {
        KeyboardShortcutCombo target;
        std::optional<KeyboardShortcutCombo> modeSwitch;
        std::optional<KeyboardShortcutCombo> rePaste;
        std::function<bool()> escapeShouldCancel;
    };

    explicit HotkeyService(QObject *parent = nullptr);

    bool startEventTap();
    bool registerHotKeys();
    void grabOptional(GlobalKeyListener &listener, int id, const std::optional<KeyboardShortcutCombo> &combo,
                      bool logSuccess);
    void setListening(bool listening);
    void setTakenShortcut(const QString &shortcut);
    void applyCapture();
    Shortcuts shortcuts() const;
    void queue(std::function<void()> HotkeyService::*callback);
    void queueCapture(const CaptureHandler &handler, const GlobalKeyEvent &event);
    void handleModifierOnly(const GlobalKeyEvent &event, const Shortcuts &current);

    // Listener thread.
    bool handleKeyEvent(const GlobalKeyEvent &event) override;
    void handleHotKey(int id, bool pressed) override;

    bool m_isListening = false;
    ListenerFactory m_listenerFactory;
    std::unique_ptr<GlobalKeyListener> m_listener;
    bool m_listenerIsFull = false;
    QTimer m_pollingTimer;
    bool m_polling = false; // startPolling() called, not suspended since
    QString m_lastUnavailableReason;
    QString m_takenShortcut;

    mutable std::mutex m_mutex; // guards m_shortcuts
    Shortcuts m_shortcuts;
    std::atomic<bool> m_pttHeld{false};
    std::atomic<bool> m_active{false};
};
