// The springs of the design as easing curves: they start at rest, reach the
// target, overshoot only when underdamped, and last as long as the spring
// takes to settle.

#include "Design/Motion.h"

#include <QEasingCurve>
#include <QTest>

class TestMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void springsSettle_data();
    void springsSettle();
    void curveFollowsTheSpring_data();
    void curveFollowsTheSpring();
    void easeCurves();
    void physicsForm();
};

void TestMotion::springsSettle_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("dampingFraction");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    QTest::addColumn<bool>("overshoots");
    // ln(1000 * A) / (zeta * 2 pi / response)
    QTest::newRow("button 0.3/0.7") << 0.3 << 0.7 << 450 << 520 << true;
    QTest::newRow("ghost 0.2/0.8") << 0.2 << 0.8 << 260 << 320 << true;
    QTest::newRow("toast 0.4/0.8") << 0.4 << 0.8 << 520 << 640 << true;
    QTest::newRow("critical") << 0.3 << 1.0 << 300 << 600 << false;
    QTest::newRow("overdamped") << 0.3 << 1.5 << 400 << 1500 << false;
}

void TestMotion::springsSettle()
{
    QFETCH(double, response);
    QFETCH(double, dampingFraction);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QFETCH(bool, overshoots);
    const int ms = Motion::springDuration(response, dampingFraction);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));

    const Motion::Spring spring = Motion::fromResponse(response, dampingFraction);
    double peak = 0;
    for (double t = 0; t <= ms / 1000.0; t += 0.001)
        peak = qMax(peak, Motion::position(spring, t));
    QCOMPARE(peak > 1.0005, overshoots);
    QVERIFY(qAbs(Motion::position(spring, ms / 1000.0) - 1) < 0.0011);
}

void TestMotion::curveFollowsTheSpring_data()
{
    springsSettle_data();
}

// The easing curve Qt Quick plays is the step response, and copies of it
// (Qt Quick copies the curve of every animation) play the same.
void TestMotion::curveFollowsTheSpring()
{
    QFETCH(double, response);
    QFETCH(double, dampingFraction);
    const Motion::Spring spring = Motion::fromResponse(response, dampingFraction);
    const double total = Motion::settleTime(spring);
    const QEasingCurve curve = Motion::springCurve(response, dampingFraction);
    QCOMPARE(curve.type(), QEasingCurve::Custom);
    QEasingCurve copy;
    copy = curve;
    QCOMPARE(copy.valueForProgress(0), 0.0);
    QCOMPARE(copy.valueForProgress(1), 1.0);
    for (double u = 0.05; u < 1; u += 0.05)
        QVERIFY2(qAbs(copy.valueForProgress(u) - Motion::position(spring, u * total)) < 1e-9,
                 qPrintable(QString::number(u)));
    // The same spring gets the same curve; another spring another one.
    QCOMPARE(Motion::springCurve(response, dampingFraction), curve);
    QVERIFY(Motion::springCurve(response + 0.01, dampingFraction) != curve);
}

void TestMotion::easeCurves()
{
    QCOMPARE(Motion::easeOut().valueForProgress(0), 0.0);
    QCOMPARE(Motion::easeOut().valueForProgress(1), 1.0);
    // Ease-out is ahead of linear, ease-in behind, ease-in-out symmetric.
    QVERIFY(Motion::easeOut().valueForProgress(0.3) > 0.4);
    QVERIFY(Motion::easeIn().valueForProgress(0.3) < 0.2);
    QVERIFY(qAbs(Motion::easeInOut().valueForProgress(0.5) - 0.5) < 1e-6);
    QVERIFY(qAbs(Motion::cubicBezier(0, 0, 1, 1, 0.25) - 0.25) < 1e-6);
}

// The navigation spring is given as mass 1, stiffness 300, damping 22.
void TestMotion::physicsForm()
{
    const Motion::Spring spring = Motion::fromPhysics(300, 22, 1);
    QVERIFY(qAbs(spring.omega - std::sqrt(300.0)) < 1e-9);
    QVERIFY(qAbs(spring.zeta - 22 / (2 * std::sqrt(300.0))) < 1e-9);
    QCOMPARE(Motion::physicsDuration(300, 22), qRound(Motion::settleTime(spring) * 1000));
    QCOMPARE(Motion::physicsCurve(300, 22), Motion::curve(spring));
}

QTEST_GUILESS_MAIN(TestMotion)
#include "tst_motion.moc"
