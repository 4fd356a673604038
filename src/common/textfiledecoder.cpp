#include "textfiledecoder.h"

#include <QStringDecoder>

#include <optional>

namespace {

// Decodes without flushing, so an incomplete last character is left out.
std::optional<QString> strict(QStringDecoder decoder, QByteArrayView bytes)
{
    if (!decoder.isValid()) {
        return std::nullopt;
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// Text has no NUL, and control characters other than tabs, line and page
// breaks and escape are rare in it; in a binary file they are everywhere.
bool readsAsText(const QString &text)
{
    if (!text.isValidUtf16()) {
        return false;  // a lone surrogate: UTF-16 that is not
    }
    qsizetype controls = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == 0) {
            return false;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\v' && c != 0x1B)
            || c == 0x7F) {
            ++controls;
        }
    }
    return controls * 100 <= text.size();
}

// UTF-16 without a byte order mark, told by its ASCII characters: their
// high bytes are zero, so one of the two byte positions is mostly zero and
// the other hardly ever. Nothing when the bytes do not look so.
std::optional<QStringDecoder::Encoding> unmarkedUtf16(QByteArrayView bytes)
{
    const QByteArrayView sample = bytes.first(qMin<qsizetype>(bytes.size(), 4096) & ~qsizetype(1));
    const qsizetype pairs = sample.size() / 2;
    if (pairs < 2) {
        return std::nullopt;
    }
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < sample.size(); i += 2) {
        evenZeros += sample.at(i) == 0;
        oddZeros += sample.at(i + 1) == 0;
    }
    if (oddZeros * 10 >= pairs * 3 && evenZeros * 20 <= pairs) {
        return QStringDecoder::Utf16LE;
    }
    if (evenZeros * 10 >= pairs * 3 && oddZeros * 20 <= pairs) {
        return QStringDecoder::Utf16BE;
    }
    return std::nullopt;
}

TextFileDecoder::Result checked(const QString &text, const char *encoding)
{
    if (!readsAsText(text)) {
        return {};
    }
    return {text, encoding};
}

}  // namespace

TextFileDecoder::Result TextFileDecoder::decode(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        return checked(QStringDecoder(QStringDecoder::Utf8).decode(view.sliced(3)), "UTF-8");
    }
    if (view.startsWith("\xFF\xFE")) {
        return checked(QStringDecoder(QStringDecoder::Utf16LE).decode(view.sliced(2)), "UTF-16LE");
    }
    if (view.startsWith("\xFE\xFF")) {
        return checked(QStringDecoder(QStringDecoder::Utf16BE).decode(view.sliced(2)), "UTF-16BE");
    }
    if (const std::optional<QStringDecoder::Encoding> utf16 = unmarkedUtf16(view)) {
        const bool little = *utf16 == QStringDecoder::Utf16LE;
        if (std::optional<QString> text = strict(QStringDecoder(*utf16), view)) {
            return checked(*text, little ? "UTF-16LE" : "UTF-16BE");
        }
        return {};
    }
    if (std::optional<QString> text = strict(QStringDecoder(QStringDecoder::Utf8), view)) {
        return checked(*text, "UTF-8");
    }
    // ICU knows the code page by this name; EUC-KR text is a part of it.
    if (std::optional<QString> text = strict(QStringDecoder("CP949"), view)) {
        return checked(*text, "CP949");
    }
    return {};
}
