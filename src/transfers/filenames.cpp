#include "filenames.h"

namespace FileNames {

namespace {
bool isForbidden(QChar c)
{
    switch (c.unicode()) {
    case '/': case '\\': case ':': case '?': case '%': case '*': case '|': case '"': case '<': case '>':
        return true;
    default:
        return c.category() == QChar::Other_Control;
    }
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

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

QString downloadFileName(const std::optional<QString> &preferred, const QString &fallback,
                         const std::optional<QUrl> &url)
{
    QString name = (preferred && !preferred->isEmpty()) ? *preferred : fallback;
    name = sanitizedFileName(name);
    // "." and ".." name the folder itself and the one above it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("download");
    if (!pathExtension(name).isEmpty())
        return name;
    if (url) {
        // The address is the server's too: its extension is cleaned like a name.
        const QString ext = sanitizedFileName(pathExtension(url->path()));
        if (!ext.isEmpty())
            return name + QLatin1Char('.') + ext;
    }
    return name;
}

} // namespace FileNames
