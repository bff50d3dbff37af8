/*
 * Opens X connections whose errors are logged instead of ending the process, reads the server's
 * keyboard map, and links the code that sends keys with the code that listens for them. An X error
 * goes to the thread's active ErrorTrap if it is for that display, else to the log if openDisplay
 * made the connection, else to the handler installed before. The echo notes match sent key events
 * with those that come back, and the pause count decides when the listener is asked to let go of
 * the keyboard. The display set, the echo notes and the pause state each have a mutex of their
 * own.
 */
#include "Platform/x11/X11Support.h"

#include "Core/Logging.h"
#include "Models/KeyboardShortcutCombo.h"
#include "Core/MacKeymap.h"

#include <QSet>

#include <deque>
#include <mutex>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace X11 {
namespace {

// Held from an ErrorTrap's construction until its finish, so a thread must not make a second trap
// while its first is unfinished.
std::mutex g_trapMutex;
std::mutex g_displaysMutex;
QSet<Display *> g_ourDisplays;
XErrorHandler g_previousHandler = nullptr;
// Xlib calls the error handler on the thread that reads the error, so a trap sees only what its
// own thread comes across.
thread_local Display *t_trapDisplay = nullptr;
thread_local int t_trapError = 0;

int onXError(Display *display, XErrorEvent *event)
{
    if (display == t_trapDisplay) {
        if (t_trapError == 0)
            t_trapError = event->error_code;
        return 0;
    }
    // The lock covers just the lookup, so the logger and the previous handler run without it.
    bool ours = false;
    {
        std::lock_guard lock(g_displaysMutex);
        ours = g_ourDisplays.contains(display);
    }
    if (ours) {
        qCInfo(lcInput).noquote() << QStringLiteral("[X11] Request %1 failed with error %2")
                                         .arg(event->request_code)
                                         .arg(event->error_code);
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

// Other code (Qt among it) may install its own handler after ours: put ours
// back in front, passing other connections' errors on.
void installErrorHandler()
{
    const XErrorHandler previous = XSetErrorHandler(onXError);
    // If ours was already in front, previous is onXError itself, and storing that would make the
    // handler call itself without end.
    if (previous != onXError)
        g_previousHandler = previous;
}

} // namespace

Display *openDisplay(QString *error)
{
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("No X11 display (DISPLAY is not set)");
        return nullptr;
    }
    Display *display = XOpenDisplay(name.constData());
    if (!display) {
        if (error)
            *error = QStringLiteral("Cannot connect to the X11 display %1").arg(QString::fromLocal8Bit(name));
        return nullptr;
    }
    {
        std::lock_guard lock(g_displaysMutex);
        g_ourDisplays.insert(display);
    }
    installErrorHandler();
    return display;
}

void closeDisplay(Display *display)
{
    if (!display)
        return;
    {
        // Removed before the close, because the freed address may be given to a new connection,
        // which would then pass for one of ours.
        std::lock_guard lock(g_displaysMutex);
        g_ourDisplays.remove(display);
    }
    XCloseDisplay(display);
}

ErrorTrap::ErrorTrap(Display *display)
    : m_display(display)
{
    g_trapMutex.lock();
    installErrorHandler();
    // Errors of earlier requests are brought in while t_trapDisplay is still unset, so the trap
    // does not count them.
    XSync(m_display, False);
    t_trapDisplay = m_display;
    t_trapError = 0;
}

ErrorTrap::~ErrorTrap()
{
    finish();
}

int ErrorTrap::finish()
{
    // The destructor calls this again after an explicit finish, and the mutex must not be unlocked
    // twice.
    if (m_finished)
        return t_trapError;
    // Errors arrive asynchronously, so the trap stays up until the server has dealt with every
    // request sent so far.
    XSync(m_display, False);
    const int error = t_trapError;
    t_trapDisplay = nullptr;
    m_finished = true;
    g_trapMutex.unlock();
    t_trapError = error;
    return error;
}

// --- keyboard map -----------------------------------------------------------

void KeyboardMap::load(Display *display)
{
    XDisplayKeycodes(display, &m_min, &m_max);
    int per = 0;
    KeySym *syms = XGetKeyboardMapping(display, KeyCode(m_min), m_max - m_min + 1, &per);
    // A failed fetch leaves 0 columns, which makes isLoaded false and every keysym lookup give 0.
    m_perKeycode = syms ? per : 0;
    m_syms.clear();
    if (syms) {
        m_syms.reserve((m_max - m_min + 1) * per);
        for (int i = 0; i < (m_max - m_min + 1) * per; ++i)
            m_syms.append(quint32(syms[i]));
        XFree(syms);
    }

    m_altMask = m_superMask = m_numLockMask = 0;
    m_modifierKeycodes.clear();
    XModifierKeymap *mods = XGetModifierMapping(display);
    if (mods) {
        for (int index = 0; index < 8; ++index) {
            for (int j = 0; j < mods->max_keypermod; ++j) {
                // The map has 8 rows of max_keypermod keycodes, in the order Shift, Lock, Control,
                // Mod1 to Mod5, with 0 in unused places. At 4 keys a row, Mod4 is index 6, starts
                // at entry 24 and has the mask 1 << 6 = 64.
                const int keycode = mods->modifiermap[index * mods->max_keypermod + j];
                if (keycode == 0)
                    continue;
                m_modifierKeycodes.append(keycode);
                // Shift, Lock and Control have fixed masks, so their keys are only listed as
                // modifiers and not searched for keysyms.
                if (index < Mod1MapIndex)
                    continue;
                for (int column = 0; column < m_perKeycode; ++column) {
                    const quint32 sym = keysym(keycode, column);
                    if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
                        m_altMask |= 1u << index;
                    else if (sym == XK_Super_L || sym == XK_Super_R)
                        m_superMask |= 1u << index;
                    else if (sym == XK_Num_Lock)
                        m_numLockMask |= 1u << index;
                }
            }
        }
        XFreeModifiermap(mods);
    }
    // One modifier index for each: Alt on a layout that also puts Meta or
    // Super on its index would otherwise count twice.
    if (m_altMask == 0)
        m_altMask = Mod1Mask;
    // These are fallbacks for a map without such a key, following the usual Mod1, Mod4 and Mod2
    // assignment, so none of the three masks is 0 after a load.
    if (m_superMask == 0)
        m_superMask = Mod4Mask;
    if (m_numLockMask == 0)
        m_numLockMask = Mod2Mask;
}

quint32 KeyboardMap::keysym(int keycode, int column) const
{
    if (keycode < m_min || keycode > m_max || column < 0 || column >= m_perKeycode)
        return 0;
    // Keysyms lie keycode after keycode: with m_min 8 and 7 columns, column 1 of keycode 38 is
    // entry (38 - 8) * 7 + 1 = 211.
    return m_syms.value((keycode - m_min) * m_perKeycode + column);
}

bool KeyboardMap::isEmpty(int keycode) const
{
    for (int column = 0; column < m_perKeycode; ++column) {
        if (keysym(keycode, column) != 0)
            return false;
    }
    return true;
}

void KeyboardMap::setKeysyms(int keycode, quint32 sym)
{
    if (keycode < m_min || keycode > m_max)
        return;
    // Only this copy of the map changes; the server is not told.
    for (int column = 0; column < m_perKeycode; ++column)
        m_syms[(keycode - m_min) * m_perKeycode + column] = sym;
}

int KeyboardMap::keycodeAtFirstLevel(quint32 sym) const
{
    for (int keycode = m_min; keycode <= m_max; ++keycode) {
        // An empty column also reads as 0, so without the second test a search for 0 would find
        // the first unused key.
        if (keysym(keycode) == sym && sym != 0)
            return keycode;
    }
    return -1;
}

int KeyboardMap::keycodeAnyLevel(quint32 sym) const
{
    for (int keycode = m_min; keycode <= m_max; ++keycode) {
        for (int column = 0; column < m_perKeycode; ++column) {
            if (keysym(keycode, column) == sym && sym != 0)
                return keycode;
        }
    }
    return -1;
}

quint16 KeyboardMap::macKeyCode(int keycode) const
{
    // The plain column is tried before the shifted one, and further columns are not looked at.
    for (int column = 0; column < qMin(m_perKeycode, 2); ++column) {
        if (const auto key = MacKeymap::fromKeysym(keysym(keycode, column)))
            return key->macCode;
    }
    return kNoMacKey;
}

unsigned KeyboardMap::xModifiers(quint64 flags) const
{
    unsigned mask = 0;
    if (flags & ModifierFlag::shift)
        mask |= ShiftMask;
    if (flags & ModifierFlag::control)
        mask |= ControlMask;
    if (flags & ModifierFlag::option)
        mask |= m_altMask;
    if (flags & ModifierFlag::command)
        mask |= m_superMask;
    return mask;
}

QString keysymText(quint32 sym)
{
    // Latin-1 keysyms equal their character codes. Unicode keysyms are the code point plus
    // 0x1000000, so 0x10020ac gives U+20AC, the euro sign.
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
        return QString(QChar(char16_t(sym)));
    if (sym >= 0x1000100 && sym <= 0x110ffff) {
        const char32_t codePoint = sym - 0x1000000;
        return QString::fromUcs4(&codePoint, 1);
    }
    return {};
}

QString keyCharacters(quint32 sym)
{
    QString text = keysymText(sym);
    if (text.isEmpty()) {
        if (const auto key = MacKeymap::fromKeysym(sym))
            text = QString::fromUtf8(key->name);
    }
    return text;
}

// --- synthetic echo ---------------------------------------------------------

namespace {

struct EchoNote {
    int keycode;
    bool press;
    std::chrono::steady_clock::time_point expiry;
};

std::mutex g_echoMutex;
std::deque<EchoNote> g_echoNotes;
// A note whose event never comes back must run out, or it would swallow a real key press much
// later.
constexpr auto kEchoLifetime = std::chrono::seconds(2);
constexpr std::size_t kMaxEchoNotes = 1024;

void pruneEchoNotes(std::chrono::steady_clock::time_point now)
{
    // Notes share one lifetime and are added in time order, so the oldest is in front and the loop
    // can stop at the first one still valid. Pruning comes before adding, so the list can reach
    // 1025.
    while (!g_echoNotes.empty() && (g_echoNotes.front().expiry < now || g_echoNotes.size() > kMaxEchoNotes))
        g_echoNotes.pop_front();
}

} // namespace

void SyntheticEcho::note(int keycode, bool press)
{
    // The note has to be in place before its event comes back, or consume finds nothing and the
    // event counts as the user's.
    std::lock_guard lock(g_echoMutex);
    const auto now = std::chrono::steady_clock::now();
    pruneEchoNotes(now);
    g_echoNotes.push_back({keycode, press, now + kEchoLifetime});
}

bool SyntheticEcho::consume(int keycode, bool press)
{
    std::lock_guard lock(g_echoMutex);
    pruneEchoNotes(std::chrono::steady_clock::now());
    for (auto it = g_echoNotes.begin(); it != g_echoNotes.end(); ++it) {
        // One event uses up one note, the oldest that matches, so a key sent twice needs two
        // events to clear it.
        if (it->keycode == keycode && it->press == press) {
            g_echoNotes.erase(it);
            return true;
        }
    }
    return false;
}

// --- keyboard hold pause ----------------------------------------------------

namespace {
std::mutex g_pauseMutex;
int g_pauseCount = 0;
bool g_pauseFree = true; // the listener let go for the pause under way
std::function<bool(bool)> g_pauseHandler;
std::function<std::optional<bool>()> g_probe;
} // namespace

KeyboardHoldPause::KeyboardHoldPause()
{
    // The handler runs with this lock held, so it must not make or destroy a pause itself.
    std::lock_guard lock(g_pauseMutex);
    // Only the first of overlapping pauses asks the handler, and the others take over its answer.
    // Without a handler the keyboard counts as free.
    if (g_pauseCount++ == 0)
        g_pauseFree = !g_pauseHandler || g_pauseHandler(true);
    m_free = g_pauseFree;
}

KeyboardHoldPause::~KeyboardHoldPause()
{
    std::lock_guard lock(g_pauseMutex);
    if (--g_pauseCount == 0 && g_pauseHandler)
        g_pauseHandler(false);
}

std::optional<bool> KeyboardHoldPause::heldByAnother() const
{
    // The lock is kept while the probe runs, so no pause can begin or end before it has answered.
    std::lock_guard lock(g_pauseMutex);
    if (!m_free || !g_probe)
        return std::nullopt;
    return g_probe();
}

void KeyboardHoldPause::setProbe(std::function<std::optional<bool>()> probe)
{
    std::lock_guard lock(g_pauseMutex);
    g_probe = std::move(probe);
}

void KeyboardHoldPause::setHandler(std::function<bool(bool)> handler)
{
    std::lock_guard lock(g_pauseMutex);
    // A swap during a pause ends it for the old handler and begins it for the new one, so the old
    // one is not left waiting for its false.
    if (g_pauseCount > 0 && g_pauseHandler)
        g_pauseHandler(false);
    g_pauseHandler = std::move(handler);
    if (g_pauseCount > 0)
        g_pauseFree = !g_pauseHandler || g_pauseHandler(true);
}

} // namespace X11
