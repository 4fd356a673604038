#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

class Dialogs;
class NodeActionModel;
class PinConfirmSheet;
class QDialog;
class QWidget;
class SessionStore;

// Shows what the action model asks for over a host window: the PIN sheet
// while a PIN request waits (a new request replaces an unanswered one), the
// edit sheet while a card is edited (unless the host shows the form itself,
// as the viewer does), and a notice with its one "확인". The sheets are the
// host window's children named "pinSheet" and "editSheet".
class ActionPresenters : public QObject {
    Q_OBJECT
public:
    // Where a card is edited: in a sheet of ours, or in the host itself.
    enum class Editing { InSheet, InHost };

    ActionPresenters(NodeActionModel *actions, SessionStore *session, Dialogs *dialogs, QWidget *host, Editing editing);
    ~ActionPresenters() override;

private:
    void followPinRequest();
    void followEditing();
    void followNotice();

    NodeActionModel *m_actions;
    SessionStore *m_session;
    Dialogs *m_dialogs;
    QWidget *m_host;
    bool m_inlineEdit;
    QPointer<PinConfirmSheet> m_pinSheet;
    QUuid m_pinRequestId;
    QPointer<QDialog> m_editSheet;
    QUuid m_noticeShown;
};
