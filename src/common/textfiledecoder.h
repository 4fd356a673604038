#pragma once

#include <QByteArray>
#include <QString>

// The text of a file whose encoding nobody said: UTF-8 (with or without its
// byte order mark), UTF-16 with a byte order mark or without one (told by
// the zero bytes of its ASCII characters), and otherwise the Korean code
// page CP949 (a superset of EUC-KR), which many Korean files still use.
// Bytes that are none of these, or whose text holds NULs or many control
// characters, are not text: the encoding comes back empty, so no garbage is
// shown for a binary file with a text file's name.
// A sequence cut off at the end of `bytes` (a file shown only in part) is
// dropped, not turned into a mark.
class TextFileDecoder {
public:
    struct Result {
        QString text;
        QByteArray encoding;  // "UTF-8", "UTF-16LE", "UTF-16BE" or "CP949"; empty: not text

        bool isText() const { return !encoding.isEmpty(); }
    };

    static Result decode(const QByteArray &bytes);
};
