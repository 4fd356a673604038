#pragma once

#include "board/filepreview.h"

#include <QUrl>
#include <QWidget>

class BusyIndicator;
class MarkdownView;
class MonoTextView;
class PdfPreview;
class PreviewFetch;
class QLabel;
class QNetworkAccessManager;
class QStackedWidget;

// The content of a text, Markdown or PDF file card in the viewer. The file
// is fetched from its web address with a cap, read and laid out on a worker
// thread, and shown as plain data: the text's beginning in the monospaced
// view (with a line saying when the file goes on), Markdown rendered without
// loading anything it names, a PDF one page at a time. While it loads a
// spinner turns; anything that fails shows the placeholder.
class FilePreviewPane : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Shown, Failed };

    // What is shown of a text or Markdown file.
    static constexpr qint64 kTextBytes = 256 * 1024;
    // Larger PDFs are not previewed.
    static constexpr qint64 kPdfBytes = 32LL * 1024 * 1024;

    // `pdfRenderer`: the PDF page helper's path (see PdfPageRenderer).
    FilePreviewPane(QNetworkAccessManager *network, const QString &pdfRenderer, QWidget *parent = nullptr);

    void show(FilePreview::Kind kind, const QUrl &url, const QString &placeholderText);
    void clear();

    State state() const { return m_state; }

Q_SIGNALS:
    void stateChanged(State state);

private:
    void onFetched(const QByteArray &bytes, bool cut);
    void fail();
    void release();
    void setState(State state);

    PreviewFetch *m_fetch;
    FilePreview::Kind m_kind = FilePreview::Kind::None;
    quint64 m_generation = 0;
    State m_state = State::Empty;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    BusyIndicator *m_busy;
    MonoTextView *m_text;
    QLabel *m_cut;
    MarkdownView *m_markdown;
    PdfPreview *m_pdf;
    QLabel *m_placeholder;
};
