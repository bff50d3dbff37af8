#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Asks up front, during onboarding, for consent to drive the common
// applications, so no consent prompt interrupts a Rodaz command later. Linux
// desktops ask no such consent, so here there is nothing to prepare: the run
// visits no application and only reports its completion.
namespace AutomationPrewarmService {

// False where applications ask no consent to be driven by another program
// (always on Linux): the step is not needed and the screens say so.
bool isNeeded();

// The applications the run visits, in order; none on Linux.
const QStringList &targets();

// The harmless script sent to one application where consent exists.
QString noOpScript(const QString &bundleId);

using Progress = std::function<void(int position, int count, const QString &bundleId)>;

// Starts the run and returns at once. Progress (positions 1..count) and then
// the completion arrive on the main thread.
void prewarmAll(Progress onProgress, std::function<void()> completion);

// False only when the system refused for lack of consent; never on Linux.
bool sendNoOpEvent(const QString &bundleId);

} // namespace AutomationPrewarmService
