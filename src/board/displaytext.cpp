#include "displaytext.h"

#include "nodeformatting.h"

namespace DisplayText {

namespace {

bool isDirectionControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isBreak(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A grapheme that the boundary search could take for longer than this is
// cut at its start, as a character that does not fit.
constexpr qsizetype kLongestGrapheme = 64;

}  // namespace

QString line(const QString &text, qsizetype limit)
{
    // Only the start is looked at: the cleaning and the grapheme search cost
    // the same for a title of a megabyte as for one that fits.
    const QStringView start = QStringView(text).left(limit + kLongestGrapheme);
    QString out;
    out.reserve(start.size());
    for (const QChar ch : start) {
        const char16_t c = ch.unicode();
        if (isDirectionControl(c)) {
            continue;
        }
        if (isBreak(c)) {
            out.append(QLatin1Char(' '));
        } else if (!isControl(c)) {
            out.append(ch);
        }
    }
    const bool cut = start.size() < text.size() || out.size() > limit;
    if (!cut) {
        return out;
    }
    return head(out, limit - 1) + QChar(0x2026);
}

QString head(const QString &text, qsizetype limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // The grapheme search reads its whole string: give it only the start.
    return NodeFormatting::truncatedUTF16(text.left(limit + kLongestGrapheme), limit);
}

QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

}  // namespace DisplayText
