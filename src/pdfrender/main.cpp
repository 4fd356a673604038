// corvane-pdf-render: renders one page of a PDF for the viewer, in a process
// of its own under the limits of HelperLimits, so that a hostile file can
// exhaust, crash or hang only this process. Reads one request from standard
// input (see PdfPageWire), writes one answer to standard output, exits.
// Started by the viewer only; not a program for people.
#include "helperlimits.h"

#include "common/pdfpagewire.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPdfDocument>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// The request, read to its end; nothing when it is larger than any request.
std::optional<QByteArray> readInput()
{
    QByteArray in;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) {
            return in;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (in.size() + n > PdfPageWire::kMaxDocumentBytes + 64) {
            return std::nullopt;
        }
        in.append(chunk, n);
    }
}

bool writeAll(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
    }
    return true;
}

PdfPageWire::Answer render(PdfPageWire::Request request)
{
    QBuffer buffer(&request.document);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // A password-protected file stays in the error state: no password is asked for.
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        return {};
    }
    PdfPageWire::Answer answer;
    answer.pageCount = document.pageCount();
    const int index = qBound(0, request.page, answer.pageCount - 1);
    const QSize size = document.pagePointSize(index)
                           .scaled(QSizeF(request.bounds), Qt::KeepAspectRatio)
                           .toSize()
                           .expandedTo(QSize(1, 1))
                           .boundedTo(request.bounds);
    const QImage image = document.render(index, size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return answer;
    }
    answer.size = image.size();
    const qsizetype row = qsizetype(image.width()) * PdfPageWire::kPixelBytes;
    answer.pixels.reserve(row * image.height());
    for (int y = 0; y < image.height(); ++y) {
        answer.pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)), row);
    }
    return answer;
}

}  // namespace

int main(int argc, char **argv)
{
    if (!HelperLimits::apply()) {
        std::fputs("corvane-pdf-render: the limits could not be set\n", stderr);
        return 3;
    }
    QCoreApplication app(argc, argv);
    const std::optional<QByteArray> input = readInput();
    const std::optional<PdfPageWire::Request> request = input ? PdfPageWire::decodeRequest(*input) : std::nullopt;
    if (!request) {
        std::fputs("corvane-pdf-render: not a request\n", stderr);
        return 2;
    }
    return writeAll(PdfPageWire::encode(render(*request))) ? 0 : 1;
}
