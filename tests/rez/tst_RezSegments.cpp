// What becomes of the Rez engine's segments: the uploads and their exact
// form, the ElevenLabs fallback, failures, the silence-phrase filter, the
// ordered live text, the final text, and results of streams that are gone.
#include "RezFixtures.h"
#include "Services/Net/SecureURLSession.h"
#include "Services/Rez/RezSTTService.h"

#include <QtTest>

using namespace RezFixtures;

namespace {

// The sample count doubles as the segment's identity: tests give each segment its own length, and
// byLength() picks the reply by it.
QByteArray speechWav(qint64 samples) { return RezSTTService::wav(tone(samples, 0.1)); }

// Everything the engine tells its owner.
struct Heard {
    QStringList updates;
    QStringList finals;
    // An empty optional records that the engine cleared its error, which it does at each start, so
    // a clean stream leaves one such entry here.
    QList<std::optional<QString>> errors;

    // The callbacks hold a pointer to this object, so it must stay where it was built while the
    // engine can still call them. Build it before startStreaming(), or the clearing of the error
    // at the start is missed.
    explicit Heard(RezSTTService &engine)
    {
        engine.onTranscriptUpdate = [this](const QString &text, bool flag) {
            QVERIFY(flag);
            updates.append(text);
        };
        engine.onFinalTranscript = [this](const QString &text) { finals.append(text); };
        engine.onError = [this](const std::optional<QString> &error) { errors.append(error); };
    }
};

// Replies by the length of the uploaded audio: samples -> reply.
FakeCloudServer::Handler byLength(const QHash<qint64, FakeReply> &replies)
{
    // The table is captured by value because the server keeps the handler after the caller's
    // temporary is gone.
    return [replies](const RecordedRequest &request) {
        // A length outside the table answers with a text that no test expects, so a wrongly cut or
        // altered upload shows up in the final text.
        return replies.value(wavSamples(uploadedWav(request)), FakeReply::json(R"({"text":"unexpected"})"));
    };
}

// The text goes into the JSON as it stands, so callers must pass it already escaped, for instance
// a backslash and an n for a line break.
FakeReply textAfter(const QByteArray &text, int delayMs = 0)
{
    FakeReply reply = FakeReply::json(R"({"text":")" + text + R"("})");
    reply.delayMs = delayMs;
    return reply;
}

// Releases the key and waits for the final text.
QString finishAndWait(RezSTTService &engine)
{
    // A list tells a completion with an empty text, which is a valid result for a failed or silent
    // stream, from no completion at all.
    QStringList completions;
    engine.finishStreaming(10, [&](const QString &text) { completions.append(text); });
    // Waiting this way keeps the event loop running, which the engine's network replies need in
    // order to arrive.
    if (!QTest::qWaitFor([&] { return !completions.isEmpty(); }, 15000))
        return QStringLiteral("(no final text)");
    return completions.constFirst();
}

} // namespace

// Follows segments from upload to final text. Most tests hand ready-made WAVs to addSegment() and
// skip capture; the others push audio through the fake system and let the engine cut the tail on
// release. Each segment holds a numbered slot, replies fill the slots in whatever order they
// arrive, and text is released in slot order. A generation number, raised by a stop or a restart,
// separates the results of one stream from those of the next, so the tests script delays and
// failures on the fake server and check what the owner hears.
class TestRezSegments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void uploadBodyIsExact();
    void requestFieldsFollowTheLanguage_data();
    void requestFieldsFollowTheLanguage();

    void liveTextGrowsOnlyAtItsEnd_data();
    void liveTextGrowsOnlyAtItsEnd();
    void resultsArrivingOutOfOrder();

    void groqRefusalWithoutFallback();
    void uploadsStayWithTheSecureClient_data();
    void uploadsStayWithTheSecureClient();
    void groqRefusalFallsBackToElevenLabs();
    void bothServicesFailing();
    void failedSegmentsKeepTheOthers_data();
    void failedSegmentsKeepTheOthers();
    void lostRecordingIsTheWholeStream();

    void silencePhrases_data();
    void silencePhrases();
    void silencePhraseSegmentsContributeNothing();

    void finishing_data();
    void finishing();

    void stopDropsPendingResults();
    void restartDropsTheEarlierStream();

private:
    FakeCloudServer m_server;
};

void TestRezSegments::initTestCase()
{
    // The check returns on failure, so the environment is exported just for a server that has
    // started.
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
}

// Clears the replies and recorded requests between data rows, since many rows set their own
// handler and count requests from zero.
void TestRezSegments::init() { m_server.reset(); }

void TestRezSegments::uploadBodyIsExact()
{
    FakeAudioSystem system;
    RezSTTService engine(&system);
    engine.startStreaming(QStringLiteral("gsk-golden"), QString(), QStringLiteral("hi"), QStringLiteral("default"));
    // The pattern must not change, because the upload is compared byte for byte. Values run from
    // -1000 to 999: sample 0 is -1000, and sample 55 wraps round to 35 - 1000 = -965.
    QByteArray samples(32000, Qt::Uninitialized); // 1 s of a deterministic saw-tooth
    for (int i = 0; i < 16000; ++i)
        qToLittleEndian(qint16((i * 37) % 2000 - 1000), samples.data() + 2 * i);
    system.capture->push(samples);
    // No cutting step has run, so releasing the key sends the whole second as one segment. The
    // completion may be empty when the caller does not need the text.
    engine.finishStreaming(10, {});

    QVERIFY(m_server.waitForRequests(groqRoute, 1));
    const RecordedRequest request = m_server.requests(groqRoute).constFirst();
    QCOMPARE(request.header("authorization"), QByteArray("Bearer gsk-golden"));
    const QByteArray contentType = request.header("content-type");
    // The boundary is new for each request, so its form is checked here and the captured value is
    // put into the expected body below.
    const QRegularExpression form(QStringLiteral("^multipart/form-data; boundary=(rez-[0-9A-F]{8}-[0-9A-F]{4}-"
                                                 "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(contentType));
    QVERIFY2(match.hasMatch(), contentType.constData());

    QFile golden(QStringLiteral(ORVEL_SOURCE_DIR "/tests/rez/golden/groq-hindi-segment.multipart"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // The golden file keeps plain line ends; every line of the body ends in CR LF.
    QByteArray expected = golden.readAll().replace("\n", "\r\n");
    // The placeholders are filled after the line ends have been converted. The other way round,
    // any 0x0A byte inside the audio would gain a 0x0D and the bodies would differ.
    expected.replace("{BOUNDARY}", match.captured(1).toLatin1());
    expected.replace("{WAV}", RezSTTService::wav(samples));
    QCOMPARE(request.body, expected);
}

void TestRezSegments::requestFieldsFollowTheLanguage_data()
{
    QTest::addColumn<std::optional<QString>>("language");
    QTest::addColumn<QStringList>("fields");

    const QStringList always{QStringLiteral("model"), QStringLiteral("response_format"),
                             QStringLiteral("temperature")};
    // No language and an empty one must behave alike: the field is left out rather than sent
    // blank, and the service detects the language itself.
    QTest::newRow("detected language") << std::optional<QString>() << always;
    QTest::newRow("empty language") << std::optional<QString>(QString()) << always;
    QTest::newRow("English") << std::optional<QString>(QStringLiteral("en"))
                             << always + QStringList{QStringLiteral("language")};
    QTest::newRow("Hindi adds the prompt")
        << std::optional<QString>(QStringLiteral("hi"))
        << always + QStringList{QStringLiteral("language"), QStringLiteral("prompt")};
}

void TestRezSegments::requestFieldsFollowTheLanguage()
{
    QFETCH(std::optional<QString>, language);
    QFETCH(QStringList, fields);

    FakeAudioSystem system;
    RezSTTService engine(&system);
    engine.startStreaming(QStringLiteral("gsk-test"), QString(), language, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    QVERIFY(m_server.waitForRequests(groqRoute, 1));
    const QHash<QString, QString> sent = formFields(m_server.requests(groqRoute).constFirst());
    // QHash gives its keys in no fixed order, so both lists are sorted before they are compared.
    // Comparing whole lists also catches a field that should not be there.
    QStringList names = sent.keys();
    names.sort();
    fields.sort();
    QCOMPARE(names, fields);
    QCOMPARE(sent.value(QStringLiteral("model")), QStringLiteral("whisper-large-v3-turbo"));
    QCOMPARE(sent.value(QStringLiteral("response_format")), QStringLiteral("json"));
    QCOMPARE(sent.value(QStringLiteral("temperature")), QStringLiteral("0"));
    if (sent.contains(QStringLiteral("language")))
        QCOMPARE(sent.value(QStringLiteral("language")), *language);
    if (sent.contains(QStringLiteral("prompt"))) {
        QCOMPARE(sent.value(QStringLiteral("prompt")), RezSTTService::hindiPrompt());
        // The size is in UTF-8 bytes, not characters; a Devanagari letter takes three of them. An
        // accidental edit of the prompt is likely to show here.
        QCOMPARE(RezSTTService::hindiPrompt().toUtf8().size(), 195);
    }
}

// Three slots resolved by hand in the row's order; the uploads themselves
// answer too late to matter.
void TestRezSegments::liveTextGrowsOnlyAtItsEnd_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QStringList>("texts"); // by slot
    QTest::addColumn<QStringList>("updates");

    QTest::newRow("in order") << QList<int>{0, 1, 2} << QStringList{"a", "b", "c"}
                              << QStringList{"a", "a b", "a b c"};
    // Slot 2 is held back because 0 and 1 are open. Slot 0 then gives "a", and slot 1 releases
    // itself and the waiting 2 in one update, so "a b" does not appear.
    QTest::newRow("2, 0, 1") << QList<int>{2, 0, 1} << QStringList{"a", "b", "c"} << QStringList{"a", "a b c"};
    QTest::newRow("1, 2, then 0 releases all") << QList<int>{1, 2, 0} << QStringList{"a", "b", "c"}
                                               << QStringList{"a b c"};
    // An empty result still closes its slot, so the later ones can move on, but it brings no
    // update and no extra blank.
    QTest::newRow("an empty slot adds nothing") << QList<int>{0, 1, 2} << QStringList{"a", "", "c"}
                                                << QStringList{"a", "a c"};
    QTest::newRow("all empty") << QList<int>{0, 1, 2} << QStringList{"", "", ""} << QStringList{};
}

void TestRezSegments::liveTextGrowsOnlyAtItsEnd()
{
    QFETCH(QList<int>, order);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, updates);

    // The 30 s delay keeps the real replies out of the way, so the calls to resolved() below are
    // the sole source of results.
    FakeReply late = textAfter("late", 30000);
    m_server.setReply(groqRoute, late);
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk-test"), QString(), std::nullopt, QStringLiteral("default"));
    for (int i = 0; i < 3; ++i)
        engine.addSegment(speechWav(4000));

    // Both calls must be ignored without a trace: the first carries an outdated generation, the
    // second an index beyond the three slots. Either one getting through would change the updates
    // compared below.
    engine.resolved(0, QStringLiteral("stale"), engine.generation() - 1); // an earlier stream's
    engine.resolved(7, QStringLiteral("nowhere"), engine.generation());  // no such slot
    for (int index : order)
        engine.resolved(index, texts.at(index), engine.generation());
    QCOMPARE(heard.updates, updates);
    // With no updates the index is -1, for which value() returns an empty string; that is the
    // right live text for the row where every slot is empty.
    QCOMPARE(engine.liveTranscript(), updates.value(updates.size() - 1));
}

void TestRezSegments::resultsArrivingOutOfOrder()
{
    // Replies come as two (0 ms), zero (1,200 ms), one (2,400 ms). This also shows that uploads
    // run side by side: sent one after another, they would give a third update, "zero one".
    m_server.setHandler(groqRoute, byLength({{4000, textAfter("zero", 1200)},
                                             {5000, textAfter("one", 2400)},
                                             {6000, textAfter("two", 0)}}));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk-test"), QString(), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    engine.addSegment(speechWav(5000));
    engine.addSegment(speechWav(6000));

    QCOMPARE(finishAndWait(engine), QStringLiteral("zero one two"));
    QCOMPARE(heard.updates, (QStringList{"zero", "zero one two"}));
    QCOMPARE(heard.finals, QStringList{"zero one two"});
    QCOMPARE(engine.liveTranscript(), QStringLiteral("zero one two"));
}

void TestRezSegments::groqRefusalWithoutFallback()
{
    const QByteArray body = R"({"error":{"message":"Invalid API Key","type":"invalid_request_error"}})";
    m_server.setReply(groqRoute, FakeReply::json(body, 401));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk-wrong"), QString(), std::nullopt, QStringLiteral("default"));
    // The error is the status followed by the body as received, and the same string appears in the
    // log lines, in error() and in the callback.
    const QString failure = QStringLiteral("HTTP 401: ") + QString::fromUtf8(body);
    // The messages must be announced before the upload starts. QtTest fails the test if an
    // announced message does not come, so these lines check the log as well.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("[RezSTT] groq failed: ") + failure));
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("[RezSTT] segment 0 failed: ") + failure));
    engine.addSegment(speechWav(4000));

    QCOMPARE(finishAndWait(engine), QString());
    QCOMPARE(engine.error(), failure);
    QCOMPARE(heard.errors.constLast(), failure);
    // The second argument of startStreaming(), the ElevenLabs key, is empty, so there is no
    // service to fall back to.
    QCOMPARE(m_server.requestCount(elevenRoute), 0);
}

// The uploads go through the shared secure client: a redirect to another
// host never receives the key or the audio, and an oversized reply is not read.
void TestRezSegments::uploadsStayWithTheSecureClient_data()
{
    QTest::addColumn<QString>("answer");
    // An empty string means that some error must be set, but its wording is left open.
    QTest::addColumn<QString>("error");
    QTest::newRow("redirect to another host") << "redirect" << "";
    QTest::newRow("reply over the cap") << "huge" << "The reply was larger than 1 MB and was not read.";
}

void TestRezSegments::uploadsStayWithTheSecureClient()
{
    QFETCH(QString, answer);
    QFETCH(QString, error);
    QCOMPARE(RezSTTService::session(), SecureURLSession::shared());
    if (answer == "redirect") {
        // A 307 keeps the method and the body, so a client that followed it would post the audio
        // again to the new address.
        FakeReply away = FakeReply::json("{}", 307);
        away.headers = {{"Location", QStringLiteral("http://localhost:%1/groq/landing").arg(m_server.port()).toUtf8()}};
        m_server.setReply(groqRoute, away);
        // The target answers properly, so a followed redirect would succeed and show up as
        // "stolen" in the final text, besides being counted.
        m_server.setReply("POST /groq/landing", textAfter("stolen"));
    } else {
        // The body is valid JSON of about 2 MB, so the size is the one reason to turn it down.
        m_server.setReply(groqRoute, FakeReply::json(R"({"text":")" + QByteArray(2 * 1024 * 1024, 'a') + R"("})"));
    }
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    QCOMPARE(finishAndWait(engine), QString());
    QVERIFY(engine.error().has_value());
    if (!error.isEmpty())
        QCOMPARE(*engine.error(), error);
    QCOMPARE(m_server.requestCount("POST /groq/landing"), 0);
}

void TestRezSegments::groqRefusalFallsBackToElevenLabs()
{
    m_server.setReply(groqRoute, FakeReply::json(R"({"error":"bad key"})", 401));
    // The blanks and the escaped line break around the words check that the engine trims the
    // service's text.
    m_server.setReply(elevenRoute, textAfter("  hola mundo \\n"));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk-wrong"), QStringLiteral("xi-key"), QStringLiteral("es"),
                          QStringLiteral("default"));
    engine.addSegment(speechWav(4000));

    QCOMPARE(finishAndWait(engine), QStringLiteral("hola mundo"));
    // A successful fallback hides the first refusal from the owner: the segment got its text, so
    // there is nothing to report.
    QCOMPARE(engine.error(), std::nullopt);
    QCOMPARE(heard.errors, QList<std::optional<QString>>{std::nullopt}); // only the start's clearing

    const RecordedRequest fallback = m_server.requests(elevenRoute).constFirst();
    QCOMPARE(fallback.header("xi-api-key"), QByteArray("xi-key"));
    // Each service must see its own key and not the other's.
    QVERIFY(!fallback.hasHeader("authorization"));
    const QHash<QString, QString> fields = formFields(fallback);
    // The whole table is compared, so an additional field fails too. The language travels under a
    // different field name than in the Groq request.
    QCOMPARE(fields, (QHash<QString, QString>{{"model_id", "scribe_v1"},
                                              {"tag_audio_events", "false"},
                                              {"language_code", "es"}}));
    QCOMPARE(uploadedWav(fallback), speechWav(4000));
}

void TestRezSegments::bothServicesFailing()
{
    m_server.setReply(groqRoute, FakeReply::json("groq down", 503));
    m_server.setReply(elevenRoute, FakeReply::json(R"({"detail":"quota"})", 429));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    engine.startStreaming(QStringLiteral("gsk"), QStringLiteral("xi-key"), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    QCOMPARE(finishAndWait(engine), QString());
    // When both fail, the fallback's error is the one kept, as it was the last attempt; the Groq
    // 503 is not shown.
    QCOMPARE(engine.error(), QStringLiteral(R"(HTTP 429: {"detail":"quota"})"));
    QCOMPARE(engine.failureReason(), QString::fromUtf8("Rate limited — try again in a moment"));
}

// Segment 0 fails as the row says, segment 1 succeeds: the error names the
// failure and the final text keeps segment 1.
void TestRezSegments::failedSegmentsKeepTheOthers_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("transferTimeoutMs"); // 0: the engine's own
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("reason"); // what the user reads

    const QString trouble = QString::fromUtf8("Groq is having trouble (HTTP %1) — try again in a moment");
    const QString unreadable = QString::fromUtf8("Groq sent an answer Orvel could not read — try again");
    QTest::newRow("server error") << FakeReply::json("boom", 500) << 0 << "HTTP 500: boom" << trouble.arg(500);
    // The limit counts bytes of the body: 300 go out and 200 are kept in the message, while the
    // reason shown to the user depends on the status alone.
    QTest::newRow("body cut at 200 bytes") << FakeReply::json(QByteArray(300, 'x'), 503) << 0
                                           << "HTTP 503: " + QString(200, QLatin1Char('x')) << trouble.arg(503);
    FakeReply gateway = FakeReply::json("<html><body><h1>502 Bad Gateway</h1></body></html>", 502);
    gateway.contentType = "text/html";
    QTest::newRow("gateway error page") << gateway << 0
                                        << "HTTP 502: <html><body><h1>502 Bad Gateway</h1></body></html>"
                                        << trouble.arg(502);
    // The body has 201 bytes, since "é" takes two, and the cut at 200 leaves half a character.
    // That is no longer valid UTF-8, so the message ends after the status with no body text.
    QTest::newRow("body cut inside a character") << FakeReply::json(QByteArray(199, 'x') + "é", 400) << 0
                                                 << "HTTP 400: "
                                                 << QString::fromUtf8("Groq refused the request (HTTP 400)");
    QTest::newRow("key refused") << FakeReply::json(R"({"error":{"message":"Invalid API Key"}})", 401) << 0
                                 << R"(HTTP 401: {"error":{"message":"Invalid API Key"}})"
                                 << QString::fromUtf8("Invalid Groq API key — check Settings › Model");
    FakeReply limited = FakeReply::json("{}", 429);
    limited.headers = {{"Retry-After", "7"}};
    QTest::newRow("rate limited, retry known") << limited << 0 << "HTTP 429: {}"
                                               << QString::fromUtf8("Rate limited — try again in 7 seconds");
    QTest::newRow("rate limited") << FakeReply::json("{}", 429) << 0 << "HTTP 429: {}"
                                  << QString::fromUtf8("Rate limited — try again in a moment");
    QTest::newRow("reply is not JSON") << FakeReply::json("<html>busy</html>") << 0
                                       << "The data couldn’t be read because it isn’t in the correct format."
                                       << unreadable;
    // The status is a success and the JSON parses, yet an array cannot hold the text field, so the
    // answer is reported with its status and body like a refusal.
    QTest::newRow("JSON that is not an object") << FakeReply::json("[1,2]") << 0 << "HTTP 200: [1,2]" << unreadable;
    QTest::newRow("reply without text") << FakeReply::json(R"({"duration":1.5})") << 0
                                        << "The transcription service answered without any text."
                                        << QString::fromUtf8("Groq sent back no text — try again");
    FakeReply dropped;
    dropped.closeWithoutReply = true;
    QTest::newRow("connection dropped")
        << dropped << 0 << "The network connection was lost."
        << QString::fromUtf8("No connection — could not reach Groq. Check your network and try again");
    // The reply would come after 3,000 ms, ten times the 300 ms limit of this row, so the time-out
    // strikes first.
    FakeReply slow = textAfter("too late", 3000);
    QTest::newRow("time-out") << slow << 300 << "The request timed out."
                              << QString::fromUtf8("Groq did not answer in time — check your connection and try again");
}

void TestRezSegments::failedSegmentsKeepTheOthers()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, transferTimeoutMs);
    QFETCH(QString, error);
    QFETCH(QString, reason);

    // The 100 ms delay of segment 1 stays under the 300 ms limit of the time-out row, so that row
    // loses segment 0 but not this one.
    m_server.setHandler(groqRoute, byLength({{4000, reply}, {5000, textAfter("kept", 100)}}));
    const auto engineTimeout = RezSTTService::transferTimeout();
    if (transferTimeoutMs > 0)
        RezSTTService::setTransferTimeout(std::chrono::milliseconds(transferTimeoutMs));
    // The limit is static and shared by every engine. The guard puts it back even when a failed
    // QCOMPARE leaves the function early, or later tests would run with 300 ms.
    auto restore = qScopeGuard([&] { RezSTTService::setTransferTimeout(engineTimeout); });

    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    engine.addSegment(speechWav(5000));
    QCOMPARE(finishAndWait(engine), QStringLiteral("kept"));
    QCOMPARE(engine.error(), error);
    QCOMPARE(heard.errors.constLast(), error);
    QCOMPARE(engine.failureReason(), reason);
    QVERIFY(!engine.lostRecording().isEmpty()); // part was lost: the recording is offered for keeping
}

// A stream that lost a segment hands over its whole audio once finished; a
// stream that lost nothing hands over nothing, and the next start forgets it.
void TestRezSegments::lostRecordingIsTheWholeStream()
{
    FakeAudioSystem system;
    RezSTTService engine(&system);
    QByteArray samples(2 * 32000, Qt::Uninitialized); // 2 s of a loud saw-tooth
    for (int i = 0; i < 32000; ++i)
        qToLittleEndian(qint16((i * 37) % 8000 - 4000), samples.data() + 2 * i);

    m_server.setRefusal(500);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    // The stream goes through capture here, because the recording offered for keeping is built
    // from the captured audio and is compared with it sample for sample.
    system.capture->push(samples);
    QCOMPARE(finishAndWait(engine), QString());
    QCOMPARE(engine.lostRecording(), RezSTTService::wav(samples));

    m_server.setRefusal(0);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    // The check comes straight after the start, before new audio: the start itself must drop the
    // old recording, not the later success.
    QVERIFY(engine.lostRecording().isEmpty());
    system.capture->push(samples);
    QVERIFY(finishAndWait(engine).startsWith(QStringLiteral("Fake transcript")));
    QVERIFY(engine.lostRecording().isEmpty());
    QCOMPARE(engine.failureReason(), std::nullopt);
}

void TestRezSegments::silencePhrases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dropped");

    QTest::newRow("Thank you.") << "Thank you." << true;
    QTest::newRow("you") << "you" << true;
    QTest::newRow("Bye!") << "Bye!" << true;
    // Blanks, tabs and quotation marks around the phrase are ignored, as are its case and closing
    // punctuation.
    QTest::newRow("blanks and quotes") << " \t\"Thanks for watching!\" " << true;
    QTest::newRow("Thank you very much.") << "Thank you very much." << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("only punctuation") << "..." << true;
    QTest::newRow("a real sentence") << "Thank you for the update." << false;
    QTest::newRow("inner punctuation stays") << "thank-you" << false;
    // The service may repeat the prompt it was given when it hears silence, so a long enough piece
    // of the prompt counts as such an echo. The next row shows that a short piece is kept, since a
    // user may really say it.
    QTest::newRow("echo of the prompt") << "Code GitHub पर push करके" << true;
    QTest::newRow("short piece of the prompt") << "meeting को postpone" << false;
    QTest::newRow("echo in any case") << "CODE GITHUB पर PUSH करके" << true;
}

void TestRezSegments::silencePhrases()
{
    QFETCH(QString, text);
    QFETCH(bool, dropped);
    QCOMPARE(RezSTTService::isHallucination(text), dropped);
}

// Segment 0 is answered but filtered out, so the final text starts with segment 1 and has no
// leading blank.
void TestRezSegments::silencePhraseSegmentsContributeNothing()
{
    m_server.setHandler(groqRoute, byLength({{4000, textAfter("Thank you.")},
                                             {5000, textAfter("Thank you for the update.")}}));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    engine.addSegment(speechWav(5000));
    QCOMPARE(finishAndWait(engine), QStringLiteral("Thank you for the update."));
}

// The audio is captured without cuts, then one cutting step runs, then the
// key is released.
void TestRezSegments::finishing_data()
{
    QTest::addColumn<QString>("audio");
    QTest::addColumn<bool>("immediate");  // the completion runs before finishStreaming returns
    QTest::addColumn<bool>("finalCalled");
    QTest::addColumn<QList<qint64>>("sent");

    using L = QList<qint64>;
    // 0.34 s is 5,440 samples, under the 5,600 of 0.35 s. Such a press completes at once with an
    // empty text and sends nothing, even though it holds speech.
    QTest::newRow("press under 0.35 s") << "S0.34s" << true << false << L{};
    QTest::newRow("0.4 s of silence") << "Q0.4s" << false << true << L{};
    QTest::newRow("0.4 s of speech") << "S0.4s" << false << true << L{6400};
    // A murmur (speech to the gate, a pause to the loose search) ends the
    // audio; the cut lands in its middle and the rest of it is the tail.
    QTest::newRow("tail of 3,999 samples stays") << "S14.6s M7998" << false << true << L{237599};
    // The middle, 237,599.5, is rounded down to 237,599, so the extra sample goes to the tail,
    // which now has exactly 4,000.
    QTest::newRow("tail of 4,000 samples is sent") << "S14.6s M7999" << false << true << L{237599, 4000};
}

void TestRezSegments::finishing()
{
    QFETCH(QString, audio);
    QFETCH(bool, immediate);
    QFETCH(bool, finalCalled);
    QFETCH(QList<qint64>, sent);

    m_server.setReply(groqRoute, textAfter("words"));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    for (const QByteArray &piece : pieces(audio))
        system.capture->push(piece);
    // The single step stands in for the timer, so at most one cut is made and the sizes in the
    // rows stay exact.
    engine.tick();

    QStringList completions;
    engine.finishStreaming(10, [&](const QString &text) { completions.append(text); });
    QVERIFY(!engine.isCapturing());
    // Checked before the event loop turns again. A completion that is already there ran inside
    // finishStreaming(); the others must come later, silence included.
    QCOMPARE(completions.size(), immediate ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, 10000);
    // The server gives "words" for each upload, so the final text repeats it once per segment sent
    // and is empty when nothing was.
    QStringList words(sent.size(), QStringLiteral("words"));
    QCOMPARE(completions.constFirst(), words.join(QLatin1Char(' ')));
    // A press that was too short runs its completion, but the owner's final-text callback stays
    // silent; for recorded silence that callback is called with an empty text.
    QCOMPARE(heard.finals.size(), finalCalled ? 1 : 0);

    QList<qint64> uploaded; // a shorter upload may overtake a longer one
    for (const RecordedRequest &request : m_server.requests(groqRoute))
        uploaded.append(wavSamples(uploadedWav(request)));
    std::sort(uploaded.begin(), uploaded.end(), std::greater<>());
    QCOMPARE(uploaded, sent);
}

void TestRezSegments::stopDropsPendingResults()
{
    FakeReply unavailable = FakeReply::json(R"({"error":"unavailable"})", 503);
    // The reply is due long after the 500 ms wait below, so whatever happens in that time comes
    // from the cancelling and not from the 503.
    unavailable.delayMs = 2000;
    m_server.setReply(groqRoute, unavailable);
    m_server.setReply(elevenRoute, textAfter("fallback"));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk"), QStringLiteral("xi-key"), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    // The upload must be under way before the stop; otherwise there would be no running request to
    // cancel.
    QVERIFY(m_server.waitForRequests(groqRoute, 1));
    bool completed = false;
    engine.finishStreaming(10, [&](const QString &) { completed = true; });

    // The cancelled upload still takes its failure path (the log lines), and
    // never asks the fallback service.
    QTest::ignoreMessage(QtInfoMsg, "[RezSTT] groq failed: cancelled");
    QTest::ignoreMessage(QtInfoMsg, "[RezSTT] segment 0 failed: cancelled");
    const int generation = engine.generation();
    engine.stopStreaming();
    QCOMPARE(engine.generation(), generation + 1);
    // Gives the cancelled request time to report back through the event loop. Its late result must
    // meet the new generation and be dropped.
    QTest::qWait(500);

    QVERIFY(!completed);
    QCOMPARE(heard.updates, QStringList{});
    QCOMPARE(heard.finals, QStringList{});
    // Cancelling is logged but not passed to the owner as an error, because the stop was asked
    // for.
    QCOMPARE(heard.errors, QList<std::optional<QString>>{std::nullopt}); // the start's clearing
    QCOMPARE(m_server.requestCount(elevenRoute), 0);

    engine.stopStreaming(); // nothing running: only the generation moves
    QCOMPARE(engine.generation(), generation + 2);
    QCOMPARE(heard.errors.size(), 1);
}

void TestRezSegments::restartDropsTheEarlierStream()
{
    // The two streams use different lengths, so each upload gets its own reply whichever reaches
    // the server first. The old one answers after 600 ms, when the new stream is already running.
    m_server.setHandler(groqRoute, byLength({{4000, textAfter("old", 600)}, {5000, textAfter("new")}}));
    FakeAudioSystem system;
    RezSTTService engine(&system);
    Heard heard(engine);
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(4000));
    bool oldCompleted = false;
    engine.finishStreaming(10, [&](const QString &) { oldCompleted = true; });

    // The start comes while the earlier stream still waits for its final text, and it replaces
    // that stream without running its completion.
    engine.startStreaming(QStringLiteral("gsk"), QString(), std::nullopt, QStringLiteral("default"));
    engine.addSegment(speechWav(5000));
    QCOMPARE(finishAndWait(engine), QStringLiteral("new"));
    // The earlier upload was not cancelled; wait until it has answered.
    QTest::qWait(1000);
    // Two requests prove that the old upload did reach the server, so the checks below show a
    // dropped answer and not a missing one.
    QCOMPARE(m_server.requestCount(groqRoute), 2);

    QVERIFY(!oldCompleted);
    QCOMPARE(heard.updates, QStringList{"new"});
    QCOMPARE(heard.finals, QStringList{"new"});
    QCOMPARE(engine.liveTranscript(), QStringLiteral("new"));
}

// Runs the tests with a QCoreApplication, so the network code has its event loop and no display is
// needed.
QTEST_GUILESS_MAIN(TestRezSegments)
#include "tst_RezSegments.moc"
