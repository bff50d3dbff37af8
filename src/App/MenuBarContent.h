#pragma once

#include "Models/Enums.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QUrl>

#include <memory>

class AppState;
class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;

// Orvel's tray icon (a waveform) and its menu: bring the main window back,
// switch the mode and the transcription language, jump to four settings tabs,
// restart the onboarding, report an issue and quit. Apart from the issue page
// and quitting, every entry only changes AppState and shows the main window.
// Main thread only.
class MenuBarContent : public QObject
{
    Q_OBJECT

public:
    explicit MenuBarContent(AppState *state, QObject *parent = nullptr);
    ~MenuBarContent() override;

    // The window the navigating entries show; absent until it exists.
    void setMainWindow(QWindow *window) { m_mainWindow = window; }

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QAction *exitAction() const { return m_exitAction; }

    // The page "Report an Issue" opens: an absolute http(s) address with a
    // host, else an empty URL (and the entry is disabled).
    static QUrl issuePageUrl(const QString &address);

private:
    void buildMenu();
    void addNavigation(const QString &title, SettingsTab tab);
    void syncChecks();
    void showWindow();

    QPointer<AppState> m_state;
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QActionGroup *m_modes = nullptr;
    QActionGroup *m_languages = nullptr;
    QAction *m_exitAction = nullptr;
};
