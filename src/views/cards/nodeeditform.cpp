/*
 * Builds the card edit form top to bottom, then wires it. Title edits go through cutTitle, which
 * caps the title at kTitleLimit UTF-16 units and then refreshes the counter and the save button;
 * text edits refresh directly. Saving needs a non-blank title and, for a text card, non-blank
 * content, and saved emits both values trimmed. The cancel button and Escape emit cancelled, and
 * what closing means is left to the owner.
 */
#include "views/cards/nodeeditform.h"

#include "views/design/caplabel.h"
#include "views/design/labels.h"
#include "views/design/metrics.h"
#include "views/design/palette.h"
#include "views/design/rolecolour.h"

#include "board/nodeformatting.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The editor's least height: a few lines for a memo, more for a note.
constexpr int kMemoMinimumHeight = 120;
constexpr int kNoteMinimumHeight = 220;
// The text's inset from the editor's frame.
constexpr int kEditorInset = 6;

}  // namespace

NodeEditForm::NodeEditForm(Content content, Placement placement, const QString &title, const QString &text,
                           QWidget *parent)
    : QWidget(parent), m_fileMode(content == Content::File)
{
    const bool fillsWindow = placement == Placement::FillsWindow;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSheetMargins);
    column->setSpacing(Metrics::kSectionGap);
    // In a sheet the form has a fixed width. When it fills a window it follows the window's width,
    // and the editor takes the spare height.
    if (!fillsWindow) {
        setFixedWidth(Metrics::kWideSheetWidth);
    }
    addHeading(column);
    addTitle(column);
    addEditor(column, fillsWindow);
    column->addLayout(buildButtons());

    // The signals are connected before the values are set, so a too-long initial title passes
    // through cutTitle. The explicit refresh covers an empty title, where setText changes nothing
    // and emits no signal.
    connectParts();
    m_title->setText(title);
    m_text->setPlainText(text);
    refresh();
    nameParts();
}

void NodeEditForm::addHeading(QVBoxLayout *column)
{
    column->addWidget(Labels::text(m_fileMode ? tr("파일 정보 수정") : tr("텍스트 편집"), Metrics::kHeadingText,
                                   QFont::DemiBold, PaletteRole::PrimaryText));
    column->addWidget(Labels::text(m_fileMode ? tr("타이틀과 메모를 수정하세요") : tr("타이틀과 내용을 수정하세요"),
                                   Metrics::kSmallText, QFont::Bold, PaletteRole::MutedText));
}

void NodeEditForm::addTitle(QVBoxLayout *column)
{
    auto *titleRow = new QHBoxLayout;
    auto *titleCaption = new CapLabel(tr("제목"));
    m_counter
        = Labels::text(QString(), Metrics::kCaptionText, QFont::Normal, PaletteRole::MutedText, Labels::Face::Fixed);
    titleRow->addWidget(titleCaption);
    titleRow->addStretch();
    titleRow->addWidget(m_counter);
    column->addLayout(titleRow);
    m_title = new QLineEdit;
    m_title->setPlaceholderText(tr("제목"));
    m_title->setAccessibleName(tr("제목"));
    titleCaption->setBuddy(m_title);
    column->addWidget(m_title);
}

void NodeEditForm::addEditor(QVBoxLayout *column, bool fillsWindow)
{
    const QString editorLabel = m_fileMode ? tr("메모 (선택사항)") : tr("내용");
    auto *editorCaption = new CapLabel(editorLabel);
    column->addWidget(editorCaption);
    m_text = new QPlainTextEdit;
    m_text->setAccessibleName(editorLabel);
    m_text->setTabChangesFocus(true);
    // The editor gets a minimum height so the text area keeps its room in a sheet too.
    m_text->setMinimumHeight(m_fileMode ? kMemoMinimumHeight : kNoteMinimumHeight);
    if (m_fileMode) {
        m_text->setPlaceholderText(tr("파일에 대한 간단한 설명을 작성하세요"));
    }
    m_text->document()->setDocumentMargin(kEditorInset);
    RoleColour::background(m_text, PaletteRole::CardSurface);
    editorCaption->setBuddy(m_text);
    // With stretch 1 the editor takes the extra height only when the form fills the window.
    column->addWidget(m_text, fillsWindow ? 1 : 0);
}

QHBoxLayout *NodeEditForm::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("취소"));
    m_cancel->setAccessibleName(tr("취소"));
    // Cancel is not auto-default, so Enter goes to save, the default button.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(tr("저장"));
    m_save->setAccessibleName(tr("저장"));
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    return buttons;
}

void NodeEditForm::connectParts()
{
    connect(m_title, &QLineEdit::textChanged, this, &NodeEditForm::cutTitle);
    connect(m_text, &QPlainTextEdit::textChanged, this, &NodeEditForm::refresh);
    // Return in the title saves only when saving is allowed. With a blank title it does nothing.
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        if (canSave()) {
            m_save->click();
        }
    });
    connect(m_cancel, &QPushButton::clicked, this, &NodeEditForm::cancelled);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (canSave()) {
            Q_EMIT saved(m_title->text().trimmed(), m_text->toPlainText().trimmed());
        }
    });
}

void NodeEditForm::nameParts()
{
    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_counter->setObjectName(QStringLiteral("counterLabel"));
}

QString NodeEditForm::counterText() const
{
    // Counts UTF-16 units, as the cut does. A title of two emoji outside the basic plane reads
    // "4/…", because each emoji takes two units.
    return QStringLiteral("%1/%2").arg(m_title->text().size()).arg(kTitleLimit);
}

bool NodeEditForm::canSave() const
{
    if (m_title->text().trimmed().isEmpty()) {
        return false;
    }
    // A file card may have an empty memo, but a text card needs content. Both checks trim first,
    // so text of spaces alone counts as empty.
    return m_fileMode || !m_text->toPlainText().trimmed().isEmpty();
}

void NodeEditForm::cutTitle()
{
    // When the title is cut, setText emits textChanged again and brings control back here with a
    // title that fits, which then refreshes. Either way each change ends in one refresh.
    const QString cut = NodeFormatting::truncatedUTF16(m_title->text(), kTitleLimit);
    if (cut != m_title->text()) {
        m_title->setText(cut);  // comes back here with the cut title
        return;
    }
    refresh();
}

void NodeEditForm::refresh()
{
    m_counter->setText(counterText());
    m_save->setEnabled(canSave());
}

void NodeEditForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is handled here and not passed on, so the owner hears cancelled. Other keys go to the
    // base class.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}
