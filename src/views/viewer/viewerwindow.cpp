/*
 * Shows one board card at a time in a window that stacks three pages: a deleted notice, the card
 * page and an edit page. The constructor builds the pages, wires the header buttons to CardActions
 * and the stores' signals to refresh, and filters the whole application's key presses for the
 * arrows and Escape. Every change ends in refresh, which looks the current id up again, picks the
 * page, then redraws the header and body. m_bodyFor names the card whose image or file preview is
 * loaded, so repeated refreshes don't restart a fetch; it is cleared whenever the card changes,
 * vanishes or the window closes.
 */
#include "views/viewer/viewerwindow.h"

#include "views/cards/actionpresenters.h"
#include "views/cards/cardactions.h"
#include "views/cards/downloadpresenter.h"
#include "views/cards/nodeeditform.h"
#include "views/design/busyindicator.h"
#include "views/design/labels.h"
#include "views/design/metrics.h"
#include "views/design/palette.h"
#include "views/design/rolecolour.h"
#include "views/design/symbolmark.h"
#include "views/design/symbols.h"
#include "views/shell/windowplace.h"
#include "views/viewer/filepreviewpane.h"
#include "views/viewer/imagepreview.h"
#include "views/viewer/monotextview.h"

#include "board/displaytext.h"
#include "board/filepreview.h"
#include "board/nodeactionmodel.h"
#include "board/nodeactionpolicy.h"
#include "board/nodestore.h"
#include "board/textcopymodel.h"

#include "common/previewtext.h"
#include "transfers/downloadmodel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The mark over a lone notice (the card deleted, its content locked).
constexpr int kNoticeMarkSize = 22;
// A title squeezed by the header's buttons keeps this much, elided.
constexpr int kTitleMinimumWidth = 40;

}  // namespace

// The two models made here are children of the window. The presenters and CardActions built below
// are handed these same instances, so their busy, edit and copy changes reach the signals
// connectStores wires to refresh.
ViewerWindow::ViewerWindow(SessionStore *session, NodeStore *nodes, DownloadModel *downloads, Dialogs *dialogs,
                           TextClipboard *textClipboard, Clock *clock, QNetworkAccessManager *network,
                           QSettings *settings, const QString &pdfRenderer, QWidget *parent)
    : QWidget(parent),
      m_nodes(nodes),
      m_downloads(downloads),
      m_settings(settings),
      m_actions(new NodeActionModel(nodes, session, this)),
      m_copy(new TextCopyModel(textClipboard, clock, this))
{
    setWindowTitle(tr("미리보기"));
    resize(Metrics::kDocumentWindow);
    setMinimumSize(Metrics::kDocumentWindowMinimum);
    setAutoFillBackground(true);
    m_presenters = new ActionPresenters(m_actions, session, dialogs, this, ActionPresenters::Editing::InHost);
    m_cardActions = new CardActions(nodes, session, downloads, m_copy, m_actions, dialogs, this);

    m_pages = new QStackedWidget;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);
    // The order in the stack doesn't matter, because refresh always picks a page by widget, never
    // by index.
    m_pages->addWidget(buildDeletedPage());
    m_pages->addWidget(buildNodePage(network, pdfRenderer));
    m_pages->addWidget(buildEditPage());
    // Wiring comes after every build step, because it reaches for the buttons those builders just
    // made.
    connectButtons();
    connectStores();
    nameParts();

    // The arrow keys step through the cards wherever the focus is, the text
    // view included (it would otherwise take them for its cursor).
    qApp->installEventFilter(this);
    // Puts every page, label and button in a consistent state before any card is set.
    refresh();
}

// Chosen by refresh when the current id is no longer found in the board. Its button goes through
// close, so closeEvent still saves the place and drops the previews.
QWidget *ViewerWindow::buildDeletedPage()
{
    // The card no longer exists.
    m_deletedPage = new QWidget;
    auto *column = new QVBoxLayout(m_deletedPage);
    column->setSpacing(Metrics::kSectionGap);
    column->addStretch();
    auto *trash = new SymbolMark(Symbol::Trash, PaletteRole::SecondaryText, kNoticeMarkSize);
    column->addWidget(trash, 0, Qt::AlignHCenter);
    column->addWidget(
        Labels::text(tr("이 파일은 삭제되었습니다"), Metrics::kSectionText, QFont::DemiBold, PaletteRole::PrimaryText),
        0, Qt::AlignHCenter);
    auto *close = new QPushButton(tr("닫기"));
    close->setAccessibleName(tr("닫기"));
    column->addWidget(close, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    return m_deletedPage;
}

// Only the body gets stretch, so extra height goes to it alone. m_error's text and visibility are
// set on each refresh, and m_textCut is shown only by refreshBody's text case.
QWidget *ViewerWindow::buildNodePage(QNetworkAccessManager *network, const QString &pdfRenderer)
{
    // The card: an error line, the header, the body and the footer.
    m_nodePage = new QWidget;
    auto *page = new QVBoxLayout(m_nodePage);
    page->setContentsMargins(0, Metrics::kSectionGap, 0, 0);
    page->setSpacing(Metrics::kGap);
    m_error = Labels::text(QString(), Metrics::kCaptionText, QFont::Normal, PaletteRole::Danger);
    m_error->setContentsMargins(Metrics::kEdge, 0, Metrics::kEdge, Metrics::kGap);
    m_error->setWordWrap(true);
    page->addWidget(m_error);
    page->addLayout(buildHeader());
    page->addWidget(Labels::divider());
    m_textCut = Labels::caption(tr("내용이 길어 앞부분만 보여 드립니다. 복사하면 전체가 복사됩니다."),
                                PaletteRole::SecondaryText);
    m_textCut->setContentsMargins(Metrics::kEdge, 0, Metrics::kEdge, 0);
    m_textCut->hide();
    page->addWidget(m_textCut);
    page->addWidget(buildBodies(network, pdfRenderer), 1);
    page->addLayout(buildFooter());
    return m_nodePage;
}

// Makes the header buttons but connects none of them. connectButtons wires them once all pages
// exist, and refreshHeader decides each one's icon and visibility.
QLayout *ViewerWindow::buildHeader()
{
    // The card's title and times, then its buttons in a row.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(Metrics::kEdge, 0, Metrics::kEdge, 0);
    header->setSpacing(Metrics::kGap);
    header->addLayout(buildTitles(), 1);
    m_busy = new BusyIndicator;
    header->addWidget(m_busy);
    m_copyButton = symbolButton(tr("복사"), tr("본문 전체를 클립보드에 복사"));
    m_editButton = symbolButton(tr("수정"), QString());
    m_download = symbolButton(tr("다운로드"), tr("Downloads 폴더에 저장"));
    m_link = symbolButton(tr("링크 복사"), tr("링크 복사"));
    m_qr = symbolButton(tr("QR 코드"), tr("QR 코드"));
    m_downloading = new BusyIndicator(32);
    m_downloading->setAccessibleName(tr("다운로드 중"));
    m_previous = symbolButton(tr("이전 파일"), tr("이전 파일"));
    m_next = symbolButton(tr("다음 파일"), tr("다음 파일"));
    // The download spinner sits between the download and link buttons. refreshDownload never shows
    // both, so at most one of them holds that place.
    for (QWidget *w :
         {static_cast<QWidget *>(m_copyButton), static_cast<QWidget *>(m_editButton),
          static_cast<QWidget *>(m_download), static_cast<QWidget *>(m_downloading), static_cast<QWidget *>(m_link),
          static_cast<QWidget *>(m_qr), static_cast<QWidget *>(m_previous), static_cast<QWidget *>(m_next)}) {
        header->addWidget(w);
    }
    return header;
}

QLayout *ViewerWindow::buildTitles()
{
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Metrics::kHairGap);
    m_title = Labels::text(QString(), Metrics::kBodyText, QFont::DemiBold, PaletteRole::PrimaryText);
    m_title->setMinimumWidth(kTitleMinimumWidth);
    // Ignored horizontally, so a long title never widens the header or pushes its buttons off.
    // refreshHeader elides the text to whatever width the label is given.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_expiry = Labels::text(QString(), Metrics::kCaptionText, QFont::Normal, PaletteRole::SecondaryText);
    m_size = Labels::text(QString(), Metrics::kCaptionText, QFont::Normal, PaletteRole::SecondaryText);
    // While a copy's feedback lasts it stands where the times are, as in the list.
    m_copyFeedback = Labels::text(QString(), Metrics::kCaptionText, QFont::Normal, PaletteRole::Success);
    m_copyFeedback->hide();
    titles->addWidget(m_title);
    titles->addWidget(m_expiry);
    titles->addWidget(m_size);
    titles->addWidget(m_copyFeedback);
    return titles;
}

QWidget *ViewerWindow::buildBodies(QNetworkAccessManager *network, const QString &pdfRenderer)
{
    // One of them at a time: a note's text, an image, a file's content, the
    // lock of an expired card or the card's type.
    m_bodies = new QStackedWidget;
    m_text = new MonoTextView;
    m_image = new ImagePreview(network);
    m_file = new FilePreviewPane(network, pdfRenderer);
    QWidget *lock = buildLockPage();
    m_placeholder
        = Labels::text(QString(), Metrics::kSmallText, QFont::Normal, PaletteRole::SecondaryText, Labels::Face::Fixed);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_bodies->addWidget(m_text);
    m_bodies->addWidget(m_image);
    m_bodies->addWidget(m_file);
    m_bodies->addWidget(lock);
    m_bodies->addWidget(m_placeholder);
    return m_bodies;
}

QWidget *ViewerWindow::buildLockPage()
{
    // An expired card: its content stays locked until it is reactivated.
    m_lockPage = new QWidget;
    auto *column = new QVBoxLayout(m_lockPage);
    column->setSpacing(Metrics::kGap);
    column->addStretch();
    auto *lockIcon = new SymbolMark(Symbol::Lock, PaletteRole::SecondaryText, kNoticeMarkSize);
    column->addWidget(lockIcon, 0, Qt::AlignHCenter);
    m_lockTitle = Labels::text(tr("만료된 파일"), Metrics::kSectionText, QFont::DemiBold, PaletteRole::PrimaryText);
    column->addWidget(m_lockTitle, 0, Qt::AlignHCenter);
    column->addWidget(Labels::text(tr("내용은 재활성화 후 다시 볼 수 있습니다."), Metrics::kCaptionText, QFont::Normal,
                                   PaletteRole::SecondaryText, Labels::Face::Fixed),
                      0, Qt::AlignHCenter);
    // Shown or hidden per card in refreshBody, according to whether the policy offers
    // reactivation.
    m_reactivate = new QPushButton(tr("재활성화"));
    m_reactivate->setAccessibleName(tr("재활성화"));
    column->addWidget(m_reactivate, 0, Qt::AlignHCenter);
    column->addStretch();
    return m_lockPage;
}

QLayout *ViewerWindow::buildFooter()
{
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(Metrics::kEdge, Metrics::kGap, Metrics::kEdge, Metrics::kSectionGap);
    auto *close = new QPushButton(tr("닫기"));
    close->setAccessibleName(tr("닫기"));
    bottom->addStretch();
    bottom->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    return bottom;
}

QWidget *ViewerWindow::buildEditPage()
{
    // The card being edited fills the window.
    m_editPage = new QWidget;
    auto *column = new QVBoxLayout(m_editPage);
    // Zero margins let the form fill the window. The layout stays empty so that refreshEditing can
    // add and remove the NodeEditForm.
    column->setContentsMargins(0, 0, 0, 0);
    return m_editPage;
}

void ViewerWindow::connectButtons()
{
    connect(m_previous, &QPushButton::clicked, this, [this] { move(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { move(+1); });
    // Pairs each button with its action, so one loop wires them all the same way.
    const QList<std::pair<QPushButton *, CardActions::Action>> buttons {
        {m_copyButton, CardActions::Action::Copy},
        {m_link, CardActions::Action::CopyLink},
        {m_qr, CardActions::Action::QrCode},
        {m_editButton, CardActions::Action::Edit},
        {m_reactivate, CardActions::Action::Reactivate},
        {m_download, CardActions::Action::Download},
    };
    for (const auto &[button, action] : buttons) {
        // The lambda reads m_currentId at click time, not at connect time, so a button always acts
        // on the card shown when it is pressed.
        connect(button, &QPushButton::clicked, this, [this, action] { m_cardActions->trigger(action, m_currentId); });
    }
}

void ViewerWindow::connectStores()
{
    connect(m_nodes, &NodeStore::nodesChanged, this, &ViewerWindow::refresh);
    connect(m_nodes, &NodeStore::errorMessageChanged, this, &ViewerWindow::refresh);
    // Downloads of other cards are ignored, while the board, error, busy and copy signals redraw
    // on any change.
    connect(m_downloads, &DownloadModel::stateChanged, this, [this](const QString &cardId) {
        if (cardId == m_currentId) {
            refresh();
        }
    });
    connect(m_actions, &NodeActionModel::isBusyChanged, this, &ViewerWindow::refresh);
    // Edit changes go through refreshEditing, which rebuilds the form and then calls refresh
    // itself.
    connect(m_actions, &NodeActionModel::editingChanged, this, &ViewerWindow::refreshEditing);
    connect(m_copy, &TextCopyModel::copiedNodeIdChanged, this, &ViewerWindow::refresh);
}

void ViewerWindow::nameParts()
{
    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_actions->setObjectName(QStringLiteral("cardActionModel"));
    m_pages->setObjectName(QStringLiteral("pages"));
    m_previous->setObjectName(QStringLiteral("previousButton"));
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_download->setObjectName(QStringLiteral("downloadButton"));
    m_link->setObjectName(QStringLiteral("linkButton"));
    m_qr->setObjectName(QStringLiteral("qrButton"));
    m_reactivate->setObjectName(QStringLiteral("reactivateButton"));
    m_lockTitle->setObjectName(QStringLiteral("lockLabel"));
    m_text->setObjectName(QStringLiteral("textBody"));
    m_image->setObjectName(QStringLiteral("imageBody"));
    m_file->setObjectName(QStringLiteral("fileBody"));
    m_placeholder->setObjectName(QStringLiteral("placeholderBody"));
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_copyFeedback->setObjectName(QStringLiteral("copyFeedbackLabel"));
    m_textCut->setObjectName(QStringLiteral("textCutNotice"));
    m_downloading->setObjectName(QStringLiteral("downloadProgress"));
    m_deletedPage->setObjectName(QStringLiteral("deletedPage"));
    m_nodePage->setObjectName(QStringLiteral("nodePage"));
}

ViewerWindow::~ViewerWindow() = default;

// Flat buttons that show an icon. The label only becomes the accessible name, and in this file
// only refreshDownload also gives a button text.
QPushButton *ViewerWindow::symbolButton(const QString &label, const QString &toolTip)
{
    auto *button = new QPushButton;
    button->setFlat(true);
    button->setAccessibleName(label);
    button->setToolTip(toolTip);
    button->setIconSize(QSize(18, 18));
    // Not auto-default, so Return elsewhere in the window doesn't press it. Focus comes by Tab
    // only, so a click leaves the focus where it was.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Looked up by id every time instead of holding a pointer, so a card removed from the board gives
// null and refresh turns to the deleted page.
const NodeVM *ViewerWindow::currentNode() const
{
    return m_cardActions->card(m_currentId);
}

// Scans the board's list for the current id, then takes the entry offset places away. With ids a,
// b, c and b current, -1 gives a and +1 gives c. With c current, +1 gives index 3, which is past
// the end, so the result is empty. An id missing from the list also gives empty.
QString ViewerWindow::neighbour(int offset) const
{
    const QList<NodeVM> &nodes = m_nodes->nodes();
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i).id() == m_currentId) {
            const qsizetype j = i + offset;
            return j >= 0 && j < nodes.size() ? nodes.at(j).id() : QString();
        }
    }
    return QString();
}

void ViewerWindow::move(int offset)
{
    const QString target = neighbour(offset);
    // An empty neighbour means the end of the board and nothing happens, so holding an arrow stops
    // at the first or last card.
    if (!target.isEmpty()) {
        setCurrent(target);
    }
}

void ViewerWindow::showNode(const QString &cardId)
{
    // The card is set before the window is placed and shown, so it appears already filled.
    setCurrent(cardId);
    WindowPlace::present(this, m_settings, QLatin1String(kPlaceKey), m_placed);
}

void ViewerWindow::setCurrent(const QString &cardId)
{
    // Decided before assigning, since the resets below must run only for a different card. The
    // same id only refreshes.
    const bool changed = cardId != m_currentId;
    m_currentId = cardId;
    if (changed) {
        // A new card starts clean: no old error, no copy feedback, no open edit.
        // The body is forgotten first: each reset below may refresh the window,
        // and the first refresh must start the new card's image once, not
        // start it and have the next one cancel and start it again.
        m_bodyFor.clear();
        m_nodes->setErrorMessage(std::nullopt);
        m_copy->reset();
        m_actions->clearEditing();
    }
    refresh();
}

void ViewerWindow::refresh()
{
    const NodeVM *node = currentNode();
    setWindowTitle(node ? DisplayText::line(node->title) : tr("미리보기"));
    // An open edit wins over everything, even a card that has since vanished. The window title
    // above is still updated first.
    if (m_actions->editing()) {
        m_pages->setCurrentWidget(m_editPage);
        return;
    }
    if (!node) {
        m_pages->setCurrentWidget(m_deletedPage);
        // Both previews are dropped and m_bodyFor is forgotten, so a body shown later is fetched
        // again rather than skipped.
        m_image->clear();
        m_file->clear();
        m_bodyFor.clear();
        return;
    }
    m_pages->setCurrentWidget(m_nodePage);
    const NodeStore *nodes = m_nodes;
    m_error->setText(nodes->errorMessageText());
    // The line's visibility follows whether the store holds an error at all, not whether its text
    // is empty.
    m_error->setVisible(nodes->errorMessage().has_value());
    refreshHeader(*node);
    refreshBody(*node);
}

void ViewerWindow::refreshHeader(const NodeVM &node)
{
    const QString title = DisplayText::line(node.title);
    // Elided in the middle to the label's present width, never less than kTitleMinimumWidth. The
    // accessible name below keeps the whole title.
    m_title->setText(
        m_title->fontMetrics().elidedText(title, Qt::ElideMiddle, qMax(kTitleMinimumWidth, m_title->width())));
    m_title->setAccessibleName(title);
    // Copy and link feedback share one label, and the copy text wins if both are showing. While
    // either lasts, expiry and size hide so the feedback stands in their place.
    const bool copied = m_copy->isShowingFeedback(node.id());
    const bool linkCopied = m_copy->isShowingLinkFeedback(node.id());
    const bool feedback = copied || linkCopied;
    m_copyFeedback->setText(copied           ? TextCopyModel::feedbackText()
                                : linkCopied ? TextCopyModel::linkFeedbackText()
                                             : QString());
    m_copyFeedback->setVisible(feedback);
    m_expiry->setText(node.expiry.text);
    m_expiry->setVisible(!feedback && !node.expiry.text.isEmpty());
    // An urgent expiry takes the Danger role and any other takes the secondary one. It is set on
    // every refresh, so a change in urgency is picked up.
    RoleColour::text(m_expiry, node.expiry.isUrgent ? PaletteRole::Danger : PaletteRole::SecondaryText);
    m_size->setText(node.sizeText);
    m_size->setVisible(!feedback && !node.sizeText.isEmpty());
    m_busy->setVisible(m_actions->isBusy());

    const QColor tint = Palette::color(PaletteRole::SecondaryText, this);
    // Each button is visible only when the policy offers its action for this card. The download
    // button is decided in refreshDownload instead.
    const QSet<NodeActionPolicy::Action> offered = NodeActionPolicy::availableActions(node);
    m_copyButton->setVisible(offered.contains(NodeActionPolicy::Action::CopyText));
    // Just after a copy, the icon turns to DownloadDone in the Success colour and the tooltip to
    // the feedback text, for as long as the model reports feedback.
    m_copyButton->setIcon(Symbols::bundled(copied ? Symbol::DownloadDone : Symbol::Copy,
                                           copied ? Palette::color(PaletteRole::Success, this) : tint));
    m_copyButton->setToolTip(copied ? TextCopyModel::feedbackText() : tr("본문 전체를 클립보드에 복사"));
    m_link->setVisible(offered.contains(NodeActionPolicy::Action::CopyLink));
    m_link->setIcon(Symbols::bundled(linkCopied ? Symbol::DownloadDone : Symbol::Link,
                                     linkCopied ? Palette::color(PaletteRole::Success, this) : tint));
    m_link->setToolTip(linkCopied ? TextCopyModel::linkFeedbackText() : tr("링크 복사"));
    m_qr->setVisible(offered.contains(NodeActionPolicy::Action::QrCode));
    m_qr->setIcon(Symbols::bundled(Symbol::QrCode, tint));
    m_editButton->setVisible(offered.contains(NodeActionPolicy::Action::Edit));
    m_editButton->setIcon(Symbols::bundled(Symbol::TextEdit, tint));
    m_editButton->setToolTip(node.isText ? tr("제목·내용 수정") : tr("제목·메모 수정"));
    refreshDownload(node);
    m_previous->setIcon(Symbols::bundled(Symbol::Previous, tint));
    m_next->setIcon(Symbols::bundled(Symbol::Next, tint));
    // Enabled only when neighbour finds a card in that direction. The first card disables
    // previous, the last disables next, and a lone card disables both.
    m_previous->setEnabled(!neighbour(-1).isEmpty());
    m_next->setEnabled(!neighbour(+1).isEmpty());
}

void ViewerWindow::refreshDownload(const NodeVM &node)
{
    // As in the list: a download only for a file that can be had now. An
    // expired card's content stays locked until it is reactivated.
    const bool fileCard = NodeActionPolicy::offers(node, NodeActionPolicy::Action::Download);
    // There are three cases. For a card that isn't a downloadable file, spinner and button both
    // hide. While downloading, only the spinner shows, with its fraction. Otherwise only the
    // button shows, styled from the state, which may be none.
    const std::optional<DownloadState> state = m_downloads->state(node.id());
    const bool downloading = fileCard && state && state->isDownloading();
    m_downloading->setVisible(downloading);
    m_downloading->setFraction(downloading ? state->fraction : std::nullopt);
    m_download->setVisible(fileCard && !downloading);
    if (!fileCard || downloading) {
        return;
    }
    const DownloadPresenter look = DownloadPresenter::of(state);
    m_download->setIcon(Symbols::bundled(look.symbol, Palette::color(look.role, this)));
    m_download->setText(look.label);
    m_download->setToolTip(look.toolTip);
    // The accessible name follows the state's label, replacing the fixed one buildHeader gave.
    m_download->setAccessibleName(m_download->text());
}

void ViewerWindow::refreshBody(const NodeVM &node)
{
    // In every case a body is loaded only when m_bodyFor differs from the card, so the many
    // refreshes that store signals cause don't restart an image or file fetch.
    const NodeVM::PreviewContent content = node.previewContent();
    bool cut = false;
    // A text, Markdown or PDF file shows its content where other files show
    // their type.
    const FilePreview::Kind file
        = content.kind == NodeVM::PreviewContent::Kind::Placeholder ? FilePreview::of(node) : FilePreview::Kind::None;
    // Only a card that would otherwise show its type can become a file preview. FilePreview::of
    // picks the kind, and None falls through to the switch.
    if (file != FilePreview::Kind::None) {
        m_bodies->setCurrentWidget(m_file);
        m_textCut->hide();
        if (m_bodyFor != node.id()) {
            m_file->show(file, *TextCopyModel::linkOf(node),
                         QStringLiteral("[ ") + node.typeLabel + QStringLiteral(" ]"));
        }
        // Switching to a file preview drops any image still held. The paths below likewise clear
        // whichever preview they don't show.
        m_image->clear();
        m_bodyFor = node.id();
        return;
    }
    m_file->clear();
    switch (content.kind) {
    case NodeVM::PreviewContent::Kind::Text: {
        // A note of megabytes would hold the window for seconds: its start
        // only, laid out as a text file's preview is (no endless line).
        const QString shown = DisplayText::head(content.text, kShownTextLimit);
        // setPlainText runs only when the shown text changes, since it resets the cursor,
        // selection and scroll position in the view.
        if (shown != m_shownText) {
            m_shownText = shown;
            m_text->setPlainText(PreviewText::shown(shown));
        }
        // The notice shows when head returns fewer units than the note holds. For example, a
        // 250,000-unit note laid out from at most 100,000 gives cut true.
        cut = shown.size() < content.text.size();
        m_bodies->setCurrentWidget(m_text);
        m_image->clear();
        break;
    }
    case NodeVM::PreviewContent::Kind::Image:
        m_bodies->setCurrentWidget(m_image);
        // Only a new card starts a fetch. A refresh of the same card keeps the image as it is.
        if (m_bodyFor != node.id()) {
            m_image->show(content.url, QStringLiteral("[ ") + node.typeLabel + QStringLiteral(" ]"));
        }
        break;
    case NodeVM::PreviewContent::Kind::Locked:
        m_bodies->setCurrentWidget(m_lockPage);
        m_reactivate->setVisible(NodeActionPolicy::offers(node, NodeActionPolicy::Action::Reactivate));
        m_image->clear();
        break;
    case NodeVM::PreviewContent::Kind::Placeholder:
        m_placeholder->setText(QStringLiteral("[ ") + node.typeLabel + QStringLiteral(" ]"));
        m_bodies->setCurrentWidget(m_placeholder);
        m_image->clear();
        break;
    }
    // Only the text case can set cut, so every other body hides the notice.
    m_textCut->setVisible(cut);
    m_bodyFor = node.id();
}

// Runs on every change of edit state. It drops any old form, builds a new one when a card is being
// edited, then refreshes so the page matches.
void ViewerWindow::refreshEditing()
{
    const auto &editing = m_actions->editing();
    if (m_editForm) {
        // Uses deleteLater, not delete. The form may be the sender whose cancelled or saved signal
        // led here through the model, so it must outlive that emission.
        m_editForm->deleteLater();
        m_editForm = nullptr;
    }
    if (editing) {
        const NodeVM node = *editing;
        // A text card edits its content and a file card its memo. A missing value starts the field
        // empty.
        m_editForm = new NodeEditForm(node.isText ? NodeEditForm::Content::Text : NodeEditForm::Content::File,
                                      NodeEditForm::Placement::FillsWindow, node.title,
                                      (node.isText ? node.contentText : node.memo).value_or(QString()));
        m_editForm->setObjectName(QStringLiteral("editForm"));
        m_editPage->layout()->addWidget(m_editForm);
        // Cancel and save go straight to the model, whose editingChanged brings control back here
        // to drop the form.
        connect(m_editForm, &NodeEditForm::cancelled, m_actions, &NodeActionModel::clearEditing);
        connect(m_editForm, &NodeEditForm::saved, m_actions, &NodeActionModel::saveEditing);
        m_editForm->titleField()->setFocus();
    }
    refresh();
}

bool ViewerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are taken only while this window is visible and showing the card page, so the edit form
    // and the deleted notice keep their arrows and Escape.
    if (event->type() != QEvent::KeyPress || !isVisible() || m_pages->currentWidget() != m_nodePage) {
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only widgets in this window count. A dialog it owns is a window of its own, so its keys pass
    // through untouched.
    if (!widget || widget->window() != this) {
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    // Arrows may come with the keypad modifier alone. Any other modifier, such as Shift for
    // selecting, leaves the key to the widget.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) {
        return false;
    }
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
        move(key->key() == Qt::Key_Left ? -1 : +1);
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // Every other key reaches the widget as usual.
    return false;
}

void ViewerWindow::closeEvent(QCloseEvent *event)
{
    // Saved under kPlaceKey, the same key that showNode hands WindowPlace to put the window back.
    WindowPlace::remember(this, m_settings, QLatin1String(kPlaceKey));
    // A closed viewer holds no file's text or page; showing it again fetches anew.
    m_file->clear();
    event->accept();
    // The picture is fetched again when the window shows a card next.
    m_image->clear();
    // Without this, showing the same card again would find m_bodyFor matching and skip fetching
    // the cleared previews.
    m_bodyFor.clear();
    // Emitted after the previews are cleared, with the event already accepted.
    Q_EMIT closed();
}
