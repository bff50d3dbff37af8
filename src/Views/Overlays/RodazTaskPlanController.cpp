/*
 * Shows, fades and hides one task-plan window while keeping the plan's steps up to date. Each show
 * raises m_showGeneration, and delayed work compares it with the number it captured, so a timer
 * left over from an earlier run does nothing. When the host gives no window the plan still starts,
 * advances and empties, just without a display.
 */
#include "Views/Overlays/RodazTaskPlanController.h"

#include "Views/Overlays/OverlaySurface.h"

#include <QPointer>

RodazTaskPlanController::RodazTaskPlanController(QObject *parent, OverlayHost *host, OverlayClock *clock)
    : TaskPlanPanel(parent)
    , m_host(host ? host : &OverlayHost::system())
    , m_clock(clock ? clock : &OverlayClock::system())
    , m_taskPlan(new RodazTaskPlan(this))
{
    // The layout properties are worked out from these two texts, so one signal announces them all.
    connect(m_taskPlan, &RodazTaskPlan::userIntentChanged, this, &RodazTaskPlanController::layoutChanged);
    connect(m_taskPlan, &RodazTaskPlan::modelNameChanged, this, &RodazTaskPlanController::layoutChanged);
}

RodazTaskPlanController::~RodazTaskPlanController()
{
    m_watchdog.reset(); // before the window it watches
}

void RodazTaskPlanController::show(const QString &userIntent)
{
    ++m_showGeneration;
    m_taskPlan->beginPipeline(userIntent);
    // The window is kept between shows; if the host returned none, the next show asks again.
    if (!m_window) {
        OverlaySurfaceOptions options;
        options.view = QUrl(QStringLiteral("qrc:/Orvel/RodazTaskPlanOverlay.qml"));
        options.title = QStringLiteral("Orvel task plan");
    options.controller = this;
        options.size = kSize;
        options.resizable = true;
        options.minimumSize = kMinimumSize;
        options.maximumSize = kMaximumSize;
        m_window = m_host->createSurface(options);
        if (m_window) {
            // An empty plan still on screen is ordered out at the next tick, without a fade.
            m_watchdog = std::make_unique<OverlayWatchdog>(*m_clock, *m_window, kWatchdogMs, this, [this] {
                if (m_taskPlan->steps().isEmpty() && m_window->isVisible())
                    m_window->orderOut();
            });
        }
    }
    positionOnScreen();
    if (!m_window)
        return;
    // Going to zero before the window comes forward keeps it from flashing at full opacity, and
    // stops a fade-out still under way.
    m_window->setAlpha(0);
    m_window->orderFront();
    m_window->animateAlpha(1, kFadeInMs, QEasingCurve::OutCubic);
}

void RodazTaskPlanController::advanceTo(int step)
{
    m_taskPlan->advanceTo(step);
}

void RodazTaskPlanController::markSuccess()
{
    m_taskPlan->markAllCompleted();
    hideLater(kSuccessHideMs);
}

void RodazTaskPlanController::markFailed()
{
    m_taskPlan->markCurrentFailed();
    hideLater(kFailedHideMs);
}

void RodazTaskPlanController::hideLater(int delayMs)
{
    const qint64 generation = m_showGeneration;
    QPointer<RodazTaskPlanController> self = this;
    m_clock->after(delayMs, this, [self, generation] {
        // A newer command's plan is not this run's to hide.
        if (self && self->m_showGeneration == generation)
            self->hide();
    });
}

void RodazTaskPlanController::hide()
{
    if (!m_window) {
        m_taskPlan->reset();
        return;
    }
    // A show during the 250 ms fade raises the number, so the plan it has just begun is not
    // emptied here.
    const qint64 generation = m_showGeneration;
    m_window->animateAlpha(0, kFadeOutMs, QEasingCurve::InCubic);
    QPointer<RodazTaskPlanController> self = this;
    m_clock->after(kFadeOutMs, this, [self, generation] {
        if (!self || self->m_showGeneration != generation)
            return;
        self->m_taskPlan->reset();
        if (self->m_window)
            self->m_window->orderOut();
    });
}

void RodazTaskPlanController::positionOnScreen()
{
    // QRect::right() is the last column inside, hence the + 1. On an available area of 1920 by
    // 1080 at the origin, x is 1919 + 1 - 364 = 1556, so the 340 wide panel ends at 1896; y is 539
    // + 1 - 230 = 310, with 310 left below.
    const std::optional<QRect> visible = m_host->visibleScreenFrame();
    if (!visible || !m_window)
        return;
    // 24 points from the right edge, centred vertically; every show restores
    // the standard size.
    m_window->setFrame(QRect(visible->right() + 1 - 364, visible->center().y() + 1 - kSize.height() / 2,
                             kSize.width(), kSize.height()));
}
