/*
 * Turns keysym names into key codes and plays them as XTEST events on one X connection, which
 * lives as long as the object. press() and release() keep m_down in step with the events sent, so
 * the destructor can release what is still held. XSync makes the server process the requests
 * before a method returns, but other clients may not have reacted yet, hence the extra waiting in
 * clickAt(). Opening the display can fail, so callers check isOpen() first.
 */
#include "UserKeyboard.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
// Xlib error handlers are process-wide and take no user data, so the code is passed through a
// global.
int g_lastError = 0;
int recordError(Display *, XErrorEvent *event)
{
    g_lastError = event->error_code;
    return 0;
}
} // namespace

UserKeyboard::UserKeyboard()
    : m_display(XOpenDisplay(nullptr))
{
}

UserKeyboard::~UserKeyboard()
{
    if (!m_display)
        return;
    for (int code : std::as_const(m_down))
        XTestFakeKeyEvent(m_display, unsigned(code), False, CurrentTime);
    XSync(m_display, False);
    XCloseDisplay(m_display);
}

// Gives the key, not the character: "a" and "A" normally share one code, and Shift must be pressed
// separately. A name without a key gives 0.
int UserKeyboard::keycode(const QString &keysymName) const
{
    const KeySym sym = XStringToKeysym(keysymName.toLatin1().constData());
    return XKeysymToKeycode(m_display, sym);
}

void UserKeyboard::press(const QString &keysymName)
{
    m_down.insert(keycode(keysymName));
    XTestFakeKeyEvent(m_display, unsigned(keycode(keysymName)), True, CurrentTime);
    XSync(m_display, False);
}

void UserKeyboard::release(const QString &keysymName)
{
    m_down.remove(keycode(keysymName));
    XTestFakeKeyEvent(m_display, unsigned(keycode(keysymName)), False, CurrentTime);
    XSync(m_display, False);
}

void UserKeyboard::tap(const QString &keysymName)
{
    press(keysymName);
    release(keysymName);
}

bool UserKeyboard::grabKey(const QString &keysymName, unsigned modifiers)
{
    // Flushes out errors of earlier requests before the handler is swapped, so they are not blamed
    // on the grab.
    XSync(m_display, False);
    g_lastError = 0;
    auto previous = XSetErrorHandler(recordError);
    XGrabKey(m_display, keycode(keysymName), modifiers, DefaultRootWindow(m_display), False, GrabModeAsync,
             GrabModeAsync);
    // XGrabKey has no reply. If another client holds the combination, BadAccess arrives during
    // this sync, while recordError is still installed, and the result is false.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return g_lastError == 0;
}

void UserKeyboard::ungrabKey(const QString &keysymName, unsigned modifiers)
{
    XUngrabKey(m_display, keycode(keysymName), modifiers, DefaultRootWindow(m_display));
    XSync(m_display, False);
}

bool UserKeyboard::focusWindowOfItsOwn()
{
    if (!m_display)
        return false;
    const Window root = DefaultRootWindow(m_display);
    const Window window = XCreateSimpleWindow(m_display, root, 0, 0, 40, 40, 0, 0, 0);
    XMapWindow(m_display, window);
    XSync(m_display, False);
    // Focusing an unviewable window fails: wait until the server maps it.
    for (int i = 0; i < 100; ++i) {
        XWindowAttributes attributes;
        // Each pass asks the server afresh, for about one second at most (100 times 10 ms).
        if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable)
            break;
        QThread::msleep(10);
    }
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
    Window focus = 0;
    int revert = 0;
    // Setting the focus returns no result, so it is read back.
    XGetInputFocus(m_display, &focus, &revert);
    return focus == window;
}

void UserKeyboard::clickAt(int x, int y)
{
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
    XSync(m_display, False);
    // A window manager that takes clicks on windows (to raise and focus
    // them) holds the pointer, and the click with it, until it gets to pass
    // the click on; keys typed meanwhile would reach the window first. The
    // pointer can be grabbed again once the click went on and was released.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const Window root = DefaultRootWindow(m_display);
        // Fails while another client holds the pointer. Success is used only as a signal, so the
        // grab is dropped at once.
        if (XGrabPointer(m_display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) ==
            GrabSuccess) {
            XUngrabPointer(m_display, CurrentTime);
            XSync(m_display, False);
            return;
        }
        QThread::msleep(5);
    }
}

bool UserKeyboard::turnAutoRepeatOn()
{
    // Static, so it opens a short-lived connection; reading the setting back also confirms the
    // change before closing.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XAutoRepeatOn(display);
    XKeyboardState keyboard;
    XGetKeyboardControl(display, &keyboard);
    XCloseDisplay(display);
    return keyboard.global_auto_repeat == AutoRepeatModeOn;
}

bool UserKeyboard::focusWindow(quint64 window)
{
    XSetInputFocus(m_display, Window(window), RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus == Window(window);
}

bool UserKeyboard::grabKeyboard()
{
    // Unlike XGrabKey, this call waits for a reply, so no error handler is needed.
    const int result =
        XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(m_display, False);
    return result == GrabSuccess;
}

void UserKeyboard::ungrabKeyboard()
{
    XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
}

quint32 UserKeyboard::keysym(const QString &keysymName)
{
    return quint32(XStringToKeysym(keysymName.toLatin1().constData()));
}

// Super is taken to be on Mod4, the usual X mapping.
unsigned UserKeyboard::superMask() { return Mod4Mask; }
unsigned UserKeyboard::controlMask() { return ControlMask; }
unsigned UserKeyboard::shiftMask() { return ShiftMask; }
