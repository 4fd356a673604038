/*
 * Turns three of the action model's states into UI over the host's window: a PIN confirmation
 * sheet, an edit sheet and a notice question. Each follow method ignores the signal's arguments
 * and reads the model's current value, so it can run any number of times and acts only when that
 * value differs from what is shown. The PIN sheet is tied to its request's id and the notice to
 * the id last shown. Answers go back through the model's slots: handlePinResult, clearEditing,
 * saveEditing and clearNotice.
 */
#include "views/cards/actionpresenters.h"

#include "views/cards/nodeeditform.h"
#include "views/cards/pinconfirmsheet.h"
#include "views/shell/dialogs.h"

#include "board/nodeactionmodel.h"
#include "session/sessionstore.h"

#include <QDialog>
#include <QVBoxLayout>

ActionPresenters::ActionPresenters(NodeActionModel *actions, SessionStore *session, Dialogs *dialogs, QWidget *host,
                                   Editing editing)
    : QObject(host),
      m_actions(actions),
      m_session(session),
      m_dialogs(dialogs),
      m_host(host),
      m_inlineEdit(editing == Editing::InHost)
{
    connect(actions, &NodeActionModel::pinRequestChanged, this, &ActionPresenters::followPinRequest);
    connect(actions, &NodeActionModel::editingChanged, this, &ActionPresenters::followEditing);
    connect(actions, &NodeActionModel::noticeChanged, this, &ActionPresenters::followNotice);
}

// The sheets' parent is the host's window, not this object, so they are deleted here. QPointer
// reads null once a sheet is already gone, and deleting null does nothing.
ActionPresenters::~ActionPresenters()
{
    delete m_pinSheet.data();
    delete m_editSheet.data();
}

void ActionPresenters::followPinRequest()
{
    const auto &request = m_actions->pinRequest();
    // A sheet whose request is gone or was replaced is closed. deleteLater keeps it alive until
    // control returns to the event loop, which matters when this runs from inside one of the
    // sheet's own signals.
    if (m_pinSheet && (!request || request->id != m_pinRequestId)) {
        m_pinSheet->hide();
        m_pinSheet->deleteLater();
        m_pinSheet = nullptr;
    }
    // When the same request is still open, its sheet stays, so a repeated signal never opens a
    // second one.
    if (!request || m_pinSheet) {
        return;
    }
    m_pinRequestId = request->id;
    m_pinSheet = new PinConfirmSheet(m_session->auth(), m_host->window());
    m_pinSheet->setObjectName(QStringLiteral("pinSheet"));
    connect(m_pinSheet, &PinConfirmSheet::resultReady, m_actions, &NodeActionModel::handlePinResult);
    m_pinSheet->open();
}

void ActionPresenters::followEditing()
{
    const auto &editing = m_actions->editing();
    if (!editing) {
        if (m_editSheet) {
            m_editSheet->hide();
            m_editSheet->deleteLater();
            m_editSheet = nullptr;
        }
        return;
    }
    // With inline editing the host shows the form. An open sheet is kept as it is, so a repeated
    // signal does not rebuild it and lose the typed text.
    if (m_inlineEdit || m_editSheet) {
        return;
    }
    const NodeVM node = *editing;
    auto *sheet = new QDialog(m_host->window());
    sheet->setObjectName(QStringLiteral("editSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(node.isText ? tr("텍스트 편집") : tr("파일 정보 수정"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new NodeEditForm(node.isText ? NodeEditForm::Content::Text : NodeEditForm::Content::File,
                                  NodeEditForm::Placement::Sheet, node.title,
                                  (node.isText ? node.contentText : node.memo).value_or(QString()));
    layout->addWidget(form);
    connect(form, &NodeEditForm::cancelled, m_actions, &NodeActionModel::clearEditing);
    // Both the form's cancel and the dialog's rejection (Escape, closing the window) clear the
    // editing. That change comes back through followEditing, which closes the sheet.
    connect(sheet, &QDialog::rejected, m_actions, &NodeActionModel::clearEditing);
    connect(form, &NodeEditForm::saved, m_actions, &NodeActionModel::saveEditing);
    m_editSheet = sheet;
    sheet->open();
}

void ActionPresenters::followNotice()
{
    const auto &notice = m_actions->notice();
    // A notice whose id was already shown is not asked again when the signal repeats.
    if (!notice || notice->id == m_noticeShown) {
        return;
    }
    m_noticeShown = notice->id;
    Dialogs::Question question;
    question.title = notice->title;
    question.text = notice->message;
    question.buttons = {tr("확인")};
    question.cancelIndex = 0;
    // The answer may arrive after this object or the model is gone, so the model is held by
    // QPointer. The id is compared so that an answer to an older notice does not clear a newer
    // one.
    QPointer<NodeActionModel> actions(m_actions);
    const QUuid id = notice->id;
    m_dialogs->ask(m_host->window(), question, [actions, id](int) {
        if (actions && actions->notice() && actions->notice()->id == id) {
            actions->clearNotice();
        }
    });
}
