/*
 * Runs one key capture at a time. start() opens a backend capture and schedules a time-out;
 * handleKeyEvent() turns a press into a combination and keeps or refuses it; press, time-out and
 * stop() all finish in endCapture(). m_capturing decides whether an event still counts, m_token
 * holds the backend's capture, and m_generation tells the current time-out from earlier ones.
 * Changes to the box or its window lead to a stop as soon as the box is off screen.
 */
#include "Views/Settings/ShortcutRecorder.h"

#include "Models/AppState.h"
#include "Views/Settings/CaptureTimer.h"

#include <QQuickItem>
#include <QQuickWindow>

ShortcutRecorder::ShortcutRecorder(QObject *parent)
    : QObject(parent)
    , m_backend(Backend::keyCapture())
    , m_timer(CaptureTimer::system())
{
    // Fills in the rule functions; calling an empty std::function would throw at the first key
    // press.
    applyRules();
}

ShortcutRecorder::Backend ShortcutRecorder::Backend::keyCapture()
{
    return {[](KeyCapture::Handler handler) -> std::shared_ptr<void> { return KeyCapture::start(std::move(handler)); },
            [](const std::shared_ptr<void> &token) {
                // The cast back is valid only for a token made by the start function above, so a
                // backend's two functions have to be replaced together.
                KeyCapture::stop(std::static_pointer_cast<KeyCapture::Token>(token));
            }};
}

ShortcutRecorder::~ShortcutRecorder()
{
    // A capture never outlives its box.
    if (m_token)
        m_backend.stop(m_token);
}

void ShortcutRecorder::setState(AppState *state)
{
    if (m_state == state)
        return;
    for (const auto &connection : std::as_const(m_stateConnections))
        disconnect(connection);
    m_stateConnections.clear();
    m_state = state;
    if (state) {
        // Both signals are watched whatever the slot, so setSlot() needs no reconnecting.
        for (auto signal : {&AppState::shortcutChanged, &AppState::modeSwitchShortcutChanged})
            m_stateConnections.append(connect(state, signal, this, &ShortcutRecorder::shownKeysChanged));
    }
    Q_EMIT stateChanged();
    Q_EMIT shownKeysChanged();
}

QQuickItem *ShortcutRecorder::box() const { return m_box; }

void ShortcutRecorder::setBox(QQuickItem *box)
{
    // A destroyed box already reads as null. Without the flag, setBox(nullptr) would return here
    // and the recorder would stay in the "box gone" state, never on screen.
    if (m_box == box && !m_boxGone)
        return;
    for (const auto &connection : std::as_const(m_boxConnections))
        disconnect(connection);
    m_boxConnections.clear();
    m_box = box;
    m_boxGone = false;
    watchBoxWindow(box ? box->window() : nullptr);
    if (box) {
        // The flag records that a box existed, which the null pointer alone cannot tell from never
        // having had one.
        m_boxConnections.append(connect(box, &QObject::destroyed, this, [this] {
            m_boxGone = true;
            watchBoxWindow(nullptr);
            stop();
        }));
        m_boxConnections.append(connect(box, &QQuickItem::visibleChanged, this, &ShortcutRecorder::stopUnlessBoxOnScreen));
        // The item can move to another window, so the visibility connection has to move with it.
        m_boxConnections.append(connect(box, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
            watchBoxWindow(window);
            stopUnlessBoxOnScreen();
        }));
    }
    Q_EMIT boxChanged();
    // A capture already running ends here if the new box is not visible.
    stopUnlessBoxOnScreen();
}

void ShortcutRecorder::watchBoxWindow(QWindow *window)
{
    disconnect(m_windowConnection);
    if (window)
        m_windowConnection =
            connect(window, &QWindow::visibilityChanged, this, &ShortcutRecorder::stopUnlessBoxOnScreen);
}

bool ShortcutRecorder::isBoxOnScreen() const
{
    if (m_boxGone)
        return false;
    if (!m_box)
        return true;
    const QQuickWindow *window = m_box->window();
    // An item can count as visible while its window is hidden or minimised, so both are checked. A
    // box without a window is off screen.
    return m_box->isVisible() && window && window->isVisible() && window->visibility() != QWindow::Minimized;
}

void ShortcutRecorder::stopUnlessBoxOnScreen()
{
    if (!isBoxOnScreen())
        stop();
}

void ShortcutRecorder::setSlot(Slot slot)
{
    if (m_slot == slot)
        return;
    m_slot = slot;
    Q_EMIT slotChanged();
    Q_EMIT shownKeysChanged();
}

void ShortcutRecorder::setRules(Rules rules)
{
    if (m_rules == rules)
        return;
    m_rules = rules;
    applyRules();
    Q_EMIT rulesChanged();
}

void ShortcutRecorder::setStoreOnAccept(bool value)
{
    if (m_storeOnAccept == value)
        return;
    m_storeOnAccept = value;
    Q_EMIT storeOnAcceptChanged();
}

void ShortcutRecorder::setCustomRules(ComboMaker makeCombo, Refusal refusal)
{
    m_makeCombo = std::move(makeCombo);
    m_refusal = std::move(refusal);
    // Stays set, so later setRules() calls change the property but no longer the functions in use.
    m_customRules = true;
}

void ShortcutRecorder::setBackend(Backend backend) { m_backend = std::move(backend); }

// Null selects the system timer. The pointer is not owned and has to stay valid for later start()
// calls.
void ShortcutRecorder::setTimer(CaptureTimer *timer) { m_timer = timer ? timer : CaptureTimer::system(); }

void ShortcutRecorder::applyRules()
{
    if (m_customRules)
        return;
    m_makeCombo = &ShortcutRules::comboFromEvent;
    m_refusal = m_rules == Rules::ShortcutsPage ? &ShortcutRules::shortcutsPageRefusal
                                                : &ShortcutRules::modeSwitchPageRefusal;
}

QStringList ShortcutRecorder::shownKeys() const
{
    if (m_pending)
        return m_pending->shownKeys();
    if (!m_state)
        return {};
    return ShortcutRules::storedShortcut(*m_state, storedSlot()).shownKeys();
}

ShortcutSlot ShortcutRecorder::storedSlot() const
{
    return m_slot == Slot::PushToTalk ? ShortcutSlot::pushToTalk : ShortcutSlot::modeSwitch;
}

void ShortcutRecorder::start()
{
    setCapturing(true);
    setErrorText({});
    // On a restart the old backend capture is stopped before the new one opens. m_capturing stays
    // true throughout, so no change is signalled.
    if (m_token) {
        m_backend.stop(m_token);
        m_token.reset();
    }
    QPointer<ShortcutRecorder> self(this);
    m_token = m_backend.start([self](const ShortcutKeyEvent &event) {
        if (self)
            self->handleKeyEvent(event);
    });
    // Only this start's own time-out may end this capture: a later start
    // makes the earlier check moot.
    const quint64 generation = ++m_generation;
    // Scheduled checks are not cancelled, only outdated. After starts at 0 s and 6 s, the check at
    // 10 s compares 1 with 2 and does nothing; the one at 16 s ends the capture. The m_capturing
    // test covers a capture that has already ended.
    m_timer->schedule(kTimeout, this, [this, generation] {
        if (generation == m_generation && m_capturing)
            endCapture();
    });
}

void ShortcutRecorder::stop()
{
    if (m_capturing || m_token)
        endCapture();
}

void ShortcutRecorder::handleKeyEvent(const ShortcutKeyEvent &event)
{
    if (!m_capturing)
        return; // the same press by a second road, or a late event
    const KeyboardShortcutCombo combo = m_makeCombo(event);
    // The first refusal wins: the page's rules, then editing keys, then conflicts, which can be
    // checked only with a state.
    std::optional<QString> refusal = m_refusal(combo);
    if (!refusal)
        refusal = ShortcutRules::editingKeyRefusal(combo);
    if (!refusal && m_state)
        refusal = ShortcutRules::conflictRefusal(combo, storedSlot(), *m_state);
    // Ended before the outcome is announced, so listeners to the signals below see a recorder that
    // is no longer capturing and may start it again.
    endCapture();
    if (refusal) {
        setErrorText(*refusal);
        return;
    }
    setErrorText({});
    // Also set when the combination is stored at once, so the box goes on showing it until it is
    // cleared.
    setPending(combo);
    if (m_storeOnAccept && m_state)
        ShortcutRules::storeShortcut(*m_state, storedSlot(), combo);
    Q_EMIT accepted();
}

void ShortcutRecorder::endCapture()
{
    setCapturing(false);
    if (m_token) {
        // m_token is emptied before the backend is told to stop, so a stop() called from inside
        // that finds nothing left to end.
        const auto token = std::move(m_token);
        m_token.reset();
        m_backend.stop(token);
    }
}

void ShortcutRecorder::save()
{
    // Stored first, then forgotten: shownKeys() falls back to the stored shortcut, which by then
    // is the new one.
    if (m_pending && m_state)
        ShortcutRules::storeShortcut(*m_state, storedSlot(), *m_pending);
    setPending(std::nullopt);
}

void ShortcutRecorder::discardPending()
{
    setPending(std::nullopt);
    setErrorText({});
}

void ShortcutRecorder::clearPending() { setPending(std::nullopt); }

void ShortcutRecorder::setCapturing(bool value)
{
    if (m_capturing == value)
        return;
    m_capturing = value;
    Q_EMIT capturingChanged();
}

void ShortcutRecorder::setPending(const std::optional<KeyboardShortcutCombo> &combo)
{
    if (m_pending == combo)
        return;
    m_pending = combo;
    Q_EMIT pendingChanged();
    // shownKeys() prefers the pending combination, so each change of it may change the caps.
    Q_EMIT shownKeysChanged();
}

void ShortcutRecorder::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}
