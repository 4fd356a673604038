#pragma once

#include <QTextDocument>

// A rich text document that loads nothing it names: no image, style sheet or
// other resource, from the web or from a local file. A Markdown file from
// the board is shown as it is, and showing it reveals nothing to anyone.
//
// Answering nothing is not enough: Qt's image handler then opens the name
// as a file itself (and a FIFO blocks the window for good). Every image is
// therefore answered with the same small picture, drawn here, so the name is
// never looked up anywhere.
class SealedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

    // What every image of the document shows: a neutral frame.
    static QImage imageStandIn();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
