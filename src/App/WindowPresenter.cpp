#include "App/WindowPresenter.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QWindow>

namespace WindowPresenter {

namespace {

const char kFadeName[] = "orvel-window-fade";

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

void orderFront(QWindow *window, qreal opacity)
{
    if (!window)
        return;
    cancelFade(window);
    window->setOpacity(opacity);
    if (isMinimized(window))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace WindowPresenter
