#pragma once

#include "result.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

// Turns a PostgREST answer into records; one record that does not decode
// fails the whole answer.
namespace RecordDecoding {

template<typename T>
Result<T> one(const QJsonValue &value, const char *what)
{
    if (auto record = T::fromJson(value))
        return *record;
    return BackendError::decode(QStringLiteral("unreadable %1").arg(QLatin1String(what)));
}

template<typename T>
Result<QList<T>> list(const QJsonValue &value, const char *what)
{
    if (!value.isArray())
        return BackendError::decode(QStringLiteral("%1 list is not an array").arg(QLatin1String(what)));
    QList<T> out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &item : array) {
        auto record = T::fromJson(item);
        if (!record)
            return BackendError::decode(QStringLiteral("unreadable %1").arg(QLatin1String(what)));
        out.append(std::move(*record));
    }
    return out;
}

} // namespace RecordDecoding
