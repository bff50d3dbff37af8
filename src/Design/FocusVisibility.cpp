/*
 * Tracks whether focus moves come from the keyboard, and holds the helpers that move focus or
 * bring the focused item into view. The constructor puts the object on the application as an event
 * filter, and eventFilter() feeds each telling key, press or focus event to setKeyboard(), which
 * signals only real changes. The static helpers keep no state; they walk the item tree and
 * recognise fences and group members by the properties "tabFence" and "groupMember".
 */
#include "FocusVisibility.h"

#include "ControlAccessible.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>

#include <algorithm>

namespace {
// Before any window asks what its controls are.
void installControlAccessible()
{
    ControlAccessible::install();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installControlAccessible)

FocusVisibility::FocusVisibility(QObject *parent)
    : QObject(parent)
{
    // With no application object yet, nothing is filtered and the flag stays false.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

// Only observes: the base class returns false, so the event still goes on to its receiver.
bool FocusVisibility::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        setKeyboard(true);
        break;
    case QEvent::FocusIn:
        // Tab and Shift+Tab say so themselves (a press may reach no filter).
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            setKeyboard(true);
            break;
        case Qt::MouseFocusReason:
            setKeyboard(false);
            break;
        // Other reasons, such as a window becoming active, say nothing about the device, so the
        // last key or press still decides.
        default:
            break;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setKeyboard(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusVisibility::setKeyboard(bool keyboard)
{
    if (m_keyboard == keyboard)
        return;
    m_keyboard = keyboard;
    Q_EMIT keyboardChanged();
}

bool FocusVisibility::tabWithinFence(QQuickItem *from, bool forward)
{
    QQuickItem *fence = from;
    while (fence && !fence->property("tabFence").toBool())
        fence = fence->parentItem();
    if (!fence)
        return false;
    // The window's chain visits every stop once before it comes back.
    QQuickItem *next = from;
    // Past the fence's last stop the chain leads through outside items, which are skipped until it
    // re-enters the fence. The cap ends the walk if the chain never returns to `from`.
    for (int steps = 0; steps < 10000; ++steps) {
        next = next->nextItemInFocusChain(forward);
        if (!next || next == from)
            return false;
        if (next != fence && fence->isAncestorOf(next)) {
            // The reason matters: the resulting FocusIn makes eventFilter() turn the flag on.
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

QQuickItem *FocusVisibility::neighbour(QQuickItem *from, int dx, int dy)
{
    if (!from || !from->parentItem() || (dx == 0 && dy == 0))
        return nullptr;
    // Centres are in the shared parent's coordinates, so siblings compare directly.
    const QPointF here = from->position() + QPointF(from->width() / 2, from->height() / 2);
    QQuickItem *best = nullptr;
    qreal bestAlong = 0, bestAcross = 0;
    for (QQuickItem *other : from->parentItem()->childItems()) {
        if (other == from || !other->isVisible() || !other->isEnabled()
            || !other->property("groupMember").toBool())
            continue;
        const QPointF there = other->position() + QPointF(other->width() / 2, other->height() / 2);
        // Distance in the direction asked and off to the side of it.
        const qreal along = dx != 0 ? (there.x() - here.x()) * dx : (there.y() - here.y()) * dy;
        // Multiplying by the direction makes the wanted side positive: with dx -1, centres at 100
        // and 40 give (40 - 100) * -1 = 60.
        const qreal across = dx != 0 ? std::abs(there.y() - here.y()) : std::abs(there.x() - here.x());
        if (along < 1)
            continue;
        // Left and right stay on the row.
        if (dx != 0 && across >= from->height() / 2)
            continue;
        // Up and down take the nearest row first, then the closest column.
        const bool better = !best
            || (dy != 0 ? (along < bestAlong - 1 || (std::abs(along - bestAlong) <= 1 && across < bestAcross))
                        : along < bestAlong);
        // One unit of slack lets slightly uneven centres count as one row: at 50.5 along and 10
        // across, an item still beats one at 50 and 30.
        if (better) {
            best = other;
            bestAlong = along;
            bestAcross = across;
        }
    }
    return best;
}

void FocusVisibility::focusAfresh(QQuickItem *scope)
{
    if (!scope)
        return;
    // Otherwise the scope would pass the active focus on to this item.
    if (QQuickItem *remembered = scope->scopedFocusItem())
        remembered->setFocus(false);
    scope->forceActiveFocus(Qt::OtherFocusReason);
}

void FocusVisibility::reveal(QQuickItem *item)
{
    if (!item)
        return;
    constexpr qreal margin = 8;
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        const qreal viewHeight = up->height();
        const qreal contentHeight = up->property("contentHeight").toReal();
        // Content that fits cannot scroll, and the clamp below needs its lower bound not to exceed
        // its upper one.
        if (contentHeight <= viewHeight)
            continue;
        // The item's top and bottom in the view's own coordinates.
        const QRectF box = item->mapRectToItem(up, QRectF(0, 0, item->width(), item->height()));
        const qreal contentY = up->property("contentY").toReal();
        const qreal originY = up->property("originY").toReal();
        // In a view 300 high at contentY 100, a box from 290 to 330 moves it by min(282, 38) to
        // 138. For an item taller than the view the minimum keeps its top in sight.
        qreal target = contentY;
        if (box.top() < margin)
            target = contentY + box.top() - margin;
        else if (box.bottom() > viewHeight - margin)
            target = contentY + std::min(box.top() - margin, box.bottom() - viewHeight + margin);
        target = std::clamp(target, originY, originY + contentHeight - viewHeight);
        if (target != contentY)
            up->setProperty("contentY", target);
    }
}
