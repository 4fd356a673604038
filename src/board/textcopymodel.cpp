#include "textcopymodel.h"

#include "common/clock.h"
#include "common/texts.h"
#include "common/textclipboard.h"

TextCopyModel::TextCopyModel(TextClipboard *clipboard, Clock *clock, QObject *parent)
    : QObject(parent), m_clipboard(clipboard), m_clock(clock)
{
}

QString TextCopyModel::feedbackText()
{
    static const QString text = cvTr("텍스트를 복사했어요.");
    return text;
}

bool TextCopyModel::copy(const NodeVM &node)
{
    if (!node.canCopyText())
        return false;
    m_clipboard->writeText(*node.contentText);
    const quint64 feedback = ++m_feedback;
    setCopiedNodeId(node.card.id);
    // The model is the context: a released model's hide never runs.
    m_clock->callAfter(kFeedbackDurationMs, this, [this, feedback] {
        if (feedback == m_feedback)
            setCopiedNodeId(std::nullopt);
    });
    return true;
}

void TextCopyModel::reset()
{
    ++m_feedback;
    setCopiedNodeId(std::nullopt);
}

void TextCopyModel::setCopiedNodeId(std::optional<QString> id)
{
    if (m_copiedNodeId == id)
        return;
    m_copiedNodeId = std::move(id);
    Q_EMIT copiedNodeIdChanged();
}
