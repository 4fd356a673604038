#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

#include <optional>

// What the viewer and its PDF page helper say to each other over the
// helper's standard input and output: one request (the page, the size it is
// shown at and the file), one answer (the page count and the page's pixels),
// then the helper exits. Each side reads the other's bytes as a stranger's:
// the helper has just parsed a hostile file, so nothing it says is trusted
// beyond the size that was asked for.
namespace PdfPageWire {

// No PDF larger than this is previewed (the fetch stops well before).
constexpr qsizetype kMaxDocumentBytes = 64LL * 1024 * 1024;
// Bytes per pixel of the answer: 32-bit premultiplied ARGB, rows unpadded.
constexpr int kPixelBytes = 4;

struct Request {
    int page = 0;
    QSize bounds;  // device pixels the page is fitted within
    QByteArray document;
};

struct Answer {
    int pageCount = 0;  // 0: the file could not be opened
    QSize size;  // of the image; empty when nothing was rendered
    QByteArray pixels;
};

QByteArray encode(const Request &request);
// What comes before the document's bytes in an encoded request, for a
// writer that sends the document from where it is rather than a copy.
QByteArray requestHead(int page, const QSize &bounds, qsizetype documentSize);
// Nothing when `bytes` is not one whole, sensible request.
std::optional<Request> decodeRequest(QByteArrayView bytes);

QByteArray encode(const Answer &answer);
// Nothing unless `bytes` is one whole answer whose image fits within
// `bounds` (what was asked for), with exactly its pixels.
std::optional<Answer> decodeAnswer(QByteArrayView bytes, const QSize &bounds);
// The most bytes an answer within `bounds` can have.
qsizetype maxAnswerBytes(const QSize &bounds);

}  // namespace PdfPageWire
