/*
 * Carries out each command-line verb against the same session store, board store and action model
 * the desktop program uses. run() looks the verb up in a table and awaits its coroutine. Most
 * verbs first pass through signedIn(), then loadBoard() or the plan lookup, then namedNode() for a
 * card id, and each step reports its own failure through fail() or usage(). Edit and reactivate go
 * through the action model, which asks for a PIN that answerPinRequest() supplies, and then
 * finishes its work on later event-loop turns that the command waits for.
 */
#include "clicommands.h"

#include "cliboardprinter.h"
#include "cliqrprinter.h"

#include "backend/backendclient.h"
#include "board/nodeactionpolicy.h"
#include "board/nodeformatting.h"
#include "board/textcopymodel.h"
#include "common/clock.h"
#include "common/qrcode.h"
#include "transfers/downloadmodel.h"
#include "transfers/dropitem.h"
#include "transfers/filenames.h"
#include "transfers/textuploadmodel.h"
#include "transfers/uploadqueuemodel.h"

#include <QDir>
#include <QFileInfo>
#include <qcoro/qcorosignal.h>

#include <cstdio>
#include <unistd.h>

namespace {
// Joins the plan's offered hours for the --hours error message, e.g. {24, 72} gives "24, 72".
QString durationsText(const QList<qint64> &hours)
{
    QStringList parts;
    for (qint64 h : hours)
        parts << QString::number(h);
    return parts.join(QStringLiteral(", "));
}

// Reads standard input to its end in 64 KiB pieces and decodes everything once at the end, so a
// UTF-8 character split across two reads is still decoded whole.
QString readAllStdin()
{
    QByteArray data;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.append(buffer, qsizetype(n));
    return QString::fromUtf8(data);
}
}  // namespace

// m_actions takes pointers to m_nodes and m_session, so those members must be declared, and
// therefore constructed, before it.
CliCommands::CliCommands(CliArguments args, CliContext context)
    : m_args(std::move(args)),
      m_context(context),
      m_pins(m_args.pinFromStdin),
      m_out(stdout),
      m_err(stderr),
      m_session(AuthService(context.client, context.settings), context.settings, context.quickLogin),
      m_nodes(NodeService(context.client, context.clock), TierService(context.client, context.clock), context.clock),
      m_actions(&m_nodes, &m_session)
{
    // A change of user makes the node store drop what it holds for the previous user.
    QObject::connect(&m_session, &SessionStore::userChanged, &m_nodes, &NodeStore::forgetUser);
    // After this flag is set, fail() writes the session-ended message in place of whatever a later
    // step reports.
    QObject::connect(&m_session, &SessionStore::sessionEnded, &m_session, [this] { m_sessionEnded = true; });
}

QCoro::Task<int> CliCommands::run()
{
    using Command = QCoro::Task<int> (CliCommands::*)();
    // Built once for the process; value() gives a null member pointer for a verb that is not in
    // the table.
    static const QHash<QString, Command> commands {
        {QStringLiteral("login"), &CliCommands::login},   {QStringLiteral("logout"), &CliCommands::logout},
        {QStringLiteral("whoami"), &CliCommands::whoami}, {QStringLiteral("ls"), &CliCommands::list},
        {QStringLiteral("put"), &CliCommands::put},       {QStringLiteral("note"), &CliCommands::note},
        {QStringLiteral("get"), &CliCommands::get},       {QStringLiteral("rm"), &CliCommands::remove},
        {QStringLiteral("edit"), &CliCommands::edit},     {QStringLiteral("reactivate"), &CliCommands::reactivate},
        {QStringLiteral("link"), &CliCommands::link},     {QStringLiteral("qr"), &CliCommands::qr},
    };
    const Command command = commands.value(m_args.command);
    if (!command)
        co_return usage(CliArguments::tr("알 수 없는 명령입니다: %1").arg(m_args.command));
    // Dispatches through the member pointer and hands its status straight back to main.
    const int status = co_await (this->*command)();
    co_return status;
}

int CliCommands::fail(const QString &message)
{
    m_err << (m_sessionEnded ? SessionStore::sessionEndedMessage() : message) << Qt::endl;
    return 1;
}

int CliCommands::usage(const QString &reason)
{
    // usageError() is written without Qt::endl, hence the explicit flush; status 2 keeps usage
    // mistakes apart from refusals, which are 1.
    m_err << CliArguments::usageError(reason);
    m_err.flush();
    return 2;
}

QString CliCommands::userId() const
{
    // Empty when no user is signed in.
    return m_session.user() ? m_session.user()->id : QString();
}

QString CliCommands::tier() const
{
    return TierLimits::effectiveTier(m_session.user());
}

bool CliCommands::progressOnTerminal() const
{
    // Progress is drawn only when stderr is a terminal, so redirected error output gets no
    // carriage-return percentages.
    return isatty(fileno(stderr)) != 0;
}

QCoro::Task<bool> CliCommands::signedIn()
{
    co_await m_session.restore();
    if (!m_session.isSignedIn()) {
        // With no keyring to read, "sign in first" would send the user round
        // in a circle: the sign-in needs the keyring too.
        const auto stored = co_await m_context.client->auth().session();
        // The keyring's own message is shown only when the stored-session lookup itself failed
        // with a keychain error; every other case gets the plain sign-in message.
        const bool keyring = !stored && stored.error().kind == BackendError::Kind::Keychain;
        fail(keyring ? stored.error().message : tr("로그인이 필요합니다"));
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<TierLimits>> CliCommands::signedInPlan()
{
    const bool ready = co_await signedIn();
    if (!ready)
        co_return std::nullopt;
    // The plan's limits are looked up per board, so the board id has to be resolved first.
    const auto boardId = co_await m_nodes.resolveBoardId(userId());
    if (!boardId) {
        fail(m_nodes.errorMessageText());
        co_return std::nullopt;
    }
    TierLimits limits = co_await m_nodes.tierService().limits(tier(), *boardId);
    co_return limits;
}

QCoro::Task<bool> CliCommands::signedInWithBoard()
{
    const bool ready = co_await signedIn();
    if (!ready)
        co_return false;
    const bool loaded = co_await loadBoard();
    co_return loaded;
}

QCoro::Task<bool> CliCommands::loadBoard()
{
    // A set loadErrorMessage() is how a failed load is detected here.
    co_await m_nodes.load(userId(), tier());
    if (m_nodes.loadErrorMessage()) {
        fail(*m_nodes.loadErrorMessage());
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<NodeVM>> CliCommands::namedNode()
{
    const bool ready = co_await signedInWithBoard();
    if (!ready)
        co_return std::nullopt;
    // Looks up the first positional argument among the cards of the loaded board.
    auto node = nodeWithId(m_args.positional.first());
    co_return node;
}

std::optional<NodeVM> CliCommands::nodeWithId(const QString &id)
{
    // Linear search over the loaded board; an id that is not on it is reported as a deleted file.
    for (const NodeVM &node : m_nodes.nodes()) {
        if (node.card.id == id)
            return node;
    }
    fail(tr("이 파일은 삭제되었습니다"));
    return std::nullopt;
}

std::optional<int> CliCommands::hoursWithin(const QList<qint64> &offered, int fallback)
{
    // Without --hours the fallback is used unchecked. With it, the value must be one the plan
    // offers, e.g. offered {24, 72} with --hours 48 is a usage error and gives none.
    if (!m_args.hours)
        return fallback;
    if (!offered.contains(*m_args.hours)) {
        usage(tr("--hours는 플랜의 기간 중 하나여야 합니다: %1").arg(durationsText(offered)));
        return std::nullopt;
    }
    return int(*m_args.hours);
}

QCoro::Task<int> CliCommands::login()
{
    // A PIN that cannot be read becomes an empty string and is still passed to signIn().
    const QString pin = m_pins.read(QStringLiteral("PIN: ")).value_or(QString());
    const bool ok = co_await m_session.signIn(m_args.positional.first(), pin, true);
    if (!ok)
        co_return fail(m_session.errorMessageText());
    m_out << m_session.user()->username << Qt::endl;
    co_return 0;
}

QCoro::Task<int> CliCommands::logout()
{
    // The stored session is restored first so that signOut() has a session to end; the status is 0
    // whatever happens.
    co_await m_session.restore();
    co_await m_session.signOut();
    co_return 0;
}

QCoro::Task<int> CliCommands::whoami()
{
    const auto limits = co_await signedInPlan();
    if (!limits)
        co_return 1;
    // One tab-separated line: username, effective tier, and active cards as current/maximum, e.g.
    // 3/10.
    m_out << m_session.user()->username << '\t' << tier() << '\t' << limits->currentActiveNodes << '/'
          << limits->maxActiveNodes << Qt::endl;
    co_return 0;
}

QCoro::Task<int> CliCommands::list()
{
    const bool ready = co_await signedInWithBoard();
    if (!ready)
        co_return 1;
    // The printer's UTF-8 bytes are decoded back into text for the stream.
    if (m_args.json)
        m_out << QString::fromUtf8(CliBoardPrinter::json(m_nodes.nodes()));
    else
        m_out << CliBoardPrinter::lines(m_nodes.nodes());
    // Neither branch ends with Qt::endl, so the output is flushed here.
    m_out.flush();
    co_return 0;
}

QCoro::Task<int> CliCommands::put()
{
    QList<DropItem> items;
    // Every path is checked before signing in, so an unreadable file is a usage error even when
    // nobody is signed in.
    for (const QString &path : m_args.positional) {
        const auto item = DropItem::fromUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        if (!item)
            co_return usage(tr("읽을 수 있는 파일이 아닙니다: %1").arg(path));
        items << *item;
    }
    const bool ready = co_await signedIn();
    if (!ready)
        co_return 1;

    // The model lives until this coroutine returns, which the progress lambda's capture by
    // reference relies on.
    UploadQueueModel model(UploadCoordinator(m_context.client, m_context.clock), &m_session);
    model.enqueue(items);
    co_await model.prepare();
    // No limits means the plan could not be fetched; an empty model message falls back to the
    // board's failure text.
    if (!model.hasLimits())
        co_return fail(model.errorMessage().isEmpty() ? NodeStore::boardFailedMessage() : model.errorMessage());
    const auto hours = hoursWithin(model.availableDurations(), model.defaultHours());
    if (!hours)
        co_return 2;
    model.setHours(*hours);
    model.setMemo(m_args.memo.value_or(QString()));
    // The plan's first refusal, the one the upload sheet shows.
    if (const auto refusal = UploadCoordinator::validateQueue(model.queue(), *model.limits()))
        co_return fail(refusal->description());
    if (!model.canUpload())
        co_return fail(model.errorMessage());

    if (progressOnTerminal()) {
        // Rewrites one line with a carriage return, e.g. progress 0.456 is shown as 46%.
        QObject::connect(&model, &UploadQueueModel::progressChanged, &model, [this, &model] {
            m_err << '\r' << qRound(model.progress() * 100) << '%';
            m_err.flush();
        });
    }
    const bool ok = co_await model.startUpload();
    // Ends the progress line so that later output starts on a fresh one.
    if (progressOnTerminal())
        m_err << Qt::endl;
    if (!ok)
        co_return fail(model.errorMessage());
    if (!m_args.link) {
        m_out << tr("업로드 완료") << Qt::endl;
        co_return 0;
    }
    // The link alone, so that the output can be piped to the clipboard as it
    // is. The last file's card as it was made: no second look at the board.
    const NodeVM made(model.lastCard().value_or(CardDTO()), m_context.clock->now());
    co_return printLink(made);
}

QCoro::Task<int> CliCommands::note()
{
    QString text = m_args.positional.first();
    // A lone "-" means the text comes from standard input.
    if (text == QLatin1String("-"))
        text = readAllStdin();
    // Checked before signing in, so unacceptable text is a usage error without any network call.
    if (!TextUploadModel::isAcceptableText(text))
        co_return usage(tr("텍스트는 비어 있지 않고 %1자를 넘지 않아야 합니다").arg(TextUploadModel::kMaxCharacters));
    // The plan's durations decide which --hours are allowed.
    const auto limits = co_await signedInPlan();
    if (!limits)
        co_return 1;
    const auto hours
        = hoursWithin(limits->availableDurations, UploadCoordinator::defaultHours(limits->availableDurations));
    if (!hours)
        co_return 2;

    TextUploadModel upload(&m_nodes, UploadCoordinator(m_context.client, m_context.clock), &m_session);
    // The optional title is trimmed and cut to kTitleLimit UTF-16 units.
    const QString title
        = NodeFormatting::truncatedUTF16(m_args.title.value_or(QString()).trimmed(), NodeFormatting::kTitleLimit);
    const bool uploaded = co_await upload.upload(title, text, *hours);
    if (!uploaded)
        co_return fail(upload.errorMessage());
    m_out << tr("업로드 완료") << Qt::endl;
    co_return 0;
}

QCoro::Task<int> CliCommands::get()
{
    QString directory = DownloadModel::defaultDirectory();
    if (m_args.dir) {
        // A folder that does not exist yet is made, as the Downloads folder
        // is; a file in its place is a usage error.
        const QFileInfo dir(*m_args.dir);
        if (dir.exists() && !dir.isDir())
            co_return usage(tr("폴더가 아닙니다: %1").arg(*m_args.dir));
        directory = dir.absoluteFilePath();
        // mkpath() also succeeds when the folder already exists.
        if (!QDir().mkpath(directory))
            co_return fail(tr("“%1” 폴더를 만들 수 없습니다.").arg(directory));
    }
    const auto node = co_await namedNode();
    if (!node)
        co_return 1;
    // A card without a file address has nothing to download.
    const std::optional<QUrl> url = node->fileURL();
    if (!url)
        co_return fail(tr("파일을 불러오지 못했습니다."));

    DownloadModel downloads(directory, m_context.reveal, m_context.client->network());
    const QString cardId = node->card.id;
    // The saved name is built from the card's stored file name when it has content, from its
    // title, and from the address.
    const QString name = FileNames::downloadFileName(node->card.content ? node->card.content->fileName : std::nullopt,
                                                     node->title, url);
    downloads.download(cardId, *url, name, node->card.fileSize);
    // download() finishes on later event-loop turns; the loop waits on stateChanged until this
    // card's state stops downloading or disappears.
    while (downloads.state(cardId) && downloads.state(cardId)->isDownloading())
        co_await qCoro(&downloads, &DownloadModel::stateChanged);
    const auto state = downloads.state(cardId);
    // A state that has disappeared is reported with the generic download failure message.
    if (!state || !state->isDone())
        co_return fail(state ? state->failureMessage() : DownloadState::failed().failureMessage());
    // Prints where the file was saved.
    m_out << state->savedPath << Qt::endl;
    co_return 0;
}

QCoro::Task<int> CliCommands::remove()
{
    const auto node = co_await namedNode();
    if (!node)
        co_return 1;
    const bool deleted = co_await m_nodes.deleteNode(*node, userId());
    if (!deleted)
        co_return fail(m_nodes.errorMessageText());
    co_return 0;
}

QCoro::Task<PinConfirmResult> CliCommands::confirmPin()
{
    // One attempt only: a wrong PIN ends the command instead of asking again.
    const QString pin = m_pins.read(tr("PIN 확인") + QStringLiteral(": ")).value_or(QString());
    const PinVerifyOutcome outcome = co_await m_session.auth().verifyPin(pin);
    switch (outcome.kind) {
    case PinVerifyOutcome::Kind::Verified:
        co_return PinConfirmResult::confirmed();
    case PinVerifyOutcome::Kind::Locked:
        co_return PinConfirmResult::locked(outcome.remainingMinutes);
    case PinVerifyOutcome::Kind::Wrong:
    // Wrong and failed both show their message and count as cancelled; locked is passed on as a
    // result.
    case PinVerifyOutcome::Kind::Failed:
        fail(AuthService::outcomeMessage(outcome).value_or(QString()));
        break;
    }
    co_return PinConfirmResult::cancelled();
}

QCoro::Task<bool> CliCommands::answerPinRequest()
{
    const PinConfirmResult result = co_await confirmPin();
    // The result is passed on in every case, cancelled included.
    m_actions.handlePinResult(result);
    // The confirmed action and the lock notice arrive on a later turn.
    if (result.kind == PinConfirmResult::Kind::Locked) {
        // The lock notice is set on a later turn, so it is awaited before it is read.
        co_await qCoro(&m_actions, &NodeActionModel::noticeChanged);
        fail(m_actions.notice() ? m_actions.notice()->message : QString());
        co_return false;
    }
    co_return result.kind == PinConfirmResult::Kind::Confirmed;
}

QCoro::Task<int> CliCommands::edit()
{
    const auto node = co_await namedNode();
    if (!node)
        co_return 1;
    // Text cards take --text and file cards take --memo; the other flag is a usage error.
    if (node->isText && m_args.memo)
        co_return usage(tr("메모 카드에는 --memo가 아니라 --text를 씁니다"));
    if (!node->isText && m_args.text)
        co_return usage(tr("파일 카드에는 --text가 아니라 --memo를 씁니다"));
    // The card's rules are checked before any PIN is asked for.
    if (!NodeActionPolicy::offers(*node, NodeActionPolicy::Action::Edit))
        co_return fail(NodeActionModel::editFailedMessage());

    // The edit form's rules: a title of at most kTitleLimit UTF-16 units, both
    // values trimmed, a title always and a text card's text never empty.
    const QString title
        = NodeFormatting::truncatedUTF16(m_args.title.value_or(node->title).trimmed(), NodeFormatting::kTitleLimit)
              .trimmed();
    // An option that is not given keeps what the card has now: the text of a text card or the memo
    // of a file card.
    const QString current = node->isText ? node->contentText.value_or(QString()) : node->memo.value_or(QString());
    const QString text = (node->isText ? m_args.text : m_args.memo).value_or(current).trimmed();
    if (title.isEmpty())
        co_return usage(tr("제목이 비어 있으면 안 됩니다"));
    if (node->isText && text.isEmpty())
        co_return usage(tr("메모 카드의 텍스트가 비어 있으면 안 됩니다"));

    m_actions.requestEdit(*node);
    const bool confirmed = co_await answerPinRequest();
    if (!confirmed)
        co_return 1;
    // The editing state may only appear on a later turn after the confirmation, hence the wait.
    if (!m_actions.editing())
        co_await qCoro(&m_actions, &NodeActionModel::editingChanged);
    co_await m_actions.saveEditing(title, text);
    // Failure is read from the node store's error, not from a return value.
    if (m_nodes.errorMessage())
        co_return fail(*m_nodes.errorMessage());
    co_return 0;
}

std::optional<QUrl> CliCommands::linkOrFail(const NodeVM &node)
{
    const std::optional<QUrl> url = TextCopyModel::linkOf(node);
    if (!url)
        fail(TextCopyModel::noLinkReason(node));
    return url;
}

int CliCommands::printLink(const NodeVM &node)
{
    const std::optional<QUrl> url = linkOrFail(node);
    if (!url)
        return 1;
    // FullyEncoded so that the printed link can be pasted or piped as it is.
    m_out << url->toString(QUrl::FullyEncoded) << Qt::endl;
    return 0;
}

QCoro::Task<int> CliCommands::link()
{
    const auto node = co_await namedNode();
    if (!node)
        co_return 1;
    co_return printLink(*node);
}

QCoro::Task<int> CliCommands::qr()
{
    const auto node = co_await namedNode();
    if (!node)
        co_return 1;
    const std::optional<QUrl> url = linkOrFail(*node);
    if (!url)
        co_return 1;
    const std::optional<QrCode> code = QrCode::encode(url->toString(QUrl::FullyEncoded));
    // An empty result is reported as an address too long for a QR code.
    if (!code)
        co_return fail(tr("주소가 너무 길어 QR 코드로 만들 수 없습니다."));
    // --png writes an image file and prints nothing; otherwise the half blocks go to standard
    // output.
    if (m_args.png) {
        if (!CliQrPrinter::writePng(*code, *m_args.png))
            co_return fail(tr("“%1” 파일을 쓸 수 없습니다.").arg(*m_args.png));
        co_return 0;
    }
    m_out << CliQrPrinter::halfBlocks(*code);
    m_out.flush();
    co_return 0;
}

QCoro::Task<int> CliCommands::reactivate()
{
    const auto node = co_await namedNode();
    if (!node)
        co_return 1;
    // The dashboard offers reactivation only where the card's rules allow it.
    if (!NodeActionPolicy::offers(*node, NodeActionPolicy::Action::Reactivate))
        co_return fail(NodeStore::reactivationWindowMessage());

    // requestReactivate() can refuse at once with a notice, before any PIN is asked for.
    m_actions.requestReactivate(*node);
    if (m_actions.notice())
        co_return fail(m_actions.notice()->message);
    const bool confirmed = co_await answerPinRequest();
    if (!confirmed)
        co_return 1;
    // The action starts on a later turn: first wait until it becomes busy, then until it is no
    // longer busy.
    if (!m_actions.isBusy())
        co_await qCoro(&m_actions, &NodeActionModel::isBusyChanged);
    while (m_actions.isBusy())
        co_await qCoro(&m_actions, &NodeActionModel::isBusyChanged);
    if (m_nodes.errorMessage())
        co_return fail(*m_nodes.errorMessage());
    co_return 0;
}
