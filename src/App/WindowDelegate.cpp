/*
 * Answers a window's close event by minimising it or by fading it out and hiding it, and plays a
 * cue when its minimised state flips. Close events arrive through the event filter, state changes
 * through a signal. The two paths meet when close minimises: the state change then plays the cue,
 * so windowShouldClose() plays it only on the fade path.
 */
#include "App/WindowDelegate.h"

#include "App/WindowPresenter.h"
#include "Platform/DisplaySession.h"
#include "Services/Dictation/SoundService.h"

#include <QEvent>
#include <QSystemTrayIcon>
#include <QWindow>

WindowDelegate::Desktop WindowDelegate::currentDesktop()
{
    return {&QSystemTrayIcon::isSystemTrayAvailable, &DisplaySession::hasWindowManager};
}

WindowDelegate::WindowDelegate(QWindow *window, QObject *parent)
    : WindowDelegate(window, currentDesktop(), parent)
{
}

// The starting state is read from the window, so one that is already minimised plays no cue until
// it is restored.
WindowDelegate::WindowDelegate(QWindow *window, Desktop desktop, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_desktop(std::move(desktop))
    , m_wasMinimized(WindowPresenter::isMinimized(window))
{
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QWindow::windowStateChanged, this, [this] { windowStateChanged(m_window->windowStates()); });
}

WindowDelegate::~WindowDelegate()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

bool WindowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // The false answer marks the event ignored, and returning true keeps it from the window's
        // own close handling.
        event->setAccepted(windowShouldClose());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool WindowDelegate::windowShouldClose()
{
    // An empty function counts as a no, so a default Desktop leads to fade and hide.
    const bool hasTray = m_desktop.hasTray && m_desktop.hasTray();
    if (m_window && !hasTray && m_desktop.canMinimise && m_desktop.canMinimise()) {
        // The minimise cue plays once the window is minimised.
        m_window->showMinimized();
        return false;
    }
    SoundService::shared()->play(SoundService::Cue::minimize);
    // The callback runs after this method has returned, so it holds a guarded pointer and checks
    // it.
    QPointer<QWindow> window = m_window;
    WindowPresenter::fade(window, 0.0, WindowPresenter::Easing::easeIn, [window] {
        if (!window)
            return;
        WindowPresenter::hide(window);
        // Opaque again, so the hidden window returns fully visible.
        window->setOpacity(1.0);
    });
    return false;
}

void WindowDelegate::windowDidMiniaturize()
{
    SoundService::shared()->play(SoundService::Cue::minimize);
}

void WindowDelegate::windowDidDeminiaturize()
{
    SoundService::shared()->play(SoundService::Cue::restore);
}

void WindowDelegate::windowStateChanged(Qt::WindowStates states)
{
    const bool minimized = states.testFlag(Qt::WindowMinimized);
    // Other flags change too: going from maximised to full screen stops here without a cue.
    if (minimized == m_wasMinimized)
        return;
    m_wasMinimized = minimized;
    if (minimized)
        windowDidMiniaturize();
    else
        windowDidDeminiaturize();
}
