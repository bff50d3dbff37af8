/*
 * Keeps a virtual time that starts at zero and moves only in advance(), which runs the due work on
 * the caller's stack.
 */
#pragma once

#include "Views/Settings/CaptureTimer.h"

#include <QList>
#include <QPointer>

// A clock the test moves by hand: scheduled work runs when advance() passes
// its time, in time order.
class ManualCaptureTimer final : public CaptureTimer
{
public:
    void schedule(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override
    {
        m_pending.append({m_now + delay, QPointer<QObject>(context), std::move(work)});
    }

    void advance(std::chrono::milliseconds by)
    {
        const auto until = m_now + by;
        for (;;) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_pending.size(); ++i) {
                // The strict comparison lets entries with equal times run in the order they were
                // scheduled.
                if (m_pending[i].due <= until && (next < 0 || m_pending[i].due < m_pending[next].due))
                    next = i;
            }
            if (next < 0)
                break;
            Entry entry = m_pending.takeAt(next);
            // Work that schedules more counts from its own due time: in advance(100 ms), work due
            // at 30 that asks for 50 more gets 80 and still runs in this call.
            m_now = entry.due;
            if (entry.context)
                entry.work();
        }
        m_now = until;
    }

    std::chrono::milliseconds now() const { return m_now; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    QList<Entry> m_pending;
    std::chrono::milliseconds m_now{0};
};
