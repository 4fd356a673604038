/*
 * Drives the file upload window through the phases Idle, Form, Uploading, Done and Failed. enqueue
 * fills the queue, prepare loads the signed-in user's board and the plan's limits, and startUpload
 * sends the queued files one by one through the coordinator. Every setter goes through assign,
 * which emits a signal only on a real change. Two counters guard late coroutine answers: reset
 * bumps m_generation, which startUpload compares, and forgetUser bumps m_user, which prepare
 * compares. Files dropped during an upload wait in m_waiting and are taken in once it ends.
 */
#include "uploadqueuemodel.h"

#include "session/sessionstore.h"

#include <QPointer>

#include <algorithm>
#include <utility>

UploadQueueModel::UploadQueueModel(UploadCoordinator coordinator, SessionStore *session, QObject *parent)
    : QObject(parent), m_coordinator(std::move(coordinator)), m_session(session)
{
    m_hours = defaultHours();
}

QList<qint64> UploadQueueModel::availableDurations() const
{
    // Until limits are loaded, the plan's durations are unknown, so the TierLimits defaults are
    // offered. Hours are recomputed from them whenever limits change or the form is reset.
    return m_limits ? m_limits->availableDurations : TierLimits::defaultDurations();
}

int UploadQueueModel::defaultHours() const
{
    return UploadCoordinator::defaultHours(availableDurations());
}

// Compares first so a repeated value emits nothing. Then it stores the value, emits the property's
// own signal through the member pointer, and emits the catch-all changed.
template<typename T> void UploadQueueModel::assign(T &field, T value, void (UploadQueueModel::*notify)())
{
    if (field == value)
        return;
    field = std::move(value);
    (this->*notify)();
    Q_EMIT changed();
}

void UploadQueueModel::setPhase(Phase phase)
{
    // Backgrounded is held only during Uploading. Entering any other phase clears it first, so its
    // signal comes before phaseChanged.
    if (phase != Phase::Uploading)
        setBackgrounded(false);
    assign(m_phase, phase, &UploadQueueModel::phaseChanged);
}

void UploadQueueModel::setBackgrounded(bool backgrounded)
{
    assign(m_backgrounded, backgrounded, &UploadQueueModel::backgroundedChanged);
}

void UploadQueueModel::setQueue(QList<DropItem> queue)
{
    assign(m_queue, std::move(queue), &UploadQueueModel::queueChanged);
}

void UploadQueueModel::setWaiting(QList<DropItem> waiting)
{
    assign(m_waiting, std::move(waiting), &UploadQueueModel::waitingChanged);
}

void UploadQueueModel::setMemo(const QString &memo)
{
    assign(m_memo, memo, &UploadQueueModel::memoChanged);
}

void UploadQueueModel::setHours(int hours)
{
    assign(m_hours, hours, &UploadQueueModel::hoursChanged);
}

void UploadQueueModel::setProgress(double progress)
{
    assign(m_progress, progress, &UploadQueueModel::progressChanged);
}

void UploadQueueModel::setErrorMessage(const QString &message)
{
    assign(m_errorMessage, message, &UploadQueueModel::errorMessageChanged);
}

void UploadQueueModel::setLimits(std::optional<TierLimits> limits)
{
    assign(m_limits, std::move(limits), &UploadQueueModel::limitsChanged);
}

void UploadQueueModel::setBoardId(std::optional<QString> boardId)
{
    assign(m_boardId, std::move(boardId), &UploadQueueModel::boardIdChanged);
}

namespace {
// `list` with the items it does not hold yet appended in their order.
// Compared with everything so far, the new items included: the same file
// dropped twice at once is still one upload.
QList<DropItem> joined(QList<DropItem> list, const QList<DropItem> &items)
{
    for (const DropItem &item : items) {
        // Dropping [a, b] onto [a] gives [a, b], and dropping [c, c] onto [] gives [c].
        if (!list.contains(item))
            list.append(item);
    }
    return list;
}
}  // namespace

void UploadQueueModel::enqueue(const QList<DropItem> &items)
{
    // An empty drop changes nothing, not even a finished phase.
    if (items.isEmpty())
        return;
    if (m_phase == Phase::Uploading) {
        // The running upload keeps the files it started with; these are
        // neither dropped nor slipped into it.
        setWaiting(joined(m_waiting, items));
        // A drop during an upload brings the window back to the foreground.
        setBackgrounded(false);
        return;
    }
    // A drop after Done or Failed starts a fresh form: reset clears the old files, memo, hours and
    // error and bumps the generation.
    if (m_phase == Phase::Done || m_phase == Phase::Failed)
        reset();
    setQueue(joined(m_queue, items));
    if (m_phase == Phase::Idle)
        setPhase(Phase::Form);
}

void UploadQueueModel::takeInWaiting()
{
    // Emptied before enqueue runs, because in the Done case enqueue's reset would clear m_waiting
    // itself.
    const QList<DropItem> waiting = std::exchange(m_waiting, {});
    if (waiting.isEmpty())
        return;
    Q_EMIT waitingChanged();
    // After Failed, the queue holds the files not yet sent, so the waiting files join them for a
    // retry. After Done, enqueue resets and opens a form with only the waiting files.
    if (m_phase == Phase::Failed)
        setQueue(joined(m_queue, waiting));
    else
        enqueue(waiting);
}

void UploadQueueModel::reset()
{
    // Bumped first, so an upload still awaiting a file sees the mismatch on resuming and leaves
    // the new form alone; its late progress is dropped too.
    ++m_generation;
    setPhase(Phase::Idle);
    setQueue({});
    setWaiting({});
    setMemo({});
    // Reset keeps the board and limits, so the default comes from the current plan.
    setHours(defaultHours());
    setProgress(0);
    setErrorMessage({});
}

void UploadQueueModel::forgetUser()
{
    // A pending prepare for the previous user drops its answer. The board and limits are cleared
    // so startUpload cannot use them for the next user.
    ++m_user;
    reset();
    m_boardUserId.clear();
    setBoardId(std::nullopt);
    setLimits(std::nullopt);
    setHours(defaultHours());
}

void UploadQueueModel::forgetUserWhoseSessionEnded()
{
    // Merged before forgetUser empties both lists, so the files can be handed back through
    // filesLeftBehind.
    const QList<DropItem> items = joined(m_queue, m_waiting);
    forgetUser();
    if (!items.isEmpty())
        Q_EMIT filesLeftBehind(items);
}

bool UploadQueueModel::canUpload() const
{
    // Needs loaded limits and a queue that validateQueue accepts. With 3 active cards, a plan
    // maximum of 5 and 3 queued files, 6 > 5 refuses the upload.
    return (m_phase == Phase::Form || m_phase == Phase::Failed) && !m_queue.isEmpty() && m_limits
        && !UploadCoordinator::validateQueue(m_queue, *m_limits);
}

QCoro::Task<void> UploadQueueModel::prepare()
{
    const auto &signedIn = m_session->user();
    if (!signedIn)
        co_return;
    const QString userId = signedIn->id;
    const QString tier = TierLimits::effectiveTier(signedIn);
    QPointer<UploadQueueModel> self(this);
    const quint64 user = m_user;
    // Copied before the await, so the calls do not go through this object.
    NodeService nodes = m_coordinator.nodeService();
    TierService tiers = m_coordinator.tierService();

    const auto board = co_await nodes.fetchOrCreateBoard(userId);
    if (!self || m_user != user)
        co_return;  // gone, or the user changed meanwhile
    // An upload that started meanwhile works with the board and limits it
    // started with; this late answer changes nothing under it.
    if (!board) {
        // A failed lookup marks the form as failed only when no upload is running.
        if (m_phase != Phase::Uploading) {
            setErrorMessage(UploadError::boardUnavailable().description());
            setPhase(Phase::Failed);
        }
        co_return;
    }
    const TierLimits limits = co_await tiers.limits(tier, board->id);
    if (!self || m_user != user || m_phase == Phase::Uploading)
        co_return;
    // Records whose board this is; startUpload compares it with the signed-in user.
    m_boardUserId = userId;
    setBoardId(board->id);
    setLimits(limits);
    setHours(defaultHours());
}

void UploadQueueModel::setFileProgress(quint64 generation, int index, int count, double fraction)
{
    if (generation != m_generation || m_phase != Phase::Uploading)
        return;
    // Spreads progress over all files: the second of four files, half sent, gives (1 + 0.5) / 4 =
    // 0.375. The clamp keeps a stray fraction inside that file's share.
    setProgress((index + std::clamp(fraction, 0.0, 1.0)) / count);
}

QCoro::Task<bool> UploadQueueModel::startUpload()
{
    const auto &user = m_session->user();
    if (!user)
        co_return false;
    const QString userId = user->id;
    // The board and limits are the ones prepared for this user, never another's.
    if (!m_boardId || m_boardUserId != userId || !m_limits || !canUpload())
        co_return false;
    QPointer<UploadQueueModel> self(this);
    const quint64 generation = m_generation;
    const UploadCoordinator coordinator = m_coordinator;
    const QString boardId = *m_boardId;
    const QList<DropItem> items = m_queue;
    // What the form said when the upload started, for every file of it.
    const QString memo = m_memo;
    const int hours = m_hours;
    const int count = int(items.size());
    // Starts from the loaded count and grows by one per stored file, so each file is checked
    // against the cards this run already made.
    qint64 running = m_limits->currentActiveNodes;

    setErrorMessage({});
    m_lastCard.reset();
    setPhase(Phase::Uploading);
    setProgress(0);

    for (int i = 0; i < count; ++i) {
        const DropItem &item = items.at(i);
        TierLimits limits = *m_limits;
        limits.currentActiveNodes = running;
        // Holds a QPointer and the generation, so a callback arriving after destruction or reset
        // does nothing.
        auto onProgress = [self, generation, i, count](double fraction) {
            if (self)
                self->setFileProgress(generation, i, count, fraction);
        };
        const UploadResult result
            = co_await coordinator.uploadFile(userId, boardId, item, memo, hours, limits, onProgress);
        if (!self || m_generation != generation)
            co_return false;  // gone, or reset while the file was on its way
        if (!result) {
            setErrorMessage(UploadCoordinator::userMessage(result.error()));
            setPhase(Phase::Failed);
            // Files already stored leave the queue: failing on the third of five leaves the last
            // three for a retry.
            if (i > 0)
                setQueue(items.mid(i));
            takeInWaiting();
            co_return false;
        }
        m_lastCard = result.value();
        ++running;
        // Publishes the new count after each file, so canUpload and the window see the cards
        // already made.
        TierLimits counted = *m_limits;
        counted.currentActiveNodes = running;
        setLimits(counted);
    }
    setProgress(1.0);
    setPhase(Phase::Done);
    takeInWaiting();
    co_return true;
}
