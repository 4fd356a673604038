#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// The current instant, replaceable so that expiry and countdown texts can be
// tested at any moment. `monotonicMs` measures short spans (feedback timers)
// and never jumps with the wall clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;

    // The process-wide system clock.
    static Clock &system();
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_started.start(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};

// A clock that stands still until told to move.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0), Qt::UTC))
        : m_now(start.toUTC()) {}
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }
    void set(const QDateTime &instant) { m_now = instant.toUTC(); }
    void advance(qint64 ms) { m_now = m_now.addMSecs(ms); m_monotonic += ms; }

private:
    QDateTime m_now;
    qint64 m_monotonic = 0;
};

inline Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
