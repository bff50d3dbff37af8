#pragma once

#include "Models/RodazTaskPlan.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Controller of the Rodaz task-plan panel. Created once at start-up with its
// own plan, kept for its life; the Rodaz coordinator drives it. The panel
// window arrives with the overlays; until then the operations act on the plan
// alone. Main thread only.
class RodazTaskPlanController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(RodazTaskPlan *taskPlan READ taskPlan CONSTANT)

public:
    explicit RodazTaskPlanController(QObject *parent = nullptr);

    RodazTaskPlan *taskPlan() const { return m_taskPlan; }

    // Five standard steps, the first in progress, and the panel shown.
    void show(const QString &userIntent);
    void advanceTo(int step);
    void markSuccess();
    void markFailed();
    // Hides the panel and empties the plan.
    void hide();

private:
    RodazTaskPlan *m_taskPlan;
};
