#include "views/viewer/markdownview.h"

#include "views/design/metrics.h"
#include "views/viewer/sealedtextdocument.h"

#include <QCoreApplication>
#include <QDesktopServices>

MarkdownView::MarkdownView(QWidget *parent) : QTextBrowser(parent), m_empty(new SealedTextDocument(this))
{
    // QTextBrowser would follow a link itself, reading local files into the view.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("내용"));
    setDocument(m_empty);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (opens(url)) {
            QDesktopServices::openUrl(url);
        }
    });
}

MarkdownView::~MarkdownView()
{
    setDocument(m_empty);
}

bool MarkdownView::opens(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

std::unique_ptr<SealedTextDocument> MarkdownView::parse(const QString &markdown)
{
    auto document = std::make_unique<SealedTextDocument>();
    document->setDocumentMargin(Metrics::kEdge);
    // HTML in the file stays text: a file is shown, never laid out as a page of its own.
    document->setMarkdown(
        markdown,
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    // Made on a worker, used by the window.
    document->moveToThread(QCoreApplication::instance()->thread());
    return document;
}

void MarkdownView::setParsed(std::unique_ptr<SealedTextDocument> document)
{
    setDocument(document ? document.get() : m_empty);
    m_document = std::move(document);
}
