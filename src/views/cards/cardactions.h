#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class Dialogs;
class DownloadModel;
class NodeActionModel;
class NodeStore;
class NodeVM;
class QMenu;
class QWidget;
class SessionStore;
class TextCopyModel;

// What can be done with one card, keyed by the card's id: the dashboard's
// rows, their context menu, the keyboard and the viewer all come here. Each
// action looks the card up in the board when it runs and does nothing once
// the card is gone, so a reload that shifts the rows never turns an action
// onto another card.
class CardActions : public QObject {
    Q_OBJECT
public:
    enum class Action { Open, Copy, CopyLink, QrCode, Edit, Reactivate, Download, Reveal, Delete };
    Q_ENUM(Action)

    // `guarded` runs the PIN-guarded edit and reactivation; questions are
    // asked over `host`'s window.
    CardActions(NodeStore *nodes, SessionStore *session, DownloadModel *downloads, TextCopyModel *copy,
                NodeActionModel *guarded, Dialogs *dialogs, QWidget *host);

    // The card of `cardId` in the board now; null once it is gone.
    const NodeVM *card(const QString &cardId) const;
    // The card's actions in its menu's order (Open first, Delete last); the
    // download entry is Download or Reveal as its state says.
    QList<Action> available(const QString &cardId) const;
    // The menu entry of `action` for the card.
    QString text(Action action, const QString &cardId) const;

    // Runs `action` on the card; nothing when the card is gone. Delete asks first.
    void trigger(Action action, const QString &cardId);
    // The card's context menu (the caller owns it), each entry bound to the card's id.
    QMenu *menuFor(const QString &cardId, QWidget *parent);

Q_SIGNALS:
    // The card is to be shown in the viewer.
    void openRequested(const QString &cardId);

private:
    void confirmDelete(const QString &cardId);
    QCoro::Task<void> deleteCard(QString cardId);

    NodeStore *m_nodes;
    SessionStore *m_session;
    DownloadModel *m_downloads;
    TextCopyModel *m_copy;
    NodeActionModel *m_guarded;
    Dialogs *m_dialogs;
    QWidget *m_host;
};
