#pragma once

#include "Services/AI/Voice.h"
#include "Services/AI/VoiceListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class AppState;
class SecretStore;

// The voices the user can pick for spoken feedback: the ElevenLabs account's
// own and the service's ready-made ones, fetched with the user's key, or a
// fixed list of the built-in voices when nothing could be fetched. One
// instance lives on the main thread; observers hear only of real changes.
class VoiceCatalogService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY loadErrorChanged)
    Q_PROPERTY(VoiceListModel *customVoices READ customVoiceModel CONSTANT)
    Q_PROPERTY(VoiceListModel *premadeVoices READ premadeVoiceModel CONSTANT)
    Q_PROPERTY(VoiceListModel *builtInVoices READ builtInVoiceModel CONSTANT)

public:
    // appState: the in-memory key when the keychain cannot be read;
    // secrets: where the ElevenLabs key is read at each load. Both must
    // outlive the catalog.
    VoiceCatalogService(AppState *appState, SecretStore *secrets, QObject *parent = nullptr);

    // Fetches the list unless one is outstanding, or (without force) the
    // list was fetched with the same key and is not empty. Returns at once.
    Q_INVOKABLE void load(bool force);

    // The account's voices first, then the built-in voices it does not list,
    // so these stay to choose from once a key is entered.
    const QList<Voice> &voices() const { return m_voices; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> loadError() const { return m_loadError; }
    // The account's own voices (cloned, generated, ...) and its ready-made
    // ones, in list order; then the built-in voices the account does not
    // list (all of them while no list was fetched).
    QList<Voice> customVoices() const;
    QList<Voice> premadeVoices() const;
    QList<Voice> builtInVoices() const;
    VoiceListModel *customVoiceModel() { return &m_customModel; }
    VoiceListModel *premadeVoiceModel() { return &m_premadeModel; }
    VoiceListModel *builtInVoiceModel() { return &m_builtInModel; }

    // The built-in voices, in their fixed order.
    static const QList<Voice> &fallbackVoices();

    // How long the request may wait for the service (12 seconds).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

Q_SIGNALS:
    void voicesChanged();
    void isLoadingChanged();
    void loadErrorChanged();

private:
    void succeed(const QList<Voice> &voices, const QString &key);
    void fail(const QString &text);
    void setVoices(const QList<Voice> &voices, qsizetype accountVoiceCount);
    void setIsLoading(bool value);
    void setLoadError(const std::optional<QString> &value);
    QString loadErrorText() const { return m_loadError.value_or(QString()); }

    QPointer<AppState> m_appState;
    SecretStore *m_secrets;
    QList<Voice> m_voices;
    qsizetype m_accountVoiceCount = 0; // how many of m_voices the account gave
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_loadedForKey;
    VoiceListModel m_customModel;
    VoiceListModel m_premadeModel;
    VoiceListModel m_builtInModel;
    std::chrono::milliseconds m_timeout{12000};
};
