/*
 * Takes a typed key through cleaning, a check against the service and storage, then moves the
 * onboarding on. A key refused by the cleaning stops with an error and sends no request. While a
 * check runs, the validating flag keeps canValidate false, which blocks a second one. The answer
 * arrives in a callback that outlives the screen, so it reaches the state and the screen through
 * separate guarded pointers.
 */
#include "Views/Onboarding/ApiKeyScreenController.h"

#include "Core/ApiKeyCleaning.h"
#include "Models/AppState.h"
#include "Services/Net/GroqKeyCheck.h"

#include <QDesktopServices>

ApiKeyScreenController::ApiKeyScreenController(QObject *parent)
    : QObject(parent)
    , m_timeout(GroqKeyCheck::kTimeout)
{
}

void ApiKeyScreenController::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT appStateChanged();
}

void ApiKeyScreenController::setKeyInput(const QString &value)
{
    if (m_keyInput == value)
        return;
    // Taken before the text changes, so the signal goes out only when the answer flips: from blank
    // to "g" it is sent, from "g" to "gs" it is not.
    const bool could = canValidate();
    m_keyInput = value;
    Q_EMIT keyInputChanged();
    if (could != canValidate())
        Q_EMIT canValidateChanged();
}

bool ApiKeyScreenController::canValidate() const
{
    return !m_isValidating && !m_keyInput.trimmed().isEmpty();
}

QString ApiKeyScreenController::providerName() const
{
    // With no state set, the name and the console address fall back to the rez engine, so the
    // bindings still have something to show.
    return description(m_state ? m_state->selectedProvider() : STTProvider::rez);
}

QString ApiKeyScreenController::consoleName() const
{
    // Rez, the one engine, runs on Groq: its key comes from Groq's console.
    return QStringLiteral("Groq");
}

QUrl ApiKeyScreenController::consoleUrl() const
{
    return QUrl(consoleURL(m_state ? m_state->selectedProvider() : STTProvider::rez));
}

void ApiKeyScreenController::openConsole() const
{
    QDesktopServices::openUrl(consoleUrl());
}

void ApiKeyScreenController::validateAndContinue()
{
    if (!m_state || !canValidate())
        return;
    const CleanedApiKey cleaned = cleanApiKey(m_keyInput);
    if (!cleaned.isAccepted()) {
        setValidationError(cleaned.error);
        return;
    }
    // Clears the message of an earlier attempt, so it is not shown while the new check runs.
    setValidationError(QString());
    setIsValidating(true);

    // The check belongs to the state, not to this screen: it finishes and
    // stores the key even when the screen is gone by then.
    QPointer<AppState> state = m_state;
    // Becomes null when the screen is destroyed; the callback tests it before each use. The key is
    // captured by value, so typing during the check does not alter what gets stored.
    QPointer<ApiKeyScreenController> screen = this;
    const QString key = cleaned.key;
    GroqKeyCheck::check(
        key, m_state,
        [state, screen, key](const GroqKeyCheck::Result &result) {
            if (result.isAccepted()) {
                // The key is handed over before the step moves, so code reacting to the step
                // change comes after it. The state is tested again further down because the
                // setters in between can run other slots.
                if (state)
                    state->setGroqKey(key);
                if (screen)
                    screen->setIsValidating(false);
                if (state)
                    state->setOnboardingStep(OnboardingStep::shortcut);
                return;
            }
            // A refusal only concerns the screen: the step and the stored key are left alone, and
            // the typed text stays for correction.
            if (screen) {
                screen->setIsValidating(false);
                screen->setValidationError(result.message());
            }
        },
        m_timeout);
}

void ApiKeyScreenController::setIsValidating(bool value)
{
    if (m_isValidating == value)
        return;
    m_isValidating = value;
    Q_EMIT isValidatingChanged();
    // canValidate depends on this flag, so it is announced along with it, even if the text is
    // blank by now and the answer stays false.
    Q_EMIT canValidateChanged();
}

void ApiKeyScreenController::setValidationError(const QString &value)
{
    if (m_validationError == value)
        return;
    m_validationError = value;
    Q_EMIT validationErrorChanged();
}
