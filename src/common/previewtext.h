#pragma once

#include <QString>

// A text file's content made safe to lay out in a preview, where a stranger
// chose every character: what is shown says what the file holds, and no
// arrangement of characters can hold the window up while it is laid out.
namespace PreviewText {

// Longest display line, in UTF-16 units: a longer line is shown as several,
// broken at a space near the end where there is one. Laying out one line
// costs more than linearly in its length, and nothing is laid out in parts
// smaller than a line; at this length a line still costs well under a
// millisecond.
constexpr qsizetype kLineLimit = 1000;
// Combining marks kept on one character; more say nothing a reader can see,
// and a letter under thousands of them is a single cluster to shape.
constexpr int kMarksPerCharacter = 8;
// Markdown: containers (lists, quotes) nested deeper than this are shown as
// text, and a line's indentation counts up to this many columns.
constexpr int kMarkdownDepth = 16;
constexpr int kMarkdownIndent = 64;

// `text` as shown: direction embeddings, overrides and isolates removed (as
// in titles, so no text shows reversed or moved), runs of combining marks
// cut to kMarksPerCharacter, lines longer than kLineLimit broken. With
// `markdown`, a broken line is broken into paragraphs (a Markdown line break
// alone would not end the block being laid out).
QString shown(const QString &text, bool markdown = false);

// Markdown source whose nesting is capped: containers past kMarkdownDepth on
// a line are escaped into text, and indentation past kMarkdownIndent columns
// is dropped. Everything else is unchanged.
QString cappedMarkdown(const QString &markdown);

}  // namespace PreviewText
