// The Rodaz suggestion chips: up to two for installed applications, picked at
// random, then two of the general commands.

#include "Views/Recorder/RodazSuggestions.h"

#include <QRandomGenerator>
#include <QTest>

class TestRodazSuggestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();
    void everyAppSuggestionCanComeUp();
};

void TestRodazSuggestions::choice_data()
{
    QTest::addColumn<QStringList>("apps");
    QTest::addColumn<QStringList>("appChips"); // the possible application chips
    QTest::addColumn<int>("appCount");

    QTest::newRow("no apps") << QStringList() << QStringList() << 0;
    QTest::newRow("unknown apps") << QStringList{"Inkscape", "GIMP"} << QStringList() << 0;
    // Both names map to the same chip, so duplicates must collapse: two installed browsers give
    // one chip, not two.
    QTest::newRow("two browsers give one chip")
        << QStringList{"Google Chrome Beta", "Firefox ESR"} << QStringList{"Open YouTube"} << 1;
    QTest::newRow("two known apps, any case")
        << QStringList{"spotify", "SLACK"} << QStringList{"Play some music on Spotify", "Open Slack"} << 2;
    // Five names but four possible chips, of which two come up; which two depends on the seed.
    QTest::newRow("three or more: two of them")
        << QStringList{"Spotify", "Terminal", "Mail", "Visual Studio Code", "Cursor"}
        << QStringList{"Play some music on Spotify", "Show disk usage", "Check my email", "Open my last project"} << 2;
}

void TestRodazSuggestions::choice()
{
    QFETCH(QStringList, apps);
    QFETCH(QStringList, appChips);
    QFETCH(int, appCount);

    // Fixed seeds keep a random pick reproducible, so a failing seed fails again on the next run.
    for (quint32 seed : {1u, 2u, 3u, 42u, 1234u}) {
        QRandomGenerator random(seed);
        const QStringList chips = RodazSuggestions::choose(apps, random);
        // The two general chips come whatever is installed: no apps gives 2 chips, one known app
        // 3, two or more 4.
        QCOMPARE(chips.size(), appCount + 2);
        const QStringList fromApps = chips.mid(0, appCount);
        const QStringList general = chips.mid(appCount);
        for (const QString &chip : fromApps)
            QVERIFY2(appChips.contains(chip), qPrintable(chip));
        // A set drops duplicates, so its size equals appCount only if the application chips differ
        // from one another.
        QCOMPARE(QSet<QString>(fromApps.begin(), fromApps.end()).size(), appCount);
        for (const QString &chip : general)
            QVERIFY2(RodazSuggestions::general().contains(chip), qPrintable(chip));
        QVERIFY(general.at(0) != general.at(1));
    }
}

void TestRodazSuggestions::everyAppSuggestionCanComeUp()
{
    // The pick is random, not the table's first two.
    const QStringList apps{"Spotify", "Terminal", "Mail", "Notes"};
    QSet<QString> seen;
    // A pick takes two of four chips, so a given chip misses about half the runs. Over 200 seeds a
    // fair pick shows all four, while one fixed to the table's start would leave seen at 2.
    for (quint32 seed = 0; seed < 200; ++seed) {
        QRandomGenerator random(seed);
        const QStringList chips = RodazSuggestions::choose(apps, random);
        seen.insert(chips.at(0));
        seen.insert(chips.at(1));
    }
    QCOMPARE(seen.size(), 4);
}

QTEST_GUILESS_MAIN(TestRodazSuggestions)
#include "tst_rodazsuggestions.moc"
