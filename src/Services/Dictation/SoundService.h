#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QSoundEffect;

// Orvel's short sound cues and the two push-to-talk ticks. Every caller plays
// through the one shared instance (SoundService::shared()); a test or a tool
// may put another one (a fake) in its place with setShared().
//
// Sounds load once, at preload() or at the first play, and stay loaded for
// the life of the process. A cue whose file is missing or unreadable stays
// silent after one log line at loading; a missing push-to-talk tick is
// replaced by the start or stop cue. Nothing is reported to callers.
// Main thread only.
class SoundService : public QObject
{
    Q_OBJECT

public:
    enum class Cue { start, stop, mode, error, success, fail, minimize, restore, close, launch };
    Q_ENUM(Cue)

    // Every cue, in table order.
    static const QList<Cue> &allCues();
    // The cue's sound file name without its extension ("tf_start", ...).
    static QString rawValue(Cue cue);
    // Exactly one of the ten raw values, or none.
    static std::optional<Cue> cueFromRawValue(const QString &text);

    static SoundService *shared();
    // Plays through `service` from now on; nullptr returns to the built-in
    // instance. The caller keeps ownership.
    static void setShared(SoundService *service);

    // directory: where the WAV files are; by default the ones built into Orvel.
    explicit SoundService(const QString &directory = QStringLiteral(":/sounds"), QObject *parent = nullptr);
    ~SoundService() override;

    // Loads every sound once; later calls return at once, also after a
    // failed first load.
    virtual void preload();
    virtual void play(Cue cue);
    // The push-to-talk ticks (key down; release and Escape). A tick still
    // sounding starts again from its beginning.
    virtual void playStart();
    virtual void playStop();

    bool isPreloaded() const { return m_didPreload; }
    // Whether the cue has a sound that loaded (or is still loading).
    bool hasSound(Cue cue) const;

Q_SIGNALS:
    // A sound began: the file name without extension ("tf_launch", "ptt_start").
    void played(const QString &name);

private:
    void registerTick();
    QSoundEffect *preparedPlayer(const QString &name);
    void playPrepared(QSoundEffect *player, Cue fallback);
    void startEffect(QSoundEffect *effect, const QString &name);
    QString filePath(const QString &name) const;

    QString m_directory;
    QHash<Cue, QSoundEffect *> m_ids;
    QSoundEffect *m_startPlayer = nullptr;
    QSoundEffect *m_stopPlayer = nullptr;
    bool m_didPreload = false;
};
