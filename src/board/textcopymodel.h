#pragma once

#include "nodevm.h"

#include <QObject>
#include <QString>

#include <optional>

class Clock;
class TextClipboard;

// Copies the text of a text card, or the link of a file card, to the
// clipboard and remembers for 1.5 s which card was copied, so that the views
// show "텍스트를 복사했어요." (or that the link was copied) beside it. The
// 1.5 s pass on the injected clock. A copy during the feedback restarts it
// for the newly copied card.
class TextCopyModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString copiedNodeId READ copiedNodeIdText NOTIFY copiedNodeIdChanged)
public:
    static constexpr qint64 kFeedbackDurationMs = 1500;

    TextCopyModel(TextClipboard *clipboard, Clock *clock, QObject *parent = nullptr);

    const std::optional<QString> &copiedNodeId() const { return m_copiedNodeId; }
    QString copiedNodeIdText() const { return m_copiedNodeId.value_or(QString()); }
    bool isShowingFeedback(const QString &cardId) const { return m_copiedNodeId == cardId && !m_linkCopied; }
    bool isShowingLinkFeedback(const QString &cardId) const { return m_copiedNodeId == cardId && m_linkCopied; }

    // The feedback text, resolved once per run.
    static QString feedbackText();
    static QString linkFeedbackText();
    // The address a card can be shared by: an active, unexpired file card's
    // file URL, and only an http or https one.
    static std::optional<QUrl> linkOf(const NodeVM &node);
    // Why linkOf gives none for `node`, for whoever must say it rather than
    // leave the action out (the terminal client); empty when it gives one.
    static QString noLinkReason(const NodeVM &node);

    // Copies the node's text when canCopyText holds; false (and the clipboard
    // untouched) otherwise.
    bool copy(const NodeVM &node);
    // Copies the node's link when linkOf gives one; false otherwise.
    bool copyLink(const NodeVM &node);
    // Ends the feedback at once; the hide already asked of the clock does nothing.
    void reset();

Q_SIGNALS:
    void copiedNodeIdChanged();

private:
    void setCopiedNodeId(std::optional<QString> id);
    void startFeedback(const QString &cardId, bool link);

    TextClipboard *m_clipboard;
    Clock *m_clock;
    std::optional<QString> m_copiedNodeId;
    bool m_linkCopied = false;  // the feedback is for a link, not a text
    // Moves on with every copy and reset: only the hide of the newest copy acts.
    quint64 m_feedback = 0;
};
