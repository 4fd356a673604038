#pragma once

#include "uploadcoordinator.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class NodeStore;
class SessionStore;

// Uploads a typed text as a text card: finds the board, loads the plan,
// shares both with the node store, writes the card and reloads the board. The
// text upload window and the terminal program drive it; the typed text stays
// with them, so a failure loses nothing.
class TextUploadModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
public:
    static constexpr qsizetype kMaxCharacters = 65'536;
    static constexpr qsizetype kWarningCharacters = 62'259;  // 95 % of the maximum, rounded down

    // Uploads for the user signed in to `session`, under that user's plan.
    TextUploadModel(NodeStore *nodes, UploadCoordinator coordinator, SessionStore *session, QObject *parent = nullptr);

    bool isUploading() const { return m_isUploading; }
    QString errorMessage() const { return m_errorMessage; }  // empty: none

    // Characters as the user sees them (grapheme clusters).
    static qsizetype characterCount(const QString &text);
    // Not only white space and line breaks, and at most kMaxCharacters characters.
    static bool isAcceptableText(const QString &text);

    // Uploads `text` (trimmed) titled `title` (trimmed; "텍스트" when empty) to
    // expire in `hours` hours for the user; `tier` "free" when empty. True on
    // success, after the board was reloaded. On failure errorMessage (and the
    // node store's) says why. Does nothing while an upload runs or without a user.
    QCoro::Task<bool> upload(QString title, QString text, int hours);

Q_SIGNALS:
    void isUploadingChanged();
    void errorMessageChanged();
    void uploaded();  // the card exists and the board was reloaded: the window closes

private:
    void setUploading(bool uploading);
    void setErrorMessage(const QString &message);
    void fail(const QString &message);

    QPointer<NodeStore> m_nodes;
    UploadCoordinator m_coordinator;
    SessionStore *m_session;
    bool m_isUploading = false;
    QString m_errorMessage;
};
