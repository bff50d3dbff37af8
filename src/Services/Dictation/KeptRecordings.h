#pragma once

#include "Models/TranscriptionLanguage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppState;
class ModelStore;

// One recording whose transcription failed, in whole or in part.
struct KeptRecording {
    QString id;
    QDateTime createdAt;
    double durationSeconds = 0;
    QString reason;   // why it was not transcribed, in the user's words
    bool partial = false; // part of it was transcribed (and typed) at the time
    TranscriptionLanguage language = TranscriptionLanguage::auto_;
};

// Recordings whose transcription failed, kept so the user can transcribe
// them again once the cause is fixed: a WAV file and a small JSON
// description each, in a folder of the data folder that only the owner can
// read. Bounded: at most kMaxCount, none older than kMaxAgeDays; the oldest
// go first. A recording leaves when it is transcribed or discarded.
//
// Transcribing again sends the whole recording as one request; its text is
// saved as a transcript in History. The request belongs to this object, which
// lives as long as the application. Main thread only.
class KeptRecordings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    static constexpr int kMaxCount = 20;
    static constexpr int kMaxAgeDays = 7;

    // folder: where the recordings live; by default "kept-recordings" in
    // the application's data folder.
    explicit KeptRecordings(QObject *parent = nullptr, const QString &folder = {});
    ~KeptRecordings() override;

    QString folder() const { return m_folder; }
    // The clock the age bound is read with (tests move it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    void setAppState(AppState *state);
    void setModelStore(ModelStore *store);

    // How long a WAV recording lasts, read from its header and data; nothing
    // when it is not a WAV file.
    static std::optional<double> audioSeconds(const QByteArray &wav);

    // Keeps a recording; the id, or nothing when it could not be written.
    std::optional<QString> keep(const QByteArray &wav, const QString &reason, bool partial,
                                TranscriptionLanguage language, double durationSeconds);
    // Newest first, after dropping what is out of bounds.
    QList<KeptRecording> list();
    bool contains(const QString &id) const;
    bool discard(const QString &id);
    // Drops recordings older than the age bound and beyond the count bound.
    void prune();

    // Sends the recording again with the current keys and saves its text
    // as a transcript; the recording then goes. A failure keeps it, with
    // the new reason.
    void transcribe(const QString &id);
    bool isTranscribing(const QString &id) const { return m_busy.contains(id); }

Q_SIGNALS:
    // The list, a reason or a busy mark changed.
    void changed();
    void transcribed(const QString &id, const QString &text);
    void transcriptionFailed(const QString &id, const QString &reason);

private:
    QString wavPath(const QString &id) const;
    QString infoPath(const QString &id) const;
    std::optional<KeptRecording> read(const QString &id) const;
    bool writeInfo(const KeptRecording &recording) const;
    void remove(const QString &id);
    void finishTranscription(const QString &id, bool ok, const QString &text, const QString &reason);

    QString m_folder;
    QPointer<AppState> m_state;
    QPointer<ModelStore> m_store;
    QSet<QString> m_busy;
};
