#pragma once

#include "Models/Enums.h"

#include <QList>
#include <QString>

#include <optional>

// The four tabs of the main window's bottom bar, in screen order, which is
// also the order the up and down arrow keys walk.
enum class BottomTab { record, transcripts, account, help };

template <> const QList<BottomTab> &allCases<BottomTab>();

// "Home", "History", "Settings", "Help": the tooltip; the label is upper case.
QString rawValue(BottomTab tab);
QString icon(BottomTab tab);

// The tab that is lit for a screen: the record screen (and onboarding) light
// Home; the settings page lights History, Help, or Settings for every other tab.
BottomTab activeTab(AppView view, SettingsTab settingsTab);
