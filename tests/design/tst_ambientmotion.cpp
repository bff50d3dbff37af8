// Ambient motion runs only on a window someone can see and is using: it
// stops when the window is hidden, minimised, unexposed or left for another
// for longer than the grace time, and resumes when the window is looked at
// again. The slow loops keep their place across a pause, and a loop whose
// drawing changes only in coarse visible steps moves (asks for a frame) only
// from one such step to the next.

#include "QmlScene.h"
#include "Design/AmbientMotion.h"
#include "Design/AmbientWave.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// The grace timer, fired by the test.
class ManualTimer : public OneShotTimer
{
public:
    void start(int, std::function<void()> fire) override { m_fire = std::move(fire); }
    void stop() override { m_fire = nullptr; }
    bool isActive() const override { return bool(m_fire); }
    void fire()
    {
        if (auto fire = std::move(m_fire))
            fire();
    }

private:
    std::function<void()> m_fire;
};

enum Step { show, hide, minimise, restore, expose, cover, activate, deactivate, graceOver };

} // namespace

class TestAmbientMotion : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void followsTheRealWindow();
    void waveKeepsItsPlaceAcrossAPause();
    void shownValue_data();
    void shownValue();
    void waveMovesOnlyByVisibleSteps_data();
    void waveMovesOnlyByVisibleSteps();
    void heldStepsKeepTheCycleOnTime();
};

void TestAmbientMotion::decision_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("onScreen");
    // Whether the grace timer is still to fire: never for a window off
    // screen, which must not be woken by it.
    QTest::addColumn<bool>("waiting");

    const QList<int> looked{show, expose, activate};
    QTest::newRow("shown, exposed, active") << looked << true << true << false;
    QTest::newRow("shown but never active") << QList<int>{show, expose} << false << true << false;
    QTest::newRow("hidden") << looked + QList<int>{hide} << false << false << false;
    QTest::newRow("shown again") << looked + QList<int>{hide, show} << true << true << false;
    QTest::newRow("minimised") << looked + QList<int>{minimise} << false << false << false;
    QTest::newRow("restored") << looked + QList<int>{minimise, restore} << true << true << false;
    QTest::newRow("unexposed") << looked + QList<int>{cover} << false << false << false;
    QTest::newRow("inactive within the grace time") << looked + QList<int>{deactivate} << true << true << true;
    QTest::newRow("inactive past the grace time") << looked + QList<int>{deactivate, graceOver} << false << true << false;
    QTest::newRow("active again resumes")
        << looked + QList<int>{deactivate, graceOver, activate} << true << true << false;
    QTest::newRow("back before the grace time ends") << looked + QList<int>{deactivate, activate, graceOver}
                                                     << true << true << false;
    QTest::newRow("hidden within the grace time") << looked + QList<int>{deactivate, hide} << false << false << false;
    QTest::newRow("closed, then left") << looked + QList<int>{hide, deactivate} << false << false << false;
}

void TestAmbientMotion::decision()
{
    QFETCH(QList<int>, steps);
    QFETCH(bool, allowed);
    QFETCH(bool, onScreen);
    QFETCH(bool, waiting);

    auto owned = std::make_unique<ManualTimer>();
    ManualTimer *timer = owned.get();
    AmbientMotion motion(std::move(owned));
    for (int step : steps) {
        switch (step) {
        case show: motion.setShown(true); break;
        case hide: motion.setShown(false); break;
        case minimise: motion.setMinimized(true); break;
        case restore: motion.setMinimized(false); break;
        case expose: motion.setExposed(true); break;
        case cover: motion.setExposed(false); break;
        case activate: motion.setActive(true); break;
        case deactivate: motion.setActive(false); break;
        case graceOver: timer->fire(); break;
        }
    }
    QCOMPARE(motion.isAllowed(), allowed);
    QCOMPARE(motion.isOnScreen(), onScreen);
    QCOMPARE(timer->isActive(), waiting);
}

// Through the attached properties, as the views read them: a loop declared
// in an item runs while its window is shown and active, and stops once the
// window is hidden.
void TestAmbientMotion::followsTheRealWindow()
{
    QmlScene scene("Item {\n"
                   "    width: 100; height: 100\n"
                   "    readonly property bool allowed: AmbientMotion.allowed\n"
                   "    readonly property bool onScreen: AmbientMotion.onScreen\n"
                   "    readonly property bool waving: wave.running\n"
                   "    AmbientWave { id: wave; running: AmbientMotion.allowed }\n"
                   "}\n");
    QVERIFY(scene.ok());
    scene.view()->requestActivate();
    QTRY_VERIFY(scene.root()->property("allowed").toBool());
    QVERIFY(scene.root()->property("onScreen").toBool());
    QVERIFY(scene.root()->property("waving").toBool());

    scene.view()->hide();
    QTRY_VERIFY(!scene.root()->property("onScreen").toBool());
    QVERIFY(!scene.root()->property("allowed").toBool());
    QVERIFY(!scene.root()->property("waving").toBool());

    scene.view()->show();
    scene.view()->requestActivate();
    QTRY_VERIFY(scene.root()->property("waving").toBool());
}

void TestAmbientMotion::waveKeepsItsPlaceAcrossAPause()
{
    AmbientWave wave;
    wave.setPeriod(1000);
    wave.advance(250);
    const qreal quarter = wave.value();
    QVERIFY(quarter > 0 && quarter < 1);

    wave.setRunning(true);
    wave.setRunning(false);
    QCOMPARE(wave.value(), quarter); // stopping moves nothing

    wave.advance(250); // the far end of the cycle
    QCOMPARE(wave.value(), 1.0);
    wave.advance(250); // back down as far as it went up
    QCOMPARE(wave.value(), quarter);
    wave.restart();
    QCOMPARE(wave.value(), 0.0);
}

void TestAmbientMotion::shownValue_data()
{
    QTest::addColumn<qreal>("exact");
    QTest::addColumn<qreal>("steps");
    QTest::addColumn<qreal>("shown");

    QTest::newRow("no steps: exact") << 0.3141 << 0.0 << 0.3141;
    QTest::newRow("under half a step: held at the end") << 0.06 << 8.0 << 0.0;
    QTest::newRow("past half a step: the next") << 0.07 << 8.0 << 0.125;
    QTest::newRow("close to the far end: the end itself") << 0.97 << 8.0 << 1.0;
    QTest::newRow("the far end") << 1.0 << 8.0 << 1.0;
    QTest::newRow("a fraction of steps rounds up to more") << 0.3 << 1.6 << 0.5;
    QTest::newRow("less than one step: only the ends") << 0.4 << 0.5 << 0.0;
}

void TestAmbientMotion::shownValue()
{
    QFETCH(qreal, exact);
    QFETCH(qreal, steps);
    QFETCH(qreal, shown);
    QCOMPARE(AmbientWave::shownValue(exact, steps), shown);
}

// Stepped as the ticker steps it (every 100 ms) over one whole cycle: with
// visible steps the value changes once per step each way, and still reaches
// both ends; without, it changes at every tick.
void TestAmbientMotion::waveMovesOnlyByVisibleSteps_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("eased");
    QTest::addColumn<qreal>("steps");
    QTest::addColumn<int>("changes");

    QTest::newRow("continuous") << 5000 << true << 0.0 << 50;
    QTest::newRow("a ring moving 8 px") << 5000 << true << 8.0 << 16;
    QTest::newRow("a glow moving 1.6 levels") << 6000 << true << 1.6 << 4;
    QTest::newRow("evenly, 4 steps") << 4000 << false << 4.0 << 8;
}

void TestAmbientMotion::waveMovesOnlyByVisibleSteps()
{
    QFETCH(int, period);
    QFETCH(bool, eased);
    QFETCH(qreal, steps);
    QFETCH(int, changes);

    AmbientWave wave;
    wave.setPeriod(period);
    wave.setEased(eased);
    wave.setVisibleSteps(steps);
    QSignalSpy changed(&wave, &AmbientWave::valueChanged);
    qreal highest = 0;
    for (int ms = 0; ms < period; ms += 100) {
        wave.advance(100);
        highest = std::max(highest, wave.value());
        if (steps > 0) {
            const qreal count = std::ceil(steps);
            QCOMPARE(std::round(wave.value() * count) / count, wave.value()); // on a step
        }
    }
    QCOMPARE(changed.count(), changes);
    QCOMPARE(highest, 1.0);
    QCOMPARE(wave.value(), 0.0); // a whole cycle: back at the start
}

// Holding a step back never delays the loop: the phase runs on, so the
// moment the steps are dropped (or the next step is due) the value is where
// a continuous wave stands after the same time.
void TestAmbientMotion::heldStepsKeepTheCycleOnTime()
{
    AmbientWave stepped;
    AmbientWave continuous;
    for (AmbientWave *wave : {&stepped, &continuous})
        wave->setPeriod(5000);
    stepped.setVisibleSteps(8);
    for (int i = 0; i < 7; ++i) {
        stepped.advance(100);
        continuous.advance(100);
    }
    QVERIFY(stepped.value() != continuous.value());
    QVERIFY(std::abs(stepped.value() - continuous.value()) <= 0.5 / 8);

    stepped.setVisibleSteps(0);
    QCOMPARE(stepped.value(), continuous.value());
}

QTEST_MAIN(TestAmbientMotion)
#include "tst_ambientmotion.moc"
