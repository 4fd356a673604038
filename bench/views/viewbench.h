#pragma once

// What the view benchmarks share: the offscreen platform, the process's
// memory as the kernel counts it, and medians in milliseconds.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>

#include <malloc.h>
#include <time.h>

namespace ViewBench {

// Windows are drawn into memory unless the caller chose a platform.
inline void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A field of /proc/self/status ("VmRSS", "VmHWM") in MiB; -1 when unreadable.
inline double statusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Resident memory once the allocator has handed back what it holds free, so
// two readings differ by what is in use rather than by what was freed.
inline double residentMiB()
{
    malloc_trim(0);
    return statusMiB("VmRSS");
}

// CPU time of the calling thread, in nanoseconds: on a busy machine a slow
// frame whose CPU time is short waited for a core rather than worked.
inline qint64 threadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

inline double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns.isEmpty() ? -1 : ms(ns.at(ns.size() / 2));
}

inline double worstMs(const QList<qint64> &ns)
{
    return ns.isEmpty() ? -1 : ms(*std::max_element(ns.begin(), ns.end()));
}

// Times one frame: armed at the moment the clock starts, it lets each update
// of `window` run inside its filter and stops at the end of the first one in
// which `widget` painted while `ready()` held. Installed on the application.
class FrameClock : public QObject {
public:
    FrameClock(QWidget *window, QWidget *widget, std::function<bool()> ready)
        : m_window(window), m_widget(widget), m_ready(std::move(ready))
    {
    }

    void arm()
    {
        m_armed = true;
        m_painted = false;
        m_ns = -1;
        m_clock.start();
    }
    void reset()
    {
        m_armed = false;
        m_ns = -1;
    }
    // Nanoseconds from arm() to the end of that frame; -1 until then.
    qint64 ns() const { return m_ns; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_armed)
            return false;
        if (watched == m_widget && event->type() == QEvent::Paint && m_ready())
            m_painted = true;
        const bool windowUpdate = watched == m_window || watched == m_window->windowHandle();
        if (windowUpdate && !m_inUpdate
            && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)) {
            m_inUpdate = true;
            watched->event(event);
            m_inUpdate = false;
            if (m_painted) {
                m_ns = m_clock.nsecsElapsed();
                m_armed = false;
            }
            return true;
        }
        return false;
    }

private:
    QWidget *m_window;
    QWidget *m_widget;
    std::function<bool()> m_ready;
    QElapsedTimer m_clock;
    qint64 m_ns = -1;
    bool m_armed = false;
    bool m_painted = false;
    bool m_inUpdate = false;
};

}  // namespace ViewBench
