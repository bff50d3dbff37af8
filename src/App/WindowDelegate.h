#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>


// Gives the main window its behaviour on close and minimise: closing fades
// the window out over 0.15 s and hides it (the process, its state and the
// window live on; the window comes back fully opaque from the tray menu or a
// new launch), and minimising and restoring play their cues.
//
// Without a tray to bring the window back from, a window manager's close
// minimises the window instead, so that it stays in the window manager's list
// (and its taskbar, if any) while Orvel's shortcuts keep working. With no
// window manager either there is nothing to minimise with, and close hides.
//
// It watches the window as an event filter, so every other event reaches the
// window and Qt's own handling unchanged.
class WindowDelegate : public QObject
{
    Q_OBJECT

public:
    // What the desktop offers to bring a closed window back.
    struct Desktop {
        // A tray shows Orvel's icon.
        std::function<bool()> hasTray;
        // A window manager can minimise the window and restore it.
        std::function<bool()> canMinimise;
    };
    // The desktop as it is: the system tray and the X11 window manager.
    static Desktop currentDesktop();

    explicit WindowDelegate(QWindow *window, QObject *parent = nullptr);
    WindowDelegate(QWindow *window, Desktop desktop, QObject *parent = nullptr);
    ~WindowDelegate() override;

    QWindow *window() const { return m_window; }

    // The user asked to close the window: cue, fade out, hide (or minimise,
    // see above). The window is never closed, so this always answers false.
    bool windowShouldClose();
    void windowDidMiniaturize();
    void windowDidDeminiaturize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowStateChanged(Qt::WindowStates states);

    QPointer<QWindow> m_window;
    Desktop m_desktop;
    bool m_wasMinimized = false;
};
