// The task-plan panel's controller: the plan it drives, where the panel
// goes, and which delayed hides may still run. Time is a manual clock; the
// panel is a fake window.

#include "OverlayFakes.h"
#include "Views/Overlays/RodazTaskPlanController.h"

#include <QSignalSpy>
#include <QTest>

using S = RodazTaskStepStatus;

class TestTaskPlanPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showStartsThePlanAtTheRightEdge();
    void showRestoresTheStandardFrame();
    void stepsFollowThePipeline_data();
    void stepsFollowThePipeline();
    void resultsHideAfterTheirDelay_data();
    void resultsHideAfterTheirDelay();
    void aNewCommandWithinTheDelayStaysShown_data();
    void aNewCommandWithinTheDelayStaysShown();
    void aFadeEndAfterANewerShowDoesNothing();
    void hideBeforeAnyPanelEmptiesThePlan();
    void emptyPlanLeftVisibleIsOrderedOut();
    void layoutFollowsIntentAndModel();

private:
    QList<S> statuses() const;
    FakeOverlaySurface *panel() const { return m_host->surfaces.isEmpty() ? nullptr : m_host->surfaces.first(); }

    std::unique_ptr<FakeOverlayHost> m_host;
    std::unique_ptr<ManualOverlayClock> m_clock;
    std::unique_ptr<RodazTaskPlanController> m_controller;
};

void TestTaskPlanPanel::init()
{
    m_host = std::make_unique<FakeOverlayHost>();
    m_clock = std::make_unique<ManualOverlayClock>();
    m_controller = std::make_unique<RodazTaskPlanController>(nullptr, m_host.get(), m_clock.get());
}

void TestTaskPlanPanel::cleanup()
{
    m_controller.reset();
    m_clock.reset();
    m_host.reset();
}

QList<S> TestTaskPlanPanel::statuses() const
{
    QList<S> result;
    for (const auto &step : m_controller->taskPlan()->steps())
        result.append(step.status);
    return result;
}

void TestTaskPlanPanel::showStartsThePlanAtTheRightEdge()
{
    m_controller->show(QStringLiteral("open the calculator"));
    RodazTaskPlan *plan = m_controller->taskPlan();
    QVERIFY(plan->isVisible());
    QCOMPARE(plan->userIntent(), QStringLiteral("open the calculator"));
    QCOMPARE(plan->steps(), RodazTaskPlan::standardSteps());
    QCOMPARE(plan->steps().first().status, S::inProgress);

    QCOMPARE(m_host->surfaces.size(), 1);
    QVERIFY(panel()->isVisible());
    QVERIFY(!panel()->options.takesFocus);
    QVERIFY(panel()->options.resizable);
    QCOMPARE(panel()->options.minimumSize, QSize(280, 300));
    QCOMPARE(panel()->options.maximumSize, QSize(500, 700));
    // The visible frame is x 0..1440, y 28..900: 24 points from the right, centred.
    QCOMPARE(panel()->frame(), QRect(1440 - 364, 28 + 436 - 230, 340, 460));
    QCOMPARE(panel()->log.mid(panel()->log.size() - 3),
             (QStringList{QStringLiteral("alpha 0"), QStringLiteral("front"), QStringLiteral("fade 1 300")}));
}

void TestTaskPlanPanel::showRestoresTheStandardFrame()
{
    m_controller->show(QStringLiteral("one"));
    const QRect standard = panel()->frame();
    panel()->setFrame(QRect(10, 10, 480, 650)); // moved and resized by the user
    m_controller->advanceTo(3);
    m_controller->show(QStringLiteral("two"));
    QCOMPARE(panel()->frame(), standard);
    QCOMPARE(m_controller->taskPlan()->steps(), RodazTaskPlan::standardSteps());
    QCOMPARE(m_host->surfaces.size(), 1); // one panel for the process

    // Without a screen the panel stays where it is.
    panel()->setFrame(QRect(10, 10, 480, 650));
    m_host->visibleScreen.reset();
    m_controller->show(QStringLiteral("three"));
    QCOMPARE(panel()->frame(), QRect(10, 10, 480, 650));
}

void TestTaskPlanPanel::stepsFollowThePipeline_data()
{
    QTest::addColumn<int>("advance");
    QTest::addColumn<bool>("fail");
    QTest::addColumn<QList<S>>("expected");
    QTest::newRow("advance to 2") << 2 << false
                                  << QList<S>{S::completed, S::completed, S::inProgress, S::pending, S::pending};
    QTest::newRow("fail at 3") << 3 << true
                               << QList<S>{S::completed, S::completed, S::completed, S::failed, S::pending};
    QTest::newRow("fail at the start") << 0 << true
                                       << QList<S>{S::failed, S::pending, S::pending, S::pending, S::pending};
}

void TestTaskPlanPanel::stepsFollowThePipeline()
{
    QFETCH(int, advance);
    QFETCH(bool, fail);
    m_controller->show(QStringLiteral("mute the sound"));
    m_controller->advanceTo(advance);
    if (fail)
        m_controller->markFailed();
    QTEST(statuses(), "expected");
}

void TestTaskPlanPanel::resultsHideAfterTheirDelay_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("delay");
    QTest::newRow("success") << true << 2500;
    QTest::newRow("failure") << false << 4000;
}

void TestTaskPlanPanel::resultsHideAfterTheirDelay()
{
    QFETCH(bool, success);
    QFETCH(int, delay);
    m_controller->show(QStringLiteral("mute the sound"));
    success ? m_controller->markSuccess() : m_controller->markFailed();
    m_clock->advance(delay - 1);
    QVERIFY(panel()->isVisible());
    QCOMPARE(panel()->alpha(), 1.0);
    m_clock->advance(1);
    QCOMPARE(panel()->alpha(), 0.0); // fading out
    QVERIFY(!m_controller->taskPlan()->steps().isEmpty());
    m_clock->advance(RodazTaskPlanController::kFadeOutMs);
    QVERIFY(!panel()->isVisible());
    QVERIFY(m_controller->taskPlan()->steps().isEmpty());
    QVERIFY(!m_controller->taskPlan()->isVisible());
}

void TestTaskPlanPanel::aNewCommandWithinTheDelayStaysShown_data()
{
    resultsHideAfterTheirDelay_data();
}

// The earlier run's scheduled hide must not take the new run's plan away.
void TestTaskPlanPanel::aNewCommandWithinTheDelayStaysShown()
{
    QFETCH(bool, success);
    QFETCH(int, delay);
    m_controller->show(QStringLiteral("first"));
    success ? m_controller->markSuccess() : m_controller->markFailed();
    m_clock->advance(delay / 2);
    m_controller->show(QStringLiteral("second"));
    m_clock->advance(10000);
    QVERIFY(panel()->isVisible());
    QCOMPARE(panel()->alpha(), 1.0);
    QCOMPARE(m_controller->taskPlan()->userIntent(), QStringLiteral("second"));
    QCOMPARE(m_controller->taskPlan()->steps(), RodazTaskPlan::standardSteps());
    m_controller->advanceTo(1);
    QCOMPARE(statuses().at(1), S::inProgress);
}

void TestTaskPlanPanel::aFadeEndAfterANewerShowDoesNothing()
{
    m_controller->show(QStringLiteral("first"));
    m_controller->hide(); // cancelled
    m_clock->advance(RodazTaskPlanController::kFadeOutMs / 2);
    m_controller->show(QStringLiteral("second"));
    m_clock->advance(RodazTaskPlanController::kFadeOutMs * 4);
    QVERIFY(panel()->isVisible());
    QCOMPARE(m_controller->taskPlan()->userIntent(), QStringLiteral("second"));
    QVERIFY(!m_controller->taskPlan()->steps().isEmpty());
}

void TestTaskPlanPanel::hideBeforeAnyPanelEmptiesThePlan()
{
    m_controller->taskPlan()->beginPipeline(QStringLiteral("stray"));
    m_controller->hide();
    QVERIFY(m_host->surfaces.isEmpty());
    QVERIFY(m_controller->taskPlan()->steps().isEmpty());
    // A failure with no step in progress still hides later.
    m_controller->show(QStringLiteral("x"));
    m_controller->markSuccess();
    m_controller->markFailed();
    QCOMPARE(statuses(), QList<S>(5, S::completed));
    m_clock->advance(4000 + RodazTaskPlanController::kFadeOutMs);
    QVERIFY(!panel()->isVisible());
}

void TestTaskPlanPanel::emptyPlanLeftVisibleIsOrderedOut()
{
    m_controller->show(QStringLiteral("x"));
    m_controller->taskPlan()->reset(); // emptied behind the controller's back
    m_clock->advance(RodazTaskPlanController::kWatchdogMs);
    QVERIFY(!panel()->isVisible());
}

void TestTaskPlanPanel::layoutFollowsIntentAndModel()
{
    QSignalSpy layout(m_controller.get(), &RodazTaskPlanController::layoutChanged);
    m_controller->show(QString());
    QVERIFY(!m_controller->showsIntent());
    QCOMPARE(m_controller->headerBottomPadding(), 16);
    QVERIFY(!m_controller->showsFooter());

    m_controller->show(QStringLiteral("open the calculator"));
    QVERIFY(m_controller->showsIntent());
    QCOMPARE(m_controller->headerBottomPadding(), 10);
    m_controller->taskPlan()->setModelName(QStringLiteral("llama-3.3-70b"));
    QVERIFY(m_controller->showsFooter());
    QVERIFY(layout.count() >= 2);
}

QTEST_MAIN(TestTaskPlanPanel)
#include "tst_task_plan_panel.moc"
