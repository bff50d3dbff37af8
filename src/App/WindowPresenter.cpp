#include "App/WindowPresenter.h"

#include "Platform/DisplaySession.h"
#include "Platform/OverlayWindowSupport.h"

#include <QEasingCurve>
#include <QPoint>
#include <QPropertyAnimation>
#include <QVariant>
#include <QWindow>

namespace WindowPresenter {

namespace {

const char kFadeName[] = "orvel-window-fade";
const char kKeptPositionName[] = "orvelKeptPosition";

// The standard ease-in and ease-out timing curves.
QEasingCurve curve(Easing easing)
{
    QEasingCurve result(QEasingCurve::BezierSpline);
    if (easing == Easing::easeIn)
        result.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    else
        result.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return result;
}

} // namespace

void cancelFade(QWindow *window)
{
    if (!window)
        return;
    // Deleting a running animation stops it without its finished() signal.
    delete window->findChild<QPropertyAnimation *>(QLatin1String(kFadeName), Qt::FindDirectChildrenOnly);
}

void fade(QWindow *window, qreal opacity, Easing easing, std::function<void()> done)
{
    if (!window)
        return;
    cancelFade(window);
    auto *animation = new QPropertyAnimation(window, "opacity", window);
    animation->setObjectName(QLatin1String(kFadeName));
    animation->setDuration(kFadeMilliseconds);
    animation->setEasingCurve(curve(easing));
    animation->setEndValue(opacity);
    QObject::connect(animation, &QAbstractAnimation::finished, window, [animation, done = std::move(done)] {
        animation->deleteLater();
        // Renamed so a fade started from `done` is not taken for this one.
        animation->setObjectName(QString());
        if (done)
            done();
    });
    animation->start();
}

bool isMinimized(const QWindow *window)
{
    return window && window->windowStates().testFlag(Qt::WindowMinimized);
}

void hide(QWindow *window)
{
    if (!window)
        return;
    if (window->isVisible())
        window->setProperty(kKeptPositionName, window->position());
    window->hide();
}

void orderFront(QWindow *window, qreal opacity)
{
    if (!window)
        return;
    cancelFade(window);
    window->setOpacity(opacity);
    if (isMinimized(window))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    const QVariant kept = window->property(kKeptPositionName);
    if (!window->isVisible() && kept.isValid()) {
        // An explicit position is one the window manager keeps on mapping.
        window->setPosition(kept.toPoint());
        window->setProperty(kKeptPositionName, QVariant());
    }
    window->show();
    window->raise();
    window->requestActivate();
    // Without a window manager Qt stamps its focus request with the time of
    // the last event it saw, and the display ignores a request older than
    // its last focus change (another program's, or the focus Orvel gave back
    // to the user's window). Asked again on Qt's own connection, after the
    // map and stamped "now", the window gets the keys.
    if (DisplaySession::kind() == DisplaySession::Kind::x11 && !DisplaySession::hasWindowManager())
        OverlayWindowSupport::restoreFocus(window->winId());
}

} // namespace WindowPresenter
