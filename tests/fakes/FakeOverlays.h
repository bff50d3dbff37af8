#pragma once

// Stand-ins for the overlays the coordinators drive: each keeps what it was
// told to show, at once, with no window, fade or delayed hide.

#include "Models/RodazTaskPlan.h"
#include "Services/Dictation/ModePicker.h"
#include "Services/Dictation/StatusPill.h"
#include "Services/Rodaz/TaskPlanPanel.h"

class FakeStatusPill : public StatusPill
{
public:
    PillState state() const override { return m_state; }
    void show(const PillState &state) override { m_state = state; }
    void hide() override { m_state = PillState::idle(); }
    void showDone(const QString &text) override { m_state = PillState::done(text); }
    void showFailure(const QString &heading, const QString &text) override
    {
        m_state = PillState::failed(heading, text);
    }
    // The icon is the overlay's choice; the mode is what was switched to.
    void showModeSwitched(AppMode mode) override { m_state = PillState::modeSwitched(description(mode), QString()); }
    void showRodazSuccess(const QString &output) override { m_state = PillState::rodazSuccess(output); }
    void showRodazFailed(const QString &error, const QString &cause) override
    {
        m_state = PillState::rodazFailed(error, cause);
    }

private:
    PillState m_state;
};

class FakeModePicker : public ModePicker
{
public:
    bool isVisible() const override { return m_visible; }
    void show() override { m_visible = true; }
    void hide() override { m_visible = false; }

private:
    bool m_visible = false;
};

// The steps live in a plan as the real panel's do; hiding empties it at once.
class FakeTaskPlanPanel : public TaskPlanPanel
{
public:
    RodazTaskPlan *taskPlan() const override { return m_plan; }
    void show(const QString &userIntent) override { m_plan->beginPipeline(userIntent); }
    void advanceTo(int step) override { m_plan->advanceTo(step); }
    void markSuccess() override { m_plan->markAllCompleted(); }
    void markFailed() override { m_plan->markCurrentFailed(); }
    void hide() override { m_plan->reset(); }

private:
    RodazTaskPlan *m_plan = new RodazTaskPlan(this);
};
