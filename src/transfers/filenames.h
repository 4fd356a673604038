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
// sanitised, "download" when nothing (or only "." or "..") is left, with the URL's extension added
// when the name has none.
QString downloadFileName(const std::optional<QString> &preferred, const QString &fallback,
                         const std::optional<QUrl> &url);

// The extension of the last path component: the text after its last dot;
// none ("") for a leading dot or a trailing dot.
QString pathExtension(const QString &name);

} // namespace FileNames
