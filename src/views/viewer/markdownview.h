#pragma once

#include <QTextBrowser>

#include <memory>

class SealedTextDocument;

// A Markdown file, rendered: read-only and selectable, its images never
// loaded, its links opened only when clicked, in the desktop's browser, and
// only when they lead to the web (a file: or script link does nothing).
class MarkdownView : public QTextBrowser {
    Q_OBJECT
public:
    explicit MarkdownView(QWidget *parent = nullptr);
    ~MarkdownView() override;

    // Parses `markdown` into a document that loads no resource. Runs on a
    // worker thread: the document comes back living in the window's thread.
    static std::unique_ptr<SealedTextDocument> parse(const QString &markdown);
    // Shows `document` (made by parse) and keeps it; none clears the view.
    void setParsed(std::unique_ptr<SealedTextDocument> document);

    // Whether a clicked link is opened.
    static bool opens(const QUrl &url);

private:
    std::unique_ptr<SealedTextDocument> m_document;
    SealedTextDocument *m_empty;
};
