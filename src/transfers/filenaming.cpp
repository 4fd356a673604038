/*
 * Splits a name's last path component at its last dot, and builds the numbered variants tried when
 * a download's name is taken.
 */
#include "filenaming.h"

namespace FileNaming {

QString pathExtension(const QString &fileName)
{
    const QString last = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == last.size() - 1)
        return {};
    return last.mid(dot + 1);
}

QString withoutExtension(const QString &fileName)
{
    const QString ext = pathExtension(fileName);
    // The extra 1 drops the dot: "a.tar.gz" gives the extension "gz" and keeps "a.tar".
    return ext.isEmpty() ? fileName : fileName.left(fileName.size() - ext.size() - 1);
}

QString numberedName(const QString &fileName, int n)
{
    if (n <= 1)
        return fileName;
    const QString ext = pathExtension(fileName);
    QString name = withoutExtension(fileName) + QStringLiteral(" (%1)").arg(n);
    if (!ext.isEmpty())
        name += QLatin1Char('.') + ext;
    return name;
}

} // namespace FileNaming
