/*
 * Translates tabs, arrow keys and top bar actions into writes on AppState, and reads the screen,
 * lit tab and labels back from it. A move does not announce itself: the setters change the state,
 * whose signals reach noteScreen(), which emits the navigation signals. String overloads from QML
 * resolve raw values first and ignore unknown ones. Without a state the getters fall back to
 * onboarding, the record tab and empty labels, and the moves do nothing.
 */
#include "Views/Window/WindowNavigation.h"

#include "Models/AppState.h"
#include "Models/TranscriptionLanguage.h"
#include "Services/Rodaz/RodazCoordinator.h"

#include <QVariantMap>

#include <algorithm>

WindowNavigation::WindowNavigation(QObject *parent)
    : QObject(parent)
{
}

void WindowNavigation::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    // Without this, the previous state would go on driving this object's signals after being
    // replaced.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &AppState::currentViewChanged, this, &WindowNavigation::noteScreen);
        connect(m_state, &AppState::settingsTabChanged, this, &WindowNavigation::noteScreen);
        connect(m_state, &AppState::hasCompletedOnboardingChanged, this, &WindowNavigation::noteScreen);
        connect(m_state, &AppState::languageChanged, this, &WindowNavigation::languageChanged);
        connect(m_state, &AppState::selectedProviderChanged, this, &WindowNavigation::engineChanged);
    }
    // The labels and the screen now come from another object, so all are announced even though
    // that object itself changed nothing.
    Q_EMIT appStateChanged();
    Q_EMIT languageChanged();
    Q_EMIT engineChanged();
    noteScreen();
}

void WindowNavigation::setRodazCoordinator(RodazCoordinator *coordinator)
{
    if (m_rodaz == coordinator)
        return;
    m_rodaz = coordinator;
    Q_EMIT rodazCoordinatorChanged();
}

void WindowNavigation::noteScreen()
{
    Q_EMIT screenChanged();
    const BottomTab tab = activeTab();
    // screenChanged goes out on each call, but the tab signal only when the tab differs from the
    // last one noted. m_lastTab starts as record, which is also what activeTab() gives without a
    // state.
    if (tab == m_lastTab)
        return;
    m_lastTab = tab;
    Q_EMIT activeTabChanged();
}

BottomTab WindowNavigation::activeTab() const
{
    // The :: picks the free function; inside the class, the member of the same name would hide it.
    return m_state ? ::activeTab(m_state->currentView(), m_state->settingsTab()) : BottomTab::record;
}

QVariantList WindowNavigation::tabs() const
{
    QVariantList list;
    // The name is the raw value that navigateToTab(const QString &) turns back into a tab.
    for (BottomTab tab : allCases<BottomTab>())
        list.append(QVariantMap{{QStringLiteral("name"), rawValue(tab)}, {QStringLiteral("icon"), icon(tab)}});
    return list;
}

bool WindowNavigation::showsOnboarding() const
{
    return !m_state || !m_state->hasCompletedOnboarding() || m_state->currentView() == AppView::onboarding;
}

bool WindowNavigation::showsModePill() const
{
    return m_state && m_state->hasCompletedOnboarding() && m_state->currentView() == AppView::recorder;
}

QString WindowNavigation::screen() const
{
    // Also true for a null state, so the lines below may dereference m_state.
    if (showsOnboarding())
        return QStringLiteral("onboarding");
    if (m_state->currentView() == AppView::recorder)
        return QStringLiteral("recorder");
    return m_state->settingsTab() == SettingsTab::transcripts ? QStringLiteral("history") : QStringLiteral("settings");
}

QString WindowNavigation::languageFlag() const
{
    return m_state ? flag(m_state->language()) : QString();
}

QString WindowNavigation::languageShortName() const
{
    return m_state ? shortName(m_state->language()) : QString();
}

QString WindowNavigation::languageName() const
{
    return m_state ? displayName(m_state->language()) : QString();
}

QString WindowNavigation::engineName() const
{
    return m_state ? description(m_state->selectedProvider()) : QString();
}

void WindowNavigation::showRecorder()
{
    // Does not check m_state, and neither does showSettings(); callers test it first.
    m_state->setCurrentView(AppView::recorder);
}

void WindowNavigation::showSettings(SettingsTab tab)
{
    // The view's signal makes bindings re-read screen(). Going from the recorder to transcripts
    // while the stored tab is help, writing the view first would report "settings" and then
    // "history"; this order goes straight to "history".
    m_state->setSettingsTab(tab);
    m_state->setCurrentView(AppView::settings);
}

void WindowNavigation::navigateToTab(BottomTab tab)
{
    if (!m_state)
        return;
    switch (tab) {
    case BottomTab::record:
        m_state->setAppMode(AppMode::dictation);
        showRecorder();
        break;
    case BottomTab::transcripts: showSettings(SettingsTab::transcripts); break;
    case BottomTab::account:
        // A panel of the rail stays selected, so Settings returns to it.
        showSettings(railTabs().contains(m_state->settingsTab()) ? m_state->settingsTab() : SettingsTab::model);
        break;
    case BottomTab::help: showSettings(SettingsTab::help); break;
    }
}

void WindowNavigation::navigateToTab(const QString &tabName)
{
    if (const auto tab = fromRawValue<BottomTab>(tabName))
        navigateToTab(*tab);
}

// Matches class names through the meta-object because these types live in Qt's private headers.
// Subclasses count too, and null gives false.
bool WindowNavigation::isTextInput(const QObject *item)
{
    // Single-line fields (TextField included) and multi-line editors (TextArea).
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

bool WindowNavigation::navigateByKey(int direction, QObject *focusItem)
{
    // The keys of a field with the focus are the field's: typing and then
    // pressing an arrow never moves the user to another page (nor saves a
    // half-typed key by leaving its panel).
    if (isTextInput(focusItem))
        return false;
    if (!m_state || !m_state->hasCompletedOnboarding())
        return false;
    // Onboarding shown again after completion takes the key without moving, so it does not reach
    // other handlers.
    if (m_state->currentView() == AppView::onboarding)
        return true;
    const QList<BottomTab> &order = allCases<BottomTab>();
    const qsizetype current = order.indexOf(activeTab());
    // On the first tab, -1 clamps back to 0, so next equals current: nothing is navigated, yet the
    // key counts as handled.
    const qsizetype next = std::clamp<qsizetype>(current + direction, 0, order.size() - 1);
    if (next != current)
        navigateToTab(order.at(next));
    return true;
}

void WindowNavigation::goHome()
{
    if (!m_state)
        return;
    showRecorder();
    m_state->setAppMode(AppMode::dictation);
}

void WindowNavigation::chooseMode(const QString &modeName)
{
    const auto mode = fromRawValue<AppMode>(modeName);
    if (!m_state || !mode)
        return;
    // Cancels while the state still says rodaz, before the new mode is written. Choosing rodaz
    // again leaves a run alone.
    if (m_state->appMode() == AppMode::rodaz && *mode != AppMode::rodaz)
        RodazCoordinator::cancelShownRun(*m_state, m_rodaz, m_cancelRodaz);
    m_state->setAppMode(*mode);
    showRecorder();
}

void WindowNavigation::openModelSettings()
{
    if (m_state)
        showSettings(SettingsTab::model);
}

void WindowNavigation::chooseLanguage(const QString &languageId)
{
    const auto language = fromRawValue<TranscriptionLanguage>(languageId);
    // An unknown id stores nothing and shows no toast.
    if (!m_state || !language)
        return;
    m_state->setLanguage(*language);
    m_state->showToast(flag(*language) + QLatin1Char(' ') + displayName(*language), QStringLiteral("globe"));
}
