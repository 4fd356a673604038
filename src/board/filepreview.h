#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class NodeVM;

// Which file cards the viewer shows the content of, beyond images: text of
// any sort (plain, JSON, CSV, logs, source code), Markdown and PDF, told by
// the card's MIME type or by its file name's extension, as a file from
// another device often comes with only one of them right.
class FilePreview {
public:
    enum class Kind { None, Text, Markdown, Pdf };

    static Kind kindOf(const std::optional<QString> &mimeType, const QStringList &fileNames);
    // None unless the card is an active, unexpired file on the web (the cards
    // whose link can be shared), and for images, which have their own view.
    static Kind of(const NodeVM &node);
};
