#include "Views/Overlays/RodazTaskPlanController.h"

RodazTaskPlanController::RodazTaskPlanController(QObject *parent)
    : QObject(parent)
    , m_taskPlan(new RodazTaskPlan(this))
{
}

void RodazTaskPlanController::show(const QString &userIntent)
{
    m_taskPlan->beginPipeline(userIntent);
}

void RodazTaskPlanController::advanceTo(int step)
{
    m_taskPlan->advanceTo(step);
}

void RodazTaskPlanController::markSuccess()
{
    m_taskPlan->markAllCompleted();
}

void RodazTaskPlanController::markFailed()
{
    m_taskPlan->markCurrentFailed();
}

void RodazTaskPlanController::hide()
{
    m_taskPlan->reset();
}
