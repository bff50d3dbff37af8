/*
 * Eases ten bars towards the latest levels, one step() per frame. The setters only store their
 * input; the bars and ring phases move in step() alone, which then signals them together.
 */
#include "Design/LevelSmoother.h"

#include <QJSValue>

LevelSmoother::LevelSmoother(QObject *parent)
    : QObject(parent)
    , m_smoothed(kBars, 0.0)
{
}

void LevelSmoother::setStyle(Style style)
{
    if (m_style == style)
        return;
    m_style = style;
    Q_EMIT styleChanged();
}

void LevelSmoother::setLevels(const QList<double> &levels)
{
    if (m_levels == levels)
        return;
    m_levels = levels;
    Q_EMIT levelsChanged();
}

void LevelSmoother::setLevelsVariant(const QVariant &value)
{
    QVariant plain = value;
    // A JavaScript array can arrive wrapped in a QJSValue, which toList() would not unpack.
    if (plain.canConvert<QJSValue>() && plain.metaType() == QMetaType::fromType<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    if (plain.metaType() == QMetaType::fromType<QList<double>>()) {
        setLevels(plain.value<QList<double>>());
        return;
    }
    QList<double> levels;
    const QVariantList list = plain.toList();
    levels.reserve(list.size());
    // An entry that is not a number becomes 0.
    for (const QVariant &v : list)
        levels.append(v.toDouble());
    setLevels(levels);
}

double LevelSmoother::average() const
{
    if (m_smoothed.isEmpty())
        return 0;
    double sum = 0;
    for (double v : m_smoothed)
        sum += v;
    return sum / double(m_smoothed.size());
}

void LevelSmoother::smooth(QList<double> &smoothed, const QList<double> &levels, double rise, double fall)
{
    const qsizetype n = qMin(levels.size(), smoothed.size());
    for (qsizetype i = 0; i < n; ++i) {
        const double factor = levels.at(i) > smoothed.at(i) ? rise : fall;
        // With rise 0.5, a bar at 0 under level 1 goes to 0.5, then 0.75; if the level drops to 0,
        // fall 0.15 brings it to 0.6375.
        smoothed[i] += factor * (levels.at(i) - smoothed.at(i));
    }
}

void LevelSmoother::step()
{
    const bool radial = m_style == Radial;
    smooth(m_smoothed, m_levels, radial ? 0.4 : 0.5, radial ? 0.12 : 0.15);
    if (radial) {
        // Uses the bars just smoothed. At average 1 the first ring gains 0.013 a step, at silence
        // 0.008.
        const double avg = average();
        m_ring1 += 0.008 + 0.005 * avg;
        m_ring2 += 0.006 + 0.004 * avg;
        if (m_ring1 > 1)
            m_ring1 = 0;
        if (m_ring2 > 1)
            m_ring2 = 0;
    }
    Q_EMIT smoothedChanged();
}
