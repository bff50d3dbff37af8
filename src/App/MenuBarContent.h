#pragma once

#include "Models/Enums.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <QUrl>

#include <functional>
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
// Where the desktop shows no tray, the same menu opens from the main window
// (WindowMenu): hasTray() says which, asked again while the window shows,
// since a panel with a tray may come or go. Main thread only.
class MenuBarContent : public QObject
{
    Q_OBJECT

public:
    explicit MenuBarContent(AppState *state, QObject *parent = nullptr);
    ~MenuBarContent() override;

    // How often the tray is looked for again while the window shows.
    static constexpr int kTrayCheckMs = 3000;

    // The window the navigating entries show; absent until it exists.
    void setMainWindow(QWindow *window);

    // Whether a system tray shows the icon and its menu.
    bool hasTray() const { return m_hasTray; }
    // How the tray is looked for (tests); by default Qt's answer. The next
    // look uses it.
    void setTrayProbe(std::function<bool()> probe) { m_trayProbe = std::move(probe); }
    // Opens the menu below a rectangle of the screen, its right edge on the
    // rectangle's; selectFirst: the first entry is lit (opened by keyboard).
    void popupBelow(const QRect &anchor, bool selectFirst);

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QAction *exitAction() const { return m_exitAction; }

    // The page "Report an Issue" opens: an absolute http(s) address with a
    // host, else an empty URL (and the entry is disabled).
    static QUrl issuePageUrl(const QString &address);

Q_SIGNALS:
    void hasTrayChanged();

private:
    void checkTray();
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
    std::function<bool()> m_trayProbe;
    bool m_hasTray = false;
    QTimer m_trayCheck;
};
