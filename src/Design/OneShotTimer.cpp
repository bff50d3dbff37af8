/*
 * Keeps one pending function, moved into a local before the call so that it can start the timer
 * again itself.
 */
#include "Design/OneShotTimer.h"

QtOneShotTimer::QtOneShotTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto fire = std::move(m_fire))
            fire();
    });
}

void QtOneShotTimer::start(int ms, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(ms);
}

void QtOneShotTimer::stop()
{
    m_timer.stop();
    m_fire = nullptr;
}
