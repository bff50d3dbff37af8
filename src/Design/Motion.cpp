#include "Design/Motion.h"

#include <QtMath>

#include <cmath>

namespace {

constexpr double kTolerance = 0.001;
constexpr double kMaxSeconds = 3.0;
constexpr int kSegments = 24;

QVariantList toVariant(const QList<qreal> &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (qreal v : values)
        list << v;
    return list;
}

} // namespace

Motion::Motion(QObject *parent)
    : QObject(parent)
{
}

Motion::Spring Motion::fromResponse(double response, double dampingFraction)
{
    Spring s;
    s.omega = 2 * M_PI / qMax(response, 0.001);
    s.zeta = qMax(dampingFraction, 0.0);
    return s;
}

Motion::Spring Motion::fromPhysics(double stiffness, double damping, double mass)
{
    Spring s;
    const double k = qMax(stiffness, 0.001);
    const double m = qMax(mass, 0.001);
    s.omega = std::sqrt(k / m);
    s.zeta = qMax(damping, 0.0) / (2 * std::sqrt(k * m));
    return s;
}

double Motion::position(const Spring &s, double t)
{
    const double w = s.omega;
    if (s.zeta < 1) {
        const double wd = w * std::sqrt(1 - s.zeta * s.zeta);
        return 1 - std::exp(-s.zeta * w * t) * (std::cos(wd * t) + (s.zeta * w / wd) * std::sin(wd * t));
    }
    if (s.zeta == 1)
        return 1 - std::exp(-w * t) * (1 + w * t);
    const double root = std::sqrt(s.zeta * s.zeta - 1);
    const double r1 = -w * (s.zeta - root);
    const double r2 = -w * (s.zeta + root);
    return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

double Motion::velocity(const Spring &s, double t)
{
    const double w = s.omega;
    if (s.zeta < 1) {
        const double wd = w * std::sqrt(1 - s.zeta * s.zeta);
        return std::exp(-s.zeta * w * t) * (w * w / wd) * std::sin(wd * t);
    }
    if (s.zeta == 1)
        return w * w * t * std::exp(-w * t);
    const double root = std::sqrt(s.zeta * s.zeta - 1);
    const double r1 = -w * (s.zeta - root);
    const double r2 = -w * (s.zeta + root);
    return r1 * r2 * (std::exp(r1 * t) - std::exp(r2 * t)) / (r1 - r2);
}

double Motion::settleTime(const Spring &s)
{
    if (s.zeta <= 0)
        return kMaxSeconds;
    if (s.zeta < 1) {
        // The oscillation stays inside its envelope.
        const double wd = s.omega * std::sqrt(1 - s.zeta * s.zeta);
        const double amplitude = std::sqrt(1 + std::pow(s.zeta * s.omega / wd, 2));
        return qMin(kMaxSeconds, std::log(amplitude / kTolerance) / (s.zeta * s.omega));
    }
    // Without overshoot the approach is monotonic.
    for (double t = 0; t < kMaxSeconds; t += 0.001) {
        if (1 - position(s, t) < kTolerance)
            return t;
    }
    return kMaxSeconds;
}

QList<qreal> Motion::curve(const Spring &s)
{
    const double total = settleTime(s);
    const double h = 1.0 / kSegments;
    QList<qreal> points;
    points.reserve(kSegments * 6);
    auto slope = [&](int i) { return i == kSegments ? 0.0 : velocity(s, i * h * total) * total; };
    auto value = [&](int i) { return i == kSegments ? 1.0 : position(s, i * h * total); };
    for (int i = 0; i < kSegments; ++i) {
        const double u0 = i * h;
        const double u1 = (i + 1) * h;
        points << u0 + h / 3 << value(i) + h / 3 * slope(i);
        points << u1 - h / 3 << value(i + 1) - h / 3 * slope(i + 1);
        points << u1 << value(i + 1);
    }
    return points;
}

int Motion::springDuration(double response, double dampingFraction)
{
    return qRound(settleTime(fromResponse(response, dampingFraction)) * 1000);
}

QVariantList Motion::springCurve(double response, double dampingFraction)
{
    return toVariant(curve(fromResponse(response, dampingFraction)));
}

int Motion::physicsDuration(double stiffness, double damping, double mass)
{
    return qRound(settleTime(fromPhysics(stiffness, damping, mass)) * 1000);
}

QVariantList Motion::physicsCurve(double stiffness, double damping, double mass)
{
    return toVariant(curve(fromPhysics(stiffness, damping, mass)));
}

QVariantList Motion::easeIn() { return {0.42, 0.0, 1.0, 1.0, 1.0, 1.0}; }
QVariantList Motion::easeOut() { return {0.0, 0.0, 0.58, 1.0, 1.0, 1.0}; }
QVariantList Motion::easeInOut() { return {0.42, 0.0, 0.58, 1.0, 1.0, 1.0}; }
