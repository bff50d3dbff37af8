#pragma once

#include <sys/types.h>

// The keeper of one shell script: a process of Orvel's own that stands
// between Orvel and the script's shell for as long as the shell runs.
//
// The keeper is the child subreaper of everything below it, so whatever the
// script starts stays in its tree, however it detaches: a `setsid -f`
// program, a double-forked daemon, a `nohup … &` job all come back to the
// keeper when their parent goes. Asked to stop (SIGTERM, SIGINT or SIGHUP),
// or when Orvel is gone however it ended, the keeper asks every process of
// its tree to terminate, kills what is still there after a short grace, reaps
// them all and exits. When the shell ends by itself, the keeper exits at
// once with the shell's exit code and leaves what the script opened (an
// application, a timer) running: those belong to the user now.
//
// Orvel itself reaps only the keepers it started, never waitpid(-1): Qt
// waits for the programs QProcess starts on its own, and a broader reaper
// would take their exit statuses.
namespace ScriptKeeper {

// How long the script's processes have between the terminate request and
// the kill.
constexpr int terminateGraceMs = 2000;
// How long the keeper goes on killing after the grace, for processes it is
// not allowed to signal (a program that changed its user); what is left
// then is left to the system.
constexpr int killLimitMs = 2000;
// How long Orvel waits for a keeper asked to stop, at most.
constexpr int stopWaitMs = terminateGraceMs + killLimitMs + 1000;

struct Launch {
    const char *shell = nullptr;
    char *const *arguments = nullptr;
    char *const *environment = nullptr;
    // Put in place as the shell's standard input, output and error and as
    // descriptor 3.
    int input = -1;
    int output = -1;
    int error = -1;
    int script = -1;
    // Takes errno when the shell cannot be started; closes on its start.
    int failurePipe = -1;
    // Orvel's process id: the keeper ends the script when its parent is no
    // longer Orvel.
    pid_t orvel = 0;
};

// In the child of fork(): becomes the keeper, starts the shell in a process
// group of its own and looks after it. Uses only calls that are safe in the
// child of a threaded process (no allocation, no locks). Never returns.
[[noreturn]] void become(const Launch &launch);

} // namespace ScriptKeeper
