/*
 * Builds the signed-in dashboard column from top to bottom and keeps it in step with the session,
 * node and upload stores. The constructor makes the helper models, builds and wires each part,
 * then refreshes once so the first frame already matches the stores. Store signals feed
 * refreshHeader and refreshStates. Showing the view loads the board for the current user, updates
 * remaining times, arms the minute timer and lets followUploads open the upload sheet. Hiding
 * stops the timer and lets followUploads hide the sheet again. The sheet is made on first need
 * over the window and tracked with a QPointer.
 */
#include "views/dashboard/dashboardview.h"

#include "views/cards/actionpresenters.h"
#include "views/cards/cardactions.h"
#include "views/dashboard/dropzone.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/nodelistview.h"
#include "views/design/busyindicator.h"
#include "views/design/gearbutton.h"
#include "views/design/labels.h"
#include "views/design/metrics.h"
#include "views/design/snapbutton.h"
#include "views/shell/dialogs.h"
#include "views/upload/uploadsheet.h"

#include "board/displaytext.h"
#include "board/nodeactionmodel.h"
#include "board/nodestore.h"
#include "board/textcopymodel.h"
#include "board/tierlimits.h"
#include "common/clock.h"
#include "session/sessionstore.h"
#include "transfers/downloadmodel.h"
#include "transfers/dropitem.h"
#include "transfers/uploadqueuemodel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Captions start empty and centred; their text is set later by refreshStates or directly by the
// caller.
QLabel *centredCaption(PaletteRole role)
{
    QLabel *label = Labels::caption(QString(), role);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// The initializer list runs in the header's declaration order, so m_actions and m_copy exist
// before m_model and m_cardActions are handed them.
DashboardView::DashboardView(SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads,
                             DownloadModel *downloads, Dialogs *dialogs, TextClipboard *textClipboard, Clock *clock,
                             QMenu *gearMenu, QWidget *parent)
    : QWidget(parent),
      m_session(session),
      m_nodes(nodes),
      m_uploads(uploads),
      m_clock(clock),
      m_actions(new NodeActionModel(nodes, session, this)),
      m_copy(new TextCopyModel(textClipboard, clock, this)),
      m_model(new NodeListModel(nodes, downloads, m_copy, this)),
      m_cardActions(new CardActions(nodes, session, downloads, m_copy, m_actions, dialogs, this)),
      m_minute(new QTimer(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Parts are added in the order they appear on screen, so moving a call here moves that part in
    // the window.
    column->addLayout(buildHeader());
    column->addLayout(buildDropRow());
    column->addLayout(buildQuickButtons());
    column->addWidget(Labels::divider());
    // buildBoard adds its several widgets straight into the column instead of returning one
    // layout.
    buildBoard(column);
    column->addWidget(Labels::divider());
    column->addLayout(buildFooter(gearMenu));

    // Open requests from a card's actions leave the view as its own signal for the owner to
    // handle.
    connect(m_cardActions, &CardActions::openRequested, this, &DashboardView::cardOpenRequested);
    connectStores();
    // The timer is only set up here; it is first started by showEvent, through armMinuteTimer.
    prepareMinuteTimer();
    // PIN, edit sheet and notices of this view's actions, over the dashboard window.
    new ActionPresenters(m_actions, session, dialogs, this, ActionPresenters::Editing::InSheet);
    // One refresh before any store signal arrives, so the labels and visibility are right from the
    // start.
    refreshHeader();
    refreshStates();
    // Run last, because every named part must already exist.
    nameParts();
}

QHBoxLayout *DashboardView::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(Metrics::kEdge, Metrics::kSectionGap, Metrics::kEdge, Metrics::kSectionGap);
    m_username = Labels::text(QString(), Metrics::kNameText, QFont::DemiBold, PaletteRole::PrimaryText);
    m_usage
        = Labels::text(QString(), Metrics::kSmallText, QFont::Normal, PaletteRole::SecondaryText, Labels::Face::Fixed);
    header->addWidget(m_username);
    header->addStretch();
    header->addWidget(m_usage);
    return header;
}

QHBoxLayout *DashboardView::buildDropRow()
{
    auto *zoneRow = new QHBoxLayout;
    zoneRow->setContentsMargins(Metrics::kEdge, 0, Metrics::kEdge, Metrics::kGap);
    m_dropZone = new DropZone;
    zoneRow->addWidget(m_dropZone);
    connect(m_dropZone, &DropZone::clicked, this, &DashboardView::filePickRequested);
    // Dropped local files go straight to the upload queue; the queue's phase change then reaches
    // followUploads, which may open the upload sheet.
    connect(m_dropZone, &DropZone::filesDropped, this,
            [this](const QList<QUrl> &files) { m_uploads->enqueue(dropItems(files)); });
    return zoneRow;
}

QHBoxLayout *DashboardView::buildQuickButtons()
{
    auto *quick = new QHBoxLayout;
    quick->setContentsMargins(Metrics::kEdge, 0, Metrics::kEdge, Metrics::kSectionGap);
    quick->setSpacing(Metrics::kWideGap);
    auto *textButton = new QPushButton(tr("텍스트 업로드"));
    textButton->setAccessibleName(tr("텍스트 업로드"));
    auto *clipboardButton = new QPushButton(tr("클립보드"));
    clipboardButton->setAccessibleName(tr("클립보드"));
    clipboardButton->setToolTip(tr("클립보드 내용(파일·이미지·텍스트)으로 업로드"));
    quick->addWidget(textButton);
    quick->addWidget(clipboardButton);
    quick->addStretch();
    connect(textButton, &QPushButton::clicked, this, &DashboardView::textUploadRequested);
    connect(clipboardButton, &QPushButton::clicked, this, &DashboardView::clipboardUploadRequested);
    return quick;
}

void DashboardView::buildBoard(QVBoxLayout *column)
{
    m_loadError = centredCaption(PaletteRole::Danger);
    m_loadError->setContentsMargins(0, Metrics::kGap, 0, Metrics::kGap);
    m_error = centredCaption(PaletteRole::Danger);
    m_error->setContentsMargins(Metrics::kEdge, Metrics::kGap, Metrics::kEdge, Metrics::kGap);
    m_busy = new BusyIndicator;
    m_list = new NodeListView(m_model, m_cardActions);
    m_empty = centredCaption(PaletteRole::SecondaryText);
    m_empty->setText(tr("아직 파일이 없습니다"));
    m_empty->setContentsMargins(0, Metrics::kRoomyGap, 0, Metrics::kRoomyGap);
    column->addWidget(m_loadError);
    column->addWidget(m_error);
    auto *busyRow = new QHBoxLayout;
    busyRow->setContentsMargins(0, Metrics::kSectionGap, 0, Metrics::kSectionGap);
    busyRow->addWidget(m_busy, 0, Qt::AlignCenter);
    // The indicator sits inside a padded box so that refreshStates can hide the whole row, padding
    // included, through m_busy->parentWidget().
    auto *busyBox = new QWidget;
    busyBox->setLayout(busyRow);
    busyBox->setObjectName(QStringLiteral("busyRow"));
    column->addWidget(busyBox);
    // The list and the empty text both take stretch 1, but refreshStates never shows both at the
    // same time.
    column->addWidget(m_list, 1);
    column->addWidget(m_empty, 1, Qt::AlignTop);
}

QHBoxLayout *DashboardView::buildFooter(QMenu *gearMenu)
{
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(Metrics::kEdge, Metrics::kWideGap, Metrics::kEdge, Metrics::kWideGap);
    auto *signOutLink = new SnapButton(tr("로그아웃"));
    QFont captionFont = signOutLink->font();
    captionFont.setPixelSize(Metrics::kSmallText);
    signOutLink->setFont(captionFont);
    footer->addWidget(signOutLink);
    footer->addStretch();
    // The gear appears only when a menu is passed in.
    if (gearMenu) {
        footer->addWidget(new GearButton(gearMenu));
    }
    connect(signOutLink, &QPushButton::clicked, this, &DashboardView::signOut);
    return footer;
}

void DashboardView::connectStores()
{
    connect(m_session, &SessionStore::userChanged, this, &DashboardView::refreshHeader);
    connect(m_session, &SessionStore::userChanged, this, &DashboardView::loadIfNewUser);
    connect(m_nodes, &NodeStore::nodesChanged, this, &DashboardView::refreshHeader);
    connect(m_nodes, &NodeStore::limitsChanged, this, &DashboardView::refreshHeader);
    // Each of these four signals can change which message, progress row, list or empty text should
    // show, so all of them lead to refreshStates.
    for (auto signal : {&NodeStore::nodesChanged, &NodeStore::isLoadingChanged, &NodeStore::errorMessageChanged,
                        &NodeStore::loadErrorMessageChanged}) {
        connect(m_nodes, signal, this, &DashboardView::refreshStates);
    }
    // A busy node action also shows the progress row, even while the board has nodes.
    connect(m_actions, &NodeActionModel::isBusyChanged, this, &DashboardView::refreshStates);
    connect(m_uploads, &UploadQueueModel::phaseChanged, this, &DashboardView::followUploads);
    connect(m_uploads, &UploadQueueModel::backgroundedChanged, this, &DashboardView::followUploads);
}

void DashboardView::prepareMinuteTimer()
{
    // Remaining times are worked out again when the shown minute changes,
    // by one timer for the whole list, and only while the list is seen.
    m_minute->setSingleShot(true);
    // The timer is single-shot: each timeout starts it again through armMinuteTimer, aimed at the
    // next minute boundary of the clock.
    m_minute->setTimerType(Qt::VeryCoarseTimer);
    connect(m_minute, &QTimer::timeout, this, [this] {
        // armMinuteTimer returns without starting the timer if the view has been hidden in the
        // meantime.
        m_model->refreshTimes(m_clock->now());
        armMinuteTimer();
    });
}

void DashboardView::nameParts()
{
    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_username->setObjectName(QStringLiteral("usernameLabel"));
    m_usage->setObjectName(QStringLiteral("usageLabel"));
    m_dropZone->setObjectName(QStringLiteral("dropZone"));
    m_loadError->setObjectName(QStringLiteral("loadErrorLabel"));
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_busy->setObjectName(QStringLiteral("busyIndicator"));
    m_empty->setObjectName(QStringLiteral("emptyLabel"));
    m_model->setObjectName(QStringLiteral("listModel"));
    m_cardActions->setObjectName(QStringLiteral("cardActions"));
}

DashboardView::~DashboardView()
{
    // The sheet is parented to the window, not to this view, so without this it would outlive the
    // view. data() is null if the sheet is already gone, and deleting null does nothing.
    delete m_sheet.data();
}

QString DashboardView::usageText() const
{
    const NodeStore *nodes = m_nodes;
    // For example, 3 active nodes with maxActiveNodes 10 gives "3/10".
    return QString::number(nodes->activeCount()) + QLatin1Char('/') + QString::number(nodes->limits().maxActiveNodes);
}

void DashboardView::refreshHeader()
{
    const auto &user = m_session->user();
    // With no user signed in, the name label is emptied rather than left showing the old name.
    m_username->setText(user ? DisplayText::line(user->username) : QString());
    m_usage->setText(usageText());
}

void DashboardView::refreshStates()
{
    const NodeStore *nodes = m_nodes;
    m_loadError->setText(nodes->loadErrorMessageText());
    m_loadError->setVisible(nodes->loadErrorMessage().has_value());
    m_error->setText(nodes->errorMessageText());
    m_error->setVisible(nodes->errorMessage().has_value());
    const bool empty = nodes->nodes().isEmpty();
    // Progress shows while a first load has no nodes yet, or while an action is busy. A reload
    // over existing nodes leaves the list in place without the progress row.
    m_busy->parentWidget()->setVisible((nodes->isLoading() && empty) || m_actions->isBusy());
    m_list->setVisible(!empty);
    // The empty text waits until loading ends, so a board that is still loading is not shown as
    // empty.
    m_empty->setVisible(empty && !nodes->isLoading());
}

void DashboardView::loadIfNewUser()
{
    // A user change while the view is hidden loads nothing; showEvent calls this again, so the
    // load happens on the next show.
    if (isVisible()) {
        m_nodes->loadIfNotLoaded(m_session->user());
    }
}

void DashboardView::showEvent(QShowEvent *event)
{
    // The base handler runs first; the calls after it each depend on the view being visible.
    QWidget::showEvent(event);
    loadIfNewUser();
    // Times may be stale after a hide, because the timer was stopped, so they are worked out again
    // at once.
    m_model->refreshTimes(m_clock->now());
    armMinuteTimer();
    followUploads();
}

void DashboardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_minute->stop();
    // Run again with the view hidden, so an open upload sheet is hidden along with the view.
    followUploads();
}

void DashboardView::armMinuteTimer()
{
    if (!isVisible()) {
        return;
    }
    const qint64 ms = m_clock->now().toMSecsSinceEpoch();
    // The delay is the time left to the next whole minute plus 50 ms. For example, at 59,990 ms
    // into a minute it is 10 + 50 = 60 ms. Exactly on a boundary it is 60,050 ms, which fits
    // easily in an int.
    m_minute->start(int(60'000 - ms % 60'000) + 50);
}

void DashboardView::followUploads()
{
    const UploadQueueModel *uploads = m_uploads;
    // The sheet is wanted only while the view is visible and the queue is neither idle nor sent to
    // the background.
    const bool wanted = isVisible() && uploads->phase() != UploadQueueModel::Phase::Idle && !uploads->backgrounded();
    if (wanted && !m_sheet) {
        // Made only once it is first wanted, then reused; its parent is the window, so it covers
        // the whole dashboard window.
        m_sheet = new UploadSheet(m_session, m_nodes, m_uploads, window());
        m_sheet->setObjectName(QStringLiteral("uploadSheet"));
    }
    // Nothing to show or hide if no sheet has been made yet.
    if (!m_sheet) {
        return;
    }
    if (wanted && !m_sheet->isVisible()) {
        // The sheet is prepared each time before it opens, not only when it is created.
        m_sheet->prepareIfNeeded();
        m_sheet->open();
    } else if (!wanted && m_sheet->isVisible()) {
        m_sheet->hide();
    }
}

QCoro::Task<void> DashboardView::signOut()
{
    // The store is held through a QPointer across the await, so the board is cleared only if the
    // store still exists once sign-out finishes.
    QPointer<NodeStore> nodes(m_nodes);
    co_await m_session->signOut();
    if (nodes) {
        nodes->clearNodes();
    }
}
