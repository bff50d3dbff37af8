#pragma once

#include "Models/AppState.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Window/BottomTab.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Where the main window is and how its controls move it: the bottom tab bar,
// the up and down arrow keys and the top bar all navigate through here. The
// screen shown follows only from AppState.currentView and settingsTab; every
// move writes the settings tab before the view, so the settings page never
// shows a stale tab. Main thread only.
class WindowNavigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(RodazCoordinator *rodazCoordinator READ rodazCoordinator WRITE setRodazCoordinator NOTIFY
                   rodazCoordinatorChanged)
    // The lit tab's raw value: "Home", "History", "Settings" or "Help".
    Q_PROPERTY(QString activeTab READ activeTabName NOTIFY activeTabChanged)
    // One entry per tab in order: { name, icon }.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    // The onboarding flow instead of the working layout.
    Q_PROPERTY(bool showsOnboarding READ showsOnboarding NOTIFY screenChanged)
    // The mode pill of the top bar: the record screen after onboarding.
    Q_PROPERTY(bool showsModePill READ showsModePill NOTIFY screenChanged)
    // The screen under the top bar: "recorder", "history" or "settings"
    // (every other settings tab); "onboarding" while the onboarding shows.
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    // The transcription language as the top bar's chip shows it.
    Q_PROPERTY(QString languageFlag READ languageFlag NOTIFY languageChanged)
    Q_PROPERTY(QString languageShortName READ languageShortName NOTIFY languageChanged)
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageChanged)
    // The speech-to-text engine's name for the engine tag.
    Q_PROPERTY(QString engineName READ engineName NOTIFY engineChanged)

public:
    explicit WindowNavigation(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    RodazCoordinator *rodazCoordinator() const { return m_rodaz; }
    void setRodazCoordinator(RodazCoordinator *coordinator);

    BottomTab activeTab() const;
    QString activeTabName() const { return rawValue(activeTab()); }
    QVariantList tabs() const;
    bool showsOnboarding() const;
    bool showsModePill() const;
    QString screen() const;
    QString languageFlag() const;
    QString languageShortName() const;
    QString languageName() const;
    QString engineName() const;

    // Choosing a tab in the bar (Home always returns to dictation mode).
    void navigateToTab(BottomTab tab);
    Q_INVOKABLE void navigateToTab(const QString &tabName);
    // An up (-1) or down (+1) arrow key: moves one tab, stopping at either
    // end. False when the key is not the window's to take (onboarding is not
    // complete), so it goes on to other handlers; true otherwise, also when
    // nothing moved. Never while a text input has the focus (`focusItem`, the
    // window's active focus item): its arrow keys stay its own.
    Q_INVOKABLE bool navigateByKey(int direction, QObject *focusItem = nullptr);
    // A text field or editor (single- or multi-line).
    static bool isTextInput(const QObject *item);

    // The top bar's home button: the record screen in dictation mode.
    Q_INVOKABLE void goHome();
    // The mode pill. Leaving Rodaz mode cancels a Rodaz run under way, so no
    // script keeps running behind an idle state.
    Q_INVOKABLE void chooseMode(const QString &modeName);
    // The engine tag: the Model panel of the settings page.
    Q_INVOKABLE void openModelSettings();
    // The language picker: stores the language (also the current one) and
    // confirms it with a toast.
    Q_INVOKABLE void chooseLanguage(const QString &languageId);

    // How a Rodaz run is cancelled; by default the coordinator's cancel.
    void setRodazCanceller(std::function<void()> cancel) { m_cancelRodaz = std::move(cancel); }

Q_SIGNALS:
    void appStateChanged();
    void rodazCoordinatorChanged();
    void activeTabChanged();
    void screenChanged();
    void languageChanged();
    void engineChanged();

private:
    void noteScreen();
    void showRecorder();
    void showSettings(SettingsTab tab);

    QPointer<AppState> m_state;
    QPointer<RodazCoordinator> m_rodaz;
    std::function<void()> m_cancelRodaz;
    BottomTab m_lastTab = BottomTab::record;
};
