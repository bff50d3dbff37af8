#pragma once

#include "Models/RodazTaskPlan.h"

#include <QObject>
#include <QString>

// The Rodaz task-plan panel at the edge of the screen, as the Rodaz
// coordinator and its runs drive it: the steps live in its plan, the panel
// decides when it shows and hides. The overlay in Views implements it; the
// start-up wiring hands it to the coordinator, which holds it weakly. Main
// thread only.
class TaskPlanPanel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The plan the panel shows; the same one for the panel's life.
    virtual RodazTaskPlan *taskPlan() const = 0;
    // Five standard steps, the first in progress, and the panel shown.
    virtual void show(const QString &userIntent) = 0;
    virtual void advanceTo(int step) = 0;
    // All steps completed (the step in progress failed), hidden later.
    virtual void markSuccess() = 0;
    virtual void markFailed() = 0;
    // Fades the panel out, then empties the plan.
    virtual void hide() = 0;
};
