#pragma once

// Counts how long the main thread was away between two of its ticks: a test
// runs the work under it and then asks for the longest stall.
//
// A stall is what the thread itself did: computing, or waiting on a file, a
// socket or a lock. Time it spent ready but waiting for a processor, which a
// loaded machine adds and Orvel cannot help, is taken out, as the kernel
// counts it for the thread (/proc/thread-self/schedstat); where the kernel
// keeps no such count, the whole wall time counts.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>

class MainThreadWatchdog
{
public:
    MainThreadWatchdog()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_worst = std::max(m_worst, sinceLastTick()); });
        m_lastQueuedNs = queuedNs();
        m_since.start();
        m_timer.start();
    }
    qint64 worstMs() { return std::max(m_worst, sinceLastTick()); }

private:
    // Nanoseconds the calling thread has spent runnable but not running.
    static qint64 queuedNs()
    {
        FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        unsigned long long running = 0;
        unsigned long long queued = 0;
        const bool read = std::fscanf(file, "%llu %llu", &running, &queued) == 2;
        std::fclose(file);
        return read ? qint64(queued) : 0;
    }

    qint64 sinceLastTick()
    {
        const qint64 queued = queuedNs();
        const qint64 wall = m_since.restart();
        const qint64 own = wall - (queued - m_lastQueuedNs) / 1000000;
        m_lastQueuedNs = queued;
        return std::max<qint64>(own, 0);
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_lastQueuedNs = 0;
    qint64 m_worst = 0;
};
