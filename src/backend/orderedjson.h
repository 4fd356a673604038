#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object written with its members in the order they were added
// (QJsonObject sorts them). Request bodies are built with it so that what
// goes on the wire reads like its definition; a null value is written as null.
class OrderedJson {
public:
    OrderedJson &add(const QString &key, const QJsonValue &value);
    OrderedJson &add(const QString &key, const OrderedJson &nested);
    QByteArray bytes() const;

private:
    QList<QPair<QString, QByteArray>> m_members;
};
