#pragma once

#include "Models/RodazLog.h"
#include "Models/Transcript.h"

#include <QObject>
#include <QString>

// The local store of transcripts and Rodaz logs (SQLite, bound statements
// only). Used on the main thread.
class ModelStore : public QObject
{
    Q_OBJECT

public:
    explicit ModelStore(QObject *parent = nullptr);
    ~ModelStore() override;

    // The default location: <app data>/store.sqlite.
    static QString defaultPath();

    // Opens (creating when needed) the store; false with a reason otherwise.
    // The file and its folder are created readable by their owner only.
    bool open(const QString &path, QString *error);
    bool isOpen() const;

    // The schema the store was written with, recorded in the file so that a
    // later version can migrate it.
    static constexpr int kSchemaVersion = 1;
    int schemaVersion() const;

    bool insert(const Transcript &transcript);
    bool insert(const RodazLog &log);
    // The record with this id, in whatever case the id is stored; false
    // when no record was changed or removed (none has that id, or the
    // store failed).
    bool update(const RodazLog &log);
    bool removeTranscript(const QUuid &id);
    bool removeRodazLog(const QUuid &id);
    // Every transcript and every Rodaz log, in one transaction: both or
    // neither. Each list announces its change once.
    bool removeAll();

    // Newest first.
    QList<Transcript> transcripts() const;
    QList<RodazLog> rodazLogs() const;

Q_SIGNALS:
    void transcriptsChanged();
    void rodazLogsChanged();

private:
    // The number of rows the statement changed; -1 when it failed.
    int exec(const QString &sql, const QVariantList &values) const;

    QString m_connection;
};
