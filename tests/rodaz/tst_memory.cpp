// The Rodaz memory and task history in the settings: limits, strict reading,
// the date format, the context text and the similar-command lookup.

#include "Models/AppState.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazStore.h"
#include "Services/Rodaz/RodazTaskHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

QByteArray storedBytes(const QString &key) { return AppState::openUserSettings()->value(key).toByteArray(); }

void store(const QString &key, const QByteArray &bytes)
{
    auto settings = AppState::openUserSettings();
    settings->setValue(key, bytes);
    settings->sync();
}

RodazTaskAttempt attempt(const QString &intent, bool succeeded, const QString &script = QStringLiteral("s"),
                         std::optional<QString> error = std::nullopt)
{
    return RodazTaskAttempt{kNow, intent, QStringLiteral("shellScript"), script, std::move(error), succeeded,
                            QStringLiteral("gpt-4o"), QStringLiteral("--- OS Context ---\n")};
}

QStringList intentsOf(const QList<RodazTaskAttempt> &list)
{
    QStringList out;
    for (const auto &a : list)
        out.append(a.userIntent + (a.error ? u'/' + *a.error : QString()));
    return out;
}

} // namespace

class TestMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void memoryKeepsTheLastTen();
    void memoryStoredFormat();
    void unreadableStoreReadsEmpty_data();
    void unreadableStoreReadsEmpty();
    void contextLines();
    void markLatestFailedChangesOnlyTheNewest();
    void historyKeepsTheLastFiftyAndItsFormat();
    void historyErrorKeyAndStrictness();
    void historyRecordsAreBounded();
    void similarCommands_data();
    void similarCommands();
    void manyFailuresNewestFirst();
    void relativeAges_data();
    void relativeAges();
};

void TestMemory::init()
{
    auto settings = AppState::openUserSettings();
    settings->remove(RodazMemory::settingsKey);
    settings->remove(RodazTaskHistory::settingsKey);
    settings->sync();
    RodazStore::setClock([] { return kNow; });
}

void TestMemory::cleanupTestCase() { RodazStore::setClock(nullptr); }

void TestMemory::memoryKeepsTheLastTen()
{
    for (int i = 1; i <= 11; ++i)
        RodazMemory::remember(QStringLiteral("command %1").arg(i), QString(), QString(), QString(), true);
    const auto entries = RodazMemory::entries();
    QCOMPARE(entries.size(), 10);
    QCOMPARE(entries.first().userIntent, QStringLiteral("command 2"));
    QCOMPARE(entries.last().userIntent, QStringLiteral("command 11"));
    const QString context = *RodazMemory::contextString();
    QVERIFY(context.split(u'\n').last().startsWith(QStringLiteral("10. [now, OK] User: \"command 11\"")));
}

void TestMemory::memoryStoredFormat()
{
    RodazStore::setClock([] { return QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC); });
    RodazMemory::remember(QStringLiteral("open it"), QStringLiteral("xdg-open ~"), QStringLiteral("shellScript"),
                          QStringLiteral("done"), false);
    const QVariant raw = AppState::openUserSettings()->value(RodazMemory::settingsKey);
    QCOMPARE(raw.typeId(), QMetaType::QByteArray);
    const QJsonArray array = QJsonDocument::fromJson(raw.toByteArray()).array();
    QCOMPARE(array.size(), 1);
    const QJsonObject entry = array.first().toObject();
    QCOMPARE(entry.value(QStringLiteral("timestamp")).toDouble(), 1.5);
    QCOMPARE(entry.value(QStringLiteral("succeeded")), QJsonValue(false));
    QCOMPARE(entry.value(QStringLiteral("scriptType")).toString(), QStringLiteral("shellScript"));

    // Timestamp 0 is the first second of 2001, not of 1970.
    store(RodazMemory::settingsKey,
          R"([{"userIntent":"a","script":"","scriptType":"","output":"","succeeded":true,"timestamp":0,"extra":1}])");
    QCOMPARE(RodazMemory::entries().first().timestamp, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

void TestMemory::unreadableStoreReadsEmpty_data()
{
    QTest::addColumn<QByteArray>("stored");
    const QByteArray good = R"({"userIntent":"a","script":"","scriptType":"","output":"","succeeded":true,"timestamp":1})";
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("not an array") << QByteArray("{}");
    QTest::newRow("one bad of two") << "[" + good + R"(,{"userIntent":"b"}])";
    QTest::newRow("1 for a Boolean") << QByteArray(R"([{"userIntent":"a","script":"","scriptType":"","output":"","succeeded":1,"timestamp":1}])");
    QTest::newRow("date as text") << QByteArray(R"([{"userIntent":"a","script":"","scriptType":"","output":"","succeeded":true,"timestamp":"2001-01-01"}])");
    QTest::newRow("null text") << QByteArray(R"([{"userIntent":null,"script":"","scriptType":"","output":"","succeeded":true,"timestamp":1}])");
}

void TestMemory::unreadableStoreReadsEmpty()
{
    QFETCH(QByteArray, stored);
    store(RodazMemory::settingsKey, stored);
    QVERIFY(RodazMemory::entries().isEmpty());
    QVERIFY(!RodazMemory::contextString());
    QCOMPARE(storedBytes(RodazMemory::settingsKey), stored); // untouched until the next write

    RodazMemory::remember(QStringLiteral("new"), QString(), QString(), QString(), true);
    QCOMPARE(RodazMemory::entries().size(), 1);
}

void TestMemory::contextLines()
{
    QVERIFY(!RodazMemory::contextString());
    const QString longScript(300, u'x');
    RodazStore::setClock([] { return kNow.addSecs(-120); });
    RodazMemory::remember(QStringLiteral("open files"), longScript, QStringLiteral("shellScript"), QStringLiteral("ok"), true);
    RodazStore::setClock([] { return kNow; });
    RodazMemory::remember(QStringLiteral("mute"), QStringLiteral("pactl set-sink-mute 0 1"), QStringLiteral("shellScript"),
                          QString(), true);
    RodazMemory::remember(QStringLiteral("bad"), QString(), QString(), QString(200, u'e'), false);
    RodazMemory::remember(QStringLiteral("nothing"), QString(), QString(), QString(), false);

    const QString arrow = QStringLiteral(" \u2192 ");
    const QStringList expected{
        QStringLiteral("1. [2 min. ago, OK] User: \"open files\"") + arrow + QStringLiteral("shellScript: ")
            + QString(200, u'x') + arrow + QStringLiteral("Output: ok"),
        QStringLiteral("2. [now, OK] User: \"mute\"") + arrow + QStringLiteral("shellScript: pactl set-sink-mute 0 1"),
        QStringLiteral("3. [now, FAILED] User: \"bad\"") + arrow + QStringLiteral("Error: ") + QString(150, u'e'),
        QStringLiteral("4. [now, FAILED] User: \"nothing\""),
    };
    QCOMPARE(*RodazMemory::contextString(), expected.join(u'\n'));
}

void TestMemory::markLatestFailedChangesOnlyTheNewest()
{
    RodazMemory::remember(QStringLiteral("play"), QStringLiteral("a"), QStringLiteral("shellScript"), QStringLiteral("1"), true);
    RodazMemory::remember(QStringLiteral("play"), QStringLiteral("b"), QStringLiteral("shellScript"), QStringLiteral("2"), true);
    RodazMemory::remember(QStringLiteral("Play"), QStringLiteral("c"), QStringLiteral("shellScript"), QStringLiteral("3"), true);
    const auto before = RodazMemory::entries();

    RodazMemory::markLatestFailed(QStringLiteral("play"), QStringLiteral("User reported"));
    const auto after = RodazMemory::entries();
    QCOMPARE(after.at(0), before.at(0));
    QCOMPARE(after.at(2), before.at(2));
    QCOMPARE(after.at(1).succeeded, false);
    QCOMPARE(after.at(1).output, QStringLiteral("User reported"));
    QCOMPARE(after.at(1).script, QStringLiteral("b"));
    QCOMPARE(after.at(1).timestamp, before.at(1).timestamp);
    QVERIFY(RodazMemory::contextString()->contains(QStringLiteral("2. [now, FAILED] User: \"play\"")));

    const QByteArray stored = storedBytes(RodazMemory::settingsKey);
    RodazMemory::markLatestFailed(QStringLiteral("play "), QStringLiteral("x"));
    QCOMPARE(storedBytes(RodazMemory::settingsKey), stored);
}

void TestMemory::historyKeepsTheLastFiftyAndItsFormat()
{
    for (int i = 1; i <= 51; ++i)
        RodazTaskHistory::record(attempt(QStringLiteral("c%1").arg(i), true));
    const auto list = RodazTaskHistory::attempts();
    QCOMPARE(list.size(), 50);
    QCOMPARE(list.first().userIntent, QStringLiteral("c2"));
    QCOMPARE(list.last(), attempt(QStringLiteral("c51"), true));

    const QJsonObject stored = QJsonDocument::fromJson(storedBytes(RodazTaskHistory::settingsKey)).array().last().toObject();
    QVERIFY(!stored.contains(QStringLiteral("error")));
    QCOMPARE(stored.value(QStringLiteral("timestamp")).toDouble(), double(kNow.toSecsSinceEpoch() - 978307200));
}

void TestMemory::historyErrorKeyAndStrictness()
{
    const QByteArray base = R"("timestamp":5,"userIntent":"a","scriptType":"shellScript","script":"s","succeeded":false,"osContext":"c")";
    store(RodazTaskHistory::settingsKey, "[{" + base + R"(,"model":"m","error":null}])");
    QCOMPARE(RodazTaskHistory::attempts().size(), 1);
    QVERIFY(!RodazTaskHistory::attempts().first().error);

    store(RodazTaskHistory::settingsKey, "[{" + base + R"(,"model":"m","error":"boom"}])");
    QCOMPARE(RodazTaskHistory::attempts().first().error, std::optional<QString>(QStringLiteral("boom")));

    // Without "model" the whole history reads empty; the next record replaces it.
    store(RodazTaskHistory::settingsKey, "[{" + base + "}]");
    QVERIFY(RodazTaskHistory::attempts().isEmpty());
    RodazTaskHistory::record(attempt(QStringLiteral("new"), false, QStringLiteral("s"), QStringLiteral("e")));
    QCOMPARE(intentsOf(RodazTaskHistory::attempts()), QStringList{QStringLiteral("new/e")});
}

void TestMemory::historyRecordsAreBounded()
{
    // Fifty failures of a model that wrote a megabyte each time.
    const QString huge(1000 * 1000, u'x');
    for (int i = 0; i < RodazTaskHistory::limit; ++i)
        RodazTaskHistory::record(attempt(QStringLiteral("big"), false, huge, huge));
    const auto list = RodazTaskHistory::attempts();
    QCOMPARE(list.size(), RodazTaskHistory::limit);
    // A script keeps 8000 characters, an error 2000.
    QCOMPARE(list.last().script, huge.left(8000) + QStringLiteral("\n[cut: 992000 more characters not kept]"));
    QCOMPARE(*list.last().error, huge.left(2000) + QStringLiteral("\n[cut: 998000 more characters not kept]"));
    QCOMPARE(list.last().userIntent, QStringLiteral("big"));
    QVERIFY(storedBytes(RodazTaskHistory::settingsKey).size() < 1000 * 1000);
}

void TestMemory::similarCommands_data()
{
    QTest::addColumn<QString>("intent");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("successes");

    // Stored, oldest first: see similarCommands().
    QTest::newRow("shared word, newest first") << "open the browser" << QStringList{"open the files/e2", "Open browser/e1"}
                                               << QStringList{"open the files", "open mail"};
    QTest::newRow("capitals match lower case") << "OPEN" << QStringList{"open the files/e2", "Open browser/e1"}
                                               << QStringList{"open the files", "open mail"};
    QTest::newRow("hyphenated pair is one word") << "dark mode" << QStringList{} << QStringList{};
    QTest::newRow("the hyphenated word itself") << "dark-mode" << QStringList{"dark-mode on/e3"} << QStringList{};
    QTest::newRow("trailing comma differs") << "files," << QStringList{} << QStringList{"files,"};
    QTest::newRow("tab is no separator") << "mail\tnow" << QStringList{} << QStringList{};
    QTest::newRow("only spaces") << "   " << QStringList{} << QStringList{};
    QTest::newRow("empty") << "" << QStringList{} << QStringList{};
}

void TestMemory::similarCommands()
{
    QFETCH(QString, intent);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, successes);
    RodazTaskHistory::setAttempts({
        attempt(QStringLiteral("Open browser"), false, QStringLiteral("s"), QStringLiteral("e1")),
        attempt(QStringLiteral("open mail"), true),
        attempt(QStringLiteral("dark-mode on"), false, QStringLiteral("s"), QStringLiteral("e3")),
        attempt(QStringLiteral("files,"), true),
        attempt(QStringLiteral("open the files"), false, QStringLiteral("s"), QStringLiteral("e2")),
        attempt(QStringLiteral("open the files"), true),
    });
    QCOMPARE(intentsOf(RodazTaskHistory::recentFailures(intent, 5)), failures);
    QCOMPARE(intentsOf(RodazTaskHistory::successPatterns(intent, 3)), successes);
}

void TestMemory::manyFailuresNewestFirst()
{
    QList<RodazTaskAttempt> list;
    for (int i = 1; i <= 60; ++i)
        list.append(attempt(QStringLiteral("mute the sound"), false, QStringLiteral("s"), QString::number(i)));
    RodazTaskHistory::setAttempts(list);
    QCOMPARE(intentsOf(RodazTaskHistory::recentFailures(QStringLiteral("raise sound"), 5)),
             (QStringList{"mute the sound/60", "mute the sound/59", "mute the sound/58", "mute the sound/57",
                          "mute the sound/56"}));
    QVERIFY(RodazTaskHistory::recentFailures(QStringLiteral("raise sound"), 0).isEmpty());
    QVERIFY(RodazTaskHistory::successPatterns(QStringLiteral("mute the sound"), 3).isEmpty());
}

void TestMemory::relativeAges_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("now") << qint64(0) << "now";
    QTest::newRow("seconds") << qint64(42) << "42 sec. ago";
    QTest::newRow("minutes") << qint64(185) << "3 min. ago";
    QTest::newRow("hours") << qint64(7300) << "2 hr. ago";
    QTest::newRow("yesterday") << qint64(90000) << "yesterday";
    QTest::newRow("days") << qint64(3 * 86400) << "3 days ago";
    QTest::newRow("last week") << qint64(8 * 86400) << "last week";
    QTest::newRow("weeks") << qint64(22 * 86400) << "3 wk. ago";
    QTest::newRow("months") << qint64(100 * 86400) << "3 mo. ago";
    QTest::newRow("years") << qint64(800 * 86400) << "2 yr. ago";
    QTest::newRow("future") << qint64(-120) << "in 2 min.";
}

void TestMemory::relativeAges()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, phrase);
    QCOMPARE(RodazMemory::relativeAge(kNow.addSecs(-secondsAgo), kNow), phrase);
}

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
