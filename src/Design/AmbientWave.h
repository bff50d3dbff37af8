#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// A slow back-and-forth for ambient motion: `value` goes from 0 to 1 and
// back over `period` ms, eased in and out (or evenly with eased: false). It
// steps every `frameInterval` ms instead of at the display's rate, so a
// glow that swells over seconds costs a handful of small redraws a second.
// Stopping keeps the phase; running again goes on from where it stood, so
// a paused loop never jumps.
//
// A faint or small drawing changes visibly far less often than ten times a
// second: `visibleSteps` says how many steps the eye can tell apart over the
// whole swing (the pixels an edge travels, the 8-bit levels a colour moves),
// and `value` then moves only from one such step to the next. A step that
// would change no pixel asks for no frame; the cycle itself keeps its time.
class AmbientWave : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    // One whole cycle, there and back.
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(int frameInterval READ frameInterval WRITE setFrameInterval NOTIFY frameIntervalChanged)
    Q_PROPERTY(bool eased READ isEased WRITE setEased NOTIFY easedChanged)
    // 0 (the default): every step shows.
    Q_PROPERTY(qreal visibleSteps READ visibleSteps WRITE setVisibleSteps NOTIFY visibleStepsChanged)
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)

public:
    explicit AmbientWave(QObject *parent = nullptr);
    ~AmbientWave() override;

    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    int period() const { return m_period; }
    void setPeriod(int period);
    int frameInterval() const { return m_interval; }
    void setFrameInterval(int interval);
    bool isEased() const { return m_eased; }
    void setEased(bool eased);
    qreal visibleSteps() const { return m_visibleSteps; }
    void setVisibleSteps(qreal steps);
    qreal value() const { return m_value; }

    // Back to the start of the cycle (value 0).
    Q_INVOKABLE void restart();
    // Moves the cycle on by `ms` (what each step does with the time passed).
    void advance(qint64 ms);

    // What is shown of an exact position on the swing (0 to 1) when the eye
    // tells `steps` steps apart: the nearest of ceil(steps) + 1 evenly spaced
    // values, both ends included, so the swing still reaches its full
    // extent. `steps` <= 0 shows the exact position.
    static qreal shownValue(qreal exact, qreal steps);

signals:
    void runningChanged();
    void periodChanged();
    void frameIntervalChanged();
    void easedChanged();
    void visibleStepsChanged();
    void valueChanged();

private:
    void step();
    void setValue(qreal value);

    QMetaObject::Connection m_tick;
    QElapsedTimer m_sinceStep;
    int m_interval = 0;
    bool m_running = false;
    bool m_eased = true;
    qreal m_visibleSteps = 0;
    int m_period = 2000;
    qint64 m_phase = 0; // ms into the cycle
    qreal m_value = 0;
};
