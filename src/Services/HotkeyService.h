#pragma once

#include "Models/KeyboardShortcutCombo.h"

#include <QObject>

#include <functional>
#include <optional>

// Orvel's global shortcuts: push-to-talk down and up, mode switch, re-paste,
// and Escape taken as a cancel request while something is busy. One instance
// per process (shared()). Action callbacks always run on the main thread, on
// a later turn of its event loop; onEscapeShouldCancel is asked synchronously
// on the key-listening thread and must answer at once.
class HotkeyService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)

public:
    static HotkeyService *shared();

    bool isListening() const { return m_isListening; }

    std::function<void()> onHotkeyDown;
    std::function<void()> onHotkeyUp;
    std::function<void()> onModeSwitch;
    std::function<void()> onRePaste;
    std::function<void()> onEscape;
    std::function<bool()> onEscapeShouldCancel;

    // Registers the shortcuts, undoing any earlier registration first.
    void start(const KeyboardShortcutCombo &combo, const std::optional<KeyboardShortcutCombo> &modeSwitchCombo,
               const std::optional<KeyboardShortcutCombo> &rePasteCombo);
    void stop();
    // Reads the three stored shortcuts, installs the four notification
    // callbacks (not Escape) and starts.
    void registerFromDefaults();
    // Every 2 s, registers again from the stored shortcuts while not listening.
    void startPolling();

    // --- accessibility trust and the installed-copy helpers ---------------
    // (HotkeyServiceAccessibility.cpp)

    // Whether Orvel may watch and send keys: an X11 display with the XTEST
    // and RECORD extensions.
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

private:
    explicit HotkeyService(QObject *parent = nullptr);

    bool m_isListening = false;
};
