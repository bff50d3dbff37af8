/*
 * Keeps a bounded list of task attempts as one JSON array in the settings and finds earlier
 * attempts that share a word with a command. record() queues a job on a single-thread pool that
 * loads the list, appends to it and stores it again; reading, replacing and forgetting first wait
 * until no job is pending and then work on the calling thread. Each job rewrites the whole array,
 * so two running at once could lose a record. Code inside a job must not call the waiting
 * functions, since the job itself still counts as pending.
 */
#include "Services/Rodaz/RodazTaskHistory.h"

#include "Services/Rodaz/RodazStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <cstdlib>
#include <functional>

namespace {

QJsonObject toJson(const RodazTaskAttempt &attempt)
{
    QJsonObject o{
        {QStringLiteral("timestamp"), RodazStore::toReferenceSeconds(attempt.timestamp)},
        {QStringLiteral("userIntent"), attempt.userIntent},
        {QStringLiteral("scriptType"), attempt.scriptType},
        {QStringLiteral("script"), attempt.script},
        {QStringLiteral("succeeded"), attempt.succeeded},
        {QStringLiteral("model"), attempt.model},
        {QStringLiteral("osContext"), attempt.osContext},
    };
    // The member is left out when there is no error, and fromJson() takes its absence as none.
    if (attempt.error)
        o.insert(QStringLiteral("error"), *attempt.error);
    return o;
}

bool fromJson(const QJsonValue &value, RodazTaskAttempt *attempt)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    using namespace RodazStore;
    // A missing or null error means none, but one of another type refuses the record, as does a
    // failed read below.
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isString())
        attempt->error = error.toString();
    else if (!error.isUndefined() && !error.isNull())
        return false;
    // The chain stops at the first bad member, so a refused attempt may be half filled and has to
    // be thrown away.
    return readDate(o, QStringLiteral("timestamp"), &attempt->timestamp)
        && readText(o, QStringLiteral("userIntent"), &attempt->userIntent)
        && readText(o, QStringLiteral("scriptType"), &attempt->scriptType)
        && readText(o, QStringLiteral("script"), &attempt->script)
        && readBool(o, QStringLiteral("succeeded"), &attempt->succeeded)
        && readText(o, QStringLiteral("model"), &attempt->model)
        && readText(o, QStringLiteral("osContext"), &attempt->osContext);
}

QList<RodazTaskAttempt> similar(const QString &intent, int limit, bool succeeded)
{
    const QSet<QString> wanted = RodazTaskHistory::words(intent);
    QList<RodazTaskAttempt> kept;
    if (wanted.isEmpty() || limit <= 0)
        return kept;
    for (const RodazTaskAttempt &attempt : RodazTaskHistory::attempts()) {
        if (attempt.succeeded == succeeded && RodazTaskHistory::words(attempt.userIntent).intersects(wanted))
            kept.append(attempt);
    }
    // The list is oldest first, so the newest are its tail: with 7 kept and a limit of 3, mid(4)
    // leaves the last three, which are then reversed.
    kept = kept.mid(std::max<qsizetype>(0, kept.size() - limit));
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// What one record keeps of each text; the rest is cut with a note, so that
// a model's huge script cannot swell the settings file.
constexpr qsizetype kMaxScriptLength = 8000;
constexpr qsizetype kMaxTextLength = 2000;

QString cutNote(qsizetype characters)
{
    return QStringLiteral("\n[cut: %1 more characters not kept]").arg(characters);
}

QString bounded(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit) + cutNote(text.size() - limit);
}

RodazTaskAttempt boundedAttempt(RodazTaskAttempt attempt)
{
    attempt.userIntent = bounded(attempt.userIntent, kMaxTextLength);
    attempt.script = bounded(attempt.script, kMaxScriptLength);
    if (attempt.error)
        attempt.error = bounded(*attempt.error, kMaxTextLength);
    attempt.model = bounded(attempt.model, kMaxTextLength);
    attempt.osContext = bounded(attempt.osContext, kMaxTextLength);
    return attempt;
}

// Records are written one after the other on a thread of their own; a read
// waits until the writes asked for before it are done.
class Writes
{
public:
    static Writes &instance()
    {
        // Never destroyed: a write may still be running while the process exits.
        static Writes *writes = new Writes;
        return *writes;
    }

    void add(std::function<void()> work)
    {
        {
            // Counted before the job is queued, so a wait() that starts right after add() returns
            // cannot miss it.
            QMutexLocker lock(&m_mutex);
            ++m_pending;
        }
        m_pool.start([this, work = std::move(work)] {
            work();
            QMutexLocker lock(&m_mutex);
            if (--m_pending == 0)
                m_idle.wakeAll();
        });
    }

    void wait()
    {
        QMutexLocker lock(&m_mutex);
        // The count is tested again after each wake-up, because a condition variable can wake
        // early and a new job may have come in.
        while (m_pending > 0)
            m_idle.wait(&m_mutex);
    }

private:
    Writes()
    {
        m_pool.setMaxThreadCount(1);
        // Nothing recorded is lost when Orvel quits.
        std::atexit([] { instance().wait(); });
    }

    QThreadPool m_pool;
    QMutex m_mutex;
    QWaitCondition m_idle;
    int m_pending = 0;
};

QList<RodazTaskAttempt> storedAttempts()
{
    const std::optional<QJsonArray> stored = RodazStore::readArray(RodazTaskHistory::settingsKey);
    if (!stored)
        return {};
    QList<RodazTaskAttempt> list;
    for (const QJsonValue &value : *stored) {
        RodazTaskAttempt attempt;
        // One unreadable record makes the whole list read as empty.
        if (!fromJson(value, &attempt))
            return {};
        list.append(attempt);
    }
    return list;
}

void storeAttempts(const QList<RodazTaskAttempt> &attempts)
{
    QJsonArray array;
    // With 51 attempts and the limit of 50, mid(1) drops the oldest one before anything is
    // written.
    for (const RodazTaskAttempt &attempt : attempts.mid(std::max<qsizetype>(0, attempts.size() - RodazTaskHistory::limit)))
        array.append(toJson(boundedAttempt(attempt)));
    RodazStore::writeArray(RodazTaskHistory::settingsKey, array);
}

} // namespace

QList<RodazTaskAttempt> RodazTaskHistory::attempts()
{
    Writes::instance().wait();
    return storedAttempts();
}

void RodazTaskHistory::setAttempts(const QList<RodazTaskAttempt> &attempts)
{
    Writes::instance().wait();
    storeAttempts(attempts);
}

void RodazTaskHistory::record(const RodazTaskAttempt &attempt)
{
    // Cut when stored (the texts are shared, not copied, until then).
    Writes::instance().add([attempt] {
        // Uses storedAttempts() because attempts() would wait for this very job and never return.
        QList<RodazTaskAttempt> list = storedAttempts();
        list.append(attempt);
        storeAttempts(list);
    });
}

void RodazTaskHistory::forget()
{
    // Waiting first keeps a queued job from writing the key back after its removal.
    Writes::instance().wait();
    RodazStore::removeKey(settingsKey);
}

QList<RodazTaskAttempt> RodazTaskHistory::recentFailures(const QString &intent, int limit)
{
    return similar(intent, limit, false);
}

QList<RodazTaskAttempt> RodazTaskHistory::successPatterns(const QString &intent, int limit)
{
    return similar(intent, limit, true);
}

QSet<QString> RodazTaskHistory::words(const QString &intent)
{
    const QStringList pieces = intent.toLower().split(u' ', Qt::SkipEmptyParts);
    // The set drops repeated words, and punctuation stays on its word: "mail," and "mail" do not
    // match.
    return QSet<QString>(pieces.begin(), pieces.end());
}
