#pragma once

#include <QString>

// Text from the server or the user (titles, names, file names) made safe to
// lay out: a title can neither disguise itself with direction controls
// ("evil\u202Efdp.exe" showing as "evilexe.pdf"), nor show control
// characters as boxes, nor cost a layout of a megabyte.
namespace DisplayText {

// The most of a title the views lay out, in UTF-16 units: more than any
// window shows at once, and little enough that eliding it costs nothing.
constexpr qsizetype kTitleLimit = 1024;

// `text` as a line to show: direction embeddings, overrides and isolates
// (U+202A–U+202E, U+2066–U+2069) removed, line and paragraph breaks and tabs
// shown as spaces, other control characters dropped, and cut to at most
// `limit` units (never inside a character) with "…" added when cut.
QString line(const QString &text, qsizetype limit = kTitleLimit);

// The start of `text`: at most `limit` UTF-16 units, never cutting a
// character (grapheme) in half, found without reading the rest of `text`.
QString head(const QString &text, qsizetype limit);

// `text` between U+2068 and U+2069, so that text placed beside it keeps its
// own order whatever direction `text` has. For a display line joined with
// other words; a line shown alone is its own paragraph already.
QString isolated(const QString &text);

}  // namespace DisplayText
