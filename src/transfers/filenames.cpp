#include "filenames.h"

namespace FileNames {

namespace {
bool isForbidden(QChar c)
{
    switch (c.unicode()) {
    case '/':
    case '\\':
    case ':':
    case '?':
    case '%':
    case '*':
    case '|':
    case '"':
    case '<':
    case '>':
        return true;
    default:
        return c.category() == QChar::Other_Control;
    }
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
}  // namespace

QString sanitizedFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const char32_t c : QStringView(name).toUcs4()) {
        // Format characters are invisible: a right-to-left override makes
        // "evil\u202Efdp.exe" read as "evilexe.pdf", so they go entirely.
        if (QChar::category(c) == QChar::Other_Format)
            continue;
        if (c < 0x10000 && isForbidden(QChar(char16_t(c))))  // control characters are all below 0x10000
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(&c, 1);
    }
    qsizetype begin = 0, end = out.size();
    while (begin < end && isSpaceOrTab(out.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(out.at(end - 1)))
        --end;
    return out.mid(begin, end - begin);
}

QString pathExtension(const QString &name)
{
    const QString component = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();  // no dot, or a leading dot (".profile")
    if (component == QLatin1String(".."))
        return QString();
    return component.mid(dot + 1);
}

namespace {
// The longest start of `text` whose UTF-8 takes at most `maxBytes`, never
// splitting a character.
QString utf8Prefix(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const char16_t u = text.at(end).unicode();
        const qsizetype width = pair ? 4 : (u < 0x80 ? 1 : (u < 0x800 ? 2 : 3));
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}
}  // namespace

QString fittedName(const QString &stem, const QString &tail, int maxBytes)
{
    const qsizetype tailBytes = tail.toUtf8().size();
    if (tailBytes >= maxBytes)
        return utf8Prefix(stem + tail, maxBytes);
    if (stem.toUtf8().size() + tailBytes <= maxBytes)
        return stem + tail;
    // A space left at the cut would stand before the extension.
    QString cut = utf8Prefix(stem, maxBytes - tailBytes);
    while (cut.size() > 1 && isSpaceOrTab(cut.back()))
        cut.chop(1);
    return cut + tail;
}

QString downloadFileName(const std::optional<QString> &preferred, const QString &fallback,
                         const std::optional<QUrl> &url)
{
    QString name = (preferred && !preferred->isEmpty()) ? *preferred : fallback;
    name = sanitizedFileName(name);
    // A leading dot would hide the file (and "." and ".." name folders).
    // Dots and spaces go together: removing one can bare the other (". .").
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == QLatin1Char('.') || name.at(start).isSpace()))
        ++start;
    name = name.mid(start).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("download");
    QString ext = pathExtension(name);
    if (!ext.isEmpty()) {
        name.chop(ext.size() + 1);
    } else if (url) {
        // The address is the server's too: its extension is cleaned like a name.
        ext = sanitizedFileName(pathExtension(url->path()));
    }
    return ext.isEmpty() ? fittedName(name, QString()) : fittedName(name, QLatin1Char('.') + ext);
}

}  // namespace FileNames
