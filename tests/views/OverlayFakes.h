/*
 * Replaces time, windows and the desktop for tests of overlay controllers. The clock queues
 * actions and runs them when advance() reaches their moment, the surface keeps a log of the calls
 * made on it, and the host hands out such surfaces and lets a test set the screen, the focus and
 * clicks elsewhere. Everything runs synchronously inside the calls, so a test can check the result
 * right after each one.
 */
#pragma once

#include "Views/Overlays/OverlayClock.h"
#include "Views/Overlays/OverlaySurface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <map>

// A clock the test moves by hand: advance() runs what came due, in order.
class ManualOverlayClock final : public OverlayClock
{
public:
    qint64 nowMs() const override { return m_now; }

    // Entries are ordered by due time and then by sequence number, so actions due at the same
    // moment run in the order they were queued. A negative delay counts as 0. At time 1000000,
    // after(200) is due at 1000200.
    std::shared_ptr<Handle> after(int delayMs, QObject *context, std::function<void()> action) override
    {
        auto handle = std::make_shared<Handle>();
        m_due.emplace(std::make_pair(m_now + std::max(0, delayMs), m_sequence++),
                      Entry{QPointer<QObject>(context), handle, std::move(action)});
        return handle;
    }

    // Actions still waiting to run (cancelled ones left out).
    int pending() const
    {
        // Cancelled entries and those whose context has been destroyed stay in the map until their
        // time comes, so the size of the map would count too many. An entry queued with a null
        // context is not counted or run either.
        return int(std::count_if(m_due.begin(), m_due.end(), [](const auto &due) {
            return due.second.context && !due.second.handle->isCancelled();
        }));
    }

    void advance(qint64 ms)
    {
        // The end is fixed before anything runs, and actions queued along the way run too if they
        // fall within it. With advance(300), an action at +100 that queues another after 150 ms
        // has that one run at +250 in the same call.
        const qint64 end = m_now + ms;
        while (!m_due.empty() && m_due.begin()->first.first <= end) {
            // The entry leaves the map before it runs, so the action can queue new ones freely,
            // and the node keeps the running function alive.
            auto node = m_due.extract(m_due.begin());
            // The clock stands at the due time while the action runs, so nowMs() and new delays
            // count from there and not from the end of the step.
            m_now = node.key().first;
            Entry &entry = node.mapped();
            if (entry.context && !entry.handle->isCancelled())
                entry.action();
        }
        m_now = end;
    }

private:
    struct Entry {
        QPointer<QObject> context;
        std::shared_ptr<Handle> handle;
        std::function<void()> action;
    };
    qint64 m_now = 1000000;
    // Breaks ties between equal due times and keeps the map keys unique.
    quint64 m_sequence = 0;
    std::map<std::pair<qint64, quint64>, Entry> m_due;
};

// A window that only records what is asked of it.
class FakeOverlaySurface final : public OverlaySurface
{
public:
    explicit FakeOverlaySurface(const OverlaySurfaceOptions &options)
        : options(options)
        , ignores(options.ignoresMouseEvents)
    {
    }

    void setFrame(const QRect &frame) override { m_frame = frame; }
    QRect frame() const override { return m_frame; }
    void setAlpha(double alpha) override
    {
        m_alpha = alpha;
        log << QStringLiteral("alpha %1").arg(alpha);
    }
    double alpha() const override { return m_alpha; }
    void animateAlpha(double alpha, int durationMs, QEasingCurve::Type) override
    {
        // The fade lands at once; the controller times what follows it.
        m_alpha = alpha;
        log << QStringLiteral("fade %1 %2").arg(alpha).arg(durationMs);
    }
    void orderFront() override
    {
        // The visibility handler runs inside this call, before the count and the log entry are
        // updated. The count grows even if the surface was already visible.
        setVisible(true);
        ++frontCount;
        log << QStringLiteral("front");
    }
    void orderOut() override
    {
        setVisible(false);
        log << QStringLiteral("out");
    }
    bool isVisible() const override { return visible; }
    // Replaces any earlier handler and does not report the current state; the next change does.
    void setVisibilityHandler(std::function<void(bool visible)> handler) override
    {
        visibilityHandler = std::move(handler);
    }
    void setIgnoresMouseEvents(bool value) override { ignores = value; }
    bool ignoresMouseEvents() const override { return ignores; }

    OverlaySurfaceOptions options;
    bool visible = false;
    bool ignores = false;
    int frontCount = 0;
    QStringList log;
    std::function<void(bool visible)> visibilityHandler;

private:
    void setVisible(bool value)
    {
        // The handler hears real changes only, and the new value is set first, so isVisible() is
        // already right when it is called.
        const bool changed = value != visible;
        visible = value;
        if (changed && visibilityHandler)
            visibilityHandler(value);
    }

    QRect m_frame;
    double m_alpha = 1;
};

// The desktop as a controller sees it. The public fields are both inputs a test sets and records
// it reads.
class FakeOverlayHost final : public OverlayHost
{
public:
    std::unique_ptr<OverlaySurface> createSurface(const OverlaySurfaceOptions &options) override
    {
        auto surface = std::make_unique<FakeOverlaySurface>(options);
        // The raw pointer is noted before ownership passes to the caller. It is not removed when
        // the surface is destroyed, so use it only while its owner lives.
        surfaces.append(surface.get());
        return surface;
    }
    std::optional<QRect> screenFrame() const override { return screen; }
    std::optional<QRect> visibleScreenFrame() const override { return visibleScreen; }
    bool supportsTranslucency() const override { return translucency; }
    quint64 focusedWindow() const override { return focus; }
    void restoreFocus(quint64 window) override
    {
        focus = window;
        restored.append(window);
    }
    // The returned object is the watch itself: destroying it makes isWatchingClicks() false
    // through the QPointer. The handler is kept, so a late click can still be delivered. A second
    // watch replaces both.
    std::unique_ptr<QObject> watchClicksOutside(std::function<void()> handler) override
    {
        clickHandler = std::move(handler);
        auto watch = std::make_unique<QObject>();
        clickWatch = watch.get();
        return watch;
    }
    // A press in another application, as the desktop reports it while
    // a watch lives (a queued report may still come after).
    void clickInAnotherApplication()
    {
        if (clickHandler)
            clickHandler();
    }
    bool isWatchingClicks() const { return !clickWatch.isNull(); }

    std::optional<QRect> screen = QRect(0, 0, 1440, 900);
    // The top 28 pixels are left out, and 28 + 872 = 900 reaches the bottom of the screen. A test
    // can empty either optional to act as if no screen were known.
    std::optional<QRect> visibleScreen = QRect(0, 28, 1440, 872);
    bool translucency = true;
    quint64 focus = 0;
    QList<quint64> restored;
    std::function<void()> clickHandler;
    QPointer<QObject> clickWatch;
    QList<FakeOverlaySurface *> surfaces; // owned by the controllers
};
