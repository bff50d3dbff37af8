// The shell runner of the script execution service: one keeper process and
// one process group per script, its output read and bounded, the time-out
// and cancelling, and everything the script started ended when the run is
// stopped or Orvel goes.
#include "Services/AI/ScriptExecutionService.h"

#include "Services/AI/ScriptKeeper.h"

#include <QDeadlineTimer>
#include <QPromise>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char shellPath[] = "/bin/zsh";

// The descriptors a child is given: standard input, output, error and the
// script. Those the parent passes on are moved at or above the base first,
// so that none is overwritten while they are put in place.
constexpr int kChildDescriptorBase = 10;

int clearOfChildDescriptors(int fd)
{
    if (fd < 0 || fd >= kChildDescriptorBase)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kChildDescriptorBase);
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

// The keepers of the scripts now running. When Orvel quits normally each
// is asked to end its script, and Orvel waits until they have; when Orvel
// dies otherwise, each keeper learns of it by itself.
class RunningKeepers
{
public:
    static RunningKeepers &instance()
    {
        // Never destroyed: runs may still end while the process exits.
        static RunningKeepers *keepers = new RunningKeepers;
        return *keepers;
    }

    // The keeper stays registered, and so unreaped, until remove().
    void add(pid_t keeper, int pidFd)
    {
        std::lock_guard lock(m_mutex);
        m_keepers.push_back({keeper, pidFd >= 0 ? ::fcntl(pidFd, F_DUPFD_CLOEXEC, 0) : -1});
    }

    void remove(pid_t keeper)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_keepers.begin(); it != m_keepers.end(); ++it) {
            if (it->pid == keeper) {
                if (it->pidFd >= 0)
                    ::close(it->pidFd);
                m_keepers.erase(it);
                return;
            }
        }
    }

private:
    struct Keeper {
        pid_t pid;
        int pidFd;
    };

    RunningKeepers() { std::atexit([] { instance().stopAll(); }); }

    void stopAll()
    {
        std::lock_guard lock(m_mutex);
        for (const Keeper &keeper : m_keepers)
            ::kill(keeper.pid, SIGTERM);
        const QDeadlineTimer deadline(ScriptKeeper::stopWaitMs);
        for (const Keeper &keeper : m_keepers) {
            while (!deadline.hasExpired()) {
                if (keeper.pidFd >= 0) {
                    pollfd fd{keeper.pidFd, POLLIN, 0};
                    if (::poll(&fd, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) != 0)
                        break;
                } else {
                    siginfo_t info{};
                    if (::waitid(P_PID, id_t(keeper.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                        break;
                    ::usleep(10000);
                }
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Keeper> m_keepers;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// One run of a shell script under /bin/zsh, which reads it from /dev/fd/3:
// standard input from /dev/null, standard output and error each on a pipe of
// its own, its own process group (whose id is the shell's pid), every signal
// at its default. Between Orvel and the shell stands the script's keeper
// (ScriptKeeper), which holds everything the script starts and ends it all
// when asked to stop or when Orvel dies.
class ShellRun
{
public:
    ~ShellRun()
    {
        if (m_pid > 0)
            RunningKeepers::instance().remove(m_pid);
        out.close();
        err.close();
        if (m_pidFd >= 0)
            ::close(m_pidFd);
    }

    // Starts the keeper and its shell; on failure returns why.
    std::optional<QString> start(const QByteArray &script)
    {
        if (script.contains('\0'))
            return QStringLiteral("The script contains a NUL character and cannot be run");

        // The script reaches the shell as a file that only exists in memory
        // (any length fits, unlike an argument); the shell reads it as
        // /dev/fd/3, so its standard input stays /dev/null.
        const int scriptFd = clearOfChildDescriptors(::memfd_create("orvel-script", MFD_CLOEXEC));
        if (scriptFd < 0)
            return launchFailure(errno);
        if (!writeAll(scriptFd, script) || ::lseek(scriptFd, 0, SEEK_SET) != 0) {
            const int error = errno;
            ::close(scriptFd);
            return launchFailure(error);
        }
        const int devNull = clearOfChildDescriptors(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (devNull < 0) {
            const int error = errno;
            ::close(scriptFd);
            return launchFailure(error);
        }
        int outPipe[2];
        int errPipe[2];
        int execPipe[2]; // carries errno when the shell cannot be started
        if (::pipe2(outPipe, O_CLOEXEC) != 0) {
            const int error = errno;
            for (int fd : {scriptFd, devNull})
                ::close(fd);
            return launchFailure(error);
        }
        if (::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(execPipe, O_CLOEXEC) != 0) {
            const int error = errno;
            for (int fd : {scriptFd, devNull, outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
                ::close(fd);
            return launchFailure(error);
        }
        for (int *fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1], &execPipe[0], &execPipe[1]})
            *fd = clearOfChildDescriptors(*fd);

        char scriptPath[] = "/dev/fd/3";
        char *argv[] = {const_cast<char *>(shellPath), scriptPath, nullptr};
        ScriptKeeper::Launch launch;
        launch.shell = shellPath;
        launch.arguments = argv;
        launch.environment = environ;
        launch.input = devNull;
        launch.output = outPipe[1];
        launch.error = errPipe[1];
        launch.script = scriptFd;
        launch.failurePipe = execPipe[1];
        launch.orvel = ::getpid();
        // No signal handler may run in the child: it never execs.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        m_pid = ::fork();
        if (m_pid == 0)
            ScriptKeeper::become(launch);
        const int forkError = errno;
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        for (int fd : {scriptFd, devNull, outPipe[1], errPipe[1], execPipe[1]})
            ::close(fd);
        out.fd = outPipe[0];
        err.fd = errPipe[0];
        if (m_pid < 0) {
            ::close(execPipe[0]);
            m_pid = -1;
            out.close();
            err.close();
            return launchFailure(forkError);
        }
        int childError = 0;
        ssize_t n;
        do {
            n = ::read(execPipe[0], &childError, sizeof childError);
        } while (n < 0 && errno == EINTR);
        ::close(execPipe[0]);
        if (n == sizeof childError) {
            reap();
            m_pid = -1;
            out.close();
            err.close();
            return launchFailure(childError);
        }
        for (int fd : {out.fd, err.fd})
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
        m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
#endif
        RunningKeepers::instance().add(m_pid, m_pidFd);
        return std::nullopt;
    }

    // Empties both pipes until the keeper exits (with the shell, or once it
    // has ended the script when asked), the deadline passes or `stop` (when
    // given) says so; true when it exited. The keeper is not reaped here, so
    // its pid stays its own for stop() and kill().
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

    // Asks the keeper to end the script and everything it started.
    void stop() const { ::kill(m_pid, SIGTERM); }
    // The keeper itself does not answer: the last resort.
    void kill() const { ::kill(m_pid, SIGKILL); }

    // The shell's exit code (128 + the signal when a signal ended it), as
    // the keeper passes it on.
    int reap()
    {
        RunningKeepers::instance().remove(m_pid);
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
        // Many distributions leave zsh out; say what is missing and where it
        // comes from rather than the system's bare error.
        if (error == ENOENT)
            return QStringLiteral("zsh is not installed, and Rodaz runs its scripts with %1. Install it with "
                                  "Rodaz's setup (Show Onboarding, last step) or your package manager (package zsh).")
                .arg(QLatin1String(shellPath));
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

    // Time-out or cancel: the caller hears of a time-out at once; the keeper
    // asks the shell and everything it started to stop, then kills them.
    run.stop();
    if (cancelled())
        promise.finish();
    else
        finish({{}, ScriptExecutionError::timeout()});
    if (!run.waitForExit(QDeadlineTimer(ScriptKeeper::stopWaitMs)))
        run.kill();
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
