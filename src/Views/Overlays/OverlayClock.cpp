/*
 * Supplies real time and delayed calls from Qt's event loop, and builds repetition out of single
 * delays. every() works through the virtual after(), so a clock that replaces after() drives
 * repeating work too.
 */
#include "Views/Overlays/OverlayClock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

class SystemClock final : public OverlayClock
{
public:
    SystemClock() { m_started.start(); }

    qint64 nowMs() const override { return m_started.elapsed(); }

    std::shared_ptr<Handle> after(int delayMs, QObject *context, std::function<void()> action) override
    {
        auto handle = std::make_shared<Handle>();
        // The lambda shares the handle, so a caller may drop its copy without cancelling the call.
        QTimer::singleShot(std::max(0, delayMs), context, [handle, action = std::move(action)] {
            if (!handle->isCancelled())
                action();
        });
        return handle;
    }

private:
    QElapsedTimer m_started;
};

void repeat(OverlayClock &clock, int intervalMs, QPointer<QObject> context, std::shared_ptr<OverlayClock::Handle> handle,
            std::shared_ptr<std::function<void()>> action)
{
    if (!context)
        return;
    // Each run arms the next one only after the action returns, so runs never overlap and a slow
    // action pushes later ones back. The shared handle is checked again afterwards because the
    // action may cancel it.
    const auto step = clock.after(intervalMs, context, [&clock, intervalMs, context, handle, action] {
        if (handle->isCancelled())
            return;
        (*action)();
        if (!handle->isCancelled())
            repeat(clock, intervalMs, context, handle, action);
    });
    Q_UNUSED(step);
}

} // namespace

OverlayClock &OverlayClock::system()
{
    static SystemClock clock;
    return clock;
}

std::shared_ptr<OverlayClock::Handle> OverlayClock::every(int intervalMs, QObject *context, std::function<void()> action)
{
    auto handle = std::make_shared<Handle>();
    repeat(*this, intervalMs, context, handle, std::make_shared<std::function<void()>>(std::move(action)));
    return handle;
}
