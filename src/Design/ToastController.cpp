/*
 * Mirrors whether AppState holds a toast message in a showing flag and runs a one-shot timer that
 * removes the message. setAppState() moves the signal connection to the new state, then calls
 * messageChanged(), which starts or stops the timer when presence flips.
 */
#include "Design/ToastController.h"

#include "Models/AppState.h"

ToastController::ToastController(QObject *parent)
    : ToastController(std::make_unique<QtOneShotTimer>(), parent)
{
}

ToastController::ToastController(std::unique_ptr<OneShotTimer> timer, QObject *parent)
    : QObject(parent)
    , m_timer(std::move(timer))
{
}

ToastController::~ToastController() = default;

void ToastController::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::toastMessageChanged, this, &ToastController::messageChanged);
    Q_EMIT appStateChanged();
    messageChanged();
}

void ToastController::messageChanged()
{
    const bool present = m_state && m_state->toastMessage().has_value();
    if (present == m_showing)
        return; // a replaced text keeps the toast and its time
    m_showing = present;
    if (present) {
        QPointer<AppState> state = m_state;
        // Clearing the message here leads back into messageChanged(), so stop() runs from inside
        // the timer's own callback.
        m_timer->start(kClearDelayMs, [state] {
            if (state)
                state->setToastMessage(std::nullopt);
        });
    } else {
        m_timer->stop();
    }
    Q_EMIT showingChanged();
}
