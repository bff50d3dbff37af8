/*
 * Maps the step held by the app state to a screen name and moves that step when a control is used.
 * The controller keeps no step of its own: it reads the state and passes on its change signal, so
 * moves made elsewhere show up too. Without a state it reports the welcome screen, and the
 * operations do nothing.
 */
#include "Views/Onboarding/OnboardingFlowController.h"

#include "Models/AppState.h"

#include <QTimer>

OnboardingFlowController::OnboardingFlowController(QObject *parent)
    : QObject(parent)
{
}

void OnboardingFlowController::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    // Drops the old state's connections; otherwise its step changes would still be announced here
    // after the switch.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::onboardingStepChanged, this, &OnboardingFlowController::stepChanged);
    Q_EMIT appStateChanged();
    // The step is read from the state, so a new state can mean a new step without any signal of
    // its own.
    Q_EMIT stepChanged();
}

OnboardingStep OnboardingFlowController::step() const
{
    return m_state ? m_state->onboardingStep() : OnboardingStep::welcome;
}

QString OnboardingFlowController::screen() const
{
    return screenName(step());
}

QString OnboardingFlowController::screenName(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome: return QStringLiteral("welcome");
    case OnboardingStep::apiKey: return QStringLiteral("apiKey");
    case OnboardingStep::shortcut: return QStringLiteral("shortcut");
    case OnboardingStep::permissions: return QStringLiteral("permissions");
    case OnboardingStep::systemSetup: return QStringLiteral("systemSetup");
    }
    return QStringLiteral("welcome");
}

OnboardingStep OnboardingFlowController::stepAfterWelcome(const AppState &state)
{
    // Decided by the stored key alone: empty leads to the key screen, anything else skips it.
    return state.groqKey().isEmpty() ? OnboardingStep::apiKey : OnboardingStep::shortcut;
}

OnboardingStep OnboardingFlowController::stepBefore(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
    case OnboardingStep::apiKey:
    // Back from the shortcut tutorial passes over the key screen, even if the user came through
    // it; choosing an engine again decides whether it is needed.
    case OnboardingStep::shortcut: return OnboardingStep::welcome;
    case OnboardingStep::permissions: return OnboardingStep::shortcut;
    case OnboardingStep::systemSetup: return OnboardingStep::permissions;
    }
    return OnboardingStep::welcome;
}

void OnboardingFlowController::chooseProvider(const QString &provider)
{
    if (!m_state)
        return;
    // A name that matches no engine selects rez instead of being refused.
    m_state->setSelectedProvider(fromRawValue<STTProvider>(provider).value_or(STTProvider::rez));
    // Each click schedules its own move; a second one changes nothing visible.
    QPointer<AppState> state = m_state;
    // The state is the timer's context, so the move is dropped if the state is destroyed but still
    // happens if only this controller is. The key is looked up when the timer fires, not at the
    // click.
    QTimer::singleShot(kProviderChoiceDelayMs, m_state, [state] {
        if (state)
            state->setOnboardingStep(stepAfterWelcome(*state));
    });
}

void OnboardingFlowController::skipKey()
{
    // Acts only on the key screen, so a late click after the flow has moved on cannot pull it back
    // to the shortcut tutorial.
    if (m_state && step() == OnboardingStep::apiKey)
        m_state->setOnboardingStep(OnboardingStep::shortcut);
}

void OnboardingFlowController::back()
{
    if (m_state && step() != OnboardingStep::welcome)
        m_state->setOnboardingStep(stepBefore(step()));
}

void OnboardingFlowController::finishPermissions()
{
    if (m_state)
        m_state->setOnboardingStep(OnboardingStep::systemSetup);
}

void OnboardingFlowController::complete()
{
    if (m_state)
        complete(*m_state);
}

void OnboardingFlowController::complete(AppState &state)
{
    // Completion is recorded before the view changes, so code reacting to the new view already
    // finds onboarding finished.
    state.setHasCompletedOnboarding(true);
    state.setCurrentView(AppView::recorder); // notifies only when it was not the record screen
}
