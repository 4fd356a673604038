#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace OffThread {

// Runs `work` on the shared thread pool and hands its result to `done` on
// `receiver`'s thread; nothing is delivered once the receiver is gone. The
// previews decode this way, so a large file never holds the window up.
// Whether the result is still wanted (the card may have changed) is for
// `done` to decide.
template<typename Work, typename Done> void run(QObject *receiver, Work work, Done done)
{
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard) {
                    done(std::move(result));
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace OffThread
