#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

// One command of the system setup, run without blocking the thread that
// starts it: "/bin/sh -c COMMAND" with the tool manager's folders first on
// PATH, standard input from /dev/null (an installer that asks a question gets
// end-of-file instead of waiting for an answer), standard output and error on
// one pipe drained as it fills, in a process group of its own that is ended as
// a whole when the time-out passes.
class SetupCommand : public QObject
{
    Q_OBJECT

public:
    struct Result {
        // Everything written to standard output and error, in the order
        // written, as UTF-8 (empty when the bytes are not valid UTF-8); only
        // the last outputLimit bytes are kept. The reason when the shell
        // could not be launched.
        QString output;
        // The exit status; -1 when the shell could not be launched, was
        // ended by a signal or ran out of time.
        int exitCode = -1;
        bool timedOut = false;
    };

    struct Options {
        // Put before the application's own PATH (or "/usr/bin:/bin" when it
        // has none), in this order.
        QStringList pathFolders;
        std::chrono::milliseconds timeout = std::chrono::minutes(15);
        // Every system has /bin/sh; zsh is one of the tools setup installs.
        QString shell = QStringLiteral("/bin/sh");
        // Told each line of the output as it arrives (without its line
        // end, as UTF-8), on this object's thread; lines longer than
        // outputLimit are left out.
        std::function<void(const QString &line)> onLine;
    };

    // The most output a result keeps (the end of it).
    static constexpr qsizetype outputLimit = 64 * 1024;

    // Starts the command; `done` is called once, on this object's thread,
    // after which the object deletes itself.
    static void run(const QString &command, const Options &options, std::function<void(const Result &)> done);

    // The PATH the commands see, given the application's own (null when it
    // has none).
    static QString commandPath(const QStringList &pathFolders, const QString &applicationPath);

private:
    SetupCommand(const Options &options, std::function<void(const Result &)> done);
    void start(const QString &command);
    void append(const QByteArray &bytes);
    void passLines(bool flush);
    void timeUp();
    void finish(Result result);

    Options m_options;
    std::function<void(const Result &)> m_done;
    QProcess m_process;
    QTimer m_timeout;
    QTimer m_killGrace;
    QByteArray m_output;
    QByteArray m_partialLine;
    bool m_skippingLongLine = false;
    bool m_truncated = false;
    bool m_timedOut = false;
    bool m_finished = false;
};
