/*
 * Turns a Request or an Answer into bytes and back: a four-byte mark, then little-endian 32-bit
 * numbers, then the raw document or pixel bytes. Decoding runs a Reader over the message, and a
 * wrong mark or a short read makes every later read fail, so each decoder checks once at the end.
 * Answers are judged against the bounds the request asked for.
 */
#include "pdfpagewire.h"

#include <QtEndian>

namespace PdfPageWire {

namespace {

constexpr QByteArrayView kRequestMark("CVPR");
constexpr QByteArrayView kAnswerMark("CVPA");
// Far more than any screen, far less than an allocation that could hurt.
constexpr int kMaxSide = 16384;

void put(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Reads the numbers of a message in order; past the end it fails for good.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) { }
    bool mark(QByteArrayView mark)
    {
        // The size test comes before the slice, so a mark longer than what is left never slices
        // past the end.
        if (!m_ok || m_bytes.size() - m_at < mark.size() || m_bytes.sliced(m_at, mark.size()) != mark) {
            m_ok = false;
            return false;
        }
        m_at += mark.size();
        return true;
    }
    qint32 number()
    {
        if (!m_ok || m_bytes.size() - m_at < 4) {
            m_ok = false;
            return 0;
        }
        const qint32 value = qFromLittleEndian<qint32>(m_bytes.data() + m_at);
        m_at += 4;
        return value;
    }
    // Empty once reading has failed, so a failed message never yields a document or pixels.
    QByteArrayView rest() const { return m_ok ? m_bytes.sliced(m_at) : QByteArrayView(); }
    bool ok() const { return m_ok; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

bool sensible(const QSize &size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

}  // namespace

QByteArray requestHead(int page, const QSize &bounds, qsizetype documentSize)
{
    QByteArray out;
    out.append(kRequestMark);
    put(out, page);
    put(out, bounds.width());
    put(out, bounds.height());
    put(out, qint32(documentSize));
    return out;
}

QByteArray encode(const Request &request)
{
    return requestHead(request.page, request.bounds, request.document.size()) + request.document;
}

std::optional<Request> decodeRequest(QByteArrayView bytes)
{
    Reader in(bytes);
    in.mark(kRequestMark);
    Request request;
    request.page = in.number();
    const int width = in.number();
    const int height = in.number();
    request.bounds = QSize(width, height);
    const qint32 size = in.number();
    // The rest must be exactly the declared size: a declared size of 10 with 12 bytes left is
    // rejected, as is one with 8 left.
    if (!in.ok() || request.page < 0 || !sensible(request.bounds) || size < 0 || size > kMaxDocumentBytes
        || in.rest().size() != size) {
        return std::nullopt;
    }
    request.document = in.rest().toByteArray();
    return request;
}

QByteArray encode(const Answer &answer)
{
    QByteArray out;
    // 12 is the three numbers that follow the mark.
    out.reserve(kAnswerMark.size() + 12 + answer.pixels.size());
    out.append(kAnswerMark);
    put(out, answer.pageCount);
    put(out, answer.size.width());
    put(out, answer.size.height());
    out.append(answer.pixels);
    return out;
}

qsizetype maxAnswerBytes(const QSize &bounds)
{
    // Worked in qsizetype, so 16384 by 16384 by 4 does not overflow int. Bounds of 100 by 50 give
    // 4 + 12 + 20000 = 20016.
    return kAnswerMark.size() + 12 + qsizetype(bounds.width()) * bounds.height() * kPixelBytes;
}

std::optional<Answer> decodeAnswer(QByteArrayView bytes, const QSize &bounds)
{
    Reader in(bytes);
    in.mark(kAnswerMark);
    Answer answer;
    answer.pageCount = in.number();
    const int width = in.number();
    const int height = in.number();
    if (!in.ok() || answer.pageCount < 0) {
        return std::nullopt;
    }
    // A zero size means no image: the file did not open, or the page did not render. No pixel
    // bytes may follow it.
    if (width == 0 && height == 0) {
        return in.rest().isEmpty() ? std::optional<Answer>(answer) : std::nullopt;
    }
    answer.size = QSize(width, height);
    // The image must fit the bounds that were asked for, not merely kMaxSide.
    if (!sensible(answer.size) || width > bounds.width() || height > bounds.height()
        || in.rest().size() != qsizetype(width) * height * kPixelBytes) {
        return std::nullopt;
    }
    answer.pixels = in.rest().toByteArray();
    return answer;
}

}  // namespace PdfPageWire
