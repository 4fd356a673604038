#pragma once

#include "nodevm.h"
#include "pinconfirmresult.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class NodeStore;
class SessionStore;

// The state of the PIN-guarded actions on a card: the PIN request waiting for
// an answer, the card being edited, a notice to show and whether a guarded
// operation runs. Views present the PIN sheet, the editor and the notice from
// these; the terminal program answers the PIN request itself.
class NodeActionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasPinRequest READ hasPinRequest NOTIFY pinRequestChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY editingChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
public:
    struct Notice {
        QUuid id;
        QString title;
        QString message;
        bool operator==(const Notice &) const = default;
    };
    struct PinRequest {
        QUuid id;
        std::function<void()> onConfirmed;
    };

    // The actions work on `nodes` for the user signed in to `session`, whose
    // id and plan they read when they run.
    NodeActionModel(NodeStore *nodes, SessionStore *session, QObject *parent = nullptr);

    const std::optional<PinRequest> &pinRequest() const { return m_pinRequest; }
    const std::optional<NodeVM> &editing() const { return m_editing; }
    const std::optional<Notice> &notice() const { return m_notice; }
    bool hasPinRequest() const { return m_pinRequest.has_value(); }
    bool isEditing() const { return m_editing.has_value(); }
    bool hasNotice() const { return m_notice.has_value(); }
    bool isBusy() const { return m_isBusy; }

    // Asks for the PIN, then opens the editor for `node`.
    void requestEdit(const NodeVM &node);
    // Checks the cached active-card limit, asks for the PIN, then reactivates.
    void requestReactivate(const NodeVM &node);
    // Ends the PIN request with the sheet's answer.
    void handlePinResult(const PinConfirmResult &result);
    // Writes an edit and reloads the board; `text` is a text card's body or a
    // file card's memo.
    // Nothing while nobody is signed in.
    QCoro::Task<void> save(NodeVM node, QString title, QString text);
    // The edit form's answer: closes the editor and saves the card it was on.
    QCoro::Task<void> saveEditing(QString title, QString text);

    void clearEditing() { setEditing(std::nullopt); }
    void clearNotice() { setNotice(std::nullopt); }

    static QString limitNoticeTitle();
    static QString lockNoticeTitle();
    static QString editFailedMessage();

Q_SIGNALS:
    void pinRequestChanged();
    void editingChanged();
    void noticeChanged();
    void isBusyChanged();

private:
    QCoro::Task<void> runReactivation(NodeVM node, QString userId, QString tier);
    void setPinRequest(std::optional<PinRequest> request);
    void setEditing(std::optional<NodeVM> node);
    void setNotice(std::optional<Notice> notice);
    void setBusy(bool busy);

    QPointer<NodeStore> m_nodes;
    SessionStore *m_session;
    std::optional<PinRequest> m_pinRequest;
    std::optional<NodeVM> m_editing;
    std::optional<Notice> m_notice;
    bool m_isBusy = false;
};
