// The keeper process between Orvel and a script's shell. Everything here
// runs in the child of a threaded process that never execs: only system
// calls, no allocation, no locks, no C++ library that might take either.
#include "Services/AI/ScriptKeeper.h"

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ScriptKeeper {
namespace {

// One process of the system, as /proc shows it.
struct Process {
    pid_t pid;
    pid_t parent;
    unsigned long long start; // clock ticks after boot: with the pid, who it is
    bool inTree;
};

// The processes of the last look at /proc, and the keeper's own among them.
// Only the keeper writes these; Orvel never touches them.
constexpr int kMaxProcesses = 32768;
Process g_processes[kMaxProcesses];
int g_processCount = 0;
int g_tree[kMaxProcesses]; // indexes into g_processes
int g_treeCount = 0;

// Processes already asked to terminate, so that each is asked once.
struct Identity {
    pid_t pid;
    unsigned long long start;
};
constexpr int kMaxAsked = 4096;
Identity g_asked[kMaxAsked];
int g_askedCount = 0;

long long nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void sleepMs(int ms)
{
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void failed(int failurePipe)
{
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(failurePipe, &error, sizeof error);
    ::_exit(127);
}

// "/proc/<pid>/stat" into `path` (at least 32 bytes).
void statPath(char *path, pid_t pid)
{
    const char prefix[] = "/proc/";
    char *p = path;
    for (const char *c = prefix; *c; ++c)
        *p++ = *c;
    char digits[16];
    int count = 0;
    unsigned long value = static_cast<unsigned long>(pid);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 16);
    while (count > 0)
        *p++ = digits[--count];
    const char suffix[] = "/stat";
    for (const char *c = suffix; *c; ++c)
        *p++ = *c;
    *p = '\0';
}

// The parent and start time of a living process; false when it is gone or
// already a zombie.
bool readStat(pid_t pid, pid_t *parent, unsigned long long *start)
{
    char path[32];
    statPath(path, pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[2048];
    ssize_t length;
    do {
        length = ::read(fd, buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return false;
    // "pid (command) state parent … start …": the command may hold spaces
    // and parentheses, so the fields are counted from the last ')'.
    const char *end = buffer + length;
    const char *p = end;
    while (p > buffer && *(p - 1) != ')')
        --p;
    if (p == buffer)
        return false;
    int field = 0;
    bool haveParent = false;
    while (p < end) {
        while (p < end && *p == ' ')
            ++p;
        if (p >= end)
            break;
        ++field;
        const char *word = p;
        unsigned long long number = 0;
        while (p < end && *p != ' ' && *p != '\n') {
            number = number * 10 + static_cast<unsigned long long>(*p - '0');
            ++p;
        }
        if (p < end && *p == '\n')
            ++p;
        if (field == 1 && (*word == 'Z' || *word == 'X'))
            return false;
        if (field == 2) {
            *parent = static_cast<pid_t>(number);
            haveParent = true;
        } else if (field == 20) {
            *start = number;
            return haveParent;
        }
    }
    return false;
}

// Calls `each` with the number of every entry of the folder `dir` whose name
// is a number (the processes in /proc, the descriptors in /proc/self/fd),
// allocating nothing: it runs in the keeper and in a child about to exec.
template<std::size_t BufferSize, typename Each>
void forEachNumberedEntry(int dir, Each each)
{
    alignas(dirent64) char buffer[BufferSize];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (long offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            long number = 0;
            const char *c = entry->d_name;
            for (; *c >= '0' && *c <= '9'; ++c)
                number = number * 10 + (*c - '0');
            if (*c == '\0' && c != entry->d_name)
                each(number);
        }
    }
}

// Every living process of the system now.
void lookAtProcesses()
{
    g_processCount = 0;
    const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    forEachNumberedEntry<16384>(dir, [](long pid) {
        if (pid <= 0 || g_processCount == kMaxProcesses)
            return;
        Process &process = g_processes[g_processCount];
        process.pid = static_cast<pid_t>(pid);
        process.inTree = false;
        if (readStat(process.pid, &process.parent, &process.start))
            ++g_processCount;
    });
    ::close(dir);
}

// Marks the processes below the keeper: its children, theirs, and so on.
void findTree(pid_t keeper)
{
    g_treeCount = 0;
    bool grew = true;
    while (grew) {
        grew = false;
        for (int i = 0; i < g_processCount; ++i) {
            Process &process = g_processes[i];
            if (process.inTree)
                continue;
            bool below = process.parent == keeper;
            for (int j = 0; !below && j < g_treeCount; ++j)
                below = g_processes[g_tree[j]].pid == process.parent;
            if (below) {
                process.inTree = true;
                g_tree[g_treeCount++] = i;
                grew = true;
            }
        }
    }
}

bool wasAsked(const Process &process)
{
    for (int i = 0; i < g_askedCount; ++i) {
        if (g_asked[i].pid == process.pid && g_asked[i].start == process.start)
            return true;
    }
    return false;
}

// Sends the signal to the process seen in the last look, unless its pid
// now names another process (it ended and the pid was given again).
void signalSame(const Process &process, int signal)
{
#ifdef SYS_pidfd_open
    // A pid descriptor pins the process: once it is known to be the same
    // one, the signal cannot reach another.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
    const int openError = errno;
    if (fd < 0 && openError != ENOSYS)
        return; // gone
#else
    const int fd = -1;
#endif
    pid_t parent = 0;
    unsigned long long start = 0;
    const bool same = readStat(process.pid, &parent, &start) && start == process.start;
    if (fd >= 0) {
        if (same)
            ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
        ::close(fd);
    } else if (same) {
        ::kill(process.pid, signal);
    }
}

// Sends the signal to every process of the keeper's tree; with `once`,
// only to those not asked before.
void signalTree(pid_t keeper, int signal, bool once)
{
    lookAtProcesses();
    findTree(keeper);
    for (int i = 0; i < g_treeCount; ++i) {
        const Process &process = g_processes[g_tree[i]];
        if (once && wasAsked(process))
            continue;
        signalSame(process, signal);
        if (signal == SIGTERM)
            signalSame(process, SIGCONT); // a stopped process must run to end
        if (once && g_askedCount < kMaxAsked)
            g_asked[g_askedCount++] = {process.pid, process.start};
    }
}

// Reaps every child that has ended; false once the keeper has none left
// (and so nothing below it at all).
bool reapEnded(pid_t shell, int *shellStatus, bool *shellEnded)
{
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            if (pid == shell) {
                *shellStatus = status;
                *shellEnded = true;
            }
            continue;
        }
        if (pid == 0)
            return true;
        if (errno == EINTR)
            continue;
        return false;
    }
}

// Ends the whole tree: the terminate request, a grace, then the kill.
void endTree(pid_t keeper, pid_t shell, int *shellStatus, bool *shellEnded)
{
    // The shell's group first, as it always was, then everything else.
    if (!*shellEnded)
        ::killpg(shell, SIGTERM);
    signalTree(keeper, SIGTERM, true);
    const long long graceEnd = nowMs() + terminateGraceMs;
    while (reapEnded(shell, shellStatus, shellEnded) && nowMs() < graceEnd) {
        sleepMs(20);
        // What was started after the request is asked too.
        signalTree(keeper, SIGTERM, true);
    }
    const long long killEnd = nowMs() + killLimitMs;
    while (reapEnded(shell, shellStatus, shellEnded) && nowMs() < killEnd) {
        signalTree(keeper, SIGKILL, false);
        sleepMs(5);
    }
}

int exitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status) > 255 ? 255 : 128 + WTERMSIG(status);
    return 127;
}

// Closes every descriptor from `first` up, but `kept`.
void closeFrom(int first, int kept)
{
#ifdef SYS_close_range
    bool closed;
    if (kept >= first) {
        closed = (kept == first || ::syscall(SYS_close_range, first, kept - 1, 0) == 0)
            && ::syscall(SYS_close_range, kept + 1, ~0U, 0) == 0;
    } else {
        closed = ::syscall(SYS_close_range, first, ~0U, 0) == 0;
    }
    if (closed)
        return;
#endif
    // Without close_range: what /proc lists as open.
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    forEachNumberedEntry<4096>(dir, [first, kept, dir](long fd) {
        if (fd >= first && fd != kept && fd != dir)
            ::close(static_cast<int>(fd));
    });
    ::close(dir);
}

} // namespace

void become(const Launch &launch)
{
    // A group of its own: a terminal's Ctrl+C meant for Orvel is not for it.
    ::setpgid(0, 0);
    // Orvel gone, however it ended: the script ends too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != launch.orvel)
        ::_exit(127);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    // Every handler back to its default; every signal stays blocked (Orvel
    // forked with all of them blocked), and the keeper waits for those it
    // answers.
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaults, nullptr);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);

    if (::dup2(launch.input, STDIN_FILENO) < 0 || ::dup2(launch.output, STDOUT_FILENO) < 0
        || ::dup2(launch.error, STDERR_FILENO) < 0 || ::dup2(launch.script, 3) < 0)
        failed(launch.failurePipe);
    closeFrom(4, launch.failurePipe);

    const pid_t keeper = ::getpid();
    // _Fork: no fork handlers run here, whose locks other threads of Orvel
    // may have held when Orvel forked.
    const pid_t shell = ::_Fork();
    if (shell == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != keeper)
            ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(launch.shell, launch.arguments, launch.environment);
        failed(launch.failurePipe);
    }
    if (shell < 0)
        failed(launch.failurePipe);
    // Here too, so that the group exists before the keeper signals it.
    ::setpgid(shell, shell);
    // The keeper holds nothing open: Orvel's pipes and sockets must close
    // when their owners close them, and the script's output pipes when the
    // script is done.
    closeFrom(0, -1);

    sigset_t answered;
    sigemptyset(&answered);
    const int answeredSignals[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    for (int signal : answeredSignals)
        sigaddset(&answered, signal);
    int shellStatus = 0;
    bool shellEnded = false;
    bool stop = false;
    for (;;) {
        const bool children = reapEnded(shell, &shellStatus, &shellEnded);
        if (shellEnded || !children)
            break;
        if (stop || ::getppid() != launch.orvel) {
            endTree(keeper, shell, &shellStatus, &shellEnded);
            ::_exit(shellEnded ? exitCode(shellStatus) : 128 + SIGTERM);
        }
        const timespec wait{0, 200 * 1000000L};
        const int signal = ::sigtimedwait(&answered, nullptr, &wait);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT)
            stop = true;
    }
    // The shell ended by itself: what it left running is the user's now.
    ::_exit(shellEnded ? exitCode(shellStatus) : 127);
}

} // namespace ScriptKeeper
