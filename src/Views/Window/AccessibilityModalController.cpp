/*
 * Decides when the accessibility card is visible and carries out its buttons. The wish to show it,
 * m_showModal, is set after a delay and cleared by a grant or by skip; isShown combines that wish
 * with the onboarding, permission and testing conditions. Code that changes one of these inputs
 * must end in updateShown, which compares the result with m_shown and signals only real changes.
 * Delays go through m_schedule, and launching, revealing and quitting through m_actions, so both
 * can be replaced.
 */
#include "Views/Window/AccessibilityModalController.h"

#include "Models/AppState.h"
#include "Services/Dictation/HotkeyService.h"
#include "Views/Window/PermissionWatch.h"

#include <QCoreApplication>
#include <QTimer>

AccessibilityModalController::AccessibilityModalController(QObject *parent)
    : QObject(parent)
    , m_uiTesting(QCoreApplication::arguments().contains(QStringLiteral("-UITesting")))
{
    // With this object as the timer's context, Qt drops the action if the controller is destroyed
    // first.
    m_schedule = [this](int ms, std::function<void()> action) { QTimer::singleShot(ms, this, std::move(action)); };
    setActions({
        &HotkeyService::shouldOfferInstalledCopy,
        &HotkeyService::openInstalledCopy,
        &HotkeyService::revealAppInFinder,
        [] { QCoreApplication::quit(); },
    });
}

void AccessibilityModalController::setAppState(AppState *state)
{
    if (m_state == state)
        return;
    // Without this, the previous state would go on triggering onboardingChanged here.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::hasCompletedOnboardingChanged, this,
                &AccessibilityModalController::onboardingChanged);
    Q_EMIT appStateChanged();
    updateShown();
}

void AccessibilityModalController::setPermissionWatch(PermissionWatch *watch)
{
    if (m_watch == watch)
        return;
    if (m_watch)
        disconnect(m_watch, nullptr, this, nullptr);
    m_watch = watch;
    if (m_watch) {
        // A grant clears the wish itself, so losing the permission later does not bring the card
        // back until scheduleShow runs again.
        connect(m_watch, &PermissionWatch::accessibilityGranted, this, [this] { setShowModal(false); });
        connect(m_watch, &PermissionWatch::hasAccessibilityChanged, this, &AccessibilityModalController::updateShown);
    }
    Q_EMIT permissionWatchChanged();
    updateShown();
}

void AccessibilityModalController::setActions(Actions actions)
{
    m_actions = std::move(actions);
    // The description, button title and offer are computed from these callbacks, so bindings must
    // read them again.
    Q_EMIT offerChanged();
}

void AccessibilityModalController::setUiTesting(bool uiTesting)
{
    m_uiTesting = uiTesting;
    updateShown();
}

bool AccessibilityModalController::hasAccessibility() const
{
    // No watch counts as granted, which keeps the card hidden until one is set.
    return !m_watch || m_watch->hasAccessibility();
}

bool AccessibilityModalController::isShown() const
{
    return m_state && m_state->hasCompletedOnboarding() && !hasAccessibility() && m_showModal && !m_uiTesting;
}

void AccessibilityModalController::updateShown()
{
    const bool shown = isShown();
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void AccessibilityModalController::setShowModal(bool show)
{
    if (m_showModal == show)
        return;
    m_showModal = show;
    updateShown();
}

void AccessibilityModalController::scheduleShow(int delayMs)
{
    // Tested before the delay starts: a call made before onboarding is complete, or without a
    // watch, schedules nothing.
    if (!m_state || !m_state->hasCompletedOnboarding() || hasAccessibility() || m_dismissed)
        return;
    // The conditions are not asked again when the delay ends; the shown
    // conditions still hold the card back.
    m_schedule(delayMs, [self = QPointer(this)] {
        // A replaced scheduler may not tie the action to this object's lifetime, so the pointer is
        // checked here.
        if (self)
            self->setShowModal(true);
    });
}

void AccessibilityModalController::appeared()
{
    scheduleShow(kAppearDelayMs);
}

void AccessibilityModalController::onboardingChanged()
{
    // Completed onboarding is one of the shown conditions, so visibility is refreshed at once; the
    // wish to show follows after the delay.
    updateShown();
    scheduleShow(kOnboardingDelayMs);
}

bool AccessibilityModalController::offersInstalledCopy() const
{
    // An unset callback means no offer, so the primary button then opens the settings.
    return m_actions.shouldOfferInstalledCopy && m_actions.shouldOfferInstalledCopy();
}

QString AccessibilityModalController::description() const
{
    if (offersInstalledCopy())
        return QStringLiteral("Accessibility is granted per app copy. Open the Applications copy to use the "
                              "permission you already enabled.");
    return QStringLiteral("Needed to paste text at your cursor.");
}

QString AccessibilityModalController::primaryButtonTitle() const
{
    return offersInstalledCopy() ? QStringLiteral("Open Applications Copy") : QStringLiteral("Show What Orvel Needs");
}

void AccessibilityModalController::primaryAction()
{
    if (!offersInstalledCopy()) {
        openSettings();
        return;
    }
    // Quit only for a copy that is actually starting; otherwise this copy
    // stays, and says why nothing happened.
    if (!m_actions.launchInstalledCopy || !m_actions.launchInstalledCopy()) {
        setErrorText(QStringLiteral("The Applications copy could not be opened."));
        return;
    }
    setErrorText({});
    // The callback is copied, so replacing m_actions during the delay does not change what runs.
    m_schedule(kQuitDelayMs, [quit = m_actions.quit] {
        if (quit)
            quit();
    });
}

void AccessibilityModalController::openSettings()
{
    setErrorText({});
    if (m_watch)
        m_watch->request(Permission::accessibility);
}

void AccessibilityModalController::revealInFinder()
{
    if (m_actions.revealApp)
        m_actions.revealApp();
}

void AccessibilityModalController::skip()
{
    // The flag stops later scheduleShow calls, while the next line hides a card already on screen.
    m_dismissed = true;
    setShowModal(false);
}

void AccessibilityModalController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}
