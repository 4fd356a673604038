/*
 * Keeps the signed-in user's board as observable state and runs the operations that change it. A
 * load finds the board, fetches the plan policy and the cards, runs the expiry maintenance (purge,
 * then archive), turns the surviving cards into NodeVMs newest first, and publishes them together
 * with the plan limits. Deletes and reactivations go through NodeService and TierService and then
 * patch or reload that state. Every coroutine copies the services and the clock before its first
 * wait and checks a QPointer after each one, so the store may be destroyed mid-operation.
 * Generation counters decide which load may still publish.
 */
#include "nodestore.h"

#include "backend/timestamp.h"
#include "common/clock.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

NodeStore::NodeStore(NodeService nodeService, TierService tierService, Clock *clock, QObject *parent)
    : QObject(parent), m_nodeService(nodeService), m_tierService(tierService), m_clock(clock)
{
}

// --- messages ---

QString NodeStore::loadFailedMessage()
{
    return tr("파일을 불러오지 못했습니다.");
}
QString NodeStore::deleteFailedMessage()
{
    return tr("삭제에 실패했습니다.");
}
QString NodeStore::boardFailedMessage()
{
    return tr("보드를 불러오지 못했습니다.");
}
QString NodeStore::reactivationWindowMessage()
{
    return tr("재활성화 가능 기간이 지났습니다.");
}
// For example, (3, 5) fills "%1/%2" as "3/5".
QString NodeStore::activeLimitMessage(qint64 current, qint64 maximum)
{
    return tr("활성 파일 한도에 도달했습니다 (%1/%2). 재활성화하려면 다른 파일을 삭제하세요.")
        .arg(QString::number(current), QString::number(maximum));
}
QString NodeStore::reactivationUnavailableMessage()
{
    return tr("현재 플랜에서는 재활성화를 사용할 수 없습니다.");
}
QString NodeStore::reactivationFailedMessage()
{
    return tr("재활성화에 실패했습니다.");
}

// --- setters ---

void NodeStore::setNodes(QList<NodeVM> nodes)
{
    // Emits nodesChanged even when the list is equal, because NodeVM lists are not compared here.
    m_nodes = std::move(nodes);
    Q_EMIT nodesChanged();
}

void NodeStore::setLoading(bool loading)
{
    // The equality guard keeps repeated calls from emitting redundant change signals; the other
    // setters below follow the same rule.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void NodeStore::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void NodeStore::setLoadErrorMessage(std::optional<QString> message)
{
    if (m_loadErrorMessage == message)
        return;
    m_loadErrorMessage = std::move(message);
    Q_EMIT loadErrorMessageChanged();
}

void NodeStore::rememberBoard(QString userId, QString boardId)
{
    m_boardUserId = std::move(userId);
    m_boardId = std::move(boardId);
}

void NodeStore::forgetUser()
{
    // A new generation that belongs to no load: every load on its way is
    // overtaken and publishes nothing, so isLoading ends here.
    m_newestLoad = ++m_loadGeneration;
    // Makes a remembered boardIdOf lookup that is still waiting drop its answer, so the previous
    // user's board id cannot be stored after the reset below.
    ++m_userGeneration;
    m_boardId.reset();
    m_boardUserId.clear();
    m_loadedFor.clear();
    // Only emits nodesChanged when there is something to clear.
    if (!m_nodes.isEmpty())
        setNodes({});
    setLimits(TierLimits());
    setErrorMessage(std::nullopt);
    setLoadErrorMessage(std::nullopt);
    setLoading(false);
}

void NodeStore::setLimits(TierLimits limits)
{
    if (m_limits == limits)
        return;
    m_limits = std::move(limits);
    Q_EMIT limitsChanged();
}

// --- pure parts of the load ---

std::vector<qsizetype> NodeStore::newestFirstOrder(const QList<CardDTO> &cards)
{
    // No readable created_at sorts as the most distant past.
    std::vector<qint64> keys;
    keys.reserve(size_t(cards.size()));
    for (const CardDTO &card : cards)
        keys.push_back(NodeFormatting::parseMSecs(card.createdAt).value_or(std::numeric_limits<qint64>::min()));
    std::vector<qsizetype> order(size_t(cards.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // stable_sort keeps equal keys in their input order. For example, keys [100, none, 300] give
    // the order [2, 0, 1].
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)] > keys[size_t(b)]; });
    return order;
}

QList<NodeVM> NodeStore::makeNodes(const QList<CardDTO> &cards, const QDateTime &now)
{
    QList<NodeVM> nodes;
    nodes.reserve(cards.size());
    for (qsizetype index : newestFirstOrder(cards))
        nodes.append(NodeVM(cards.at(index), now));
    return nodes;
}

qint64 NodeStore::countActive(const QList<NodeVM> &nodes, const QDateTime &now)
{
    return std::count_if(nodes.cbegin(), nodes.cend(), [&now](const NodeVM &node) {
        // A node without an expiry date is never counted as active.
        return node.isActive && node.expiresAt && *node.expiresAt > now;
    });
}

qint64 NodeStore::activeCount() const
{
    return countActive(m_nodes, m_clock->now());
}

QCoro::Task<QList<CardDTO>> NodeStore::maintain(NodeService nodes, QList<CardDTO> cards, QString userId,
                                                qint64 windowDays, QDateTime now)
{
    enum class Step { Keep, Purge, Archive };
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Purge takes precedence over archive: a card whose purge time has passed is deleted even if
    // it is still active.
    const auto stepFor = [nowMs](const CardDTO &card) {
        const auto purge = NodeFormatting::parseMSecs(card.permanentDeleteAt);
        if (purge && *purge <= nowMs)
            return Step::Purge;
        const auto expires = NodeFormatting::parseMSecs(card.expiresAt);
        if (card.isActive && expires && *expires <= nowMs)
            return Step::Archive;
        return Step::Keep;
    };
    QList<CardDTO> kept;
    kept.reserve(cards.size());
    for (const CardDTO &card : std::as_const(cards)) {
        switch (stepFor(card)) {
        case Step::Purge:
            // Left out whatever the delete's outcome.
            co_await nodes.deleteCard(card, userId);
            break;
        case Step::Archive: {
            co_await nodes.archiveCard(card.id, windowDays);
            // Shown archived whatever the update's outcome.
            CardDTO archived = card;
            archived.isActive = false;
            archived.archivedAt = Timestamp::format(now);
            // The purge date shown is `windowDays` days after now. For example, 7 days gives now
            // plus 604800 seconds.
            archived.permanentDeleteAt = Timestamp::format(now.addSecs(windowDays * 86400));
            kept.append(std::move(archived));
            break;
        }
        case Step::Keep:
            kept.append(card);
            break;
        }
    }
    co_return kept;
}

// --- operations ---

QCoro::Task<void> NodeStore::load(QString userId, QString tier)
{
    // The coroutine can outlive the store. After every co_await, `self` is checked before touching
    // members.
    QPointer<NodeStore> self(this);
    const qint64 generation = ++m_loadGeneration;
    m_newestLoad = generation;
    // Set at the start, so loadIfNotLoaded skips a user whose load is still running. A failure of
    // the newest load clears it again.
    m_loadedFor = userId;
    // Copies: nothing of `this` is read after a wait without checking `self`.
    NodeService nodes = m_nodeService;
    TierService tiers = m_tierService;
    Clock *clock = m_clock;

    setLoading(true);
    setLoadErrorMessage(std::nullopt);

    // Every way out: the newest load clears isLoading.
    const auto finish = [&self, generation] {
        if (self && self->m_newestLoad == generation)
            self->setLoading(false);
    };
    // The error is shown only if no later load or successful delete has started. m_loadedFor is
    // cleared only by the newest load, so a later load's marker survives.
    const auto fail = [&self, generation, &finish] {
        if (self && self->m_loadGeneration == generation)
            self->setLoadErrorMessage(loadFailedMessage());
        if (self && self->m_newestLoad == generation)
            self->m_loadedFor.clear();  // tried again on the next occasion
        finish();
    };

    // Fresh keeps boardIdOf from remembering the board itself. Remembering happens just below, and
    // only for the newest load.
    const auto board = co_await boardIdOf(userId, BoardLookup::Fresh);
    if (!self)
        co_return;
    if (!board) {
        fail();
        co_return;
    }
    const QString boardId = *board;
    // Only the newest load speaks for the board: an overtaken one may be
    // another user's.
    if (m_newestLoad == generation)
        rememberBoard(userId, boardId);

    const auto policy = co_await tiers.fetchPolicy(tier);
    if (!self)
        co_return;

    auto cards = co_await nodes.fetchCards(boardId);
    if (!self)
        co_return;
    if (!cards) {
        fail();
        co_return;
    }

    // The window comes from the policy as fetched; its result is not checked for failure here.
    const qint64 windowDays = TierLimits::reactivationWindowDays(policy);
    const QList<CardDTO> kept = co_await maintain(nodes, *cards, userId, windowDays, clock->now());
    if (!self)
        co_return;
    if (m_loadGeneration != generation) {
        finish();  // stale: a later load or a delete started meanwhile
        co_return;
    }

    // The clock is read again because maintenance waited on the network, and NodeVMs and the
    // active count should reflect the moment of publishing.
    const QDateTime now = clock->now();
    QList<NodeVM> made = makeNodes(kept, now);
    const qint64 count = countActive(made, now);
    setNodes(std::move(made));
    // The active count comes from the nodes just built rather than from the server.
    setLimits(TierLimits::from(tier, policy, count));
    finish();
}

QCoro::Task<bool> NodeStore::deleteNode(NodeVM node, QString userId)
{
    QPointer<NodeStore> self(this);
    NodeService nodes = m_nodeService;
    setErrorMessage(std::nullopt);

    const auto deleted = co_await nodes.deleteCard(node.card, userId);
    // If the store is gone, only the outcome is reported.
    if (!self)
        co_return deleted.ok();
    if (!deleted) {
        setErrorMessage(deleteFailedMessage());
        co_return false;
    }
    // Only m_loadGeneration moves, not m_newestLoad. A load in flight therefore still clears
    // isLoading but publishes nothing.
    ++m_loadGeneration;  // a load still waiting cannot bring the card back
    QList<NodeVM> rest;
    rest.reserve(m_nodes.size());
    for (const NodeVM &n : std::as_const(m_nodes)) {
        if (n.card.id != node.card.id)
            rest.append(n);
    }
    setNodes(std::move(rest));
    TierLimits limits = m_limits;
    // Recounted from the remaining nodes at the current time, leaving the other limits as they
    // were.
    limits.currentActiveNodes = activeCount();
    setLimits(std::move(limits));
    co_return true;
}

void NodeStore::loadIfNotLoaded(const std::optional<UserDTO> &user)
{
    // A user whose newest load failed has an empty m_loadedFor, so a later call tries again.
    if (user && m_loadedFor != user->id)
        loadFor(user);
}

void NodeStore::reload(const std::optional<UserDTO> &user)
{
    // While any load runs the reload is dropped, not queued.
    if (!m_isLoading)
        loadFor(user);
}

void NodeStore::loadFor(const std::optional<UserDTO> &user)
{
    if (user)
        load(user->id, TierLimits::effectiveTier(user));
}

QCoro::Task<std::optional<QString>> NodeStore::boardIdOf(QString userId, BoardLookup lookup)
{
    // (QCoro 0.8 moves from an lvalue given to co_return: return copies of members.)
    if (lookup == BoardLookup::Remembered && m_boardId && m_boardUserId == userId)
        co_return std::optional<QString>(*m_boardId);
    QPointer<NodeStore> self(this);
    // Snapshot of the forgetUser counter, compared after the wait.
    const qint64 users = m_userGeneration;
    NodeService nodes = m_nodeService;
    const auto board = co_await nodes.fetchOrCreateBoard(userId);
    if (!board)
        co_return std::nullopt;
    // Not remembered once the user was forgotten meanwhile.
    if (lookup == BoardLookup::Remembered && self && m_userGeneration == users)
        rememberBoard(userId, board->id);
    co_return std::optional<QString>(board->id);
}

QCoro::Task<std::optional<QString>> NodeStore::resolveBoardId(QString userId)
{
    QPointer<NodeStore> self(this);
    const auto board = co_await boardIdOf(userId);
    // On failure resolveBoardId writes the error itself, so reactivate returns without writing one
    // of its own.
    if (self && !board)
        setErrorMessage(boardFailedMessage());
    co_return board;
}

QCoro::Task<bool> NodeStore::reactivate(NodeVM node, QString userId, QString tier)
{
    QPointer<NodeStore> self(this);
    NodeService nodes = m_nodeService;
    TierService tiers = m_tierService;
    Clock *clock = m_clock;
    setErrorMessage(std::nullopt);

    const auto boardId = co_await resolveBoardId(userId);
    if (!self || !boardId)
        co_return false;

    // The rule of NodeVM.canReactivate, evaluated again now; the window is
    // three days whatever the plan's reactivation window.
    if (!NodeVM::isReactivatable(node.card, clock->now())) {
        setErrorMessage(reactivationWindowMessage());
        co_return false;
    }

    // Limits are asked of the server for this board so the active count is current, and they are
    // published even when the request is refused below.
    const TierLimits fresh = co_await tiers.limits(tier, *boardId);
    if (!self)
        co_return false;
    setLimits(fresh);
    // For example, 5 active of a maximum of 5 is refused with the message "5/5".
    if (!(fresh.currentActiveNodes < fresh.maxActiveNodes)) {
        setErrorMessage(activeLimitMessage(fresh.currentActiveNodes, fresh.maxActiveNodes));
        co_return false;
    }
    // Reactivation requires the plan to offer a 24-hour duration.
    if (!fresh.availableDurations.contains(24)) {
        setErrorMessage(reactivationUnavailableMessage());
        co_return false;
    }

    const auto written = co_await nodes.reactivateCard(node.card);
    if (!self)
        co_return written.ok();
    if (!written) {
        setErrorMessage(reactivationFailedMessage());
        co_return false;
    }
    // True is returned once the write succeeded. A failure of this reload shows only in
    // loadErrorMessage.
    co_await load(userId, tier);
    co_return true;
}
