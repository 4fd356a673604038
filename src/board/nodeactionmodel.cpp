/*
 * Runs the PIN-guarded card actions as a small state machine. requestEdit and requestReactivate
 * store a PinRequest holding what to do once the PIN is confirmed. handlePinResult clears that
 * request and runs its action, or posts a lock notice, on a later event-loop turn. Reactivation
 * and save then run as coroutines against the shared NodeStore, with the busy flag set around
 * them. Every closure and coroutine holds a QPointer to the model, and often to the store, and
 * checks it after each wait, because either object can be destroyed while the PIN sheet or a
 * request is pending.
 */
#include "nodeactionmodel.h"

#include "nodestore.h"

#include "session/sessionstore.h"

#include <QPointer>
#include <QTimer>

NodeActionModel::NodeActionModel(NodeStore *nodes, SessionStore *session, QObject *parent)
    : QObject(parent), m_nodes(nodes), m_session(session)
{
}

QString NodeActionModel::limitNoticeTitle()
{
    return tr("재활성화할 수 없어요");
}

QString NodeActionModel::lockNoticeTitle()
{
    return tr("PIN 확인");
}

QString NodeActionModel::editFailedMessage()
{
    return tr("수정에 실패했습니다.");
}

void NodeActionModel::requestEdit(const NodeVM &node)
{
    // Any earlier error is cleared now, so the message shown later belongs to this action.
    m_nodes->setErrorMessage(std::nullopt);
    QPointer<NodeActionModel> self(this);
    // The node is captured by value, so the editor opens on the card as it was when asked. The
    // QPointer makes a model destroyed before the PIN arrives a no-op.
    setPinRequest(PinRequest {QUuid::createUuid(), [self, node] {
                                  if (self)
                                      self->setEditing(node);
                              }});
}

void NodeActionModel::requestReactivate(const NodeVM &node)
{
    // If nobody is signed in, nothing happens, with no notice and no PIN request.
    if (!m_session->user())
        return;
    m_nodes->setErrorMessage(std::nullopt);
    const TierLimits &cached = m_nodes->limits();
    // The check uses the store's cached counts, not a server call. For example, with 5 active
    // cards out of a maximum of 5, a notice is shown and no PIN is asked for.
    if (cached.currentActiveNodes >= cached.maxActiveNodes) {
        setNotice(Notice {QUuid::createUuid(), limitNoticeTitle(),
                          NodeStore::activeLimitMessage(cached.currentActiveNodes, cached.maxActiveNodes)});
        return;
    }
    // The user asked for it, not whoever is signed in when the PIN comes.
    const QString userId = m_session->user()->id;
    const QString tier = TierLimits::effectiveTier(m_session->user());
    QPointer<NodeActionModel> self(this);
    // The store is checked as well as the model, because the store is held through a QPointer and
    // may have been destroyed by the time the PIN is confirmed.
    setPinRequest(PinRequest {QUuid::createUuid(), [self, node, userId, tier] {
                                  if (self && self->m_nodes)
                                      self->runReactivation(node, userId, tier);
                              }});
}

QCoro::Task<void> NodeActionModel::runReactivation(NodeVM node, QString userId, QString tier)
{
    // Taken before the wait, so that clearing the busy flag is skipped if the model was destroyed
    // during reactivation.
    QPointer<NodeActionModel> self(this);
    setBusy(true);
    co_await m_nodes->reactivate(node, userId, tier);
    if (self)
        setBusy(false);
}

void NodeActionModel::handlePinResult(const PinConfirmResult &result)
{
    // Copied first, because setPinRequest(std::nullopt) replaces the stored request and emits
    // pinRequestChanged before the action runs.
    std::optional<PinRequest> request = m_pinRequest;
    setPinRequest(std::nullopt);
    QPointer<NodeActionModel> self(this);
    switch (result.kind) {
    case PinConfirmResult::Kind::Confirmed:
        // On a later turn, after the sheet has gone with the request.
        if (request && request->onConfirmed)
            QTimer::singleShot(0, this, [action = request->onConfirmed] { action(); });
        break;
    // The notice is also posted on a later turn. With `this` as the timer's context, the call is
    // dropped if the model is gone; the QPointer covers the model being destroyed before the
    // lambda body runs.
    case PinConfirmResult::Kind::Locked: {
        const qint64 minutes = result.remainingMinutes;
        QTimer::singleShot(0, this, [self, minutes] {
            if (self)
                self->setNotice(
                    Notice {QUuid::createUuid(), lockNoticeTitle(),
                            tr("PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.", nullptr, int(minutes))});
        });
        break;
    }
    case PinConfirmResult::Kind::Cancelled:
        break;
    }
}

QCoro::Task<void> NodeActionModel::saveEditing(QString title, QString text)
{
    if (!m_editing)
        co_return;
    // Copied before clearEditing, which resets m_editing, so the save still has the card it was
    // on.
    const NodeVM node = *m_editing;
    clearEditing();
    co_await save(node, title, text);
}

QCoro::Task<void> NodeActionModel::save(NodeVM node, QString title, QString text)
{
    // Nothing is saved without a signed-in user or with the store already destroyed.
    const auto &user = m_session->user();
    if (!user || !m_nodes)
        co_return;
    // The board reloaded afterwards is the one of the user who saved.
    const QString userId = user->id;
    const QString tier = TierLimits::effectiveTier(user);
    QPointer<NodeActionModel> self(this);
    // After the edit request, only this pointer tells whether the store still exists. The raw
    // m_nodes is not read after the wait.
    QPointer<NodeStore> store(m_nodes);
    setBusy(true);
    store->setErrorMessage(std::nullopt);
    const bool isText = node.isText;
    // The one `text` goes to a text card's body or to a file card's memo. A file card's text
    // becomes none, and makeEditedContent then keeps its file name and type.
    const CardContent content
        = NodeService::makeEditedContent(node.card.content, isText ? std::optional<QString>(text) : std::nullopt,
                                         isText ? std::nullopt : std::optional<QString>(text));
    const VoidResult edited = co_await store->nodeService().editCard(node.card.id, title, content);
    if (!store) {
        if (self)
            setBusy(false);
        co_return;
    }
    // On success the whole board is reloaded for the saving user's id and plan. On failure only
    // the error message is set, and the board is left as it was.
    if (edited)
        co_await store->load(userId, tier);
    else
        store->setErrorMessage(editFailedMessage());
    if (self)
        setBusy(false);
}

void NodeActionModel::setPinRequest(std::optional<PinRequest> request)
{
    // This always emits, with no comparison, so a new request replacing an equal-looking one still
    // notifies the views.
    m_pinRequest = std::move(request);
    Q_EMIT pinRequestChanged();
}

void NodeActionModel::setEditing(std::optional<NodeVM> node)
{
    m_editing = std::move(node);
    Q_EMIT editingChanged();
}

void NodeActionModel::setNotice(std::optional<Notice> notice)
{
    // Notices compare by id, title and message. Setting an equal notice emits nothing.
    if (m_notice == notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

void NodeActionModel::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    Q_EMIT isBusyChanged();
}
