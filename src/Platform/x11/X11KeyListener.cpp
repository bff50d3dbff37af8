// The global key listener on X11: its own display connection served by its
// own thread.
//
// Full mode. Each shortcut combination (and Escape) is grabbed on the root
// window in synchronous mode: its key down reaches this listener with the
// keyboard frozen, the handler decides, and the key down is either taken (the
// keyboard thaws and the grab lasts until the key goes up) or replayed to the
// focused application as if nobody had grabbed it. XInput 2 raw key events of
// every keyboard device arrive on the same connection, before the core event
// of the same key and whatever grabs the keyboard; they tell:
// - which keys the user holds, hence the modifier flags (Orvel's own
//   synthetic keystrokes are left out, so releasing the user's held modifier
//   before a paste does not change what Orvel believes the user holds);
// - key ups and modifier changes of the whole keyboard;
// - autorepeat: the server repeats a held key as core release and press
//   pairs without raw events, so a core key down whose time is not the raw
//   press's time is a repeat.
// While capturing, the whole keyboard is grabbed.
//
// Hot-key mode. Plain grabs, autorepeat made detectable (repeats come as
// presses of a key already down) and dropped.
//
// While the listener holds the keyboard, Orvel's synthetic keystrokes would
// come back to it instead of reaching the focused application: for each burst
// of them it lets go (KeyboardHoldPause) and takes the keyboard again
// afterwards if the key is still held.

#include "Platform/GlobalKeyListener.h"

#include "Core/Logging.h"
#include "Platform/DisplaySession.h"
#include "Core/MacKeymap.h"
#include "Platform/x11/X11Support.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

constexpr int kNoDisplayStatus = -1;
constexpr int kNoExtensionStatus = -2;
// The listener only ever waits for the display server; past this, it is
// taken to be gone.
constexpr auto kRequestTimeout = std::chrono::seconds(5);

class X11KeyListener final : public GlobalKeyListener
{
public:
    ~X11KeyListener() override { close(); }

    bool open(Mode mode, Handler *handler, int *status) override;
    int grab(int id, const KeyboardShortcutCombo &combo) override;
    void start() override;
    void setCapturing(bool capturing) override;
    void close() override;

private:
    struct Grab {
        int id;
        int keycode;
        unsigned modifiers;
    };

    void run();
    void wake();
    void applyRequests();
    // Wakes the listener thread for the request just stored and waits until
    // it has been carried out; false when that took too long.
    bool carryOut(std::unique_lock<std::mutex> &lock);
    void handle(XEvent &event);
    void handleRaw(const XIRawEvent &raw);
    void handleCorePress(const XKeyEvent &event);
    void handleCoreRelease(const XKeyEvent &event);
    void handleHotKeyPress(const XKeyEvent &event);
    void handleHotKeyRelease(const XKeyEvent &event);
    quint64 heldFlags() const;
    GlobalKeyEvent makeEvent(GlobalKeyEvent::Type type, int keycode) const;
    bool grabKeyboard();
    void ungrabKeyboard();
    bool isDownOnServer(int keycode);
    // Caps Lock and Num Lock on or off change nothing a grab takes.
    std::array<unsigned, 4> lockVariants() const
    {
        const unsigned numLock = m_map.numLockMask();
        return {0, LockMask, numLock, LockMask | numLock};
    }
    void takeHeldKeysAlone();
    void letGoOfKeysAlone();

    Mode m_mode = Mode::full;
    Handler *m_handler = nullptr;
    X11::Display *m_display = nullptr;
    X11::KeyboardMap m_map;
    QList<Grab> m_grabs;
    int m_xiOpcode = -1;
    QSet<int> m_xtestDevices;
    std::thread m_thread;
    int m_wakeFd = -1;

    // Requests from other threads.
    std::mutex m_requestMutex;
    std::condition_variable m_requestApplied;
    bool m_quit = false;
    bool m_wantCapture = false;
    bool m_wantPause = false;
    bool m_wantProbe = false;
    std::optional<bool> m_probeAnswer; // whether another program holds the keyboard
    quint64 m_request = 0; // counts requests (pause, capture, a look at the keyboard)
    quint64 m_applied = 0; // the last request the listener has carried out

    // Listener thread only.
    std::array<bool, 256> m_down{};       // keys the user holds (raw events)
    std::array<Time, 256> m_rawPressTime{}; // time of the user's last press
    std::array<Time, 256> m_echoPressTime{}; // time of Orvel's own last press
    int m_heldGrabKey = 0;      // a taken key down whose grab still holds the keyboard
    bool m_regrabbed = false;   // the keyboard was taken again for m_heldGrabKey
    bool m_captureGrabbed = false;
    bool m_paused = false;
    bool m_captureGrabFailedLogged = false;
    QHash<int, int> m_hotKeysDown; // hot-key mode: keycode -> id
    QList<int> m_aloneGrabs; // held shortcut keys taken without modifiers during a burst
};

bool X11KeyListener::open(Mode mode, Handler *handler, int *status)
{
    close();
    m_mode = mode;
    m_handler = handler;
    *status = 0;
    if (DisplaySession::kind() != DisplaySession::Kind::x11) {
        *status = kNoDisplayStatus;
        return false;
    }
    if (mode == Mode::full && !DisplaySession::hasInputControl()) {
        *status = kNoExtensionStatus;
        return false;
    }
    m_display = X11::openDisplay(nullptr);
    if (!m_display) {
        *status = kNoDisplayStatus;
        return false;
    }
    m_map.load(m_display);
    const Window root = DefaultRootWindow(m_display);

    if (mode == Mode::full) {
        int event = 0, error = 0;
        int major = 2, minor = 2;
        if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error) ||
            XIQueryVersion(m_display, &major, &minor) != Success) {
            X11::closeDisplay(m_display);
            m_display = nullptr;
            *status = kNoExtensionStatus;
            return false;
        }
        // Slave devices' raw events come whatever grabs the keyboard.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
        XISelectEvents(m_display, root, &mask, 1);

        int count = 0;
        if (XIDeviceInfo *devices = XIQueryDevice(m_display, XIAllDevices, &count)) {
            for (int i = 0; i < count; ++i) {
                if (QByteArray(devices[i].name).contains("XTEST"))
                    m_xtestDevices.insert(devices[i].deviceid);
            }
            XIFreeDeviceInfo(devices);
        }
        char keys[32] = {};
        XQueryKeymap(m_display, keys);
        for (int keycode = 0; keycode < 256; ++keycode)
            m_down[keycode] = keys[keycode / 8] & (1 << (keycode % 8));
    } else {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(m_display, True, &supported);
    }
    XSync(m_display, False);
    return true;
}

int X11KeyListener::grab(int id, const KeyboardShortcutCombo &combo)
{
    if (!m_display)
        return kNoDisplayStatus;
    if (combo.isModifierOnly())
        return 0;
    const auto key = MacKeymap::fromMacCode(combo.keyCode);
    int keycode = key && key->keysym ? m_map.keycodeAtFirstLevel(key->keysym) : -1;
    if (keycode < 0 && key && key->keysym)
        keycode = m_map.keycodeAnyLevel(key->keysym);
    if (keycode < 0)
        return BadValue;
    if (m_mode == Mode::full && m_map.isModifierKeycode(keycode)) {
        // Its presses come through raw events only, so a synchronous grab of
        // it would leave the keyboard frozen with nobody to let it go.
        qCInfo(lcHotkeys).noquote()
            << QStringLiteral("[HotkeyService] Not grabbing keyCode=%1: a modifier key cannot be a grabbed shortcut key")
                   .arg(combo.keyCode);
        return BadAccess;
    }

    const unsigned modifiers = m_map.xModifiers(combo.modifiers & ModifierFlag::shortcutMask);
    const auto variants = lockVariants();
    const Window root = DefaultRootWindow(m_display);
    const int keyboardMode = m_mode == Mode::full ? GrabModeSync : GrabModeAsync;

    X11::ErrorTrap trap(m_display);
    for (unsigned variant : variants)
        XGrabKey(m_display, keycode, modifiers | variant, root, False, GrabModeAsync, keyboardMode);
    const int error = trap.finish();
    if (error != 0) {
        for (unsigned variant : variants)
            XUngrabKey(m_display, keycode, modifiers | variant, root);
        XSync(m_display, False);
        return error;
    }
    m_grabs.append({id, keycode, modifiers});
    return 0;
}

void X11KeyListener::start()
{
    if (!m_display || m_thread.joinable())
        return;
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_quit = false;
    m_thread = std::thread([this] {
        run();
        // Ended by close() or by the display going away: nobody waits on it.
        {
            std::lock_guard lock(m_requestMutex);
            m_quit = true;
        }
        m_requestApplied.notify_all();
    });
    X11::KeyboardHoldPause::setHandler([this](bool pause) {
        // Both ways: typing must not begin while the listener still holds the
        // keyboard, and once a burst is over, a held shortcut key's repeats
        // are the listener's again before anything else happens.
        std::unique_lock lock(m_requestMutex);
        m_wantPause = pause;
        const bool done = carryOut(lock);
        if (!done) {
            qCWarning(lcHotkeys).noquote()
                << (pause ? QStringLiteral("[HotkeyService] The key listener did not let go of the keyboard in time")
                          : QStringLiteral("[HotkeyService] The key listener did not take the keyboard back in time"));
        }
        return done;
    });
    X11::KeyboardHoldPause::setProbe([this]() -> std::optional<bool> {
        std::unique_lock lock(m_requestMutex);
        m_wantProbe = true;
        m_probeAnswer.reset();
        const bool done = carryOut(lock);
        m_wantProbe = false;
        return done ? std::exchange(m_probeAnswer, std::nullopt) : std::nullopt;
    });
}

void X11KeyListener::setCapturing(bool capturing)
{
    std::unique_lock lock(m_requestMutex);
    m_wantCapture = capturing;
    if (!m_thread.joinable())
        return; // start() applies it
    // Keys pressed once this returns are the capture's (or, after it, the
    // application's again), however late the listener thread gets to run.
    if (!carryOut(lock)) {
        qCWarning(lcHotkeys).noquote()
            << QStringLiteral("[HotkeyService] The key listener did not answer the shortcut capture in time");
    }
}

bool X11KeyListener::carryOut(std::unique_lock<std::mutex> &lock)
{
    const quint64 request = ++m_request;
    wake();
    return m_requestApplied.wait_for(lock, kRequestTimeout, [this, request] { return m_applied >= request || m_quit; });
}

void X11KeyListener::close()
{
    if (m_thread.joinable()) {
        X11::KeyboardHoldPause::setProbe({});
        X11::KeyboardHoldPause::setHandler({});
        {
            std::lock_guard lock(m_requestMutex);
            m_quit = true;
            wake();
        }
        m_requestApplied.notify_all();
        m_thread.join();
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    if (m_display) {
        X11::closeDisplay(m_display); // the server drops this client's grabs
        m_display = nullptr;
    }
    m_grabs.clear();
    m_aloneGrabs.clear();
    m_xtestDevices.clear();
    m_hotKeysDown.clear();
    m_down.fill(false);
    m_heldGrabKey = 0;
    m_regrabbed = m_captureGrabbed = m_paused = false;
    m_wantPause = m_wantCapture = false;
}

void X11KeyListener::wake()
{
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    }
}

void X11KeyListener::run()
{
    for (;;) {
        {
            std::lock_guard lock(m_requestMutex);
            if (m_quit)
                return;
        }
        applyRequests();
        // XPending sends the buffered requests, reads what the socket holds
        // and answers what Xlib's queue holds. The socket is waited on only
        // right after it answered 0: any other Xlib call that flushes (XFlush,
        // XSync, a request with a reply) may move events from the socket into
        // the queue, where poll() does not see them, and a grabbed key press
        // would then wait, with the keyboard frozen, for the next X event.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            handle(event);
        }
        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
        }
        if (fds[0].revents & (POLLHUP | POLLERR))
            return; // the display went away
    }
}

void X11KeyListener::applyRequests()
{
    bool wantPause = false;
    bool wantCapture = false;
    bool wantProbe = false;
    quint64 request = 0;
    {
        std::lock_guard lock(m_requestMutex);
        wantPause = m_wantPause;
        wantProbe = m_wantProbe;
        request = m_request;
        wantCapture = m_wantCapture && m_mode == Mode::full;
    }

    if (wantPause) {
        if (!m_paused) {
            m_paused = true;
            if (m_captureGrabbed || m_regrabbed || m_heldGrabKey != 0 || !m_hotKeysDown.isEmpty())
                ungrabKeyboard();
            m_captureGrabbed = m_regrabbed = false;
            takeHeldKeysAlone();
            XSync(m_display, False);
        }
    } else if (!wantPause && m_paused) {
        // A held key's repeat may have frozen the keyboard just before the
        // burst ended, with Orvel's last keystrokes queued behind it, and
        // this thread may not have seen it yet: taking the keyboard now
        // would thaw it with those keystrokes going to this listener, lost
        // to the window. What the display sent so far is handled first, as
        // within the burst (a taken repeat lets go of the keyboard), so
        // they reach the window before the keyboard is taken again.
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            handle(event);
        }
        m_paused = false;
        // The keyboard is taken again before the keys alone are let go: a
        // shortcut key still held repeats without the modifiers Orvel let go
        // of, and a repeat in between would reach the window.
        if (m_mode == Mode::hotKeys) {
            // Keys released meanwhile went up unseen by this connection. The
            // keyboard is taken before looking: a key let go between the look
            // and the grab would go up unseen too, and its hold never end.
            m_regrabbed = !m_hotKeysDown.isEmpty() && grabKeyboard();
            for (auto it = m_hotKeysDown.begin(); it != m_hotKeysDown.end();) {
                if (isDownOnServer(it.key())) {
                    ++it;
                } else {
                    const int id = it.value();
                    it = m_hotKeysDown.erase(it);
                    m_handler->handleHotKey(id, false);
                }
            }
            if (m_regrabbed && m_hotKeysDown.isEmpty()) {
                ungrabKeyboard();
                m_regrabbed = false;
            }
        } else if (!wantCapture) {
            // A repeat's key up may have made the taken key look let go;
            // the raw events say which shortcut key the user still holds.
            int held = m_heldGrabKey != 0 && m_down[m_heldGrabKey] ? m_heldGrabKey : 0;
            for (int keycode : std::as_const(m_aloneGrabs)) {
                if (held == 0 && m_down[keycode])
                    held = keycode;
            }
            m_heldGrabKey = held;
            if (held != 0)
                m_regrabbed = grabKeyboard();
        }
        letGoOfKeysAlone();
        XSync(m_display, False);
    }

    if (!m_paused && wantCapture != m_captureGrabbed) {
        if (wantCapture) {
            m_captureGrabbed = grabKeyboard();
            if (!m_captureGrabbed && !m_captureGrabFailedLogged) {
                m_captureGrabFailedLogged = true;
                qCInfo(lcHotkeys).noquote()
                    << QStringLiteral("[HotkeyService] Another program holds the keyboard; shortcut capture sees only Orvel's window");
            }
        } else {
            ungrabKeyboard();
            XSync(m_display, False);
            m_captureGrabbed = false;
            m_regrabbed = false;
            m_heldGrabKey = 0;
        }
    }

    std::optional<bool> probeAnswer;
    if (wantProbe && m_paused) {
        // Taking the keyboard over from a grab of this connection succeeds,
        // so only another program's hold fails. In a pause the keyboard
        // stays free: a held key's repeat taken meanwhile is let go with it.
        const int result = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync,
                                         GrabModeAsync, CurrentTime);
        if (result == GrabSuccess)
            XUngrabKeyboard(m_display, CurrentTime);
        XSync(m_display, False);
        probeAnswer = result == AlreadyGrabbed || result == GrabFrozen;
    }
    {
        std::lock_guard lock(m_requestMutex);
        m_applied = request;
        if (wantProbe)
            m_probeAnswer = probeAnswer;
    }
    m_requestApplied.notify_all();
}

bool X11KeyListener::grabKeyboard()
{
    const int result = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime);
    return result == GrabSuccess;
}

void X11KeyListener::ungrabKeyboard()
{
    XUngrabKeyboard(m_display, CurrentTime);
    XFlush(m_display);
}

// During a burst Orvel lets go of the modifiers the user holds, so that they
// change nothing it types. A shortcut key still held then repeats without
// them, its grab no longer matches, and the repeats would reach the focused
// window (Page Up in the middle of a dictation): its key alone is taken
// until the burst ends.
void X11KeyListener::takeHeldKeysAlone()
{
    const Window root = DefaultRootWindow(m_display);
    const auto variants = lockVariants();
    auto grabbedAlone = [this](int keycode) {
        return std::any_of(m_grabs.cbegin(), m_grabs.cend(),
                           [keycode](const Grab &grab) { return grab.keycode == keycode && grab.modifiers == 0; });
    };
    for (const Grab &grab : std::as_const(m_grabs)) {
        const bool held = m_mode == Mode::full ? m_down[grab.keycode] : m_hotKeysDown.contains(grab.keycode);
        if (!held || m_aloneGrabs.contains(grab.keycode) || grabbedAlone(grab.keycode))
            continue;
        X11::ErrorTrap trap(m_display);
        for (unsigned variant : variants)
            // Frozen until seen, so that nothing typed meanwhile goes astray.
            XGrabKey(m_display, grab.keycode, variant, root, False, GrabModeAsync, GrabModeSync);
        if (trap.finish() != 0) {
            // Another program takes the key alone: its grab stays.
            for (unsigned variant : variants)
                XUngrabKey(m_display, grab.keycode, variant, root);
            continue;
        }
        m_aloneGrabs.append(grab.keycode);
    }
}

void X11KeyListener::letGoOfKeysAlone()
{
    const Window root = DefaultRootWindow(m_display);
    const auto variants = lockVariants();
    for (int keycode : std::as_const(m_aloneGrabs)) {
        for (unsigned variant : variants)
            XUngrabKey(m_display, keycode, variant, root);
    }
    m_aloneGrabs.clear();
}

bool X11KeyListener::isDownOnServer(int keycode)
{
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    return keys[keycode / 8] & (1 << (keycode % 8));
}

void X11KeyListener::handle(XEvent &event)
{
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        m_map.load(m_display);
        return;
    }
    if (m_mode == Mode::hotKeys) {
        if (event.type == KeyPress)
            handleHotKeyPress(event.xkey);
        else if (event.type == KeyRelease)
            handleHotKeyRelease(event.xkey);
        return;
    }
    if (event.type == KeyPress) {
        handleCorePress(event.xkey);
    } else if (event.type == KeyRelease) {
        handleCoreRelease(event.xkey);
    } else if (event.type == GenericEvent && event.xcookie.extension == m_xiOpcode) {
        if (XGetEventData(m_display, &event.xcookie)) {
            if (event.xcookie.evtype == XI_RawKeyPress || event.xcookie.evtype == XI_RawKeyRelease)
                handleRaw(*static_cast<const XIRawEvent *>(event.xcookie.data));
            XFreeEventData(m_display, &event.xcookie);
        }
    }
}

quint64 X11KeyListener::heldFlags() const
{
    quint64 flags = 0;
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (m_down[keycode] && m_map.isModifierKeycode(keycode)) {
            if (const auto flag = KeyboardShortcutCombo::modifierFlag(m_map.macKeyCode(keycode)))
                flags |= *flag;
        }
    }
    return flags;
}

GlobalKeyEvent X11KeyListener::makeEvent(GlobalKeyEvent::Type type, int keycode) const
{
    GlobalKeyEvent event;
    event.type = type;
    event.keyCode = m_map.macKeyCode(keycode);
    event.modifierFlags = heldFlags();
    event.charactersIgnoringModifiers = X11::keyCharacters(m_map.keysym(keycode));
    return event;
}

void X11KeyListener::handleRaw(const XIRawEvent &raw)
{
    if (raw.deviceid != raw.sourceid || raw.detail < 0 || raw.detail > 255)
        return; // the master's copy of a slave's event
    const int keycode = raw.detail;
    const bool press = raw.evtype == XI_RawKeyPress;
    const bool maybeOurs = m_xtestDevices.isEmpty() || m_xtestDevices.contains(raw.sourceid);
    if (maybeOurs && X11::SyntheticEcho::consume(keycode, press)) {
        if (press)
            m_echoPressTime[keycode] = raw.time;
        return;
    }
    m_down[keycode] = press;
    if (press)
        m_rawPressTime[keycode] = raw.time;

    const quint16 macKey = m_map.macKeyCode(keycode);
    if (KeyboardShortcutCombo::modifierFlag(macKey) && m_map.isModifierKeycode(keycode)) {
        GlobalKeyEvent changed = makeEvent(GlobalKeyEvent::Type::flagsChanged, keycode);
        changed.modifierKeyDown = press;
        m_handler->handleKeyEvent(changed);
        return;
    }
    if (press)
        return; // key downs come with their core event, where they can be taken
    m_handler->handleKeyEvent(makeEvent(GlobalKeyEvent::Type::keyUp, keycode));
    if (keycode == m_heldGrabKey && (m_regrabbed || m_paused)) {
        if (m_regrabbed)
            ungrabKeyboard();
        m_regrabbed = false;
        m_heldGrabKey = 0;
    }
}

void X11KeyListener::handleCorePress(const XKeyEvent &event)
{
    const int keycode = int(event.keycode);
    if (m_map.isModifierKeycode(keycode)) {
        // Seen through raw events. Never grabbed synchronously; should one
        // ever arrive frozen all the same, it is let go at once.
        XAllowEvents(m_display, ReplayKeyboard, CurrentTime);
        return;
    }
    if (m_echoPressTime[keycode] == event.time) {
        XAllowEvents(m_display, ReplayKeyboard, CurrentTime); // Orvel's own keystroke
        return;
    }
    GlobalKeyEvent keyDown = makeEvent(GlobalKeyEvent::Type::keyDown, keycode);
    keyDown.isRepeat = m_rawPressTime[keycode] != event.time;
    const bool grabWasHeld = m_heldGrabKey != 0 || m_captureGrabbed || m_regrabbed;
    if (!m_handler->handleKeyEvent(keyDown)) {
        XAllowEvents(m_display, ReplayKeyboard, CurrentTime);
        return;
    }
    if (m_paused) {
        // Taken, but the keyboard stays free during a burst. Letting go of
        // the grab thaws the keyboard with no grab left, so the keys Orvel
        // typed meanwhile go on to the window; thawing first would hand
        // them to this grab, and they would be lost.
        ungrabKeyboard();
        return;
    }
    XAllowEvents(m_display, AsyncKeyboard, CurrentTime);
    if (!grabWasHeld)
        m_heldGrabKey = keycode;
}

void X11KeyListener::handleCoreRelease(const XKeyEvent &event)
{
    // A passive grab ends with the release of its key.
    if (int(event.keycode) == m_heldGrabKey && !m_regrabbed)
        m_heldGrabKey = 0;
}

void X11KeyListener::handleHotKeyPress(const XKeyEvent &event)
{
    const int keycode = int(event.keycode);
    const unsigned relevant = ShiftMask | ControlMask | m_map.altMask() | m_map.superMask();
    if (m_paused)
        ungrabKeyboard(); // as for a taken key in a burst: the keyboard thaws ungrabbed
    else
        XAllowEvents(m_display, AsyncKeyboard, CurrentTime); // a key taken alone may have frozen it
    if (m_hotKeysDown.contains(keycode))
        return; // autorepeat
    for (const Grab &grab : std::as_const(m_grabs)) {
        if (grab.keycode == keycode && grab.modifiers == (event.state & relevant)) {
            m_hotKeysDown.insert(keycode, grab.id);
            m_handler->handleHotKey(grab.id, true);
            return;
        }
    }
}

void X11KeyListener::handleHotKeyRelease(const XKeyEvent &event)
{
    const int keycode = int(event.keycode);
    const auto it = m_hotKeysDown.constFind(keycode);
    if (it == m_hotKeysDown.cend())
        return;
    const int id = it.value();
    m_hotKeysDown.erase(it);
    if (m_regrabbed && m_hotKeysDown.isEmpty()) {
        ungrabKeyboard();
        m_regrabbed = false;
    }
    m_handler->handleHotKey(id, false);
}

} // namespace

std::unique_ptr<GlobalKeyListener> GlobalKeyListener::create()
{
    return std::make_unique<X11KeyListener>();
}
