#pragma once

// Files a hostile sender would put on a board, made by the test that uses
// them: a PDF whose one content stream inflates to far more than the file,
// and texts whose layout is expensive (one endless line, a letter under a
// pile of accents, lists nested thousands deep).
#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

namespace HostileFiles {

// A PDF of the given objects (numbered from 1, the first the catalogue), with
// its cross-reference table; `trailerExtra` joins the trailer's entries.
inline QByteArray pdfOf(const QList<QByteArray> &objects, const QByteArray &trailerExtra = QByteArray())
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R" + trailerExtra
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A zlib stream of `mebibytes` MiB of zero bytes, about a thousandth of that
// in size. Each MiB is compressed after a full flush, so its bytes do not
// depend on what came before and one compressed MiB is repeated rather than
// compressing a GiB; the checksum at the end is that of the whole.
inline QByteArray zeroBomb(int mebibytes)
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream z {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    QByteArray out(1 << 16, Qt::Uninitialized);
    const auto step = [&](int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = flush == Z_FINISH ? 0 : uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        return out.left(out.size() - qsizetype(z.avail_out));
    };
    const QByteArray first = step(Z_FULL_FLUSH);
    const QByteArray each = step(Z_FULL_FLUSH);
    QByteArray stream = first;
    for (int i = 1; i < mebibytes; ++i) {
        stream += each;
    }
    stream += step(Z_FINISH).chopped(4);
    deflateEnd(&z);
    // Adler-32 of n zero bytes: the first sum stays 1, the second is n.
    const quint64 n = quint64(mebibytes) << 20;
    const quint32 adler = quint32((n % 65521) << 16 | 1);
    for (int shift = 24; shift >= 0; shift -= 8) {
        stream += char((adler >> shift) & 0xFF);
    }
    return stream;
}

// A one-page PDF whose content stream inflates to `mebibytes` MiB (zero
// bytes, which a content stream reads as white space).
inline QByteArray flateBombPdf(int mebibytes)
{
    const QByteArray stream = zeroBomb(mebibytes);
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream
            + "\nendstream",
    });
}

// A BMP of one colour, run-length encoded (8 bits a pixel): 255 pixels in two
// bytes, so a picture of tens of megabytes is a file of a few hundred KiB.
// Decoders without a scaled read hold it whole.
inline QByteArray rleBitmap(int width, int height)
{
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            pixels += char(qMin(left, 255));
            pixels += char(1);
        }
        pixels += QByteArray("\0\0", 2);  // end of the row
    }
    pixels += QByteArray("\0\1", 2);  // end of the picture
    QByteArray palette(256 * 4, '\0');
    palette[4] = char(200), palette[5] = char(120), palette[6] = char(30);  // colour 1, blue-green-red
    const auto le32 = [](qint64 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[i] = char((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    const qint64 offset = 14 + 40 + palette.size();
    QByteArray bmp = "BM" + le32(offset + pixels.size()) + le32(0) + le32(offset);
    bmp += le32(40) + le32(width) + le32(height) + QByteArray("\1\0\x08\0", 4) + le32(1 /* RLE8 */)
        + le32(pixels.size()) + le32(2835) + le32(2835) + le32(256) + le32(0);
    return bmp + palette + pixels;
}

// Text files whose layout is the costly part, each within what a preview
// shows (256 KiB): the file's name says how it is previewed.
struct CostlyText {
    const char *name;
    QByteArray bytes;
};

inline QList<CostlyText> costlyTexts()
{
    QByteArray oneLine;
    while (oneLine.size() < 256 * 1024 - 16) {
        oneLine += "words without end ";
    }
    QByteArray unbroken(256 * 1024, 'w');
    // U+0301 is two bytes in UTF-8.
    const QByteArray accents = "a" + QString(128 * 1024 - 1, QChar(0x0301)).toUtf8();
    return {
        {"one-line.txt", oneLine},
        {"unbroken.txt", unbroken},
        {"accents.txt", accents},
        {"one-line.md", oneLine},
        {"accents.md", accents},
        {"deep-list.md", QByteArray("- ").repeated(5000) + "x\n"},
        {"deeper-list.md", QByteArray("- ").repeated(100000) + "x\n"},
        {"deep-quote.md", QByteArray("> ").repeated(100000) + "x\n"},
    };
}

}  // namespace HostileFiles
