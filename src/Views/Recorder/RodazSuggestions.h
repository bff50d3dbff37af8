#pragma once

#include <QStringList>

class QRandomGenerator;

// The suggestion chips of the Rodaz input: up to two commands for
// well-known applications the user has installed, then two general ones, each
// pair picked at random.
namespace RodazSuggestions {

// installedApps: the application names system setup found (a name that
// contains a known application's name, ignoring case, counts as it).
QStringList choose(const QStringList &installedApps, QRandomGenerator &random);

// The general commands, in their fixed order.
const QStringList &general();

} // namespace RodazSuggestions
