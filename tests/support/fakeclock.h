#pragma once

#include "common/clock.h"

#include <QList>
#include <QPointer>

// A clock that stands still until the test moves it; the actions waiting on
// it run when a move reaches their time, in the order of their times.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0), Qt::UTC))
        : m_now(start.toUTC())
    {
    }

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }
    void callAfter(qint64 ms, QObject *context, std::function<void()> action) override
    {
        m_waiting.append(
            {m_monotonic + std::max<qint64>(ms, 0), m_sequence++, context != nullptr, context, std::move(action)});
    }

    void set(const QDateTime &instant) { m_now = instant.toUTC(); }
    // Moves both scales on by `ms` and runs what came due.
    void advance(qint64 ms)
    {
        const qint64 target = m_monotonic + ms;
        for (;;) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_waiting.size(); ++i) {
                const Waiting &w = m_waiting.at(i);
                if (w.dueMs <= target
                    && (next < 0 || w.dueMs < m_waiting.at(next).dueMs
                        || (w.dueMs == m_waiting.at(next).dueMs && w.sequence < m_waiting.at(next).sequence)))
                    next = i;
            }
            if (next < 0)
                break;
            Waiting due = m_waiting.takeAt(next);
            m_now = m_now.addMSecs(due.dueMs - m_monotonic);
            m_monotonic = due.dueMs;
            if (due.isLive())
                due.action();
        }
        m_now = m_now.addMSecs(target - m_monotonic);
        m_monotonic = target;
    }
    // Actions still waiting that would run: their context lives, or they have none.
    int pendingCalls() const
    {
        int n = 0;
        for (const Waiting &w : m_waiting)
            n += w.isLive() ? 1 : 0;
        return n;
    }

private:
    struct Waiting {
        qint64 dueMs;
        quint64 sequence;
        bool guarded;  // given a context: runs only while it lives
        QPointer<QObject> context;
        std::function<void()> action;
        bool isLive() const { return !guarded || context; }
    };
    QDateTime m_now;
    qint64 m_monotonic = 0;
    quint64 m_sequence = 0;
    QList<Waiting> m_waiting;
};
