/*
 * Drives a task plan through its life and checks the step statuses, the number of change signals
 * and the text the panel gets. beginPipeline() fills in five standard steps with the first in
 * progress; advancing, failing, completing or skipping then changes them, and reset() empties the
 * plan. Each test makes its own plan, so nothing carries over between them. Signal spies count
 * only from their creation or last clear(), so where they stand in a test decides what is counted.
 */
#include "Models/RodazTaskPlan.h"
#include "Models/RodazTaskStepModel.h"

#include <QtTest>

using S = RodazTaskStepStatus;

class TestTaskPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void advance_data();
    void advance();
    void advanceNotifiesOncePerStep();
    void markCurrentFailed();
    void markAllCompletedTurnsFailedIntoCompleted();
    void resetOfAFreshPlanIsSilent();
    void beginPipelineKeepsStatusLine();
    void panelShowsHiddenCharactersWrittenOut();
};

// Reduces the plan to its statuses in step order, so one comparison covers the whole plan,
// including steps that should not have changed.
static QList<S> statuses(const RodazTaskPlan &plan)
{
    QList<S> list;
    for (const RodazTaskStep &step : plan.steps())
        list.append(step.status);
    return list;
}

void TestTaskPlan::advance_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<S>>("expected");
    // Steps before the position are completed, the one at the position is in progress and later
    // ones are pending: position 2 gives two completed, one in progress, two pending.
    QTest::newRow("2") << 2 << QList<S>{S::completed, S::completed, S::inProgress, S::pending, S::pending};
    QTest::newRow("0") << 0 << QList<S>{S::inProgress, S::pending, S::pending, S::pending, S::pending};
    // A position past the last step is accepted and completes the plan, leaving no step in
    // progress.
    QTest::newRow("beyond the end") << 7 << QList<S>(5, S::completed);
    // A negative position takes even the first step, which beginPipeline() had put in progress,
    // back to pending.
    QTest::newRow("before the start") << -1 << QList<S>(5, S::pending);
}

void TestTaskPlan::advance()
{
    QFETCH(int, position);
    QFETCH(QList<S>, expected);
    RodazTaskPlan plan;
    plan.beginPipeline("open notes");
    plan.advanceTo(position);
    QCOMPARE(statuses(plan), expected);
}

void TestTaskPlan::advanceNotifiesOncePerStep()
{
    RodazTaskPlan plan;
    QSignalSpy steps(&plan, &RodazTaskPlan::stepsChanged);
    plan.advanceTo(1); // no steps: nothing happens
    QCOMPARE(steps.count(), 0);
    plan.beginPipeline("x");
    // Drops the notifications of beginPipeline(), so that the count below belongs to advanceTo()
    // alone.
    steps.clear();
    plan.advanceTo(0); // already the state after beginPipeline, still five notifications
    QCOMPARE(steps.count(), 5);
}

void TestTaskPlan::markCurrentFailed()
{
    RodazTaskPlan plan;
    plan.beginPipeline("x");
    plan.advanceTo(3);
    QSignalSpy steps(&plan, &RodazTaskPlan::stepsChanged);
    plan.markCurrentFailed();
    QCOMPARE(steps.count(), 1);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(statuses(plan), (QList<S>{S::completed, S::completed, S::completed, S::failed, S::pending}));
    plan.markCurrentFailed(); // nothing in progress any more
    QCOMPARE(steps.count(), 1);
    QCOMPARE(plan.steps()[3].status, S::failed);
}

// No advanceTo() is needed first: after beginPipeline() the first step is already in progress, so
// there is one to fail.
void TestTaskPlan::markAllCompletedTurnsFailedIntoCompleted()
{
    RodazTaskPlan plan;
    plan.beginPipeline("x");
    plan.markCurrentFailed();
    plan.markAllCompleted();
    QCOMPARE(statuses(plan), QList<S>(5, S::completed));
}

void TestTaskPlan::resetOfAFreshPlanIsSilent()
{
    RodazTaskPlan plan;
    QSignalSpy steps(&plan, &RodazTaskPlan::stepsChanged);
    QSignalSpy visible(&plan, &RodazTaskPlan::isVisibleChanged);
    QSignalSpy intent(&plan, &RodazTaskPlan::userIntentChanged);
    QSignalSpy status(&plan, &RodazTaskPlan::statusTypeChanged);
    plan.reset();
    // Counts can't be negative, so a sum of 0 means that none of the four signals was sent.
    QCOMPARE(steps.count() + visible.count() + intent.count() + status.count(), 0);

    plan.beginPipeline("x");
    // Moves the status away from pending; otherwise the last comparison would hold even if reset()
    // left the status alone.
    plan.setStatusType(S::failed);
    plan.reset();
    QVERIFY(plan.steps().isEmpty());
    QVERIFY(!plan.isVisible());
    QCOMPARE(plan.statusType(), S::pending);
}

void TestTaskPlan::beginPipelineKeepsStatusLine()
{
    RodazTaskPlan plan;
    plan.setStatusMessage("Attempt 2");
    plan.setModelName("gpt-4o");
    plan.beginPipeline("first");
    // The spies start after the first beginPipeline(), so they see only what the second call
    // changes.
    QSignalSpy steps(&plan, &RodazTaskPlan::stepsChanged);
    QSignalSpy intent(&plan, &RodazTaskPlan::userIntentChanged);
    plan.beginPipeline("second"); // standard steps already shown: no steps notification
    QCOMPARE(steps.count(), 0);
    QCOMPARE(intent.count(), 1);
    QCOMPARE(plan.userIntent(), QStringLiteral("second"));
    QCOMPARE(plan.statusMessage(), QStringLiteral("Attempt 2"));
    QCOMPARE(plan.modelName(), QStringLiteral("gpt-4o"));
    QVERIFY(plan.isVisible());
    QCOMPARE(plan.steps().first().title, QStringLiteral("Analyzing task requirements"));
    QCOMPARE(plan.steps().last().subtitle, QStringLiteral("Check command was successful"));
}

// A step's text may come from the model (a skipped check's reason): the
// panel shows characters that reorder or hide text written out.
void TestTaskPlan::panelShowsHiddenCharactersWrittenOut()
{
    RodazTaskPlan plan;
    plan.beginPipeline("rename it");
    // Index 4 is the last of the five steps. The given reason replaces its subtitle, while the
    // title stays.
    plan.markSkipped(4, QStringLiteral("Checked \u202Etxt.exe\u200B"));
    const QModelIndex step = plan.stepModel()->index(4);
    // U+202E makes the text after it run right to left, so "txt.exe" would read as "exe.txt";
    // U+200B has no width at all. The model returns both as bracketed code points.
    QCOMPARE(step.data(RodazTaskStepModel::SubtitleRole).toString(),
             QStringLiteral("Checked \u27E8U+202E\u27E9txt.exe\u27E8U+200B\u27E9"));
    QCOMPARE(step.data(RodazTaskStepModel::TitleRole).toString(), QStringLiteral("Verify completion"));
    // The plan keeps the text as it came.
    QCOMPARE(plan.steps().at(4).subtitle, QStringLiteral("Checked \u202Etxt.exe\u200B"));
}

QTEST_GUILESS_MAIN(TestTaskPlan)
#include "tst_taskplan.moc"
