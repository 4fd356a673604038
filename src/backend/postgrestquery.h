#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A PostgREST request target: the table (or function) and its query string,
// in that interface's published syntax.
class PostgrestQuery {
public:
    explicit PostgrestQuery(QString table) : m_table(std::move(table)) { }

    PostgrestQuery &select(const QString &columns) { return param(QStringLiteral("select"), columns); }
    PostgrestQuery &eq(const QString &column, const QString &value)
    {
        return filter(column, QStringLiteral("eq"), value);
    }
    PostgrestQuery &gt(const QString &column, const QString &value)
    {
        return filter(column, QStringLiteral("gt"), value);
    }
    PostgrestQuery &is(const QString &column, const QString &value)
    {
        return filter(column, QStringLiteral("is"), value);
    }
    PostgrestQuery &in(const QString &column, const QStringList &values);
    // `op` may carry the "not." prefix.
    PostgrestQuery &filter(const QString &column, const QString &op, const QString &value);
    PostgrestQuery &order(const QString &column, bool ascending, bool nullsLast);
    PostgrestQuery &limit(int count) { return param(QStringLiteral("limit"), QString::number(count)); }

    QString table() const { return m_table; }
    const QList<QPair<QString, QString>> &params() const { return m_params; }

    // key=value pairs joined by "&", every reserved character percent-encoded
    // ("+" included, which PostgREST would read as a space).
    QString queryString() const;

private:
    PostgrestQuery &param(const QString &key, const QString &value);

    QString m_table;
    QList<QPair<QString, QString>> m_params;
};
