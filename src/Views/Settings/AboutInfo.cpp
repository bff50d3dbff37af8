/*
 * Supplies the texts of a page and guards a reset behind a confirmation. The provider texts are
 * read from AppState on each call, and setState() forwards its change signals so that bindings
 * read them again. The version and platform texts do not depend on the state. A reset passes from
 * requestReset() to confirmReset(), with m_showResetConfirm as the gate between them.
 */
#include "Views/Settings/AboutInfo.h"

#include "Models/AppState.h"

#include <QCoreApplication>
#include <QSysInfo>

void AboutInfo::setState(AppState *state)
{
    if (m_state == state)
        return;
    // Without this, a replaced state that is still alive would keep triggering this object's
    // signals.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_state = state;
    if (state) {
        m_connections.append(connect(state, &AppState::selectedProviderChanged, this, &AboutInfo::providerTextChanged));
        m_connections.append(connect(state, &AppState::selectedLLMProviderChanged, this, &AboutInfo::llmProviderTextChanged));
    }
    // Both provider texts depend on the state, so they are announced too, also for a null state,
    // which turns them empty.
    Q_EMIT stateChanged();
    Q_EMIT providerTextChanged();
    Q_EMIT llmProviderTextChanged();
}

QString AboutInfo::versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build)
{
    // With both values missing this gives "1.0.0 (1)".
    return QStringLiteral("%1 (%2)").arg(shortVersion.value_or(QStringLiteral("1.0.0")), build.value_or(QStringLiteral("1")));
}

QString AboutInfo::versionText() const
{
#ifdef ORVEL_BUILD_NUMBER
    const std::optional<QString> build = QStringLiteral(ORVEL_BUILD_NUMBER);
#else
    const std::optional<QString> build;
#endif
    return versionText(QStringLiteral(ORVEL_VERSION), build);
}

QString AboutInfo::platformText(const QString &productName, const QString &kernelVersion)
{
    return QStringLiteral("%1, Linux %2").arg(productName, kernelVersion);
}

QString AboutInfo::platformText() const
{
    return platformText(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

QString AboutInfo::providerText() const { return m_state ? description(m_state->selectedProvider()) : QString(); }

QString AboutInfo::llmProviderText() const
{
    return m_state ? capitalized(rawValue(m_state->selectedLLMProvider())) : QString();
}

QString AboutInfo::capitalized(const QString &raw)
{
    if (raw.isEmpty())
        return raw;
    // The rest is lowered as well, so "openAI" also becomes "Openai".
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

void AboutInfo::requestReset() { setShowResetConfirm(true); }

void AboutInfo::cancelReset() { setShowResetConfirm(false); }

void AboutInfo::confirmReset()
{
    // Only the answer to an open question resets (a second click on "Reset"
    // while the dialog fades out is no new answer).
    if (!m_showResetConfirm)
        return;
    // The flag falls before the reset runs, so a repeated call finds the question already closed.
    setShowResetConfirm(false);
    if (m_state)
        m_state->resetToDefaults();
}

void AboutInfo::quit()
{
    // Emitted before quit(), so directly connected slots run before the event loop is told to
    // exit.
    Q_EMIT quitRequested();
    QCoreApplication::quit();
}

void AboutInfo::setShowResetConfirm(bool value)
{
    if (m_showResetConfirm == value)
        return;
    m_showResetConfirm = value;
    Q_EMIT showResetConfirmChanged();
}
