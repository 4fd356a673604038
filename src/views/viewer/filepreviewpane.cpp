/*
 * Fetches a file from a URL and shows it as plain text, Markdown or PDF, with a loading page, a
 * placeholder page for failures and a notice when text was cut short. show starts a PreviewFetch
 * with a byte cap that depends on the kind. Fetched bytes go straight to PdfPreview for a PDF;
 * otherwise they are decoded, and for Markdown parsed, on a worker thread. m_generation is bumped
 * on every clear, fail and text fetch, so a worker result for a file no longer wanted is dropped.
 * stateChanged is emitted only when the state actually changes.
 */
#include "views/viewer/filepreviewpane.h"

#include "views/design/busyindicator.h"
#include "views/design/labels.h"
#include "views/design/metrics.h"
#include "views/viewer/markdownview.h"
#include "views/viewer/monotextview.h"
#include "views/viewer/pdfpreview.h"
#include "views/viewer/sealedtextdocument.h"

#include "common/offthread.h"
#include "common/previewtext.h"
#include "common/textfiledecoder.h"
#include "transfers/previewfetch.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// A text or Markdown file, read on a worker: its text as shown, and for
// Markdown the parsed document, so the window only shows what is ready;
// nothing when the file is not text at all.
struct ReadText {
    bool isText = false;
    QString text;
    // Set only for Markdown; plain text uses text instead, so the result handler tells the two
    // apart by whether this is non-null.
    std::unique_ptr<SealedTextDocument> markdown;
};

}  // namespace

FilePreviewPane::FilePreviewPane(QNetworkAccessManager *network, const QString &pdfRenderer, QWidget *parent)
    : QWidget(parent),
      m_fetch(new PreviewFetch(network, this)),
      m_stack(new QStackedWidget),
      m_loading(new QWidget),
      m_busy(new BusyIndicator(20)),
      m_text(new MonoTextView),
      m_cut(Labels::text(tr("파일이 길어 앞부분 256 KiB만 보여 줍니다."), Metrics::kCaptionText, QFont::Normal,
                         PaletteRole::SecondaryText)),
      m_markdown(new MarkdownView),
      m_pdf(new PdfPreview(pdfRenderer)),
      m_placeholder(
          Labels::text(QString(), Metrics::kSmallText, QFont::Normal, PaletteRole::SecondaryText, Labels::Face::Fixed))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_cut->setContentsMargins(Metrics::kEdge, 0, Metrics::kEdge, Metrics::kTightGap);
    m_cut->setAccessibleName(m_cut->text());
    m_cut->hide();
    outer->addWidget(m_cut);
    outer->addWidget(m_stack, 1);

    auto *loading = new QVBoxLayout(m_loading);
    loading->addWidget(m_busy, 0, Qt::AlignCenter);

    m_placeholder->setAlignment(Qt::AlignCenter);
    // Every page lives in the stack, and each state is shown by picking one with setCurrentWidget.
    for (QWidget *page : {m_loading, static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_markdown),
                          static_cast<QWidget *>(m_pdf), static_cast<QWidget *>(m_placeholder)}) {
        m_stack->addWidget(page);
    }

    connect(m_fetch, &PreviewFetch::fetched, this, &FilePreviewPane::onFetched);
    connect(m_fetch, &PreviewFetch::failed, this, &FilePreviewPane::fail);
    connect(m_pdf, &PdfPreview::stateChanged, this, [this](PdfPreview::State state) {
        // PDF state changes count only while a PDF is the current kind, so a late signal after
        // switching to another file is ignored.
        if (m_kind != FilePreview::Kind::Pdf) {
            return;
        }
        if (state == PdfPreview::State::Failed) {
            fail();
        } else if (state == PdfPreview::State::Shown) {
            m_stack->setCurrentWidget(m_pdf);
            setState(State::Shown);
        }
    });

    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_text->setObjectName(QStringLiteral("textView"));
    m_cut->setObjectName(QStringLiteral("cutNotice"));
    m_markdown->setObjectName(QStringLiteral("markdownView"));
    m_pdf->setObjectName(QStringLiteral("pdfView"));
    m_placeholder->setObjectName(QStringLiteral("placeholder"));
}

void FilePreviewPane::setState(State state)
{
    if (m_state != state) {
        m_state = state;
        Q_EMIT stateChanged(state);
    }
}

void FilePreviewPane::release()
{
    // The fetch is cancelled before the views are emptied, so no further bytes for the old file
    // reach onFetched.
    m_fetch->cancel();
    m_cut->hide();
    // Only what is on screen is held: the last file goes as soon as it is not.
    m_text->clear();
    m_markdown->setParsed(nullptr);
    m_pdf->clear();
}

void FilePreviewPane::clear()
{
    // Bumping the generation makes any worker result still on its way for the previous file stale.
    ++m_generation;
    m_kind = FilePreview::Kind::None;
    release();
    m_stack->setCurrentWidget(m_loading);
    setState(State::Empty);
}

void FilePreviewPane::show(FilePreview::Kind kind, const QUrl &url, const QString &placeholderText)
{
    clear();
    m_placeholder->setText(placeholderText);
    // A PDF over kPdfBytes fails outright, while text over kTextBytes keeps its first part and
    // later shows the cut notice.
    const qint64 cap = kind == FilePreview::Kind::Pdf ? kPdfBytes : kTextBytes;
    const auto overflow
        = kind == FilePreview::Kind::Pdf ? PreviewFetch::Overflow::Fail : PreviewFetch::Overflow::KeepPrefix;
    // A None kind, or a fetch that refuses to start, goes straight to the placeholder.
    if (kind == FilePreview::Kind::None || !m_fetch->start(url, cap, overflow)) {
        fail();
        return;
    }
    // The kind is set only after the fetch has started, so a failed start leaves it None from
    // clear.
    m_kind = kind;
    setState(State::Loading);
}

void FilePreviewPane::fail()
{
    ++m_generation;
    release();
    m_stack->setCurrentWidget(m_placeholder);
    setState(State::Failed);
}

void FilePreviewPane::onFetched(const QByteArray &bytes, bool cut)
{
    if (m_kind == FilePreview::Kind::Pdf) {
        m_pdf->show(bytes);
        return;
    }
    const bool markdown = m_kind == FilePreview::Kind::Markdown;
    const quint64 generation = ++m_generation;
    OffThread::run(
        this,
        [bytes, markdown] {
            const TextFileDecoder::Result decoded = TextFileDecoder::decode(bytes);
            ReadText read;
            read.isText = decoded.isText();
            if (!read.isText) {
                return read;
            }
            if (markdown) {
                // Markdown text goes through PreviewText::shown with true and then cappedMarkdown
                // before it is parsed.
                read.markdown
                    = MarkdownView::parse(PreviewText::cappedMarkdown(PreviewText::shown(decoded.text, true)));
            } else {
                read.text = PreviewText::shown(decoded.text);
            }
            return read;
        },
        [this, generation, cut](ReadText read) {
            if (generation != m_generation) {
                return;  // another card by now
            }
            // Bytes the decoder does not take as text end on the placeholder page, like a failed
            // fetch.
            if (!read.isText) {
                fail();
                return;
            }
            // The cut notice shows only when the fetch kept just a prefix of the file.
            m_cut->setVisible(cut);
            if (read.markdown) {
                m_markdown->setParsed(std::move(read.markdown));
                m_stack->setCurrentWidget(m_markdown);
            } else {
                m_text->setPlainText(read.text);
                m_stack->setCurrentWidget(m_text);
            }
            setState(State::Shown);
        });
}
