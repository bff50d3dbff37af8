/*
 * Turns a script request into an HTTP call to a language model and the model's reply into a
 * ScriptResult. generate refuses an empty key, builds headers and body for the client's wire
 * format and hands them to ModelRequest::post, which reduces the exchange to a JSON document or an
 * error. The client's replyText then picks the model's text out of that document, and
 * parseLLMResponse reads the script from it. Failures travel as values through the same completion
 * as successes. The factory at the end chooses the client for a provider.
 */
#include "Services/LLMService.h"

#include "Services/AnthropicLLMService.h"
#include "Services/GroqLLMService.h"
#include "Services/HttpExchange.h"
#include "Services/OpenAILLMService.h"
#include "Services/OpenRouterLLMService.h"
#include "Services/RodazPrompts.h"
#include "Services/ScriptClientSupport.h"
#include "Services/SecureURLSession.h"
#include "Services/StrictJson.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

// Upper limit on how much of a server body or model reply is quoted in an error message, counted
// in visible characters rather than UTF-16 units.
constexpr int kShownCharacters = 200;

PlatformError readerError(const QString &detail)
{
    // The jsonReader kind marks trouble with the HTTP reply itself; parseLLMResponse uses
    // jsonDecoder for trouble inside the text the model wrote.
    return {PlatformError::Kind::jsonReader, StrictJson::notReadable(detail)};
}

// Runs done on the next turn of the event loop, unless context goes first.
void deliverLater(QObject *context, std::function<void()> done)
{
    // Without a context the application object becomes the receiver, so the pending call is then
    // tied to the application's lifetime.
    QObject *receiver = context ? context : QCoreApplication::instance();
    QTimer::singleShot(0, receiver, std::move(done));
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

LLMError LLMError::apiError(const QString &label, int status, const QString &body)
{
    return LLMError(Kind::apiError, label, status, body);
}

LLMError LLMError::invalidResponse(const QString &label) { return LLMError(Kind::invalidResponse, label); }

QString LLMError::description() const
{
    // There is no default label, so compilers can warn when a new Kind has no message; the return
    // after the switch only serves values outside the enum.
    switch (m_kind) {
    case Kind::noAPIKey:
        return QStringLiteral("No API key configured for ") + m_label + QStringLiteral(". Add it in Settings > Rodaz.");
    case Kind::apiError:
        return m_label + QStringLiteral(" API error (") + QString::number(m_status) + QStringLiteral("): ")
            + ModelRequest::leadingCharacters(m_body, kShownCharacters);
    case Kind::invalidResponse:
        return m_label + QStringLiteral(" returned an unexpected response format.");
    }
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
    // The generic lambda is instantiated for each alternative of the variant, so a new error type
    // must offer description() before it can be added.
    return std::visit([](const auto &error) { return error.description(); }, m_error);
}

// --- parser ----------------------------------------------------------------

ScriptResult parseLLMResponse(const QString &reply)
{
    // Drops a Markdown fence by removing the first line, language tag included, and the last line.
    // A reply of "```json", "{...}" and "```" on three lines is left with the middle one.
    QString text = reply.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeFirst();
        // A fence without a line break leaves the list empty after removeFirst, and removeLast
        // must not be called on an empty list.
        if (!lines.isEmpty())
            lines.removeLast();
        text = lines.join(QLatin1Char('\n')).trimmed();
    }

    // Takes everything from the first opening brace to the last closing one, so prose around the
    // object is tolerated. For `Sure: {"a":1} done` open is 6 and close is 12, which gives 7
    // characters.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    // The order check matters: for "} {" close is 0 and open is 2, and the resulting length of -1
    // would make mid() take the rest of the text. The error quotes the untouched reply, not the
    // text with its fence removed.
    if (open < 0 || close < 0 || close < open)
        return LLMParseError::invalidJSON(reply);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return PlatformError{PlatformError::Kind::jsonDecoder, StrictJson::notReadable(StrictJson::describe(parseError))};

    const QJsonObject object = document.object();
    QString scriptType, script, explanation;
    // Each key is paired with the variable that receives it. The fields are checked in this order
    // and the first failure ends the parse, so a reply lacking several of them reports just one.
    for (const auto &[key, out] : {std::pair{QStringLiteral("scriptType"), &scriptType},
                                   std::pair{QStringLiteral("script"), &script},
                                   std::pair{QStringLiteral("explanation"), &explanation}}) {
        if (auto failure = StrictJson::requiredText(object, key, out))
            return PlatformError{PlatformError::Kind::jsonDecoder, *failure};
    }

    // A scriptType that is present but matches no enum value is refused here, so a ScriptResponse
    // carries a known type.
    const std::optional<ScriptType> type = fromRawValue<ScriptType>(scriptType);
    if (!type)
        return LLMParseError::invalidJSON(QStringLiteral("Unknown scriptType: ") + scriptType);
    return ScriptResponse{*type, script, explanation};
}

// --- shared request handling -------------------------------------------------

namespace ModelRequest {

QString leadingCharacters(const QString &text, int count)
{
    // size() counts UTF-16 units, which are never fewer than the graphemes, so a text this short
    // needs no boundary search.
    if (text.size() <= count)
        return text;
    // Cutting at grapheme boundaries keeps surrogate pairs and combining marks whole. With count 2
    // and an "e" plus combining accent followed by "ab", the boundaries are 2 and 3, so three
    // units are returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0)
        ++seen;
    // A negative position means the text ran out before count was reached. Two emoji of two units
    // each with count 3 get here: the boundaries are 2 and 4, then -1, and the whole text is
    // returned.
    return finder.position() < 0 ? text : text.left(finder.position());
}

int characterCount(const QString &text)
{
    // The finder starts at 0 and each successful step ends one grapheme, so the number of steps is
    // the number of characters. An empty text has no step and gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Sends the body and reports through done exactly one of a document or an error. The checks run
// from the outside in: exchange failure, HTTP status, text encoding, then JSON. The body text goes
// along with each outcome except an exchange failure, which passes an empty string.
void post(QNetworkAccessManager *manager, const Post &post, QObject *context, JsonCompletion done)
{
    HttpExchange::Request request;
    request.request = post.request;
    request.verb = "POST";
    request.body = post.body;
    request.timeout = post.timeout;
    request.maxReplyBytes = kMaxReplyBytes;
    // The label and hook are copied because the reply arrives after this function has returned,
    // when the caller's Post may be gone.
    const QString label = post.label;
    auto onResponse = post.onResponse;
    HttpExchange::send(manager, request, context, [label, onResponse, done](const HttpExchange::Result &result) {
        if (result.failed()) {
            // Only a time-out keeps a kind of its own; other failures, an oversized reply among
            // them, become transport and are told apart by their text.
            const auto kind = result.failure == HttpExchange::Result::Failure::timedOut ? PlatformError::Kind::timedOut
                                                                                         : PlatformError::Kind::transport;
            done(PlatformError{kind, result.errorText}, QString());
            return;
        }
        const QString bodyText = HttpExchange::utf8OrEmpty(result.body);
        const int status = result.isHttp ? result.status : -1;
        // Runs before the status check, so the hook also sees error statuses such as 429, and -1
        // for an answer that was not HTTP. It is not called when the exchange failed.
        if (onResponse)
            onResponse(status, bodyText);
        if (!result.isHttp || status < 200 || status > 299) {
            done(LLMError::apiError(label, status, bodyText), bodyText);
            return;
        }
        // utf8OrEmpty returns an empty text both for an empty body and for invalid bytes; looking
        // at the raw body separates the two. An empty body goes on and fails in the JSON parser
        // instead.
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

std::optional<QJsonObject> firstChoiceMessage(const QJsonDocument &document)
{
    // Reading ahead of the isObject check does no harm, because object() yields an empty object
    // for a document of another shape.
    const QJsonValue choices = document.object().value(QLatin1String("choices"));
    if (!document.isObject() || !choices.isArray())
        return std::nullopt;
    const QJsonArray array = choices.toArray();
    if (array.isEmpty())
        return std::nullopt;
    // Every choice has to be an object although only the first is used, so one malformed entry
    // rejects the whole reply.
    for (const QJsonValue &choice : array) {
        if (!choice.isObject())
            return std::nullopt;
    }
    const QJsonValue message = array.first().toObject().value(QLatin1String("message"));
    if (!message.isObject())
        return std::nullopt;
    return message.toObject();
}

std::optional<QString> chatMessageContent(const QJsonDocument &document)
{
    const std::optional<QJsonObject> message = firstChoiceMessage(document);
    if (!message)
        return std::nullopt;
    const QJsonValue content = message->value(QLatin1String("content"));
    // A null or structured content gives no value, which generate's completion would report as an
    // invalid response. An empty string counts as text and is passed on.
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

// Counterpart of chatMessageContent for replies whose top level holds a list of content blocks.
// Every block must be an object, but only the first one's text is read.
std::optional<QString> firstContentBlockText(const QJsonDocument &document)
{
    const QJsonValue content = document.object().value(QLatin1String("content"));
    if (!document.isObject() || !content.isArray())
        return std::nullopt;
    const QJsonArray blocks = content.toArray();
    if (blocks.isEmpty())
        return std::nullopt;
    for (const QJsonValue &block : blocks) {
        if (!block.isObject())
            return std::nullopt;
    }
    const QJsonValue text = blocks.first().toObject().value(QLatin1String("text"));
    if (!text.isString())
        return std::nullopt;
    return text.toString();
}

} // namespace ModelRequest

// --- the script clients' common flow -----------------------------------------

namespace ScriptClientSupport {
namespace {

QJsonValue userContent(const Client &client, const QString &userText, const std::optional<QString> &screenshot)
{
    // Without an image the content stays a plain string. The screenshot note is added further
    // down, so the model is told of a screenshot only when one is attached.
    if (!client.attachesScreenshot || !screenshot)
        return userText;
    const QString text = userText + LLMPrompts::screenshotNote();
    // The two formats carry the same image differently: here as bare base64 with a separate media
    // type, below as a data URL. Both declare PNG, so the screenshot must already be
    // base64-encoded PNG data.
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
    // A reply cut off at this limit can lose its closing brace, and then surfaces as a JSON error
    // from parseLLMResponse.
    body.insert(QStringLiteral("max_tokens"), 2048);
    const QJsonObject user{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), content}};
    // The Anthropic format takes the system prompt as a top-level field, while the chat format
    // expects it as the first message, ahead of the user's. Temperature is set for the chat format
    // only.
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
    // Even this early refusal is delivered through the event loop, so done never runs before
    // generate has returned and callers meet one order of events.
    if (request.apiKey.isEmpty()) {
        deliverLater(context, [done, label = client.label] { done(LLMError::noAPIKey(label)); });
        return;
    }

    QNetworkRequest networkRequest = SecureURLSession::request(client.url);
    // The format decides the authentication too: a key header plus an API version for Anthropic, a
    // bearer token for the rest.
    if (client.format == Client::Format::anthropicMessages) {
        networkRequest.setRawHeader("x-api-key", request.apiKey.toUtf8());
        networkRequest.setRawHeader("anthropic-version", "2023-06-01");
    } else {
        networkRequest.setRawHeader("Authorization", "Bearer " + request.apiKey.toUtf8());
    }
    networkRequest.setRawHeader("Content-Type", "application/json");

    LLMPrompts::UserMessageInput input;
    input.intent = request.userIntent;
    input.installedApps = request.installedApps;
    input.errorContext = request.errorContext;
    input.previousScript = request.previousScript;
    input.attemptNumber = request.attemptNumber;
    input.screenContext = request.screenContext;
    input.conversationHistory = request.conversationHistory;
    const QJsonValue content = userContent(client, LLMPrompts::userMessage(input), request.screenshotBase64);

    ModelRequest::Post post;
    post.label = client.label;
    post.request = networkRequest;
    post.body = requestBody(client, content);
    post.timeout = timeout;
    post.onResponse = client.onResponse;
    // The callback holds copies of the label, replyText and done, since client is only a reference
    // and need not outlive the call.
    ModelRequest::post(SecureURLSession::shared(), post, context,
                       [label = client.label, replyText = client.replyText, done](
                           const LLMResult<QJsonDocument> &result, const QString &bodyText) {
                           if (!result.ok()) {
                               done(result.error());
                               return;
                           }
                           // replyText gets the raw body as well as the document; no value from it
                           // means the JSON was readable but not shaped as this client expects.
                           const std::optional<QString> text = replyText(result.value(), bodyText);
                           if (!text) {
                               done(LLMError::invalidResponse(label));
                               return;
                           }
                           done(parseLLMResponse(*text));
                       });
}

} // namespace ScriptClientSupport

// --- factory -------------------------------------------------------------------

namespace LLMServiceFactory {

// Each call builds a new client that the caller owns. Only the OpenRouter client receives
// appState, so the pointer is unused for the other providers.
std::unique_ptr<LLMService> service(LLMProvider provider, AppState *appState)
{
    switch (provider) {
    case LLMProvider::groq: return std::make_unique<GroqLLMService>();
    case LLMProvider::openai: return std::make_unique<OpenAILLMService>();
    case LLMProvider::anthropic: return std::make_unique<AnthropicLLMService>();
    case LLMProvider::openrouter: return std::make_unique<OpenRouterLLMService>(appState);
    }
    return std::make_unique<GroqLLMService>();
}

} // namespace LLMServiceFactory
