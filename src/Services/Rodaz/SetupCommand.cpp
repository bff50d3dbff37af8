/*
 * Runs one shell command as a child process and reports its output, exit code and time-out through
 * callbacks. run() creates an object that owns itself: start() wires the signals and launches the
 * shell, append() collects output and passes lines on, and either the end of the process or a
 * failed launch leads to finish(), which schedules the deletion and calls done. All of this is
 * driven by the event loop of the thread that called run(), so that loop must keep running.
 */
#include "Services/Rodaz/SetupCommand.h"

#include <QProcessEnvironment>
#include <QStringDecoder>

#include <csignal>

#include <unistd.h>

namespace {

// After the terminate request at the time-out, how long the group gets
// before it is killed outright.
constexpr auto terminateGrace = std::chrono::seconds(2);

// Text of the output; bytes that are not valid UTF-8 read as no text.
QString decodeOutput(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString has to come first, since hasError() reports on decoding already
    // done. The stateless flag makes a character cut off at the end count as an error.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

QString SetupCommand::commandPath(const QStringList &pathFolders, const QString &applicationPath)
{
    QStringList parts = pathFolders;
    // Folders /a and /b with a null path give "/a:/b:/usr/bin:/bin".
    parts.append(applicationPath.isNull() ? QStringLiteral("/usr/bin:/bin") : applicationPath);
    return parts.join(u':');
}

void SetupCommand::run(const QString &command, const Options &options, std::function<void(const Result &)> done)
{
    auto *runner = new SetupCommand(options, std::move(done));
    runner->start(command);
}

SetupCommand::SetupCommand(const Options &options, std::function<void(const Result &)> done)
    : m_options(options)
    , m_done(std::move(done))
{
    m_timeout.setSingleShot(true);
    m_killGrace.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &SetupCommand::timeUp);
    connect(&m_killGrace, &QTimer::timeout, this, [this] {
        // The id is 0 once the process is gone, and killpg(0) would signal the application's own
        // group.
        if (m_process.processId() > 0)
            ::killpg(pid_t(m_process.processId()), SIGKILL);
    });
}

void SetupCommand::start(const QString &command)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString applicationPath = environment.contains(QStringLiteral("PATH"))
                                        ? environment.value(QStringLiteral("PATH"))
                                        : QString();
    environment.insert(QStringLiteral("PATH"), commandPath(m_options.pathFolders, applicationPath));

    m_process.setProgram(m_options.shell);
    m_process.setArguments({QStringLiteral("-c"), command});
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so the time-out ends everything the command started.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });

    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { append(m_process.readAllStandardOutput()); });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        append(m_process.readAllStandardOutput());
        passLines(true);
        if (m_timedOut && m_process.processId() > 0)
            ::killpg(pid_t(m_process.processId()), SIGKILL); // whatever the shell left behind
        Result result;
        result.output = decodeOutput(m_output);
        if (m_truncated && !result.output.isEmpty())
            result.output.prepend(QStringLiteral("[earlier output left out]\n"));
        // A timed-out command counts as -1 even when the shell caught the signal and exited with
        // 0.
        result.exitCode = m_timedOut || status == QProcess::CrashExit ? -1 : exitCode;
        result.timedOut = m_timedOut;
        finish(result);
    });
    // A failed launch brings no finished signal, so its result is made here; other errors are left
    // to the finished handler.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Result result;
        result.output = m_process.errorString();
        finish(result);
    });

    // Started before the process, so that a launch failing inside start() already finds a timer
    // for finish() to stop.
    m_timeout.start(m_options.timeout);
    m_process.start();
}

void SetupCommand::append(const QByteArray &bytes)
{
    if (m_options.onLine) {
        m_partialLine.append(bytes);
        passLines(false);
    }
    m_output.append(bytes);
    if (m_output.size() <= outputLimit)
        return;
    // Keep the end, starting on a character boundary.
    qsizetype cut = m_output.size() - outputLimit;
    // Bytes of the form 10xxxxxx continue a character, and starting on one would make
    // decodeOutput() refuse the whole text. With 65,600 bytes held, the cut starts at 64 and moves
    // on past such bytes.
    while (cut < m_output.size() && (uchar(m_output.at(cut)) & 0xC0) == 0x80)
        ++cut;
    m_output.remove(0, cut);
    m_truncated = true;
}

void SetupCommand::passLines(bool flush)
{
    if (!m_options.onLine)
        return;
    // Given ab, a newline and cd, ab is passed on and cd stays until its own newline or the flush.
    // Splitting at the newline byte cannot cut a UTF-8 character in two.
    qsizetype start = 0;
    for (qsizetype end; (end = m_partialLine.indexOf('\n', start)) >= 0; start = end + 1) {
        // A line too long to keep is left out however its bytes arrived.
        if (!m_skippingLongLine && end - start <= outputLimit)
            m_options.onLine(QString::fromUtf8(m_partialLine.mid(start, end - start)));
        m_skippingLongLine = false;
    }
    m_partialLine.remove(0, start);
    if (m_partialLine.size() > outputLimit) {
        m_partialLine.clear();
        m_skippingLongLine = true;
    }
    if (flush && !m_partialLine.isEmpty() && !m_skippingLongLine)
        m_options.onLine(QString::fromUtf8(m_partialLine));
    if (flush)
        m_partialLine.clear();
}

void SetupCommand::timeUp()
{
    // Set before the signal goes out, because the finished handler reads it; that handler still
    // builds the result once the shell has ended.
    m_timedOut = true;
    if (m_process.processId() > 0)
        ::killpg(pid_t(m_process.processId()), SIGTERM);
    m_killGrace.start(terminateGrace);
}

void SetupCommand::finish(Result result)
{
    // Whichever end comes first wins, so done is called once.
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    m_killGrace.stop();
    if (result.timedOut) {
        const double seconds = double(m_options.timeout.count()) / 1000.0;
        if (!result.output.isEmpty() && !result.output.endsWith(u'\n'))
            result.output += u'\n';
        result.output += QStringLiteral("Stopped: still running after %1 s").arg(seconds);
    }
    const auto done = std::move(m_done);
    deleteLater();
    if (done)
        done(result);
}
