#pragma once

#include "Views/Overlays/OverlayClock.h"

#include <functional>
#include <memory>

class OverlaySurface;
class QObject;

// A repeating check on an overlay that only matters while the overlay is on
// screen (an idle pill or an empty task plan left visible is ordered out).
// It ticks every `intervalMs` while `surface` is visible, whoever showed it,
// the first tick one interval after it came on screen, and not at all while
// the surface is hidden: an overlay nobody sees wakes nobody up. Destroy it
// before the surface. Main thread only.
class OverlayWatchdog
{
public:
    OverlayWatchdog(OverlayClock &clock, OverlaySurface &surface, int intervalMs, QObject *context,
                    std::function<void()> check);
    ~OverlayWatchdog();

    OverlayWatchdog(const OverlayWatchdog &) = delete;
    OverlayWatchdog &operator=(const OverlayWatchdog &) = delete;

    bool isTicking() const { return m_ticks != nullptr; }

private:
    void follow(bool visible);

    OverlayClock &m_clock;
    OverlaySurface &m_surface;
    int m_intervalMs;
    QObject *m_context;
    std::function<void()> m_check;
    std::shared_ptr<OverlayClock::Handle> m_ticks;
};
