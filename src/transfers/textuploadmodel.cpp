/*
 * Turns a typed text into a text card for the signed-in user in one coroutine. It checks the text,
 * then awaits the board lookup, the plan's limits, the card insert and a board reload, in that
 * order. After each await it checks a QPointer to itself, because the model may be destroyed while
 * a step is pending.
 */
#include "textuploadmodel.h"

#include "board/nodeformatting.h"
#include "board/nodestore.h"
#include "session/sessionstore.h"

#include <QTextBoundaryFinder>

namespace {
// Shown when the insert fails without an UploadError of its own.
QString creationFailed()
{
    return TextUploadModel::tr("텍스트 생성에 실패했습니다.");
}
}  // namespace

TextUploadModel::TextUploadModel(NodeStore *nodes, UploadCoordinator coordinator, SessionStore *session,
                                 QObject *parent)
    : QObject(parent), m_nodes(nodes), m_coordinator(std::move(coordinator)), m_session(session)
{
}

qsizetype TextUploadModel::characterCount(const QString &text)
{
    // Counts the boundaries after the start. For a text of two graphemes the finder reaches 1,
    // then 2, then returns -1, which gives 2. A letter with a combining accent is two UTF-16 units
    // but one grapheme.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// A grapheme spans at least one UTF-16 unit. So a text of 70,000 units made of accented pairs is
// counted, and it passes with 35,000 graphemes.
bool TextUploadModel::isAcceptableText(const QString &text)
{
    // Counting graphemes is only needed when the UTF-16 length could exceed the limit.
    return !text.trimmed().isEmpty() && (text.size() <= kMaxCharacters || characterCount(text) <= kMaxCharacters);
}

void TextUploadModel::setUploading(bool uploading)
{
    if (m_isUploading == uploading)
        return;
    m_isUploading = uploading;
    Q_EMIT isUploadingChanged();
}

void TextUploadModel::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void TextUploadModel::fail(const QString &message)
{
    if (m_nodes)
        m_nodes->setErrorMessage(message);
    setErrorMessage(message);
    setUploading(false);
}

QCoro::Task<bool> TextUploadModel::upload(QString title, QString text, int hours)
{
    const auto &user = m_session->user();
    // Refused without a message while an upload runs, so the running upload's state and error stay
    // as they are.
    if (!user || m_isUploading || !m_nodes)
        co_return false;
    // The card goes to the board of the user who pressed the button.
    const QString userId = user->id;
    const QString tier = TierLimits::effectiveTier(user);
    // The window never gets here with such a text; the terminal program may.
    if (text.trimmed().isEmpty()) {
        setErrorMessage(tr("내용을 입력해 주세요."));
        co_return false;
    }
    if (!isAcceptableText(text)) {
        setErrorMessage(tr("텍스트는 최대 %Ln자까지 업로드할 수 있습니다.", nullptr, int(kMaxCharacters)));
        co_return false;
    }

    QPointer<TextUploadModel> self(this);
    // Taken before the first await, so the awaited calls do not go through this object's members.
    const UploadCoordinator coordinator = m_coordinator;
    TierService tierService = coordinator.tierService();
    setUploading(true);
    setErrorMessage({});

    const QString body = text.trimmed();
    // Trimmed again after the cut, since the cut can end on a space.
    const QString heading = NodeFormatting::truncatedUTF16(title.trimmed(), NodeFormatting::kTitleLimit).trimmed();

    const auto board = co_await m_nodes->boardIdOf(userId, NodeStore::BoardLookup::Fresh);
    if (!self)
        co_return false;
    if (!board) {
        fail(UploadError::boardUnavailable().description());
        co_return false;
    }
    const QString boardId = *board;
    const TierLimits limits = co_await tierService.limits(tier, boardId);
    // The node store is held through a QPointer and may have gone during the await.
    if (!self || !m_nodes)
        co_return false;
    m_nodes->rememberBoard(userId, boardId);
    m_nodes->setLimits(limits);

    const UploadResult created = co_await coordinator.createTextCard(boardId, limits, heading, body, hours);
    if (!self)
        co_return false;
    if (!created) {
        const UploadError *refusal = created.error().uploadError();
        // A refusal shows its own text; any other error from the insert shows the general creation
        // message.
        fail(refusal ? refusal->description() : creationFailed());
        co_return false;
    }
    if (m_nodes)
        co_await m_nodes->load(userId, tier);
    // The card exists by now, so success is reported even when the model went away during the
    // reload.
    if (!self)
        co_return true;
    setUploading(false);
    Q_EMIT uploaded();
    co_return true;
}
