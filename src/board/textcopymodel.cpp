#include "textcopymodel.h"

#include "textclipboard.h"

#include "platform/clock.h"
#include "platform/texts.h"

TextCopyModel::TextCopyModel(TextClipboard *clipboard, Clock *clock, QObject *parent)
    : QObject(parent), m_clipboard(clipboard ? clipboard : &TextClipboard::system()),
      m_clock(clock ? clock : &Clock::system())
{
    // The timer is the model's own: it goes with the model, so a released
    // model ends its feedback silently.
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_hideTimer, &QTimer::timeout, this, &TextCopyModel::hideIfDue);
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
    m_hideTimer.stop();
    setCopiedNodeId(node.card.id);
    m_hideAtMs = m_clock->monotonicMs() + kFeedbackDurationMs;
    armHideTimer();
    return true;
}

void TextCopyModel::reset()
{
    m_hideTimer.stop();
    setCopiedNodeId(std::nullopt);
}

void TextCopyModel::hideIfDue()
{
    if (!m_copiedNodeId)
        return;
    if (m_clock->monotonicMs() >= m_hideAtMs) {
        m_hideTimer.stop();
        setCopiedNodeId(std::nullopt);
    } else if (!m_hideTimer.isActive()) {
        armHideTimer();  // woke early: wait for the rest
    }
}

void TextCopyModel::armHideTimer()
{
    const qint64 remaining = std::max<qint64>(m_hideAtMs - m_clock->monotonicMs(), 1);
    m_hideTimer.start(int(std::min<qint64>(remaining, kFeedbackDurationMs)));
}

void TextCopyModel::setCopiedNodeId(std::optional<QString> id)
{
    if (m_copiedNodeId == id)
        return;
    m_copiedNodeId = std::move(id);
    Q_EMIT copiedNodeIdChanged();
}
