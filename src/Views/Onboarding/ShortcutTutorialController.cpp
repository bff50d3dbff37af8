/*
 * Moves a phase number between 0 and 2, and leaves the tutorial by setting the onboarding step on
 * the AppState; without a state those exits do nothing.
 */
#include "Views/Onboarding/ShortcutTutorialController.h"

#include "Models/AppState.h"
#include "Views/Onboarding/OnboardingFlowController.h"

ShortcutTutorialController::ShortcutTutorialController(QObject *parent)
    : QObject(parent)
{
}

void ShortcutTutorialController::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT appStateChanged();
}

void ShortcutTutorialController::advance()
{
    // Stops at the last phase: from 2, qMin(3, 2) gives 2 again, and setPhase() then emits
    // nothing.
    setPhase(qMin(m_phase + 1, int(modes)));
}

void ShortcutTutorialController::back()
{
    if (m_phase > setShortcut) {
        setPhase(m_phase - 1);
        return;
    }
    if (m_state)
        m_state->setOnboardingStep(OnboardingFlowController::stepBefore(OnboardingStep::shortcut));
}

void ShortcutTutorialController::leave()
{
    if (m_state)
        m_state->setOnboardingStep(OnboardingStep::permissions);
}

void ShortcutTutorialController::setPhase(int phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}
