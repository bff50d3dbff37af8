// Spoken feedback through the real sound output: the rig's null sink, whose
// monitor is the default input, so the test hears what was played.

#include "AiTestSupport.h"
#include "FakeCloudServer.h"
#include "HeardAudio.h"
#include "Platform/AudioSinkSpeechOutput.h"
#include "Services/AI/VocraTTSService.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <QtTest>

#include <cmath>

// Plays synthesized phrases through a real audio sink and checks them from both ends: the
// service's playback object and the samples that come back through the default input.
// initTestCase() starts the fake server and exports its environment before a service is built, and
// insists on an input and an output device. speak() turns the callback-based request into a
// blocking call that returns the error, if any. The phrase is then followed through
// currentPlayback(), which turns null when the sound ends.
class TestTTSAudio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void speechReachesTheSoundOutput();
    void aNewPhraseReplacesAPlayingOne();

private:
    std::optional<QString> speak(VocraTTSService &tts, const QString &text);
    FakeCloudServer m_server;
};

std::optional<QString> TestTTSAudio::speak(VocraTTSService &tts, const QString &text)
{
    // Starts as a failure, so a request that never calls back yields "no answer" rather than
    // passing as nullopt.
    std::optional<QString> error = QStringLiteral("no answer");
    QEventLoop loop;
    tts.speak(text, std::nullopt, [&](const std::optional<QString> &e) {
        error = e;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return error;
}

void TestTTSAudio::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.exportEnvironment();
    QVERIFY(!QMediaDevices::defaultAudioOutput().isNull());
    QVERIFY(!QMediaDevices::defaultAudioInput().isNull());
}

void TestTTSAudio::speechReachesTheSoundOutput()
{
    StateFixture fixture;
    fixture.secrets.items.insert(QStringLiteral("elevenLabsKey"), QStringLiteral("el-key"));
    AudioSinkSpeechOutput output;
    VocraTTSService tts(fixture.make(), &fixture.secrets, &output);

    QAudioSource microphone(QMediaDevices::defaultAudioInput(), HeardAudio::format());
    QIODevice *heard = microphone.start();
    QVERIFY(heard);
    QByteArray pcm;
    connect(heard, &QIODevice::readyRead, this, [&] { pcm += heard->readAll(); });

    // Records 300 ms of silence first. Its peak must stay below 0.01, so the 0.05 asked for after
    // speaking can't come from noise already on the line.
    QTest::qWait(300);
    const double before = HeardAudio::peak(pcm);
    pcm.clear();

    QCOMPARE(speak(tts, QStringLiteral("Done")), std::nullopt);
    QVERIFY(tts.currentPlayback());
    QTRY_VERIFY_WITH_TIMEOUT(!tts.currentPlayback(), 10000); // played to its end
    // Gives the last samples time to arrive through the monitor before the capture stops.
    QTest::qWait(300);
    microphone.stop();

    QVERIFY2(before < 0.01, qPrintable(QString::number(before)));
    QVERIFY2(HeardAudio::peak(pcm) > 0.05, qPrintable(QString::number(HeardAudio::peak(pcm))));
}

void TestTTSAudio::aNewPhraseReplacesAPlayingOne()
{
    StateFixture fixture;
    fixture.secrets.items.insert(QStringLiteral("elevenLabsKey"), QStringLiteral("el-key"));
    AudioSinkSpeechOutput output;
    VocraTTSService tts(fixture.make(), &fixture.secrets, &output);

    QCOMPARE(speak(tts, QStringLiteral("First")), std::nullopt);
    QPointer<SpeechPlayback> first = tts.currentPlayback();
    QVERIFY(first);
    QCOMPARE(speak(tts, QStringLiteral("Second")), std::nullopt);
    QVERIFY(tts.currentPlayback());
    // If the replaced playback has been deleted, the QPointer reads as null and still differs from
    // the current one.
    QVERIFY(tts.currentPlayback() != first.data());
    QTRY_VERIFY_WITH_TIMEOUT(!tts.currentPlayback(), 10000);
}

QTEST_GUILESS_MAIN(TestTTSAudio)
#include "tst_tts_audio.moc"
