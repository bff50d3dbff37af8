/*
 * Turns springs and cubic Béziers into easing curves that Qt can play. A spring is reduced to its
 * frequency and damping ratio, settleTime() says how long it runs, and curve() stores both in a
 * table slot and returns a curve whose function reads that slot. An easing function receives only
 * the progress, which is why each slot has its own function. Slots are never released, so springs
 * should come from a small fixed set of values.
 */
#include "Design/Motion.h"

#include <QMutex>
#include <QtMath>

#include <array>
#include <utility>

#include <cmath>

namespace {

constexpr double kTolerance = 0.001;
constexpr double kMaxSeconds = 3.0;
constexpr int kSlots = 64;

// Easing functions are plain function pointers: each spring in use gets a
// slot whose function reads the spring from this table.
struct SpringSlot {
    // `seconds` is the settle time, which turns progress from 0 to 1 back into spring time.
    Motion::Spring spring;
    double seconds = 0;
};

// Guards the search and the claiming of slots. springEase() reads without it, relying on a slot
// being filled before its function is handed out and not written afterwards.
QMutex &slotMutex()
{
    static QMutex mutex;
    return mutex;
}

std::array<SpringSlot, kSlots> &slotTable()
{
    static std::array<SpringSlot, kSlots> table;
    return table;
}

int &slotCount()
{
    static int count = 0;
    return count;
}

template <int Slot> qreal springEase(qreal progress)
{
    // At the settle time the spring may still be up to 0.001 off, so the end is set to exactly 1.
    if (progress >= 1)
        return 1;
    const SpringSlot &slot = slotTable()[Slot];
    return Motion::position(slot.spring, progress * slot.seconds);
}

// Expands to one springEase per slot, in order, so function i reads table entry i.
template <int... Slots> constexpr std::array<QEasingCurve::EasingFunction, sizeof...(Slots)>
makeFunctions(std::integer_sequence<int, Slots...>)
{
    return {&springEase<Slots>...};
}

const auto kSlotFunctions = makeFunctions(std::make_integer_sequence<int, kSlots>());

qreal easeInFunction(qreal x) { return Motion::cubicBezier(0.42, 0, 1, 1, x); }
qreal easeOutFunction(qreal x) { return Motion::cubicBezier(0, 0, 0.58, 1, x); }
qreal easeInOutFunction(qreal x) { return Motion::cubicBezier(0.42, 0, 0.58, 1, x); }

QEasingCurve custom(QEasingCurve::EasingFunction function)
{
    QEasingCurve curve;
    curve.setCustomType(function);
    return curve;
}

} // namespace

Motion::Motion(QObject *parent)
    : QObject(parent)
{
}

Motion::Spring Motion::fromResponse(double response, double dampingFraction)
{
    Spring s;
    // The lower bound avoids a division by zero. A response of 0.5 s gives about 12.57.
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
    // Stiffness 100, damping 10 and mass 1 give omega 10 and zeta 10 / (2 * 10) = 0.5.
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
    // Critical damping needs its own formula: the other two would divide by zero here.
    if (s.zeta == 1)
        return 1 - std::exp(-w * t) * (1 + w * t);
    const double root = std::sqrt(s.zeta * s.zeta - 1);
    const double r1 = -w * (s.zeta - root);
    const double r2 = -w * (s.zeta + root);
    return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

// The time derivative of position(), split into the same three damping cases.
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
    // An undamped spring swings forever, so it gets the cap.
    if (s.zeta <= 0)
        return kMaxSeconds;
    if (s.zeta < 1) {
        // The oscillation stays inside its envelope.
        const double wd = s.omega * std::sqrt(1 - s.zeta * s.zeta);
        // The cosine and sine terms add up to one wave of this amplitude. For omega 10 and zeta
        // 0.5 it is 1.155, and ln(1155) / 5 gives about 1.41 s.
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

QEasingCurve Motion::curve(const Spring &s)
{
    QMutexLocker lock(&slotMutex());
    auto &table = slotTable();
    int &count = slotCount();
    for (int i = 0; i < count; ++i) {
        // Exact comparison: equal inputs share a slot, while the slightest difference takes a new
        // one.
        if (table[i].spring.omega == s.omega && table[i].spring.zeta == s.zeta)
            return custom(kSlotFunctions[i]);
    }
    if (count == kSlots)
        return QEasingCurve(QEasingCurve::OutCubic);
    table[count] = {s, settleTime(s)};
    return custom(kSlotFunctions[count++]);
}

double Motion::cubicBezier(double x1, double y1, double x2, double y2, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // The end points 0 and 1 are built in: the first adds nothing, the last adds t cubed.
    auto bezier = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // x(t) is monotonic for control x values within [0, 1]: bisect for t.
    double lo = 0;
    double hi = 1;
    double t = x;
    // Forty halvings narrow t to about 1e-12.
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bezier(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
    }
    return bezier(y1, y2, t);
}

// Use with springCurve() and the same arguments: the curve spans the settle time, so another
// duration plays the spring faster or slower.
int Motion::springDuration(double response, double dampingFraction)
{
    return qRound(settleTime(fromResponse(response, dampingFraction)) * 1000);
}

QEasingCurve Motion::springCurve(double response, double dampingFraction)
{
    return curve(fromResponse(response, dampingFraction));
}

int Motion::physicsDuration(double stiffness, double damping, double mass)
{
    return qRound(settleTime(fromPhysics(stiffness, damping, mass)) * 1000);
}

QEasingCurve Motion::physicsCurve(double stiffness, double damping, double mass)
{
    return curve(fromPhysics(stiffness, damping, mass));
}

QEasingCurve Motion::easeIn() { return custom(&easeInFunction); }
QEasingCurve Motion::easeOut() { return custom(&easeOutFunction); }
QEasingCurve Motion::easeInOut() { return custom(&easeInOutFunction); }
