#pragma once

#include <QAnimationDriver>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

class QQuickItem;
class QQuickWindow;

// The renderer's animation clock: time moves only when the renderer (or a
// scene) steps it, so every picture shows the settled state of its
// animations no matter how slow the machine is.
class SteppingAnimationDriver : public QAnimationDriver
{
public:
    explicit SteppingAnimationDriver(QObject *parent = nullptr);
    qint64 elapsed() const override { return m_elapsed; }
    // Advances the clock by ms in frames of 16 ms, letting events and
    // rendering run between frames.
    void step(int ms);

private:
    qint64 m_elapsed = 0;
};

// The "Screens" object scenes import (import OrvelScreens): synthetic pointer
// and keyboard input into the scene's window and the animation clock.
class ScreenDriver : public QObject
{
    Q_OBJECT

public:
    explicit ScreenDriver(SteppingAnimationDriver *clock, QObject *parent = nullptr);

    void setWindow(QQuickWindow *window) { m_window = window; }

    // Moves the pointer over the item's centre (or off the window with null).
    Q_INVOKABLE void hover(QQuickItem *item);
    // Clicks the item's centre.
    Q_INVOKABLE void click(QQuickItem *item);
    // Gives the item the keyboard focus and types the text into it.
    Q_INVOKABLE void type(QQuickItem *item, const QString &text);
    // Presses a key (a Qt::Key value) in the focused item.
    Q_INVOKABLE void key(int key);
    // Moves the keyboard focus to the item.
    Q_INVOKABLE void focus(QQuickItem *item);
    // Runs the animation clock for ms milliseconds.
    Q_INVOKABLE void advance(int ms);
    // Draws one frame, so rows, columns and layouts place what changed
    // before the next click or hover looks up an item's position.
    Q_INVOKABLE void draw();

private:
    SteppingAnimationDriver *m_clock;
    QPointer<QQuickWindow> m_window;
};
