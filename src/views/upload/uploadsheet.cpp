/*
 * Shows an UploadQueueModel as a window-modal dialog with four stacked pages: form, progress, done
 * and failed. The model's phase chooses the page. The sheet keeps no upload state of its own. Each
 * control writes to the model (hours, memo, reset, backgrounded, startUpload). The model's changed
 * signal brings refresh back to redraw every page, and queueChanged rebuilds only the file rows.
 * refresh also works out the plan's objection to the queue, brings the picker and memo in line
 * with the model, and shrinks the dialog to the page shown.
 */
#include "views/upload/uploadsheet.h"

#include "views/design/labels.h"
#include "views/design/metrics.h"
#include "views/design/palette.h"
#include "views/design/symbolmark.h"
#include "views/design/symbols.h"
#include "views/upload/durationpicker.h"

#include "board/displaytext.h"
#include "board/nodeformatting.h"
#include "board/nodestore.h"
#include "board/tierlimits.h"
#include "session/sessionstore.h"
#include "transfers/uploadcoordinator.h"
#include "transfers/uploadqueuemodel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// autoDefault is off so that focus alone never makes a button the dialog's default. Only the
// buttons that refresh marks default answer Enter.
QPushButton *button(const QString &text)
{
    auto *b = new QPushButton(text);
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    return b;
}

// A column that fills its widget edge to edge.
QVBoxLayout *edgeColumn(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The queue's rows: a file's name over its size, the rows a little apart,
// and at most this high before the list scrolls.
constexpr int kQueueRowGap = 6;
constexpr int kQueueNameGap = 1;
constexpr int kQueueMaxHeight = 140;
// A queued file's name is cut in the middle to this width, inside the
// sheet's content with room for the list's scroll bar.
constexpr int kQueueNameWidth = 270;
// The done page's mark.
constexpr int kDoneMarkSize = 28;

}  // namespace

UploadSheet::UploadSheet(SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads, QWidget *parent)
    : QDialog(parent), m_session(session), m_nodes(nodes), m_uploads(uploads)
{
    setWindowTitle(tr("업로드"));
    // Window-modal: only the parent window is blocked while the sheet is open.
    setWindowModality(Qt::WindowModal);
    // The width is fixed, and the height follows adjustSize at the end of refresh.
    setFixedWidth(Metrics::kSheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSheetMargins);
    column->setSpacing(Metrics::kSectionGap);
    auto *heading = Labels::text(tr("업로드"), Metrics::kHeadingText, QFont::DemiBold, PaletteRole::PrimaryText);
    column->addWidget(heading);

    m_pages = new QStackedWidget;
    column->addWidget(m_pages);
    m_pages->addWidget(buildFormPage());
    m_pages->addWidget(buildProgressPage());
    m_pages->addWidget(buildDonePage());
    m_pages->addWidget(buildFailedPage());

    connectParts();
    // The rows and pages are filled from the model's current state before the sheet is first
    // shown.
    refreshQueue();
    refresh();
    nameParts();
}

QWidget *UploadSheet::buildFormPage()
{
    m_form = new QWidget;
    auto *form = edgeColumn(m_form, Metrics::kSectionGap);
    auto *queueBox = new QWidget;
    m_queueRows = edgeColumn(queueBox, kQueueRowGap);
    auto *queueScroll = new QScrollArea;
    queueScroll->setWidget(queueBox);
    // The queue box takes the scroll area's width, and horizontal scrolling is off because the
    // names are already elided to kQueueNameWidth. Past kQueueMaxHeight the list scrolls
    // vertically.
    queueScroll->setWidgetResizable(true);
    queueScroll->setFrameShape(QFrame::NoFrame);
    queueScroll->setMaximumHeight(kQueueMaxHeight);
    queueScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form->addWidget(queueScroll);
    auto *expiry = new QHBoxLayout;
    auto *expiryLabel = new QLabel(tr("만료"));
    m_durations = new DurationPicker;
    m_durations->setAccessibleName(tr("만료"));
    expiry->addWidget(expiryLabel);
    expiry->addWidget(m_durations);
    expiry->addStretch();
    form->addLayout(expiry);
    m_memo = new QLineEdit;
    m_memo->setPlaceholderText(tr("메모 (선택사항)"));
    m_memo->setAccessibleName(tr("메모 (선택사항)"));
    form->addWidget(m_memo);
    // Empty at first; refresh fills it and shows it only when the queue breaks a limit.
    m_violation = Labels::caption(QString(), PaletteRole::Danger);
    form->addWidget(m_violation);
    auto *formButtons = new QHBoxLayout;
    m_cancel = button(tr("취소"));
    m_upload = button(tr("업로드"));
    formButtons->addStretch();
    formButtons->addWidget(m_cancel);
    formButtons->addWidget(m_upload);
    form->addLayout(formButtons);
    return m_form;
}

QWidget *UploadSheet::buildProgressPage()
{
    m_progressPage = new QWidget;
    auto *progress = edgeColumn(m_progressPage, Metrics::kGap);
    m_progress = new QProgressBar;
    // A range of 0 to 1000 gives tenths of a percent; refresh scales the model's fraction by 1000
    // to match.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(tr("업로드"));
    m_percent = new QLabel;
    m_percent->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Metrics::kSmallText);
    m_percent->setFont(mono);
    m_background = button(tr("백그라운드에서 계속"));
    progress->addWidget(m_progress);
    progress->addWidget(m_percent);
    m_waiting = Labels::caption(QString(), PaletteRole::SecondaryText);
    // This one is named here, outside nameParts, under "waitingFiles".
    m_waiting->setObjectName(QStringLiteral("waitingFiles"));
    progress->addWidget(m_waiting);
    progress->addWidget(m_background, 0, Qt::AlignRight);
    return m_progressPage;
}

QWidget *UploadSheet::buildDonePage()
{
    m_done = new QWidget;
    auto *done = edgeColumn(m_done, Metrics::kGap);
    auto *doneMark = new SymbolMark(Symbol::DownloadDone, PaletteRole::Success, kDoneMarkSize);
    doneMark->setAccessibleName(tr("업로드 완료"));
    auto *doneText = new QLabel(tr("업로드 완료"));
    m_closeDone = button(tr("닫기"));
    done->addWidget(doneMark, 0, Qt::AlignHCenter);
    done->addWidget(doneText, 0, Qt::AlignHCenter);
    done->addWidget(m_closeDone, 0, Qt::AlignHCenter);
    return m_done;
}

QWidget *UploadSheet::buildFailedPage()
{
    m_failed = new QWidget;
    auto *failed = edgeColumn(m_failed, Metrics::kGap);
    m_failure = Labels::caption(QString(), PaletteRole::Danger);
    m_failure->setAlignment(Qt::AlignCenter);
    auto *failedButtons = new QHBoxLayout;
    m_closeFailed = button(tr("닫기"));
    m_retry = button(tr("다시 시도"));
    failedButtons->addStretch();
    failedButtons->addWidget(m_closeFailed);
    failedButtons->addWidget(m_retry);
    failedButtons->addStretch();
    failed->addWidget(m_failure);
    failed->addLayout(failedButtons);
    return m_failed;
}

void UploadSheet::connectParts()
{
    // The picker and memo push each change straight into the model. Cancel and both close buttons
    // only reset the model, and the page change follows through changed.
    connect(m_durations, &DurationPicker::hoursChanged, m_uploads, &UploadQueueModel::setHours);
    connect(m_memo, &QLineEdit::textChanged, m_uploads, &UploadQueueModel::setMemo);
    connect(m_cancel, &QPushButton::clicked, m_uploads, &UploadQueueModel::reset);
    connect(m_upload, &QPushButton::clicked, this, &UploadSheet::startUpload);
    // Continuing in the background only sets the model's flag; the sheet itself is not closed
    // here.
    connect(m_background, &QPushButton::clicked, this, [this] { m_uploads->setBackgrounded(true); });
    connect(m_closeDone, &QPushButton::clicked, m_uploads, &UploadQueueModel::reset);
    connect(m_closeFailed, &QPushButton::clicked, m_uploads, &UploadQueueModel::reset);
    connect(m_retry, &QPushButton::clicked, this, &UploadSheet::startUpload);
    connect(m_uploads, &UploadQueueModel::changed, this, &UploadSheet::refresh);
    connect(m_uploads, &UploadQueueModel::queueChanged, this, &UploadSheet::refreshQueue);
}

void UploadSheet::nameParts()
{
    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_upload->setObjectName(QStringLiteral("uploadButton"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_closeDone->setObjectName(QStringLiteral("closeDoneButton"));
    m_violation->setObjectName(QStringLiteral("violationLabel"));
    m_failure->setObjectName(QStringLiteral("failureLabel"));
    m_pages->setObjectName(QStringLiteral("pages"));
    m_form->setObjectName(QStringLiteral("formPage"));
    m_progressPage->setObjectName(QStringLiteral("progressPage"));
    m_done->setObjectName(QStringLiteral("donePage"));
    m_failed->setObjectName(QStringLiteral("failedPage"));
}

QString UploadSheet::percentText(double progress)
{
    // Clamps the fraction to [0, 1], scales it to percent and floors it. 0.4567 gives "45%", 1.3
    // gives "100%" and -0.2 gives "0%".
    return QString::number(qint64(std::floor(qBound(0.0, progress, 1.0) * 100.0))) + QLatin1Char('%');
}

void UploadSheet::prepareIfNeeded()
{
    // Only a fresh form is prepared, so reopening the sheet during an upload, or after it is done
    // or failed, leaves the model as it is.
    if (m_uploads->phase() == UploadQueueModel::Phase::Form) {
        m_uploads->prepare();
    }
}

void UploadSheet::refreshQueue()
{
    // Takes the first item until none is left, deleting both the row widget and its layout item.
    // The rows are then rebuilt from the queue.
    while (QLayoutItem *item = m_queueRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DropItem &item : m_uploads->queue()) {
        auto *row = new QWidget;
        auto *rowLayout = edgeColumn(row, kQueueNameGap);
        auto *name = new QLabel;
        name->setTextFormat(Qt::PlainText);
        const QString fileName = DisplayText::line(item.fileName);
        // The label shows the name elided in the middle to kQueueNameWidth, while screen readers
        // get the full name from the accessible name.
        name->setText(name->fontMetrics().elidedText(fileName, Qt::ElideMiddle, kQueueNameWidth));
        name->setAccessibleName(fileName);
        rowLayout->addWidget(name);
        rowLayout->addWidget(Labels::caption(NodeFormatting::sizeText(item.fileSize), PaletteRole::SecondaryText));
        m_queueRows->addWidget(row);
    }
}

void UploadSheet::refresh()
{
    using Phase = UploadQueueModel::Phase;
    const Phase phase = m_uploads->phase();
    switch (phase) {
    case Phase::Idle:
    // Idle and Form both show the form page.
    case Phase::Form:
        m_pages->setCurrentWidget(m_form);
        break;
    case Phase::Uploading:
        m_pages->setCurrentWidget(m_progressPage);
        break;
    case Phase::Done:
        m_pages->setCurrentWidget(m_done);
        break;
    case Phase::Failed:
        m_pages->setCurrentWidget(m_failed);
        break;
    }
    // The sheet fits the page shown, not the largest one.
    for (int i = 0; i < m_pages->count(); ++i) {
        QWidget *page = m_pages->widget(i);
        // Pages other than the current one get an Ignored policy, so their size hints stop
        // counting toward the stack's hint; adjustSize below then shrinks the dialog to fit.
        page->setSizePolicy(page == m_pages->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            page == m_pages->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    m_durations->setDurations(m_uploads->availableDurations(), m_uploads->hours());
    // The memo is written only when it differs from the model, so typing does not have its cursor
    // moved or setMemo called back with the same text.
    if (m_memo->text() != m_uploads->memo()) {
        m_memo->setText(m_uploads->memo());
    }
    std::optional<UploadError> violation;
    // The objection is computed only once the plan's limits are known; until then no violation is
    // shown.
    if (const std::optional<TierLimits> limits = m_uploads->limits()) {
        violation = UploadCoordinator::validateQueue(m_uploads->queue(), *limits);
    }
    m_violation->setText(violation ? violation->description() : QString());
    m_violation->setVisible(violation.has_value());
    m_upload->setEnabled(m_uploads->canUpload());
    // The default button follows the phase, so Enter starts the upload on the form page and
    // retries on the failed page.
    m_upload->setDefault(phase == Phase::Form);
    m_retry->setDefault(phase == Phase::Failed);
    // Same clamping as percentText, on the 0 to 1000 scale: 0.4567 becomes 456.
    m_progress->setValue(int(std::floor(qBound(0.0, m_uploads->progress(), 1.0) * 1000)));
    m_percent->setText(percentText(m_uploads->progress()));
    // %n picks the plural form from waitingCount; the line is hidden when nothing is waiting.
    m_waiting->setText(tr("파일 %n개가 기다리고 있습니다. 이 업로드가 끝나면 목록에 추가됩니다.", nullptr,
                          int(m_uploads->waitingCount())));
    m_waiting->setVisible(m_uploads->waitingCount() > 0);
    // A failure without a message from the model still gets a generic failure text.
    m_failure->setText(m_uploads->errorMessage().isEmpty() ? tr("업로드에 실패했습니다") : m_uploads->errorMessage());
    adjustSize();
}

QCoro::Task<void> UploadSheet::startUpload()
{
    // QPointer guards the stores across the await: if either is destroyed while the upload runs,
    // it reads as null and the reload is skipped.
    QPointer<NodeStore> nodes(m_nodes);
    QPointer<SessionStore> session(m_session);
    const bool stored = co_await m_uploads->startUpload();
    if (stored && nodes && session) {
        // The board is reloaded for the signed-in user only when startUpload reports that the
        // files were stored.
        nodes->loadFor(session->user());
    }
}

void UploadSheet::reject()
{
    // Dismissed from outside: an upload under way goes on in the background,
    // anything else is dropped with the queue.
    if (m_uploads->phase() == UploadQueueModel::Phase::Uploading) {
        // The upload keeps running, only flagged as in the background, so UploadNotices can report
        // how it ends.
        m_uploads->setBackgrounded(true);
    } else {
        m_uploads->reset();
    }
}
