#pragma once

#include "Core/SecretStore.h"

// API keys in the desktop keychain through the Secret Service (QtKeychain),
// under the service name "Orvel".
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service = QStringLiteral("Orvel"));

    Result read(const QString &name) override;
    void write(const QString &name, const QString &value, Completion done) override;

private:
    QString m_service;
};
