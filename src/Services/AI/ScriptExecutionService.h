#pragma once

#include "Models/Enums.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Why a script run failed. description() is the sentence the user sees.
class ScriptExecutionError
{
public:
    enum class Kind { appleScriptError, shellError, timeout };

    static ScriptExecutionError appleScriptError(const QString &message, int code);
    static ScriptExecutionError shellError(int exitCode, const QString &output);
    static ScriptExecutionError timeout();

    Kind kind() const { return m_kind; }
    // The AppleScript error number or the shell's exit code; 0 for a time-out.
    int code() const { return m_code; }
    // The AppleScript error message or the shell's output; empty for a time-out.
    QString text() const { return m_text; }

    QString description() const;

    bool operator==(const ScriptExecutionError &) const = default;

private:
    ScriptExecutionError(Kind kind, int code, const QString &text) : m_kind(kind), m_code(code), m_text(text) {}

    Kind m_kind;
    int m_code;
    QString m_text;
};

// The outcome of one run: the script's output text, or why it failed.
struct ScriptExecutionResult
{
    QString output;
    std::optional<ScriptExecutionError> error;

    bool succeeded() const { return !error.has_value(); }
    // The output on success, the error's description otherwise.
    QString text() const { return error ? error->description() : output; }
};

// Runs the scripts Rodaz gets from the language models, gives the safety
// check's sentence for a script (the check itself is ScriptSafetyCheck's),
// and lists the installed applications. Only static operations; it keeps no
// state.
class ScriptExecutionService
{
public:
    ScriptExecutionService() = delete;

    static constexpr int timeoutSeconds = 30;
    // What a run keeps of each output stream (about a megabyte); the rest is
    // read and dropped, and the text kept ends with outputCutNote().
    static constexpr qsizetype kMaxOutputBytes = 1200 * 1000;
    static QString outputCutNote();

    // The patterns of the safety check, in the order they are tried.
    static const QStringList &dangerousCommandPatterns();

    // Runs the script on a thread of its own. Shell scripts run under
    // /bin/zsh, which reads the script from an in-memory file passed as
    // /dev/fd/3 (so any length fits), with standard input from /dev/null, in
    // a process group of their own, below a keeper process that holds
    // everything the script starts (ScriptKeeper); a script with a NUL
    // character fails. The future finishes exactly once, with the output or
    // an error, at the latest timeoutSeconds after the start. At the
    // time-out, when the future is cancelled, and when Orvel quits or dies
    // while the script runs, every process the script started is ended,
    // however it detached (setsid, nohup, a double fork): asked to
    // terminate, killed after a short grace, and reaped. A script that ends
    // by itself leaves what it opened running (an application, a timer);
    // their later output is read and dropped. AppleScript (`appleScript`
    // and `combined`) does not exist here and always fails. Tests shorten
    // the time-out.
    static QFuture<ScriptExecutionResult> execute(const QString &script, ScriptType type);
    static QFuture<ScriptExecutionResult> execute(const QString &script, ScriptType type,
                                                  std::chrono::milliseconds timeout);

    // The sentence of ScriptSafetyCheck::check's warning for the script, or
    // nothing.
    static std::optional<QString> safetyCheck(const QString &script);

    // The names of the visible applications of the XDG .desktop files,
    // without duplicates, sorted by code point. Reads the disk: call it off
    // the main thread when that matters.
    static QStringList discoverInstalledApps();

private:
    static QFuture<ScriptExecutionResult> executeAppleScript(const QString &source);
    static QFuture<ScriptExecutionResult> executeShellScript(const QString &script, std::chrono::milliseconds timeout);
};
