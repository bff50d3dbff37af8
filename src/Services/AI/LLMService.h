#pragma once

#include "Models/Enums.h"
#include "Services/AI/RodazPrompts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AppState;
class QNetworkAccessManager;
class QObject;

// A script the model wrote, ready for approval and execution.
struct ScriptResponse {
    ScriptType scriptType = ScriptType::shellScript;
    QString script;      // exactly as the model wrote it
    QString explanation; // one or two sentences for the approval step

    friend bool operator==(const ScriptResponse &, const ScriptResponse &) = default;
};

// Failures of the model clients that the user reads as they are.
class LLMError
{
public:
    enum class Kind { noAPIKey, apiError, invalidResponse };

    static LLMError noAPIKey(const QString &label);
    // status is -1 when no HTTP response arrived; the body is kept whole.
    static LLMError apiError(const QString &label, int status, const QString &body);
    static LLMError invalidResponse(const QString &label);

    Kind kind() const { return m_kind; }
    QString label() const { return m_label; }
    int status() const { return m_status; }
    QString body() const { return m_body; }
    QString description() const;

private:
    LLMError(Kind kind, const QString &label, int status = -1, const QString &body = QString());
    Kind m_kind;
    QString m_label;
    int m_status;
    QString m_body;
};

// Failures of turning the model's text into a ScriptResponse.
class LLMParseError
{
public:
    enum class Kind { invalidJSON, missingFields };

    static LLMParseError invalidJSON(const QString &text);
    static LLMParseError missingFields();

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    QString description() const;

private:
    LLMParseError(Kind kind, const QString &text);
    Kind m_kind;
    QString m_text;
};

// Failures reported in the words of the layer that met them: the network
// (no connection, a time-out, a reply too large to read), the JSON reader of
// a reply body, or the strict decoding of the reply object.
struct PlatformError {
    enum class Kind { transport, timedOut, jsonReader, jsonDecoder };
    Kind kind = Kind::transport;
    QString text;

    QString description() const { return text; }
};

// Any failure of a model request.
class LLMFailure
{
public:
    LLMFailure(const LLMError &error) : m_error(error) {}
    LLMFailure(const LLMParseError &error) : m_error(error) {}
    LLMFailure(const PlatformError &error) : m_error(error) {}

    const LLMError *llmError() const { return std::get_if<LLMError>(&m_error); }
    const LLMParseError *parseError() const { return std::get_if<LLMParseError>(&m_error); }
    const PlatformError *platformError() const { return std::get_if<PlatformError>(&m_error); }
    // The user-facing sentence.
    QString description() const;

private:
    std::variant<LLMError, LLMParseError, PlatformError> m_error;
};

// A value or the failure that stood in its way.
template <typename T> class LLMResult
{
public:
    LLMResult(T value) : m_value(std::move(value)) {}
    LLMResult(LLMFailure failure) : m_failure(std::move(failure)) {}
    LLMResult(const LLMError &error) : m_failure(error) {}
    LLMResult(const LLMParseError &error) : m_failure(error) {}
    LLMResult(const PlatformError &error) : m_failure(error) {}

    bool ok() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    const LLMFailure &error() const { return *m_failure; }

private:
    std::optional<T> m_value;
    std::optional<LLMFailure> m_failure;
};

using ScriptResult = LLMResult<ScriptResponse>;

// Turns the model's reply text into a ScriptResponse: tolerates a Markdown
// fence around the whole reply and prose around the object, then decodes the
// span from the first "{" to the last "}" strictly.
ScriptResult parseLLMResponse(const QString &reply);

// What one script request is about.
struct ScriptRequest {
    QString apiKey;        // empty fails at once with noAPIKey
    QString userIntent;    // the spoken command
    QStringList installedApps;
    std::optional<QString> errorContext;   // error of the previous attempt
    std::optional<QString> previousScript; // script of the previous attempt
    int attemptNumber = 1;
    std::optional<QString> screenContext;   // text description of the OS state
    std::optional<QString> screenshotBase64; // PNG, Base64
    std::optional<QString> conversationHistory;

    // The parts the user text of the request is built from.
    LLMPrompts::UserMessageInput promptInput() const;
};

// A model provider that writes Rodaz scripts. A call sends exactly one HTTP
// request and never retries; clients keep no state between calls, so calls
// may overlap. Call on the main thread; done runs there exactly once, unless
// context (when given) is destroyed first, which aborts the request.
class LLMService
{
public:
    using Completion = std::function<void(const ScriptResult &)>;

    virtual ~LLMService() = default;
    virtual void generateScript(const ScriptRequest &request, QObject *context, Completion done) = 0;

    // How long a request may wait for the provider (30 seconds).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    std::chrono::milliseconds m_timeout{30000};
};

namespace LLMServiceFactory {
// A new client for the provider. The OpenRouter client sends the model the
// state holds (selectedOpenRouterModel).
std::unique_ptr<LLMService> service(LLMProvider provider, AppState *appState);
} // namespace LLMServiceFactory

// The shared handling of one request to a model provider, used by the script
// clients and by command-mode completion.
namespace ModelRequest {

// Replies larger than this are abandoned: a real reply (at most 2,048 tokens
// of output) is a few kilobytes.
inline constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

struct Post {
    QString label;            // the provider's name in errors
    QNetworkRequest request;  // URL and headers set, in sending order
    QByteArray body;
    std::chrono::milliseconds timeout{30000};
    // Called with the status (-1 without HTTP) and the body text before the
    // status is judged.
    std::function<void(int status, const QString &bodyText)> onResponse;
};

using JsonCompletion = std::function<void(const LLMResult<QJsonDocument> &, const QString &bodyText)>;

// POSTs the body and hands over the reply read as JSON: transport failures
// and time-outs as PlatformError, a missing HTTP response or a status outside
// 200..299 as LLMError::apiError, a body that is not JSON as the reader's
// PlatformError.
void post(QNetworkAccessManager *manager, const Post &post, QObject *context, JsonCompletion done);

// The first count user-perceived characters of the text, and how many
// user-perceived characters it has.
QString leadingCharacters(const QString &text, int count);
int characterCount(const QString &text);

// Reply-shape helpers: each gives nothing when a step finds no value or a
// value of another kind.
// The elements of an array that holds only objects.
std::optional<QList<QJsonObject>> arrayOfObjects(const QJsonValue &value);
// Chat completions: "choices" (an array of objects), its first element's
// "message" object.
std::optional<QJsonObject> firstChoiceMessage(const QJsonDocument &document);
// ... and that message's "content" text.
std::optional<QString> chatMessageContent(const QJsonDocument &document);
// Anthropic messages: "content" (an array of objects), its first block's "text".
std::optional<QString> firstContentBlockText(const QJsonDocument &document);

} // namespace ModelRequest
