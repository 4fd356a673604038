/*
 * Copies a text card's text or a file card's shareable link through the injected clipboard, then
 * keeps, for kFeedbackDurationMs on the injected clock, which card was copied and whether it was a
 * link. copy and copyLink both end in startFeedback, which sets the shown card and asks the clock
 * for a hide. A counter shared with reset turns every older hide into a no-op, so only the newest
 * copy's hide clears the feedback.
 */
#include "textcopymodel.h"

#include "common/clock.h"
#include "common/textclipboard.h"

TextCopyModel::TextCopyModel(TextClipboard *clipboard, Clock *clock, QObject *parent)
    : QObject(parent), m_clipboard(clipboard), m_clock(clock)
{
}

QString TextCopyModel::feedbackText()
{
    return tr("텍스트를 복사했어요.");
}

QString TextCopyModel::linkFeedbackText()
{
    return tr("링크를 복사했어요.");
}

std::optional<QUrl> TextCopyModel::linkOf(const NodeVM &node)
{
    if (node.isText || node.status != NodeStatus::Active || node.isExpired)
        return std::nullopt;
    const std::optional<QUrl> url = node.fileURL();
    if (!url || (url->scheme() != QLatin1String("https") && url->scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}

QString TextCopyModel::noLinkReason(const NodeVM &node)
{
    if (linkOf(node))
        return QString();
    if (node.isText)
        return tr("텍스트 카드에는 링크가 없습니다.");
    if (node.status != NodeStatus::Active || node.isExpired)
        return tr("만료된 카드의 링크는 공유할 수 없습니다.");
    return tr("이 카드에는 아직 공유할 링크가 없습니다.");
}

bool TextCopyModel::copy(const NodeVM &node)
{
    if (!node.canCopyText())
        return false;
    m_clipboard->writeText(*node.contentText);
    startFeedback(node.card.id, false);
    return true;
}

bool TextCopyModel::copyLink(const NodeVM &node)
{
    const std::optional<QUrl> url = linkOf(node);
    if (!url)
        return false;
    m_clipboard->writeLink(*url);
    startFeedback(node.card.id, true);
    return true;
}

void TextCopyModel::startFeedback(const QString &cardId, bool link)
{
    const quint64 feedback = ++m_feedback;
    // Copying the same card again in the other form keeps the id, so setCopiedNodeId would stay
    // silent; this emit lets the views switch, e.g. text then link of card A within 1.5 s.
    if (m_linkCopied != link && m_copiedNodeId == cardId) {
        m_linkCopied = link;
        Q_EMIT copiedNodeIdChanged();
    }
    m_linkCopied = link;
    setCopiedNodeId(cardId);
    // The model is the context: a released model's hide never runs.
    m_clock->callAfter(kFeedbackDurationMs, this, [this, feedback] {
        // A copy at 0 ms takes 1 and a copy at 1000 ms takes 2: the first hide, at 1500 ms, sees 1
        // ≠ 2 and does nothing, and the second clears at 2500 ms.
        if (feedback == m_feedback)
            setCopiedNodeId(std::nullopt);
    });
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
