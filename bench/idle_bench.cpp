// idle-bench: what the real build/orvel costs while nothing happens, on the
// rig, as Orvel starts by default and with each scene-graph backend forced:
// CPU ticks (utime + stime from /proc/PID/stat, the whole process), wake-ups
// (the times its threads went back to sleep, with the threads that woke) and
// resident memory over a window of time for
//   - active:    its window shown and active, the record screen idle,
//   - inactive:  the window shown while another program's window is active
//                (past the time the window keeps moving after losing focus),
//   - hidden:    the window closed to the tray,
//   - recording: push-to-talk held, the pill animating, the window closed.
// Goals: active <= 3 % of one core, inactive <= 1 %, hidden 0 ticks over
// 10 s, recording <= 15 %, memory <= 120 MB with the window shown.
//
//   tests/rig/with-rig --display --audio --keyring -- build/bench/idle-bench
//       [--quick] [--renderer default|software|opengl] [--orvel path/to/orvel]
// default leaves the backend to Orvel (on the rig, where OpenGL is Mesa's
// llvmpipe, it picks the software renderer); software and opengl force one
// as a user would in the environment.
// With --quick every window is short and the run only checks that each
// figure comes out and is possible; no goal is judged then.
#include "../tests/app/X11Probe.h"
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "WitnessProcess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QTextStream>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

QTextStream out(stdout);

const QString kTitle = QStringLiteral("Orvel");
const QString kStreaming = QStringLiteral("[RecordingCoordinator] shouldStreamInject=1");
// How long the window keeps its ambient motion after losing the focus, and a
// little more.
constexpr int kPastGraceMs = 5500;

struct Goal {
    double cpuPercent = -1; // at most; < 0 for none
    qint64 ticks = -1;      // at most; < 0 for none
    double rssMb = -1;      // at most; < 0 for none
};

struct Sample {
    qint64 ticks = -1;
    double rssMb = 0;
    qint64 wakeups = -1;
    QString wakers; // the threads that woke, busiest first: "name count, ..."
};

// How often each of the process's threads has gone to sleep so far (its
// voluntary context switches), by thread id, with the thread's name. A
// thread that wakes up sleeps again, so these count wake-ups, which ticks do
// not: a tick can be charged to a process that only sat in a busy machine's
// run queue, and a short wake-up may be charged no tick at all.
struct ThreadSleeps {
    QString name;
    qint64 count = 0;
};

QHash<qint64, ThreadSleeps> threadSleeps(qint64 pid)
{
    QHash<qint64, ThreadSleeps> threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        ThreadSleeps thread;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                thread.name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                thread.count = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        threads.insert(tid.toLongLong(), thread);
    }
    return threads;
}

// The wake-ups between two readings, in all and by thread name. A thread
// that started in between counts all of its own; one that ended is lost.
void countWakeups(const QHash<qint64, ThreadSleeps> &before, const QHash<qint64, ThreadSleeps> &after,
                  Sample *sample)
{
    if (after.isEmpty())
        return;
    QMap<QString, qint64> byName;
    qint64 total = 0;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const qint64 woke = it->count - before.value(it.key()).count;
        if (woke <= 0)
            continue;
        total += woke;
        byName[it->name] += woke;
    }
    QList<std::pair<qint64, QString>> ranked;
    for (auto it = byName.begin(); it != byName.end(); ++it)
        ranked.append({it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList named;
    for (const auto &[count, name] : ranked)
        named << QStringLiteral("%1 %2").arg(name).arg(count);
    sample->wakeups = total;
    sample->wakers = named.join(QStringLiteral(", "));
}

// CPU ticks the whole process has used so far, -1 when it is gone.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: the fields start after its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong(); // utime, stime
}

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

class Bench
{
public:
    Bench(bool quick, QString program)
        : m_quick(quick)
        , m_program(std::move(program))
    {
    }

    // Every case with one backend; false when a case gave no figures.
    bool run(const QString &renderer, QString *error);
    bool allPossible() const { return m_possible; }

private:
    bool start(const QString &renderer, QString *error);
    std::optional<X11Probe::WindowInfo> mainWindow() { return X11Probe::findWindow(m_orvel.processId(), kTitle); }
    Sample measure(int ms);
    void report(const QString &renderer, const QString &name, int ms, const Sample &sample, const Goal &goal);
    int window(int fullMs) const { return m_quick ? 2000 : fullMs; }
    int settle(int fullMs) const { return m_quick ? std::min(fullMs, 1000) : fullMs; }

    bool m_quick = false;
    QString m_program;
    bool m_possible = true;
    FakeCloudServer m_cloud;
    OrvelProcess m_orvel;
    WitnessProcess m_witness;
    DictatingUser m_user;
};

Sample Bench::measure(int ms)
{
    const qint64 pid = m_orvel.processId();
    const QHash<qint64, ThreadSleeps> sleepsBefore = threadSleeps(pid);
    const qint64 before = cpuTicks(pid);
    OrvelProcess::serveUntil([] { return false; }, ms);
    const qint64 after = cpuTicks(pid);
    Sample sample;
    countWakeups(sleepsBefore, threadSleeps(pid), &sample);
    sample.ticks = before < 0 || after < 0 ? -1 : after - before;
    sample.rssMb = residentMb(pid);
    return sample;
}

void Bench::report(const QString &renderer, const QString &name, int ms, const Sample &sample, const Goal &goal)
{
    const double seconds = ms / 1000.0;
    const double cpu = sample.ticks < 0 ? -1 : 100.0 * sample.ticks / (double(sysconf(_SC_CLK_TCK)) * seconds);
    QStringList verdicts;
    if (!m_quick) {
        if (goal.cpuPercent >= 0)
            verdicts << QStringLiteral("cpu goal <= %1 %%2").arg(goal.cpuPercent).arg(cpu <= goal.cpuPercent ? QStringLiteral(" met") : QStringLiteral(" MISSED"));
        if (goal.ticks >= 0)
            verdicts << QStringLiteral("ticks goal %1%2").arg(goal.ticks).arg(sample.ticks <= goal.ticks ? QStringLiteral(" met") : QStringLiteral(" MISSED"));
        if (goal.rssMb >= 0)
            verdicts << QStringLiteral("rss goal <= %1 MB%2").arg(goal.rssMb).arg(sample.rssMb <= goal.rssMb ? QStringLiteral(" met") : QStringLiteral(" MISSED"));
    }
    out << QStringLiteral("idle renderer=%1 case=%2 seconds=%3 ticks=%4 cpu=%5% rss=%6MB wakeups=%7%8")
               .arg(renderer, name)
               .arg(seconds, 0, 'f', 1)
               .arg(sample.ticks)
               .arg(cpu, 0, 'f', 1)
               .arg(sample.rssMb, 0, 'f', 0)
               .arg(sample.wakeups)
               .arg(verdicts.isEmpty() ? QString() : QStringLiteral("  (") + verdicts.join(QStringLiteral(", ")) + u')')
        << Qt::endl;
    if (!sample.wakers.isEmpty())
        out << QStringLiteral("    woken: ") << sample.wakers << Qt::endl;
    if (sample.ticks < 0 || sample.rssMb <= 0 || sample.wakeups < 0)
        m_possible = false;
}

bool Bench::start(const QString &renderer, QString *error)
{
    // Nothing set (Orvel's own choice), or a backend as a user would force
    // it; Orvel keeps a choice made in the environment.
    QStringList backend{QStringLiteral("QT_QUICK_BACKEND="), QStringLiteral("QSG_RHI_BACKEND=")};
    if (renderer == QLatin1String("software"))
        backend = {QStringLiteral("QT_QUICK_BACKEND=software"), QStringLiteral("QSG_RHI_BACKEND=")};
    else if (renderer == QLatin1String("opengl"))
        backend = {QStringLiteral("QT_QUICK_BACKEND="), QStringLiteral("QSG_RHI_BACKEND=opengl")};
    if (!m_cloud.start()) {
        *error = QStringLiteral("the fake cloud cannot listen");
        return false;
    }
    m_orvel.setProgram(m_program);
    if (!m_orvel.start(m_cloud.exportEnvironment() + backend, error)) {
        *error += QLatin1Char('\n') + m_orvel.output();
        return false;
    }
    std::optional<X11Probe::WindowInfo> main;
    if (!OrvelProcess::serveUntil([&] { return (main = mainWindow()) && main->viewable; }, 30000)) {
        *error = QStringLiteral("Orvel's window did not show:\n") + m_orvel.output();
        return false;
    }
    // There is no window manager on the rig to give it the focus.
    if (!m_user.focus(main->id)) {
        *error = QStringLiteral("cannot give Orvel's window the focus");
        return false;
    }
    return true;
}

bool Bench::run(const QString &renderer, QString *error)
{
    if (!start(renderer, error))
        return false;

    // Start-up work (the store, the devices, the first frames) settles first.
    OrvelProcess::serveUntil([] { return false; }, settle(3000));
    const int shown = window(10000);
    report(renderer, QStringLiteral("active"), shown, measure(shown), {3, -1, 120});

    // Another program's window takes the focus.
    if (!m_witness.start()) {
        *error = QStringLiteral("the other window did not start:\n") + m_witness.log();
        return false;
    }
    OrvelProcess::serveUntil([] { return false; }, settle(kPastGraceMs));
    report(renderer, QStringLiteral("inactive"), shown, measure(shown), {1, -1, 120});

    // Closed as with the window's close button: to the tray.
    const std::optional<X11Probe::WindowInfo> main = mainWindow();
    if (!main || !X11Probe::requestClose(main->id)
        || !OrvelProcess::serveUntil([&] { return !mainWindow() || !mainWindow()->viewable; }, 10000)) {
        *error = QStringLiteral("Orvel's window did not close:\n") + m_orvel.output();
        return false;
    }
    OrvelProcess::serveUntil([] { return false; }, settle(2000));
    const int hidden = window(10000);
    report(renderer, QStringLiteral("hidden"), hidden, measure(hidden), {-1, 0, -1});

    // Push-to-talk held: the pill shows and animates over the other window.
    const qsizetype startsBefore = m_orvel.matching(kStreaming).size();
    m_user.holdPushToTalk();
    if (!OrvelProcess::serveUntil([&] { return m_orvel.matching(kStreaming).size() > startsBefore; }, 20000)) {
        m_user.releasePushToTalk();
        *error = QStringLiteral("Orvel did not start recording:\n") + m_orvel.output();
        return false;
    }
    OrvelProcess::serveUntil([] { return false; }, settle(1000));
    const int recording = window(10000);
    const Sample sample = measure(recording);
    m_user.releasePushToTalk();
    report(renderer, QStringLiteral("recording"), recording, sample, {15, -1, -1});

    m_orvel.stop();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("CPU ticks and memory of the real Orvel at rest."));
    parser.addHelpOption();
    QCommandLineOption quickOption(QStringLiteral("quick"),
                                   QStringLiteral("Short windows; checks only that the figures come out."));
    QCommandLineOption rendererOption(QStringLiteral("renderer"),
                                      QStringLiteral("Only this backend: default, software or opengl."), QStringLiteral("name"));
    QCommandLineOption orvelOption(QStringLiteral("orvel"), QStringLiteral("Another build of Orvel to measure."),
                                   QStringLiteral("path"));
    parser.addOptions({quickOption, rendererOption, orvelOption});
    parser.process(app);

    if (!OrvelProcess::hasFullRig()) {
        out << "idle-bench: run it through tests/rig/with-rig --display --audio --keyring" << Qt::endl;
        return 1;
    }
    QStringList renderers{QStringLiteral("default"), QStringLiteral("software"), QStringLiteral("opengl")};
    if (parser.isSet(rendererOption)) {
        renderers = {parser.value(rendererOption)};
        if (!QStringList{QStringLiteral("default"), QStringLiteral("software"), QStringLiteral("opengl")}.contains(renderers.first())) {
            out << "idle-bench: --renderer is default, software or opengl" << Qt::endl;
            return 1;
        }
    }

    QString error;
    if (!OrvelProcess::storeGroqKey(QStringLiteral("gsk-bench"), &error)) {
        out << "idle-bench: " << error << Qt::endl;
        return 1;
    }
    for (const QString &renderer : renderers) {
        // A fresh Orvel, window and user for each backend.
        Bench bench(parser.isSet(quickOption), parser.value(orvelOption));
        if (!bench.run(renderer, &error)) {
            out << "idle-bench: " << error << Qt::endl;
            return 1;
        }
        if (!bench.allPossible()) {
            out << "idle-bench: a figure is impossible (no ticks or no memory read)" << Qt::endl;
            return 1;
        }
    }
    return 0;
}
