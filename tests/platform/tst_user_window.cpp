// Handing the keyboard back to the user's window: UserWindow::activate()
// asks on a connection of its own that it closes at once. Whatever it asked
// must have reached the display by the time it returns, each time: the X
// server drops the requests of a connection that is already closed when it
// gets round to reading them, and then the focus silently stays in Orvel.
// Here the test plays the window manager (nothing else runs on the rig's
// display), or plays none.

#include "Platform/UserWindow.h"

#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int kRequests = 200;

} // namespace

class TestUserWindow : public QObject
{
    Q_OBJECT

private:
    Display *m_display = nullptr;
    Window m_window = None;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through tests/rig/with-rig --display");
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 100, 100, 0, 0, 0);
        XStoreName(m_display, m_window, "user's window");
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void theWindowManagerGetsEveryRequest()
    {
        const Window root = DefaultRootWindow(m_display);
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom activeWindow = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        Window named = XCreateSimpleWindow(m_display, root, -1, -1, 1, 1, 0, 0, 0);
        XChangeProperty(m_display, named, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&named), 1);
        XChangeProperty(m_display, root, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&named), 1);
        XSelectInput(m_display, root, SubstructureRedirectMask);
        XSync(m_display, False);

        int received = 0;
        for (int i = 0; i < kRequests; ++i) {
            UserWindow::activate(m_window);
            // Everything the server has done so far is in the queue now.
            XSync(m_display, False);
            XEvent event;
            while (XCheckTypedEvent(m_display, ClientMessage, &event)) {
                if (event.xclient.message_type == activeWindow && event.xclient.window == m_window
                    && event.xclient.data.l[0] == 2)
                    ++received;
            }
            QCOMPARE(received, i + 1);
        }

        XSelectInput(m_display, root, NoEventMask);
        XDeleteProperty(m_display, root, check);
        XDestroyWindow(m_display, named);
        XSync(m_display, False);
    }

    void withoutOneTheFocusIsThereAtOnce()
    {
        const Window other = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 200, 10, 50, 50, 0, 0, 0);
        XMapWindow(m_display, other);
        XSync(m_display, False);
        for (int i = 0; i < kRequests / 2; ++i) {
            XSetInputFocus(m_display, other, RevertToParent, CurrentTime);
            XSync(m_display, False);
            UserWindow::activate(m_window);
            Window focus = None;
            int revert = 0;
            XGetInputFocus(m_display, &focus, &revert);
            QCOMPARE(focus, m_window);
        }
        XDestroyWindow(m_display, other);
        XSync(m_display, False);
    }

    // With no window focused the root window holds the focus: that is
    // nobody's window, so there is nothing to give the focus back to.
    void theRootWindowIsNobodys()
    {
        XSetInputFocus(m_display, DefaultRootWindow(m_display), RevertToParent, CurrentTime);
        XSync(m_display, False);
        QCOMPARE(UserWindow::focused(), quint64(0));
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        QCOMPARE(UserWindow::focused(), quint64(m_window));
    }
};

QTEST_GUILESS_MAIN(TestUserWindow)
#include "tst_user_window.moc"
