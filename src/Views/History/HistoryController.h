#pragma once

#include "Views/History/HistoryListModel.h"
#include "Views/History/KeptRecordingListModel.h"
#include "Views/History/RodazLogListModel.h"
#include "Views/History/TranscriptListModel.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class Clipboard;
class KeptRecordings;
class ModelStore;
class RodazCoordinator;

// The history page's state and actions: the live lists of transcripts (by
// day) and Rodaz runs from the store, the Rodaz section's Hide/Show, "Clear
// all" behind a confirmation, copy and delete, re-run and "Not working".
// Main thread only.
class HistoryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ModelStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(RodazCoordinator *coordinator READ coordinator WRITE setCoordinator NOTIFY coordinatorChanged)
    // The window that is moved out of the way while the report's screenshot is taken.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // The day "Today" stands for; the current date unless set.
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY todayChanged)
    Q_PROPERTY(TranscriptListModel *transcripts READ transcripts CONSTANT)
    Q_PROPERTY(RodazLogListModel *rodazLogs READ rodazLogs CONSTANT)
    // What the page lists: the Rodaz runs while shown, then the transcripts.
    Q_PROPERTY(HistoryListModel *rows READ rows CONSTANT)
    // Recordings whose transcription failed, to transcribe again or discard.
    Q_PROPERTY(KeptRecordings *keptRecordings READ keptRecordings WRITE setKeptRecordings NOTIFY keptRecordingsChanged)
    Q_PROPERTY(KeptRecordingListModel *keptList READ keptList CONSTANT)
    Q_PROPERTY(bool hasKeptRecordings READ hasKeptRecordings NOTIFY contentChanged)
    Q_PROPERTY(bool showRodazLogs READ showRodazLogs WRITE setShowRodazLogs NOTIFY showRodazLogsChanged)
    Q_PROPERTY(bool hasTranscripts READ hasTranscripts NOTIFY contentChanged)
    Q_PROPERTY(bool hasRodazLogs READ hasRodazLogs NOTIFY contentChanged)
    // Both lists empty: the page shows the illustration instead of a list.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)
    Q_PROPERTY(bool showsRodazSection READ showsRodazSection NOTIFY contentChanged)
    Q_PROPERTY(QString rodazToggleText READ rodazToggleText NOTIFY showRodazLogsChanged)
    // "Clear all" was pressed and waits for the user's answer.
    Q_PROPERTY(bool clearAllPending READ clearAllPending NOTIFY clearAllPendingChanged)
    // What the last delete, report or "Clear all" could not do, in the
    // user's words; empty when it did all it said. The next action clears it.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    static constexpr auto kReportErrorMessage = "User reported: task didn't actually work";

    explicit HistoryController(QObject *parent = nullptr);
    ~HistoryController() override;

    ModelStore *store() const;
    void setStore(ModelStore *store);
    RodazCoordinator *coordinator() const;
    void setCoordinator(RodazCoordinator *coordinator);
    QWindow *window() const;
    void setWindow(QWindow *window);
    QDate today() const;
    void setToday(const QDate &today);

    TranscriptListModel *transcripts() { return &m_transcripts; }
    RodazLogListModel *rodazLogs() { return &m_rodazLogs; }
    HistoryListModel *rows() { return &m_rows; }
    KeptRecordings *keptRecordings() const;
    void setKeptRecordings(KeptRecordings *recordings);
    KeptRecordingListModel *keptList() { return &m_keptList; }
    bool hasKeptRecordings() const { return m_keptList.rowCount() > 0; }

    bool showRodazLogs() const { return m_showRodazLogs; }
    void setShowRodazLogs(bool show);
    bool hasTranscripts() const { return m_transcripts.rowCount() > 0; }
    bool hasRodazLogs() const { return m_rodazLogs.rowCount() > 0; }
    bool isEmpty() const { return !hasTranscripts() && !hasRodazLogs() && !hasKeptRecordings(); }
    bool showsRodazSection() const { return m_showRodazLogs && hasRodazLogs(); }
    QString rodazToggleText() const;
    bool clearAllPending() const { return m_clearAllPending; }
    QString failure() const { return m_failure; }

    // Test seams: the screen capture, the desktop description and the
    // clipboard.
    std::function<std::optional<QByteArray>()> captureScreen;
    std::function<QString()> currentOSContext;
    void setClipboard(Clipboard *clipboard) { m_clipboard = clipboard; }

    Q_INVOKABLE void toggleRodazLogs();
    Q_INVOKABLE void requestClearAll();
    Q_INVOKABLE void cancelClearAll();
    Q_INVOKABLE void confirmClearAll();
    Q_INVOKABLE void copyTranscript(const QString &id);
    Q_INVOKABLE void deleteTranscript(const QString &id);
    Q_INVOKABLE void deleteRodazLog(const QString &id);
    Q_INVOKABLE void rerun(const QString &id);
    // A kept recording: sent again (its text becomes a transcript), or deleted.
    Q_INVOKABLE void transcribeKept(const QString &id);
    Q_INVOKABLE void discardKept(const QString &id);
    Q_INVOKABLE void reportNotWorking(const QString &id);
    // Reads both lists from the store again (with a new "today").
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void storeChanged();
    void coordinatorChanged();
    void keptRecordingsChanged();
    void windowChanged();
    void todayChanged();
    void showRodazLogsChanged();
    void contentChanged();
    void clearAllPendingChanged();
    void failureChanged();
    // The request text of a run to run again (handed to the coordinator too).
    void rerunRequested(const QString &userIntent);
    // A run the user says did not work (handed to the coordinator too): the
    // clicked record's command, script and script type, the screenshot
    // (empty when it failed) taken with the window hidden, and the desktop
    // description.
    void falseSuccessReported(const QString &userIntent, const QString &script, const QString &scriptType,
                              const QByteArray &screenshot, const QString &osContext);

private:
    void reloadTranscripts();
    void reloadRodazLogs();
    void reloadKeptRecordings();
    std::optional<RodazLog> findLog(const QString &id) const;
    void finishReport(const RodazLog &log);
    void setFailure(const QString &failure);

    QPointer<ModelStore> m_store;
    QPointer<RodazCoordinator> m_coordinator;
    QPointer<QWindow> m_window;
    std::optional<QDate> m_today;
    TranscriptListModel m_transcripts;
    RodazLogListModel m_rodazLogs;
    HistoryListModel m_rows{&m_rodazLogs, &m_transcripts};
    KeptRecordingListModel m_keptList;
    QPointer<KeptRecordings> m_keptRecordings;
    QMetaObject::Connection m_keptConnection;
    bool m_showRodazLogs = true;
    bool m_clearAllPending = false;
    QString m_failure;
    Clipboard *m_clipboard = nullptr;
    QList<QMetaObject::Connection> m_storeConnections;
};
