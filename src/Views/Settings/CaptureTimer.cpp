/*
 * Runs delayed work through Qt's single-shot timers and hands out one shared static object, which
 * callers must not delete.
 */
#include "Views/Settings/CaptureTimer.h"

#include <QPointer>
#include <QTimer>

namespace {

class EventLoopCaptureTimer final : public CaptureTimer
{
public:
    void schedule(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override
    {
        QTimer::singleShot(delay, context, std::move(work));
    }
};

} // namespace

CaptureTimer *CaptureTimer::system()
{
    static EventLoopCaptureTimer timer;
    return &timer;
}
