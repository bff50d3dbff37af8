/*
 * Gives each bottom tab its text and icon name, and finds the tab to light for a screen.
 */
#include "Views/Window/BottomTab.h"

template <> const QList<BottomTab> &allCases<BottomTab>()
{
    // Built once, on the first call, so the returned reference stays valid.
    static const QList<BottomTab> cases = {BottomTab::record, BottomTab::transcripts, BottomTab::account,
                                           BottomTab::help};
    return cases;
}

QString rawValue(BottomTab tab)
{
    switch (tab) {
    case BottomTab::record: return QStringLiteral("Home");
    case BottomTab::transcripts: return QStringLiteral("History");
    case BottomTab::account: return QStringLiteral("Settings");
    case BottomTab::help: return QStringLiteral("Help");
    }
    return {};
}

QString icon(BottomTab tab)
{
    switch (tab) {
    case BottomTab::record: return QStringLiteral("house.fill");
    case BottomTab::transcripts: return QStringLiteral("list.bullet");
    case BottomTab::account: return QStringLiteral("gearshape.fill");
    case BottomTab::help: return QStringLiteral("questionmark.circle");
    }
    return {};
}

BottomTab activeTab(AppView view, SettingsTab settingsTab)
{
    // The settings tab is ignored outside the settings page, so a remembered help tab still lights
    // record.
    if (view != AppView::settings)
        return BottomTab::record;
    switch (settingsTab) {
    case SettingsTab::transcripts: return BottomTab::transcripts;
    case SettingsTab::help: return BottomTab::help;
    // Catches every other settings tab, including any added later.
    default: return BottomTab::account;
    }
}
