/*
 * Carries a script request from the user's intent to a parsed script, along with the errors that
 * can end it on the way. LLMServiceFactory picks the client; the clients describe their provider
 * and call ScriptClientSupport::generate, which builds the request and passes it to
 * ModelRequest::post. That checks transport, status, encoding and JSON in this order, then the
 * client's replyText takes the model's text out of the document and parseLLMResponse makes a
 * ScriptResponse of it. Each stage ends the chain by calling done with its own failure. Command
 * mode shares ModelRequest.
 */
#include "Services/AI/LLMService.h"

#include "Services/AI/AnthropicLLMService.h"
#include "Services/AI/GroqLLMService.h"
#include "Services/Net/HttpExchange.h"
#include "Services/AI/OpenAILLMService.h"
#include "Services/AI/OpenRouterLLMService.h"
#include "Services/AI/RodazPrompts.h"
#include "Services/AI/ScriptClientSupport.h"
#include "Services/Net/SecureURLSession.h"
#include "Core/StrictJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTextBoundaryFinder>

namespace {

// Limit for foreign text quoted in error descriptions, counted in characters as the user sees
// them, not in UTF-16 units.
constexpr int kShownCharacters = 200;

// For a reply body that cannot be read as JSON. Faults in the JSON the model itself wrote get the
// kind jsonDecoder in parseLLMResponse, so the two stay distinguishable.
PlatformError readerError(const QString &detail)
{
    return {PlatformError::Kind::jsonReader, StrictJson::notReadable(detail)};
}

} // namespace

// --- errors ----------------------------------------------------------------

LLMError::LLMError(Kind kind, const QString &label, int status, const QString &body)
    : m_kind(kind)
    , m_label(label)
    , m_status(status)
    , m_body(body)
{
}

LLMError LLMError::noAPIKey(const QString &label) { return LLMError(Kind::noAPIKey, label); }

// The whole body is kept and shortened only in description. The status can be -1, for a reply that
// was not HTTP.
LLMError LLMError::apiError(const QString &label, int status, const QString &body)
{
    return LLMError(Kind::apiError, label, status, body);
}

LLMError LLMError::invalidResponse(const QString &label) { return LLMError(Kind::invalidResponse, label); }

QString LLMError::description() const
{
    switch (m_kind) {
    case Kind::noAPIKey:
        return QStringLiteral("No API key configured for ") + m_label + QStringLiteral(". Add it in Settings > Rodaz.");
    case Kind::apiError:
        return m_label + QStringLiteral(" API error (") + QString::number(m_status) + QStringLiteral("): ")
            + ModelRequest::leadingCharacters(m_body, kShownCharacters);
    case Kind::invalidResponse:
        return m_label + QStringLiteral(" returned an unexpected response format.");
    }
    // Reached only by a value outside the enum, since the cases above all return.
    return QString();
}

LLMParseError::LLMParseError(Kind kind, const QString &text)
    : m_kind(kind)
    , m_text(text)
{
}

LLMParseError LLMParseError::invalidJSON(const QString &text) { return LLMParseError(Kind::invalidJSON, text); }

LLMParseError LLMParseError::missingFields() { return LLMParseError(Kind::missingFields, QString()); }

QString LLMParseError::description() const
{
    if (m_kind == Kind::missingFields)
        return QStringLiteral("LLM response missing required fields");
    return QStringLiteral("LLM returned invalid JSON: ") + ModelRequest::leadingCharacters(m_text, kShownCharacters);
}

QString LLMFailure::description() const
{
    // Works without a case per type because the alternatives all offer description(); an error
    // type added to the variant must do so too.
    return std::visit([](const auto &error) { return error.description(); }, m_error);
}

// Copies what the prompt text is built from. The key and the screenshot are left out on purpose of
// form: generate puts the key in a header, and userContent attaches the image beside the text.
LLMPrompts::UserMessageInput ScriptRequest::promptInput() const
{
    LLMPrompts::UserMessageInput input;
    input.intent = userIntent;
    input.installedApps = installedApps;
    input.errorContext = errorContext;
    input.previousScript = previousScript;
    input.attemptNumber = attemptNumber;
    input.screenContext = screenContext;
    input.conversationHistory = conversationHistory;
    return input;
}

// --- parser ----------------------------------------------------------------

ScriptResult parseLLMResponse(const QString &reply)
{
    // Models often wrap JSON in a Markdown fence. For a reply of three lines, "```json", the
    // object and "```", the first and last are dropped and the middle one remains.
    QString text = reply.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeFirst();
        // A reply that is a single fence line has nothing left after removeFirst, and removeLast
        // needs a list that is not empty.
        if (!lines.isEmpty())
            lines.removeLast();
        text = lines.join(QLatin1Char('\n')).trimmed();
    }

    // Cuts away prose around the object: in 'Sure: {"a":1} done' open is 6 and close is 12, so 7
    // characters from position 6 are parsed.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    // The error carries the reply as it came, before the fence was removed, so the description
    // shows what the model really wrote.
    if (open < 0 || close < 0 || close < open)
        return LLMParseError::invalidJSON(reply);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return PlatformError{PlatformError::Kind::jsonDecoder, StrictJson::notReadable(StrictJson::describe(parseError))};

    const QJsonObject object = document.object();
    QString scriptType, script, explanation;
    // The fields are checked in this order and the first one that fails is the one reported; the
    // pointers let a single loop fill three variables.
    for (const auto &[key, out] : {std::pair{QStringLiteral("scriptType"), &scriptType},
                                   std::pair{QStringLiteral("script"), &script},
                                   std::pair{QStringLiteral("explanation"), &explanation}}) {
        if (auto failure = StrictJson::requiredText(object, key, out))
            return PlatformError{PlatformError::Kind::jsonDecoder, *failure};
    }

    // The text must match a raw value of ScriptType; there is no default type, so an unknown one
    // is refused together with its name.
    const std::optional<ScriptType> type = fromRawValue<ScriptType>(scriptType);
    if (!type)
        return LLMParseError::invalidJSON(QStringLiteral("Unknown scriptType: ") + scriptType);
    return ScriptResponse{*type, script, explanation};
}

// --- shared request handling -------------------------------------------------

namespace ModelRequest {

QString leadingCharacters(const QString &text, int count)
{
    // A visible character takes at least one UTF-16 unit, so a text of no more than count units
    // cannot hold too many characters, and no finder is needed.
    if (text.size() <= count)
        return text;
    // Only the start of the text is read: a finder over a script of
    // megabytes would hold up the main thread for a log line. A boundary
    // before the end of the stretch read is one of the whole text too; the
    // stretch grows until it holds `count` characters.
    for (qsizetype part = qsizetype(count) * 4 + 64;; part *= 2) {
        // For count 200 the first stretch is 200 * 4 + 64 = 864 units, the next 1728. Once it
        // covers the text, the result is final whatever was counted.
        const bool whole = part >= text.size();
        const QString start = whole ? text : text.left(part);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, start);
        int seen = 0;
        while (seen < count && finder.toNextBoundary() >= 0)
            ++seen;
        // A negative position means the finder ran past the end before reaching count, so the text
        // is short enough to return whole.
        if (whole)
            return finder.position() < 0 ? text : text.left(finder.position());
        // The boundary must lie before the end of the stretch: the cut may have split a character,
        // and the end would then look like a boundary that the full text does not have.
        if (seen == count && finder.position() < start.size())
            return text.left(finder.position());
    }
}

// Counts characters as the user sees them, so an accent typed as a combining mark does not add
// one. Unlike leadingCharacters it walks the whole text, which costs time on long input.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Sends the post and calls done once per result, from whichever check fails first or from the end.
// The body text goes along even with a failure, except after a transport error, where it is empty.
void post(QNetworkAccessManager *manager, const Post &post, QObject *context, JsonCompletion done)
{
    HttpExchange::Request request;
    request.request = post.request;
    request.verb = "POST";
    request.body = post.body;
    request.timeout = post.timeout;
    request.maxReplyBytes = kMaxReplyBytes;
    const QString label = post.label;
    // Label and hook are copied out so that the callback does not refer to post, which belongs to
    // the caller.
    auto onResponse = post.onResponse;
    HttpExchange::send(manager, request, context, [label, onResponse, done](const HttpExchange::Result &result) {
        if (result.failed()) {
            const auto kind = result.failure == HttpExchange::Result::Failure::timedOut ? PlatformError::Kind::timedOut
                                                                                         : PlatformError::Kind::transport;
            done(PlatformError{kind, result.errorText}, QString());
            return;
        }
        const QString bodyText = HttpExchange::utf8OrEmpty(result.body);
        const int status = result.isHttp ? result.status : -1;
        // Runs before the status is judged, so the hook also sees error replies; after a transport
        // failure it is not called.
        if (onResponse)
            onResponse(status, bodyText);
        if (!result.isHttp || status < 200 || status > 299) {
            done(LLMError::apiError(label, status, bodyText), bodyText);
            return;
        }
        // utf8OrEmpty gives an empty text for bytes that are not UTF-8, so empty text from a body
        // with bytes means bad encoding. A truly empty body passes here and fails in the JSON
        // parser below.
        if (bodyText.isEmpty() && !result.body.isEmpty()) {
            done(readerError(QStringLiteral("the text is not valid UTF-8")), bodyText);
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(result.body, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            done(readerError(StrictJson::describe(parseError)), bodyText);
            return;
        }
        done(document, bodyText);
    });
}

// One element of another kind spoils the whole array: [{}, 5] gives nothing, not a list of one. An
// empty array gives an empty list, so callers must still test for that.
std::optional<QList<QJsonObject>> arrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

namespace {

// The first object of the array under key, all of whose elements are objects.
std::optional<QJsonObject> firstObjectUnder(const QJsonDocument &document, const char *key)
{
    if (!document.isObject())
        return std::nullopt;
    const auto objects = arrayOfObjects(document.object().value(QLatin1String(key)));
    if (!objects || objects->isEmpty())
        return std::nullopt;
    return objects->first();
}

std::optional<QString> textUnder(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A null or a number counts as absent, but an empty string is a text and is returned.
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

// Looks at the first choice alone. Without one, the undefined value makes isObject false, so both
// kinds of absence end in nothing.
std::optional<QJsonObject> firstChoiceMessage(const QJsonDocument &document)
{
    const std::optional<QJsonObject> choice = firstObjectUnder(document, "choices");
    const QJsonValue message = choice ? choice->value(QLatin1String("message")) : QJsonValue();
    return message.isObject() ? std::optional(message.toObject()) : std::nullopt;
}

std::optional<QString> chatMessageContent(const QJsonDocument &document)
{
    const std::optional<QJsonObject> message = firstChoiceMessage(document);
    return message ? textUnder(*message, "content") : std::nullopt;
}

// Reads the first block and does not search further: if that one has no "text", the caller reports
// an unexpected format.
std::optional<QString> firstContentBlockText(const QJsonDocument &document)
{
    const std::optional<QJsonObject> block = firstObjectUnder(document, "content");
    return block ? textUnder(*block, "text") : std::nullopt;
}

} // namespace ModelRequest

// --- the script clients' common flow -----------------------------------------

namespace ScriptClientSupport {
namespace {

QJsonValue userContent(const Client &client, const QString &userText, const std::optional<QString> &screenshot)
{
    // Without an image the content stays a plain string; with one it becomes an array of blocks.
    // Both fit in the QJsonValue that requestBody inserts unchanged.
    if (!client.attachesScreenshot || !screenshot)
        return userText;
    // The note is added only when an image really goes along, so the model is not told of a
    // screenshot it does not get.
    const QString text = userText + LLMPrompts::screenshotNote();
    if (client.format == Client::Format::anthropicMessages) {
        return QJsonArray{
            QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}},
            QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                        {QStringLiteral("source"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                     {QStringLiteral("media_type"), QStringLiteral("image/png")},
                                     {QStringLiteral("data"), *screenshot}}}},
        };
    }
    // The chat format takes the image as a URL, so the base64 data is wrapped in a data URL;
    // Anthropic's block above takes the bare data and names the media type separately.
    return QJsonArray{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                    {QStringLiteral("image_url"),
                     QJsonObject{{QStringLiteral("url"), QStringLiteral("data:image/png;base64,") + *screenshot}}}},
    };
}

QByteArray requestBody(const Client &client, const QJsonValue &content)
{
    const QString &system = LLMPrompts::rodazSystemPrompt();
    QJsonObject body;
    body.insert(QStringLiteral("model"), client.model);
    body.insert(QStringLiteral("max_tokens"), 2048);
    const QJsonObject user{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), content}};
    // The system prompt's place follows the format, as in userContent; temperature goes into the
    // chat body alone.
    if (client.format == Client::Format::anthropicMessages) {
        body.insert(QStringLiteral("system"), system);
        body.insert(QStringLiteral("messages"), QJsonArray{user});
    } else {
        const QJsonObject systemMessage{{QStringLiteral("role"), QStringLiteral("system")},
                                        {QStringLiteral("content"), system}};
        body.insert(QStringLiteral("messages"), QJsonArray{systemMessage, user});
        body.insert(QStringLiteral("temperature"), 0.2);
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

void generate(const Client &client, const ScriptRequest &request, std::chrono::milliseconds timeout,
              QObject *context, LLMService::Completion done)
{
    // Stops before the prompt is built or a request is made, so a missing key is reported as such
    // and not as a refusal by the provider.
    if (request.apiKey.isEmpty()) {
        HttpExchange::deliverLater(context, [done, label = client.label] { done(LLMError::noAPIKey(label)); });
        return;
    }

    QNetworkRequest networkRequest = SecureURLSession::request(client.url);
    if (client.format == Client::Format::anthropicMessages) {
        networkRequest.setRawHeader("x-api-key", request.apiKey.toUtf8());
        networkRequest.setRawHeader("anthropic-version", "2023-06-01");
    } else {
        networkRequest.setRawHeader("Authorization", "Bearer " + request.apiKey.toUtf8());
    }
    networkRequest.setRawHeader("Content-Type", "application/json");

    const QJsonValue content = userContent(client, LLMPrompts::userMessage(request.promptInput()), request.screenshotBase64);

    ModelRequest::Post post;
    post.label = client.label;
    post.request = networkRequest;
    post.body = requestBody(client, content);
    post.timeout = timeout;
    // Passes the client's hook through, so it gets status and body of error replies too.
    post.onResponse = client.onResponse;
    // The callback copies label, reader and done because client and request are references that
    // need not outlive this call.
    ModelRequest::post(SecureURLSession::shared(), post, context,
                       [label = client.label, replyText = client.replyText, done](
                           const LLMResult<QJsonDocument> &result, const QString &bodyText) {
                           if (!result.ok()) {
                               done(result.error());
                               return;
                           }
                           const std::optional<QString> text = replyText(result.value(), bodyText);
                           if (!text) {
                               done(LLMError::invalidResponse(label));
                               return;
                           }
                           // Receiving a text is not yet success: the parser returns either the
                           // script or its own failure, and done gets both through the same type.
                           done(parseLLMResponse(*text));
                       });
}

} // namespace ScriptClientSupport

// --- factory -------------------------------------------------------------------

namespace LLMServiceFactory {

// Returns a new service owned by the caller. OpenRouter's is the one that takes appState, so the
// state must stay alive as that service requires.
std::unique_ptr<LLMService> service(LLMProvider provider, AppState *appState)
{
    switch (provider) {
    case LLMProvider::groq: return std::make_unique<GroqLLMService>();
    case LLMProvider::openai: return std::make_unique<OpenAILLMService>();
    case LLMProvider::anthropic: return std::make_unique<AnthropicLLMService>();
    case LLMProvider::openrouter: return std::make_unique<OpenRouterLLMService>(appState);
    }
    // Covers a value outside the cases: a provider added to the enum but not to the switch would
    // be served by Groq's client.
    return std::make_unique<GroqLLMService>();
}

} // namespace LLMServiceFactory
