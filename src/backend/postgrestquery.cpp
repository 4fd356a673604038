/*
 * Builds a PostgREST query string from an ordered list of key/value parameters. Filters become
 * column=op.value pairs, and queryString percent-encodes each pair and joins them. Repeated keys
 * stay separate pairs, except order, whose terms are merged into one parameter.
 */
#include "postgrestquery.h"

#include <QUrl>

PostgrestQuery &PostgrestQuery::param(const QString &key, const QString &value)
{
    m_params.append({key, value});
    return *this;
}

PostgrestQuery &PostgrestQuery::filter(const QString &column, const QString &op, const QString &value)
{
    return param(column, op + QLatin1Char('.') + value);
}

PostgrestQuery &PostgrestQuery::in(const QString &column, const QStringList &values)
{
    QStringList quoted;
    for (QString v : values) {
        // Values holding PostgREST's reserved characters are double-quoted.
        if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('(')) || v.contains(QLatin1Char(')'))
            || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\\'))) {
            // Backslashes are doubled before quotes are escaped, so the backslashes added for
            // quotes are not doubled again: a"b becomes "a\"b".
            v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
            v = QLatin1Char('"') + v + QLatin1Char('"');
        }
        quoted << v;
    }
    return filter(column, QStringLiteral("in"), QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
}

PostgrestQuery &PostgrestQuery::order(const QString &column, bool ascending, bool nullsLast)
{
    const QString term = column + (ascending ? QLatin1String(".asc") : QLatin1String(".desc"))
        + (nullsLast ? QLatin1String(".nullslast") : QLatin1String(".nullsfirst"));
    // A second order call extends the first: ("a", asc, nullslast) then ("b", desc, nullsfirst)
    // gives order=a.asc.nullslast,b.desc.nullsfirst.
    for (auto &p : m_params) {
        if (p.first == QLatin1String("order")) {
            p.second += QLatin1Char(',') + term;
            return *this;
        }
    }
    return param(QStringLiteral("order"), term);
}

QString PostgrestQuery::queryString() const
{
    QStringList parts;
    for (const auto &[key, value] : m_params)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}
