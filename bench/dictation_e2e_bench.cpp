// dictation-e2e-bench: how long after the user lets go of push-to-talk the
// dictated text stands in the focused window, with the real build/orvel.
//
// For dictations of about 10 and 60 s of espeak-ng speech with pauses, played
// into the rig's virtual microphone while the bench holds Super+Page Up, it
// measures from the release
//   - to the engine's final text: the "[RecordingCoordinator] release→submit"
//     figure Orvel logs when the final text is handed over, and
//   - to the full text standing in the focused window of another program,
// against the fake cloud's built-in speech-to-text replies (300 ms + 40 ms
// per second of audio). The difference of the two is what typing the text
// at the cursor adds after the engine is done (goal: under 150 ms).
//
// With --quick it dictates once, about 10 s, with the tests: it fails when it
// cannot give its result line or a figure is impossible (no upload for
// speech that long, no release-to-final-text figure in Orvel's log); times
// are not judged.
//
//   tests/rig/with-rig --display --audio --keyring -- build/bench/dictation-e2e-bench [--runs 3] [--quick]
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "RezFixtures.h"
#include "WitnessProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace RezFixtures;

namespace {

QTextStream out(stdout);

const QString kStreaming = QStringLiteral("[RecordingCoordinator] shouldStreamInject=1");
const QString kReleaseToSubmit = QStringLiteral("[RecordingCoordinator] release\u2192submit");
constexpr int kGoalMs = 150;

// The text the fake's built-in reply gives for one upload.
QString builtInText(const RecordedRequest &upload)
{
    const std::optional<FakeReply> reply = FakeCloudServer::builtInReply(upload);
    return reply ? QJsonDocument::fromJson(reply->body).object().value(QStringLiteral("text")).toString() : QString();
}

qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

struct Run {
    int segments = 0;
    qint64 finalMs = 0;  // release to the engine's final text, as Orvel logs it
    qint64 windowMs = 0; // release to the full text in the window, on this side
};

class Bench
{
public:
    bool setUp(QString *error);
    std::optional<Run> dictate(const Utterance &speech, QString *error);

private:
    FakeCloudServer m_cloud;
    OrvelProcess m_orvel;
    WitnessProcess m_window;
    DictatingUser m_user;
};

bool Bench::setUp(QString *error)
{
    if (!qEnvironmentVariableIsSet("ORVEL_RIG_SINK") || !qEnvironmentVariableIsSet("DISPLAY")
        || !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        *error = QStringLiteral("run it through tests/rig/with-rig --display --audio --keyring");
        return false;
    }
    if (!m_user.isReady()) {
        *error = QStringLiteral("no X display for the keys");
        return false;
    }
    if (!m_cloud.start()) {
        *error = QStringLiteral("the fake cloud cannot listen");
        return false;
    }
    if (!OrvelProcess::storeGroqKey(QStringLiteral("gsk-bench"), error))
        return false;
    if (!m_orvel.start(m_cloud.exportEnvironment(), error)) {
        *error += QLatin1Char('\n') + m_orvel.output();
        return false;
    }
    // Started after Orvel's window, so that it holds the focus.
    if (!m_window.start()) {
        *error = QStringLiteral("the focused window did not start:\n") + m_window.log();
        return false;
    }
    return true;
}

std::optional<Run> Bench::dictate(const Utterance &speech, QString *error)
{
    m_window.send(QStringLiteral("clear"));
    OrvelProcess::serveUntil([&] { return m_window.text().isEmpty(); }, 10000);
    const qsizetype uploadsBefore = m_cloud.requests(groqRoute).size();
    const qsizetype startsBefore = m_orvel.matching(kStreaming).size();
    const qsizetype finalsBefore = m_orvel.matching(kReleaseToSubmit).size();

    m_user.holdPushToTalk();
    if (!OrvelProcess::serveUntil([&] { return m_orvel.matching(kStreaming).size() > startsBefore; }, 20000)) {
        m_user.releasePushToTalk();
        *error = QStringLiteral("Orvel did not start recording:\n") + m_orvel.output();
        return std::nullopt;
    }
    if (!m_user.speak(speech.wavPath, error)) {
        m_user.releasePushToTalk();
        return std::nullopt;
    }
    OrvelProcess::serveUntil([] { return false; }, 300); // the key goes up a moment after the last word

    const qint64 release = OrvelProcess::nowMs();
    m_user.releasePushToTalk();
    // Every change of the window's text from here on, with its time.
    QList<std::pair<qint64, QString>> shown{{release, m_window.text()}};
    auto watch = [&] {
        if (m_window.text() != shown.constLast().second)
            shown.append({OrvelProcess::nowMs(), m_window.text()});
    };
    std::optional<QString> expected;
    auto finished = [&] {
        watch();
        if (!expected) {
            // The final text is out once Orvel logs it: every upload has been answered.
            if (m_orvel.matching(kReleaseToSubmit).size() <= finalsBefore)
                return false;
            QStringList texts;
            for (const RecordedRequest &upload : m_cloud.requests(groqRoute).mid(uploadsBefore))
                texts.append(builtInText(upload));
            expected = texts.join(QLatin1Char(' '));
        }
        return shown.constLast().second == *expected;
    };
    if (!OrvelProcess::serveUntil(finished, 120000)) {
        *error = QStringLiteral("the text did not arrive in the window.\nExpected: %1\nShown: %2\n%3")
                     .arg(expected.value_or(QStringLiteral("(no final text)")), m_window.text(), m_orvel.output());
        return std::nullopt;
    }

    Run run;
    run.segments = int(m_cloud.requests(groqRoute).size() - uploadsBefore);
    const QString line = m_orvel.matching(kReleaseToSubmit).constLast().text;
    static const QRegularExpression figure(QStringLiteral("release\u2192submit (\\d+)ms"));
    const QRegularExpressionMatch found = figure.match(line);
    if (!found.hasMatch()) {
        *error = QStringLiteral("no release-to-final-text figure in Orvel's line: ") + line;
        return std::nullopt;
    }
    run.finalMs = found.captured(1).toLongLong();
    const auto full =
        std::find_if(shown.begin(), shown.end(), [&](const auto &entry) { return entry.second == *expected; });
    run.windowMs = full->first - release;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Release-to-window time of a dictation with the real Orvel."));
    parser.addHelpOption();
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Dictations of each length."),
                                  QStringLiteral("n"), QStringLiteral("3"));
    QCommandLineOption quickOption(QStringLiteral("quick"),
                                   QStringLiteral("One dictation of about 10 s; checks the figures, never the times."));
    parser.addOption(runsOption);
    parser.addOption(quickOption);
    parser.process(app);
    const bool quick = parser.isSet(quickOption);
    const int runs = quick ? 1 : std::max(1, parser.value(runsOption).toInt());

    Bench bench;
    QString error;
    if (!bench.setUp(&error)) {
        out << "dictation-e2e-bench: " << error << Qt::endl;
        return 1;
    }
    out << "Fake service delay: 300 ms + 40 ms per second of audio (the fake's built-in replies)" << Qt::endl;

    QTemporaryDir dir;
    QList<qint64> windowShort;
    QList<qint64> windowLong;
    QList<qint64> overheads;
    const QList<int> lengths = quick ? QList<int>{10} : QList<int>{10, 60};
    for (const int length : lengths) {
        const Utterance speech = speak(dir.path(), length, 0.6, &error);
        if (speech.samples.isEmpty()) {
            out << "dictation-e2e-bench: " << error << Qt::endl;
            return 1;
        }
        for (int i = 1; i <= runs; ++i) {
            const std::optional<Run> run = bench.dictate(speech, &error);
            if (!run) {
                out << "dictation-e2e-bench: " << error << Qt::endl;
                return 1;
            }
            out << QStringLiteral("%1 s of speech, run %2: %3 segments; release to final text %4 ms, to the full "
                                  "text in the window %5 ms (injection adds %6 ms)")
                       .arg(length)
                       .arg(i)
                       .arg(run->segments)
                       .arg(run->finalMs)
                       .arg(run->windowMs)
                       .arg(run->windowMs - run->finalMs)
                << Qt::endl;
            if (run->segments == 0) {
                out << "dictation-e2e-bench: no upload for " << length << " s of speech" << Qt::endl;
                return 1;
            }
            (length == 10 ? windowShort : windowLong).append(run->windowMs);
            overheads.append(run->windowMs - run->finalMs);
        }
    }

    const qint64 overhead = median(overheads);
    out << QStringLiteral("Goal: injection overhead under %1 ms (%2)")
               .arg(kGoalMs)
               .arg(overhead < kGoalMs ? QStringLiteral("met") : QStringLiteral("missed"))
        << Qt::endl;
    out << QStringLiteral("e2e_release_to_window_ms short=%1 long=%2 injection_overhead_ms=%3")
               .arg(median(windowShort))
               .arg(windowLong.isEmpty() ? QStringLiteral("-") : QString::number(median(windowLong)))
               .arg(overhead)
        << Qt::endl;
    return 0;
}
