#pragma once

#include "Services/AI/LLMService.h"
#include "Services/Net/HttpExchange.h"
#include "Services/Rodaz/RodazActionPlan.h"
#include "Services/Rodaz/RodazTaskHistory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

// A script of the current command that ran into an error or was judged not
// to have worked.
struct RodazFailedAttempt {
    QString script;
    QString error;
    QString scriptType; // the ScriptType raw value

    friend bool operator==(const RodazFailedAttempt &, const RodazFailedAttempt &) = default;
};

// The verifier's verdict. A verdict the verifier could not give counts as
// verified, with the reason it was skipped.
struct RodazVerification {
    bool verified = true;
    QString reason;

    friend bool operator==(const RodazVerification &, const RodazVerification &) = default;
};

// A second opinion from stronger models over OpenRouter, for when plain
// scripts keep failing: a repaired script, a multi-step action plan, and a
// verifier that judges from a screenshot whether a script took effect. Every
// request is one chat completion with a system text and a user turn of
// content parts; nothing is retried or kept between calls.
//
// Call on the main thread; each stage gathers the desktop state and the
// task history on a pool thread, sends its request through the secure
// session and calls `done` on the main thread exactly once, unless `context`
// (when given) is destroyed first, which abandons the request.
class RodazAutoFixService
{
public:
    RodazAutoFixService() = delete;

    static inline const QString fixModel = QStringLiteral("anthropic/claude-opus-5");
    static inline const QString verifierModel = QStringLiteral("anthropic/claude-sonnet-5");

    // The verifier's reasons when it had no verdict.
    static inline const QString noKeyReason = QStringLiteral("No OpenRouter key — skipped");
    static inline const QString errorReason = QStringLiteral("Verifier error — skipped");
    static inline const QString unavailableReason = QStringLiteral("Verifier unavailable — skipped");
    static inline const QString unparseableReason = QStringLiteral("Unparseable verifier reply — skipped");

    using ScriptDone = std::function<void(const ScriptResult &)>;
    using PlanDone = std::function<void(const LLMResult<RodazActionPlan> &)>;
    using VerifyDone = std::function<void(const RodazVerification &)>;

    // A repaired script from the failures so far, with lessons from similar
    // commands and (when asked and possible) a screenshot.
    static void generateFixedScript(const QString &apiKey, const QString &userIntent,
                                    const QList<RodazFailedAttempt> &failedAttempts, const QStringList &installedApps,
                                    bool includeScreenshot, QObject *context, ScriptDone done);
    // A multi-step action plan, with a screenshot when one can be taken.
    static void generateActionPlan(const QString &apiKey, const QString &userIntent,
                                   const QList<RodazFailedAttempt> &failedAttempts, const QStringList &installedApps,
                                   QObject *context, PlanDone done);
    // Whether the script that just ran really did the task, judged from a
    // screenshot taken now. Never fails: without a verdict it answers
    // verified, with one of the four skip reasons above.
    static void verifyOutcome(const QString &apiKey, const QString &userIntent, const QString &script,
                              const QString &scriptOutput, QObject *context, VerifyDone done);

    // --- building blocks -------------------------------------------------

    // Content parts of a user turn: {"type":"text","text":...} and
    // {"type":"image","source":{"type":"base64","media_type":"image/png","data":...}}.
    using ContentPart = QVariantMap;
    static ContentPart textPart(const QString &text);
    static ContentPart imagePart(const QByteArray &png);

    static QString buildAutoFixUserMessage(const QString &intent, const QList<RodazFailedAttempt> &failedAttempts,
                                           const QStringList &installedApps, const QString &osContext);
    static QString buildAutoFixSystemPrompt(const QString &osContext, const QList<RodazTaskAttempt> &recentFailures,
                                            const QList<RodazTaskAttempt> &successPatterns);
    static QString buildActionPlanSystemPrompt(const QString &osContext);
    static QString buildVerificationText(const QString &intent, const QString &script, const QString &output);

    // The request body: the model, the token limit, the system text and the
    // user turn with its parts converted to the chat-completions form.
    static QByteArray requestBody(const QString &systemPrompt, const QList<ContentPart> &parts, const QString &model,
                                  int maxTokens);
    // Sends one request and hands over what came back, unjudged.
    static void callModel(const QString &apiKey, const QString &systemPrompt, const QList<ContentPart> &parts,
                          std::chrono::milliseconds timeout, const QString &model, int maxTokens, QObject *context,
                          HttpExchange::Completion done);
    // The assistant's text of a successful reply.
    static LLMResult<QString> extractResponseText(const QByteArray &body);
    // The plan in the model's answer: a fence and prose around the object
    // are tolerated, the object itself is read strictly.
    static LLMResult<RodazActionPlan> parseActionPlan(const QString &text);
    // The verdict in the verifier's answer text.
    static RodazVerification readVerdict(const QString &text);

    // --- seams for tests --------------------------------------------------

    struct Timeouts {
        std::chrono::milliseconds fixedScript{60000};
        std::chrono::milliseconds actionPlan{90000};
        std::chrono::milliseconds verification{30000};
    };
    static Timeouts timeouts();
    static void setTimeouts(const Timeouts &timeouts);

    // What the stages see of the desktop; unset members use OSControlService.
    struct Desktop {
        std::function<QString()> osContext;
        std::function<std::optional<QByteArray>()> screenshot;
    };
    static void setDesktop(const Desktop &desktop);
};
