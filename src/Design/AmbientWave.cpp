#include "Design/AmbientWave.h"

#include "Design/Motion.h"

#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Ten steps a second: smooth enough for motion over seconds.
constexpr int kDefaultFrameInterval = 100;

// One timer for all waves of one step length, so that loops on screen
// together change in the same frame instead of each asking for its own.
class Ticker
{
public:
    static QTimer *join(int interval)
    {
        Ticker &ticker = forInterval(interval);
        ++ticker.m_users;
        if (!ticker.m_timer.isActive())
            ticker.m_timer.start();
        return &ticker.m_timer;
    }

    static void leave(int interval)
    {
        Ticker &ticker = forInterval(interval);
        if (--ticker.m_users <= 0) {
            ticker.m_users = 0;
            ticker.m_timer.stop();
        }
    }

private:
    static Ticker &forInterval(int interval)
    {
        static QHash<int, Ticker *> tickers;
        Ticker *&ticker = tickers[interval];
        if (!ticker) {
            ticker = new Ticker; // lives as long as the process
            ticker->m_timer.setInterval(interval);
        }
        return *ticker;
    }

    QTimer m_timer;
    int m_users = 0;
};

} // namespace

AmbientWave::AmbientWave(QObject *parent)
    : QObject(parent)
    , m_interval(kDefaultFrameInterval)
{
}

AmbientWave::~AmbientWave()
{
    if (m_running)
        Ticker::leave(m_interval);
}

void AmbientWave::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        m_sinceStep.start();
        m_tick = connect(Ticker::join(m_interval), &QTimer::timeout, this, &AmbientWave::step);
    } else {
        disconnect(m_tick);
        Ticker::leave(m_interval);
    }
    emit runningChanged();
}

void AmbientWave::setPeriod(int period)
{
    period = std::max(period, 1);
    if (period == m_period)
        return;
    m_period = period;
    m_phase %= m_period;
    emit periodChanged();
}

void AmbientWave::setFrameInterval(int interval)
{
    interval = std::max(interval, 1);
    if (interval == m_interval)
        return;
    const bool running = m_running;
    setRunning(false);
    m_interval = interval;
    setRunning(running);
    emit frameIntervalChanged();
}

void AmbientWave::setEased(bool eased)
{
    if (eased == m_eased)
        return;
    m_eased = eased;
    emit easedChanged();
    advance(0);
}

void AmbientWave::setVisibleSteps(qreal steps)
{
    steps = std::max<qreal>(steps, 0);
    if (qFuzzyCompare(1.0 + steps, 1.0 + m_visibleSteps))
        return;
    m_visibleSteps = steps;
    emit visibleStepsChanged();
    advance(0);
}

qreal AmbientWave::shownValue(qreal exact, qreal steps)
{
    if (steps <= 0)
        return exact;
    const qreal count = std::ceil(steps);
    return std::round(exact * count) / count;
}

void AmbientWave::restart()
{
    m_phase = 0;
    m_sinceStep.restart();
    setValue(0);
}

void AmbientWave::step()
{
    // A step that comes late (a busy main thread) moves by what really
    // passed, not by one interval, but never by more than a few.
    const qint64 passed = std::min<qint64>(m_sinceStep.restart(), 4 * m_interval);
    advance(passed);
}

void AmbientWave::advance(qint64 ms)
{
    m_phase = (m_phase + ms) % m_period;
    const qreal half = m_period / 2.0;
    const qreal linear = m_phase < half ? m_phase / half : 2.0 - m_phase / half;
    const qreal exact = m_eased ? Motion::cubicBezier(0.42, 0, 0.58, 1, linear) : linear;
    // The cycle keeps its exact time; only what is shown moves in steps.
    setValue(shownValue(exact, m_visibleSteps));
}

void AmbientWave::setValue(qreal value)
{
    if (qFuzzyCompare(1.0 + value, 1.0 + m_value))
        return;
    m_value = value;
    emit valueChanged();
}
