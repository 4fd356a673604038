#include "previewtext.h"

namespace PreviewText {

namespace {

bool isDirectionControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// What a Markdown line can start with to open a container or a heading; a
// backslash before it makes it text.
bool opensBlock(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x21 && u <= 0x7E && !c.isLetterOrNumber() && u != u'\\';
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The length of the container marker at `at` in `line` ("> ", "- ", "12. "
// without the space), or 0 when none starts there.
qsizetype markerAt(QStringView line, qsizetype at)
{
    if (at >= line.size()) {
        return 0;
    }
    const QChar c = line.at(at);
    const auto endsMarker = [&line](qsizetype after) { return after == line.size() || isBlank(line.at(after)); };
    if (c == QLatin1Char('>')) {
        return 1;
    }
    if ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('*')) && endsMarker(at + 1)) {
        return 1;
    }
    qsizetype digits = 0;
    while (at + digits < line.size() && digits < 10 && line.at(at + digits).isDigit()) {
        ++digits;
    }
    if (digits >= 1 && digits <= 9 && at + digits < line.size()
        && (line.at(at + digits) == QLatin1Char('.') || line.at(at + digits) == QLatin1Char(')'))
        && endsMarker(at + digits + 1)) {
        return digits + 1;
    }
    return 0;
}

void appendCappedLine(QString &out, QStringView line)
{
    qsizetype at = 0;
    int column = 0;
    int depth = 0;
    for (;;) {
        // Past the cap, a run of blanks keeps its first: a marker still ends in one.
        for (bool first = true; at < line.size() && isBlank(line.at(at)); ++at, first = false) {
            column += line.at(at) == QLatin1Char('\t') ? 4 - column % 4 : 1;
            if (column <= kMarkdownIndent || first) {
                out.append(line.at(at));
            }
        }
        const qsizetype marker = markerAt(line, at);
        if (marker == 0) {
            break;
        }
        if (++depth > kMarkdownDepth) {
            // Escaped, the marker and all after it are the line's text.
            out.append(QLatin1Char('\\'));
            break;
        }
        out.append(line.sliced(at, marker));
        at += marker;
        column += int(marker);
    }
    out.append(line.sliced(at));
}

}  // namespace

QString shown(const QString &text, bool markdown)
{
    const QString lineBreak = markdown ? QStringLiteral("\n\n") : QStringLiteral("\n");
    QString out;
    out.reserve(text.size() + text.size() / kLineLimit * lineBreak.size());
    qsizetype lineStart = 0;
    qsizetype lastBlank = -1;
    int marks = 0;
    // A piece of a broken Markdown line is text, whatever it starts with: as a
    // paragraph of its own it could open a list nested as deep again.
    bool pieceStarts = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar unit = text.at(i);
        char32_t c = unit.unicode();
        qsizetype units = 1;
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, text.at(i + 1));
            units = 2;
        }
        const QStringView point = QStringView(text).sliced(i, units);
        i += units;
        if (isDirectionControl(c)) {
            continue;
        }
        if (c == u'\n') {
            out.append(unit);
            lineStart = out.size();
            lastBlank = -1;
            marks = 0;
            continue;
        }
        if (isMark(c)) {
            if (++marks > kMarksPerCharacter) {
                continue;
            }
        } else {
            marks = 0;
        }
        if (pieceStarts && opensBlock(unit)) {
            out.append(QLatin1Char('\\'));
        }
        pieceStarts = false;
        out.append(point);
        if (c == u' ' || c == u'\t') {
            lastBlank = out.size();
        }
        if (out.size() - lineStart >= kLineLimit) {
            // At the last space of the line's last tenth, or where the line is.
            const qsizetype at = lastBlank > out.size() - kLineLimit / 10 ? lastBlank : out.size();
            out.insert(at, lineBreak);
            lineStart = at + lineBreak.size();
            lastBlank = -1;
            if (markdown && lineStart < out.size() && opensBlock(out.at(lineStart))) {
                out.insert(lineStart, QLatin1Char('\\'));
            }
            pieceStarts = markdown && lineStart == out.size();
        }
    }
    return out;
}

QString cappedMarkdown(const QString &markdown)
{
    QString out;
    out.reserve(markdown.size() + 64);
    qsizetype start = 0;
    while (start <= markdown.size()) {
        qsizetype end = markdown.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            end = markdown.size();
        }
        appendCappedLine(out, QStringView(markdown).sliced(start, end - start));
        if (end < markdown.size()) {
            out.append(QLatin1Char('\n'));
        }
        start = end + 1;
    }
    return out;
}

}  // namespace PreviewText
