#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The motion of the design: springs given by response (the period of the
// undamped oscillation, in seconds) and damping fraction, or by stiffness,
// damping and mass, and the standard ease curves. A spring is played by Qt
// Quick's own animations as an easing curve that samples the spring's step
// response (Easing.BezierSpline) over the time the spring takes to settle,
// so it animates numbers and colours alike. SpringNumber and SpringColor
// wrap this for QML.
class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Cubic control points (x1, y1, x2, y2, 1, 1) of the ease curves.
    Q_PROPERTY(QVariantList easeIn READ easeIn CONSTANT)
    Q_PROPERTY(QVariantList easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QVariantList easeInOut READ easeInOut CONSTANT)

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
    // Bezier spline points for Easing.BezierSpline, sampling the spring over
    // its settle time: (c1x, c1y, c2x, c2y, x, y) per segment, ending at (1, 1).
    static QList<qreal> curve(const Spring &spring);

    Q_INVOKABLE static int springDuration(double response, double dampingFraction);
    Q_INVOKABLE static QVariantList springCurve(double response, double dampingFraction);
    Q_INVOKABLE static int physicsDuration(double stiffness, double damping, double mass = 1.0);
    Q_INVOKABLE static QVariantList physicsCurve(double stiffness, double damping, double mass = 1.0);

    static QVariantList easeIn();
    static QVariantList easeOut();
    static QVariantList easeInOut();
};
