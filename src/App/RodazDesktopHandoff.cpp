/*
 * Remembers where the main window and the keyboard focus were before an approval came forward, and
 * puts both back afterwards. present() fills m_saved and restoreWindow() empties it, so they work
 * as a pair. handBack() restores first, then asks for the focus and polls until it arrives or time
 * runs out, when finishWaiting() answers the queued callbacks.
 */
#include "App/RodazDesktopHandoff.h"

#include "App/WindowPresenter.h"
#include "Core/Logging.h"
#include "Platform/UserWindow.h"

#include <QTimer>
#include <QWindow>

namespace {

constexpr int kPollMs = 20;

} // namespace

RodazDesktopHandoff::RodazDesktopHandoff(QObject *parent)
    : QObject(parent)
    , m_poll(new QTimer(this))
{
    setFocus({});
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] {
        // Time is counted in ticks, not measured: 75 ticks of 20 ms reach the 1500 ms limit.
        m_waited += kPollMs;
        if (m_focus.focused() == m_target || m_waited >= focusWaitMs)
            finishWaiting();
    });
}

void RodazDesktopHandoff::setFocus(const Focus &focus)
{
    // An empty function falls back to the display's, so the constructor's empty Focus selects all
    // three.
    m_focus.focused = focus.focused ? focus.focused : UserWindow::focused;
    m_focus.focusIsOwn = focus.focusIsOwn ? focus.focusIsOwn : UserWindow::focusIsOwn;
    m_focus.activate = focus.activate ? focus.activate : UserWindow::activate;
}

// Runs still waiting are dropped: Orvel is going, nothing may start now.
RodazDesktopHandoff::~RodazDesktopHandoff() = default;

void RodazDesktopHandoff::present()
{
    if (!m_window)
        return;
    // A second request while the card is up keeps the first placement.
    if (!m_saved) {
        Placement placement;
        placement.visible = m_window->isVisible();
        placement.minimized = WindowPresenter::isMinimized(m_window);
        placement.position = m_window->position();
        placement.focusWasOwn = m_focus.focusIsOwn();
        // Zero tells restoreWindow() to leave the focus alone.
        placement.focus = placement.focusWasOwn ? 0 : m_focus.focused();
        m_saved = placement;
    }
    WindowPresenter::orderFront(m_window);
}

void RodazDesktopHandoff::restoreWindow()
{
    // Taking the placement out makes a second call do nothing, as when handBack() follows a
    // restore already made.
    const std::optional<Placement> saved = std::exchange(m_saved, std::nullopt);
    if (!saved || !m_window)
        return;
    if (!saved->visible) {
        m_window->hide();
        m_window->setPosition(saved->position);
    } else if (saved->minimized) {
        m_window->showMinimized();
    } else if (m_window->position() != saved->position) {
        m_window->setPosition(saved->position);
    }
    if (saved->focus != 0)
        m_focus.activate(saved->focus);
}

void RodazDesktopHandoff::handBack(quint64 userWindow, std::function<void(bool)> ready)
{
    restoreWindow();
    if (userWindow == 0 || m_focus.focused() == userWindow) {
        ready(true);
        return;
    }
    // A wait for another window is over: its runs hear that the focus did
    // not come (it is going elsewhere now).
    if (m_poll->isActive() && m_target != userWindow) {
        m_poll->stop();
        const auto waiting = std::exchange(m_ready, {});
        for (const auto &work : waiting)
            work(false);
    }
    m_ready.append(std::move(ready));
    // A wait for this same window is already running; the new callback shares its remaining time
    // instead of restarting it.
    if (m_poll->isActive())
        return;
    m_target = userWindow;
    m_waited = 0;
    m_focus.activate(userWindow);
    m_poll->start();
}

void RodazDesktopHandoff::finishWaiting()
{
    m_poll->stop();
    const bool arrived = m_focus.focused() == m_target;
    if (!arrived)
        qCInfo(lcApp).noquote() << QStringLiteral("[Rodaz] The window manager did not give the focus back to the user's window");
    // Emptied before the calls, so a callback that calls handBack() again queues into a fresh
    // list, not the one being walked.
    const auto ready = std::exchange(m_ready, {});
    for (const auto &work : ready)
        work(arrived);
}
