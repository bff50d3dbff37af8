// Sound cues: every cue has a sound made for Orvel that loads and plays
// through the rig's sound server, so that it is heard; a missing or broken
// file leaves its cue silent after one log line; the push-to-talk ticks fall
// back to the start and stop cues.

#include "HeardAudio.h"
#include "LogCapture.h"
#include "Services/Dictation/SoundService.h"

#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>


using Cue = SoundService::Cue;

namespace {

// The sounds as they lie in the source tree, from which the test folders are copied;
// everySoundIsBuiltInAndDecodes reads the ones compiled into the program instead.
const QString kSounds = QStringLiteral(ORVEL_SOURCE_DIR "/resources/sounds");

// The two push-to-talk ticks are no cues (cueFromRawValue refuses "ptt_start"), so allCues() does
// not bring them and they are listed by hand. A new cue joins the list by itself, a new tick has
// to be added here.
QStringList soundNames()
{
    QStringList names{QStringLiteral("ptt_start"), QStringLiteral("ptt_stop")};
    for (Cue cue : SoundService::allCues())
        names.append(SoundService::rawValue(cue));
    return names;
}

// A copy of the project's sounds without `missing`, and with `broken`
// replaced by bytes that are no WAV.
QString makeSoundFolder(const QTemporaryDir &dir, const QString &missing, const QString &broken = {})
{
    // An empty `missing` or `broken` equals no name, so passing QString() leaves nothing out.
    for (const QString &name : soundNames()) {
        const QString target = dir.filePath(name + QStringLiteral(".wav"));
        if (name == missing)
            continue;
        if (name == broken) {
            QFile file(target);
            if (file.open(QIODevice::WriteOnly))
                file.write("not a sound at all");
            continue;
        }
        QFile::copy(kSounds + QLatin1Char('/') + name + QStringLiteral(".wav"), target);
    }
    // The folder is deleted with `dir`, so callers declare `dir` before the service that reads
    // from it.
    return dir.path();
}

} // namespace

// Each test that plays cues builds its own SoundService, so what one has loaded or already logged
// does not carry over to the next.
class TestSoundService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesAreExact_data();
    void rawValuesAreExact();
    void everySoundIsBuiltInAndDecodes_data();
    void everySoundIsBuiltInAndDecodes();
    void playingBeforePreloadLoadsThenPlays();
    void cueIsHeard();
    void missingCueLogsOnceAndStaysSilent();
    void brokenCueLogsOnceAndStaysSilent();
    void pushToTalkTickFallsBackToCue_data();
    void pushToTalkTickFallsBackToCue();
    void sharedInstanceCanBeReplaced();
};

void TestSoundService::rawValuesAreExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    for (Cue cue : SoundService::allCues())
        QTest::newRow(qPrintable(SoundService::rawValue(cue))) << SoundService::rawValue(cue) << true;
    // The match is on the whole text, case included: a file name or a tick's name gives no cue.
    QTest::newRow("upper case") << "TF_START" << false;
    QTest::newRow("with extension") << "tf_start.wav" << false;
    QTest::newRow("case name") << "start" << false;
    QTest::newRow("push-to-talk tick") << "ptt_start" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSoundService::rawValuesAreExact()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const auto cue = SoundService::cueFromRawValue(text);
    QCOMPARE(cue.has_value(), accepted);
    // A refused text leaves the optional empty, and there is nothing to convert back.
    if (cue)
        QCOMPARE(SoundService::rawValue(*cue), text);
}

void TestSoundService::everySoundIsBuiltInAndDecodes_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : soundNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestSoundService::everySoundIsBuiltInAndDecodes()
{
    QFETCH(QString, name);
    QSoundEffect effect;
    effect.setSource(QUrl(QStringLiteral("qrc:/sounds/%1.wav").arg(name)));
    // Loading may finish later. Waiting for either end, Ready or Error, lets a file that does not
    // decode fail at the comparison below instead of running into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(effect.status() != QSoundEffect::Loading && effect.status() != QSoundEffect::Null,
                             10000);
    QCOMPARE(effect.status(), QSoundEffect::Ready);
}

void TestSoundService::playingBeforePreloadLoadsThenPlays()
{
    SoundService sounds;
    QSignalSpy played(&sounds, &SoundService::played);
    QVERIFY(!sounds.isPreloaded());

    sounds.play(Cue::launch);

    // No event loop has run since play(), so the preload happened inside that call.
    QVERIFY(sounds.isPreloaded());
    for (Cue cue : SoundService::allCues())
        QVERIFY2(sounds.hasSound(cue), qPrintable(SoundService::rawValue(cue)));
    QTRY_COMPARE_WITH_TIMEOUT(played.size(), 1, 10000);
    QCOMPARE(played.first().first().toString(), QStringLiteral("tf_launch"));
    QVERIFY(!sounds.isOutputMissing());
}

// The rig's default input records its sink: what plays there is heard.
void TestSoundService::cueIsHeard()
{
    QAudioSource microphone(QMediaDevices::defaultAudioInput(), HeardAudio::format());
    QIODevice *heard = microphone.start();
    QVERIFY(heard);
    QByteArray pcm;
    connect(heard, &QIODevice::readyRead, this, [&] { pcm += heard->readAll(); });
    // Sound must be arriving before silence can be judged: an empty recording would say nothing
    // about the level.
    QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 3200, 10000);
    // `pcm` is never emptied, so the later peak covers this stretch too. Starting below 0.01 is
    // what ties a peak above 0.05 to the cue.
    QVERIFY2(HeardAudio::peak(pcm) < 0.01, qPrintable(QString::number(HeardAudio::peak(pcm))));

    SoundService sounds;
    QSignalSpy played(&sounds, &SoundService::played);
    QSignalSpy prepared(&sounds, &SoundService::prepared);
    sounds.preload();
    // wait() counts only a signal that arrives while it runs, so this relies on `prepared` coming
    // after preload() has returned.
    QVERIFY(prepared.wait(10000));
    sounds.play(Cue::success);

    QTRY_COMPARE_WITH_TIMEOUT(played.size(), 1, 10000);
    // `played` alone does not show that anything reached the sink; the recording does, and it may
    // lag behind the signal.
    QTRY_VERIFY_WITH_TIMEOUT(HeardAudio::peak(pcm) > 0.05, 10000);
    microphone.stop();
}

void TestSoundService::missingCueLogsOnceAndStaysSilent()
{
    QTemporaryDir dir;
    SoundService sounds(makeSoundFolder(dir, QStringLiteral("tf_error")));
    QSignalSpy played(&sounds, &SoundService::played);
    LogCapture log;

    sounds.preload();
    // Compared without waiting: a missing file is reported before preload() returns.
    QCOMPARE(log.matching(QStringLiteral("[SoundService]")),
             QStringList{QStringLiteral("[SoundService] missing tf_error.wav")});

    // Neither playing the cue again nor a second preload may add a line; the count at the end is
    // still 1.
    sounds.play(Cue::error);
    sounds.play(Cue::error);
    sounds.preload();
    QVERIFY(!sounds.hasSound(Cue::error));

    // The other cues are unaffected; sounds start in the order asked.
    sounds.play(Cue::success);
    QTRY_COMPARE_WITH_TIMEOUT(played.size(), 1, 10000);
    QCOMPARE(played.first().first().toString(), QStringLiteral("tf_success"));
    QCOMPARE(log.count(QStringLiteral("[SoundService]")), 1);
}

void TestSoundService::brokenCueLogsOnceAndStaysSilent()
{
    QTemporaryDir dir;
    SoundService sounds(makeSoundFolder(dir, QString(), QStringLiteral("tf_fail")));
    QSignalSpy played(&sounds, &SoundService::played);
    LogCapture log;

    sounds.preload();
    // Unlike a missing file, a broken one is there to be opened and may be found out only while it
    // loads, hence the wait before the cue is played.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("[SoundService] failed to register tf_fail")), 1, 10000);
    sounds.play(Cue::fail);
    sounds.play(Cue::success);
    QTRY_COMPARE_WITH_TIMEOUT(played.size(), 1, 10000);
    QCOMPARE(played.first().first().toString(), QStringLiteral("tf_success"));
    QVERIFY(!sounds.hasSound(Cue::fail));
    QCOMPARE(log.count(QStringLiteral("[SoundService]")), 1);
}

void TestSoundService::pushToTalkTickFallsBackToCue_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("expected");
    // `start` picks playStart() or playStop(), and `missing` is the file left out. Without
    // ptt_start.wav, for example, playStart() has to report "tf_start".
    QTest::newRow("start tick present") << true << QString() << "ptt_start";
    QTest::newRow("start tick missing") << true << "ptt_start" << "tf_start";
    QTest::newRow("stop tick present") << false << QString() << "ptt_stop";
    QTest::newRow("stop tick missing") << false << "ptt_stop" << "tf_stop";
}

void TestSoundService::pushToTalkTickFallsBackToCue()
{
    QFETCH(bool, start);
    QFETCH(QString, missing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SoundService sounds(makeSoundFolder(dir, missing));
    QSignalSpy played(&sounds, &SoundService::played);
    LogCapture log;

    // Twice in a row: the second restarts the sound.
    for (int i = 0; i < 2; ++i)
        start ? sounds.playStart() : sounds.playStop();

    // The restart counts as a play of its own, so two calls give two signals with the same name.
    QTRY_COMPARE_WITH_TIMEOUT(played.size(), 2, 10000);
    QCOMPARE(played.at(0).first().toString(), expected);
    QCOMPARE(played.at(1).first().toString(), expected);
    // A missing tick is silent at loading.
    QCOMPARE(log.count(QStringLiteral("[SoundService]")), 0);
}

void TestSoundService::sharedInstanceCanBeReplaced()
{
    SoundService *builtIn = SoundService::shared();
    QVERIFY(builtIn);
    SoundService replacement;
    SoundService::setShared(&replacement);
    QCOMPARE(SoundService::shared(), &replacement);
    // Null brings back the same built-in instance, not a new one. It also has to happen before
    // `replacement` goes out of scope, or shared() would be left pointing at a destroyed object.
    SoundService::setShared(nullptr);
    QCOMPARE(SoundService::shared(), builtIn);
}

// The application object made here provides the event loop that the waits above run on.
QTEST_MAIN(TestSoundService)
#include "tst_soundservice.moc"
