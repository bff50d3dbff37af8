#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class AppState;
class SecretStore;

// What the text-to-speech service and the voice catalog share about the
// ElevenLabs account: its key and the way it words its errors.
namespace ElevenLabsAccount {

// The key from the keychain item "elevenLabsKey", trimmed. When the keychain
// cannot be read, the key the state holds in memory (it keeps keys there
// when no keychain answers); a missing item is an empty key.
QString apiKey(SecretStore *secrets, const AppState *appState);

// The text for an empty key.
QString missingKeyText();

// The service's error text in a reply body: "detail" as an object with a
// text "message", else "detail" as a text; nothing otherwise.
std::optional<QString> errorMessage(const QByteArray &body);

} // namespace ElevenLabsAccount
