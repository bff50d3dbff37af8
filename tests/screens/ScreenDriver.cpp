/*
 * Sends synthetic mouse and keyboard events to the scene's window and moves animation time by
 * hand. Each input method that is not stopped by a missing window or item ends by advancing 16 ms,
 * so the scene can react before the call returns.
 */
#include "ScreenDriver.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

SteppingAnimationDriver::SteppingAnimationDriver(QObject *parent)
    : QAnimationDriver(parent)
{
}

void SteppingAnimationDriver::step(int ms)
{
    constexpr int kFrame = 16;
    // The last frame takes the remainder: 40 ms runs as 16, 16 and 8.
    for (int done = 0; done < ms; done += kFrame) {
        m_elapsed += qMin(kFrame, ms - done);
        advance();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

ScreenDriver::ScreenDriver(SteppingAnimationDriver *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

namespace {

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

void ScreenDriver::hover(QQuickItem *item)
{
    if (!m_window)
        return;
    const QPoint at = item ? centreOf(item) : QPoint(-10, -10);
    QTest::mouseMove(m_window.data(), at);
    advance(16);
}

void ScreenDriver::click(QQuickItem *item)
{
    if (!m_window || !item)
        return;
    QTest::mouseClick(m_window.data(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    advance(16);
}

void ScreenDriver::focus(QQuickItem *item)
{
    if (item)
        item->forceActiveFocus();
    advance(16);
}

void ScreenDriver::type(QQuickItem *item, const QString &text)
{
    if (!m_window || !item)
        return;
    focus(item);
    // Qt::Key letter codes are the upper-case characters, so "a" sends Qt::Key_A while the event's
    // text stays "a".
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, m_window.data(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    advance(16);
}

void ScreenDriver::key(int key)
{
    if (!m_window)
        return;
    QTest::keyClick(m_window.data(), Qt::Key(key));
    advance(16);
}

void ScreenDriver::advance(int ms)
{
    m_clock->step(ms);
}

void ScreenDriver::draw()
{
    // The returned image is dropped; the call is made because grabbing polishes items and renders
    // before it returns.
    if (m_window)
        m_window->grabWindow();
}
