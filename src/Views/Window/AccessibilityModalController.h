#pragma once

#include "Models/AppState.h"
#include "Views/Window/PermissionWatch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// When the main window insists on accessibility, and what the card's buttons
// do. The card asks to show itself 0.5 s after the window appears and 0.3 s
// after onboarding completes (when accessibility is missing and "Skip" was
// not chosen); it hides when the watch sees accessibility granted, and "Skip"
// hides it for the rest of the run. It is shown only while onboarding is
// complete, accessibility is missing and Orvel was not started with
// "-UITesting". Main thread only.
class AccessibilityModalController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(PermissionWatch *permissionWatch READ permissionWatch WRITE setPermissionWatch NOTIFY
                   permissionWatchChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString description READ description NOTIFY offerChanged)
    Q_PROPERTY(QString primaryButtonTitle READ primaryButtonTitle NOTIFY offerChanged)
    // "Open Settings For This Copy" is offered.
    Q_PROPERTY(bool offersInstalledCopy READ offersInstalledCopy NOTIFY offerChanged)
    // A short line under the buttons when a launch failed; empty otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static constexpr int kAppearDelayMs = 500;
    static constexpr int kOnboardingDelayMs = 300;
    static constexpr int kQuitDelayMs = 400;

    // Runs `action` after `ms` milliseconds on the main thread.
    using Scheduler = std::function<void(int ms, std::function<void()> action)>;

    // What the buttons reach outside the window.
    struct Actions {
        std::function<bool()> shouldOfferInstalledCopy;
        // True only when the installed copy's launch has started.
        std::function<bool()> launchInstalledCopy;
        std::function<void()> revealApp;
        std::function<void()> quit;
    };

    explicit AccessibilityModalController(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    PermissionWatch *permissionWatch() const { return m_watch; }
    void setPermissionWatch(PermissionWatch *watch);

    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }
    void setActions(Actions actions);
    // Read from the command line at creation.
    void setUiTesting(bool uiTesting);

    bool isShown() const;
    bool wantsToShow() const { return m_showModal; }
    bool isDismissed() const { return m_dismissed; }
    QString description() const;
    QString primaryButtonTitle() const;
    bool offersInstalledCopy() const;
    QString errorText() const { return m_errorText; }

    // The window came on screen.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void primaryAction();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void revealInFinder();
    Q_INVOKABLE void skip();

Q_SIGNALS:
    void appStateChanged();
    void permissionWatchChanged();
    void shownChanged();
    void offerChanged();
    void errorTextChanged();

private:
    void scheduleShow(int delayMs);
    void setShowModal(bool show);
    void onboardingChanged();
    bool hasAccessibility() const;
    void setErrorText(const QString &text);
    void updateShown();

    QPointer<AppState> m_state;
    QPointer<PermissionWatch> m_watch;
    Scheduler m_schedule;
    Actions m_actions;
    bool m_uiTesting = false;
    bool m_showModal = false;
    bool m_dismissed = false;
    bool m_shown = false;
    QString m_errorText;
};
