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

// The easing curve Qt Quick plays is the sampled step response.
void TestMotion::curveFollowsTheSpring()
{
    QFETCH(double, response);
    QFETCH(double, dampingFraction);
    const Motion::Spring spring = Motion::fromResponse(response, dampingFraction);
    const double total = Motion::settleTime(spring);
    const QList<qreal> points = Motion::curve(spring);
    QCOMPARE(points.size() % 6, 0);
    QCOMPARE(points.at(points.size() - 2), 1.0);
    QCOMPARE(points.last(), 1.0);

    QEasingCurve curve(QEasingCurve::BezierSpline);
    for (int i = 0; i < points.size(); i += 6)
        curve.addCubicBezierSegment(QPointF(points[i], points[i + 1]), QPointF(points[i + 2], points[i + 3]),
                                    QPointF(points[i + 4], points[i + 5]));
    QCOMPARE(curve.valueForProgress(0), 0.0);
    QCOMPARE(curve.valueForProgress(1), 1.0);
    for (double u = 0.05; u < 1; u += 0.05)
        QVERIFY2(qAbs(curve.valueForProgress(u) - Motion::position(spring, u * total)) < 0.01,
                 qPrintable(QString::number(u)));
}

// The navigation spring is given as mass 1, stiffness 300, damping 22.
void TestMotion::physicsForm()
{
    const Motion::Spring spring = Motion::fromPhysics(300, 22, 1);
    QVERIFY(qAbs(spring.omega - std::sqrt(300.0)) < 1e-9);
    QVERIFY(qAbs(spring.zeta - 22 / (2 * std::sqrt(300.0))) < 1e-9);
    QCOMPARE(Motion::physicsDuration(300, 22), qRound(Motion::settleTime(spring) * 1000));
    QCOMPARE(Motion::physicsCurve(300, 22).size(), Motion::curve(spring).size());
}

QTEST_GUILESS_MAIN(TestMotion)
#include "tst_motion.moc"
