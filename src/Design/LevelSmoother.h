#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The per-frame smoothing of the level visualisers. Ten smoothed bars follow
// the microphone's levels: a bar rises by a share of the gap when its level
// is above it and falls by a smaller share otherwise. The radial style also
// moves two ring phases, faster when louder, each wrapping to 0 once it
// passes 1. step() runs once per display frame while the view is on screen;
// a new view starts from ten zeros and both phases at 0.
class LevelSmoother : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Style style READ style WRITE setStyle NOTIFY styleChanged)
    // The latest level bars: a QML array of numbers or AppState.audioLevels.
    Q_PROPERTY(QVariant levels READ levelsVariant WRITE setLevelsVariant NOTIFY levelsChanged)
    Q_PROPERTY(QList<double> smoothed READ smoothed NOTIFY smoothedChanged)
    Q_PROPERTY(double average READ average NOTIFY smoothedChanged)
    Q_PROPERTY(double ring1Phase READ ring1Phase NOTIFY smoothedChanged)
    Q_PROPERTY(double ring2Phase READ ring2Phase NOTIFY smoothedChanged)

public:
    // Bar: rise 0.5, fall 0.15. Radial: rise 0.4, fall 0.12, and the rings.
    enum Style { Bar, Radial };
    Q_ENUM(Style)

    static constexpr int kBars = 10;

    explicit LevelSmoother(QObject *parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);
    QList<double> levels() const { return m_levels; }
    void setLevels(const QList<double> &levels);
    QVariant levelsVariant() const { return QVariant::fromValue(m_levels); }
    void setLevelsVariant(const QVariant &levels);
    QList<double> smoothed() const { return m_smoothed; }
    // The mean of the smoothed bars.
    double average() const;
    double ring1Phase() const { return m_ring1; }
    double ring2Phase() const { return m_ring2; }

    // One frame: smooth the first min(levels, 10) bars (the others keep their
    // values), then, for the radial style, advance the rings.
    Q_INVOKABLE void step();

    // The smoothing of one frame on its own.
    static void smooth(QList<double> &smoothed, const QList<double> &levels, double rise, double fall);

Q_SIGNALS:
    void styleChanged();
    void levelsChanged();
    void smoothedChanged();

private:
    Style m_style = Bar;
    QList<double> m_levels;
    QList<double> m_smoothed;
    double m_ring1 = 0;
    double m_ring2 = 0;
};
