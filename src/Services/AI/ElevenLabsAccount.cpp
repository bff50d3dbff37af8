/*
 * Reads the account's key, preferring the keychain over the copy in the state, and finds the
 * readable message in an error reply. Both helpers report absence through their result, an empty
 * string or nothing.
 */
#include "Services/AI/ElevenLabsAccount.h"

#include "Models/AppState.h"
#include "Core/SecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ElevenLabsAccount {

QString apiKey(SecretStore *secrets, const AppState *appState)
{
    QString key;
    if (secrets) {
        const SecretStore::Result read = secrets->read(QStringLiteral("elevenLabsKey"));
        // A missing item does not fall back to the state, so a key removed from the keychain is
        // not revived from memory.
        if (read.status == SecretStore::Status::ok)
            key = read.value;
        else if (read.status != SecretStore::Status::notFound && appState)
            key = appState->elevenLabsKey();
    } else if (appState) {
        key = appState->elevenLabsKey();
    }
    return key.trimmed();
}

QString missingKeyText()
{
    return QStringLiteral("No ElevenLabs API key configured. Add it in Settings > Rodaz.");
}

std::optional<QString> errorMessage(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue detail = document.object().value(QLatin1String("detail"));
    // toObject gives an empty object when detail is a text or absent, so this lookup needs no test
    // first.
    const QJsonValue message = detail.toObject().value(QLatin1String("message"));
    if (detail.isObject() && message.isString())
        return message.toString();
    if (detail.isString())
        return detail.toString();
    return std::nullopt;
}

} // namespace ElevenLabsAccount
