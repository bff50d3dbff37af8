#pragma once

#include "Models/KeyboardShortcutCombo.h"
#include "Services/Dictation/KeyCapture.h"
#include "Views/Settings/ShortcutRules.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class CaptureTimer;
class QQuickItem;
class QWindow;

Q_MOC_INCLUDE("Models/AppState.h")

// One shortcut capture box: a tap starts listening for one key combination;
// the first key press ends it, and the combination is either kept (pending
// until saved, or stored at once) or refused with a message. A capture that
// hears nothing ends by itself after ten seconds. Each box has its own state.
// A capture ends with its box: when the box goes away or is hidden (another
// section, panel or page), or its window is hidden or minimised, so that no
// key pressed afterwards, anywhere, becomes a shortcut.
class ShortcutRecorder : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(Slot slot READ slot WRITE setSlot NOTIFY slotChanged)
    Q_PROPERTY(Rules rules READ rules WRITE setRules NOTIFY rulesChanged)
    Q_PROPERTY(bool storeOnAccept READ storeOnAccept WRITE setStoreOnAccept NOTIFY storeOnAcceptChanged)
    Q_PROPERTY(bool capturing READ isCapturing NOTIFY capturingChanged)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)
    // The caps shown in the box: the pending combination, else the stored one.
    Q_PROPERTY(QStringList shownKeys READ shownKeys NOTIFY shownKeysChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The capture box on screen (none: the capture ends only by itself).
    Q_PROPERTY(QQuickItem *box READ box WRITE setBox NOTIFY boxChanged)

public:
    enum class Slot { PushToTalk, ModeSwitch };
    Q_ENUM(Slot)
    // ShortcutsPage: a regular key needs a modifier, Escape is refused;
    // ModeSwitchPage: any key with a modifier, or a lone modifier.
    // Both refuse a combination another of Orvel's shortcuts uses.
    enum class Rules { ShortcutsPage, ModeSwitchPage };
    Q_ENUM(Rules)

    static constexpr std::chrono::milliseconds kTimeout{10000};

    explicit ShortcutRecorder(QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    Slot slot() const { return m_slot; }
    void setSlot(Slot slot);
    Rules rules() const { return m_rules; }
    void setRules(Rules rules);
    bool storeOnAccept() const { return m_storeOnAccept; }
    void setStoreOnAccept(bool value);

    bool isCapturing() const { return m_capturing; }
    bool hasPending() const { return m_pending.has_value(); }
    std::optional<KeyboardShortcutCombo> pending() const { return m_pending; }
    QStringList shownKeys() const;
    QString errorText() const { return m_errorText; }
    QQuickItem *box() const;
    void setBox(QQuickItem *box);
    // Whether the box is where the user sees it (true without a box).
    bool isBoxOnScreen() const;

    // Starts (or restarts) listening and clears the message.
    Q_INVOKABLE void start();
    // Stops listening without a message; the pending combination stays.
    Q_INVOKABLE void stop();
    // Stores the pending combination, if any, and forgets it.
    Q_INVOKABLE void save();
    // Forgets the pending combination and the message; stores nothing.
    Q_INVOKABLE void discardPending();
    // Forgets the pending combination only (the page coming on screen).
    Q_INVOKABLE void clearPending();

    // --- other screens and tests -------------------------------------------
    // Rules of another screen: how an event becomes a combination, and why
    // one is refused (none: accepted). Conflicts with Orvel's other
    // shortcuts are refused in any case.
    using ComboMaker = std::function<KeyboardShortcutCombo(const ShortcutKeyEvent &)>;
    using Refusal = std::function<std::optional<QString>(const KeyboardShortcutCombo &)>;
    void setCustomRules(ComboMaker makeCombo, Refusal refusal);

    // Where key presses come from; a capture is an opaque handle.
    struct Backend {
        std::function<std::shared_ptr<void>(KeyCapture::Handler)> start;
        std::function<void(const std::shared_ptr<void> &)> stop;
        static Backend keyCapture();
    };
    void setBackend(Backend backend); // default: Backend::keyCapture()
    void setTimer(CaptureTimer *timer); // default: the event loop's timers

Q_SIGNALS:
    void stateChanged();
    void slotChanged();
    void rulesChanged();
    void storeOnAcceptChanged();
    void capturingChanged();
    void pendingChanged();
    void shownKeysChanged();
    void errorTextChanged();
    void boxChanged();
    // A combination was accepted (and stored, with storeOnAccept).
    void accepted();

private:
    void handleKeyEvent(const ShortcutKeyEvent &event);
    void endCapture();
    void setCapturing(bool value);
    void setPending(const std::optional<KeyboardShortcutCombo> &combo);
    void setErrorText(const QString &text);
    ShortcutSlot storedSlot() const;
    void applyRules();
    void watchBoxWindow(QWindow *window);
    void stopUnlessBoxOnScreen();

    QPointer<AppState> m_state;
    Slot m_slot = Slot::PushToTalk;
    Rules m_rules = Rules::ShortcutsPage;
    bool m_storeOnAccept = false;
    bool m_capturing = false;
    std::optional<KeyboardShortcutCombo> m_pending;
    QString m_errorText;
    std::shared_ptr<void> m_token;
    quint64 m_generation = 0;

    ComboMaker m_makeCombo;
    Refusal m_refusal;
    bool m_customRules = false;
    Backend m_backend;
    CaptureTimer *m_timer;
    QList<QMetaObject::Connection> m_stateConnections;
    QPointer<QQuickItem> m_box;
    bool m_boxGone = false; // the box was destroyed
    QList<QMetaObject::Connection> m_boxConnections;
    QMetaObject::Connection m_windowConnection;
};
