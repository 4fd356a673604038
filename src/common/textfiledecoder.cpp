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

}  // namespace

TextFileDecoder::Result TextFileDecoder::decode(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        return {QStringDecoder(QStringDecoder::Utf8).decode(view.sliced(3)), "UTF-8"};
    }
    if (view.startsWith("\xFF\xFE")) {
        return {QStringDecoder(QStringDecoder::Utf16LE).decode(view.sliced(2)), "UTF-16LE"};
    }
    if (view.startsWith("\xFE\xFF")) {
        return {QStringDecoder(QStringDecoder::Utf16BE).decode(view.sliced(2)), "UTF-16BE"};
    }
    if (std::optional<QString> text = strict(QStringDecoder(QStringDecoder::Utf8), view)) {
        return {*text, "UTF-8"};
    }
    // ICU knows the code page by this name; EUC-KR text is a part of it.
    if (std::optional<QString> text = strict(QStringDecoder("CP949"), view)) {
        return {*text, "CP949"};
    }
    return {QStringDecoder(QStringDecoder::Utf8).decode(view), "UTF-8"};
}
