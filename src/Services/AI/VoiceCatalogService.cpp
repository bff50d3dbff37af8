/*
 * Fetches the account's voices and keeps them in one list together with the built-in voices the
 * account does not have. load() sends the request, decodeVoices() checks the reply, and either
 * succeed() or fail() ends the attempt. Both can pass a list to setVoices(), which splits it among
 * three models. The list holds the account's voices first and the built-in ones after them, and
 * the stored account count marks the border. The loading flag admits one request at a time.
 */
#include "Services/AI/VoiceCatalogService.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/AI/ElevenLabsAccount.h"
#include "Services/Net/Endpoints.h"
#include "Services/Net/HttpExchange.h"
#include "Services/Net/SecureURLSession.h"
#include "Core/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <variant>

namespace {

// The list in the service's reply, or the decoding failure's text.
std::variant<QList<Voice>, QString> decodeVoices(const QByteArray &body)
{
    // An empty result from a non-empty body means the bytes were not valid UTF-8. An empty body
    // passes this test and is turned down by the JSON parser instead.
    if (HttpExchange::utf8OrEmpty(body).isEmpty() && !body.isEmpty())
        return StrictJson::notReadable(QStringLiteral("the text is not valid UTF-8"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return StrictJson::notReadable(StrictJson::describe(parseError));
    if (!document.isObject())
        return StrictJson::notReadable(QStringLiteral("expected an object"));
    const QJsonValue list = document.object().value(QLatin1String("voices"));
    // A missing key and an explicit null give the same error, while an empty array is a valid
    // answer that yields an empty list.
    if (list.isUndefined() || list.isNull())
        return StrictJson::missing(QStringLiteral("no value for key \"voices\""));
    if (!list.isArray())
        return StrictJson::notReadable(QStringLiteral("expected an array for key \"voices\""));

    QList<Voice> voices;
    // Decoding is all or nothing: one entry that is not an object or fails a field check rejects
    // the whole reply, so a partial list is never shown.
    for (const QJsonValue &entry : list.toArray()) {
        if (!entry.isObject())
            return StrictJson::notReadable(QStringLiteral("expected an object in \"voices\""));
        const QJsonObject object = entry.toObject();
        Voice voice;
        std::optional<QString> category;
        if (auto failure = StrictJson::requiredText(object, QStringLiteral("voice_id"), &voice.id))
            return *failure;
        if (auto failure = StrictJson::requiredText(object, QStringLiteral("name"), &voice.name))
            return *failure;
        if (auto failure = StrictJson::optionalText(object, QStringLiteral("category"), &category))
            return *failure;
        if (auto failure = StrictJson::optionalText(object, QStringLiteral("description"), &voice.descriptionText))
            return *failure;
        // A voice without a category is taken as ready-made, so isCustom() is false for it.
        voice.category = category.value_or(QStringLiteral("premade"));
        voices.append(voice);
    }
    return voices;
}

} // namespace

VoiceCatalogService::VoiceCatalogService(AppState *appState, SecretStore *secrets, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_secrets(secrets)
{
}

const QList<Voice> &VoiceCatalogService::fallbackVoices()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order of the rows is the order in which the voices are listed.
    static const QList<Voice> voices = [] {
        struct Row {
            TTSVoice voice;
            const char *name;
            const char *description;
        };
        const Row rows[] = {
            {TTSVoice::sarah, "Sarah", "Mature, reassuring, confident"},
            {TTSVoice::roger, "Roger", "Laid-back, casual, resonant"},
            {TTSVoice::charlie, "Charlie", "Deep, confident, energetic"},
            {TTSVoice::alice, "Alice", "Clear, engaging educator"},
            {TTSVoice::george, "George", "Warm, captivating storyteller"},
            {TTSVoice::river, "River", "Relaxed, neutral, informative"},
            {TTSVoice::cobalt, "Cobalt", "Professional Indian voice"},
            {TTSVoice::falcon, "Falcon", "Energetic Indian voice"},
            {TTSVoice::granite, "Granite", "Realistic Indian voice"},
            {TTSVoice::harbor, "Harbor", "High quality American male"},
            {TTSVoice::indigo, "Indigo", "Professional Indian female"},
            {TTSVoice::juniper, "Juniper", "Bollywood, lush, excellent"},
            {TTSVoice::kestrel, "Kestrel", "Custom cloned voice"},
            {TTSVoice::lumen, "Lumen", "Custom cloned voice"},
            {TTSVoice::meadow, "Meadow", "Custom cloned voice"},
            {TTSVoice::nimbus, "Nimbus", "Custom cloned voice"},
        };
        QList<Voice> list;
        for (const Row &row : rows) {
            // The id comes from the enum's raw value, and succeed() compares it with the ids of
            // the account's voices to avoid listing a voice twice.
            list.append(Voice{rawValue(row.voice), QString::fromLatin1(row.name),
                              isCustom(row.voice) ? QStringLiteral("cloned") : QStringLiteral("premade"),
                              QString::fromLatin1(row.description)});
        }
        return list;
    }();
    return voices;
}

QList<Voice> VoiceCatalogService::customVoices() const { return m_customModel.voices(); }

QList<Voice> VoiceCatalogService::premadeVoices() const { return m_premadeModel.voices(); }

QList<Voice> VoiceCatalogService::builtInVoices() const { return m_builtInModel.voices(); }

void VoiceCatalogService::load(bool force)
{
    // Checked before the key is read too: reading the keychain may run the
    // event loop.
    if (m_isLoading)
        return;
    const QString key = ElevenLabsAccount::apiKey(m_secrets, m_appState);
    // Another load may have started while the key was being read; without this second test two
    // requests would run at once.
    if (m_isLoading)
        return;
    // A finished load is reused only for the same key and only if it brought account voices. After
    // an empty account list or a change of key, even an unforced call asks the service again.
    if (!force && m_loadedForKey == key && m_accountVoiceCount > 0)
        return;
    if (key.isEmpty()) {
        fail(ElevenLabsAccount::missingKeyText());
        return;
    }

    // The flag goes up before the request is sent, so a load() called from a slot of these signals
    // returns early. The error of the previous attempt is cleared at the same time.
    setIsLoading(true);
    setLoadError(std::nullopt);

    HttpExchange::Request request;
    request.request = SecureURLSession::request(Endpoints::url(Endpoints::Service::elevenLabs, QStringLiteral("/v1/voices")));
    request.request.setRawHeader("xi-api-key", key.toUtf8());
    request.timeout = m_timeout;
    request.maxReplyBytes = kMaxReplyBytes;
    // The key is captured so that succeed() records the one this request was made with, even if
    // the stored key changes before the reply arrives.
    HttpExchange::send(SecureURLSession::shared(), request, this, [this, key](const HttpExchange::Result &result) {
        if (result.failed()) {
            fail(result.errorText);
        } else if (!result.isHttp) {
            fail(QStringLiteral("No response from ElevenLabs"));
        } else if (result.status != 200) {
            fail(ElevenLabsAccount::errorMessage(result.body).value_or(QStringLiteral("HTTP %1").arg(result.status)));
        } else {
            auto decoded = decodeVoices(result.body);
            if (auto *voices = std::get_if<QList<Voice>>(&decoded))
                succeed(*voices, key);
            else
                fail(std::get<QString>(decoded));
        }
    });
}

void VoiceCatalogService::succeed(const QList<Voice> &voices, const QString &key)
{
    // The account's own entry wins over a built-in voice with the same id. If the account lists 5
    // voices and 3 of the 16 built-in ones are among them, the other 13 are appended, giving 18
    // voices with the border at 5.
    QList<Voice> shown = voices;
    for (const Voice &builtIn : fallbackVoices()) {
        const bool listed = std::any_of(voices.cbegin(), voices.cend(),
                                        [&builtIn](const Voice &voice) { return voice.id == builtIn.id; });
        if (!listed)
            shown.append(builtIn);
    }
    // The list and its key are stored before the loading flag drops, so a slot on isLoadingChanged
    // sees the finished state. A load() called from voicesChanged is still held off by the flag.
    setVoices(shown, voices.size());
    m_loadedForKey = key;
    setIsLoading(false);
    const auto custom = std::count_if(voices.cbegin(), voices.cend(), [](const Voice &voice) { return voice.isCustom(); });
    qCInfo(lcAI).noquote() << QStringLiteral("[VoiceCatalog] loaded %1 voices (%2 custom)").arg(voices.size()).arg(custom);
}

void VoiceCatalogService::fail(const QString &text)
{
    // When no key is set, the flag was never raised and this call does nothing.
    setIsLoading(false);
    setLoadError(text);
    // A list from an earlier load survives a failed refresh. Only an empty one is replaced by the
    // built-in voices, with an account count of 0, so the next load() does not take them for a
    // finished load.
    if (m_voices.isEmpty())
        setVoices(fallbackVoices(), 0);
    qCInfo(lcAI).noquote() << QStringLiteral("[VoiceCatalog] load failed: %1").arg(text);
}

// The count must lie between 0 and the size of the list, because it is used to cut the list in
// two.
void VoiceCatalogService::setVoices(const QList<Voice> &voices, qsizetype accountVoiceCount)
{
    // The count is compared as well because the same list can be divided differently: the built-in
    // voices shown after a failure have count 0, but an account listing exactly those voices would
    // have count 16.
    if (voices == m_voices && accountVoiceCount == m_accountVoiceCount)
        return;
    m_voices = voices;
    m_accountVoiceCount = accountVoiceCount;
    // The account's own voices and its ready-made ones; the built-in voices
    // it does not list are none of the user's, whatever their kind.
    QList<Voice> custom, premade;
    for (const Voice &voice : voices.first(accountVoiceCount))
        (voice.isCustom() ? custom : premade).append(voice);
    m_customModel.setVoices(custom);
    m_premadeModel.setVoices(premade);
    m_builtInModel.setVoices(voices.sliced(accountVoiceCount));
    // Announced only after all three models are filled, so a listener never finds the new list
    // beside old models.
    Q_EMIT voicesChanged();
}

// The value is stored before the signal, so slots read the new state, and setting the same value
// again emits nothing.
void VoiceCatalogService::setIsLoading(bool value)
{
    if (value == m_isLoading)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void VoiceCatalogService::setLoadError(const std::optional<QString> &value)
{
    // An absent error and an empty error text count as different values here.
    if (value == m_loadError)
        return;
    m_loadError = value;
    Q_EMIT loadErrorChanged();
}
