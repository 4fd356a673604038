#pragma once

#include "nodevm.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class Clock;
class TextClipboard;

// Copies the text of a text card to the clipboard and remembers for 1.5 s
// which card was copied, so that the views show "텍스트를 복사했어요." beside
// it. The 1.5 s are measured on the monotonic clock: the hide
// timer checks the clock when it fires and waits again if the time has not
// come. A copy during the feedback restarts it for the newly copied card.
class TextCopyModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString copiedNodeId READ copiedNodeIdText NOTIFY copiedNodeIdChanged)
public:
    static constexpr qint64 kFeedbackDurationMs = 1500;

    explicit TextCopyModel(TextClipboard *clipboard = nullptr, Clock *clock = nullptr, QObject *parent = nullptr);

    const std::optional<QString> &copiedNodeId() const { return m_copiedNodeId; }
    QString copiedNodeIdText() const { return m_copiedNodeId.value_or(QString()); }
    bool isShowingFeedback(const QString &cardId) const { return m_copiedNodeId == cardId; }
    // Whether a hide is pending.
    bool hasHideTask() const { return m_hideTimer.isActive(); }

    // The feedback text, resolved once per run.
    static QString feedbackText();

    // Copies the node's text when canCopyText holds; false (and the clipboard
    // untouched) otherwise.
    bool copy(const NodeVM &node);
    // Cancels the pending hide and clears the feedback at once.
    void reset();

    // Clears the feedback when its 1.5 s have passed on the clock; the hide
    // timer calls it, and a test may after moving a fake clock.
    void hideIfDue();

Q_SIGNALS:
    void copiedNodeIdChanged();

private:
    void setCopiedNodeId(std::optional<QString> id);
    void armHideTimer();

    TextClipboard *m_clipboard;
    Clock *m_clock;
    std::optional<QString> m_copiedNodeId;
    QTimer m_hideTimer;
    qint64 m_hideAtMs = 0;  // on the clock's monotonic scale
};
