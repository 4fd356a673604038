#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// The one timestamp convention of the backend rows: written in UTC with whole
// seconds and "Z"; read in every form the services send.
namespace Timestamp {

// 2026-12-11T10:25:18Z
QString format(const QDateTime &instant);

// Reads "Z" or a ±hh:mm offset with 0 to 9 fractional digits
// (PostgREST 2026-12-11T10:25:18.123456+00:00, auth …Z with microseconds,
// storage …Z with milliseconds). Anything else, a bare date included, is absent.
std::optional<QDateTime> parse(QStringView text);
// The same reading as milliseconds since the epoch, for sort keys.
std::optional<qint64> parseMSecs(QStringView text);

}  // namespace Timestamp
