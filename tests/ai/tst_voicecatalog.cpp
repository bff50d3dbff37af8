// The voice catalog against the fake cloud, and the voice values it shows.

#include "AiTestSupport.h"
#include "FakeCloudServer.h"
#include "Services/AI/ElevenLabsAccount.h"
#include "Services/AI/VoiceCatalogService.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

// Drives the voice catalog against a local fake server and checks its lists, models, signals, log
// lines and the number of requests sent. The server runs for the whole test program, while init()
// resets it and builds a new fixture and catalog for each test, so no held list or remembered key
// carries over. A test that needs another reply sets it for kRoute before loading; loadAndWait()
// then runs the event loop until loading ends. The combined list is expected to hold the account's
// voices in reply order, then the built-in voices whose ids the account lacks.
class TestVoiceCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstLoadFillsTheLists();
    void sameKeyAgainSendsNothing();
    void anotherKeyLoadsAgain();
    void forcedReloadWhileLoadingIsIgnored();
    void failures_data();
    void failures();
    void failedReloadKeepsTheList();
    void emptyListIsTakenAsItComes();
    void missingKey_data();
    void missingKey();
    void replyValues();
    void builtInVoicesStayOnceAfterAKey();
    void voiceRows_data();
    void voiceRows();
    void fallbackList();

private:
    void loadAndWait(bool force);
    static constexpr char kRoute[] = "GET /elevenlabs/v1/voices";

    FakeCloudServer m_server;
    std::unique_ptr<StateFixture> m_fixture;
    std::unique_ptr<VoiceCatalogService> m_catalog;
};

namespace {

// One premade voice and two of other categories, which gives the counts used below: 3 in all, 2
// custom, 1 premade. The null and the empty description are both accepted.
const QByteArray kVoices = R"({"voices":[
    {"voice_id":"v1","name":"Sarah","category":"premade","description":"Mature"},
    {"voice_id":"v2","name":"Mine","category":"cloned","description":null,"labels":{"accent":"x"}},
    {"voice_id":"v3","name":"Made","category":"generated","description":""}]})";

// The account's voices followed by the built-in voices they do not include.
QList<Voice> withBuiltIns(QList<Voice> account)
{
    const QList<Voice> given = account;
    for (const Voice &builtIn : VoiceCatalogService::fallbackVoices()) {
        // Only ids are compared: an account voice with a built-in id keeps the built-in one out,
        // even under another name.
        if (std::none_of(given.cbegin(), given.cend(), [&](const Voice &v) { return v.id == builtIn.id; }))
            account.append(builtIn);
    }
    return account;
}

} // namespace

void TestVoiceCatalog::loadAndWait(bool force)
{
    m_catalog->load(force);
    // Returns at once when load() sent nothing, since isLoading() is then false. A timeout marks
    // the test as failed but leaves only this helper; the calling test runs on.
    QTRY_VERIFY_WITH_TIMEOUT(!m_catalog->isLoading(), 15000);
}

void TestVoiceCatalog::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

void TestVoiceCatalog::init()
{
    m_server.reset();
    m_fixture = std::make_unique<StateFixture>();
    // The spaces are deliberate input: firstLoadFillsTheLists() expects the header to carry the
    // trimmed "el-key".
    m_fixture->secrets.items.insert(QStringLiteral("elevenLabsKey"), QStringLiteral(" el-key "));
    m_catalog = std::make_unique<VoiceCatalogService>(m_fixture->make(), &m_fixture->secrets);
    // The default reply; a later setReply() for the same route takes its place.
    m_server.setReply(QString::fromLatin1(kRoute), FakeReply::json(kVoices));
}

void TestVoiceCatalog::cleanup()
{
    // The catalog goes first because it was built with a pointer to the fixture's secrets.
    m_catalog.reset();
    m_fixture.reset();
}

void TestVoiceCatalog::firstLoadFillsTheLists()
{
    // The testers watch the models while the load fills them and fail the test if the row signals
    // and the contents disagree.
    QAbstractItemModelTester customTester(m_catalog->customVoiceModel());
    QAbstractItemModelTester premadeTester(m_catalog->premadeVoiceModel());
    QSignalSpy loading(m_catalog.get(), &VoiceCatalogService::isLoadingChanged);
    QSignalSpy voices(m_catalog.get(), &VoiceCatalogService::voicesChanged);
    LogCapture log("orvel.ai");

    m_catalog->load(false);
    // The flag is already set when load() returns, before the event loop has run; the reply comes
    // in later.
    QVERIFY(m_catalog->isLoading());
    QTRY_VERIFY(!m_catalog->isLoading());

    // One change to true and one to false, with a single list update for the whole load.
    QCOMPARE(loading.count(), 2);
    QCOMPARE(voices.count(), 1);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kRoute)), 1);
    QCOMPARE(m_server.requests().first().header("xi-api-key"), QByteArray("el-key"));
    // None of v1, v2 and v3 is a built-in id, so all 16 built-in voices are added: 19 in all.
    QCOMPARE(m_catalog->voices().size(), 3 + 16);
    // The account's voices under their kinds, the built-in ones apart.
    QCOMPARE(m_catalog->customVoices().size(), 2);
    QCOMPARE(m_catalog->premadeVoices().size(), 1);
    QCOMPARE(m_catalog->builtInVoices(), VoiceCatalogService::fallbackVoices());
    QCOMPARE(m_catalog->loadError(), std::nullopt);
    QCOMPARE(m_catalog->customVoiceModel()->rowCount(), 2);
    QCOMPARE(m_catalog->builtInVoiceModel()->rowCount(), 16);
    QCOMPARE(m_catalog->customVoiceModel()->index(0).data(VoiceListModel::NameRole).toString(), QStringLiteral("Mine"));
    // Row 1 is v3, whose description is empty rather than absent; the subtitle falls back to the
    // text for its category in both cases.
    QCOMPARE(m_catalog->customVoiceModel()->index(1).data(VoiceListModel::SubtitleRole).toString(),
             QStringLiteral("Generated voice"));
    // The log counts the account's own voices, not the 19 in the combined list.
    QCOMPARE(log.lines(), QStringList{QStringLiteral("[VoiceCatalog] loaded 3 voices (2 custom)")});
}

void TestVoiceCatalog::sameKeyAgainSendsNothing()
{
    loadAndWait(false);
    m_catalog->load(false);
    QVERIFY(!m_catalog->isLoading());
    // Lets a request that was sent by mistake reach the server before the count is read.
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kRoute)), 1);
}

void TestVoiceCatalog::anotherKeyLoadsAgain()
{
    loadAndWait(false);
    // Changes the stored key under a living catalog: load() has to read the secret anew and
    // compare it with the key of the held list.
    m_fixture->secrets.items.insert(QStringLiteral("elevenLabsKey"), QStringLiteral("other-key"));
    loadAndWait(false);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kRoute)), 2);
    QCOMPARE(m_server.requests().last().header("xi-api-key"), QByteArray("other-key"));
}

void TestVoiceCatalog::forcedReloadWhileLoadingIsIgnored()
{
    FakeReply slow = FakeReply::json(kVoices);
    slow.delayMs = 300;
    m_server.setReply(QString::fromLatin1(kRoute), slow);
    m_catalog->load(false);
    // No events are handled between the two calls, so the first load is still under way. Even
    // force doesn't start or queue a second request, which the count of 1 after the extra wait
    // confirms.
    m_catalog->load(true);
    QTRY_VERIFY(!m_catalog->isLoading());
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kRoute)), 1);
}

void TestVoiceCatalog::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("what"); // "", "delay" or "drop"
    QTest::addColumn<QString>("error"); // the load error, or its beginning

    // For an error status the text comes from the body's detail, either its message member or the
    // detail itself when that is a string; a body with neither gives "HTTP" and the status.
    QTest::newRow("401 with a detail message")
        << 401 << QByteArray(R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})") << ""
        << "Invalid API key";
    QTest::newRow("400 with a detail text") << 400 << QByteArray(R"({"detail":"Bad request"})") << "" << "Bad request";
    QTest::newRow("500 with HTML") << 500 << QByteArray("<html></html>") << "" << "HTTP 500";
    // One bad entry fails the whole load although the status is 200; no partial list is kept.
    QTest::newRow("missing voice id") << 200 << QByteArray(R"({"voices":[{"name":"x"}]})") << ""
                                      << "The data couldn't be read because it is missing";
    QTest::newRow("name not text") << 200 << QByteArray(R"({"voices":[{"voice_id":"a","name":3}]})") << ""
                                   << "The data couldn't be read because it isn't in the correct format";
    QTest::newRow("no voices member") << 200 << QByteArray(R"({"items":[]})") << ""
                                      << "The data couldn't be read because it is missing";
    QTest::newRow("not JSON") << 200 << QByteArray("Service Unavailable") << ""
                              << "The data couldn't be read because it isn't in the correct format";
    QTest::newRow("not UTF-8") << 200 << QByteArray("\xff\xfe{}") << ""
                               << "The data couldn't be read because it isn't in the correct format";
    QTest::newRow("time-out") << 200 << kVoices << "delay" << "The request timed out.";
    QTest::newRow("dropped connection") << 200 << kVoices << "drop" << "Connection closed";
}

void TestVoiceCatalog::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, what);
    QFETCH(QString, error);

    FakeReply reply = FakeReply::json(body, status);
    // 5000 ms is far beyond the 400 ms limit set below, so the client gives up first.
    reply.delayMs = what == QLatin1String("delay") ? 5000 : 0;
    reply.closeWithoutReply = what == QLatin1String("drop");
    m_server.setReply(QString::fromLatin1(kRoute), reply);
    m_catalog->setTimeout(std::chrono::milliseconds(400));

    LogCapture log("orvel.ai");
    loadAndWait(false);
    QVERIFY(m_catalog->loadError());
    QVERIFY2(m_catalog->loadError()->startsWith(error), qPrintable(*m_catalog->loadError()));
    // With no list held before, a failed load still leaves the built-in voices to choose from.
    QCOMPARE(m_catalog->voices(), VoiceCatalogService::fallbackVoices());
    // None of them is the user's: all under their own heading.
    QVERIFY(m_catalog->customVoices().isEmpty());
    QVERIFY(m_catalog->premadeVoices().isEmpty());
    QCOMPARE(m_catalog->builtInVoices(), VoiceCatalogService::fallbackVoices());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("[VoiceCatalog] load failed: ") + *m_catalog->loadError()});

    // A failure remembers no key: the next load asks again.
    m_server.setReply(QString::fromLatin1(kRoute), FakeReply::json(kVoices));
    // An unforced load with an unchanged key is enough here, and its success also clears the old
    // error.
    loadAndWait(false);
    QCOMPARE(m_catalog->voices().size(), 3 + 16);
    QCOMPARE(m_catalog->loadError(), std::nullopt);
}

void TestVoiceCatalog::failedReloadKeepsTheList()
{
    loadAndWait(false);
    const QList<Voice> held = m_catalog->voices();
    m_server.setReply(QString::fromLatin1(kRoute), FakeReply::json("{}", 500));
    QSignalSpy voices(m_catalog.get(), &VoiceCatalogService::voicesChanged);
    // Force is needed to reach the server at all: the key is unchanged and a list is held.
    loadAndWait(true);
    QCOMPARE(m_catalog->voices(), held);
    // The failure shows only in loadError(); views get no voicesChanged for a list that stayed the
    // same.
    QCOMPARE(voices.count(), 0);
    QCOMPARE(m_catalog->loadError(), QStringLiteral("HTTP 500"));

    loadAndWait(false); // same key, list held: nothing sent
    // The first load and the forced one make 2; the last call added none. As it did nothing, the
    // error of the forced load also stays.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kRoute)), 2);
    QCOMPARE(m_catalog->loadError(), QStringLiteral("HTTP 500"));
}

void TestVoiceCatalog::emptyListIsTakenAsItComes()
{
    m_server.setReply(QString::fromLatin1(kRoute), FakeReply::json(R"({"voices":[]})"));
    loadAndWait(false);
    QCOMPARE(m_catalog->voices(), VoiceCatalogService::fallbackVoices()); // only the built-in ones
    QCOMPARE(m_catalog->loadError(), std::nullopt);
    loadAndWait(false); // nothing held, so it asks again
    // Same key, no force, yet two requests: a successful reply without account voices doesn't
    // count as a held list, and the built-in ones don't make it one.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kRoute)), 2);
}

void TestVoiceCatalog::missingKey_data()
{
    QTest::addColumn<QString>("key");
    // A null key stands for no stored entry at all, while the blank one is stored and must be
    // treated the same once trimmed.
    QTest::newRow("none") << QString();
    QTest::newRow("blank") << QStringLiteral("  \n");
}

void TestVoiceCatalog::missingKey()
{
    QFETCH(QString, key);
    m_fixture->secrets.items.remove(QStringLiteral("elevenLabsKey"));
    // isNull() rather than isEmpty() separates "no entry" from an entry with a useless value.
    if (!key.isNull())
        m_fixture->secrets.items.insert(QStringLiteral("elevenLabsKey"), key);
    QSignalSpy loading(m_catalog.get(), &VoiceCatalogService::isLoadingChanged);
    m_catalog->load(true);
    // The missing key is noticed before loading begins, so even a forced load never switches the
    // flag, and the error can be read straight after the call.
    QCOMPARE(loading.count(), 0);
    QCOMPARE(m_catalog->loadError(), ElevenLabsAccount::missingKeyText());
    QCOMPARE(m_catalog->voices(), VoiceCatalogService::fallbackVoices());
    QTest::qWait(50);
    // Counts requests to any route, not just kRoute.
    QCOMPARE(m_server.requests().size(), 0);
}

void TestVoiceCatalog::replyValues()
{
    // Voice a has no category and is read as premade. Voice b keeps the capital in "Cloned", and
    // the unknown "famous" is kept as it came; both count as custom. An absent and a null
    // description both become nullopt.
    m_server.setReply(QString::fromLatin1(kRoute),
                      FakeReply::json(R"({"voices":[{"voice_id":"a","name":"A"},)"
                                      R"({"voice_id":"b","name":"B","category":"Cloned","description":null},)"
                                      R"({"voice_id":"c","name":"C","category":"famous","description":"Warm"}]})"));
    loadAndWait(false);
    const QList<Voice> expected{
        {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("premade"), std::nullopt},
        {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("Cloned"), std::nullopt},
        {QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("famous"), QStringLiteral("Warm")},
    };
    QCOMPARE(m_catalog->voices(), withBuiltIns(expected));
    QCOMPARE(m_catalog->premadeVoices(), QList<Voice>{expected.at(0)});
    QCOMPARE(m_catalog->customVoices(), expected.mid(1));
    QCOMPARE(m_catalog->builtInVoices(), VoiceCatalogService::fallbackVoices());
}

void TestVoiceCatalog::builtInVoicesStayOnceAfterAKey()
{
    // The first id is that of the built-in Sarah, here under another name, so the two entries
    // compete for one place.
    m_server.setReply(QString::fromLatin1(kRoute),
                      FakeReply::json(R"({"voices":[{"voice_id":"EXAVITQu4vr4xnSDxMaL","name":"My Sarah"},)"
                                      R"({"voice_id":"c1","name":"Clone","category":"cloned"}]})"));
    loadAndWait(true);
    const QList<Voice> &voices = m_catalog->voices();
    // The account's 2 voices plus the 16 built-in ones less the one it already holds: 17.
    QCOMPARE(voices.size(), 2 + 15);
    QCOMPARE(voices.at(0).name, QStringLiteral("My Sarah")); // the account's own entry wins
    QCOMPARE(voices.at(1).id, QStringLiteral("c1"));
    QCOMPARE(std::count_if(voices.cbegin(), voices.cend(),
                           [](const Voice &v) { return v.id == QLatin1String("EXAVITQu4vr4xnSDxMaL"); }),
             1);
    for (const Voice &builtIn : VoiceCatalogService::fallbackVoices())
        QVERIFY2(std::any_of(voices.cbegin(), voices.cend(), [&](const Voice &v) { return v.id == builtIn.id; }),
                 qPrintable(builtIn.name));
    QCOMPARE(m_catalog->customVoices(), QList<Voice>{voices.at(1)});
    QCOMPARE(m_catalog->premadeVoices(), QList<Voice>{voices.at(0)});
    // Sarah is first in the fallback list, so mid(1) is the built-in list without the voice the
    // account took over.
    QCOMPARE(m_catalog->builtInVoices(), VoiceCatalogService::fallbackVoices().mid(1));
}

void TestVoiceCatalog::voiceRows_data()
{
    QTest::addColumn<QString>("category");
    // A QVariant can tell an absent description, as an invalid value, from an empty string;
    // voiceRows() turns the first into nullopt.
    QTest::addColumn<QVariant>("description");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("subtitle");

    QTest::newRow("premade") << "premade" << QVariant() << false << "Premade voice";
    QTest::newRow("premade in capitals") << "PREMADE" << QVariant() << false << "Premade voice";
    QTest::newRow("cloned, any case") << "Cloned" << QVariant() << true << "Cloned voice";
    // The description is present but empty, and the category text is used all the same.
    QTest::newRow("generated") << "generated" << QVariant(QString()) << true << "Generated voice";
    QTest::newRow("professional") << "professional" << QVariant() << true << "Professional voice";
    // The two methods treat an unknown category differently: isCustom() is true for whatever isn't
    // premade, while subtitle() falls back to the premade text.
    QTest::newRow("other category") << "famous" << QVariant() << true << "Premade voice";
    QTest::newRow("description wins") << "cloned" << QVariant(QStringLiteral("Calm")) << true << "Calm";
}

void TestVoiceCatalog::voiceRows()
{
    QFETCH(QString, category);
    QFETCH(QVariant, description);
    QFETCH(bool, custom);
    QFETCH(QString, subtitle);
    const Voice voice{QStringLiteral("id"), QStringLiteral("Name"), category,
                      description.isValid() ? std::optional(description.toString()) : std::nullopt};
    QCOMPARE(voice.isCustom(), custom);
    QCOMPARE(voice.subtitle(), subtitle);
}

void TestVoiceCatalog::fallbackList()
{
    const QList<Voice> &voices = VoiceCatalogService::fallbackVoices();
    QCOMPARE(voices.size(), 16);
    for (int i = 0; i < voices.size(); ++i) {
        // Ties the list to the enum: entry i must carry the raw value of case i, so a voice added
        // or moved in one place has to follow in the other.
        QCOMPARE(voices.at(i).id, rawValue(allCases<TTSVoice>().at(i)));
        // Entries 0 to 5 are premade and 6 to 15 are custom, so the order of the list matters too.
        QCOMPARE(voices.at(i).isCustom(), i >= 6);
    }
    QCOMPARE(voices.first(), (Voice{QStringLiteral("EXAVITQu4vr4xnSDxMaL"), QStringLiteral("Sarah"),
                                    QStringLiteral("premade"), QStringLiteral("Mature, reassuring, confident")}));
    QCOMPARE(voices.last(), (Voice{QStringLiteral("xrFWoAzPt7Vk9RtVPXtU"), QStringLiteral("Nimbus"),
                                   QStringLiteral("cloned"), QStringLiteral("Custom cloned voice")}));
}

QTEST_GUILESS_MAIN(TestVoiceCatalog)
#include "tst_voicecatalog.moc"
