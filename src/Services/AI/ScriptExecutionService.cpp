#include "Services/AI/ScriptExecutionService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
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

namespace {

// What rm's options amount to for the check: the recursive and force flags,
// in whatever spelling, become one "-rf"; other options (-v, -i,
// --no-preserve-root) change nothing about what is removed and are left out.
QStringList normalizedRmOptions(const QStringList &options)
{
    bool recursive = false;
    bool force = false;
    for (const QString &option : options) {
        if (option == QLatin1String("--recursive")) {
            recursive = true;
        } else if (option == QLatin1String("--force")) {
            force = true;
        } else if (!option.startsWith(QLatin1String("--"))) {
            recursive = recursive || option.contains(u'r');
            force = force || option.contains(u'f');
        }
    }
    if (recursive && force)
        return {QStringLiteral("-rf")};
    if (recursive)
        return {QStringLiteral("-r")};
    if (force)
        return {QStringLiteral("-f")};
    return {};
}

// The script as the safety check reads it: quotes and backslashes removed,
// $HOME and ${HOME} read as ~, runs of white space as one space (none next to
// the shell's operators), lower case, and every rm's options in one spelling.
QString normalizedScript(const QString &script)
{
    QString text = script;
    text.remove(QRegularExpression(QStringLiteral("[\"'`\\\\]")));
    text.replace(QRegularExpression(QStringLiteral("\\$\\{HOME\\}|\\$HOME(?![A-Za-z0-9_])")), QStringLiteral("~"));
    // Operators stand apart while the words are read, so "x&&rm" is an rm.
    const QRegularExpression operators(QStringLiteral("([(){}|&;])"));
    text.replace(operators, QStringLiteral(" \\1 "));
    const QStringList words = text.simplified().toLower().split(QLatin1Char(' '));
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        out.append(words[i]);
        if (words[i] != QLatin1String("rm") && !words[i].endsWith(QLatin1String("/rm")))
            continue;
        QStringList options;
        qsizetype j = i + 1;
        for (; j < words.size() && words[j].startsWith(QLatin1Char('-')) && words[j].size() > 1; ++j) {
            if (words[j] == QLatin1String("--")) {
                ++j; // the end of the options
                break;
            }
            options.append(words[j]);
        }
        out += normalizedRmOptions(options);
        i = j - 1;
    }
    QString normalized = out.join(QLatin1Char(' '));
    normalized.replace(QRegularExpression(QStringLiteral(" ?([(){}|&;]) ?")), QStringLiteral("\\1"));
    return normalized;
}

} // namespace

std::optional<QString> ScriptExecutionService::safetyCheck(const QString &script)
{
    // Equivalent spellings of a listed command are the same command: the
    // patterns are looked for in the normalised script.
    const QString haystack = normalizedScript(script);
    for (const QString &pattern : dangerousCommandPatterns()) {
        if (haystack.contains(pattern.toLower()))
            return QStringLiteral("This script contains a potentially dangerous command: ") + pattern;
    }
    return std::nullopt;
}

// --- running -------------------------------------------------------------------

QFuture<ScriptExecutionResult> ScriptExecutionService::execute(const QString &script, ScriptType type)
{
    return execute(script, type, std::chrono::seconds(timeoutSeconds));
}

QFuture<ScriptExecutionResult> ScriptExecutionService::execute(const QString &script, ScriptType type,
                                                               std::chrono::milliseconds timeout)
{
    switch (type) {
    case ScriptType::appleScript:
    case ScriptType::combined:
        return executeAppleScript(script);
    case ScriptType::shellScript:
        return executeShellScript(script, timeout);
    }
    return executeShellScript(script, timeout);
}

QString ScriptExecutionService::outputCutNote()
{
    return QStringLiteral("[output cut: the script printed more than %1 MB]").arg(double(kMaxOutputBytes) / 1e6);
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

// One output pipe of the shell, emptied into a buffer as it fills. Past
// the cap the pipe is still emptied, so the script never blocks on it, but
// what it writes is no longer kept.
struct OutputPipe
{
    int fd = -1;
    QByteArray data;
    bool cut = false;

    // Reads what is there now; closes the pipe at its end.
    void drain()
    {
        char buffer[65536];
        while (fd >= 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                const qsizetype room = ScriptExecutionService::kMaxOutputBytes - data.size();
                if (n > room)
                    cut = true;
                data.append(buffer, std::min<qsizetype>(n, room));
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

// Output pipes still held by background jobs after their shell has exited
// (`app &`, xdg-open): one thread empties them all and throws the bytes
// away, until each job closes its end. Without a reader, a job writing to
// its inherited standard output would block on a full pipe or, once the
// pipe is closed, die of SIGPIPE.
class OrphanedOutput
{
public:
    static OrphanedOutput &instance()
    {
        // Never destroyed: the thread serves the pipes for the process's life.
        static OrphanedOutput *drain = new OrphanedOutput;
        return *drain;
    }

    void adopt(int fd)
    {
        std::lock_guard lock(m_mutex);
        m_adopted.push_back(fd);
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    }

private:
    OrphanedOutput()
        : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::vector<int> fds;
        char buffer[65536];
        for (;;) {
            std::vector<pollfd> polled{{m_wake, POLLIN, 0}};
            for (int fd : fds)
                polled.push_back({fd, POLLIN, 0});
            if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR)
                return;
            if (polled[0].revents & POLLIN) {
                quint64 count = 0;
                [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
                std::lock_guard lock(m_mutex);
                fds.insert(fds.end(), m_adopted.begin(), m_adopted.end());
                m_adopted.clear();
            }
            for (size_t i = 1; i < polled.size(); ++i) {
                if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n;
                do {
                    n = ::read(polled[i].fd, buffer, sizeof buffer);
                } while (n > 0 || (n < 0 && errno == EINTR));
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(polled[i].fd);
                    fds.erase(std::find(fds.begin(), fds.end(), polled[i].fd));
                }
            }
        }
    }

    const int m_wake;
    std::mutex m_mutex;
    std::vector<int> m_adopted;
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
    // that still holds them does not keep the run waiting. The pipes are
    // handed on to be emptied until the job lets them go, so that a job
    // writing later is neither blocked nor killed by a closed pipe.
    void finishOutput()
    {
        out.drain();
        err.drain();
        for (OutputPipe *pipe : {&out, &err}) {
            if (pipe->fd >= 0)
                OrphanedOutput::instance().adopt(std::exchange(pipe->fd, -1));
        }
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

// Output cut at the cap may end inside a character: the partial character
// is dropped so that the rest still reads as UTF-8.
QByteArray toWholeCharacters(const QByteArray &bytes)
{
    qsizetype end = bytes.size();
    qsizetype back = 0;
    while (back < 4 && end - back > 0 && (uchar(bytes[end - back - 1]) & 0xC0) == 0x80)
        ++back;
    if (end - back > 0) {
        const uchar lead = uchar(bytes[end - back - 1]);
        const qsizetype needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead >= 0xC0 && needed != back)
            end -= back + 1;
    }
    return bytes.left(end);
}

QString outputText(const OutputPipe &pipe)
{
    if (!pipe.cut)
        return decodeOutput(pipe.data);
    const QString text = decodeOutput(toWholeCharacters(pipe.data));
    return text.trimmed() + QStringLiteral("\n%1").arg(ScriptExecutionService::outputCutNote());
}

ScriptExecutionResult shellResult(int exitCode, const OutputPipe &standardOutput, const OutputPipe &standardError)
{
    const QString output = outputText(standardOutput);
    if (exitCode != 0) {
        const QString error = outputText(standardError);
        return {{}, ScriptExecutionError::shellError(exitCode, (error.isEmpty() ? output : error).trimmed())};
    }
    const QString trimmed = output.trimmed();
    return {trimmed.isEmpty() ? QStringLiteral("Script executed successfully") : trimmed, std::nullopt};
}

void runShell(QPromise<ScriptExecutionResult> &promise, const QByteArray &script, std::chrono::milliseconds timeout)
{
    const auto finish = [&promise](const ScriptExecutionResult &result) {
        promise.addResult(result);
        promise.finish();
    };

    const QDeadlineTimer deadline(timeout);
    ShellRun run;
    if (const auto failure = run.start(script)) {
        finish({{}, ScriptExecutionError::shellError(-1, *failure)});
        return;
    }

    const auto cancelled = [&promise] { return promise.isCanceled(); };
    if (run.waitForExit(deadline, cancelled)) {
        run.finishOutput();
        const int exitCode = run.reap();
        finish(shellResult(exitCode, run.out, run.err));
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

QFuture<ScriptExecutionResult> ScriptExecutionService::executeShellScript(const QString &script,
                                                                          std::chrono::milliseconds timeout)
{
    auto promise = std::make_shared<QPromise<ScriptExecutionResult>>();
    promise->start();
    QFuture<ScriptExecutionResult> future = promise->future();
    // Each run holds a thread of its own for its whole length, so long
    // scripts never starve Qt's shared pool, and quitting never waits on one.
    std::thread([promise, script = script.toUtf8(), timeout] { runShell(*promise, script, timeout); }).detach();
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
