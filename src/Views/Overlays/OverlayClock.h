#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

// Time and delayed work for the overlays: what the controllers wait for (a
// notice's hide, a fade's end, the elapsed-time tick) goes through one clock
// so tests can move time by hand. Main thread only.
class OverlayClock
{
public:
    virtual ~OverlayClock() = default;

    // The event loop's clock.
    static OverlayClock &system();

    // Milliseconds on a monotonic scale; only differences mean anything.
    virtual qint64 nowMs() const = 0;

    // Runs `action` once, `delayMs` from now, on the main thread, unless
    // `context` is gone by then or the returned handle was cancelled.
    class Handle;
    virtual std::shared_ptr<Handle> after(int delayMs, QObject *context, std::function<void()> action) = 0;
    // Runs `action` every `intervalMs` until cancelled or `context` is gone.
    std::shared_ptr<Handle> every(int intervalMs, QObject *context, std::function<void()> action);
};

// Cancelling is safe at any time, also from inside the action.
class OverlayClock::Handle
{
public:
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};
