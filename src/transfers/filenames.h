#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The names of files going up and coming down: extensions as the platform's
// path rules give them, and the safe name a download is saved under.
namespace FileNames {

// Each of / \ : ? % * | " < > and every control character becomes "_",
// every format character (bidirectional overrides, zero-width joiners) is
// dropped; spaces and tabs are trimmed from both ends.
QString sanitizedFileName(const QString &name);

// The name a download is saved under: the preferred name (else the fallback)
// sanitised and without leading dots (a download is never saved hidden),
// "download" when nothing is left, with the URL's extension added when the
// name has none, and shortened to fit the file system's name limit.
QString downloadFileName(const std::optional<QString> &preferred, const QString &fallback,
                         const std::optional<QUrl> &url);

// Longest file name most Linux file systems take, in bytes.
constexpr int kMaxNameBytes = 255;

// `stem` followed by `tail` (an extension with its dot, a number), with
// `stem` cut at a character boundary so that the whole fits `maxBytes` of
// UTF-8; a tail that does not fit on its own is cut from its end too.
QString fittedName(const QString &stem, const QString &tail, int maxBytes = kMaxNameBytes);

// The extension of the last path component: the text after its last dot;
// none ("") for a leading dot or a trailing dot.
QString pathExtension(const QString &name);

}  // namespace FileNames
