// Sounds without a working sound server never hold up the main thread: with
// no server at all every cue and phrase is skipped after one log line; with a
// server that takes the connection and never answers (libpulse waits half a
// minute for it), cues and phrases are asked for and nothing waits.
//
// The sound server a process talks to is chosen once, so each case is its own
// run: ORVEL_TEST_SOUND_SERVER=hung for the server that never answers, the
// missing server otherwise. A watchdog timer on the main thread records the
// longest time the thread did not come round.

#include "HeardAudio.h"
#include "LogCapture.h"
#include "MainThreadWatchdog.h"
#include "Platform/AudioSinkSpeechOutput.h"
#include "Services/Dictation/SoundService.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Cue = SoundService::Cue;

namespace {

// The bound on a stall of the main thread that a sound may cause.
constexpr qint64 kStallBoundMs = 100;

void playEverySound(SoundService &sounds)
{
    for (Cue cue : SoundService::allCues())
        sounds.play(cue);
    sounds.playStart();
    sounds.playStop();
}

} // namespace

class TestSoundUnavailable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void soundsNeverHoldUpTheMainThread();

private:
    bool hung() const { return qEnvironmentVariable("ORVEL_TEST_SOUND_SERVER") == QLatin1String("hung"); }

    QTemporaryDir m_dir;
    QLocalServer m_server;
};

void TestSoundUnavailable::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    // Takes connections into its backlog and never says a word.
    if (hung())
        QVERIFY(m_server.listen(socket));
    qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
}

void TestSoundUnavailable::soundsNeverHoldUpTheMainThread()
{
    LogCapture log;
    MainThreadWatchdog watchdog;
    SoundService sounds(QStringLiteral(ORVEL_SOURCE_DIR "/resources/sounds"));
    QSignalSpy played(&sounds, &SoundService::played);
    AudioSinkSpeechOutput speech;

    playEverySound(sounds);
    QString error;
    QPointer<SpeechPlayback> phrase = speech.play(HeardAudio::format(), QByteArray(32000, '\0'), &error);
    QVERIFY(phrase);
    QSignalSpy phraseEnded(phrase.data(), &SpeechPlayback::finished);

    if (hung()) {
        // The sound thread is inside the server's handshake, where it stays.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.hasPendingConnections(), 10000);
        QVERIFY(!sounds.isOutputMissing());
    } else {
        // Found missing: one line, and everything later is skipped at once.
        QTRY_VERIFY_WITH_TIMEOUT(sounds.isOutputMissing(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(phraseEnded.size(), 1, 10000);
        QCOMPARE(phraseEnded.first().first().toBool(), false);
        QVERIFY(!speech.play(HeardAudio::format(), QByteArray(32000, '\0'), &error));
        QCOMPARE(error, QStringLiteral("No audio output device is available."));
    }
    playEverySound(sounds);
    delete phrase;
    QCoreApplication::processEvents();

    QVERIFY2(watchdog.worstMs() < kStallBoundMs, qPrintable(QString::number(watchdog.worstMs())));
    QCOMPARE(played.size(), 0);
    QCOMPARE(log.count(QStringLiteral("[SoundService] No sound output")), hung() ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestSoundUnavailable)
#include "tst_sound_unavailable.moc"
