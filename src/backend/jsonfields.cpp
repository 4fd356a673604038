/*
 * Implements the typed reads of JsonFields. Each read looks its key up through present, which
 * treats missing and null alike and fails the record only for a required key. It then checks the
 * JSON type and, on any failure, returns a neutral value: empty, 0, false or nullopt. Failures
 * only accumulate, so a caller reads every member first and checks ok() once.
 */
#include "jsonfields.h"

#include <QJsonArray>

#include <cmath>

void JsonFields::fail(const char *key)
{
    // Only the first failing key is recorded; later failures leave m_failure as it is.
    if (m_ok)
        m_failure = QString::fromLatin1(key);
    m_ok = false;
}

QJsonValue JsonFields::present(const char *key, bool required)
{
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        if (required)
            fail(key);
        return QJsonValue(QJsonValue::Undefined);
    }
    return v;
}

bool JsonFields::isInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Accepts finite, whole numbers within ±2^53, where a double still holds every integer
    // exactly. Thus 3.0 passes, while 1.5 and 1e300 fail.
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 9007199254740992.0;
}

QString JsonFields::requiredString(const char *key)
{
    const QJsonValue v = present(key, true);
    if (v.isUndefined())
        return {};
    if (!v.isString()) {
        fail(key);
        return {};
    }
    return v.toString();
}

std::optional<QString> JsonFields::optionalString(const char *key)
{
    const QJsonValue v = present(key, false);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString()) {
        fail(key);
        return std::nullopt;
    }
    return v.toString();
}

qint64 JsonFields::requiredInteger(const char *key)
{
    const QJsonValue v = present(key, true);
    if (v.isUndefined())
        return 0;
    if (!isInteger(v)) {
        fail(key);
        return 0;
    }
    return v.toInteger();
}

std::optional<qint64> JsonFields::optionalInteger(const char *key)
{
    const QJsonValue v = present(key, false);
    if (v.isUndefined())
        return std::nullopt;
    if (!isInteger(v)) {
        fail(key);
        return std::nullopt;
    }
    return v.toInteger();
}

bool JsonFields::requiredBool(const char *key)
{
    const QJsonValue v = present(key, true);
    if (v.isUndefined())
        return false;
    if (!v.isBool()) {
        fail(key);
        return false;
    }
    return v.toBool();
}

std::optional<bool> JsonFields::optionalBool(const char *key)
{
    const QJsonValue v = present(key, false);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isBool()) {
        fail(key);
        return std::nullopt;
    }
    return v.toBool();
}

QList<qint64> JsonFields::requiredIntegerArray(const char *key)
{
    const QJsonValue v = present(key, true);
    QList<qint64> out;
    if (v.isUndefined())
        return out;
    if (!v.isArray()) {
        fail(key);
        return out;
    }
    for (const QJsonValue &item : v.toArray()) {
        if (!isInteger(item)) {
            fail(key);
            // One bad element fails the whole array and drops the items read so far: [1,"2"] gives
            // an empty list and a failure.
            return {};
        }
        out << item.toInteger();
    }
    return out;
}

std::optional<QStringList> JsonFields::optionalStringArray(const char *key)
{
    const QJsonValue v = present(key, false);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isArray()) {
        fail(key);
        return std::nullopt;
    }
    QStringList out;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString()) {
            fail(key);
            return std::nullopt;
        }
        out << item.toString();
    }
    return out;
}
