/*
 * Builds the OpenRouter requests behind script repair, action planning and outcome verification,
 * and reads the replies back into typed results. Each stage answers an empty key at once;
 * otherwise prepareThenSend gathers the desktop state and prompt texts on a pool thread and
 * returns to the main thread, where callModel posts the body. The reply then passes a status
 * check, extractResponseText and the stage's own parser. The script and plan stages hand failures
 * to the caller, while the verifier turns its failures into a skipped, verified verdict. The
 * timeouts and desktop hooks are shared statics behind one mutex, because pool threads read the
 * hooks.
 */
#include "Services/Rodaz/RodazAutoFixService.h"

#include "Core/StrictJson.h"
#include "Services/AI/OSControlService.h"
#include "Services/AI/RodazPrompts.h"
#include "Services/Net/Endpoints.h"
#include "Services/Net/SecureURLSession.h"
#include "Services/Rodaz/RodazAutoFixPrompts.h"
#include "Services/Rodaz/RodazMemory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>

namespace {

constexpr int kScriptTokens = 4096;
constexpr int kVerifierTokens = 300;

// The key labels name the missing key in the noAPIKey error; the two shorter labels below name the
// stage in API errors, so a caller can tell which request failed.
const QString kFixedScriptKeyLabel = QStringLiteral("OpenRouter (Auto-Fix)");
const QString kActionPlanKeyLabel = QStringLiteral("OpenRouter (Action Plan)");
const QString kFixedScriptLabel = QStringLiteral("Auto-Fix");
const QString kActionPlanLabel = QStringLiteral("Action Plan");

// Guards both statics below. It is not recursive, so code holding it must not call a hook or
// another accessor that locks it.
QMutex seamMutex;
RodazAutoFixService::Timeouts currentTimeouts;
RodazAutoFixService::Desktop currentDesktop;

QString osContextNow()
{
    // The hook is copied and the lock dropped before the call, so a slow hook does not block other
    // threads and a hook that itself calls setDesktop cannot deadlock.
    QMutexLocker lock(&seamMutex);
    const auto read = currentDesktop.osContext;
    lock.unlock();
    return read ? read() : OSControlService::currentOSContext();
}

// Works like osContextNow. Both run inside prepare on a pool thread, so a hook set through
// setDesktop must tolerate being called there.
std::optional<QByteArray> screenshotNow()
{
    QMutexLocker lock(&seamMutex);
    const auto take = currentDesktop.screenshot;
    lock.unlock();
    return take ? take() : OSControlService::captureScreen();
}

// What a stage sends, prepared off the main thread.
struct Prepared {
    QString systemPrompt;
    QList<RodazAutoFixService::ContentPart> parts;
};

// Runs prepare on a pool thread, then send with its result on the main
// thread, unless the context (when given) is gone by then.
void prepareThenSend(QObject *context, std::function<Prepared()> prepare, std::function<void(const Prepared &)> send)
{
    // A QPointer is null both when no context was given and when it was destroyed, so the flag
    // below records which case this is: without it, a call with a null context could not be told
    // from an abandoned one.
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    // Taken here, on the main thread, where the shared client lives.
    QObject *mainThread = SecureURLSession::shared();
    // The job holds only copies, so it can outlive the caller's arguments. It does not touch the
    // context itself, which may be destroyed on the main thread at any time.
    QThreadPool::globalInstance()->start([mainThread, guard, guarded, prepare = std::move(prepare),
                                          send = std::move(send)] {
        Prepared prepared = prepare();
        QMetaObject::invokeMethod(
            mainThread,
            [guard, guarded, send, prepared = std::move(prepared)] {
                // This check and the send run in one main-thread step, so the raw context pointer
                // that the stage lambdas captured is still valid when they pass it to callModel.
                if (guarded && !guard)
                    return;
                send(prepared);
            },
            Qt::QueuedConnection);
    });
}

// The status convention of the script and plan stages: a response outside
// 200..299 (or none with a status) is an API error under the stage's label;
// a transport failure is handed on as it is.
std::optional<LLMFailure> judged(const HttpExchange::Result &result, const QString &label)
{
    // Checked before the status, since a failed exchange has no reply to judge. Only a timeout
    // keeps its own kind; the other failures become transport errors with their original text.
    if (result.failed()) {
        const auto kind = result.failure == HttpExchange::Result::Failure::timedOut ? PlatformError::Kind::timedOut
                                                                                     : PlatformError::Kind::transport;
        return LLMFailure(PlatformError{kind, result.errorText});
    }
    // For example, 204 passes, 301 and 500 become API errors carrying the body text, and a reply
    // that was not HTTP is reported with status -1.
    if (!result.isHttp || result.status < 200 || result.status > 299)
        return LLMFailure(LLMError::apiError(label, result.isHttp ? result.status : -1,
                                             HttpExchange::utf8OrEmpty(result.body)));
    return std::nullopt;
}

QList<RodazAutoFixService::ContentPart> withScreenshot(const QString &text, bool includeScreenshot)
{
    QList<RodazAutoFixService::ContentPart> parts{RodazAutoFixService::textPart(text)};
    if (includeScreenshot) {
        if (const std::optional<QByteArray> png = screenshotNow())
            parts.append(RodazAutoFixService::imagePart(*png));
    }
    return parts;
}

} // namespace

// --- stages ---------------------------------------------------------------------

void RodazAutoFixService::generateFixedScript(const QString &apiKey, const QString &userIntent,
                                              const QList<RodazFailedAttempt> &failedAttempts,
                                              const QStringList &installedApps, bool includeScreenshot,
                                              QObject *context, ScriptDone done)
{
    // Without a key no desktop state is read and no screenshot taken; the error goes through
    // deliverLater, tied to the same context as a real reply would be.
    if (apiKey.isEmpty()) {
        HttpExchange::deliverLater(context, [done] { done(LLMError::noAPIKey(kFixedScriptKeyLabel)); });
        return;
    }
    const auto prepare = [userIntent, failedAttempts, installedApps, includeScreenshot] {
        // Read once and used in both the system and the user text, so the two describe the same
        // moment.
        const QString osContext = osContextNow();
        // The lessons are looked up by intent, with limits of 5 failures and 3 successes; an empty
        // list leaves its section out of the prompt.
        const QString system = buildAutoFixSystemPrompt(osContext, RodazTaskHistory::recentFailures(userIntent, 5),
                                                        RodazTaskHistory::successPatterns(userIntent, 3));
        const QString user = buildAutoFixUserMessage(userIntent, failedAttempts, installedApps, osContext);
        return Prepared{system, withScreenshot(user, includeScreenshot)};
    };
    prepareThenSend(context, prepare, [apiKey, context, done](const Prepared &prepared) {
        callModel(apiKey, prepared.systemPrompt, prepared.parts, timeouts().fixedScript, fixModel, kScriptTokens,
                  context, [done](const HttpExchange::Result &result) {
                      // Each step returns after calling done, which keeps it to one call per
                      // request: status first, then the shape of the reply, then the script in its
                      // text.
                      if (auto failure = judged(result, kFixedScriptLabel)) {
                          done(*failure);
                          return;
                      }
                      const LLMResult<QString> text = extractResponseText(result.body);
                      if (!text.ok()) {
                          done(text.error());
                          return;
                      }
                      done(parseLLMResponse(text.value()));
                  });
    });
}

// Follows the same steps as generateFixedScript with the same model and token limit, but uses the
// planner's prompt, adds no past failures or successes, and has no switch for the screenshot: one
// is tried on each call.
void RodazAutoFixService::generateActionPlan(const QString &apiKey, const QString &userIntent,
                                             const QList<RodazFailedAttempt> &failedAttempts,
                                             const QStringList &installedApps, QObject *context, PlanDone done)
{
    if (apiKey.isEmpty()) {
        HttpExchange::deliverLater(context, [done] { done(LLMError::noAPIKey(kActionPlanKeyLabel)); });
        return;
    }
    const auto prepare = [userIntent, failedAttempts, installedApps] {
        const QString osContext = osContextNow();
        const QString user = buildAutoFixUserMessage(userIntent, failedAttempts, installedApps, osContext);
        return Prepared{buildActionPlanSystemPrompt(osContext), withScreenshot(user, true)};
    };
    prepareThenSend(context, prepare, [apiKey, context, done](const Prepared &prepared) {
        callModel(apiKey, prepared.systemPrompt, prepared.parts, timeouts().actionPlan, fixModel, kScriptTokens,
                  context, [done](const HttpExchange::Result &result) {
                      if (auto failure = judged(result, kActionPlanLabel)) {
                          done(*failure);
                          return;
                      }
                      const LLMResult<QString> text = extractResponseText(result.body);
                      if (!text.ok()) {
                          done(text.error());
                          return;
                      }
                      done(parseActionPlan(text.value()));
                  });
    });
}

// Differs from the other stages in its failure rule: each path without a verdict calls done with
// verified set to true, so an outage does not make a script that exited with 0 count as failed.
void RodazAutoFixService::verifyOutcome(const QString &apiKey, const QString &userIntent, const QString &script,
                                        const QString &scriptOutput, QObject *context, VerifyDone done)
{
    if (apiKey.isEmpty()) {
        HttpExchange::deliverLater(context, [done] { done(RodazVerification{true, noKeyReason}); });
        return;
    }
    const auto prepare = [userIntent, script, scriptOutput] {
        return Prepared{RodazAutoFixPrompts::verifierSystemPrompt(),
                        withScreenshot(buildVerificationText(userIntent, script, scriptOutput), true)};
    };
    prepareThenSend(context, prepare, [apiKey, context, done](const Prepared &prepared) {
        callModel(apiKey, prepared.systemPrompt, prepared.parts, timeouts().verification, verifierModel,
                  kVerifierTokens, context, [done](const HttpExchange::Result &result) {
                      // judged is not used here, because its errors have nowhere to go: a
                      // transport failure maps to errorReason, a status outside 200..299 to
                      // unavailableReason.
                      if (result.failed()) {
                          done(RodazVerification{true, errorReason});
                          return;
                      }
                      if (!result.isHttp || result.status < 200 || result.status > 299) {
                          done(RodazVerification{true, unavailableReason});
                          return;
                      }
                      const LLMResult<QString> text = extractResponseText(result.body);
                      done(text.ok() ? readVerdict(text.value()) : RodazVerification{true, errorReason});
                  });
    });
}

// --- prompts -------------------------------------------------------------------------

RodazAutoFixService::ContentPart RodazAutoFixService::textPart(const QString &text)
{
    return ContentPart{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

RodazAutoFixService::ContentPart RodazAutoFixService::imagePart(const QByteArray &png)
{
    const QVariantMap source{{QStringLiteral("type"), QStringLiteral("base64")},
                             {QStringLiteral("media_type"), QStringLiteral("image/png")},
                             {QStringLiteral("data"), QString::fromLatin1(png.toBase64())}};
    return ContentPart{{QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("source"), source}};
}

QString RodazAutoFixService::buildAutoFixUserMessage(const QString &intent,
                                                     const QList<RodazFailedAttempt> &failedAttempts,
                                                     const QStringList &installedApps, const QString &osContext)
{
    QString text = QStringLiteral("User command: \"") + intent + QStringLiteral("\"\n");
    // At most the first 50 names go in; mid accepts a shorter list, and an empty one leaves just
    // the label.
    text += QStringLiteral("Installed apps: ") + installedApps.mid(0, 50).join(QStringLiteral(", ")) + u'\n';
    text += u'\n' + osContext + u'\n';
    if (const std::optional<QString> memory = RodazMemory::contextString()) {
        text += QStringLiteral("\n--- LAST ") + QString::number(RodazMemory::limit)
            + QStringLiteral(" RODAZ TASKS (oldest first) ---\n") + *memory + u'\n';
        text += QStringLiteral("The command may refer to these (\"it\", \"that\", \"again\", \"him\"). Resolve "
                               "references from them.\n");
    }
    text += QStringLiteral("\n--- ALL FAILED ATTEMPTS ---\n");
    for (qsizetype i = 0; i < failedAttempts.size(); ++i) {
        const RodazFailedAttempt &attempt = failedAttempts.at(i);
        text += QStringLiteral("\nAttempt ") + QString::number(i + 1) + QStringLiteral(" (") + attempt.scriptType
            + QStringLiteral("):\n");
        text += QStringLiteral("Script:\n") + attempt.script + u'\n';
        text += QStringLiteral("Error: ") + attempt.error + u'\n';
    }
    text += QStringLiteral("\nPlease analyze the failures and generate a WORKING script using a different approach. "
                           "Consider the current screen state shown in the screenshot (if provided).");
    return text;
}

// Appends the parts without separators of its own: autoFixModeBlock begins with a line break and
// ends with an empty line, which sets the OS context apart from the text before it.
QString RodazAutoFixService::buildAutoFixSystemPrompt(const QString &osContext,
                                                      const QList<RodazTaskAttempt> &recentFailures,
                                                      const QList<RodazTaskAttempt> &successPatterns)
{
    QString text = LLMPrompts::rodazSystemPrompt() + RodazAutoFixPrompts::autoFixModeBlock() + osContext;
    if (!recentFailures.isEmpty()) {
        text += QStringLiteral("\n## LEARNED FROM PAST FAILURES (similar tasks):\n");
        for (const RodazTaskAttempt &failure : recentFailures)
            text += QStringLiteral("- Intent: \"") + failure.userIntent + QStringLiteral("\" | Script type: ")
                + failure.scriptType + QStringLiteral(" | Error: ") + failure.error.value_or(QStringLiteral("unknown"))
                + u'\n';
    }
    if (!successPatterns.isEmpty()) {
        text += QStringLiteral("\n## PATTERNS THAT WORKED (similar tasks):\n");
        // Only the first 100 characters of each script are quoted, as a hint of the approach; the
        // dots follow even when the script is shorter.
        for (const RodazTaskAttempt &success : successPatterns)
            text += QStringLiteral("- Intent: \"") + success.userIntent + QStringLiteral("\" | Script type: ")
                + success.scriptType + QStringLiteral(" | Script: ")
                + ModelRequest::leadingCharacters(success.script, 100) + QStringLiteral("...\n");
    }
    return text;
}

QString RodazAutoFixService::buildActionPlanSystemPrompt(const QString &osContext)
{
    return RodazAutoFixPrompts::actionPlannerPrompt() + osContext + RodazAutoFixPrompts::actionPlanRules();
}

// The text states exit 0 as a fact, so call it only for a script that ran without error.
QString RodazAutoFixService::buildVerificationText(const QString &intent, const QString &script, const QString &output)
{
    const QString shown = output.isEmpty() ? QStringLiteral("(none)") : ModelRequest::leadingCharacters(output, 1000);
    return QStringLiteral("USER REQUEST: ") + intent + QStringLiteral("\n\nSCRIPT THAT RAN (exit 0):\n") + script
        + QStringLiteral("\n\nSCRIPT OUTPUT: ") + shown + QStringLiteral("\n\nDid the task actually take effect?");
}

// --- the request ---------------------------------------------------------------------------

QByteArray RodazAutoFixService::requestBody(const QString &systemPrompt, const QList<ContentPart> &parts,
                                            const QString &model, int maxTokens)
{
    QJsonArray content;
    // Parts are told apart by the keys they hold, not by their type entry: a string under text
    // wins, then a source map. A part with neither, or with an incomplete source, is dropped
    // without an error.
    for (const ContentPart &part : parts) {
        const QVariant text = part.value(QStringLiteral("text"));
        if (!part.isEmpty() && text.typeId() == QMetaType::QString) {
            content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                       {QStringLiteral("text"), text.toString()}});
            continue;
        }
        const QVariant source = part.value(QStringLiteral("source"));
        if (source.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap image = source.toMap();
        const QVariant data = image.value(QStringLiteral("data"));
        const QVariant mediaType = image.value(QStringLiteral("media_type"));
        if (data.typeId() != QMetaType::QString || mediaType.typeId() != QMetaType::QString)
            continue;
        // For example, media type image/png and data AAAA give data:image/png;base64,AAAA.
        const QString url = QStringLiteral("data:") + mediaType.toString() + QStringLiteral(";base64,") + data.toString();
        content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                                   {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}}});
    }
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), systemPrompt}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), content}}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void RodazAutoFixService::callModel(const QString &apiKey, const QString &systemPrompt,
                                    const QList<ContentPart> &parts, std::chrono::milliseconds timeout,
                                    const QString &model, int maxTokens, QObject *context,
                                    HttpExchange::Completion done)
{
    QNetworkRequest request = SecureURLSession::request(
        Endpoints::url(Endpoints::Service::openRouter, QStringLiteral("/api/v1/chat/completions")));
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("HTTP-Referer", "Orvel/1.0");
    request.setRawHeader("X-Title", "Orvel");

    HttpExchange::Request exchange;
    exchange.request = request;
    exchange.verb = "POST";
    exchange.body = requestBody(systemPrompt, parts, model, maxTokens);
    exchange.timeout = timeout;
    exchange.maxReplyBytes = ModelRequest::kMaxReplyBytes;
    HttpExchange::send(SecureURLSession::shared(), exchange, context, std::move(done));
}

LLMResult<QString> RodazAutoFixService::extractResponseText(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return PlatformError{PlatformError::Kind::jsonReader, StrictJson::notReadable(StrictJson::describe(parseError))};

    const std::optional<QJsonObject> message = ModelRequest::firstChoiceMessage(document);
    const QJsonValue content = message ? message->value(QStringLiteral("content")) : QJsonValue();
    if (content.isString())
        return content.toString();
    if (const auto pieces = ModelRequest::arrayOfObjects(content)) {
        QString joined;
        // Pieces without a string text are skipped and the rest joined with nothing between: "ab"
        // and "cd" around a piece of another kind give "abcd".
        for (const QJsonObject &piece : *pieces) {
            const QJsonValue text = piece.value(QStringLiteral("text"));
            if (text.isString())
                joined += text.toString();
        }
        // With no text in any piece this is an empty string and still a success; the stage's own
        // parser decides what that means.
        return joined;
    }
    return LLMError::invalidResponse(kFixedScriptLabel);
}

LLMResult<RodazActionPlan> RodazAutoFixService::parseActionPlan(const QString &answer)
{
    QString text = answer.trimmed();
    // The first line is dropped together with any language tag, the last as the closing fence. An
    // answer of one line leaves no lines after the first removal, hence the check before the
    // second.
    if (text.startsWith(QLatin1String("```"))) {
        QStringList lines = text.split(u'\n');
        lines.removeFirst();
        if (!lines.isEmpty())
            lines.removeLast();
        text = lines.join(u'\n').trimmed();
    }
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    // Rejects a missing brace and a pair in the wrong order, such as } before {. The error carries
    // the full answer, not the trimmed text.
    if (open < 0 || close < 0 || close < open)
        return LLMParseError::invalidJSON(answer);

    // The + 1 keeps the closing brace: in "ok {a}" the braces are at 3 and 5, so three characters
    // are taken.
    const RodazActionPlan::ReadResult read = RodazActionPlan::fromJson(text.mid(open, close - open + 1).toUtf8());
    if (const auto *failure = std::get_if<RodazActionPlanError>(&read))
        return PlatformError{PlatformError::Kind::jsonDecoder, failure->description()};
    return std::get<RodazActionPlan>(read);
}

// Reads more loosely than parseActionPlan: the brace search steps over a fence without separate
// handling, and a reply it cannot read yields a verified result with unparseableReason instead of
// an error.
RodazVerification RodazAutoFixService::readVerdict(const QString &answer)
{
    QString text = answer.trimmed();
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open >= 0 && close > open)
        text = text.mid(open, close - open + 1);

    // A parse failure gives a null document; isObject is then false and the flow ends in the
    // unparseable branch, so no parse error needs checking.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue verified = document.isObject() ? document.object().value(QStringLiteral("verified")) : QJsonValue();
    bool value = false;
    // Other values, such as 2 or the string "true", are no verdict and fall to the last branch
    // rather than being coerced.
    if (verified.isBool()) {
        value = verified.toBool();
    } else if (verified.isDouble() && (verified.toDouble() == 0 || verified.toDouble() == 1)) {
        // The numbers 0 and 1 pass as false and true.
        value = verified.toDouble() == 1;
    } else {
        return RodazVerification{true, unparseableReason};
    }
    // The reason is optional: a missing or non-string one becomes empty and the verdict stands.
    const QJsonValue reason = document.object().value(QStringLiteral("reason"));
    return RodazVerification{value, reason.isString() ? reason.toString() : QString()};
}

// --- seams -------------------------------------------------------------------------------------

RodazAutoFixService::Timeouts RodazAutoFixService::timeouts()
{
    QMutexLocker lock(&seamMutex);
    return currentTimeouts;
}

void RodazAutoFixService::setTimeouts(const Timeouts &timeouts)
{
    QMutexLocker lock(&seamMutex);
    currentTimeouts = timeouts;
}

void RodazAutoFixService::setDesktop(const Desktop &desktop)
{
    // Applies to hooks read from now on. A stage that already copied the old hook still calls it,
    // so what that hook captured must stay alive until the stage is done.
    QMutexLocker lock(&seamMutex);
    currentDesktop = desktop;
}
