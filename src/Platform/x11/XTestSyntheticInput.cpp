/*
 * Types text, presses keys and drives the mouse through XTEST, over one connection that is opened
 * at first use and kept. Calls that send keys pause Orvel's own listener, lock the mutex, reload
 * the keyboard map and release held modifiers first. Text is planned before it is sent: characters
 * the layout offers use its keys, others use spare keycodes bound to their keysyms. Because a
 * program may translate a key only when it reads it, a binding changes the map only after the
 * focused program has answered a ping or a fixed time has passed.
 */
#include "Platform/x11/XTestSyntheticInput.h"

#include "Models/KeyboardShortcutCombo.h"
#include "Platform/DisplaySession.h"
#include "Core/MacKeymap.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <thread>

#include <poll.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace std::chrono;

namespace {

// Keys sent to a program that takes no pings count as read this long after
// the last of them; only then may the keyboard map change again.
constexpr auto kSettleWithoutPing = milliseconds(1000);
// Counted from the start of the check, not from the last key; a window that misses it is not
// pinged again until the next text.
constexpr auto kPingAnswerWithin = milliseconds(5000);
// How long Orvel's own listener may hold the keyboard while it takes a key.
constexpr auto kOwnGrabLasts = milliseconds(500);
constexpr auto kClickHold = milliseconds(30);
// A double click thus presses at 0 ms and again at 80 ms: 30 ms held, then 50 ms of gap.
constexpr auto kBetweenClicks = milliseconds(50);
constexpr auto kDragSettle = milliseconds(50);
// Root window property: keycode and keysym pairs that Orvel bound.
constexpr const char *kBindingsProperty = "_ORVEL_TYPING_KEYCODES";

// The keysym that types one character; 0 for characters that type nothing.
quint32 keysymForCharacter(char32_t c)
{
    if (c == U'\n')
        return XK_Return;
    if (c == U'\t')
        return XK_Tab;
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return 0;
    // Latin-1 keysyms equal their code points: U+00E9 gives 0xe9.
    if (c <= 0xff)
        return quint32(c);
    // Other characters have keysyms at a fixed offset from the code point: U+20AC gives 0x10020ac.
    return 0x1000000 + quint32(c);
}

} // namespace

SyntheticInput &SyntheticInput::shared()
{
    static XTestSyntheticInput instance;
    return instance;
}

XTestSyntheticInput::~XTestSyntheticInput()
{
    X11::closeDisplay(m_display);
}

// Needs m_mutex held, since it may set m_display. A failed attempt leaves m_display null, so the
// next call tries again from the start.
bool XTestSyntheticInput::ensureOpen() const
{
    if (m_display)
        return true;
    if (DisplaySession::kind() != DisplaySession::Kind::x11)
        return false;
    X11::Display *display = X11::openDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        X11::closeDisplay(display);
        return false;
    }
    // Keep sending while another client grabs the whole server.
    XTestGrabControl(display, True);
    m_display = display;
    return true;
}

bool XTestSyntheticInput::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    return ensureOpen();
}

// Brings m_map in step with the server and then forgets bindings that no longer hold. Callers run
// it before they look up keycodes, because another client may have changed the map since the last
// call.
void XTestSyntheticInput::reloadMap()
{
    // Mapping changes (ours included) queue notices on this connection.
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
    m_map.load(m_display);
    // Done once, and only after the load, because each listed binding is checked against the map
    // just read.
    if (!m_tookUpEarlier) {
        m_tookUpEarlier = true;
        takeUpEarlierBindings();
    }
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (m_map.keysym(it.key()) != it.value()) {
            m_lastUse.remove(it.key());
            it = m_bound.erase(it); // someone else remapped it
        } else
            ++it;
    }
}

void XTestSyntheticInput::sendKey(int keycode, bool press)
{
    // Noted before the event is sent, so that the note is in place when the server reports the
    // key.
    X11::SyntheticEcho::note(keycode, press);
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the key goes out without
    // one.
    XTestFakeKeyEvent(m_display, unsigned(keycode), press ? True : False, CurrentTime);
}

void XTestSyntheticInput::sendStroke(const Stroke &stroke)
{
    const int shiftKeycode = stroke.shift ? m_map.keycodeAnyLevel(XK_Shift_L) : -1;
    if (shiftKeycode > 0)
        sendKey(shiftKeycode, true);
    sendKey(stroke.keycode, true);
    sendKey(stroke.keycode, false);
    if (shiftKeycode > 0)
        sendKey(shiftKeycode, false);
    // Only bound keycodes carry a last use. plan() picks the one with the lowest number when it
    // needs a keycode to bind anew.
    if (m_bound.contains(stroke.keycode))
        m_lastUse.insert(stroke.keycode, ++m_uses);
}

void XTestSyntheticInput::noteSent()
{
    m_lastSent = steady_clock::now();
}

// Lets go of modifiers that are down, so that they don't alter the keys sent next, and of the
// given keycodes, so that a later press counts as a new one.
void XTestSyntheticInput::releaseHeld(const QList<int> &alsoKeycodes)
{
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    // The server reports one bit for each keycode: keycode 50 is bit 2 of byte 6.
    auto isDown = [&keys](int keycode) { return keycode > 0 && keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8))); };
    QList<int> release = m_map.modifierKeycodes();
    release += alsoKeycodes;
    for (int keycode : std::as_const(release)) {
        if (isDown(keycode)) {
            sendKey(keycode, false);
            // Cleared so that a keycode listed twice is released once.
            keys[keycode / 8] &= char(~(1 << (keycode % 8)));
        }
    }
    XSync(m_display, False);
}

// Maps each keysym the present layout can type to the stroke for it. An empty result is valid and
// makes plan() use bound keycodes throughout.
QHash<quint32, XTestSyntheticInput::Stroke> XTestSyntheticInput::layoutStrokes(bool shiftAllowed)
{
    QHash<quint32, Stroke> strokes;
    XkbDescPtr xkb = XkbGetMap(m_display, XkbAllClientInfoMask, XkbUseCoreKbd);
    XkbStateRec state;
    if (!xkb || XkbGetState(m_display, XkbUseCoreKbd, &state) != Success || state.group != 0 ||
        (state.locked_mods & LockMask)) {
        // Another group or Caps Lock: every character goes through a bound keycode.
        if (xkb)
            XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
        return strokes;
    }
    // What the program works out from the key and the state it comes with:
    // the locked modifiers (Num Lock), and Shift when Orvel holds it.
    const unsigned base = state.locked_mods;
    auto translate = [xkb](int keycode, unsigned mods) -> quint32 {
        unsigned consumed = 0;
        KeySym sym = NoSymbol;
        if (!XkbTranslateKeyCode(xkb, KeyCode(keycode), mods, &consumed, &sym))
            return 0;
        return quint32(sym);
    };
    // All keycodes are tried without Shift before any with it, so a character found both ways is
    // typed without Shift; within a level the lowest keycode wins.
    for (int level = 0; level < (shiftAllowed ? 2 : 1); ++level) {
        for (int keycode = m_map.minKeycode(); keycode <= m_map.maxKeycode(); ++keycode) {
            // Bound keycodes are left to plan(), which finds them in m_bound and may rebind them;
            // a modifier key would change the state of the keys after it.
            if (m_bound.contains(keycode) || m_map.isModifierKeycode(keycode))
                continue;
            const quint32 sym = translate(keycode, level == 0 ? base : base | ShiftMask);
            if (sym != 0 && !strokes.contains(sym))
                strokes.insert(sym, Stroke{keycode, level == 1});
        }
    }
    XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
    return strokes;
}

// Turns keysyms into stretches, each a set of bindings to make and the strokes to send after them.
// Within a stretch a keycode keeps one meaning. It works on copies and sends nothing, so when it
// fails there is nothing to undo.
std::optional<QList<XTestSyntheticInput::Stretch>>
XTestSyntheticInput::plan(const QList<quint32> &keysyms, const QHash<quint32, Stroke> &layout) const
{
    QList<int> spare;
    for (int keycode = m_map.minKeycode(); keycode <= m_map.maxKeycode(); ++keycode) {
        if (m_map.isEmpty(keycode) || m_bound.contains(keycode))
            spare.append(keycode);
    }
    // The copies follow the bindings and uses as they will stand after each planned stroke, so
    // later picks take earlier ones into account.
    QHash<int, quint32> bound = m_bound;
    QHash<int, quint64> lastUse = m_lastUse;
    quint64 uses = m_uses;
    QList<Stretch> stretches{Stretch{}};
    QSet<int> inStretch; // keycodes the current stretch types or binds
    for (const quint32 keysym : keysyms) {
        if (const auto it = layout.constFind(keysym); it != layout.cend()) {
            stretches.last().strokes.append(*it);
            continue;
        }
        // A keysym bound earlier, by a past call or by this plan, keeps its keycode and needs no
        // change of the map.
        int keycode = bound.key(keysym, -1);
        if (keycode < 0) {
            // The keycode free longest: never bound, else the one typed least lately.
            auto pick = [&] {
                int best = -1;
                for (int candidate : std::as_const(spare)) {
                    if (inStretch.contains(candidate))
                        continue;
                    if (best < 0 || lastUse.value(candidate, 0) < lastUse.value(best, 0))
                        best = candidate;
                }
                return best;
            };
            keycode = pick();
            // Every spare keycode is taken in this stretch, so a new one begins and the oldest may
            // be rebound. With two spare keycodes and three unknown characters, the first two
            // share a stretch and the third takes the first one's keycode in the next.
            if (keycode < 0 && !inStretch.isEmpty()) {
                stretches.append(Stretch{});
                inStretch.clear();
                keycode = pick();
            }
            if (keycode < 0)
                return std::nullopt; // no keycode to type it with
            bound.insert(keycode, keysym);
            stretches.last().bindings.insert(keycode, keysym);
        }
        // Marked for reused bindings too; otherwise a later pick in this stretch could rebind a
        // keycode that this stroke still relies on.
        inStretch.insert(keycode);
        lastUse.insert(keycode, ++uses);
        stretches.last().strokes.append(Stroke{keycode, false});
    }
    return stretches;
}

// Makes the bindings on the server, then records them in m_map, m_bound and the root window
// property. On failure none of them is recorded and the map is read again.
bool XTestSyntheticInput::bind(const QHash<int, quint32> &bindings)
{
    // Has to come before the change: a key sent earlier but not yet read would be translated with
    // the new keysym.
    waitUntilTypedKeysAreRead();
    // One change for all, so that programs get one notice: Xlib drops a
    // second notice that arrives while it fetches the map for the first.
    XkbDescPtr xkb = XkbGetMap(m_display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!xkb)
        return false;
    // Start crossed over, so that the first binding sets both ends. Bindings for keycodes 94 and
    // 97 send the range of four from 94; the two between go out as they were read.
    int first = m_map.maxKeycode();
    int last = m_map.minKeycode();
    bool made = true;
    XkbMapChangesRec typeChanges{};
    for (auto it = bindings.cbegin(); it != bindings.cend() && made; ++it) {
        // One group with one level gives the same keysym whether or not Shift is down.
        int oneLevel[XkbNumKbdGroups] = {XkbOneLevelIndex};
        KeySym *syms = nullptr;
        // The symbol pointer is used at once, because resizing the next key may move the array it
        // points into.
        made = XkbChangeTypesOfKey(xkb, it.key(), 1, XkbGroup1Mask, oneLevel, &typeChanges) == Success &&
               (syms = XkbResizeKeySyms(xkb, it.key(), 1)) != nullptr;
        if (made)
            syms[0] = KeySym(it.value());
        first = std::min(first, it.key());
        last = std::max(last, it.key());
    }
    if (made) {
        XkbMapChangesRec changes{};
        changes.changed = XkbKeySymsMask;
        changes.first_key_sym = KeyCode(first);
        changes.num_key_syms = quint8(last - first + 1);
        // XkbChangeMap returns before the server has judged the request; a refusal arrives as an X
        // error, which the trap picks up.
        X11::ErrorTrap trap(m_display);
        made = XkbChangeMap(m_display, xkb, &changes) && trap.finish() == 0;
    }
    XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
    if (!made) {
        reloadMap();
        return false;
    }
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        m_map.setKeysyms(it.key(), it.value());
        m_bound.insert(it.key(), it.value());
    }
    listBindings();
    return true;
}

// Takes up bindings listed on the root window, so that their keycodes can be reused instead of
// counting as occupied.
void XTestSyntheticInput::takeUpEarlierBindings()
{
    const Atom property = XInternAtom(m_display, kBindingsProperty, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is in units of 32 bits, so at most 1024 values, or 512 pairs, are read.
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 1024, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success)
        return;
    if (type == XA_CARDINAL && format == 32 && data) {
        // Xlib hands out format 32 data as an array of long, even where long has 64 bits.
        const auto *pairs = reinterpret_cast<const long *>(data);
        // A last value without a partner is ignored.
        for (unsigned long i = 0; i + 1 < count; i += 2) {
            const int keycode = int(pairs[i]);
            const auto keysym = quint32(pairs[i + 1]);
            // Still as Orvel left it.
            if (keysym != 0 && m_map.keysym(keycode) == keysym)
                m_bound.insert(keycode, keysym);
        }
    }
    if (data)
        XFree(data);
}

void XTestSyntheticInput::listBindings()
{
    // Pairs are written as long for the same reason they are read so, and the whole list replaces
    // the old one, which also drops forgotten bindings.
    QList<long> pairs;
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        pairs << long(it.key()) << long(it.value());
    XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, kBindingsProperty, False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(pairs.constData()),
                    int(pairs.size()));
}

unsigned long XTestSyntheticInput::inputFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

// Returns at once if no key was ever sent or a ping begun after the last key was answered.
// Otherwise it asks the window that had the focus when the keys were sent, which may not have it
// now.
void XTestSyntheticInput::waitUntilTypedKeysAreRead()
{
    if (m_lastSent == steady_clock::time_point::min() || m_lastSent < m_caughtUpTo)
        return;
    if (focusedProgramCaughtUp(m_lastFocus))
        return;
    // The time runs from the last key: sent 300 ms ago, it leaves 700 ms to wait; sent over a
    // second ago, none.
    std::this_thread::sleep_until(m_lastSent + kSettleWithoutPing);
}

// Sends a ping behind the typed keys and waits for the answer. Events reach the program in order,
// so an answer shows that it has taken the keys from its connection. False means not known, and
// the caller falls back to the fixed time.
bool XTestSyntheticInput::focusedProgramCaughtUp(unsigned long focus)
{
    const auto sent = steady_clock::now();
    // Makes the server handle the keys before the ping is sent, so that they stay in that order.
    XSync(m_display, False);
    const Window root = DefaultRootWindow(m_display);
    if (focus == None || focus == PointerRoot || focus == root)
        return false;

    // The window of the focus that takes pings: the program's top level.
    const Atom protocolsAtom = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(m_display, "_NET_WM_PING", False);
    Window target = 0;
    // The focus is often on an inner window that lists no protocols, so the search climbs from
    // parent to parent until one takes pings or the root is reached.
    for (Window window = focus; window && window != root && !target;) {
        Atom *protocols = nullptr;
        int count = 0;
        {
            X11::ErrorTrap trap(m_display); // the window may be gone
            if (XGetWMProtocols(m_display, window, &protocols, &count)) {
                if (std::find(protocols, protocols + count, pingAtom) != protocols + count)
                    target = window;
                XFree(protocols);
            }
            if (trap.finish() != 0)
                return false;
        }
        if (target)
            break;
        Window parentRoot = 0, parent = 0, *children = nullptr;
        unsigned childCount = 0;
        X11::ErrorTrap trap(m_display);
        const Status found = XQueryTree(m_display, window, &parentRoot, &parent, &children, &childCount);
        if (children)
            XFree(children);
        if (trap.finish() != 0 || !found)
            return false;
        window = parent;
    }
    if (!target || target == m_silentWindow)
        return false;

    // The answer goes to the root window, for those watching its children
    // (or, as Qt sends it, the root window itself).
    XSelectInput(m_display, root, SubstructureNotifyMask | StructureNotifyMask);
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = target;
    ping.xclient.message_type = protocolsAtom;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = long(pingAtom);
    // A new number for each ping tells its answer from a late one to an earlier ping.
    ping.xclient.data.l[1] = ++m_pingSerial;
    ping.xclient.data.l[2] = long(target);
    {
        X11::ErrorTrap trap(m_display);
        XSendEvent(m_display, target, False, NoEventMask, &ping);
        if (trap.finish() != 0) {
            XSelectInput(m_display, root, NoEventMask);
            return false;
        }
    }

    bool answered = false;
    bool mapChanged = false;
    const auto deadline = sent + kPingAnswerWithin;
    while (!answered) {
        // Events Xlib has already read don't make the socket readable, so its queue is emptied
        // before each poll.
        while (!answered && XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                mapChanged = true;
            } else if (event.type == ClientMessage && event.xclient.message_type == protocolsAtom &&
                       Atom(event.xclient.data.l[0]) == pingAtom && event.xclient.data.l[1] == m_pingSerial) {
                answered = true;
            }
        }
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (answered || left <= 0)
            break;
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&fd, 1, int(left));
    }
    XSelectInput(m_display, root, NoEventMask);
    XSync(m_display, False);
    // bind() goes on to use m_map, so a change noticed during the wait is loaded first.
    if (mapChanged)
        reloadMap();
    if (!answered) {
        m_silentWindow = target; // asked once; a fixed time from now on
        return false;
    }
    // The time taken before the ping, as the answer says nothing of keys sent after it.
    m_caughtUpTo = sent;
    return true;
}

bool XTestSyntheticInput::pressKey(quint16 macKeyCode, quint64 modifiers, milliseconds hold)
{
    const auto key = MacKeymap::fromMacCode(macKeyCode);
    if (!key || key->keysym == 0)
        return false;
    X11::KeyboardHoldPause pause;
    if (!pause.keyboardFree())
        return false; // keys sent now would be lost to the listener's hold
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return false;
    reloadMap();
    int keycode = m_map.keycodeAtFirstLevel(key->keysym);
    // When no key gives the keysym at its first level, or a bound one does, plan() with an empty
    // layout reuses the binding or picks a spare keycode.
    if (keycode < 0 || m_bound.contains(keycode)) {
        const auto stretches = plan({key->keysym}, {});
        if (!stretches || stretches->size() != 1 || stretches->constFirst().strokes.size() != 1)
            return false;
        const Stretch &stretch = stretches->constFirst();
        if (!stretch.bindings.isEmpty() && !bind(stretch.bindings))
            return false;
        keycode = stretch.strokes.constFirst().keycode;
    }
    releaseHeld({keycode});
    // Read before the press, because the key itself may move the focus, and a later wait concerns
    // the window that received it.
    m_lastFocus = inputFocus();

    QList<int> modifierKeys;
    // Skips a modifier already in the list, so that each is pressed and released once.
    auto addModifier = [&](quint32 keysym) {
        const int modifierKeycode = m_map.keycodeAnyLevel(keysym);
        if (modifierKeycode > 0 && !modifierKeys.contains(modifierKeycode))
            modifierKeys.append(modifierKeycode);
    };
    // Linux applications use Control where macOS uses Command.
    if (modifiers & (ModifierFlag::control | ModifierFlag::command))
        addModifier(XK_Control_L);
    if (modifiers & ModifierFlag::option)
        addModifier(XK_Alt_L);
    if (modifiers & ModifierFlag::shift)
        addModifier(XK_Shift_L);

    for (int modifierKeycode : std::as_const(modifierKeys))
        sendKey(modifierKeycode, true);
    sendKey(keycode, true);
    // The hold is timed from when the server has handled the press, not from when it was queued.
    XSync(m_display, False);
    if (hold.count() > 0)
        std::this_thread::sleep_for(hold);
    sendKey(keycode, false);
    // Released in reverse order, after the key, so that the key goes up with its modifiers still
    // down.
    for (auto it = modifierKeys.crbegin(); it != modifierKeys.crend(); ++it)
        sendKey(*it, false);
    XSync(m_display, False);
    if (m_bound.contains(keycode))
        m_lastUse.insert(keycode, ++m_uses);
    noteSent();
    return true;
}

// Plans the whole text before the first key. True also when nothing in the text can be typed.
// False from a failed bind may come after earlier stretches were typed.
bool XTestSyntheticInput::typeText(const QString &text, milliseconds perCharacter)
{
    X11::KeyboardHoldPause pause;
    if (!pause.keyboardFree())
        return false; // keys sent now would be lost to the listener's hold
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return false;
    reloadMap();
    releaseHeld({});
    m_silentWindow = 0; // asked again, once per text

    QList<quint32> keysyms;
    const QList<uint> codePoints = text.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        char32_t c = codePoints[i];
        // A line break is typed once: CR LF drops the CR, and a CR alone becomes Return.
        if (c == U'\r') {
            if (i + 1 < codePoints.size() && codePoints[i + 1] == U'\n')
                continue;
            c = U'\n';
        }
        if (const quint32 keysym = keysymForCharacter(c))
            keysyms.append(keysym);
    }
    if (keysyms.isEmpty())
        return true;
    // Without a Shift key in the map, shifted characters have to go through bound keycodes, since
    // sendStroke() could not hold Shift for them.
    const bool shiftAllowed = m_map.keycodeAnyLevel(XK_Shift_L) > 0;
    const auto stretches = plan(keysyms, layoutStrokes(shiftAllowed));
    if (!stretches)
        return false; // a character no keycode can type: nothing is sent

    for (const Stretch &stretch : *stretches) {
        if (!stretch.bindings.isEmpty() && !bind(stretch.bindings))
            return false;
        // Read for each stretch, since bind() may have waited long enough for the focus to move.
        m_lastFocus = inputFocus();
        for (const Stroke &stroke : stretch.strokes) {
            sendStroke(stroke);
            // With a pace, each key is handled by the server before the pause begins; without one,
            // keys are only passed on and the sync after the stretch waits for them.
            if (perCharacter.count() > 0) {
                XSync(m_display, False);
                std::this_thread::sleep_for(perCharacter);
            } else {
                XFlush(m_display);
            }
        }
        XSync(m_display, False);
        noteSent();
    }
    return true;
}

bool XTestSyntheticInput::releaseHeldModifiers()
{
    X11::KeyboardHoldPause pause;
    if (!pause.keyboardFree())
        return false; // keys sent now would be lost to the listener's hold
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return false;
    reloadMap();
    releaseHeld({});
    return true;
}

// Tests for a grab by trying to take one, which succeeds only if no other client holds the
// keyboard; a grab that succeeds is given back at once.
bool XTestSyntheticInput::isKeyboardHeldElsewhere()
{
    // Orvel's own listener lets go of the keyboard first and, while it runs,
    // answers from its own connection, where its own grabs do not count.
    X11::KeyboardHoldPause pause;
    if (!pause.keyboardFree())
        return true; // Orvel's own listener, which did not let go
    if (const auto answer = pause.heldByAnother())
        return *answer;
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return false;
    // Without the listener's answer: a key the user holds still repeats, and
    // the listener takes each repeat with a grab of a moment, so only a hold
    // that outlasts that is another's.
    const auto until = steady_clock::now() + kOwnGrabLasts;
    for (;;) {
        const int result = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync,
                                         GrabModeAsync, CurrentTime);
        if (result == GrabSuccess)
            XUngrabKeyboard(m_display, CurrentTime);
        XSync(m_display, False);
        // Other refusals don't show that another client holds the keyboard, so they count as free.
        const bool held = result == AlreadyGrabbed || result == GrabFrozen;
        if (!held || steady_clock::now() >= until)
            return held;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::optional<QPointF> XTestSyntheticInput::pointerPosition()
{
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return std::nullopt;
    return QPointF(rootX, rootY);
}

void XTestSyntheticInput::moveTo(const QPointF &point)
{
    // Screen -1 stands for the one the pointer is on; coordinates are rounded to whole pixels.
    XTestFakeMotionEvent(m_display, -1, int(std::lround(point.x())), int(std::lround(point.y())), CurrentTime);
    XSync(m_display, False);
}

void XTestSyntheticInput::button(int number, bool press)
{
    XTestFakeButtonEvent(m_display, unsigned(number), press ? True : False, CurrentTime);
    XSync(m_display, False);
}

bool XTestSyntheticInput::moveMouse(const QPointF &to)
{
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return false;
    moveTo(to);
    return true;
}

bool XTestSyntheticInput::click(const std::optional<QPointF> &at, MouseButton which, int count)
{
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return false;
    // A count below one does nothing at all: the pointer isn't moved either.
    if (count < 1)
        return true;
    if (at)
        moveTo(*at);
    const int number = which == MouseButton::left ? Button1 : which == MouseButton::middle ? Button2 : Button3;
    for (int n = 1; n <= count; ++n) {
        button(number, true);
        std::this_thread::sleep_for(kClickHold);
        button(number, false);
        if (n < count)
            std::this_thread::sleep_for(kBetweenClicks);
    }
    return true;
}

bool XTestSyntheticInput::drag(const QPointF &from, const QPointF &to, double seconds)
{
    std::lock_guard lock(m_mutex);
    if (!ensureOpen())
        return false;
    moveTo(from);
    button(Button1, true);
    std::this_thread::sleep_for(kDragSettle);
    // About 60 moves a second: 0.5 seconds gives 30 steps of 16666 microseconds. Zero or negative
    // time gives a single step without a wait.
    const int steps = std::max(1, int(seconds * 60));
    const auto wait = microseconds(std::max<long long>(0, (long long)(seconds / steps * 1e6)));
    for (int i = 1; i <= steps; ++i) {
        // Each point is worked out from the start, so rounding doesn't add up, and the last step
        // has the factor 1 and ends on the target.
        moveTo(from + (to - from) * (double(i) / steps));
        std::this_thread::sleep_for(wait);
    }
    button(Button1, false);
    return true;
}
