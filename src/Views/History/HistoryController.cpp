/*
 * Feeds the history page from the store and the kept recordings and carries out what the user does
 * there. Actions go to the store, the recordings or the coordinator, not to the list models;
 * change signals from the store and the recordings run the reload methods, which refill the models
 * that m_rows joins into one list. Those three objects are held weakly and can be missing, so they
 * are tested before use. Deletes, reports and a confirmed clear empty the failure text before
 * their work and set it again if the store refuses.
 */
#include "Views/History/HistoryController.h"

#include "Models/ModelStore.h"
#include "Platform/Clipboard.h"
#include "Services/AI/OSControlService.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazTaskHistory.h"

#include <QTimer>

HistoryController::HistoryController(QObject *parent)
    : QObject(parent)
    , captureScreen([] { return OSControlService::captureScreen(); })
    , currentOSContext([] { return OSControlService::currentOSContext(); })
{
    // Nothing left to clear (deleted elsewhere meanwhile): the question goes.
    connect(this, &HistoryController::contentChanged, this, [this] {
        // If the lists empty after confirmClearAll has lowered the flag, this call does nothing,
        // so the pending signal is not sent twice.
        if (isEmpty())
            cancelClearAll();
    });
}

HistoryController::~HistoryController() = default;

// Defined here because QPointer casts down from QObject to give its pointer, which needs the
// complete type; the header only forward-declares it.
ModelStore *HistoryController::store() const { return m_store; }

void HistoryController::setStore(ModelStore *store)
{
    if (m_store == store)
        return;
    // The earlier store may live on; without this its changes would still trigger reloads here.
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_store = store;
    if (store) {
        m_storeConnections.append(
            connect(store, &ModelStore::transcriptsChanged, this, &HistoryController::reloadTranscripts));
        m_storeConnections.append(
            connect(store, &ModelStore::rodazLogsChanged, this, &HistoryController::reloadRodazLogs));
    }
    // Runs for a null store too, which empties the transcripts and the Rodaz runs.
    reload();
    Q_EMIT storeChanged();
}

KeptRecordings *HistoryController::keptRecordings() const { return m_keptRecordings; }

void HistoryController::setKeptRecordings(KeptRecordings *recordings)
{
    if (m_keptRecordings == recordings)
        return;
    disconnect(m_keptConnection);
    m_keptRecordings = recordings;
    if (recordings)
        m_keptConnection = connect(recordings, &KeptRecordings::changed, this, &HistoryController::reloadKeptRecordings);
    reloadKeptRecordings();
    Q_EMIT keptRecordingsChanged();
}

void HistoryController::transcribeKept(const QString &id)
{
    if (m_keptRecordings)
        m_keptRecordings->transcribe(id);
}

void HistoryController::discardKept(const QString &id)
{
    if (m_keptRecordings)
        m_keptRecordings->discard(id);
}

void HistoryController::reloadKeptRecordings()
{
    // The signal stands for a change between empty and not empty, not for each edit: going from 1
    // recording to 0 sends it, from 3 to 2 does not. The other two reload methods follow the same
    // rule.
    const bool had = hasKeptRecordings();
    m_keptList.reload(m_keptRecordings, today());
    if (had != hasKeptRecordings())
        Q_EMIT contentChanged();
}

RodazCoordinator *HistoryController::coordinator() const { return m_coordinator; }

void HistoryController::setCoordinator(RodazCoordinator *coordinator)
{
    if (m_coordinator == coordinator)
        return;
    m_coordinator = coordinator;
    Q_EMIT coordinatorChanged();
}

QWindow *HistoryController::window() const { return m_window; }

void HistoryController::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    Q_EMIT windowChanged();
}

// While no day is set, the date is read anew on each call, so a reload after midnight groups by
// the new day.
QDate HistoryController::today() const { return m_today.value_or(QDate::currentDate()); }

void HistoryController::setToday(const QDate &today)
{
    // An unset day equals no date, so setting even the current date counts as a change and pins it
    // from then on.
    if (m_today == today)
        return;
    m_today = today;
    // The Rodaz runs are left out because their list is filled without a date.
    reloadTranscripts();
    reloadKeptRecordings();
    Q_EMIT todayChanged();
}

void HistoryController::setShowRodazLogs(bool show)
{
    if (m_showRodazLogs == show)
        return;
    m_showRodazLogs = show;
    // The rows change before the signals go out, so a handler already sees the new list.
    // contentChanged follows because showsRodazSection depends on the flag and notifies through
    // it.
    m_rows.setShowsRodaz(show);
    Q_EMIT showRodazLogsChanged();
    Q_EMIT contentChanged();
}

QString HistoryController::rodazToggleText() const
{
    return m_showRodazLogs ? QStringLiteral("Hide Rodaz") : QStringLiteral("Show Rodaz");
}

void HistoryController::toggleRodazLogs() { setShowRodazLogs(!m_showRodazLogs); }

void HistoryController::requestClearAll()
{
    // Hidden Rodaz runs still count as content: isEmpty() looks at the lists, not at whether the
    // section is shown.
    if (m_clearAllPending || isEmpty())
        return;
    m_clearAllPending = true;
    Q_EMIT clearAllPendingChanged();
}

void HistoryController::cancelClearAll()
{
    if (!m_clearAllPending)
        return;
    m_clearAllPending = false;
    Q_EMIT clearAllPendingChanged();
}

void HistoryController::confirmClearAll()
{
    if (!m_clearAllPending)
        return;
    // Lowered before the deleting starts, so a second confirmation arriving meanwhile returns at
    // the test above.
    m_clearAllPending = false;
    Q_EMIT clearAllPendingChanged();
    setFailure(QString());
    // One transaction and one reload, however long the history.
    const bool cleared = m_store && m_store->removeAll();
    // What Rodaz remembers of the runs goes with them: the memory sent with
    // its next requests and the task history its repairs learn from.
    if (m_coordinator) {
        m_coordinator->forgetHistory();
    } else {
        RodazMemory::forget();
        RodazTaskHistory::forget();
    }
    // The recordings listed as not transcribed go too (one being sent again
    // right now stays, and becomes a transcript or stays kept).
    if (m_keptRecordings) {
        for (const KeptRecording &recording : m_keptRecordings->list())
            m_keptRecordings->discard(recording.id);
    }
    // Reports on the store alone, and last, so that a failure there does not keep Rodaz's memory
    // and the recordings from being cleared. A missing store counts as a failure.
    if (!cleared)
        setFailure(tr("The history could not be cleared."));
}

void HistoryController::copyTranscript(const QString &id)
{
    // Searches the groups already loaded, not the store; an id that is not found leaves the
    // clipboard as it was.
    for (const HistoryRules::DayGroup &group : m_transcripts.groups()) {
        for (const Transcript &transcript : group.transcripts) {
            if (transcript.id == QUuid::fromString(id)) {
                Clipboard &clipboard = m_clipboard ? *m_clipboard : Clipboard::shared();
                clipboard.setText(transcript.text);
                return;
            }
        }
    }
}

void HistoryController::deleteTranscript(const QString &id)
{
    // Emptying the text first makes a repeated failure visible: the same message twice in a row
    // would otherwise count as no change in setFailure and send no signal.
    setFailure(QString());
    if (!m_store || !m_store->removeTranscript(QUuid::fromString(id)))
        setFailure(tr("The transcript could not be deleted."));
}

void HistoryController::deleteRodazLog(const QString &id)
{
    setFailure(QString());
    if (!m_store || !m_store->removeRodazLog(QUuid::fromString(id)))
        setFailure(tr("The Rodaz run could not be deleted."));
}

void HistoryController::rerun(const QString &id)
{
    // findLog returns a copy, so the intent stays valid below even if a handler of the signal
    // makes the list reload.
    const std::optional<RodazLog> log = findLog(id);
    if (!log)
        return;
    Q_EMIT rerunRequested(log->userIntent);
    if (m_coordinator)
        m_coordinator->handleTranscript(log->userIntent);
}

void HistoryController::reportNotWorking(const QString &id)
{
    setFailure(QString());
    std::optional<RodazLog> log = findLog(id);
    if (!log || !m_store) {
        setFailure(tr("The report could not be saved in the history."));
        return;
    }
    // Both flags are needed: statusLabel tests success first and would go on saying "Success" if
    // only the report were marked. Together they also make canReport false, so the run is not
    // offered for a second report.
    log->wasUserReported = true;
    log->succeeded = false;
    log->errorMessage = QString::fromLatin1(kReportErrorMessage);
    // A failed save does not stop the report: the coordinator hears of it
    // either way, and the page says the row could not be marked.
    if (!m_store->update(*log))
        setFailure(tr("The report could not be saved in the history."));

    // The screenshot is taken as the screen is: hiding the window for it
    // made the window manager put it back somewhere else.
    finishReport(*log);
}

void HistoryController::finishReport(const RodazLog &log)
{
    // Either function may be unset. A failed capture reaches the coordinator as an empty optional,
    // while the signal, which has no such state, carries an empty byte array.
    const std::optional<QByteArray> screenshot = captureScreen ? captureScreen() : std::nullopt;
    const QString osContext = currentOSContext ? currentOSContext() : QString();
    Q_EMIT falseSuccessReported(log.userIntent, log.script, log.scriptType, screenshot.value_or(QByteArray()),
                                osContext);
    // The coordinator retries the command the user clicked, not whatever ran last.
    if (m_coordinator) {
        m_coordinator->handleFalseSuccess(screenshot, osContext, log.script,
                                          RodazCoordinator::ReportedCommand{log.userIntent, log.script, log.scriptType});
    }
}

void HistoryController::setFailure(const QString &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

void HistoryController::reload()
{
    reloadTranscripts();
    reloadRodazLogs();
    reloadKeptRecordings();
}

void HistoryController::reloadTranscripts()
{
    const bool had = hasTranscripts();
    m_transcripts.setGroups(m_store ? HistoryRules::groupByDay(m_store->transcripts(), today())
                                    : QList<HistoryRules::DayGroup>());
    if (had != hasTranscripts())
        Q_EMIT contentChanged();
}

void HistoryController::reloadRodazLogs()
{
    const bool had = hasRodazLogs();
    m_rodazLogs.setLogs(m_store ? m_store->rodazLogs() : QList<RodazLog>());
    if (had != hasRodazLogs())
        Q_EMIT contentChanged();
}

std::optional<RodazLog> HistoryController::findLog(const QString &id) const
{
    // Text that is not a valid id parses to the null id, which normally matches no run and so ends
    // as no result.
    const QUuid uuid = QUuid::fromString(id);
    for (const RodazLog &log : m_rodazLogs.logs()) {
        if (log.id == uuid)
            return log;
    }
    return std::nullopt;
}
