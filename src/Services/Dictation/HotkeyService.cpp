/*
 * Turns key events from a platform listener into callbacks on the main thread. start() stores the
 * shortcuts under a mutex and tries the full listener, then plain hot keys when that one cannot
 * open or cannot take push-to-talk. Events arrive on the listener thread, which works from copies
 * of the shortcuts and from two atomics, and queues the matching callback instead of running it.
 * While polling is on and nothing listens, a timer repeats the registration from the stored
 * settings.
 */
#include "Services/Dictation/HotkeyService.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Models/Enums.h"
#include "Models/NotificationCenter.h"
#include "Platform/DisplaySession.h"

#include <QCoreApplication>

#include <utility>

namespace {

// These ids go into grab() and come back in handleHotKey(), so both places must use the same
// constants.
constexpr int kPushToTalkId = 1;
constexpr int kModeSwitchId = 2;
constexpr int kRePasteId = 3;
constexpr int kEscapeId = 4;
constexpr quint16 kEscapeKey = 53;
// In milliseconds.
constexpr int kPollInterval = 2000;

// The handler is set on the main thread and read on the listener thread for each key event.
std::mutex g_captureMutex;
HotkeyService::CaptureHandler g_captureHandler;

// While a poll repeats a registration that failed for a shortcut another
// program holds, its lines are held back: they are written only when the
// outcome differs, so an hour of that leaves no line every two seconds.
std::mutex g_heldMutex;
bool g_holding = false;
QStringList g_held;

// Called from the main thread and the listener thread. The lock covers the decision to hold and
// the append, and is released before the line is written.
void log(const QString &line)
{
    {
        std::lock_guard lock(g_heldMutex);
        if (g_holding) {
            g_held.append(line);
            return;
        }
    }
    qCInfo(lcHotkeys).noquote() << line;
}

void holdLines(bool hold)
{
    std::lock_guard lock(g_heldMutex);
    g_holding = hold;
}

// Ends holding; writes the held lines, or drops them.
void releaseLines(bool write)
{
    QStringList lines;
    {
        std::lock_guard lock(g_heldMutex);
        g_holding = false;
        // Takes the lines and empties the list in one step under the lock, so the next poll starts
        // with none.
        lines = std::exchange(g_held, {});
    }
    if (write) {
        for (const QString &line : std::as_const(lines))
            qCInfo(lcHotkeys).noquote() << line;
    }
}

bool matches(const std::optional<KeyboardShortcutCombo> &combo, quint16 key, quint64 flags)
{
    // Bits outside shortcutMask are dropped on both sides, so they cannot prevent a match. A
    // shortcut that is not set matches nothing.
    return combo && combo->keyCode == key &&
           (combo->modifiers & ModifierFlag::shortcutMask) == (flags & ModifierFlag::shortcutMask);
}

bool isLoneModifierMatch(const std::optional<KeyboardShortcutCombo> &combo, quint16 key)
{
    // The shortcut must be a modifier key by itself: one that also asks for another modifier is
    // left to matches().
    return combo && combo->modifiers == 0 && KeyboardShortcutCombo::isModifierKey(combo->keyCode) &&
           combo->keyCode == key;
}

// A stored shortcut with only the four shortcut modifier bits, or the default.
KeyboardShortcutCombo storedShortcut(QSettings &settings, const char *key, const KeyboardShortcutCombo &fallback)
{
    const QVariant stored = settings.value(QLatin1String(key));
    // A missing value and one that fromJson() cannot read both end in the default.
    const auto combo = stored.isValid() ? KeyboardShortcutCombo::fromJson(stored.toByteArray()) : std::nullopt;
    return combo ? combo->masked() : fallback;
}

} // namespace

HotkeyService::HotkeyService(QObject *parent)
    : QObject(parent)
    , m_listenerFactory(&GlobalKeyListener::create)
{
    m_shortcuts.target = KeyboardShortcutCombo::defaultCombo();
    m_pollingTimer.setInterval(kPollInterval);
    connect(&m_pollingTimer, &QTimer::timeout, this, [this] {
        // Guards against a timeout that arrives after a registration has already succeeded.
        if (m_isListening)
            return;
        const QString takenBefore = m_takenShortcut;
        // Lines are held only if a shortcut was already known to be taken. If "Super+Page Up" was
        // taken before and still is afterwards, they are dropped; if it was freed or another one
        // is taken, they are written.
        holdLines(!takenBefore.isEmpty());
        log(QStringLiteral("[HotkeyService] Poll: not listening \u2014 re-registering"));
        registerFromDefaults();
        releaseLines(m_isListening || m_takenShortcut != takenBefore);
    });
}

HotkeyService *HotkeyService::shared()
{
    // Created at the first call and owned by the application object, so that object should exist
    // by then. setCaptureHandler() can be that first call.
    static HotkeyService *service = new HotkeyService(QCoreApplication::instance());
    return service;
}

void HotkeyService::setListenerFactory(ListenerFactory factory)
{
    // Takes effect at the next registration; a listener already running is kept.
    m_listenerFactory = std::move(factory);
}

quint32 HotkeyService::carbonModifiers(quint64 modifiers)
{
    // The bits add up: command with shift gives 0x300, which the log shows in decimal as 768.
    quint32 carbon = 0;
    if (modifiers & ModifierFlag::command)
        carbon |= 0x100;
    if (modifiers & ModifierFlag::shift)
        carbon |= 0x200;
    if (modifiers & ModifierFlag::option)
        carbon |= 0x800;
    if (modifiers & ModifierFlag::control)
        carbon |= 0x1000;
    return carbon;
}

// --- registration -----------------------------------------------------------------

void HotkeyService::start(const KeyboardShortcutCombo &combo,
                          const std::optional<KeyboardShortcutCombo> &modeSwitchCombo,
                          const std::optional<KeyboardShortcutCombo> &rePasteCombo)
{
    // A restart while listening therefore emits isListeningChanged twice, once for false here and
    // once for true when registration succeeds.
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_shortcuts = {combo, modeSwitchCombo, rePasteCombo, onEscapeShouldCancel};
    }
    // Must be set before a listener runs, because the event handlers ignore everything while it is
    // false.
    m_active = true;

    if (startEventTap()) {
        setListening(true);
        log(QStringLiteral("[HotkeyService] Using CGEventTap for hotkeys (PTT keyCode=%1)").arg(combo.keyCode));
        return;
    }
    log(QStringLiteral("[HotkeyService] Event tap unavailable (Accessibility?) \u2014 falling back to Carbon hotkeys"));
    // The result is not needed here: on failure m_isListening stays false, and the poll, if on,
    // tries again.
    registerHotKeys();
}

bool HotkeyService::startEventTap()
{
    // Stays local until everything required has worked. Each early return destroys it and leaves
    // m_listener empty for the hot-key attempt that follows.
    auto listener = m_listenerFactory();
    int status = 0;
    if (!listener || !listener->open(GlobalKeyListener::Mode::full, this, &status)) {
        // Why, said once rather than at every poll.
        const QString problem = DisplaySession::inputControlProblem();
        if (!problem.isEmpty() && m_lastUnavailableReason != problem) {
            m_lastUnavailableReason = problem;
            log(QStringLiteral("[HotkeyService] %1").arg(problem));
        }
        return false;
    }
    const Shortcuts current = shortcuts();
    // grab() returns 0 on success and an error code otherwise. Push-to-talk is the one shortcut
    // this mode cannot do without; the others are logged and skipped when they fail.
    if (const int error = listener->grab(kPushToTalkId, current.target)) {
        log(QStringLiteral("[HotkeyService] Cannot take the PTT shortcut: %1 (keyCode=%2)")
                .arg(error)
                .arg(current.target.keyCode));
        if (error == GlobalKeyListener::kTakenStatus)
            setTakenShortcut(current.target.shownKeys().join(QLatin1Char('+')));
        return false;
    }
    setTakenShortcut(QString());
    grabOptional(*listener, kModeSwitchId, current.modeSwitch, false);
    grabOptional(*listener, kRePasteId, current.rePaste, false);
    if (const int error = listener->grab(kEscapeId, KeyboardShortcutCombo{kEscapeKey, 0, {}}))
        log(QStringLiteral("[HotkeyService] Cannot watch Escape: %1").arg(error));
    listener->start();
    // A capture handler may have been set while no full listener existed, when applyCapture() had
    // nothing to switch, so the new listener is told here.
    if (captureHandler())
        listener->setCapturing(true);
    m_listener = std::move(listener);
    m_listenerIsFull = true;
    // Forgotten on success, so the same reason is logged again if input control is lost later.
    m_lastUnavailableReason.clear();
    return true;
}

bool HotkeyService::registerHotKeys()
{
    auto listener = m_listenerFactory();
    int status = 0;
    // This mode does not grab Escape or switch capturing on, so neither works until a later
    // registration gets the full listener.
    if (!listener || !listener->open(GlobalKeyListener::Mode::hotKeys, this, &status)) {
        log(QStringLiteral("[HotkeyService] Failed to install event handler: %1").arg(status));
        return false;
    }
    m_listener = std::move(listener);
    m_listenerIsFull = false;

    const Shortcuts current = shortcuts();
    const KeyboardShortcutCombo &combo = current.target;
    const quint32 carbon = carbonModifiers(combo.modifiers);
    if (const int error = m_listener->grab(kPushToTalkId, combo)) {
        log(QStringLiteral("[HotkeyService] Failed to register hotkey: %1 (keyCode=%2, mods=%3)")
                .arg(error)
                .arg(combo.keyCode)
                .arg(carbon));
        // Closes the listener stored above and clears m_active, so a failed attempt leaves nothing
        // half registered.
        stop();
        if (error == GlobalKeyListener::kTakenStatus)
            setTakenShortcut(combo.shownKeys().join(QLatin1Char('+')));
        return false;
    }
    setTakenShortcut(QString());
    // Push-to-talk alone decides whether the service counts as listening, so this comes before the
    // optional shortcuts are tried.
    setListening(true);
    log(QStringLiteral("[HotkeyService] Registered PTT hotkey: keyCode=%1, carbonMods=%2, display=%3")
            .arg(combo.keyCode)
            .arg(carbon)
            .arg(combo.displayText()));

    grabOptional(*m_listener, kModeSwitchId, current.modeSwitch, true);
    grabOptional(*m_listener, kRePasteId, current.rePaste, true);
    m_listener->start();
    return true;
}

// Mode switch and re-paste: a failure is logged and changes nothing else.
void HotkeyService::grabOptional(GlobalKeyListener &listener, int id,
                                 const std::optional<KeyboardShortcutCombo> &combo, bool logSuccess)
{
    if (!combo)
        return;
    const QString name = id == kModeSwitchId ? QStringLiteral("mode-switch") : QStringLiteral("re-paste");
    if (const int error = listener.grab(id, *combo))
        log(QStringLiteral("[HotkeyService] Failed to register %1 hotkey: %2").arg(name).arg(error));
    else if (logSuccess)
        log(QStringLiteral("[HotkeyService] Registered %1 hotkey: keyCode=%2, display=%3")
                .arg(name)
                .arg(combo->keyCode)
                .arg(combo->displayText()));
}

// Ends the current registration but leaves polling on: if startPolling() was called, the timer
// starts again and re-registers at its next timeout. Use suspend() to stay silent.
void HotkeyService::stop()
{
    if (m_listener) {
        m_listener->close();
        m_listener.reset();
    }
    m_listenerIsFull = false;
    // Cleared so that the first press after the next start() counts as a new one.
    m_pttHeld = false;
    setListening(false);
    m_active = false;
}

void HotkeyService::suspend()
{
    // Must come before stop(), since setListening(false) would otherwise start the timer again.
    m_polling = false;
    m_pollingTimer.stop();
    stop();
    log(QStringLiteral("[HotkeyService] Suspended"));
}

// Also run by each poll, so callbacks assigned by hand to these four members are replaced whenever
// it runs. Mode switch and re-paste fall back to defaults here, so start() gets a value for both.
void HotkeyService::registerFromDefaults()
{
    auto settings = AppState::openUserSettings();
    const KeyboardShortcutCombo ptt = storedShortcut(*settings, "pttShortcut", KeyboardShortcutCombo::defaultCombo());
    const KeyboardShortcutCombo modeSwitch =
        storedShortcut(*settings, "modeSwitchShortcut", KeyboardShortcutCombo::modeSwitchDefault());
    const KeyboardShortcutCombo rePaste =
        storedShortcut(*settings, "rePasteShortcut", KeyboardShortcutCombo::rePasteDefault());

    auto post = [](const char *name) {
        // Keeps the pointer and not the text, so the names passed in must live as long as the
        // callbacks.
        return [name] { NotificationCenter::defaultCenter()->post(QString::fromLatin1(name)); };
    };
    onHotkeyDown = post(Notifications::hotkeyRecordStart);
    onHotkeyUp = post(Notifications::hotkeyRecordStop);
    onModeSwitch = post(Notifications::modeSwitchTriggered);
    onRePaste = post(Notifications::rePasteTriggered);

    log(QStringLiteral("[HotkeyService] registerFromDefaults: PTT keyCode=%1, modeSwitch keyCode=%2, rePaste keyCode=%3")
            .arg(ptt.keyCode)
            .arg(modeSwitch.keyCode)
            .arg(rePaste.keyCode));
    start(ptt, modeSwitch, rePaste);
}

void HotkeyService::startPolling()
{
    m_polling = true;
    if (m_isListening)
        m_pollingTimer.stop();
    else
        m_pollingTimer.start();
}

// Writes its line directly and not through log(), so a newly taken shortcut is reported even while
// a poll holds lines back. The early return keeps repeated polls from logging or signalling the
// same shortcut again.
void HotkeyService::setTakenShortcut(const QString &shortcut)
{
    if (m_takenShortcut == shortcut)
        return;
    m_takenShortcut = shortcut;
    if (!shortcut.isEmpty())
        qCInfo(lcHotkeys).noquote()
            << QStringLiteral("[HotkeyService] %1 is taken by another program").arg(shortcut);
    Q_EMIT takenShortcutChanged();
}

void HotkeyService::setListening(bool listening)
{
    if (m_isListening == listening)
        return;
    m_isListening = listening;
    // The timer runs only while polling is wanted and nothing listens. The isActive() check keeps
    // a wait already under way from starting over.
    if (listening)
        m_pollingTimer.stop();
    else if (m_polling && !m_pollingTimer.isActive())
        m_pollingTimer.start();
    Q_EMIT isListeningChanged();
}

HotkeyService::Shortcuts HotkeyService::shortcuts() const
{
    // Returns a copy so that the listener thread can compare keys, and call escapeShouldCancel,
    // without holding the mutex.
    std::lock_guard lock(m_mutex);
    return m_shortcuts;
}

// --- shortcut capture -------------------------------------------------------------

void HotkeyService::setCaptureHandler(CaptureHandler handler)
{
    {
        std::lock_guard lock(g_captureMutex);
        g_captureHandler = std::move(handler);
    }
    // Comes after the handler is stored, because applyCapture() reads it back to decide whether
    // capturing is on.
    shared()->applyCapture();
}

HotkeyService::CaptureHandler HotkeyService::captureHandler()
{
    std::lock_guard lock(g_captureMutex);
    return g_captureHandler;
}

void HotkeyService::applyCapture()
{
    if (m_listener && m_listenerIsFull)
        m_listener->setCapturing(bool(captureHandler()));
}

// --- events (listener thread) -------------------------------------------------------

void HotkeyService::queue(std::function<void()> HotkeyService::*callback)
{
    // Passes a pointer to the member, so the callback itself is read on the main thread when the
    // call runs. One replaced in the meantime is used in its new form, and an empty one is
    // skipped.
    QMetaObject::invokeMethod(
        this,
        [this, callback] {
            if (const auto &action = this->*callback)
                action();
        },
        Qt::QueuedConnection);
}

void HotkeyService::queueCapture(const CaptureHandler &handler, const GlobalKeyEvent &event)
{
    // Carries its own copy of the handler, so an event already queued is still delivered to it
    // after the handler is changed.
    QMetaObject::invokeMethod(this, [handler, event] { handler(event); }, Qt::QueuedConnection);
}

// Returns true when the key is taken and must not reach the focused window, false to let it
// through. The order matters: capture comes before the shortcuts, and the end of a hold before the
// exact match.
bool HotkeyService::handleKeyEvent(const GlobalKeyEvent &event)
{
    if (!m_active)
        return false;
    const CaptureHandler capture = captureHandler();
    const Shortcuts current = shortcuts();

    if (event.type == GlobalKeyEvent::Type::flagsChanged) {
        // Modifier changes are passed on in either case, so other programs keep seeing the right
        // modifier state.
        if (capture)
            queueCapture(capture, event);
        else
            handleModifierOnly(event, current);
        return false;
    }
    const bool keyDown = event.type == GlobalKeyEvent::Type::keyDown;
    if (keyDown && capture) {
        queueCapture(capture, event);
        return true;
    }

    const quint16 key = event.keyCode;
    const quint64 flags = event.modifierFlags & ModifierFlag::shortcutMask;

    // The push-to-talk key going up ends the hold whatever modifiers are
    // still down: a user who lets go of the modifier first has let go of
    // push-to-talk, and the microphone must not stay open.
    if (!keyDown && key == current.target.keyCode && m_pttHeld.exchange(false)) {
        queue(&HotkeyService::onHotkeyUp);
        return true;
    }
    if (matches(current.target, key, flags)) {
        if (keyDown) {
            // Auto-repeat and a second press during a hold are taken without starting again.
            if (event.isRepeat || m_pttHeld.exchange(true))
                return true;
            queue(&HotkeyService::onHotkeyDown);
        }
        return true;
    }

    // Escape is taken only without modifiers and while the callback says there is something to
    // cancel; otherwise it goes on to the checks below.
    if (key == kEscapeKey && flags == 0 && current.escapeShouldCancel && current.escapeShouldCancel()) {
        if (keyDown && !event.isRepeat) {
            // Ends the hold, so letting go of push-to-talk afterwards does not queue onHotkeyUp on
            // top of the cancel.
            m_pttHeld = false;
            queue(&HotkeyService::onEscape);
        }
        return true;
    }

    const bool modeSwitch = matches(current.modeSwitch, key, flags);
    if (!modeSwitch && !matches(current.rePaste, key, flags))
        return false;
    // A held shortcut acts once; its repeats and its key going up are taken
    // all the same, so they never reach the focused window.
    if (keyDown && !event.isRepeat)
        queue(modeSwitch ? &HotkeyService::onModeSwitch : &HotkeyService::onRePaste);
    return true;
}

void HotkeyService::handleModifierOnly(const GlobalKeyEvent &event, const Shortcuts &current)
{
    const auto bit = KeyboardShortcutCombo::modifierFlag(event.keyCode);
    if (!bit)
        return;
    // The key's own state when the listener knows it: releasing right Alt
    // while left Alt is down leaves the Alt bit set.
    const bool pressed = event.modifierKeyDown.value_or((event.modifierFlags & *bit) == *bit);

    // Acts on changes only: a press during a hold, or a release without one, queues nothing.
    if (isLoneModifierMatch(current.target, event.keyCode)) {
        if (pressed && !m_pttHeld.exchange(true))
            queue(&HotkeyService::onHotkeyDown);
        else if (!pressed && m_pttHeld.exchange(false))
            queue(&HotkeyService::onHotkeyUp);
        // Returning here gives push-to-talk priority if another shortcut uses the same modifier
        // key.
        return;
    }
    if (!pressed)
        return;
    if (isLoneModifierMatch(current.modeSwitch, event.keyCode))
        queue(&HotkeyService::onModeSwitch);
    else if (isLoneModifierMatch(current.rePaste, event.keyCode))
        queue(&HotkeyService::onRePaste);
}

// Receives the plain hot keys by id. Push-to-talk needs both press and release; the other two act
// on the press, and their release matches no branch.
void HotkeyService::handleHotKey(int id, bool pressed)
{
    if (!m_active)
        return;
    if (id == kPushToTalkId) {
        log(pressed ? QStringLiteral("[Hotkey] PTT PRESSED") : QStringLiteral("[Hotkey] PTT RELEASED"));
        queue(pressed ? &HotkeyService::onHotkeyDown : &HotkeyService::onHotkeyUp);
    } else if (id == kModeSwitchId && pressed) {
        log(QStringLiteral("[Hotkey] MODE SWITCH pressed"));
        queue(&HotkeyService::onModeSwitch);
    } else if (id == kRePasteId && pressed) {
        log(QStringLiteral("[Hotkey] RE-PASTE pressed"));
        queue(&HotkeyService::onRePaste);
    }
}
