/*
 * Checks a provider's key and holds the progress and last outcome for display. test() either
 * records a refusal at once or starts ApiKeyTest::run(), whose callback passes the outcome to
 * finish(). Both paths report through changed(), the one signal behind all the properties.
 */
#include "Views/Settings/ApiKeyTestState.h"

#include "Core/ApiKeyCleaning.h"
#include "Services/AI/ApiKeyTest.h"
#include "Views/Settings/KeyMasking.h"

#include <QCoreApplication>

QString ApiKeyTestState::testingProvider() const { return m_testing ? rawValue(*m_testing) : QString(); }

QString ApiKeyTestState::resultProvider() const { return m_resultProvider ? rawValue(*m_resultProvider) : QString(); }

void ApiKeyTestState::test(LLMProvider provider, const QString &fieldText, const QString &storedKey)
{
    const QString text = KeyMasking::isMasked(fieldText) ? storedKey : fieldText;
    const CleanedApiKey cleaned = cleanApiKey(text);
    if (!cleaned.error.isEmpty() || cleaned.key.isEmpty()) {
        m_resultProvider = provider;
        m_resultSuccess = false;
        m_resultMessage = cleaned.error.isEmpty() ? QCoreApplication::translate("ApiKeyTest", "Key is empty") : cleaned.error;
        Q_EMIT changed();
        return;
    }
    m_testing = provider;
    // The earlier result goes before the new test is announced, so an old outcome is not shown
    // beside a running test.
    m_resultProvider.reset();
    m_resultMessage.clear();
    Q_EMIT changed();
    ApiKeyTest::run(
        provider, cleaned.key, this,
        [this, provider](const ApiKeyTest::Outcome &outcome) { finish(provider, outcome.success, outcome.message); },
        m_timeout);
}

void ApiKeyTestState::finish(LLMProvider provider, bool success, const QString &message)
{
    m_resultProvider = provider;
    m_resultSuccess = success;
    m_resultMessage = message;
    // Cleared before changed(), so listeners see the result and the end of the test together.
    m_testing.reset();
    Q_EMIT changed();
}
