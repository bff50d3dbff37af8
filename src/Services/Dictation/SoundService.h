#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class CuePlayer;

// Orvel's short sound cues and the two push-to-talk ticks. Every caller plays
// through the one shared instance (SoundService::shared()); a test or a tool
// may put another one (a fake) in its place with setShared().
//
// Sounds load once, at preload() or at the first play, and stay loaded for
// the life of the process. A cue whose file is missing or unreadable stays
// silent after one log line at loading; a missing push-to-talk tick is
// replaced by the start or stop cue. Nothing is reported to callers.
//
// The sound output is opened and played on the sound thread (SoundThread),
// never here: a call returns at once whatever the sound server does. Without
// a sound output every sound is skipped, after one log line; a sound asked
// for while the output is still being opened plays once it is open, unless
// that took so long that it would come too late to mean anything.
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
    // The sound thread found no sound output: every sound is skipped.
    bool isOutputMissing() const { return m_outputMissing; }

Q_SIGNALS:
    // A sound began on the output: the file name without extension
    // ("tf_launch", "ptt_start").
    void played(const QString &name);
    // The sound thread has opened the output and loaded the sounds, or found
    // that there is no output.
    void prepared();

private:
    void registerTick();
    std::optional<QString> preparedPlayer(const QString &name);
    void playPrepared(const std::optional<QString> &player, Cue fallback);
    void startSound(const QString &name);
    void soundFailed(const QString &name);
    void outputMissing();
    QString filePath(const QString &name) const;

    QString m_directory;
    // Cue -> the sound's file name; a cue missing here plays nothing.
    QHash<Cue, QString> m_ids;
    std::optional<QString> m_startPlayer;
    std::optional<QString> m_stopPlayer;
    bool m_didPreload = false;
    bool m_outputMissing = false;
    // Lives on the sound thread; deleted there.
    CuePlayer *m_player = nullptr;
};
