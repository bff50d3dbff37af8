// The visualisers' per-frame smoothing and ring phases.

#include "Design/LevelSmoother.h"

#include <QSignalSpy>
#include <QTest>

using Levels = QList<double>;

// Tests LevelSmoother at two levels: the static smooth() on plain lists, fed from a table, and
// whole objects that are given a style and levels and then stepped frame by frame. Each test
// builds its own smoother, so no bars or phases carry over between tests. A step works on the
// style and levels set last, so the setters come before the step they should affect. The expected
// numbers follow from the rise and fall factors, 0.5 and 0.15 for bars, 0.4 and 0.12 for the
// radial view.
class TestLevels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void smoothing_data();
    void smoothing();
    void startsFromTenZeros();
    void silenceDecaysTowardZero();
    void ringsAdvanceAndWrap();
    void ringsWithFrozenLevels();
    void levelsFromQmlAndState();
};

// A bar moves by a fraction of its distance to the level, old + (level - old) * factor, and the
// factor depends on the direction. Falling from 1.0 to 0 at 0.15 gives 0.85.
void TestLevels::smoothing_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<Levels>("start");
    QTest::addColumn<Levels>("levels");
    QTest::addColumn<Levels>("expected");
    const Levels zeros(10, 0.0);
    const Levels halves(10, 0.5);
    QTest::newRow("bar rises by half") << int(LevelSmoother::Bar) << zeros << Levels(10, 1.0) << halves;
    QTest::newRow("radial rises by 0.4") << int(LevelSmoother::Radial) << zeros << Levels(10, 1.0) << Levels(10, 0.4);
    QTest::newRow("bar falls by 0.15") << int(LevelSmoother::Bar) << Levels(10, 1.0) << zeros << Levels(10, 0.85);
    QTest::newRow("radial falls by 0.12") << int(LevelSmoother::Radial) << Levels(10, 1.0) << zeros << Levels(10, 0.88);
    QTest::newRow("equal levels change nothing") << int(LevelSmoother::Bar) << halves << halves << halves;
    // An empty list is not silence: ten zeros would take 0.5 down to 0.425.
    QTest::newRow("empty levels freeze") << int(LevelSmoother::Bar) << halves << Levels() << halves;
    Levels longer(12, 1.0);
    QTest::newRow("only the first ten of more") << int(LevelSmoother::Bar) << zeros << longer << halves;
    Levels shortExpected = halves;
    for (int i = 3; i < 10; ++i)
        shortExpected[i] = 0.2;
    // The first three bars go 0.2 + (0.8 - 0.2) * 0.5 = 0.5. The other seven have no level and
    // hold 0.2 instead of falling.
    QTest::newRow("fewer than ten leave the rest")
        << int(LevelSmoother::Bar) << Levels(10, 0.2) << Levels{0.8, 0.8, 0.8}
        << Levels{0.5, 0.5, 0.5, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2};
    QTest::newRow("mixed") << int(LevelSmoother::Bar) << Levels{0, 1, 0.5} << Levels{1, 0, 0.5}
                           << Levels{0.5, 0.85, 0.5};
}

void TestLevels::smoothing()
{
    QFETCH(int, style);
    QFETCH(Levels, start);
    QFETCH(Levels, levels);
    QFETCH(Levels, expected);
    Levels smoothed = start;
    const bool radial = style == LevelSmoother::Radial;
    // The factors are passed in here, so this covers the arithmetic alone. That step() picks the
    // right pair for the style shows in the tests below.
    LevelSmoother::smooth(smoothed, levels, radial ? 0.4 : 0.5, radial ? 0.12 : 0.15);
    // Also keeps at(i) below within range, since a failed QCOMPARE leaves the function.
    QCOMPARE(smoothed.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(qAbs(smoothed.at(i) - expected.at(i)) < 1e-12, qPrintable(QString::number(i)));
}

void TestLevels::startsFromTenZeros()
{
    LevelSmoother smoother;
    QCOMPARE(smoother.smoothed(), Levels(10, 0.0));
    QCOMPARE(smoother.average(), 0.0);
    QCOMPARE(smoother.ring1Phase(), 0.0);
    smoother.setLevels(Levels(3, 1.0));
    // Created after setLevels(), so only signals from step() are counted.
    QSignalSpy changed(&smoother, &LevelSmoother::smoothedChanged);
    smoother.step();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(smoother.smoothed().size(), 10); // never changes length
    // Three bars at 0.5 and seven at 0 give 1.5 / 10: bars without a level count in the average.
    QCOMPARE(smoother.average(), 0.15);
}

// Each frame of silence takes 15 % off every bar.
void TestLevels::silenceDecaysTowardZero()
{
    LevelSmoother smoother;
    smoother.setLevels(Levels(10, 1.0));
    smoother.step();
    // Ten explicit zeros, because an empty list would freeze the bars.
    smoother.setLevels(Levels(10, 0.0));
    for (int frame = 0; frame < 10; ++frame)
        smoother.step();
    QVERIFY(qAbs(smoother.smoothed().first() - 0.5 * std::pow(0.85, 10)) < 1e-12);
}

void TestLevels::ringsAdvanceAndWrap()
{
    LevelSmoother bar;
    bar.setLevels(Levels(10, 1.0));
    bar.step();
    QCOMPARE(bar.ring1Phase(), 0.0); // only the radial view has rings

    LevelSmoother radial;
    radial.setStyle(LevelSmoother::Radial);
    radial.step(); // silence: base speed
    QVERIFY(qAbs(radial.ring1Phase() - 0.008) < 1e-12);
    QVERIFY(qAbs(radial.ring2Phase() - 0.006) < 1e-12);
    // Silent, ring 1 passes 1 after 125 or 126 frames (0.008 each, summed in
    // floating point; about 2.1 s at 60 Hz) and restarts at 0.
    int frames = 1;
    // Ends only at exactly 0, so a wrap that carried a remainder over would keep this loop
    // running.
    while (radial.ring1Phase() > 0) {
        radial.step();
        ++frames;
    }
    QVERIFY2(frames == 125 || frames == 126, qPrintable(QString::number(frames)));

    // Loud: the phases use the updated average.
    LevelSmoother loud;
    loud.setStyle(LevelSmoother::Radial);
    loud.setLevels(Levels(10, 1.0));
    loud.step();
    // The first frame lifts the average to 0.4, so ring 1 moves by 0.010 and ring 2 by 0.0076. The
    // average from before the step, 0, would give only 0.008 and 0.006.
    QVERIFY(qAbs(loud.ring1Phase() - (0.008 + 0.005 * 0.4)) < 1e-12);
    QVERIFY(qAbs(loud.ring2Phase() - (0.006 + 0.004 * 0.4)) < 1e-12);
}

// Empty levels keep the bars but the rings keep moving at the frozen speed.
void TestLevels::ringsWithFrozenLevels()
{
    LevelSmoother radial;
    radial.setStyle(LevelSmoother::Radial);
    radial.setLevels(Levels(10, 1.0));
    radial.step();
    radial.setLevels({});
    const Levels frozen = radial.smoothed();
    const double before = radial.ring1Phase();
    radial.step();
    QCOMPARE(radial.smoothed(), frozen);
    QVERIFY(qAbs(radial.ring1Phase() - before - (0.008 + 0.005 * 0.4)) < 1e-12);
}

// Views hand over QML arrays or AppState's list of levels.
void TestLevels::levelsFromQmlAndState()
{
    LevelSmoother smoother;
    smoother.setLevelsVariant(QVariantList{0.5, 1, 0.25});
    QCOMPARE(smoother.levels(), (Levels{0.5, 1, 0.25}));
    smoother.setLevelsVariant(QVariant::fromValue(Levels{0.1, 0.2}));
    QCOMPARE(smoother.levels(), (Levels{0.1, 0.2}));
    // An invalid variant becomes an empty list, which holds the bars where they are.
    smoother.setLevelsVariant(QVariant());
    QCOMPARE(smoother.levels(), Levels());
}

QTEST_GUILESS_MAIN(TestLevels)
#include "tst_levels.moc"
