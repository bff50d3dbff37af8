/*
 * Keeps a hand-moved clock and a list of pending actions; the code under test adds to that list
 * through the callable from function(), which holds a pointer to this scheduler and must not
 * outlive it.
 */
#pragma once

#include <QList>

#include <functional>

// A clock the test moves by hand: scheduled actions run when advance() passes
// their time, in time order.
class ManualScheduler
{
public:
    void schedule(int ms, std::function<void()> action) { m_pending.append({m_now + ms, std::move(action)}); }

    auto function()
    {
        return [this](int ms, std::function<void()> action) { schedule(ms, std::move(action)); };
    }

    void advance(int ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_pending.size(); ++i) {
                if (m_pending[i].at <= until && (next < 0 || m_pending[i].at < m_pending[next].at))
                    next = i;
            }
            if (next < 0)
                break;
            // Removed before it runs, because the action may itself schedule more; the next pass
            // finds those too if they fall due by until.
            Pending due = m_pending.takeAt(next);
            m_now = due.at;
            due.action();
        }
        m_now = until;
    }

    qsizetype pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        qint64 at;
        std::function<void()> action;
    };
    qint64 m_now = 0;
    QList<Pending> m_pending;
};
