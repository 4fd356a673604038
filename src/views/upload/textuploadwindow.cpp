/*
 * Gives a note typed by the user an optional title and an expiry, then hands it to a
 * TextUploadModel to upload. The constructor builds the parts top to bottom, wires them, calls
 * reset to fill the form, and only then names them. refresh is the one place that brings the
 * counter, its colour, the busy indicator, the upload button and the error label in line with the
 * text and the model. It runs on each text edit and on each change of the model's uploading state
 * or error message. The model's uploaded signal closes the window; on failure the form stays as
 * typed.
 */
#include "views/upload/textuploadwindow.h"

#include "views/design/busyindicator.h"
#include "views/design/caplabel.h"
#include "views/design/metrics.h"
#include "views/design/rolecolour.h"
#include "views/shell/windowplace.h"
#include "views/upload/durationpicker.h"

#include "board/nodeformatting.h"
#include "board/nodestore.h"
#include "session/sessionstore.h"
#include "transfers/textuploadmodel.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Chooses the expiry checked at first: 3 hours when the plan offers it, otherwise the first
// offered duration, and 3 when nothing is offered. For example, {24, 3} gives 3, {1, 24, 168}
// gives 1, and {} gives 3.
int defaultHours(const QList<qint64> &durations)
{
    if (durations.contains(3)) {
        return 3;
    }
    return durations.isEmpty() ? 3 : int(durations.first());
}

}  // namespace

TextUploadWindow::TextUploadWindow(SessionStore *session, NodeStore *nodes, const UploadCoordinator &coordinator,
                                   QSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_nodes(nodes),
      m_settings(settings),
      m_model(new TextUploadModel(nodes, coordinator, session, this))
{
    setWindowTitle(tr("텍스트 업로드"));
    resize(Metrics::kDocumentWindow);
    setMinimumSize(Metrics::kDocumentWindowMinimum);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kWindowMargins);
    column->setSpacing(Metrics::kGap);
    addTitle(column);
    addText(column);
    column->addLayout(buildExpiryRow());
    column->addWidget(buildError());
    column->addLayout(buildButtons());

    connectParts();
    // Runs after every part exists and is connected, so the counter, the button state and the
    // expiry choice are right before the window is first shown.
    reset(QString());
    nameParts();
}

void TextUploadWindow::addTitle(QVBoxLayout *column)
{
    auto *titleCaption = new CapLabel(tr("제목 (선택)"));
    m_title = new QLineEdit;
    m_title->setPlaceholderText(tr("텍스트"));
    m_title->setAccessibleName(tr("제목 (선택)"));
    titleCaption->setBuddy(m_title);
    column->addWidget(titleCaption);
    column->addWidget(m_title);
}

void TextUploadWindow::addText(QVBoxLayout *column)
{
    auto *textCaption = new CapLabel(tr("내용"));
    m_text = new QPlainTextEdit;
    m_text->setAccessibleName(tr("내용"));
    // Tab moves focus out of the note instead of inserting a tab character, so the keyboard can
    // reach the expiry and buttons.
    m_text->setTabChangesFocus(true);
    textCaption->setBuddy(m_text);
    column->addSpacing(Metrics::kTightGap);
    column->addWidget(textCaption);
    // Stretch factor 1 gives the note all the extra height when the window grows.
    column->addWidget(m_text, 1);
    m_counter = new QLabel;
    m_counter->setTextFormat(Qt::PlainText);
    // A fixed-width font keeps every digit the same width, so the counter does not jitter as the
    // count changes.
    QFont counterFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    counterFont.setPixelSize(Metrics::kCaptionText);
    m_counter->setFont(counterFont);
    column->addWidget(m_counter, 0, Qt::AlignRight);
}

QHBoxLayout *TextUploadWindow::buildExpiryRow()
{
    auto *expiryRow = new QHBoxLayout;
    auto *expiryCaption = new CapLabel(tr("만료"));
    m_durations = new DurationPicker;
    m_durations->setAccessibleName(tr("만료"));
    expiryRow->addWidget(expiryCaption);
    expiryRow->addWidget(m_durations);
    expiryRow->addStretch();
    return expiryRow;
}

QLabel *TextUploadWindow::buildError()
{
    m_error = new QLabel;
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    RoleColour::text(m_error, PaletteRole::Danger);
    return m_error;
}

QHBoxLayout *TextUploadWindow::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("취소"));
    m_cancel->setAccessibleName(tr("취소"));
    m_busy = new BusyIndicator;
    m_upload = new QPushButton(tr("업로드"));
    m_upload->setAccessibleName(tr("업로드"));
    m_upload->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_busy);
    buttons->addWidget(m_upload);
    return buttons;
}

void TextUploadWindow::connectParts()
{
    // The title is truncated as it is typed. The setText inside cutTitle emits textChanged again,
    // but that second pass finds nothing left to cut and ends.
    connect(m_title, &QLineEdit::textChanged, this, &TextUploadWindow::cutTitle);
    connect(m_text, &QPlainTextEdit::textChanged, this, &TextUploadWindow::refresh);
    // Cancel goes through close, so closeEvent still records the window's placement.
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_upload, &QPushButton::clicked, this, &TextUploadWindow::upload);
    // Either model signal redraws the whole form, so the button is disabled and the busy indicator
    // shown for as long as an upload runs.
    connect(m_model, &TextUploadModel::isUploadingChanged, this, &TextUploadWindow::refresh);
    connect(m_model, &TextUploadModel::errorMessageChanged, this, &TextUploadWindow::refresh);
    // Only a successful upload closes the window; a failure leaves it open with the error shown by
    // refresh.
    connect(m_model, &TextUploadModel::uploaded, this, &QWidget::close);
}

void TextUploadWindow::nameParts()
{
    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_title->setObjectName(QStringLiteral("titleField"));
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_counter->setObjectName(QStringLiteral("counterLabel"));
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_upload->setObjectName(QStringLiteral("uploadButton"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
}

TextUploadWindow::~TextUploadWindow() = default;

// Both numbers use the display locale's grouping. In a locale that groups with commas, 1234 gives
// "1,234 / " followed by the grouped maximum.
QString TextUploadWindow::counterText(qsizetype count)
{
    const QLocale &locale = NodeFormatting::displayLocale();
    return locale.toString(qint64(count)) + QStringLiteral(" / ")
        + locale.toString(qint64(TextUploadModel::kMaxCharacters));
}

void TextUploadWindow::present(const QString &text)
{
    // Only a hidden window is reset, so presenting again while it is open does not wipe what the
    // user has typed.
    if (!isVisible()) {
        reset(text);
    }
    // Placement uses the same kPlaceKey that closeEvent stores under; m_placed is passed with it.
    WindowPlace::present(this, m_settings, QLatin1String(kPlaceKey), m_placed);
    // Focus goes to the note so typing can start at once.
    m_text->setFocus();
}

void TextUploadWindow::reset(const QString &text)
{
    m_title->clear();
    m_text->setPlainText(text);
    // The durations are read from the node store's current limits on every reset, so a changed
    // plan is picked up the next time the window opens.
    const QList<qint64> durations = m_nodes->limits().availableDurations;
    m_durations->setDurations(durations, defaultHours(durations));
    m_error->clear();
    refresh();
}

void TextUploadWindow::cutTitle()
{
    // The title is cut to NodeFormatting::kTitleLimit UTF-16 units. It is written back only when
    // the cut changed it, so ordinary typing does not reset the text or the cursor.
    const QString cut = NodeFormatting::truncatedUTF16(m_title->text(), NodeFormatting::kTitleLimit);
    if (cut != m_title->text()) {
        m_title->setText(cut);
    }
}

void TextUploadWindow::refresh()
{
    const QString text = m_text->toPlainText();
    // The count comes from TextUploadModel::characterCount and not from the QString length, so the
    // counter and the limits use the model's own measure.
    const qsizetype count = TextUploadModel::characterCount(text);
    m_counter->setText(counterText(count));
    // Over the maximum is Danger, from kWarningCharacters up to the maximum is Warning, and
    // anything below is secondary text.
    const PaletteRole role = count > TextUploadModel::kMaxCharacters ? PaletteRole::Danger
        : count >= TextUploadModel::kWarningCharacters               ? PaletteRole::Warning
                                                                     : PaletteRole::SecondaryText;
    RoleColour::text(m_counter, role);
    const bool uploading = m_model->isUploading();
    m_busy->setVisible(uploading);
    // Upload needs both an idle model and text the model accepts.
    m_upload->setEnabled(!uploading && TextUploadModel::isAcceptableText(text));
    m_error->setText(m_model->errorMessage());
    // The label is hidden when there is no message, so it takes up no space in the column.
    m_error->setVisible(!m_model->errorMessage().isEmpty());
}

QCoro::Task<void> TextUploadWindow::upload()
{
    // Repeats the checks that enable the button, so a call while an upload runs or with
    // unacceptable text does nothing.
    if (m_model->isUploading() || !TextUploadModel::isAcceptableText(m_text->toPlainText())) {
        co_return;
    }
    // The model keeps nothing of the form: the typed text stays here whatever happens.
    co_await m_model->upload(m_title->text(), m_text->toPlainText(), m_durations->hours());
}

void TextUploadWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window like Cancel does; other keys go to QWidget's handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TextUploadWindow::closeEvent(QCloseEvent *event)
{
    // Placement is saved on every close, whether by Cancel, Escape, the window manager or a
    // finished upload.
    WindowPlace::remember(this, m_settings, QLatin1String(kPlaceKey));
    event->accept();
}
