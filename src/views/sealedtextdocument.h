#pragma once

#include <QTextDocument>

// A rich text document that loads nothing it names: no image, style sheet or
// other resource, from the web or from a local file. A Markdown file from
// the board is shown as it is, and showing it reveals nothing to anyone.
class SealedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
