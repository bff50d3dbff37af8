#include "Services/Rodaz/ActionPlanExecutor.h"
#include "WitnessProcess.h"

#include <QtTest>

#include <X11/Xlib.h>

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

} // namespace

// Plans reach a real window through XTest, and leave nothing held.
class ActionPlanX11Test : public QObject
{
    Q_OBJECT

private:
    WitnessProcess m_witness;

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
