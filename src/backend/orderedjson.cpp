#include "orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// QJsonDocument writes only arrays and objects: a one-element array gives the
// compact text of any value between its brackets.
QByteArray encode(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}
}  // namespace

OrderedJson &OrderedJson::add(const QString &key, const QJsonValue &value)
{
    m_members.append({key, encode(value)});
    return *this;
}

OrderedJson &OrderedJson::add(const QString &key, const OrderedJson &nested)
{
    m_members.append({key, nested.bytes()});
    return *this;
}

QByteArray OrderedJson::bytes() const
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += encode(QJsonValue(m_members[i].first));
        out += ':';
        out += m_members[i].second;
    }
    out += '}';
    return out;
}
