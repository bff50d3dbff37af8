#pragma once

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The motion of the design: springs given by response (the period of the
// undamped oscillation, in seconds) and damping fraction, or by stiffness,
// damping and mass, and the standard ease curves. A spring is played by Qt
// Quick's own animations as an easing curve that follows the spring's step
// response over the time the spring takes to settle, so it animates numbers
// and colours alike. SpringNumber and SpringColor wrap this for QML.
//
// The curves are custom easing functions, not Easing.BezierSpline: copying a
// spline curve corrupts memory in Qt 6.4, and Qt Quick copies the curve of
// every animation it starts.
class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The standard ease curves (cubic Béziers through (0.42, 0), (0.58, 1)).
    Q_PROPERTY(QEasingCurve easeIn READ easeIn CONSTANT)
    Q_PROPERTY(QEasingCurve easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QEasingCurve easeInOut READ easeInOut CONSTANT)

public:
    explicit Motion(QObject *parent = nullptr);

    struct Spring {
        double omega = 0; // natural angular frequency, 1/s
        double zeta = 1;  // damping ratio
    };
    static Spring fromResponse(double response, double dampingFraction);
    static Spring fromPhysics(double stiffness, double damping, double mass = 1.0);

    // Position (0 at rest, 1 at the target) and velocity of a spring released
    // from rest at time t seconds.
    static double position(const Spring &spring, double t);
    static double velocity(const Spring &spring, double t);
    // Seconds until the spring stays within 0.1 % of its target (at most 3 s).
    static double settleTime(const Spring &spring);
    // The easing curve of a spring over its settle time: progress p gives
    // position(spring, p * settleTime). Up to 64 different springs per process;
    // past that the curve is Easing.OutCubic.
    static QEasingCurve curve(const Spring &spring);

    Q_INVOKABLE static int springDuration(double response, double dampingFraction);
    Q_INVOKABLE static QEasingCurve springCurve(double response, double dampingFraction);
    Q_INVOKABLE static int physicsDuration(double stiffness, double damping, double mass = 1.0);
    Q_INVOKABLE static QEasingCurve physicsCurve(double stiffness, double damping, double mass = 1.0);

    static QEasingCurve easeIn();
    static QEasingCurve easeOut();
    static QEasingCurve easeInOut();
    // A cubic Bézier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2), at x.
    static double cubicBezier(double x1, double y1, double x2, double y2, double x);
};
