#pragma once

#include "result.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

// Turns a PostgREST answer into records; one record that does not decode
// fails the whole answer.
namespace RecordDecoding {

template<typename T> Result<T> one(const QJsonValue &value)
{
    if (auto record = T::fromJson(value))
        return *record;
    return BackendError::decode();
}

template<typename T> Result<QList<T>> list(const QJsonValue &value)
{
    if (!value.isArray())
        return BackendError::decode();
    QList<T> out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &item : array) {
        auto record = T::fromJson(item);
        if (!record)
            return BackendError::decode();
        out.append(std::move(*record));
    }
    return out;
}

}  // namespace RecordDecoding
