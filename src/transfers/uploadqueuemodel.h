#pragma once

#include "dropitem.h"
#include "uploadcoordinator.h"

#include "board/tierlimits.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class SessionStore;

// The application's one upload queue: the files waiting, the memo and expiry
// chosen for them, and the upload that runs them one after the other through
// the coordinator, with its phase, overall progress and failure text.
class UploadQueueModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool backgrounded READ backgrounded WRITE setBackgrounded NOTIFY backgroundedChanged)
    Q_PROPERTY(int queueCount READ queueCount NOTIFY queueChanged)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY waitingChanged)
    Q_PROPERTY(QString memo READ memo WRITE setMemo NOTIFY memoChanged)
    Q_PROPERTY(int hours READ hours WRITE setHours NOTIFY hoursChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasLimits READ hasLimits NOTIFY limitsChanged)
    Q_PROPERTY(QString boardId READ boardId NOTIFY boardIdChanged)
public:
    enum class Phase { Idle, Form, Uploading, Done, Failed };
    Q_ENUM(Phase)

    // The queue of the user signed in to `session`, uploaded under that user's plan.
    UploadQueueModel(UploadCoordinator coordinator, SessionStore *session, QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    bool backgrounded() const { return m_backgrounded; }
    QList<DropItem> queue() const { return m_queue; }
    int queueCount() const { return int(m_queue.size()); }
    // Files handed over while an upload runs: they join the queue once it ends.
    QList<DropItem> waiting() const { return m_waiting; }
    int waitingCount() const { return int(m_waiting.size()); }
    QString memo() const { return m_memo; }
    int hours() const { return m_hours; }
    double progress() const { return m_progress; }
    QString errorMessage() const { return m_errorMessage; }  // empty: none
    std::optional<TierLimits> limits() const { return m_limits; }
    bool hasLimits() const { return m_limits.has_value(); }
    QString boardId() const { return m_boardId.value_or(QString()); }
    const UploadCoordinator &coordinator() const { return m_coordinator; }
    // The card the last finished upload made last (what a link after the
    // upload points at); none until an upload has stored a file, and again
    // from the start of the next one.
    const std::optional<CardDTO> &lastCard() const { return m_lastCard; }

    void setBackgrounded(bool backgrounded);
    void setMemo(const QString &memo);
    void setHours(int hours);

    // The expiry choices: the limits' durations, or 3 and 24 hours while unknown.
    QList<qint64> availableDurations() const;
    // 3 when offered, else the first choice, else 3.
    int defaultHours() const;

    // Adds the items not queued yet, in their order. While an upload runs
    // they wait, untouched by it, and join the queue when it ends: a new form
    // after a finished upload, behind the files left after a failed one; the
    // upload comes out of the background so that the waiting files are seen.
    // After a finished or failed upload the queue starts afresh.
    void enqueue(const QList<DropItem> &items);
    // Back to an empty, idle queue, nothing waiting; the board and limits
    // stay known.
    void reset();
    // A signed-in user left (signed out, or another signed in): the queue,
    // the board and the limits of the one before are dropped, and a
    // preparation on its way sets nothing.
    Q_SLOT void forgetUser();
    // Another user signed in after the server ended the session of the one
    // whose files are queued: they are dropped as by forgetUser, and named
    // by filesLeftBehind, never dropped without a word.
    Q_SLOT void forgetUserWhoseSessionEnded();
    // Form or failed, something queued, limits known and the queue within them.
    bool canUpload() const;

    // Finds or creates the signed-in user's board and loads the limits of the
    // user's plan for it; nothing while nobody is signed in.
    QCoro::Task<void> prepare();
    // Uploads the queue in order; true when every file was stored. On a
    // failure the files already stored leave the queue and the failed one
    // stays first, so that another call retries from it.
    QCoro::Task<bool> startUpload();

Q_SIGNALS:
    void phaseChanged();
    void backgroundedChanged();
    void queueChanged();
    void waitingChanged();
    void memoChanged();
    void hoursChanged();
    void progressChanged();
    void errorMessageChanged();
    void limitsChanged();
    void boardIdChanged();
    void changed();  // after any of the above
    void filesLeftBehind(const QList<DropItem> &items);

private:
    // Stores `value` and announces it when it differs from what `field` holds.
    template<typename T> void assign(T &field, T value, void (UploadQueueModel::*notify)());
    void setPhase(Phase phase);
    void setQueue(QList<DropItem> queue);
    void setWaiting(QList<DropItem> waiting);
    // The files that waited for the upload that just ended join the queue.
    void takeInWaiting();
    void setProgress(double progress);
    void setErrorMessage(const QString &message);
    void setLimits(std::optional<TierLimits> limits);
    void setBoardId(std::optional<QString> boardId);
    void setFileProgress(quint64 generation, int index, int count, double fraction);

    UploadCoordinator m_coordinator;
    SessionStore *m_session;
    Phase m_phase = Phase::Idle;
    bool m_backgrounded = false;
    QList<DropItem> m_queue;
    QList<DropItem> m_waiting;
    QString m_memo;
    int m_hours = 3;
    double m_progress = 0;
    QString m_errorMessage;
    std::optional<TierLimits> m_limits;
    std::optional<QString> m_boardId;
    std::optional<CardDTO> m_lastCard;
    QString m_boardUserId;  // whose board m_boardId is
    quint64 m_user = 0;  // moves on with every change of user
    // Moves on with every reset, so that an upload overtaken by a reset
    // leaves the fresh queue alone.
    quint64 m_generation = 0;
};
