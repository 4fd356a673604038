#pragma once

#include "nodeservice.h"
#include "nodevm.h"
#include "tierlimits.h"
#include "tierservice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class Clock;

// The single observable store of the signed-in user's board: the
// cards as NodeVMs (newest first), the loading flag, the two error messages
// and the plan limits. Loads the board with the expiry maintenance, deletes
// and reactivates cards. Lives on the main thread; none of its operations
// fails outward: failures end up in errorMessage or loadErrorMessage.
//
// Every load is a generation: a load publishes nodes, limits and its load
// error only when no later load and no successful delete started after it.
// isLoading belongs to the newest load, so a load overtaken by a delete still
// clears it when it ends.
class NodeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<NodeVM> nodes READ nodes NOTIFY nodesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString loadErrorMessage READ loadErrorMessageText NOTIFY loadErrorMessageChanged)
    Q_PROPERTY(TierLimits limits READ limits NOTIFY limitsChanged)
public:
    NodeStore(NodeService nodeService, TierService tierService, Clock *clock, QObject *parent = nullptr);

    // --- published ---
    const QList<NodeVM> &nodes() const { return m_nodes; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString> &loadErrorMessage() const { return m_loadErrorMessage; }
    QString loadErrorMessageText() const { return m_loadErrorMessage.value_or(QString()); }
    const TierLimits &limits() const { return m_limits; }

    // The shell, the node actions, the text upload and the viewer clear
    // errorMessage or write their own failures into it; the text upload writes limits.
    void setErrorMessage(std::optional<QString> message);
    void setLimits(TierLimits limits);
    // Forgets the shown board at once (signing out empties the list before
    // the sign-in form appears).
    void clearNodes() { setNodes({}); }

public Q_SLOTS:
    // The signed-in user changed: the nodes, limits, messages and board of
    // the one before are dropped, and a load still on its way publishes nothing.
    void forgetUser();

public:
    // --- plain ---
    NodeService &nodeService() { return m_nodeService; }
    TierService &tierService() { return m_tierService; }
    Clock *clock() const { return m_clock; }
    const std::optional<QString> &boardId() const { return m_boardId; }
    // The board of `userId` as found by a load, the text upload or resolveBoardId.
    void rememberBoard(QString userId, QString boardId);
    qint64 loadGeneration() const { return m_loadGeneration; }

    // --- operations ---
    QCoro::Task<void> load(QString userId, QString tier);
    // Loads the board of `user` under the user's plan unless it is loaded or
    // loading for that user already (a failed load does not count); nothing
    // without a user.
    void loadIfNotLoaded(const std::optional<UserDTO> &user);
    // Loads the board of `user` again unless a load runs; nothing without a user.
    void reload(const std::optional<UserDTO> &user);
    // Loads the board of `user` under the user's plan now; nothing without a user.
    void loadFor(const std::optional<UserDTO> &user);
    // True when the card was deleted.
    QCoro::Task<bool> deleteNode(NodeVM node, QString userId);
    // True when the card was reactivated (and the board reloaded).
    QCoro::Task<bool> reactivate(NodeVM node, QString userId, QString tier);
    // Where the board id comes from: the remembered one when it is that user's,
    // or asked of the server afresh.
    enum class BoardLookup { Remembered, Fresh };
    // The user's board, found or made: the one place the program asks for it.
    // A board asked for afresh is not remembered (a load remembers it only
    // when it is the newest); a remembered lookup remembers what it found.
    QCoro::Task<std::optional<QString>> boardIdOf(QString userId, BoardLookup lookup = BoardLookup::Remembered);
    // boardIdOf, with "보드를 불러오지 못했습니다." in errorMessage when there is none.
    QCoro::Task<std::optional<QString>> resolveBoardId(QString userId);
    // Nodes that are active and whose expiresAt is later than now.
    qint64 activeCount() const;

    // The expiry maintenance of loaded cards (oldest first): purges the cards
    // whose purge time has come (with their stored files) and archives the
    // active ones whose expiry has passed, each call awaited before the next;
    // errors are dropped. Returns the cards to show.
    static QCoro::Task<QList<CardDTO>> maintain(NodeService nodes, QList<CardDTO> cards, QString userId,
                                                qint64 windowDays, QDateTime now);
    // The cards as NodeVMs at `now`, newest first; cards without a readable
    // created_at last; equal times keep the given order.
    static QList<NodeVM> makeNodes(const QList<CardDTO> &cards, const QDateTime &now);
    // The order of makeNodes: indexes of `cards`, newest first, stable,
    // cards without a readable created_at last.
    static std::vector<qsizetype> newestFirstOrder(const QList<CardDTO> &cards);
    static qint64 countActive(const QList<NodeVM> &nodes, const QDateTime &now);

    // The store's messages.
    static QString loadFailedMessage();
    static QString deleteFailedMessage();
    static QString boardFailedMessage();
    static QString reactivationWindowMessage();
    static QString activeLimitMessage(qint64 current, qint64 maximum);
    static QString reactivationUnavailableMessage();
    static QString reactivationFailedMessage();

Q_SIGNALS:
    void nodesChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void loadErrorMessageChanged();
    void limitsChanged();

private:
    void setNodes(QList<NodeVM> nodes);
    void setLoading(bool loading);
    void setLoadErrorMessage(std::optional<QString> message);

    NodeService m_nodeService;
    TierService m_tierService;
    Clock *m_clock;

    QList<NodeVM> m_nodes;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_loadErrorMessage;
    TierLimits m_limits;

    std::optional<QString> m_boardId;
    QString m_boardUserId;  // whose board m_boardId is
    QString m_loadedFor;  // the user of the newest load, unless it failed
    qint64 m_userGeneration = 0;  // counts forgetUser: a late board answer is not remembered
    qint64 m_loadGeneration = 0;
    qint64 m_newestLoad = 0;  // the generation of the newest load: the one that owns isLoading
};
