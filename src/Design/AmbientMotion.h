#pragma once

#include "Design/OneShotTimer.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickItem;
class QWindow;

// Whether a window's ambient motion (the idle glow, the pulsing dot, the
// breathing empty-history drawing) may run. Only on a window someone can
// see: shown, not minimised, exposed, and the active window or left less
// than inactiveGraceMs ago. Everything else stands still and costs nothing;
// it moves on from where it stopped once the window is looked at again.
// onScreen is the weaker test for motion that shows live state (the level
// rings while recording): the window can be seen, active or not.
//
// One decision per window, fed by the window's own signals; QML items read it
// through the attached properties, AmbientMotion.allowed and
// AmbientMotion.onScreen, which follow the item into whichever window it is in.
class AmbientMotionAttached;

class AmbientMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AmbientMotion is read through its attached properties")
    QML_ATTACHED(AmbientMotionAttached)

    Q_PROPERTY(bool allowed READ isAllowed NOTIFY allowedChanged)
    Q_PROPERTY(bool onScreen READ isOnScreen NOTIFY onScreenChanged)

public:
    // How long a window that lost the focus keeps moving: a glance at
    // another window does not freeze it.
    static constexpr int inactiveGraceMs = 4000;

    // Not attached to a window: the inputs come from the setters (tests).
    explicit AmbientMotion(std::unique_ptr<OneShotTimer> timer = std::make_unique<QtOneShotTimer>(),
                           QObject *parent = nullptr);
    ~AmbientMotion() override;

    // The one decision of `window`, made on first use and owned by it.
    static AmbientMotion *forWindow(QWindow *window);
    static AmbientMotionAttached *qmlAttachedProperties(QObject *object);

    // Follows `window` from now on (its visibility, state, exposure, focus).
    void watch(QWindow *window);

    void setShown(bool shown);
    void setMinimized(bool minimized);
    void setExposed(bool exposed);
    void setActive(bool active);

    bool isAllowed() const { return m_allowed; }
    bool isOnScreen() const { return m_shown && !m_minimized && m_exposed; }

signals:
    void allowedChanged();
    void onScreenChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    std::unique_ptr<OneShotTimer> m_timer;
    QPointer<QWindow> m_window;
    bool m_shown = false;
    bool m_minimized = false;
    bool m_exposed = false;
    bool m_active = false;
    bool m_inGrace = false;
    bool m_allowed = false;
    bool m_onScreen = false;
};

// AmbientMotion.allowed / AmbientMotion.onScreen for one item (or the
// animation declared in it): the values of the window the item is in, false
// while it is in none.
class AmbientMotionAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(bool allowed READ isAllowed NOTIFY allowedChanged)
    Q_PROPERTY(bool onScreen READ isOnScreen NOTIFY onScreenChanged)

public:
    explicit AmbientMotionAttached(QObject *object);

    bool isAllowed() const { return m_motion && m_motion->isAllowed(); }
    bool isOnScreen() const { return m_motion && m_motion->isOnScreen(); }

signals:
    void allowedChanged();
    void onScreenChanged();

private:
    void follow(QWindow *window);

    QPointer<AmbientMotion> m_motion;
    QMetaObject::Connection m_allowedLink;
    QMetaObject::Connection m_onScreenLink;
};
