#pragma once

#include <QTimer>

#include <functional>

// A timer that calls a function once after a delay, unless stopped first.
// Controllers take one so tests can run the time themselves.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    // Starts (or restarts) the timer; only the last function is called.
    virtual void start(int ms, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The real one, on the main event loop.
class QtOneShotTimer : public OneShotTimer
{
public:
    QtOneShotTimer();
    void start(int ms, std::function<void()> fire) override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
