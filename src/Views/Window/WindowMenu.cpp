/*
 * Remembers whether the menu button shows and hands its screen rectangle to the opener.
 */
#include "Views/Window/WindowMenu.h"

#include <QQuickItem>
#include <QQuickWindow>

WindowMenu::WindowMenu(QObject *parent)
    : QObject(parent)
{
}

void WindowMenu::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void WindowMenu::open(QQuickItem *anchor, bool byKeyboard)
{
    // An item outside a window has no screen position, and calling an empty std::function would
    // throw.
    if (!anchor || !anchor->window() || !m_opener)
        return;
    const QRectF inScene = anchor->mapRectToScene(QRectF(0, 0, anchor->width(), anchor->height()));
    const QPoint topLeft = anchor->window()->mapToGlobal(inScene.topLeft().toPoint());
    m_opener(QRect(topLeft, inScene.size().toSize()), byKeyboard);
}
