#include "Services/Rodaz/ActionPlanExecutor.h"
#include "WitnessProcess.h"

#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace {

// What the X server says is held right now: keys (by keycode) and pointer
// buttons.
struct HeldInput {
    QList<int> keys;
    unsigned buttons = 0;
};

HeldInput heldInput()
{
    HeldInput held;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return held;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int keycode = 8; keycode < 256; ++keycode) {
        if (keys[keycode / 8] & (1 << (keycode % 8)))
            held.keys.append(keycode);
    }
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    held.buttons = mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
    XCloseDisplay(display);
    return held;
}

RodazActionPlan plan(const QList<RodazAction> &actions)
{
    return RodazActionPlan{QStringLiteral("on the rig"), actions, std::nullopt};
}

// A window of this process standing in for one of Orvel's: it carries this
// process's id, as Qt's windows do, and counts the keys and clicks it gets.
class OwnWindow
{
public:
    static constexpr QRect area{800, 100, 200, 100};

    OwnWindow()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                                       unsigned(area.width()), unsigned(area.height()), 0, 0, 0xffffff);
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
        XClassHint hint{const_cast<char *>("orvel"), const_cast<char *>("Orvel")};
        XSetClassHint(m_display, m_window, &hint);
        XSelectInput(m_display, m_window, KeyPressMask | ButtonPressMask);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }

    ~OwnWindow()
    {
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    bool isValid() const { return m_display != nullptr; }
    Window id() const { return m_window; }

    // Takes the keyboard focus, as Orvel's window does when it is brought
    // forward.
    void takeFocus() const
    {
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    // The key presses and clicks it has had.
    int inputReceived()
    {
        XSync(m_display, False);
        XEvent event;
        while (XCheckWindowEvent(m_display, m_window, KeyPressMask | ButtonPressMask, &event))
            ++m_received;
        return m_received;
    }

private:
    Display *m_display = nullptr;
    Window m_window = None;
    int m_received = 0;
};

// The real desktop, but Orvel's window takes the keyboard right after the
// n-th typed character has reached the display, as when Orvel brings its
// window forward half-way through a plan.
class FocusTakingDesktop final : public ActionPlanDesktop
{
public:
    FocusTakingDesktop(const OwnWindow &own, int after) : m_own(own), m_after(after) {}

    QFuture<ScriptExecutionResult> runScript(const QString &script, ScriptType type) override
    {
        return m_system->runScript(script, type);
    }
    void pressShortcut(quint16 keyCode, bool command, bool shift, bool option, bool control) override
    {
        m_system->pressShortcut(keyCode, command, shift, option, control);
    }
    void typeText(const QString &text) override
    {
        m_system->typeText(text);
        if (++m_typed == m_after)
            m_own.takeFocus();
    }
    void moveMouse(const QPointF &to) override { m_system->moveMouse(to); }
    void click(const QPointF &at, MouseButton button, int count) override { m_system->click(at, button, count); }
    void drag(const QPointF &from, const QPointF &to, double seconds) override { m_system->drag(from, to, seconds); }
    std::optional<QString> captureScreenToFile() override { return m_system->captureScreenToFile(); }
    quint64 focusedWindow() override { return m_system->focusedWindow(); }
    bool isOwnWindow(quint64 window) override { return m_system->isOwnWindow(window); }
    // Orvel keeps its window in front: the keyboard does not go back.
    void activate(quint64) override {}
    bool isOwnWindowAt(const QPointF &point) override { return m_system->isOwnWindowAt(point); }

private:
    std::shared_ptr<ActionPlanDesktop> m_system = ActionPlanDesktop::system();
    const OwnWindow &m_own;
    const int m_after;
    int m_typed = 0;
};

} // namespace

// Plans reach a real window through XTest, and leave nothing held.
class ActionPlanX11Test : public QObject
{
    Q_OBJECT

private:
    WitnessProcess m_witness;

    void giveTheWitnessTheKeyboard()
    {
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        XSetInputFocus(display, m_witness.window(), RevertToParent, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }

    void verifyNothingHeld()
    {
        const HeldInput held = heldInput();
        QCOMPARE(held.keys, QList<int>());
        QCOMPARE(held.buttons, 0u);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_witness.start(), qPrintable(m_witness.log())); }

    void init()
    {
        QVERIFY(m_witness.clearEditor());
        QTRY_VERIFY(m_witness.text().isEmpty());
        m_witness.clearRecords();
    }

    void keysTextAndClicksReachTheWindow()
    {
        // The witness sits at (100, 100), 600 x 400.
        const QString accented = QStringLiteral("Caf\u00e9 na\u00efve \u00e0 l'\u0153il");
        QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(plan({
            RodazAction::click(400, 300, QStringLiteral("left"), 2),
            RodazAction::typeText(accented),
            RodazAction::pressKey(0, false, true), // Shift+A
            RodazAction::pressKey(0, true),        // Command+A: Control+A on Linux
        }));
        future.waitForFinished();
        QVERIFY(future.result().succeeded());
        QCOMPARE(future.result().report,
                 QStringLiteral("Step 1: Clicked\nStep 2: Typed text\nStep 3: Key press sent\nStep 4: Key press sent"));

        QTRY_VERIFY2(m_witness.mouse().contains(QStringLiteral("double 1 400 300")), qPrintable(m_witness.log()));
        QTRY_COMPARE(m_witness.text(), accented + u'A');
        // The A of the last step came with Control held, and only Control.
        std::optional<WitnessProcess::Key> controlA;
        for (const WitnessProcess::Key &key : m_witness.presses()) {
            if (key.keysym == 'a')
                controlA = key;
        }
        QVERIFY(controlA);
        QCOMPARE(controlA->modifiers, quint32(Qt::ControlModifier));
        verifyNothingHeld();
    }

    // Orvel's window takes the keyboard half-way through a text: the rest
    // is not typed, there or anywhere, and the plan stops.
    void typingStopsWhenOrvelTakesTheKeyboard()
    {
        OwnWindow own;
        QVERIFY(own.isValid());
        const QString text = QStringLiteral("abcdefgh");
        QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(
            plan({RodazAction::typeText(text), RodazAction::pressKey(36)}),
            std::make_shared<FocusTakingDesktop>(own, 3), m_witness.window());
        future.waitForFinished();
        QVERIFY(!future.result().succeeded());
        QCOMPARE(future.result().text(), ActionPlanExecutor::ownWindowRefusal());
        QTRY_COMPARE(m_witness.text(), QStringLiteral("abc"));
        QCOMPARE(own.inputReceived(), 0);
        verifyNothingHeld();
        giveTheWitnessTheKeyboard();
    }

    // A click or drag that would land on Orvel's window never goes out.
    void clicksOnOrvelsWindowAreRefused_data()
    {
        QTest::addColumn<RodazAction>("action");
        const QPoint inside = OwnWindow::area.center();
        QTest::newRow("click") << RodazAction::click(inside.x(), inside.y());
        QTest::newRow("double click") << RodazAction::click(inside.x(), inside.y(), QStringLiteral("left"), 2);
        QTest::newRow("drag onto it") << RodazAction::drag(400, 300, inside.x(), inside.y());
    }

    void clicksOnOrvelsWindowAreRefused()
    {
        QFETCH(RodazAction, action);
        OwnWindow own;
        QVERIFY(own.isValid());
        QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(plan({action}));
        future.waitForFinished();
        QVERIFY(!future.result().succeeded());
        QCOMPARE(future.result().text(), ActionPlanExecutor::ownWindowClickRefusal());
        QCOMPARE(own.inputReceived(), 0);
        QVERIFY(m_witness.mouse().filter(QStringLiteral("press")).isEmpty());
        verifyNothingHeld();
    }

    void cancellingLeavesNothingHeld_data()
    {
        // Each plan is cancelled once the window has seen it begin.
        QTest::addColumn<QList<RodazAction>>("actions");
        QTest::addColumn<QString>("begun"); // "key", "button" or "text"
        QTest::newRow("in a wait after a key with every modifier")
            << QList<RodazAction>{RodazAction::pressKey(0, true, true, true, true), RodazAction::wait(10)}
            << QStringLiteral("key");
        QTest::newRow("in the middle of a drag")
            << QList<RodazAction>{RodazAction::drag(200, 200, 500, 400)} << QStringLiteral("button");
        QTest::newRow("while typing") << QList<RodazAction>{RodazAction::typeText(QString(100, u'x'))}
                                      << QStringLiteral("text");
    }

    void cancellingLeavesNothingHeld()
    {
        QFETCH(QList<RodazAction>, actions);
        QFETCH(QString, begun);
        QFuture<ActionPlanOutcome> future = ActionPlanExecutor::execute(plan(actions));
        if (begun == QLatin1String("key"))
            QTRY_VERIFY(!m_witness.presses().isEmpty());
        else if (begun == QLatin1String("button"))
            QTRY_VERIFY(!m_witness.mouse().filter(QStringLiteral("press 1")).isEmpty());
        else
            QTRY_VERIFY(!m_witness.text().isEmpty());
        future.cancel();
        future.waitForFinished();
        QVERIFY(future.isCanceled());
        verifyNothingHeld();
        if (begun == QLatin1String("text"))
            QVERIFY(m_witness.text().size() < 100);
    }
};

QTEST_MAIN(ActionPlanX11Test)
#include "tst_actionplan_x11.moc"
