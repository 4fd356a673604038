/*
 * Keeps session items in a QMap and lets a test make store, retrieve or remove fail by setting the
 * matching optional error. A set error is returned on every call until it is cleared, and the map
 * is left untouched while it is set.
 */
#pragma once

#include "backend/sessionstorage.h"

#include <QMap>

// Session storage in memory, with failures that a test can switch on.
class MemorySessionStorage final : public SessionStorage {
public:
    QMap<QString, QByteArray> items;
    std::optional<KeychainError> failStore, failRetrieve, failRemove;

    QCoro::Task<std::optional<KeychainError>> store(QString key, QByteArray value) override
    {
        if (failStore)
            co_return KeychainError(*failStore);
        items.insert(key, value);
        co_return std::nullopt;
    }
    QCoro::Task<KeychainRead> retrieve(QString key) override
    {
        KeychainRead read;
        // A failing retrieve reports the error with no value, and a missing key gives neither a
        // value nor an error.
        if (failRetrieve)
            read.error = failRetrieve;
        else if (items.contains(key))
            read.value = items.value(key);
        co_return read;
    }
    QCoro::Task<std::optional<KeychainError>> remove(QString key) override
    {
        if (failRemove)
            co_return KeychainError(*failRemove);
        items.remove(key);
        co_return std::nullopt;
    }
};
