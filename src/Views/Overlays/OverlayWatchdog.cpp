/*
 * Turns the surface's visibility reports into starting and cancelling one repeating timer, so that
 * m_ticks is set only while the overlay is on screen.
 */
#include "Views/Overlays/OverlayWatchdog.h"

#include "Views/Overlays/OverlaySurface.h"

OverlayWatchdog::OverlayWatchdog(OverlayClock &clock, OverlaySurface &surface, int intervalMs, QObject *context,
                                 std::function<void()> check)
    : m_clock(clock)
    , m_surface(surface)
    , m_intervalMs(intervalMs)
    , m_context(context)
    , m_check(std::move(check))
{
    m_surface.setVisibilityHandler([this](bool visible) { follow(visible); });
    // The handler hears only of later changes, so a surface already visible is picked up here.
    follow(m_surface.isVisible());
}

OverlayWatchdog::~OverlayWatchdog()
{
    m_surface.setVisibilityHandler({});
    if (m_ticks)
        m_ticks->cancel();
}

void OverlayWatchdog::follow(bool visible)
{
    // A repeated report of the same state must not restart the running interval.
    if (visible == isTicking())
        return;
    if (!visible) {
        m_ticks->cancel();
        m_ticks.reset();
        return;
    }
    // The check may hide the surface, which stops the ticks from inside one.
    m_ticks = m_clock.every(m_intervalMs, m_context, [this] { m_check(); });
}
