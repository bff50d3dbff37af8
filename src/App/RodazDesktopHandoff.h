#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QWindow;
class QTimer;

// Gives the desktop back to the user around a Rodaz approval. A request
// brings Orvel's main window forward with the card; once the card goes, the
// window returns to where it was (hidden again, minimised again, at its
// place), and before a run's script or plan acts, the keyboard goes to the
// user's window and the run waits until it is there. Main thread only.
class RodazDesktopHandoff : public QObject
{
    Q_OBJECT

public:
    explicit RodazDesktopHandoff(QObject *parent = nullptr);
    ~RodazDesktopHandoff() override;

    void setWindow(QWindow *window) { m_window = window; }

    // The approval card wants the user: notes where the window is, then
    // brings it forward.
    void present();
    // The card is gone: the window goes back to where present() found it;
    // the keyboard too, when it was in another program's window.
    void restoreWindow();
    // Before a run acts: the window back in its place, the focus on
    // `userWindow`; `ready` runs with true once the focus is there (at once
    // for 0: no window to wait for), or with false when the window manager
    // has not given it within focusWaitMs.
    void handBack(quint64 userWindow, std::function<void(bool focusArrived)> ready);

    // How long handBack() waits for the focus at most.
    static constexpr int focusWaitMs = 1500;

    // Where the focus is asked and given; the display's by default. Tests
    // replace them.
    struct Focus {
        std::function<quint64()> focused;
        std::function<bool()> focusIsOwn;
        std::function<void(quint64)> activate;
    };
    void setFocus(const Focus &focus);

private:
    struct Placement {
        bool visible = false;
        bool minimized = false;
        QPoint position;
        quint64 focus = 0;
        bool focusWasOwn = false;
    };

    void finishWaiting();

    Focus m_focus;

    QPointer<QWindow> m_window;
    std::optional<Placement> m_saved;
    QTimer *m_poll = nullptr;
    quint64 m_target = 0;
    int m_waited = 0;
    QList<std::function<void(bool)>> m_ready;
};
