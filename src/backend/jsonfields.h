#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Strict member-by-member reading of a JSON object: a required member that is
// missing, null or of the wrong type fails the record; an optional member may
// be missing or null (absent) but not of the wrong type.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject &object) : m_o(object) { }

    bool ok() const { return m_ok; }
    QString failure() const { return m_failure; }

    QString requiredString(const char *key);
    std::optional<QString> optionalString(const char *key);
    qint64 requiredInteger(const char *key);
    std::optional<qint64> optionalInteger(const char *key);
    bool requiredBool(const char *key);
    std::optional<bool> optionalBool(const char *key);
    QList<qint64> requiredIntegerArray(const char *key);
    std::optional<QStringList> optionalStringArray(const char *key);

    // Marks the record failed from outside (a nested member that did not decode).
    void fail(const char *key);

private:
    QJsonValue present(const char *key, bool required);
    static bool isInteger(const QJsonValue &v);

    QJsonObject m_o;
    bool m_ok = true;
    QString m_failure;
};

// Writing helpers that leave absent optionals out entirely (no JSON null).
namespace JsonWrite {
inline void optional(QJsonObject &o, const char *key, const std::optional<QString> &v)
{
    if (v)
        o.insert(QLatin1String(key), *v);
}
inline void optional(QJsonObject &o, const char *key, const std::optional<qint64> &v)
{
    if (v)
        o.insert(QLatin1String(key), *v);
}
}  // namespace JsonWrite
