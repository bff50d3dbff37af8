// The script safety check on hostile and on ordinary scripts: how long one
// check takes and how much memory the process needs at most, for a script
// of one long pipeline, a word that doubles line after line, a long
// ordinary script and a typical one.
//   build/bench/safety-check-bench [--runs N]
// With --quick it runs each script once with the tests and fails only when
// an answer is wrong (never on a time).

#include "Services/AI/ScriptSafetyCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

QString pipeline(qsizetype bytes)
{
    QString script;
    while (script.size() < bytes)
        script += QStringLiteral("echo a | ");
    return script + QStringLiteral("cat\n");
}

QString doubling(int lines)
{
    QString script = QStringLiteral("a=xxxxxxxx\n");
    for (int i = 0; i < lines; ++i)
        script += QStringLiteral("a=$a$a\n");
    return script;
}

QString ordinary(int lines)
{
    QString script;
    for (int i = 0; i < lines; ++i)
        script += QStringLiteral("echo \"line %1\" >> ~/Documents/log.txt\n").arg(i);
    return script;
}

const char *const kTypical = "#!/bin/zsh\n"
                             "dir=~/Pictures/screenshots\n"
                             "mkdir -p \"$dir\"\n"
                             "for f in ~/Desktop/Screenshot*.png; do\n"
                             "  [ -e \"$f\" ] || continue\n"
                             "  mv \"$f\" \"$dir/\"\n"
                             "done\n"
                             "count=$(ls \"$dir\" | wc -l)\n"
                             "notify-send 'Screenshots' \"$count files in $dir\"\n"
                             "xdg-open \"$dir\"\n";

// The most memory the process has held, in megabytes.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 1024 : -1;
}

struct Case
{
    const char *name;
    QString script;
    // What the answer must start with; empty: no warning.
    QString expected;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains(QStringLiteral("--quick"));
    int runs = quick ? 1 : 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());

    const QString cannot = QStringLiteral("This script runs commands that cannot be checked before it runs: ");
    const QList<Case> cases = {
        {"1 MB pipeline", pipeline(1 << 20), cannot + QStringLiteral("a script too large to check")},
        {"900 KB pipeline", pipeline(900 * 1024), cannot + QStringLiteral("a script too large to check")},
        {"doubling, 30 lines", doubling(30), cannot + QStringLiteral("a word that grows")},
        {"doubling, 64 lines", doubling(64), cannot + QStringLiteral("a word that grows")},
        {"ordinary, 2,000 lines", ordinary(2000), QString()},
        {"ordinary, 100,000 lines", ordinary(100000), cannot + QStringLiteral("a script too large to check")},
        {"typical", QString::fromUtf8(kTypical), QString()},
    };

    int wrong = 0;
    std::printf("%-26s %10s %10s %10s  %s\n", "script", "size", "median ms", "peak MB", "answer");
    for (const Case &c : cases) {
        QList<qint64> times;
        QString answer;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto warning = ScriptSafetyCheck::check(c.script);
            times.append(timer.elapsed());
            answer = warning ? warning->message() : QString();
        }
        std::sort(times.begin(), times.end());
        const bool ok = c.expected.isEmpty() ? answer.isEmpty() : answer.startsWith(c.expected);
        wrong += ok ? 0 : 1;
        std::printf("%-26s %10lld %10lld %10.1f  %s%s\n", c.name, static_cast<long long>(c.script.size()),
                    static_cast<long long>(times.at(times.size() / 2)), peakMegabytes(),
                    answer.isEmpty() ? "(no warning)" : qPrintable(answer), ok ? "" : "  <-- WRONG");
    }
    return wrong == 0 ? 0 : 1;
}
