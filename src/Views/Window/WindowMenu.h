#pragma once

#include <QObject>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;

// The tray menu's entries in the window, for a desktop that shows no tray:
// while `shown`, the top bar carries a menu button, and the button opens the
// very menu the tray icon carries (the application says how, and when there
// is no tray). Main thread only.
class WindowMenu : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given to the window by the application")

    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)

public:
    // Opens the menu under a rectangle of the screen (the button's, in
    // global coordinates); byKeyboard: the first entry is lit, so the arrows
    // and Return go on from there.
    using Opener = std::function<void(const QRect &anchor, bool byKeyboard)>;

    explicit WindowMenu(QObject *parent = nullptr);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // The button's action: the menu below the item.
    Q_INVOKABLE void open(QQuickItem *anchor, bool byKeyboard);

Q_SIGNALS:
    void shownChanged();

private:
    bool m_shown = false;
    Opener m_opener;
};
