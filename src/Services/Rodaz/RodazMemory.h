#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The short memory of the last finished Rodaz commands, so that a command
// that refers to an earlier one ("again", "it", "that") can be resolved. It
// lives in the settings under "rodazRecentMemory" and nowhere else: every
// operation reads the stored list, every change writes it back whole. Main
// thread for writes; reads from any thread.
class RodazMemory
{
public:
    RodazMemory() = delete;

    struct Entry {
        QString userIntent;
        QString script;     // empty when the command ended without one
        QString scriptType; // a ScriptType raw value, "actionPlan", or empty
        QString output;     // output on success, the error or a note on failure
        bool succeeded = false;
        QDateTime timestamp;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr int limit = 10;
    static inline const QString settingsKey = QStringLiteral("rodazRecentMemory");

    // Oldest first; empty when nothing or nothing readable is stored.
    static QList<Entry> entries();
    // Stores the list, keeping only its last `limit` entries.
    static void setEntries(const QList<Entry> &entries);

    // Appends an entry stamped now.
    static void remember(const QString &intent, const QString &script, const QString &scriptType,
                         const QString &output, bool succeeded);
    // Turns the newest entry with exactly this intent into a failure whose
    // output is the note; nothing when the intent is not remembered.
    static void markLatestFailed(const QString &intent, const QString &note);
    // Forgets every entry: the key leaves the settings file ("Clear all").
    static void forget();

    // One numbered line per entry, oldest first, for the models' prompts;
    // nothing when the memory is empty.
    static std::optional<QString> contextString();

    // A short phrase for how long ago `date` was, seen from `now`
    // ("now", "3 min. ago", "yesterday", "in 2 hr.").
    static QString relativeAge(const QDateTime &date, const QDateTime &now);
};
