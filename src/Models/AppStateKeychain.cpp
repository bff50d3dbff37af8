// The shared state's API keys in the keychain: read at start (and moved out of
// the settings file where an older version left them), written on every
// change, and the notice when no keychain answers.
#include "Models/AppState.h"

#include "Core/ApiKeyCleaning.h"
#include "Core/Logging.h"
#include "Core/SecretStore.h"

#include <QPointer>

// Reads one API key from the keychain, cleaned as a typed key is (a stored
// line break would break every request). A key still lying in the settings
// file (from an older version) is moved into the keychain; it leaves the file
// only once the keychain has confirmed the write.
QString AppState::loadKey(const QString &name)
{
    const CleanedApiKey key = cleanApiKey(readKey(name));
    if (!key.isAccepted())
        qCInfo(lcState).noquote() << QStringLiteral("[AppState] The stored %1 is not usable: %2").arg(name, key.error);
    return key.key;
}

QString AppState::readKey(const QString &name)
{
    const SecretStore::Result read = m_secrets->read(name);
    if (read.status == SecretStore::Status::ok)
        return read.value;
    if (read.status == SecretStore::Status::unavailable)
        noteKeychainUnavailable(read.errorText);
    else if (read.status == SecretStore::Status::failed)
        qCInfo(lcState).noquote() << QStringLiteral("[AppState] Could not read %1 from the keychain: %2")
                                         .arg(name, read.errorText);

    const QString stored = m_settings->value(name).toString();
    const QString legacy = cleanApiKey(stored).key;
    if (legacy.isEmpty() || read.status != SecretStore::Status::notFound)
        return stored;

    QPointer<AppState> self(this);
    m_secrets->write(name, legacy, [self, name](const SecretStore::Result &result) {
        if (!self)
            return;
        if (result.status == SecretStore::Status::ok) {
            self->m_settings->remove(name);
            self->m_settings->sync();
            qCInfo(lcState).noquote() << QStringLiteral("[AppState] Moved %1 into the keychain").arg(name);
        } else if (result.status == SecretStore::Status::unavailable) {
            self->noteKeychainUnavailable(result.errorText);
        } else {
            qCInfo(lcState).noquote()
                << QStringLiteral("[AppState] Could not move %1 into the keychain: %2").arg(name, result.errorText);
        }
    });
    return legacy;
}

void AppState::storeKey(const QString &name, const QString &value)
{
    // A copy an older version left in the settings file is the key the user
    // has just cleared or replaced: it must not come back at the next start.
    if (m_settings->contains(name)) {
        m_settings->remove(name);
        m_settings->sync();
    }
    QPointer<AppState> self(this);
    m_secrets->write(name, value, [self, name](const SecretStore::Result &result) {
        if (!self || result.status == SecretStore::Status::ok)
            return;
        if (result.status == SecretStore::Status::unavailable)
            self->noteKeychainUnavailable(result.errorText);
        else
            qCInfo(lcState).noquote()
                << QStringLiteral("[AppState] Could not save %1 in the keychain: %2").arg(name, result.errorText);
    });
}

void AppState::noteKeychainUnavailable(const QString &reason)
{
    if (!m_keychainAvailable)
        return;
    m_keychainAvailable = false;
    qCInfo(lcState).noquote() << QStringLiteral("[AppState] No keychain answers (%1); API keys stay in memory for this session")
                                     .arg(reason);
    m_keychainError = tr("No keychain service is running, so your API keys cannot be saved. "
                         "They work until Orvel quits.");
    Q_EMIT keychainErrorChanged();
}
