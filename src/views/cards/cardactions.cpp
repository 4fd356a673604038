/*
 * Maps a card id to the actions offered on it and runs them, resolving the id against the node
 * store's current list each time. available merges the policy's offered actions with the download
 * state into a fixed order, and text and menuFor turn those into menu entries. trigger sends each
 * action to the copy model, the guarded action model, the download model or a question. Delete
 * asks first, then runs a coroutine that looks the card up again before deleting it.
 */
#include "views/cards/cardactions.h"

#include "views/cards/downloadpresenter.h"
#include "views/shell/dialogs.h"
#include "views/viewer/qrcodewindow.h"

#include "board/displaytext.h"
#include "board/nodeactionmodel.h"
#include "board/nodeactionpolicy.h"
#include "board/nodestore.h"
#include "board/textcopymodel.h"
#include "session/sessionstore.h"
#include "transfers/downloadmodel.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

CardActions::CardActions(NodeStore *nodes, SessionStore *session, DownloadModel *downloads, TextCopyModel *copy,
                         NodeActionModel *guarded, Dialogs *dialogs, QWidget *host)
    : QObject(host),
      m_nodes(nodes),
      m_session(session),
      m_downloads(downloads),
      m_copy(copy),
      m_guarded(guarded),
      m_dialogs(dialogs),
      m_host(host)
{
}

// A linear search over the board's nodes. The returned pointer points into the store's list and
// holds only until that list changes, so callers use it at once or copy the node. An empty id
// never matches.
const NodeVM *CardActions::card(const QString &cardId) const
{
    if (cardId.isEmpty()) {
        return nullptr;
    }
    for (const NodeVM &node : m_nodes->nodes()) {
        if (node.id() == cardId) {
            return &node;
        }
    }
    return nullptr;
}

QList<CardActions::Action> CardActions::available(const QString &cardId) const
{
    const NodeVM *node = card(cardId);
    if (!node) {
        return {};
    }
    // The menu's order, each entry shown when the card offers it.
    using Offer = NodeActionPolicy::Action;
    // The array's order is the menu's order, whatever order the policy's set happens to iterate
    // in.
    static constexpr std::pair<Offer, Action> kOrder[] {
        {Offer::Open, Action::Open},         {Offer::CopyText, Action::Copy}, {Offer::CopyLink, Action::CopyLink},
        {Offer::QrCode, Action::QrCode},     {Offer::Edit, Action::Edit},     {Offer::Reactivate, Action::Reactivate},
        {Offer::Download, Action::Download}, {Offer::Delete, Action::Delete},
    };
    const QSet<Offer> offered = NodeActionPolicy::availableActions(*node);
    // A finished download turns the Download entry into Reveal in the same place. For example, a
    // state of Done gives Command::Reveal, so the entry before Delete becomes Reveal.
    const bool downloaded
        = DownloadPresenter::of(m_downloads->state(cardId)).command == DownloadPresenter::Command::Reveal;
    QList<Action> actions;
    for (const auto &[offer, action] : kOrder) {
        if (offered.contains(offer)) {
            actions << (action == Action::Download && downloaded ? Action::Reveal : action);
        }
    }
    return actions;
}

QString CardActions::text(Action action, const QString &cardId) const
{
    switch (action) {
    case Action::Open:
        return tr("열기");
    case Action::Copy:
        return tr("복사");
    case Action::CopyLink:
        return tr("링크 복사");
    case Action::QrCode:
        return tr("QR 코드");
    case Action::Edit:
        return tr("수정");
    case Action::Reactivate:
        return tr("재활성화");
    case Action::Download:
    case Action::Reveal:
        // Both download entries take their text from the current state, so the entry reads "다운로드
        // 중" or "다운로드 재시도" as the download does.
        return DownloadPresenter::of(m_downloads->state(cardId)).menuText;
    case Action::Delete:
        return tr("삭제");
    }
    // Reached only for a value outside the enum.
    return QString();
}

void CardActions::trigger(Action action, const QString &cardId)
{
    const NodeVM *node = card(cardId);
    if (!node) {
        return;
    }
    switch (action) {
    case Action::Open:
        Q_EMIT openRequested(cardId);
        break;
    case Action::Copy:
        m_copy->copy(*node);
        break;
    case Action::CopyLink:
        m_copy->copyLink(*node);
        break;
    case Action::QrCode:
        // The QR code is offered only when the card has a link. Without one nothing happens.
        if (const std::optional<QUrl> url = TextCopyModel::linkOf(*node)) {
            QrCodeWindow::present(m_host, *url);
        }
        break;
    case Action::Edit:
        m_guarded->requestEdit(*node);
        break;
    case Action::Reactivate:
        m_guarded->requestReactivate(*node);
        break;
    case Action::Download:
        // Not while it runs; a finished one is shown rather than fetched again.
        switch (DownloadPresenter::of(m_downloads->state(cardId)).command) {
        case DownloadPresenter::Command::Download:
            m_downloads->download(*node);
            break;
        case DownloadPresenter::Command::Reveal:
            m_downloads->reveal(cardId);
            break;
        case DownloadPresenter::Command::None:
            break;
        }
        break;
    case Action::Reveal:
        // Reveal comes from a menu built while the download was done, and its state is not checked
        // again here.
        m_downloads->reveal(cardId);
        break;
    case Action::Delete:
        confirmDelete(cardId);
        break;
    }
}

QMenu *CardActions::menuFor(const QString &cardId, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const NodeVM *node = card(cardId);
    menu->setAccessibleName(node ? DisplayText::line(node->title) : QString());
    // Closed also when an assistive tool activates an item.
    connect(menu, &QMenu::triggered, menu, &QMenu::hide);
    // Each entry holds a guarded pointer, because the menu's parent is the caller's widget and it
    // may outlive this object.
    QPointer<CardActions> self(this);
    for (const Action action : available(cardId)) {
        if (action == Action::Delete) {
            menu->addSeparator();
        }
        // A single '&' is doubled so it shows as text instead of marking a mnemonic.
        QAction *entry = menu->addAction(text(action, cardId).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // A running download shows a disabled entry. This matches trigger, which does nothing for
        // Command::None.
        if ((action == Action::Download || action == Action::Reveal)
            && DownloadPresenter::of(m_downloads->state(cardId)).isDownloading()) {
            entry->setEnabled(false);
        }
        connect(entry, &QAction::triggered, this, [self, action, cardId] {
            if (self) {
                self->trigger(action, cardId);
            }
        });
    }
    return menu;
}

void CardActions::confirmDelete(const QString &cardId)
{
    Dialogs::Question question;
    question.title = tr("이 파일을 삭제할까요?");
    question.buttons = {tr("삭제"), tr("취소")};
    // "삭제" sits at index 0 and is marked destructive. Cancel is both the escape answer and the
    // default, so pressing Enter alone does not delete.
    question.destructiveIndex = 0;
    question.cancelIndex = 1;
    question.defaultIndex = 1;
    QPointer<CardActions> self(this);
    m_dialogs->ask(m_host->window(), question, [self, cardId](int answer) {
        // Only answer 0 deletes. If this object was destroyed while the question was open, the
        // guarded pointer drops the answer.
        if (self && answer == 0) {
            self->deleteCard(cardId);
        }
    });
}

// cardId is taken by value because the coroutine must own its arguments across suspension.
QCoro::Task<void> CardActions::deleteCard(QString cardId)
{
    // Looked up again: the board may have changed while the question was open.
    const NodeVM *node = card(cardId);
    if (!node) {
        co_return;
    }
    const auto &user = m_session->user();
    // Worked out before the co_await: GCC 12 destroys a temporary made by a
    // conditional operator inside a co_await expression twice.
    const QString userId = user ? user->id : QString();
    // The node is copied before the co_await, so the request does not depend on the store's list
    // staying unchanged while it runs.
    const NodeVM target = *node;
    co_await m_nodes->deleteNode(target, userId);
}
