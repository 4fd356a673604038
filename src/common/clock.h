#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// The current instant and the passing of time, replaceable so that expiry and
// countdown texts and short feedbacks can be tested at any moment without
// waiting. `monotonicMs` measures short spans and never jumps with the wall
// clock; `callAfter` runs an action once a span has passed on this clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;
    // Calls `action` once, `ms` milliseconds from now on this clock, unless
    // `context` is destroyed first.
    virtual void callAfter(qint64 ms, QObject *context, std::function<void()> action) = 0;
};

// The real time: the system's wall clock and Qt's timers.
class SystemClock final : public Clock {
public:
    SystemClock() { m_started.start(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override { return m_started.elapsed(); }
    void callAfter(qint64 ms, QObject *context, std::function<void()> action) override
    {
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, context, std::move(action));
    }

private:
    QElapsedTimer m_started;
};
