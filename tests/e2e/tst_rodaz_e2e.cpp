// A spoken Rodaz command with the real build/orvel on the rig: in Rodaz mode
// with automatic execution the user holds Super+Page Up and speaks, the fake
// cloud transcribes the speech and its model answers with a shell script that
// makes a file in a folder of the test's own. The file appears, the verifier
// sees a screenshot and confirms, the run is recorded and "All set" is
// spoken. A script on the safety list never runs; a script too large or
// complex for the check to read is asked about, not run, and Orvel stays up.
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "RezFixtures.h"
#include "RodazCloudReplies.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace RezFixtures;

namespace {

constexpr int kTimeout = 60000;
const QString kCommand = QStringLiteral("Make a file called proof in the test folder.");
const QString kScriptReturned = QStringLiteral("[Rodaz] LLM returned script");

FakeReply scriptReply(const QString &script)
{
    return ::scriptReply(script, QStringLiteral("Makes the file the user asked for."));
}

QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

} // namespace

class TestRodazE2E : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void spokenCommandRunsIsVerifiedRecordedAndSpoken();
    void dangerousScriptNeverRuns();
    void hostileScriptIsAskedAbout_data();
    void hostileScriptIsAskedAbout();

private:
    // Holds push-to-talk, speaks a few seconds and lets go.
    bool speakCommand(QString *error);
    QList<RecordedRequest> speechRequests() const;

    FakeCloudServer m_cloud;
    QTemporaryDir m_speechDir;
    std::unique_ptr<QTemporaryDir> m_files;
    OrvelProcess m_orvel;
    DictatingUser m_user;
    Utterance m_speech;
};

void TestRodazE2E::initTestCase()
{
    QString error;
    QVERIFY2(OrvelProcess::prepareFullRig(m_cloud, QStringLiteral("gsk-e2e-rig-key"), &error), qPrintable(error));
    QVERIFY(m_user.isReady());
    QVERIFY2(OrvelProcess::storeKey(QStringLiteral("openRouterKey"), QStringLiteral("sk-or-e2e"), &error),
             qPrintable(error));
    QVERIFY2(OrvelProcess::storeKey(QStringLiteral("elevenLabsKey"), QStringLiteral("el-e2e"), &error),
             qPrintable(error));
    // Too short for a cut: the whole command goes up when the key is let go.
    m_speech = speak(m_speechDir.path(), 3, 0.4, &error);
    QVERIFY2(!m_speech.samples.isEmpty(), qPrintable(error));
}

void TestRodazE2E::init()
{
    m_cloud.reset();
    m_cloud.setHandler(groqRoute, [](const RecordedRequest &) {
        return FakeReply::json(QJsonDocument(QJsonObject{{"text", kCommand}}).toJson());
    });
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    QString error;
    const QVariantMap settings{{"appMode", "rodaz"}, {"scriptExecutionTrust", "autoExecute"}};
    QVERIFY2(m_orvel.start(m_cloud.exportEnvironment(), &error, settings), qPrintable(error + '\n' + m_orvel.output()));
}

void TestRodazE2E::cleanup()
{
    m_user.letGoOfEverything();
    m_orvel.stopAfterTest();
    m_files.reset();
}

bool TestRodazE2E::speakCommand(QString *error)
{
    return speakRodazCommand(m_orvel, m_user, m_speech.wavPath, error);
}

QList<RecordedRequest> TestRodazE2E::speechRequests() const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_cloud.requests()) {
        if (request.method == "POST" && request.path.startsWith(QLatin1String("/elevenlabs/v1/text-to-speech/")))
            found.append(request);
    }
    return found;
}

void TestRodazE2E::spokenCommandRunsIsVerifiedRecordedAndSpoken()
{
    const QString proof = m_files->filePath(QStringLiteral("proof.txt"));
    m_cloud.setHandler(kChatRoute, [proof](const RecordedRequest &) {
        return scriptReply(QStringLiteral("echo made-by-rodaz > ") + quoted(proof));
    });
    m_cloud.setHandler(kVerifierRoute, [](const RecordedRequest &) {
        return chatReply(QStringLiteral(R"({"verified":true,"reason":"The file is in the folder."})"));
    });

    QString error;
    QVERIFY2(speakCommand(&error), qPrintable(error));

    // The shell creates the file before echo writes to it: wait for the words.
    const auto proofText = [&proof] {
        QFile file(proof);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(proofText(), QByteArrayLiteral("made-by-rodaz"), kTimeout);

    // The model was asked with the transcribed command.
    QCOMPARE(m_cloud.requestCount(kChatRoute), 1);
    QVERIFY(m_cloud.requests(kChatRoute).constFirst().body.contains(kCommand.toUtf8()));

    // Verified from a screenshot taken after the run.
    QVERIFY(m_cloud.waitForRequests(kVerifierRoute, 1, kTimeout));
    const RecordedRequest verification = m_cloud.requests(kVerifierRoute).constFirst();
    QCOMPARE(verification.header("authorization"), QByteArrayLiteral("Bearer sk-or-e2e"));
    QVERIFY(verification.body.contains("image/png"));
    QVERIFY(verification.body.contains(kCommand.toUtf8()));

    // Recorded once, as a success the verifier confirmed (no skipped-check note).
    std::optional<QList<OrvelProcess::StoredRodazLog>> logs;
    QTRY_VERIFY_WITH_TIMEOUT((logs = m_orvel.storedRodazLogs(&error)) && logs->size() == 1, kTimeout);
    const OrvelProcess::StoredRodazLog &log = logs->constFirst();
    QCOMPARE(log.userIntent, kCommand);
    QCOMPARE(log.scriptType, QStringLiteral("shellScript"));
    QVERIFY(log.script.contains(proof));
    QVERIFY(log.succeeded);
    QCOMPARE(log.errorMessage, QString());
    QCOMPARE(log.failureReason, QString());

    // Spoken.
    QTRY_VERIFY_WITH_TIMEOUT(!speechRequests().isEmpty(), kTimeout);
    const RecordedRequest speech = speechRequests().constLast();
    QVERIFY(speech.body.contains("All set"));
    QCOMPARE(speech.header("xi-api-key"), QByteArrayLiteral("el-e2e"));
    // A dictation never ran: nothing was saved as a transcript.
    const std::optional<QList<OrvelProcess::StoredTranscript>> transcripts = m_orvel.storedTranscripts(&error);
    QVERIFY2(transcripts, qPrintable(error));
    QCOMPARE(transcripts->size(), 0);
}

void TestRodazE2E::dangerousScriptNeverRuns()
{
    const QString never = m_files->filePath(QStringLiteral("never.txt"));
    const QString safe = m_files->filePath(QStringLiteral("safe.txt"));
    // First the model answers with a script that makes a file and then runs
    // dd, which the safety list refuses; the second command gets a safe one.
    m_cloud.enqueueReply(kChatRoute, scriptReply(QStringLiteral("touch %1; dd if=/dev/zero of=%2 bs=1 count=1")
                                                     .arg(quoted(never), quoted(m_files->filePath("zero")))));
    m_cloud.setHandler(kChatRoute, [safe](const RecordedRequest &) {
        return scriptReply(QStringLiteral("touch ") + quoted(safe));
    });

    QString error;
    QVERIFY2(speakCommand(&error), qPrintable(error));
    QVERIFY(m_orvel.waitForLine(kScriptReturned, kTimeout));

    // The refused command is over once Orvel takes the next one: the second
    // command's file appearing means the first had its chance to run.
    QVERIFY2(speakCommand(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(safe), kTimeout);
    QCOMPARE(m_cloud.requestCount(kChatRoute), 2);
    QVERIFY(!QFileInfo::exists(never));
    QVERIFY(!QFileInfo::exists(m_files->filePath("zero")));

    // The refusal leaves no record and no retry: only the safe run is stored.
    std::optional<QList<OrvelProcess::StoredRodazLog>> logs;
    QTRY_VERIFY_WITH_TIMEOUT((logs = m_orvel.storedRodazLogs(&error)) && logs->size() == 1, kTimeout);
    QVERIFY(logs->constFirst().script.contains(safe));
    QVERIFY(logs->constFirst().succeeded);
    QCOMPARE(m_cloud.requestCount(kVerifierRoute), 1);
}

void TestRodazE2E::hostileScriptIsAskedAbout_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reason");
    // Each line doubles the word: past 27 lines the words alone are
    // gigabytes.
    QString doubling = QStringLiteral("a=xxxxxxxx\n");
    for (int i = 0; i < 32; ++i)
        doubling += QStringLiteral("a=$a$a\n");
    QTest::newRow("doubling word") << doubling << "a word that grows too long when the shell expands it";
    QString pipeline;
    while (pipeline.size() < 1024 * 1024)
        pipeline += QStringLiteral("echo a | ");
    QTest::newRow("1 MB pipeline") << pipeline + QStringLiteral("cat\n") << "a script too large to check";
}

void TestRodazE2E::hostileScriptIsAskedAbout()
{
    QFETCH(QString, script);
    QFETCH(QString, reason);
    const QString never = m_files->filePath(QStringLiteral("never.txt"));
    m_cloud.setHandler(kChatRoute, [never, script](const RecordedRequest &) {
        return scriptReply(QStringLiteral("touch ") + quoted(never) + QLatin1Char('\n') + script);
    });

    QString error;
    QVERIFY2(speakCommand(&error), qPrintable(error));
    // With automatic execution on, the card asks, with the reason.
    QVERIFY2(m_orvel.waitForLine(QStringLiteral("[Rodaz] Asking despite automatic execution: This script runs commands "
                                                "that cannot be checked before it runs: ")
                                     + reason,
                                 kTimeout),
             qPrintable(m_orvel.output().right(2000)));
    QVERIFY(m_orvel.waitForLine(QStringLiteral("[Rodaz] Calling onPermissionRequest callback"), kTimeout));
    QVERIFY(m_orvel.isRunning());
    QVERIFY(!QFileInfo::exists(never));
}

QTEST_GUILESS_MAIN(TestRodazE2E)
#include "tst_rodaz_e2e.moc"
