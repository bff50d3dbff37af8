// Whether a window manager runs on the display, as the main window's close
// asks it: the rig runs none; a window manager announces itself with a check
// window named on the root and on itself; a root property left behind by a
// window manager that has ended counts as none.

#include "Platform/DisplaySession.h"

#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

class TestWindowManager : public QObject
{
    Q_OBJECT

private:
    Display *m_display = nullptr;
    Atom m_check = None;

    void name(Window on, Window named)
    {
        XChangeProperty(m_display, on, m_check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&named), 1);
        XSync(m_display, False);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through tests/rig/with-rig --display");
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        m_check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    }

    void cleanup()
    {
        XDeleteProperty(m_display, DefaultRootWindow(m_display), m_check);
        XSync(m_display, False);
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void theRigRunsNone() { QVERIFY(!DisplaySession::hasWindowManager()); }

    void aWindowManagerAnnouncesItself()
    {
        const Window root = DefaultRootWindow(m_display);
        const Window check = XCreateSimpleWindow(m_display, root, -1, -1, 1, 1, 0, 0, 0);
        name(check, check);
        QVERIFY(!DisplaySession::hasWindowManager()); // not until the root names it

        name(root, check);
        QVERIFY(DisplaySession::hasWindowManager());

        // The window manager ends; its property on the root stays behind.
        XDestroyWindow(m_display, check);
        XSync(m_display, False);
        QVERIFY(!DisplaySession::hasWindowManager());
    }

    void aCheckWindowMustNameItself()
    {
        const Window root = DefaultRootWindow(m_display);
        const Window check = XCreateSimpleWindow(m_display, root, -1, -1, 1, 1, 0, 0, 0);
        name(root, check);
        QVERIFY(!DisplaySession::hasWindowManager());
        name(check, root);
        QVERIFY(!DisplaySession::hasWindowManager());
        XDestroyWindow(m_display, check);
        XSync(m_display, False);
    }
};

QTEST_GUILESS_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
