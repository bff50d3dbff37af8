#pragma once

#include "Services/Rodaz/RodazRun.h"

// The retries after the user reported that a command did not really work:
// retry 1 asks the auto-fix stage for a repaired script, retry 2 for a
// multi-step action plan, falling back to a repaired script when the plan
// cannot be made or run. Scripts are verified; plans are not.
class RodazRetryRun : public RodazRun
{
public:
    using RodazRun::RodazRun;

    void start() override;

protected:
    // Two retries after a report, never more.
    int attemptTotal() const override { return 2; }

private:
    void retryHead();
    void repairedScript();
    void actionPlan();
    void scriptFailed(const ScriptResponse &response, const QString &errorText, const QString &finalState,
                      const QString &pillText);
    void succeeded(const QString &script, const QString &type, const QString &output, const std::optional<QString> &note);
    void failedForGood(const QString &stateText, const QString &pillText, bool cue);

    int m_retry = 1;
    QString m_key;
};
