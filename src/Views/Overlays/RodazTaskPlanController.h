#pragma once

#include "Models/RodazTaskPlan.h"
#include "Services/Rodaz/TaskPlanPanel.h"
#include "Views/Overlays/OverlayClock.h"
#include "Views/Overlays/OverlayWatchdog.h"

#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <memory>

class OverlayHost;
class OverlaySurface;

// Controller of the Rodaz task-plan panel at the right edge of the screen.
// Created once at start-up with its own plan, kept for its life; the Rodaz
// coordinator is its only driver. The panel is made on the first show and
// never closed; a delayed hide or a fade's end that belongs to an earlier
// display never hides a newer one. Main thread only.
class RodazTaskPlanController : public TaskPlanPanel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(RodazTaskPlan *taskPlan READ taskPlan CONSTANT)
    // The layout's choices: the quoted request and the footer show only
    // with something in them; the header needs less space above a request.
    Q_PROPERTY(bool showsIntent READ showsIntent NOTIFY layoutChanged)
    Q_PROPERTY(int headerBottomPadding READ headerBottomPadding NOTIFY layoutChanged)
    Q_PROPERTY(bool showsFooter READ showsFooter NOTIFY layoutChanged)

public:
    static constexpr int kFadeInMs = 300;
    static constexpr int kFadeOutMs = 250;
    static constexpr int kSuccessHideMs = 2500;
    static constexpr int kFailedHideMs = 4000;
    static constexpr int kWatchdogMs = 1000;
    static constexpr QSize kSize{340, 460};
    static constexpr QSize kMinimumSize{280, 300};
    static constexpr QSize kMaximumSize{500, 700};

    // host and clock: tests hand in fakes; by default real windows and time.
    explicit RodazTaskPlanController(QObject *parent = nullptr, OverlayHost *host = nullptr,
                                     OverlayClock *clock = nullptr);
    ~RodazTaskPlanController() override;

    RodazTaskPlan *taskPlan() const override { return m_taskPlan; }
    OverlaySurface *window() const { return m_window.get(); }

    // Five standard steps, the first in progress, and the panel shown.
    void show(const QString &userIntent) override;
    void advanceTo(int step) override;
    // All steps completed (the step in progress failed), hidden later.
    void markSuccess() override;
    void markFailed() override;
    // Fades the panel out, then empties the plan.
    void hide() override;

    bool showsIntent() const { return !m_taskPlan->userIntent().isEmpty(); }
    int headerBottomPadding() const { return showsIntent() ? 10 : 16; }
    bool showsFooter() const { return !m_taskPlan->modelName().isEmpty(); }

Q_SIGNALS:
    void layoutChanged();

private:
    void positionOnScreen();
    void hideLater(int delayMs);

    OverlayHost *m_host;
    OverlayClock *m_clock;
    RodazTaskPlan *m_taskPlan;
    std::unique_ptr<OverlaySurface> m_window;
    qint64 m_showGeneration = 0;
    std::unique_ptr<OverlayWatchdog> m_watchdog; // after m_window: goes first
};
