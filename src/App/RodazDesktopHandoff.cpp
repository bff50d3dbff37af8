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
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] {
        m_waited += kPollMs;
        if (UserWindow::focused() == m_target || m_waited >= focusWaitMs)
            finishWaiting();
    });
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
        placement.focusWasOwn = UserWindow::focusIsOwn();
        placement.focus = placement.focusWasOwn ? 0 : UserWindow::focused();
        m_saved = placement;
    }
    WindowPresenter::orderFront(m_window);
}

void RodazDesktopHandoff::restoreWindow()
{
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
        UserWindow::activate(saved->focus);
}

void RodazDesktopHandoff::handBack(quint64 userWindow, std::function<void()> ready)
{
    restoreWindow();
    if (userWindow == 0 || UserWindow::focused() == userWindow) {
        ready();
        return;
    }
    m_ready.append(std::move(ready));
    if (m_poll->isActive() && m_target == userWindow)
        return;
    m_target = userWindow;
    m_waited = 0;
    UserWindow::activate(userWindow);
    m_poll->start();
}

void RodazDesktopHandoff::finishWaiting()
{
    m_poll->stop();
    if (UserWindow::focused() != m_target)
        qCInfo(lcApp).noquote() << QStringLiteral("[Rodaz] The window manager did not give the focus back to the user's window");
    const auto ready = std::exchange(m_ready, {});
    for (const auto &work : ready)
        work();
}
