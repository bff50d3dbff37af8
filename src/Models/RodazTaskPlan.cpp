/*
 * Holds the state of the task-plan panel and announces each change to it. A run starts with
 * beginPipeline(), moves on through advanceTo() and the mark functions, and ends with reset().
 * Changes to the steps go through stepsUpdated(), which keeps the list model and the
 * stepsChanged() signal together. The plain setters stay silent when the value is the same, while
 * writing a step's status always notifies.
 */
#include "Models/RodazTaskPlan.h"

#include "Core/TextEquality.h"
#include "Models/RodazTaskStepModel.h"

#include <QVariantMap>

RodazTaskPlan::RodazTaskPlan(QObject *parent)
    : QObject(parent)
    , m_stepModel(new RodazTaskStepModel(this))
{
}

// The list model is filled before the signal, so a listener that reads it in response already sees
// the new steps.
void RodazTaskPlan::stepsUpdated()
{
    m_stepModel->setSteps(m_steps);
    Q_EMIT stepsChanged();
}

// Each id equals the step's position in the list; setAwaitingUser() relies on that to find the
// standard subtitle again. The first step starts in progress, so a new plan needs no advanceTo(0).
QList<RodazTaskStep> RodazTaskPlan::standardSteps()
{
    using S = RodazTaskStepStatus;
    return {
        {0, QStringLiteral("Analyzing task requirements"), QStringLiteral("Understanding your request"), S::inProgress},
        {1, QStringLiteral("Planning execution steps"), QStringLiteral("Breaking down into subtasks"), S::pending},
        {2, QStringLiteral("Generating script"), QStringLiteral("Creating automation script"), S::pending},
        {3, QStringLiteral("Executing command"), QStringLiteral("Running the script"), S::pending},
        {4, QStringLiteral("Verify completion"), QStringLiteral("Check command was successful"), S::pending},
    };
}

void RodazTaskPlan::setSteps(const QList<RodazTaskStep> &steps)
{
    if (m_steps == steps)
        return;
    m_steps = steps;
    stepsUpdated();
}

void RodazTaskPlan::setIsVisible(bool visible)
{
    if (m_isVisible == visible)
        return;
    m_isVisible = visible;
    Q_EMIT isVisibleChanged();
}

void RodazTaskPlan::setUserIntent(const QString &intent)
{
    if (sameText(m_userIntent, intent))
        return;
    m_userIntent = intent;
    Q_EMIT userIntentChanged();
}

void RodazTaskPlan::setModelName(const QString &name)
{
    if (sameText(m_modelName, name))
        return;
    m_modelName = name;
    Q_EMIT modelNameChanged();
}

void RodazTaskPlan::setStatusMessage(const QString &message)
{
    if (sameText(m_statusMessage, message))
        return;
    m_statusMessage = message;
    Q_EMIT statusMessageChanged();
}

void RodazTaskPlan::setStatusType(RodazTaskStepStatus type)
{
    if (m_statusType == type)
        return;
    m_statusType = type;
    Q_EMIT statusTypeChanged();
}

// The steps are replaced before the panel is shown, so it does not appear with those of the last
// run. Model name and status line are left as they are.
void RodazTaskPlan::beginPipeline(const QString &userIntent)
{
    setUserIntent(userIntent);
    setSteps(standardSteps());
    setIsVisible(true);
}

// Every step is written on its own, with its own notification, even when its
// status stays the same.
void RodazTaskPlan::setStepStatus(int index, RodazTaskStepStatus status)
{
    // The index is not checked here; callers pass one that lies within the list.
    m_steps[index].status = status;
    stepsUpdated();
}

// Steps before the given one become completed, later ones pending: advanceTo(2) on five steps
// completes 0 and 1, starts 2 and resets 3 and 4. A number past the end completes all, a negative
// one leaves all pending. Listeners are told once per step and so see the states in between.
void RodazTaskPlan::advanceTo(int step)
{
    for (int i = 0; i < m_steps.size(); ++i) {
        const auto status = i < step ? RodazTaskStepStatus::completed
            : i == step              ? RodazTaskStepStatus::inProgress
                                     : RodazTaskStepStatus::pending;
        setStepStatus(i, status);
    }
}

// Only the first step in progress is marked; with none in progress nothing changes and no signal
// goes out.
void RodazTaskPlan::markCurrentFailed()
{
    for (int i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].status == RodazTaskStepStatus::inProgress) {
            setStepStatus(i, RodazTaskStepStatus::failed);
            return;
        }
    }
}

// Overwrites failed and pending steps as well.
void RodazTaskPlan::markAllCompleted()
{
    for (int i = 0; i < m_steps.size(); ++i)
        setStepStatus(i, RodazTaskStepStatus::completed);
}

void RodazTaskPlan::markSkipped(int step, const QString &reason)
{
    if (step < 0 || step >= m_steps.size())
        return;
    // Subtitle and flag are written directly, without a signal; the status write that follows
    // announces all three together.
    m_steps[step].subtitle = reason;
    m_steps[step].skipped = true;
    setStepStatus(step, RodazTaskStepStatus::completed);
}

// With false, the standard subtitles come back. A skipped step keeps its reason, and a step whose
// id lies outside the standard list keeps its text unless it is the one waiting.
void RodazTaskPlan::setAwaitingUser(bool awaiting)
{
    const QList<RodazTaskStep> standard = standardSteps();
    bool changed = false;
    for (RodazTaskStep &step : m_steps) {
        QString subtitle;
        if (awaiting && step.status == RodazTaskStepStatus::inProgress)
            subtitle = QStringLiteral("Waiting for your approval");
        else if (step.id >= 0 && step.id < standard.size() && !step.skipped)
            subtitle = standard.at(step.id).subtitle;
        else
            continue;
        // Changes are collected so that the whole pass sends at most one notification, and a
        // repeated call sends none.
        if (step.subtitle != subtitle) {
            step.subtitle = subtitle;
            changed = true;
        }
    }
    if (changed)
        stepsUpdated();
}

// Goes through the setters, so only values that really differ are announced.
void RodazTaskPlan::reset()
{
    setSteps({});
    setIsVisible(false);
    setUserIntent({});
    setModelName({});
    setStatusMessage({});
    setStatusType(RodazTaskStepStatus::pending);
}

// Built anew at each read, as a snapshot: changing the returned maps does not touch the plan. The
// status goes out as its number, so the view depends on the order of the enum's values.
QVariantList RodazTaskPlan::stepsForView() const
{
    QVariantList list;
    for (const RodazTaskStep &step : m_steps) {
        list.append(QVariantMap{
            {QStringLiteral("id"), step.id},
            {QStringLiteral("title"), step.title},
            {QStringLiteral("subtitle"), step.subtitle},
            {QStringLiteral("status"), static_cast<int>(step.status)},
            {QStringLiteral("skipped"), step.skipped},
        });
    }
    return list;
}
