/*
 * Plays short named sounds without making the caller wait for the audio output. SoundService keeps
 * the list of available sounds on its own thread, while CuePlayer owns the effects on the sound
 * thread; the two talk only through queued calls and signals. The first request triggers a
 * one-time load, and play requests posted after it wait in the same queue until it has run.
 * Failures come back as signals and shrink the list, so later requests fall back to another sound
 * or stay silent.
 */
#include "Services/Dictation/SoundService.h"

#include "Core/Logging.h"
#include "Platform/SoundThread.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <utility>

namespace {

const QString kExtension = QStringLiteral("wav");

// A sound asked for while the output was still being opened, and started
// this much later, would confirm something the user did long ago: dropped.
constexpr qint64 kLateMs = 1000;

// Held weakly: when the replacement service is destroyed the pointer turns null, and shared()
// returns the built-in one again.
QPointer<SoundService> &sharedOverride()
{
    static QPointer<SoundService> service;
    return service;
}

// Resource paths need the qrc scheme: ":/sounds/tf_start.wav" becomes "qrc:/sounds/tf_start.wav".
// Other paths are taken as local files.
QUrl urlForFile(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + path);
    return QUrl::fromLocalFile(path);
}

} // namespace

// Opens the output and plays the sounds, on the sound thread: everything
// below runs there. Sounds are named by their file name without extension.
class CuePlayer : public QObject
{
    Q_OBJECT

public:
    // Emits prepared on both paths, after outputMissing when there is no device. Prepared means
    // the effects were created, not that they finished loading: a failed signal can still follow.
    void prepare(const QList<std::pair<QString, QUrl>> &sounds)
    {
        // Asking for the output is what waits for the sound server.
        if (QMediaDevices::defaultAudioOutput().isNull()) {
            Q_EMIT outputMissing();
            Q_EMIT prepared();
            return;
        }
        for (const auto &[name, url] : sounds) {
            auto *effect = new QSoundEffect(this);
            effect->setObjectName(name);
            // A file that exists but cannot be decoded turns up once loading ends.
            connect(effect, &QSoundEffect::statusChanged, this, [this, effect, name] {
                // Removing the name doubles as the test for a first report, so a repeated error
                // status neither deletes the effect twice nor emits failed again.
                if (effect->status() != QSoundEffect::Error || !m_effects.remove(name))
                    return;
                // Deferred, because this code runs inside a signal of the very effect being
                // deleted.
                effect->deleteLater();
                Q_EMIT failed(name);
            });
            effect->setSource(url);
            m_effects.insert(name, effect);
        }
        Q_EMIT prepared();
    }

    void play(const QString &name, const QElapsedTimer &asked)
    {
        QSoundEffect *effect = m_effects.value(name);
        // A name that failed to load or was never prepared yields null. With the limit of 1000 ms,
        // a request that waited 300 ms still plays and one that waited 1200 ms is dropped.
        if (!effect || asked.elapsed() > kLateMs)
            return;
        // Rewind: a sound that is still playing starts again from the beginning.
        effect->stop();
        effect->play();
        Q_EMIT started(name);
    }

Q_SIGNALS:
    void prepared();
    void outputMissing();
    void failed(const QString &name);
    void started(const QString &name);

private:
    QHash<QString, QSoundEffect *> m_effects;
};

// Both preload and cueFromRawValue walk this list, so a cue left out of it would be neither loaded
// nor recognised when its failure is reported.
const QList<SoundService::Cue> &SoundService::allCues()
{
    static const QList<Cue> cues = {Cue::start, Cue::stop,    Cue::mode,    Cue::error, Cue::success,
                                    Cue::fail,  Cue::minimize, Cue::restore, Cue::close, Cue::launch};
    return cues;
}

// Each string serves as file name, effect name and key for the way back from a failure, so it must
// be unique and match the file in the sound directory.
QString SoundService::rawValue(Cue cue)
{
    switch (cue) {
    case Cue::start: return QStringLiteral("tf_start");
    case Cue::stop: return QStringLiteral("tf_stop");
    case Cue::mode: return QStringLiteral("tf_mode");
    case Cue::error: return QStringLiteral("tf_error");
    case Cue::success: return QStringLiteral("tf_success");
    case Cue::fail: return QStringLiteral("tf_fail");
    case Cue::minimize: return QStringLiteral("tf_minimize");
    case Cue::restore: return QStringLiteral("tf_restore");
    case Cue::close: return QStringLiteral("tf_close");
    case Cue::launch: return QStringLiteral("tf_launch");
    }
    return {};
}

std::optional<SoundService::Cue> SoundService::cueFromRawValue(const QString &text)
{
    for (Cue cue : allCues()) {
        if (rawValue(cue) == text)
            return cue;
    }
    return std::nullopt;
}

SoundService *SoundService::shared()
{
    if (SoundService *service = sharedOverride())
        return service;
    static SoundService *builtIn = new SoundService(QStringLiteral(":/sounds"), QCoreApplication::instance());
    return builtIn;
}

void SoundService::setShared(SoundService *service)
{
    sharedOverride() = service;
}

SoundService::SoundService(const QString &directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
{
}

SoundService::~SoundService()
{
    // The player lives on the sound thread, so its deletion is left to that thread's event loop.
    if (m_player)
        m_player->deleteLater();
}

QString SoundService::filePath(const QString &name) const
{
    return m_directory + QLatin1Char('/') + name + QLatin1Char('.') + kExtension;
}

// Builds the list of names here and leaves opening the output and decoding to the sound thread, so
// the caller does not wait for either.
void SoundService::preload()
{
    if (m_didPreload)
        return;
    // Set first: a load that fails is never tried again.
    m_didPreload = true;
    registerTick();

    QList<std::pair<QString, QUrl>> sounds;
    for (const auto &tick : {m_startPlayer, m_stopPlayer}) {
        if (tick)
            sounds.append({*tick, urlForFile(filePath(*tick))});
    }
    for (Cue cue : allCues()) {
        const QString name = rawValue(cue);
        const QString path = filePath(name);
        // A missing file never enters m_ids, so hasSound returns false for its cue and play stays
        // silent.
        if (!QFileInfo::exists(path)) {
            qCInfo(lcSound).noquote() << QStringLiteral("[SoundService] missing %1.%2").arg(name, kExtension);
            continue;
        }
        m_ids.insert(cue, name);
        sounds.append({name, urlForFile(path)});
    }

    // Created without a parent, because a QObject that has one cannot be moved to another thread.
    m_player = new CuePlayer;
    m_player->moveToThread(SoundThread::thread());
    // Connected before prepare is posted, so not even its first signal is missed. The signals
    // cross threads and are delivered on the service's thread, which keeps m_ids and the tick
    // names to that thread.
    connect(m_player, &CuePlayer::started, this, &SoundService::played);
    connect(m_player, &CuePlayer::failed, this, &SoundService::soundFailed);
    connect(m_player, &CuePlayer::outputMissing, this, &SoundService::outputMissing);
    connect(m_player, &CuePlayer::prepared, this, &SoundService::prepared);
    QMetaObject::invokeMethod(
        m_player, [player = m_player, sounds] { player->prepare(sounds); }, Qt::QueuedConnection);
}

void SoundService::registerTick()
{
    m_startPlayer = preparedPlayer(QStringLiteral("ptt_start"));
    m_stopPlayer = preparedPlayer(QStringLiteral("ptt_stop"));
}

// Yields the name only if its file exists; an empty result makes playPrepared use the fallback
// cue.
std::optional<QString> SoundService::preparedPlayer(const QString &name)
{
    if (!QFileInfo::exists(filePath(name)))
        return std::nullopt;
    return name;
}

bool SoundService::hasSound(Cue cue) const
{
    return m_ids.contains(cue);
}

void SoundService::play(Cue cue)
{
    if (!m_didPreload)
        preload();
    const auto found = m_ids.constFind(cue);
    if (found != m_ids.cend())
        startSound(*found);
}

void SoundService::playStart()
{
    if (!m_didPreload)
        preload();
    playPrepared(m_startPlayer, Cue::start);
}

void SoundService::playStop()
{
    if (!m_didPreload)
        preload();
    playPrepared(m_stopPlayer, Cue::stop);
}

// When ptt_start is missing or has failed, playStart ends up playing tf_start, provided that one
// loaded.
void SoundService::playPrepared(const std::optional<QString> &player, Cue fallback)
{
    if (player)
        startSound(*player);
    else
        play(fallback);
}

void SoundService::startSound(const QString &name)
{
    if (m_outputMissing || !m_player)
        return;
    // The clock starts before the request is queued, so time spent behind a slow prepare counts
    // towards the lateness limit.
    QElapsedTimer asked;
    asked.start();
    QMetaObject::invokeMethod(
        m_player, [player = m_player, name, asked] { player->play(name, asked); }, Qt::QueuedConnection);
}

// Tick names are checked first, since they are no cues and cueFromRawValue would not find them. A
// failed cue leaves m_ids, so hasSound turns false and later requests for it do nothing.
void SoundService::soundFailed(const QString &name)
{
    if (m_startPlayer == name) {
        m_startPlayer.reset(); // silent: the start cue stands in
        return;
    }
    if (m_stopPlayer == name) {
        m_stopPlayer.reset();
        return;
    }
    const std::optional<Cue> cue = cueFromRawValue(name);
    if (!cue || !m_ids.remove(*cue))
        return;
    qCInfo(lcSound).noquote() << QStringLiteral("[SoundService] failed to register %1").arg(name);
}

void SoundService::outputMissing()
{
    if (m_outputMissing)
        return;
    // Never cleared again, so startSound returns early for the rest of this service's life. The
    // cues stay in m_ids, and hasSound goes on reporting them.
    m_outputMissing = true;
    qCInfo(lcSound).noquote() << QStringLiteral("[SoundService] No sound output: sounds are skipped");
}

#include "SoundService.moc"
