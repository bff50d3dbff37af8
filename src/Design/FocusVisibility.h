#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Whether the keyboard is what the user is moving the focus with. A key, or
// the focus arriving by Tab or Shift+Tab, turns it on; a press of the mouse,
// a touch or the focus arriving by a click turns it off, so a control
// focused by Tab, an arrow or a window opened from the keyboard shows its
// focus ring, and one the user just clicked shows none.
class FocusVisibility : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool keyboard READ keyboard NOTIFY keyboardChanged)

public:
    explicit FocusVisibility(QObject *parent = nullptr);

    bool keyboard() const { return m_keyboard; }

    // Scrolls every flickable around `item` just enough to show it whole,
    // so the focus never walks off the visible part of a page.
    Q_INVOKABLE static void reveal(QQuickItem *item);

    // Tab inside a modal card: moves the focus from `from` to the next (or
    // previous) tab stop within the nearest item around it whose "tabFence"
    // property is true, wrapping at the ends. False when no such item
    // surrounds `from` (the window's own order applies) or it holds no stop.
    Q_INVOKABLE static bool tabWithinFence(QQuickItem *from, bool forward);

    // The member of `from`'s group (its visible, enabled siblings that are
    // group members too) next to it in a direction: dx -1/+1 the nearest on
    // its row to the left/right, dy -1/+1 the nearest row above/below, the
    // closest in column. Null at the group's edge.
    Q_INVOKABLE static QQuickItem *neighbour(QQuickItem *from, int dx, int dy);

    // Gives `scope` the active focus itself, forgetting which of its
    // controls had it last, so a card that shows again starts with no
    // control focused (a stray Return then acts on none).
    Q_INVOKABLE static void focusAfresh(QQuickItem *scope);

Q_SIGNALS:
    void keyboardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeyboard(bool keyboard);

    bool m_keyboard = false;
};
