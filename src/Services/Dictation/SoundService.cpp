#include "Services/Dictation/SoundService.h"

#include "Core/Logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

const QString kExtension = QStringLiteral("wav");

QPointer<SoundService> &sharedOverride()
{
    static QPointer<SoundService> service;
    return service;
}

QUrl urlForFile(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + path);
    return QUrl::fromLocalFile(path);
}

bool isUsable(const QSoundEffect *effect)
{
    return effect && effect->status() != QSoundEffect::Error;
}

} // namespace

const QList<SoundService::Cue> &SoundService::allCues()
{
    static const QList<Cue> cues = {Cue::start, Cue::stop,    Cue::mode,    Cue::error, Cue::success,
                                    Cue::fail,  Cue::minimize, Cue::restore, Cue::close, Cue::launch};
    return cues;
}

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

SoundService::~SoundService() = default;

QString SoundService::filePath(const QString &name) const
{
    return m_directory + QLatin1Char('/') + name + QLatin1Char('.') + kExtension;
}

void SoundService::preload()
{
    if (m_didPreload)
        return;
    // Set first: a load that fails is never tried again.
    m_didPreload = true;
    registerTick();

    for (Cue cue : allCues()) {
        const QString name = rawValue(cue);
        const QString path = filePath(name);
        if (!QFileInfo::exists(path)) {
            qCInfo(lcSound).noquote() << QStringLiteral("[SoundService] missing %1.%2").arg(name, kExtension);
            continue;
        }
        auto *effect = new QSoundEffect(this);
        effect->setObjectName(name);
        // A file that exists but cannot be decoded turns up once loading ends.
        connect(effect, &QSoundEffect::statusChanged, this, [this, effect, cue, name] {
            if (effect->status() != QSoundEffect::Error || !m_ids.contains(cue))
                return;
            qCInfo(lcSound).noquote() << QStringLiteral("[SoundService] failed to register %1").arg(name);
            m_ids.remove(cue);
            effect->deleteLater();
        });
        effect->setSource(urlForFile(path));
        m_ids.insert(cue, effect);
    }
}

void SoundService::registerTick()
{
    m_startPlayer = preparedPlayer(QStringLiteral("ptt_start"));
    m_stopPlayer = preparedPlayer(QStringLiteral("ptt_stop"));
}

QSoundEffect *SoundService::preparedPlayer(const QString &name)
{
    const QString path = filePath(name);
    if (!QFileInfo::exists(path))
        return nullptr;
    auto *player = new QSoundEffect(this);
    player->setObjectName(name);
    player->setSource(urlForFile(path));
    return player;
}

bool SoundService::hasSound(Cue cue) const
{
    return isUsable(m_ids.value(cue));
}

void SoundService::play(Cue cue)
{
    if (!m_didPreload)
        preload();
    if (QSoundEffect *effect = m_ids.value(cue))
        startEffect(effect, rawValue(cue));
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

void SoundService::playPrepared(QSoundEffect *player, Cue fallback)
{
    if (isUsable(player))
        startEffect(player, player->objectName());
    else
        play(fallback);
}

void SoundService::startEffect(QSoundEffect *effect, const QString &name)
{
    // Rewind: a sound that is still playing starts again from the beginning.
    effect->stop();
    effect->play();
    Q_EMIT played(name);
}
