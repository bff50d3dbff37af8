// rez-bench: how long the text takes after the key goes up, with the Rez
// engine's segments against one request for the whole recording.
//
// For utterances of about 10, 30 and 60 s of espeak-ng speech with pauses,
// played into the rig's virtual microphone, it records with the engine
// against the local fake of the cloud services and measures the time from
// release to the final text; then it sends the same recording as one request,
// as a tool without segments would, and measures that. The fake answers after
// a fixed delay plus a delay per second of audio, like a real service.
//
// With --quick it runs once, on about 10 s, with the tests: it fails when it
// cannot give its result line or a figure is impossible (no segment for
// speech that long, a whole request that did not carry the whole recording
// or was answered before the fake's fixed delay); times are not judged.
//
//   tests/rig/with-rig --audio -- build/bench/rez-bench [--fixed-ms 300] [--per-second-ms 40] [--quick]
#include "RezFixtures.h"
#include "Services/Rez/RezSTTService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

using namespace RezFixtures;

namespace {

QTextStream out(stdout);

// CPU time of this process's threads, in nanoseconds, leaving out the fake
// cloud's thread: what the engine, its capture and its uploads cost.
qint64 engineCpuNs()
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "FakeCloudServer")
            continue;
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly)) {
            total += schedstat.readAll().split(' ').value(0).toLongLong();
            continue;
        }
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            total += (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000000000LL / ticksPerSecond;
        }
    }
    return total;
}

// Runs the event loop until done() holds (checked every 50 ms) or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(50);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

struct Result {
    double seconds = 0;   // recorded
    int segments = 0;
    qint64 segmentedMs = 0;
    qint64 wholeMs = 0;
    double cpuMsPerSecond = 0;
};

// The figures that cannot be: an error text, or empty.
QString impossible(const Result &result, int fixedMs)
{
    if (result.segments == 0)
        return QStringLiteral("no segment for %1 s of speech").arg(result.seconds, 0, 'f', 1);
    if (result.wholeMs < fixedMs)
        return QStringLiteral("the whole recording was answered in %1 ms, before the fake's %2 ms")
            .arg(result.wholeMs)
            .arg(fixedMs);
    return {};
}

std::optional<Result> measure(const Utterance &speech, const FakeCloudServer &server)
{
    Result result;
    RezSTTService engine;
    engine.startStreaming(QStringLiteral("gsk-bench"), QString(), QStringLiteral("en"), QStringLiteral("default"));
    if (engine.error() || !waitFor([&] { return engine.sampleCount() >= 1600; }, 5000)) {
        out << "rez-bench: the microphone did not start: " << engine.errorText() << Qt::endl;
        return std::nullopt;
    }

    // Speak; the engine records and cuts meanwhile.
    const qint64 cpuBefore = engineCpuNs();
    const qint64 samplesBefore = engine.sampleCount();
    QProcess player;
    bool played = false;
    QObject::connect(&player, &QProcess::finished, [&] { played = true; });
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), qEnvironmentVariable("ORVEL_RIG_SINK"),
                                            speech.wavPath});
    if (!waitFor([&] { return played; }, int(speech.seconds() * 1000) + 30000) || player.exitCode() != 0) {
        out << "rez-bench: paplay failed" << Qt::endl;
        return std::nullopt;
    }
    waitFor([] { return false; }, 300); // the key goes up a moment after the last word
    const qint64 cpuNs = engineCpuNs() - cpuBefore;
    const qint64 recorded = engine.sampleCount();
    result.seconds = double(recorded) / 16000.0;
    result.cpuMsPerSecond = double(cpuNs) / 1e6 / (double(recorded - samplesBefore) / 16000.0);

    // Release: the tail goes, the segments are awaited.
    QElapsedTimer release;
    release.start();
    bool finished = false;
    QByteArray whole;
    engine.finishStreaming(10, [&](const QString &) {
        result.segmentedMs = release.elapsed();
        // The engine lets go of the stream's audio and segments once this
        // returns.
        result.segments = engine.segmentCount();
        whole = engine.record().slice(0, recorded);
        finished = true;
    });
    if (!waitFor([&] { return finished; }, 120000)) {
        out << "rez-bench: no final text" << Qt::endl;
        return std::nullopt;
    }

    // The same recording as one request at release.
    const qsizetype uploadsBefore = server.requests(groqRoute).size();
    release.restart();
    bool answered = false;
    RezSTTService::transcribe(whole, QStringLiteral("gsk-bench"), QString(), QStringLiteral("en"), engine.sttModel,
                              std::make_shared<RezCancelToken>(), [&](const RezSTTService::Transcription &) {
                                  result.wholeMs = release.elapsed();
                                  answered = true;
                              });
    if (!waitFor([&] { return answered; }, 120000)) {
        out << "rez-bench: no answer for the whole recording" << Qt::endl;
        return std::nullopt;
    }
    const QList<RecordedRequest> uploads = server.requests(groqRoute).mid(uploadsBefore);
    const qint64 sent = uploads.size() == 1 ? wavSamples(uploadedWav(uploads.first())) : -1;
    if (sent != recorded) {
        out << QStringLiteral("rez-bench: the whole request carried %1 of %2 samples").arg(sent).arg(recorded)
            << Qt::endl;
        return std::nullopt;
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Release-to-text time of the Rez engine."));
    parser.addHelpOption();
    QCommandLineOption fixedOption(QStringLiteral("fixed-ms"), QStringLiteral("Fixed part of each reply's delay."),
                                   QStringLiteral("ms"), QStringLiteral("300"));
    QCommandLineOption perSecondOption(QStringLiteral("per-second-ms"),
                                       QStringLiteral("Delay per second of audio in a request."), QStringLiteral("ms"),
                                       QStringLiteral("40"));
    QCommandLineOption quickOption(QStringLiteral("quick"),
                                   QStringLiteral("One length of about 10 s; checks the figures, never the times."));
    parser.addOption(fixedOption);
    parser.addOption(perSecondOption);
    parser.addOption(quickOption);
    parser.process(app);
    const bool quick = parser.isSet(quickOption);
    const int fixedMs = parser.value(fixedOption).toInt();
    const int perSecondMs = parser.value(perSecondOption).toInt();

    if (!qEnvironmentVariableIsSet("ORVEL_RIG_SINK")) {
        out << "rez-bench: run it through tests/rig/with-rig --audio (it plays into the virtual microphone)"
            << Qt::endl;
        return 2;
    }

    FakeCloudServer server;
    if (!server.start()) {
        out << "rez-bench: the fake cloud cannot listen" << Qt::endl;
        return 1;
    }
    server.exportEnvironment();
    server.setHandler(groqRoute, [fixedMs, perSecondMs](const RecordedRequest &request) {
        const double seconds = double(wavSamples(uploadedWav(request))) / 16000.0;
        FakeReply reply = FakeReply::json(R"({"text":"words"})");
        reply.delayMs = fixedMs + int(perSecondMs * seconds);
        return reply;
    });

    // A segment is cut at the first 0.3 s step with 8 s pending when a pause
    // follows its first 5 s: the tail is at most about 8.3 s.
    const double longestTail = 8.3;
    const double goalMs = fixedMs + perSecondMs * longestTail + 100;
    out << "Fake service delay: " << fixedMs << " ms + " << perSecondMs << " ms per second of audio" << Qt::endl;

    QTemporaryDir dir;
    Result last;
    const QList<int> lengths = quick ? QList<int>{10} : QList<int>{10, 30, 60};
    for (const int length : lengths) {
        QString error;
        const Utterance speech = speak(dir.path(), length, 0.6, &error);
        if (speech.samples.isEmpty()) {
            out << "rez-bench: " << error << Qt::endl;
            return 1;
        }
        const std::optional<Result> result = measure(speech, server);
        if (!result)
            return 1;
        out << QStringLiteral("%1 s of speech (%2 s recorded, %3 segments): release to text %4 ms segmented, "
                              "%5 ms whole; engine CPU %6 ms per second of audio (%7 % of a core)")
                   .arg(length)
                   .arg(result->seconds, 0, 'f', 1)
                   .arg(result->segments)
                   .arg(result->segmentedMs)
                   .arg(result->wholeMs)
                   .arg(result->cpuMsPerSecond, 0, 'f', 1)
                   .arg(result->cpuMsPerSecond / 10.0, 0, 'f', 2)
            << Qt::endl;
        if (const QString wrong = impossible(*result, fixedMs); !wrong.isEmpty()) {
            out << "rez-bench: " << wrong << Qt::endl;
            return 1;
        }
        last = *result;
    }

    const double ratio = double(last.wholeMs) / double(std::max<qint64>(last.segmentedMs, 1));
    if (!quick)
        out << QStringLiteral("Goals at 60 s: segmented <= %1 ms (%2), ratio >= 3 (%3), CPU < 2 % of a core (%4)")
               .arg(goalMs, 0, 'f', 0)
               .arg(last.segmentedMs <= goalMs ? QStringLiteral("met") : QStringLiteral("missed"))
               .arg(ratio >= 3 ? QStringLiteral("met") : QStringLiteral("missed"))
               .arg(last.cpuMsPerSecond < 20 ? QStringLiteral("met") : QStringLiteral("missed"))
        << Qt::endl;
    out << QStringLiteral("release_to_text_ms segmented=%1 whole=%2 ratio=%3")
               .arg(last.segmentedMs)
               .arg(last.wholeMs)
               .arg(ratio, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
