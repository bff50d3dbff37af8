#include "Services/AI/ScriptExecutionService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPromise>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// --- errors ------------------------------------------------------------------

ScriptExecutionError ScriptExecutionError::appleScriptError(const QString &message, int code)
{
    return ScriptExecutionError(Kind::appleScriptError, code, message);
}

ScriptExecutionError ScriptExecutionError::shellError(int exitCode, const QString &output)
{
    return ScriptExecutionError(Kind::shellError, exitCode, output);
}

ScriptExecutionError ScriptExecutionError::timeout() { return ScriptExecutionError(Kind::timeout, 0, {}); }

QString ScriptExecutionError::description() const
{
    switch (m_kind) {
    case Kind::appleScriptError:
        return QStringLiteral("AppleScript error (%1): ").arg(m_code) + m_text;
    case Kind::shellError:
        return QStringLiteral("Shell error (exit %1): ").arg(m_code) + m_text;
    case Kind::timeout:
        return QStringLiteral("Script execution timed out after %1s").arg(ScriptExecutionService::timeoutSeconds);
    }
    return {};
}

// --- safety check --------------------------------------------------------------

const QStringList &ScriptExecutionService::dangerousCommandPatterns()
{
    static const QStringList patterns = {
        QStringLiteral("rm -rf /"),
        QStringLiteral("rm -rf ~"),
        QStringLiteral("sudo shutdown"),
        QStringLiteral("sudo reboot"),
        QStringLiteral("sudo halt"),
        QStringLiteral("mkfs"),
        QStringLiteral("diskutil eraseDisk"),
        QStringLiteral("diskutil eraseVolume"),
        QStringLiteral(":(){:|:&};:"),
        QStringLiteral("dd if="),
        QStringLiteral("sudo rm -rf"),
    };
    return patterns;
}

std::optional<QString> ScriptExecutionService::safetyCheck(const QString &script)
{
    // Every run of white space (line breaks and tabs too) counts as one
    // space, so "rm  -rf   /" or "rm -rf\n/" cannot slip past a pattern.
    const QString haystack = script.simplified().toLower();
    for (const QString &pattern : dangerousCommandPatterns()) {
        if (haystack.contains(pattern.toLower()))
            return QStringLiteral("This script contains a potentially dangerous command: ") + pattern;
    }
    return std::nullopt;
}

// --- running -------------------------------------------------------------------

QFuture<ScriptExecutionResult> ScriptExecutionService::execute(const QString &script, ScriptType type)
{
    switch (type) {
    case ScriptType::appleScript:
    case ScriptType::combined:
        return executeAppleScript(script);
    case ScriptType::shellScript:
        return executeShellScript(script);
    }
    return executeShellScript(script);
}

QFuture<ScriptExecutionResult> ScriptExecutionService::executeAppleScript(const QString &)
{
    // There is no AppleScript on Linux: say so rather than pretend it ran.
    return QtFuture::makeReadyFuture(ScriptExecutionResult{
        {}, ScriptExecutionError::appleScriptError(QStringLiteral("AppleScript is not available on this system"), -1)});
}

namespace {

const char shellPath[] = "/bin/zsh";
// After the terminate request at the time-out, how long the group gets to
// exit before it is killed outright.
constexpr int terminateGraceMs = 2000;

// Keeps a new descriptor clear of 0, 1 and 2, which the child's own
// standard streams are about to take.
int aboveStandardStreams(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

// One output pipe of the shell, emptied into a buffer as it fills.
struct OutputPipe
{
    int fd = -1;
    QByteArray data;

    // Reads what is there now; closes the pipe at its end.
    void drain()
    {
        char buffer[65536];
        while (fd >= 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            } else {
                close();
            }
        }
    }

    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// One run of /bin/zsh -c SCRIPT: standard input from /dev/null, standard
// output and error each on a pipe of its own, its own process group (whose
// id is the shell's pid), every signal at its default.
class ShellRun
{
public:
    ~ShellRun()
    {
        out.close();
        err.close();
        if (m_pidFd >= 0)
            ::close(m_pidFd);
    }

    // Starts the shell; on failure returns why.
    std::optional<QString> start(const QByteArray &script)
    {
        if (script.contains('\0'))
            return QStringLiteral("The script contains a NUL character and cannot be run");

        int outPipe[2];
        int errPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0)
            return launchFailure(errno);
        if (::pipe2(errPipe, O_CLOEXEC) != 0) {
            const int error = errno;
            ::close(outPipe[0]);
            ::close(outPipe[1]);
            return launchFailure(error);
        }
        for (int *fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]})
            *fd = aboveStandardStreams(*fd);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t noSignals;
        sigemptyset(&noSignals);
        posix_spawnattr_setsigmask(&attributes, &noSignals);
        sigset_t allSignals;
        sigfillset(&allSignals);
        posix_spawnattr_setsigdefault(&attributes, &allSignals);

        QByteArray program(shellPath);
        QByteArray flag("-c");
        QByteArray text = script;
        char *argv[] = {program.data(), flag.data(), text.data(), nullptr};
        const int spawnError = ::posix_spawn(&m_pid, shellPath, &actions, &attributes, argv, environ);

        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        out.fd = outPipe[0];
        err.fd = errPipe[0];
        if (spawnError != 0) {
            m_pid = -1;
            out.close();
            err.close();
            return launchFailure(spawnError);
        }
        for (int fd : {out.fd, err.fd})
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
        m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
#endif
        return std::nullopt;
    }

    // Empties both pipes until the shell exits, the deadline passes or
    // `stop` (when given) says so; true when it exited. The shell is not
    // reaped here, so its process group id stays reserved for killGroup().
    bool waitForExit(const QDeadlineTimer &deadline, const std::function<bool()> &stop = {})
    {
        for (;;) {
            if (hasExited())
                return true;
            if (stop && stop())
                return false;
            const qint64 remaining = deadline.remainingTime();
            if (remaining == 0)
                return false;
            pollfd fds[3];
            nfds_t count = 0;
            for (int fd : {out.fd, err.fd, m_pidFd}) {
                if (fd >= 0)
                    fds[count++] = pollfd{fd, POLLIN, 0};
            }
            // Without a pid descriptor the exit is noticed by looking again.
            const qint64 wait = m_pidFd >= 0 ? remaining : std::min<qint64>(remaining, 20);
            ::poll(fds, count, static_cast<int>(std::min<qint64>(wait, stop ? 50 : 1000)));
            out.drain();
            err.drain();
        }
    }

    // Takes what is left in the pipes and stops reading: a background job
    // that still holds them does not keep the run waiting.
    void finishOutput()
    {
        out.drain();
        err.drain();
        out.close();
        err.close();
    }

    void signalGroup(int signal) const { ::killpg(m_pid, signal); }

    // The shell's exit code (128 + the signal when a signal ended it).
    int reap()
    {
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(m_pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited < 0)
            return -1;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        return -1;
    }

    OutputPipe out;
    OutputPipe err;

private:
    static QString launchFailure(int error)
    {
        return QStringLiteral("Could not launch %1: %2").arg(QLatin1String(shellPath), QString::fromLocal8Bit(::strerror(error)));
    }

    bool hasExited() const
    {
        if (m_pidFd >= 0) {
            pollfd fd{m_pidFd, POLLIN, 0};
            return ::poll(&fd, 1, 0) > 0;
        }
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    pid_t m_pid = -1;
    int m_pidFd = -1;
};

// Text of an output buffer; one that is not valid UTF-8 reads as empty.
QString decodeOutput(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

ScriptExecutionResult shellResult(int exitCode, const QByteArray &standardOutput, const QByteArray &standardError)
{
    const QString output = decodeOutput(standardOutput);
    if (exitCode != 0) {
        const QString error = decodeOutput(standardError);
        return {{}, ScriptExecutionError::shellError(exitCode, (error.isEmpty() ? output : error).trimmed())};
    }
    const QString trimmed = output.trimmed();
    return {trimmed.isEmpty() ? QStringLiteral("Script executed successfully") : trimmed, std::nullopt};
}

void runShell(QPromise<ScriptExecutionResult> &promise, const QByteArray &script)
{
    const auto finish = [&promise](const ScriptExecutionResult &result) {
        promise.addResult(result);
        promise.finish();
    };

    const QDeadlineTimer deadline(std::chrono::seconds(ScriptExecutionService::timeoutSeconds));
    ShellRun run;
    if (const auto failure = run.start(script)) {
        finish({{}, ScriptExecutionError::shellError(-1, *failure)});
        return;
    }

    const auto cancelled = [&promise] { return promise.isCanceled(); };
    if (run.waitForExit(deadline, cancelled)) {
        run.finishOutput();
        const int exitCode = run.reap();
        finish(shellResult(exitCode, run.out.data, run.err.data));
        return;
    }

    // Time-out or cancel: the caller hears of a time-out at once; the group
    // (the shell and everything it started) is asked to stop, then killed.
    run.signalGroup(SIGTERM);
    if (cancelled())
        promise.finish();
    else
        finish({{}, ScriptExecutionError::timeout()});
    run.waitForExit(QDeadlineTimer(terminateGraceMs));
    run.signalGroup(SIGKILL);
    run.finishOutput();
    run.reap();
}

} // namespace

QFuture<ScriptExecutionResult> ScriptExecutionService::executeShellScript(const QString &script)
{
    auto promise = std::make_shared<QPromise<ScriptExecutionResult>>();
    promise->start();
    QFuture<ScriptExecutionResult> future = promise->future();
    // Each run holds a thread of its own for its whole length, so long
    // scripts never starve Qt's shared pool, and quitting never waits on one.
    std::thread([promise, script = script.toUtf8()] { runShell(*promise, script); }).detach();
    return future;
}

// --- installed applications ------------------------------------------------------

namespace {

// The value of a desktop-entry string with its escapes undone.
QString unescapeDesktopValue(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            text.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': text.append(u' '); break;
        case 'n': text.append(u'\n'); break;
        case 't': text.append(u'\t'); break;
        case 'r': text.append(u'\r'); break;
        default: text.append(next); break;
        }
    }
    return text;
}

// The application name of a .desktop file, or nothing when the entry is not
// an application a user would see (hidden, not for menus, another type).
std::optional<QString> visibleApplicationName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;

    QString name;
    QString type;
    bool hidden = false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (inMainGroup)
                break; // the main group is over
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Name"))
            name = unescapeDesktopValue(value);
        else if (key == QLatin1String("Type"))
            type = value;
        else if ((key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden")) && value == QLatin1String("true"))
            hidden = true;
    }
    if (hidden || type != QLatin1String("Application") || name.trimmed().isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

QStringList ScriptExecutionService::discoverInstalledApps()
{
    // The XDG application folders, the user's own first. An entry shadows
    // every entry with the same desktop id in a later folder, so a user's
    // hidden copy hides the system's entry too.
    QSet<QString> seenIds;
    QSet<QString> names;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString desktopId = root.relativeFilePath(path).replace(u'/', u'-');
            if (seenIds.contains(desktopId))
                continue;
            seenIds.insert(desktopId);
            if (const auto name = visibleApplicationName(path))
                names.insert(*name);
        }
    }

    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        // Code point order (UTF-16 order differs above the surrogates).
        return a.toUcs4() < b.toUcs4();
    });
    return sorted;
}
