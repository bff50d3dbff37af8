#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

class WindowDelegate;

// Orvel's launch sequence and the handling of a new launch while it runs.
//
// When launching finishes it plays the launch cue and, for a user who has
// completed onboarding, registers the global hotkeys from the stored
// shortcuts and starts their poll. On the next turn of the event loop it sets
// up the main window: it puts a WindowDelegate on it (close becomes hide) and
// shows it if it is hidden. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The application's main window; absent until it is created.
    void setMainWindow(QWindow *window) { m_mainWindow = window; }
    QWindow *mainWindow() const { return m_mainWindow; }

    void applicationDidFinishLaunching();
    // Orvel was opened again while running. With no visible window the main
    // window comes back at once with the restore cue; a visible one, perhaps
    // behind other windows, comes to the front with the focus, silently.
    // Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // The delegate installed on the main window; absent until set-up ran.
    WindowDelegate *windowDelegate() const { return m_windowDelegate.get(); }

Q_SIGNALS:
    // The main window's set-up (the later turn of the launch) has run.
    void windowSetUpFinished();

private:
    void setUpWindow();
    void offerInstalledCopyIfNeeded();

    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<WindowDelegate> m_windowDelegate;
};
