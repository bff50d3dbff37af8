// Recordings of dictations whose transcription failed: kept where only the
// owner can read them, bounded in count and age, transcribed again into a
// History transcript once the service answers, or discarded.
#include "FakeCloudServer.h"
#include "StateFixture.h"
#include "Models/ModelStore.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rez/RezSTTService.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QtEndian>

namespace {

// n seconds of a loud saw-tooth as 16 kHz mono WAV.
QByteArray speechWav(int seconds)
{
    // One second is 16000 samples of 2 bytes, hence 32000 bytes. The buffer starts uninitialized,
    // and the loop below fills all of it.
    QByteArray samples(seconds * 32000, Qt::Uninitialized);
    for (int i = 0; i < seconds * 16000; ++i)
        qToLittleEndian(qint16((i * 37) % 8000 - 4000), samples.data() + 2 * i);
    return RezSTTService::wav(samples);
}

// QFile::Permissions has separate bits for the owner and for the current user. The mask 0x7077 in
// modeOf() drops the user bits, which would otherwise make an exact comparison with this value
// fail.
constexpr QFile::Permissions kOwnerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
// The owner's, the group's and everybody's bits (not the "user" view of them).
QFile::Permissions modeOf(const QString &path) { return QFileInfo(path).permissions() & QFile::Permissions(0x7077); }

} // namespace

// Each test gets a fresh folder, store and app state from init(), while one fake server serves the
// whole class. Time comes from m_now through the now hook, so a test ages recordings by assigning
// that field instead of waiting.
class TestKeptRecordings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keptForTheOwnerOnly();
    void boundedInCountAndAge();
    void transcribedAgainOnceTheServiceAnswers();
    void discardedOnRequest();
    void strayFilesAreCleared();
    void audioLengthFromTheFile_data();
    void audioLengthFromTheFile();

private:
    // init() does not create this directory, so its mode, checked in keptForTheOwnerOnly(), is the
    // one given by the code under test.
    QString folder() const { return m_dir->filePath(QStringLiteral("data/kept-recordings")); }

    FakeCloudServer m_fake;
    // Declared so that reverse destruction matches cleanup(): the recordings go first, the
    // directory last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StateFixture> m_fixture;
    std::unique_ptr<ModelStore> m_store;
    std::unique_ptr<KeptRecordings> m_kept;
    QDateTime m_now;
};

void TestKeptRecordings::initTestCase()
{
    // The server has to be running before its environment is exported, and both come before init()
    // builds the first app state.
    QVERIFY(m_fake.start());
    m_fake.exportEnvironment();
}

void TestKeptRecordings::init()
{
    m_fake.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_fixture = std::make_unique<StateFixture>();
    AppState *state = m_fixture->make();
    state->setGroqKey(QStringLiteral("gsk-kept"));
    m_store = std::make_unique<ModelStore>();
    QVERIFY(m_store->open(m_dir->filePath(QStringLiteral("store.sqlite")), nullptr));
    m_kept = std::make_unique<KeptRecordings>(nullptr, folder());
    m_now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    // The lambda reads m_now at each call, so a later assignment takes effect without setting the
    // hook again.
    m_kept->now = [this] { return m_now; };
    m_kept->setAppState(state);
    m_kept->setModelStore(m_store.get());
}

void TestKeptRecordings::cleanup()
{
    // The order matters: the recordings were given raw pointers to the app state and the store, so
    // they go before both. The store has its database open inside the temporary directory, so it
    // is closed before the directory is removed.
    m_kept.reset();
    m_store.reset();
    m_fixture.reset();
    m_dir.reset();
}

void TestKeptRecordings::keptForTheOwnerOnly()
{
    QSignalSpy changed(m_kept.get(), &KeptRecordings::changed);
    // The 1.4 seconds given here differ from the 1 second of audio in the WAV, so the check below
    // shows that list() reports the length passed to keep().
    const auto id = m_kept->keep(speechWav(1), QStringLiteral("No connection"), true, TranscriptionLanguage::english, 1.4);
    QVERIFY(id);
    QCOMPARE(changed.size(), 1);

    QCOMPARE(modeOf(folder()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One recording is a pair of files, the audio as .wav and its description as .json. Both have
    // to carry the owner-only mode, not just the audio.
    const QStringList files = QDir(folder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 2);
    for (const QString &name : files)
        QCOMPARE(modeOf(QDir(folder()).filePath(name)), kOwnerReadWrite);

    const QList<KeptRecording> list = m_kept->list();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].id, *id);
    QCOMPARE(list[0].reason, QStringLiteral("No connection"));
    QVERIFY(list[0].partial);
    QCOMPARE(list[0].language, TranscriptionLanguage::english);
    QCOMPARE(list[0].durationSeconds, 1.4);
    QCOMPARE(list[0].createdAt, m_now);

    // Another instance over the same folder (the next start) finds it.
    KeptRecordings again(nullptr, folder());
    // The second instance shares the fixed clock, so that it judges the age of the recording by
    // the same time as the first.
    again.now = m_kept->now;
    QCOMPARE(again.list().size(), 1);
}

void TestKeptRecordings::boundedInCountAndAge()
{
    const QDateTime start = m_now;
    QStringList ids;
    for (int i = 0; i < KeptRecordings::kMaxCount + 2; ++i) {
        // Recordings are one minute apart, which gives each a distinct age: index i is kept at
        // start plus i minutes. Both the eviction order and the age limit below rely on this.
        m_now = start.addSecs(60 * i);
        ids.append(*m_kept->keep(speechWav(1), QString::number(i), false, TranscriptionLanguage::auto_, 1));
    }
    // The two oldest gave way; the newest comes first.
    QList<KeptRecording> list = m_kept->list();
    QCOMPARE(list.size(), KeptRecordings::kMaxCount);
    QCOMPARE(list.first().id, ids.last());
    QCOMPARE(list.last().id, ids[2]);
    QVERIFY(!m_kept->contains(ids[0]));
    QVERIFY(!m_kept->contains(ids[1]));
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 2 * KeptRecordings::kMaxCount);

    // A week after the tenth was kept, the first ten are too old.
    m_now = start.addSecs(60 * 9).addDays(KeptRecordings::kMaxAgeDays).addSecs(1);
    list = m_kept->list();
    QCOMPARE(list.size(), KeptRecordings::kMaxCount + 2 - 10);
    QCOMPARE(list.last().id, ids[10]);
    // Calling list() is enough to drop expired recordings from disk: no keep() happens between
    // moving the clock and counting the files.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 2 * list.size());
}

void TestKeptRecordings::transcribedAgainOnceTheServiceAnswers()
{
    const QString id = *m_kept->keep(speechWav(2), QStringLiteral("No connection"), false,
                                     TranscriptionLanguage::german, 2.5);
    QSignalSpy failed(m_kept.get(), &KeptRecordings::transcriptionFailed);
    QSignalSpy transcribed(m_kept.get(), &KeptRecordings::transcribed);

    // Still refused: the recording stays, with the new reason.
    m_fake.setRefusal(429);
    m_kept->transcribe(id);
    // The request is asynchronous. The recording is marked as in progress as soon as transcribe()
    // returns, and the mark is gone by the time the failure signal has been seen.
    QVERIFY(m_kept->isTranscribing(id));
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(!m_kept->isTranscribing(id));
    QCOMPARE(m_kept->list().value(0).reason,
             QString::fromUtf8("Rate limited — try again in %1 seconds").arg(FakeCloudServer::kRetryAfterSeconds));
    QVERIFY(m_store->transcripts().isEmpty());

    // Accepted: the whole recording went up in one request, its text is a
    // transcript, and the recording is gone.
    m_fake.setRefusal(0);
    // The refused upload went to the same endpoint, so the fake is reset to let the count below
    // cover the second attempt alone.
    m_fake.reset();
    m_kept->transcribe(id);
    QTRY_COMPARE(transcribed.size(), 1);
    const QList<RecordedRequest> uploads = m_fake.requests(QStringLiteral("POST /groq/openai/v1/audio/transcriptions"));
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads[0].header("authorization"), QByteArray("Bearer gsk-kept"));
    const QList<Transcript> transcripts = m_store->transcripts();
    QCOMPARE(transcripts.size(), 1);
    // The two lengths have different sources: 2.0 is what the fake server measured in the uploaded
    // audio, 2.5 is the duration given to keep() and carried over into the transcript.
    QCOMPARE(transcripts[0].text, QStringLiteral("Fake transcript of 2.0 seconds of audio."));
    QCOMPARE(transcripts[0].language, QStringLiteral("german"));
    QCOMPARE(transcripts[0].durationSeconds, 2.5);
    QVERIFY(m_kept->list().isEmpty());
    QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
}

void TestKeptRecordings::discardedOnRequest()
{
    const QString id = *m_kept->keep(speechWav(1), QStringLiteral("x"), false, TranscriptionLanguage::auto_, 1);
    // An id that contains a path and one that matches no recording both return false, and the real
    // recording is still there to be discarded afterwards.
    QVERIFY(!m_kept->discard(QStringLiteral("../store")));
    QVERIFY(!m_kept->discard(QStringLiteral("0000")));
    QVERIFY(m_kept->discard(id));
    QVERIFY(m_kept->list().isEmpty());
    QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("store.sqlite"))));
}

// Half a pair (a crash between the two writes) or a description that cannot
// be read is not listed and does not stay.
void TestKeptRecordings::strayFilesAreCleared()
{
    const QString kept = *m_kept->keep(speechWav(1), QStringLiteral("x"), false, TranscriptionLanguage::auto_, 1);
    QFile lone(QDir(folder()).filePath(QStringLiteral("0123abcd-0000.wav")));
    QVERIFY(lone.open(QIODevice::WriteOnly));
    lone.close();
    QFile broken(QDir(folder()).filePath(QStringLiteral("4567abcd-0000.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    // This file completes a pair with the broken description, so the audio has to go as well,
    // although both names are present.
    QFile other(QDir(folder()).filePath(QStringLiteral("4567abcd-0000.wav")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    const QList<KeptRecording> list = m_kept->list();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].id, kept);
    // What is left is the .wav and .json of the intact recording. The three stray files were
    // removed by the list() call above.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 2);
}

// A kept recording is labelled with the length of its audio, read from the
// WAV file itself.
void TestKeptRecordings::audioLengthFromTheFile_data()
{
    QTest::addColumn<QByteArray>("wav");
    QTest::addColumn<double>("seconds"); // negative: not a WAV file
    QTest::newRow("Orvel's own recording") << speechWav(4) << 4.0;
    QByteArray listed = speechWav(1);
    // Offset 36 is where the data chunk starts, after the 12-byte RIFF header and the 24-byte
    // format chunk. The inserted chunk has a 4-byte payload, so the reader must step over it by
    // its size to reach the audio.
    listed.insert(36, QByteArray("LIST") + QByteArray::fromHex("04000000") + "INFO");
    QTest::newRow("a chunk before the data") << listed << 1.0;
    // The header still announces 2 seconds, but only 16000 bytes of samples follow it. At 32000
    // bytes per second that is 0.5, so the length follows the bytes present.
    QTest::newRow("data cut short") << speechWav(2).left(44 + 16000) << 0.5;
    QTest::newRow("not a WAV file") << QByteArray(64, 'x') << -1.0;
    // The explicit size of 24 is needed because the literal contains zero bytes, at which a plain
    // conversion would stop. Without a format chunk there is no byte rate to divide by, so no
    // length is returned.
    QTest::newRow("no format") << QByteArray("RIFF\0\0\0\0WAVEdata\x04\0\0\0abcd", 24) << -1.0;
}

void TestKeptRecordings::audioLengthFromTheFile()
{
    QFETCH(QByteArray, wav);
    QFETCH(double, seconds);
    const std::optional<double> length = KeptRecordings::audioSeconds(wav);
    if (seconds < 0) {
        QVERIFY(!length);
        return;
    }
    QVERIFY(length);
    QCOMPARE(*length, seconds);
}

QTEST_GUILESS_MAIN(TestKeptRecordings)
#include "tst_keptrecordings.moc"
