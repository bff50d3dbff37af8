#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// One recorded Rodaz attempt.
struct RodazTaskAttempt {
    QDateTime timestamp;
    QString userIntent;
    QString scriptType; // a ScriptType raw value or "actionPlan"
    QString script;
    std::optional<QString> error; // nothing for a success
    bool succeeded = false;
    QString model;     // the model asked, or "false-positive" for a reported success
    QString osContext; // the desktop described when the attempt was recorded

    friend bool operator==(const RodazTaskAttempt &, const RodazTaskAttempt &) = default;
};

// The record of the last Rodaz attempts with their errors, model and desktop
// state, from which the auto-fix stage learns what failed and what worked
// for similar commands. Kept in the settings under "rodazTaskHistory" and
// nowhere else; every call reads it afresh. record() returns at once: the
// records are written one after the other on a thread of their own, and
// every read (and setAttempts) first waits for the writes asked for before
// it; at exit the pending writes are finished.
class RodazTaskHistory
{
public:
    RodazTaskHistory() = delete;

    static constexpr int limit = 50;
    static inline const QString settingsKey = QStringLiteral("rodazTaskHistory");

    // Oldest first; empty when nothing or nothing readable is stored.
    static QList<RodazTaskAttempt> attempts();
    // Stores the list, keeping only its last `limit` attempts.
    static void setAttempts(const QList<RodazTaskAttempt> &attempts);
    // Appends the attempt as given (the caller stamps it).
    static void record(const RodazTaskAttempt &attempt);
    // Forgets every attempt, those still being written included: the key
    // leaves the settings file ("Clear all").
    static void forget();

    // The newest `limit` failed (or successful) attempts of commands that
    // share at least one word with `intent`, newest first.
    static QList<RodazTaskAttempt> recentFailures(const QString &intent, int limit);
    static QList<RodazTaskAttempt> successPatterns(const QString &intent, int limit);

    // The words of a command: lower-cased, split at spaces only.
    static QSet<QString> words(const QString &intent);
};
