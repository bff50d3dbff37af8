#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>


// Gives the main window its behaviour on close and minimise: closing fades
// the window out over 0.15 s and hides it (the process, its state and the
// window live on; the window comes back fully opaque from the tray menu or a
// new launch), and minimising and restoring play their cues.
//
// It watches the window as an event filter, so every other event reaches the
// window and Qt's own handling unchanged.
class WindowDelegate : public QObject
{
    Q_OBJECT

public:
    explicit WindowDelegate(QWindow *window, QObject *parent = nullptr);
    ~WindowDelegate() override;

    QWindow *window() const { return m_window; }

    // The user asked to close the window: cue, fade out, hide. The window is
    // never closed, so this always answers false.
    bool windowShouldClose();
    void windowDidMiniaturize();
    void windowDidDeminiaturize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowStateChanged(Qt::WindowStates states);

    QPointer<QWindow> m_window;
    bool m_wasMinimized = false;
};
