#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// Schedules the one-shot checks of a shortcut capture (its time-out), so
// tests can run them on a clock of their own.
class CaptureTimer
{
public:
    virtual ~CaptureTimer() = default;

    // Runs work once, on the main thread, after delay; never when context is
    // destroyed first.
    virtual void schedule(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) = 0;

    // The event loop's timers.
    static CaptureTimer *system();
};
