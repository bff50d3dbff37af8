// The sound server appears after Orvel started, or goes away and comes back
// under a running Orvel (desktops restart PulseAudio and PipeWire on their
// own): the microphone check and the next recording follow it without a
// restart of Orvel, and a recording or practice the server left fails
// visibly. The test stops the rig's PulseAudio and starts its own with the
// same virtual microphone.
#include "HeardAudio.h"
#include "ManualCaptureTimer.h"
#include "Platform/GlobalKeyListener.h"
#include "RezFixtures.h"
#include "Services/Rez/AudioDeviceService.h"
#include "Services/Rez/RezSTTService.h"
#include "Services/Rez/TranscriptionService.h"
#include "StateFixture.h"
#include "Views/Onboarding/PracticePhaseController.h"
#include "Views/Window/PermissionWatch.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include <signal.h>

using namespace RezFixtures;
using namespace std::chrono_literals;

class TestSoundServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void theCheckTurnsGrantedOnceTheServerAppears();
    void aPracticeWithoutAServerFailsVisibly();
    void recordingsFollowAServerThatRestarts();
    void aHungServerCountsAsMissingUntilItAnswers();

private:
    static bool pactl(const QStringList &arguments);
    // Asks whichever server runs to exit, and waits until none answers.
    bool stopServer();
    // Starts a server with the rig's virtual microphone, and waits for it.
    bool startServer();
    bool play(const QString &path);

    FakeCloudServer m_cloud;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
};

void TestSoundServer::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("ORVEL_RIG_SOURCE"), "run through tests/rig/with-rig --audio");
    QVERIFY(m_cloud.start());
    m_cloud.exportEnvironment();
}

void TestSoundServer::cleanupTestCase()
{
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000))
            m_server->kill();
    }
}

bool TestSoundServer::pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TestSoundServer::stopServer()
{
    pactl({QStringLiteral("exit")});
    if (m_server)
        m_server->waitForFinished(10000);
    return QTest::qWaitFor([] { return !pactl({QStringLiteral("info")}); }, 10000);
}

bool TestSoundServer::startServer()
{
    m_server = std::make_unique<QProcess>();
    m_server->setStandardOutputFile(m_dir.filePath(QStringLiteral("pulse.log")), QIODevice::Append);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"),
                     QStringLiteral("--load=module-native-protocol-unix"),
                     QStringLiteral("--load=module-null-sink sink_name=%1 rate=48000").arg(qEnvironmentVariable("ORVEL_RIG_SINK")),
                     QStringLiteral("--load=module-remap-source source_name=%1 master=%2.monitor")
                         .arg(qEnvironmentVariable("ORVEL_RIG_SOURCE"), qEnvironmentVariable("ORVEL_RIG_SINK"))});
    if (!m_server->waitForStarted())
        return false;
    return QTest::qWaitFor([] { return pactl({QStringLiteral("info")}); }, 10000)
        && pactl({QStringLiteral("set-default-source"), qEnvironmentVariable("ORVEL_RIG_SOURCE")})
        && pactl({QStringLiteral("set-default-sink"), qEnvironmentVariable("ORVEL_RIG_SINK")});
}

bool TestSoundServer::play(const QString &path)
{
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), qEnvironmentVariable("ORVEL_RIG_SINK"), path});
    return QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 60000) && player.exitCode() == 0;
}

// Orvel started before the sound server: the microphone row is missing,
// "Check Again" included, and turns granted at the poll after the server
// appears.
void TestSoundServer::theCheckTurnsGrantedOnceTheServerAppears()
{
    QVERIFY(stopServer());
    PermissionWatch watch;
    watch.start();
    QVERIFY(!watch.hasMicrophone());
    watch.request(Permission::microphone); // "Check Again"
    QVERIFY(!watch.hasMicrophone());
    QVERIFY(!watch.guidanceProblem().isEmpty());
    QVERIFY(AudioDeviceService::listInputDevices().isEmpty());

    QVERIFY(startServer());
    QTRY_VERIFY_WITH_TIMEOUT(watch.hasMicrophone(), 5000);
    const QList<AudioInputDevice> inputs = AudioDeviceService::listInputDevices();
    QVERIFY(std::any_of(inputs.begin(), inputs.end(), [](const AudioInputDevice &d) {
        return d.id == qEnvironmentVariable("ORVEL_RIG_SOURCE") && d.isDefault;
    }));
}

// Without a server the practice's hold does not pass, however long: the
// key caps turn red and the hint says why.
void TestSoundServer::aPracticeWithoutAServerFailsVisibly()
{
    QVERIFY(stopServer());
    StateFixture fixture;
    AppState *state = fixture.make();
    state->setGroqKey(QStringLiteral("gsk-rig"));
    ManualCaptureTimer timer;
    PracticePhaseController practice;
    practice.setTimer(&timer);
    practice.setListensToWindow(false);
    practice.setAppState(state);
    practice.setActive(true);

    GlobalKeyEvent press;
    press.type = GlobalKeyEvent::Type::keyDown;
    press.keyCode = state->shortcut().keyCode;
    press.modifierFlags = state->shortcut().modifiers;
    QVERIFY(practice.handleKeyEvent(press));
    QCOMPARE(practice.keyCapState(), QStringLiteral("error"));
    timer.advance(1500ms);
    GlobalKeyEvent release = press;
    release.type = GlobalKeyEvent::Type::keyUp;
    QVERIFY(practice.handleKeyEvent(release));

    QVERIFY(!practice.practiceSuccess());
    QCOMPARE(practice.keyCapState(), QStringLiteral("error"));
    QVERIFY2(practice.hintText().contains(QStringLiteral("sound server")), qPrintable(practice.hintText()));
    QVERIFY(startServer());
}

// A recording under way when the server goes away ends and says so; the
// check follows the server down and up again; the next recording hears
// what is played into the microphone.
void TestSoundServer::recordingsFollowAServerThatRestarts()
{
    QString error;
    const Utterance speech = speak(m_dir.path(), 2, 0.3, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));
    if (!pactl({QStringLiteral("info")}))
        QVERIFY(startServer());
    PermissionWatch watch;
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(watch.hasMicrophone(), 5000);

    {
        RezSTTService engine;
        engine.startStreaming(QStringLiteral("gsk-rig"), QString(), std::nullopt, QStringLiteral("default"));
        QCOMPARE(engine.error(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(engine.sampleCount() >= 1600, 10000);
        QVERIFY(stopServer());
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isCapturing(), 5000);
        QCOMPARE(engine.errorText(),
                 QStringLiteral("The sound server stopped the recording. The words recorded before that are kept."));
        QCOMPARE(engine.captureFailure(), std::optional<QString>(QStringLiteral("The sound server stopped the recording.")));
        engine.stopStreaming();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!watch.hasMicrophone(), 5000);

    QVERIFY(startServer());
    QTRY_VERIFY_WITH_TIMEOUT(watch.hasMicrophone(), 5000);

    StateFixture fixture;
    AppState *state = fixture.make();
    state->setGroqKey(QStringLiteral("gsk-rig"));
    TranscriptionService transcription;
    std::atomic<double> loudest = 0;
    transcription.onAudioLevels = [&](const QList<double> &levels) {
        const double top = levels.isEmpty() ? 0 : *std::max_element(levels.begin(), levels.end());
        if (top > loudest)
            loudest = top;
    };
    transcription.startStreaming(*state);
    QCOMPARE(transcription.error(), std::nullopt);
    QCOMPARE(transcription.microphoneFailure(), std::nullopt);
    QVERIFY(play(speech.wavPath));
    QString final;
    bool finished = false;
    transcription.finishStreaming(10, [&](const QString &text) {
        final = text;
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    QCOMPARE(transcription.error(), std::nullopt);
    QVERIFY2(loudest > 0.1, qPrintable(QString::number(loudest)));
    QVERIFY2(final.startsWith(QStringLiteral("Fake transcript of")), qPrintable(final));
    const QList<RecordedRequest> uploads = m_cloud.requests(groqRoute);
    QVERIFY(!uploads.isEmpty());
    QVERIFY(HeardAudio::peak(uploadedWav(uploads.constLast()).mid(44)) > 0.1);
}

// A server that stops answering (stopped, not gone) counts as missing, and
// the microphone comes back once it answers again.
void TestSoundServer::aHungServerCountsAsMissingUntilItAnswers()
{
    QVERIFY(stopServer());
    QVERIFY(startServer());
    PermissionWatch watch;
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(watch.hasMicrophone(), 5000);

    const qint64 pid = m_server->processId();
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    watch.request(Permission::microphone); // asks the server now
    QVERIFY(!watch.hasMicrophone());
    QVERIFY(AudioDeviceService::listInputDevices().isEmpty());

    QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch.hasMicrophone(), 20000);
}

QTEST_MAIN(TestSoundServer)
#include "tst_SoundServer.moc"
