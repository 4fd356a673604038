#include "cardrowsdecoder.h"

#include "backend/recorddecoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtAlgorithms>
#include <QtEndian>

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CardRowsDecoder {

namespace {

// A strict, allocation-light JSON reader over the answer's bytes. Every
// method returns false when the input is anything it does not read with
// certainty; the caller then falls back to QJsonDocument.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : p(bytes.constData()), end(bytes.constData() + bytes.size()) {}

    bool cards(QList<CardDTO> &out)
    {
        out.reserve(qsizetype(end - p) / 512 + 1);
        skipSpace();
        if (!consume('['))
            return false;
        skipSpace();
        if (consume(']'))
            return atEnd();
        for (;;) {
            // Read in place: a card is large, and a board has thousands.
            if (!this->card(out.emplace_back()))
                return false;
            skipSpace();
            if (consume(','))
                continue;
            if (consume(']'))
                return atEnd();
            return false;
        }
    }

private:
    enum Key : quint32 {
        Id = 1u << 0, BoardId = 1u << 1, Type = 1u << 2, Title = 1u << 3, Content = 1u << 4, FileUrl = 1u << 5,
        ThumbnailUrl = 1u << 6, FileSize = 1u << 7, FileType = 1u << 8, ExpiresAt = 1u << 9, IsActive = 1u << 10,
        ArchivedAt = 1u << 11, PermanentDeleteAt = 1u << 12, ReactivationCount = 1u << 13,
        LastReactivatedAt = 1u << 14, AutoExpired = 1u << 15, CreatedAt = 1u << 16, UpdatedAt = 1u << 17,
        Unknown = 0
    };
    static constexpr quint32 kRequired = Id | BoardId | Type | Title | ExpiresAt | IsActive | ReactivationCount
        | AutoExpired;

    // `a` and `b` have the same first N bytes; compared a word at a time,
    // unrolled for the known N (a call to memcmp costs more than the names).
    template <size_t N>
    static bool sameBytes(const char *a, const char *b)
    {
        size_t i = 0;
        for (; i + 8 <= N; i += 8) {
            quint64 x, y;
            memcpy(&x, a + i, 8);
            memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        for (; i < N; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    static Key keyOf(const char *k, qsizetype n)
    {
        // The name's length is known here, so the comparison is made inline.
        const auto is = [k, n]<size_t N>(const char (&name)[N]) {
            return qsizetype(N - 1) == n && sameBytes<N - 1>(k, name);
        };
        switch (n) {
        case 2: return is("id") ? Id : Unknown;
        case 4: return is("type") ? Type : Unknown;
        case 5: return is("title") ? Title : Unknown;
        case 7: return is("content") ? Content : Unknown;
        case 8: return is("board_id") ? BoardId : is("file_url") ? FileUrl : Unknown;
        case 9: return is("file_size") ? FileSize : is("file_type") ? FileType : is("is_active") ? IsActive : Unknown;
        case 10: return is("expires_at") ? ExpiresAt : is("created_at") ? CreatedAt : is("updated_at") ? UpdatedAt : Unknown;
        case 11: return is("archived_at") ? ArchivedAt : Unknown;
        case 13: return is("thumbnail_url") ? ThumbnailUrl : Unknown;
        case 18: return is("reactivation_count") ? ReactivationCount : Unknown;
        case 19: return is("permanent_delete_at") ? PermanentDeleteAt : is("last_reactivated_at") ? LastReactivatedAt : Unknown;
        case 29: return is("auto_expired_due_to_downgrade") ? AutoExpired : Unknown;
        default: return Unknown;
        }
    }

    bool card(CardDTO &c)
    {
        skipSpace();
        if (!consume('{'))
            return false;
        quint32 seen = 0;
        skipSpace();
        if (consume('}'))
            return false;  // no members: required ones missing
        for (int index = 0;; ++index) {
            skipSpace();
            const char *k = nullptr;
            qsizetype kn = 0;
            Key key = Unknown;
            bool colonRead = false;
            if (!expectedName(index, k, kn, key, colonRead)) {
                if (!rawKey(k, kn))
                    return false;
                key = keyOf(k, kn);
                remember(index, k, kn, key);
            }
            if (!colonRead) {
                skipSpace();
                if (!consume(':'))
                    return false;
            }
            skipSpace();
            if (key != Unknown) {
                if (seen & key)
                    return false;  // a duplicate member: the usual reading decides
                seen |= key;
            }
            bool ok = true;
            switch (key) {
            case Id: ok = requiredString(c.id); break;
            case BoardId: ok = sharedString(c.boardId, m_boardIds); break;
            case Type: ok = sharedString(c.type, m_types); break;
            case Title: ok = sharedString(c.title, m_names); break;
            case Content: ok = content(c.content); break;
            case FileUrl: ok = optionalString(c.fileUrl); break;
            case ThumbnailUrl: ok = optionalString(c.thumbnailUrl); break;
            case FileSize: ok = optionalInteger(c.fileSize); break;
            case FileType: ok = optionalShared(c.fileType, m_fileTypes); break;
            case ExpiresAt: ok = sharedString(c.expiresAt, m_expiries); break;
            case IsActive: ok = boolean(c.isActive); break;
            case ArchivedAt: ok = optionalShared(c.archivedAt, m_archivals); break;
            case PermanentDeleteAt: ok = optionalShared(c.permanentDeleteAt, m_purges); break;
            case ReactivationCount: ok = integer(c.reactivationCount); break;
            case LastReactivatedAt: ok = optionalShared(c.lastReactivatedAt, m_reactivations); break;
            case AutoExpired: ok = boolean(c.autoExpiredDueToDowngrade); break;
            case CreatedAt: ok = optionalShared(c.createdAt, m_creations); break;
            // Unchanged since it was made, or changed with others.
            case UpdatedAt: ok = optionalShared(c.updatedAt, m_updates, &m_creations); break;
            case Unknown: ok = skipUnknown(index); break;
            }
            if (!ok)
                return false;
            skipSpace();
            if (consume(','))
                continue;
            if (consume('}'))
                return (seen & kRequired) == kRequired;
            return false;
        }
    }

    // The member names of the card before, in their order, each as the
    // little-endian words of its bytes, closing quote and (when it follows at
    // once) colon. The services send every card's members in one order, so
    // the name at each place is mostly known before it is read, and is then
    // recognised by a few word comparisons. A name that differs is read and
    // looked up as usual.
    struct ExpectedName {
        std::array<quint64, 4> words{};
        quint64 lastMask = 0;
        int wordCount = 0;
        qsizetype size = 0;
        Key key = Unknown;
        bool withColon = false;  // the words end with the colon after the name
        // For a member the client does not read: the bytes of its value in
        // the card before, when that value was an object, array or string.
        const char *value = nullptr;
        qsizetype valueSize = 0;
    };

    // Skips the value of a member the client does not read. The same bytes
    // as the value of the card before form the same complete value (an
    // object, array or string ends at its own closing byte), so they are
    // passed over at once; anything else is read through.
    bool skipUnknown(int index)
    {
        ExpectedName *expected = index < m_expectedCount ? &m_expected[size_t(index)] : nullptr;
        if (expected && expected->valueSize > 0 && end - p >= expected->valueSize
            && memcmp(p, expected->value, size_t(expected->valueSize)) == 0) {
            p += expected->valueSize;
            return true;
        }
        const char *start = p;
        if (!skipValue(0))
            return false;
        if (expected && (*start == '{' || *start == '[' || *start == '"')) {
            expected->value = start;
            expected->valueSize = p - start;
        }
        return true;
    }

    bool expectedName(int index, const char *&k, qsizetype &kn, Key &key, bool &colonRead)
    {
        if (index >= m_expectedCount || end - p < 34 || *p != '"')
            return false;
        const ExpectedName &expected = m_expected[size_t(index)];
        const char *name = p + 1;
        for (int w = 0; w < expected.wordCount; ++w) {
            const quint64 word = qFromLittleEndian(qFromUnaligned<quint64>(name + 8 * w));
            const quint64 mask = w + 1 == expected.wordCount ? expected.lastMask : ~quint64(0);
            if ((word & mask) != expected.words[size_t(w)])
                return false;
        }
        k = name;
        kn = expected.size;
        key = expected.key;
        colonRead = expected.withColon;
        p = name + expected.size + (expected.withColon ? 2 : 1);
        return true;
    }

    // Remembers the name `k` (already read, its closing quote at k[kn]) as
    // the one expected at member `index` of the next card.
    void remember(int index, const char *k, qsizetype kn, Key key)
    {
        // The colon too, when it follows at once (as the services send it).
        const bool withColon = end - k > kn + 1 && k[kn + 1] == ':';
        const qsizetype total = kn + (withColon ? 2 : 1);
        if (index >= int(m_expected.size()) || total > 32)
            return;
        ExpectedName expected;
        expected.size = kn;
        expected.key = key;
        expected.withColon = withColon;
        expected.wordCount = int((total + 7) / 8);
        for (qsizetype i = 0; i < total; ++i)
            expected.words[size_t(i / 8)] |= quint64(uchar(k[i])) << (8 * (i % 8));
        const qsizetype inLast = total - 8 * (expected.wordCount - 1);
        expected.lastMask = inLast == 8 ? ~quint64(0) : (quint64(1) << (8 * inLast)) - 1;
        m_expected[size_t(index)] = expected;
        m_expectedCount = std::max(m_expectedCount, index + 1);
    }

    bool content(std::optional<CardContent> &out)
    {
        if (literal("null"))
            return true;  // absent
        if (p < end && *p == '"') {
            CardContent c;
            QString text;
            if (!string(&text))
                return false;
            c.text = std::move(text);
            out = std::move(c);
            return true;
        }
        if (!consume('{'))
            return false;
        CardContent c;
        quint32 seen = 0;
        skipSpace();
        if (!consume('}')) {
            for (;;) {
                skipSpace();
                const char *k = nullptr;
                qsizetype kn = 0;
                if (!rawKey(k, kn))
                    return false;
                skipSpace();
                if (!consume(':'))
                    return false;
                skipSpace();
                std::optional<QString> *field = nullptr;
                Shared *slot = nullptr;  // the file name mostly repeats the title, and so on
                quint32 bit = 0;
                if (kn == 4 && memcmp(k, "text", 4) == 0)
                    field = &c.text, bit = 1;
                else if (kn == 8 && memcmp(k, "fileName", 8) == 0)
                    field = &c.fileName, slot = &m_names, bit = 2;
                else if (kn == 8 && memcmp(k, "fileType", 8) == 0)
                    field = &c.fileType, slot = &m_fileTypes, bit = 4;
                else if (kn == 4 && memcmp(k, "memo", 4) == 0)
                    field = &c.memo, slot = &m_memos, bit = 8;
                if (field) {
                    if (seen & bit)
                        return false;
                    seen |= bit;
                    if (!(slot ? optionalShared(*field, *slot) : optionalString(*field)))
                        return false;
                } else if (!skipValue(1)) {
                    return false;
                }
                skipSpace();
                if (consume(','))
                    continue;
                if (consume('}'))
                    break;
                return false;
            }
        }
        out = std::move(c);
        return true;
    }

    bool requiredString(QString &out) { return p < end && *p == '"' && string(&out); }

    // The last few values read into one kind of member, each with the span
    // of the answer's bytes it was read from. Values that repeat from card to
    // card (the board id, the type, the MIME type, a maintenance pass's
    // archive time, a file name that is also the title) then share one
    // string instead of each making its own. `ways` values are kept, the
    // oldest giving way: a board mixes a few types and MIME types.
    struct Shared {
        explicit Shared(int ways = 1) : ways(ways) {}
        struct Entry {
            const char *raw = nullptr;
            qsizetype size = -1;
            QString value;
        };
        const QString *find(const char *raw, qsizetype size) const
        {
            for (int i = 0; i < ways; ++i) {
                const Entry &entry = entries[size_t(i)];
                if (entry.size == size && memcmp(raw, entry.raw, size_t(size)) == 0)
                    return &entry.value;
            }
            return nullptr;
        }
        void keep(const char *raw, qsizetype size, const QString &value)
        {
            entries[size_t(next)] = {raw, size, value};
            next = (next + 1) % ways;
        }
        std::array<Entry, 4> entries;
        int ways;
        int next = 0;
    };
    bool sharedString(QString &out, Shared &last, Shared *other = nullptr)
    {
        if (p >= end || *p != '"')
            return false;
        const char *start = p + 1;
        bool nonAscii = false;
        const char *q = plainRun(start, end, nonAscii);
        if (q >= end || *q != '"')
            return string(&out);  // escapes, or a fault: read in full
        const qsizetype n = q - start;
        const QString *known = last.find(start, n);
        if (!known && other)
            known = other->find(start, n);
        if (known) {
            out = *known;
        } else {
            if (!text(start, n, nonAscii, &out))
                return false;
            last.keep(start, n, out);
        }
        p = q + 1;
        return true;
    }

    bool optionalShared(std::optional<QString> &out, Shared &last, Shared *other = nullptr)
    {
        if (literal("null")) {
            out.reset();
            return true;
        }
        QString s;
        if (!sharedString(s, last, other))
            return false;
        out = std::move(s);
        return true;
    }

    bool optionalString(std::optional<QString> &out)
    {
        if (literal("null")) {
            out.reset();
            return true;
        }
        QString s;
        if (!requiredString(s))
            return false;
        out = std::move(s);
        return true;
    }

    bool boolean(bool &out)
    {
        if (literal("true"))
            return out = true, true;
        if (literal("false"))
            return out = false, true;
        return false;
    }

    // A plain JSON integer of at most 15 digits (well inside the 2^53 that
    // the usual reading accepts); anything else is left to it.
    bool integer(qint64 &out)
    {
        const char *q = p;
        const bool negative = q < end && *q == '-';
        if (negative)
            ++q;
        const char *digitsStart = q;
        qint64 v = 0;
        while (q < end && *q >= '0' && *q <= '9') {
            v = v * 10 + (*q - '0');
            ++q;
        }
        const qsizetype count = q - digitsStart;
        if (count < 1 || count > 15 || (count > 1 && *digitsStart == '0'))
            return false;
        if (q < end && (*q == '.' || *q == 'e' || *q == 'E'))
            return false;
        out = negative ? -v : v;
        p = q;
        return true;
    }

    bool optionalInteger(std::optional<qint64> &out)
    {
        if (literal("null")) {
            out.reset();
            return true;
        }
        qint64 v = 0;
        if (!integer(v))
            return false;
        out = v;
        return true;
    }

    // A member name without escapes, as raw bytes.
    bool rawKey(const char *&k, qsizetype &n)
    {
        if (!consume('"'))
            return false;
        k = p;
        bool nonAscii = false;
        p = plainRun(p, end, nonAscii);
        if (p >= end || *p != '"')
            return false;
        n = p - k;
        ++p;
        return !nonAscii || QByteArrayView(k, n).isValidUtf8();
    }

    // A string value: runs of plain UTF-8 converted at once, escapes decoded.
    // Without `out` the string is only checked.
    bool string(QString *out)
    {
        if (!consume('"'))
            return false;
        const char *start = p;
        bool nonAscii = false;
        p = plainRun(p, end, nonAscii);
        if (p >= end)
            return false;
        if (*p == '"') {
            if (!text(start, p - start, nonAscii, out))
                return false;
            ++p;
            return true;
        }
        // With escapes: piece by piece.
        QString result;
        QString piece;
        for (;;) {
            if (!text(start, p - start, nonAscii, &piece))
                return false;
            result += piece;
            if (p >= end || uchar(*p) < 0x20)
                return false;
            if (*p == '"') {
                ++p;
                if (out)
                    *out = std::move(result);
                return true;
            }
            ++p;  // the backslash
            if (p >= end)
                return false;
            switch (*p++) {
            case '"': result += u'"'; break;
            case '\\': result += u'\\'; break;
            case '/': result += u'/'; break;
            case 'b': result += u'\b'; break;
            case 'f': result += u'\f'; break;
            case 'n': result += u'\n'; break;
            case 'r': result += u'\r'; break;
            case 't': result += u'\t'; break;
            case 'u': {
                char16_t unit = 0;
                if (!hex4(unit))
                    return false;
                if (QChar::isHighSurrogate(unit)) {
                    char16_t low = 0;
                    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                        return false;  // a lone surrogate: left to the usual reading
                    p += 2;
                    if (!hex4(low) || !QChar::isLowSurrogate(low))
                        return false;
                    result += QChar(unit);
                    result += QChar(low);
                } else if (QChar::isLowSurrogate(unit)) {
                    return false;
                } else {
                    result += QChar(unit);
                }
                break;
            }
            default:
                return false;
            }
            start = p;
            nonAscii = false;
            p = plainRun(p, end, nonAscii);
        }
    }

    // The end of the run of plain string bytes from `from`: the first quote,
    // backslash or control byte, or `to`. Sets `nonAscii` when a byte of the
    // run has its top bit set. Eight bytes at a time: the long texts and
    // URLs of a board are most of its answer.
    static const char *plainRun(const char *from, const char *to, bool &nonAscii)
    {
#if defined(__SSE2__)
        // Sixteen bytes at a time where the machine has SSE2 (every x86-64).
        const __m128i quotes = _mm_set1_epi8('"');
        const __m128i backslashes = _mm_set1_epi8('\\');
        const __m128i lastControl = _mm_set1_epi8(0x1F);
        while (to - from >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
            const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);  // <= 0x1F
            const unsigned stop = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)), control)));
            const unsigned high = unsigned(_mm_movemask_epi8(bytes));
            if (stop) {
                const unsigned offset = qCountTrailingZeroBits(stop);
                nonAscii = nonAscii || (high & ((1u << offset) - 1));
                return from + offset;
            }
            nonAscii = nonAscii || high;
            from += 16;
        }
#endif
        constexpr quint64 ones = 0x0101010101010101ull;
        constexpr quint64 tops = 0x8080808080808080ull;
        quint64 seen = 0;
        while (to - from >= 8) {
            // Byte i of the word is byte i of the text, whatever the machine.
            const quint64 w = qFromLittleEndian(qFromUnaligned<quint64>(from));
            const quint64 quote = w ^ (ones * '"');
            const quint64 backslash = w ^ (ones * '\\');
            // The top bit of a byte is set where it is zero in `quote` or
            // `backslash`, or below 0x20 in `w`. Borrows can mark bytes after
            // the first such byte too, never one before it, so the lowest
            // mark is exact.
            const quint64 stop = (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((w - ones * 0x20) & ~w))
                & tops;
            if (stop) {
                const int offset = qCountTrailingZeroBits(stop) / 8;
                seen |= w & ((quint64(1) << (8 * offset)) - 1);
                from += offset;
                nonAscii = nonAscii || (seen & tops);
                return from;
            }
            seen |= w;
            from += 8;
        }
        uchar high = (seen & tops) ? 0x80 : 0;
        while (from < to && *from != '"' && *from != '\\' && uchar(*from) >= 0x20)
            high |= uchar(*from++);
        nonAscii = nonAscii || high >= 0x80;
        return from;
    }

    bool hex4(char16_t &out)
    {
        if (end - p < 4)
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        out = char16_t(v);
        return true;
    }

    // Plain string bytes as text: Latin-1 when all ASCII, else checked and
    // converted in one pass (the usual reading refuses malformed UTF-8, so
    // this does too). Without `out` they are only checked.
    bool text(const char *s, qsizetype n, bool nonAscii, QString *out)
    {
        if (!nonAscii) {
            if (out)
                *out = QString::fromLatin1(s, n);
            return true;
        }
        if (qsizetype(m_units.size()) < n)
            m_units.resize(size_t(n));
        const qsizetype units = utf16From(reinterpret_cast<const uchar *>(s), n, m_units.data());
        if (units < 0)
            return false;
        if (out)
            *out = QString(reinterpret_cast<const QChar *>(m_units.data()), units);
        return true;
    }

    // Well-formed UTF-8 (no overlong forms, surrogates or code points past
    // U+10FFFF) as UTF-16 into `to`, which holds at least `n` units; the
    // number of units, or -1 for malformed input.
    static qsizetype utf16From(const uchar *s, qsizetype n, char16_t *to)
    {
        const uchar *const e = s + n;
        char16_t *d = to;
        const auto tail = [](uchar b) { return (b & 0xC0) == 0x80; };
        while (s < e) {
            const uchar b = *s;
            if (b < 0x80) {
                *d++ = b;
                ++s;
            } else if (b < 0xC2) {
                return -1;
            } else if (b < 0xE0) {
                if (e - s < 2 || !tail(s[1]))
                    return -1;
                *d++ = char16_t(((b & 0x1F) << 6) | (s[1] & 0x3F));
                s += 2;
            } else if (b < 0xF0) {
                if (e - s < 3 || !tail(s[1]) || !tail(s[2]) || (b == 0xE0 && s[1] < 0xA0) || (b == 0xED && s[1] >= 0xA0))
                    return -1;
                *d++ = char16_t(((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
                s += 3;
            } else if (b < 0xF5) {
                if (e - s < 4 || !tail(s[1]) || !tail(s[2]) || !tail(s[3]) || (b == 0xF0 && s[1] < 0x90)
                    || (b == 0xF4 && s[1] >= 0x90))
                    return -1;
                const char32_t c = (char32_t(b & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6)
                    | char32_t(s[3] & 0x3F);
                *d++ = QChar::highSurrogate(c);
                *d++ = QChar::lowSurrogate(c);
                s += 4;
            } else {
                return -1;
            }
        }
        return d - to;
    }

    // Skips a string: a plain ASCII one at once, any other read in full.
    bool skipString()
    {
        bool nonAscii = false;
        const char *q = plainRun(p + 1, end, nonAscii);
        if (q < end && *q == '"' && !nonAscii) {
            p = q + 1;
            return true;
        }
        return string(nullptr);
    }

    // Skips any JSON value, checking its syntax as it goes.
    bool skipValue(int depth)
    {
        if (depth > 64 || p >= end)
            return false;
        switch (*p) {
        case '"': return skipString();
        case '{': {
            ++p;
            skipSpace();
            if (consume('}'))
                return true;
            for (;;) {
                skipSpace();
                if (p >= end || *p != '"' || !skipString())
                    return false;
                skipSpace();
                if (!consume(':'))
                    return false;
                skipSpace();
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (consume(','))
                    continue;
                return consume('}');
            }
        }
        case '[': {
            ++p;
            skipSpace();
            if (consume(']'))
                return true;
            for (;;) {
                skipSpace();
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (consume(','))
                    continue;
                return consume(']');
            }
        }
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    // A JSON number whose value is not needed: plain or with a fraction, at
    // most 15 digits each side; exponents and longer ones (which the usual
    // reading might refuse as out of range) are left to it.
    bool number()
    {
        const char *q = p;
        if (q < end && *q == '-')
            ++q;
        if (q >= end || *q < '0' || *q > '9')
            return false;
        const char *whole = q;
        if (*q == '0')
            ++q;
        else
            while (q < end && *q >= '0' && *q <= '9')
                ++q;
        if (q - whole > 15)
            return false;
        if (q < end && *q == '.') {
            ++q;
            const char *f = q;
            while (q < end && *q >= '0' && *q <= '9')
                ++q;
            if (q == f || q - f > 15)
                return false;
        }
        if (q < end && (*q == 'e' || *q == 'E' || (*q >= '0' && *q <= '9')))
            return false;
        p = q;
        return true;
    }

    bool literal(const char *word)
    {
        const qsizetype n = qsizetype(qstrlen(word));
        if (end - p < n || memcmp(p, word, size_t(n)) != 0)
            return false;
        p += n;
        return true;
    }

    bool consume(char c)
    {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        // The services send no white space between tokens: one test for that.
        while (p < end && uchar(*p) <= ' ' && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }

    bool atEnd()
    {
        skipSpace();
        return p == end;
    }

    const char *p;
    const char *end;
    Shared m_boardIds{1}, m_types{2}, m_fileTypes{4}, m_names{1}, m_memos{2}, m_expiries{2}, m_archivals{2},
        m_purges{2}, m_reactivations{1}, m_creations{1}, m_updates{2};
    std::vector<char16_t> m_units;  // room for the converted text of one string
    std::array<ExpectedName, 24> m_expected;
    int m_expectedCount = 0;
};

} // namespace

std::optional<QList<CardDTO>> decodeFast(const QByteArray &json)
{
    QList<CardDTO> cards;
    Reader reader(json);
    if (!reader.cards(cards))
        return std::nullopt;
    return cards;
}

Result<QList<CardDTO>> decodeWithDocument(const QByteArray &json)
{
    // As the client reads any answer: empty is null, a bare value is wrapped.
    if (json.trimmed().isEmpty())
        return RecordDecoding::list<CardDTO>(QJsonValue(), "card");
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]", &err);
    if (err.error != QJsonParseError::NoError || doc.array().size() != 1)
        return BackendError::decode(QStringLiteral("the answer is not JSON"));
    return RecordDecoding::list<CardDTO>(doc.array().at(0), "card");
}

Result<QList<CardDTO>> decode(const QByteArray &json)
{
    if (auto cards = decodeFast(json))
        return std::move(*cards);
    return decodeWithDocument(json);
}

} // namespace CardRowsDecoder
