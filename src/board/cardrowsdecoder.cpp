#include "cardrowsdecoder.h"

#include "backend/recorddecoding.h"

#include <QJsonArray>
#include <QJsonDocument>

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
            CardDTO card;
            if (!this->card(card))
                return false;
            out.append(std::move(card));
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

    static Key keyOf(const char *k, qsizetype n)
    {
        const auto is = [k, n](const char *name) {
            return qsizetype(qstrlen(name)) == n && memcmp(k, name, size_t(n)) == 0;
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
            const Key key = keyOf(k, kn);
            if (key != Unknown) {
                if (seen & key)
                    return false;  // a duplicate member: the usual reading decides
                seen |= key;
            }
            bool ok = true;
            switch (key) {
            case Id: ok = requiredString(c.id); break;
            case BoardId: ok = repeatedString(c.boardId, m_boardIds); break;
            case Type: ok = repeatedString(c.type, m_types); break;
            case Title: ok = requiredString(c.title); break;
            case Content: ok = content(c.content); break;
            case FileUrl: ok = optionalString(c.fileUrl); break;
            case ThumbnailUrl: ok = optionalString(c.thumbnailUrl); break;
            case FileSize: ok = optionalInteger(c.fileSize); break;
            case FileType:
                if (literal("null"))
                    c.fileType.reset();
                else if (QString t; (ok = repeatedString(t, m_fileTypes)))
                    c.fileType = std::move(t);
                break;
            case ExpiresAt: ok = requiredString(c.expiresAt); break;
            case IsActive: ok = boolean(c.isActive); break;
            case ArchivedAt: ok = optionalString(c.archivedAt); break;
            case PermanentDeleteAt: ok = optionalString(c.permanentDeleteAt); break;
            case ReactivationCount: ok = integer(c.reactivationCount); break;
            case LastReactivatedAt: ok = optionalString(c.lastReactivatedAt); break;
            case AutoExpired: ok = boolean(c.autoExpiredDueToDowngrade); break;
            case CreatedAt: ok = optionalString(c.createdAt); break;
            case UpdatedAt: ok = optionalString(c.updatedAt); break;
            case Unknown: ok = skipValue(0); break;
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

    bool content(std::optional<CardContent> &out)
    {
        if (literal("null"))
            return true;  // absent
        if (p < end && *p == '"') {
            CardContent c;
            QString text;
            if (!string(text))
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
                quint32 bit = 0;
                if (kn == 4 && memcmp(k, "text", 4) == 0)
                    field = &c.text, bit = 1;
                else if (kn == 8 && memcmp(k, "fileName", 8) == 0)
                    field = &c.fileName, bit = 2;
                else if (kn == 8 && memcmp(k, "fileType", 8) == 0)
                    field = &c.fileType, bit = 4;
                else if (kn == 4 && memcmp(k, "memo", 4) == 0)
                    field = &c.memo, bit = 8;
                if (field) {
                    if (seen & bit)
                        return false;
                    seen |= bit;
                    if (!optionalString(*field))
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

    bool requiredString(QString &out) { return p < end && *p == '"' && string(out); }

    // The last text read for a member whose value repeats from card to card
    // (the board id, the type, the MIME type): the same bytes give the same
    // (shared) string instead of a new one.
    struct Repeated {
        QByteArray raw;
        QString value;
    };
    bool repeatedString(QString &out, Repeated &last)
    {
        if (p >= end || *p != '"')
            return false;
        const char *start = p + 1;
        const char *q = start;
        while (q < end && *q != '"' && *q != '\\' && uchar(*q) >= 0x20)
            ++q;
        if (q < end && *q == '"' && !last.value.isNull() && last.raw == QByteArrayView(start, q - start)) {
            out = last.value;
            p = q + 1;
            return true;
        }
        if (!string(out))
            return false;
        if (q < end && *q == '"') {
            last.raw = QByteArray(start, q - start);
            last.value = out;
        }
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
        while (p < end && *p != '"') {
            if (*p == '\\' || uchar(*p) < 0x20)
                return false;
            ++p;
        }
        if (p >= end)
            return false;
        n = p - k;
        ++p;
        return validUtf8(k, n);
    }

    // A string value: raw UTF-8 spans converted at once; escapes decoded.
    bool string(QString &out)
    {
        if (!consume('"'))
            return false;
        const char *start = p;
        uchar high = 0;  // any byte with its top bit set: not ASCII
        while (p < end && *p != '"' && *p != '\\') {
            const uchar b = uchar(*p);
            if (b < 0x20)
                return false;
            high |= b;
            ++p;
        }
        if (p >= end)
            return false;
        if (*p == '"') {
            if (!utf8(start, p - start, high < 0x80, out))
                return false;
            ++p;
            return true;
        }
        // With escapes: piece by piece.
        QString result;
        QString piece;
        if (!utf8(start, p - start, high < 0x80, piece))
            return false;
        result += piece;
        while (p < end) {
            if (*p == '"') {
                ++p;
                out = std::move(result);
                return true;
            }
            if (*p == '\\') {
                ++p;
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
                continue;
            }
            const char *runStart = p;
            uchar runHigh = 0;
            while (p < end && *p != '"' && *p != '\\') {
                const uchar b = uchar(*p);
                if (b < 0x20)
                    return false;
                runHigh |= b;
                ++p;
            }
            if (!utf8(runStart, p - runStart, runHigh < 0x80, piece))
                return false;
            result += piece;
        }
        return false;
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

    static bool validUtf8(const char *s, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) {
            if (uchar(s[i]) >= 0x80)
                return QByteArrayView(s, n).isValidUtf8();
        }
        return true;
    }

    static bool utf8(const char *s, qsizetype n, bool ascii, QString &out)
    {
        if (ascii) {
            out = QString::fromLatin1(s, n);
            return true;
        }
        if (!QByteArrayView(s, n).isValidUtf8())
            return false;
        out = QString::fromUtf8(s, n);
        return true;
    }

    // Skips any JSON value, checking its syntax as it goes.
    bool skipValue(int depth)
    {
        if (depth > 64 || p >= end)
            return false;
        switch (*p) {
        case '"': {
            QString ignored;
            return string(ignored);
        }
        case '{': {
            ++p;
            skipSpace();
            if (consume('}'))
                return true;
            for (;;) {
                skipSpace();
                QString ignoredKey;
                if (p >= end || *p != '"' || !string(ignoredKey))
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
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }

    bool atEnd()
    {
        skipSpace();
        return p == end;
    }

    const char *p;
    const char *end;
    Repeated m_boardIds, m_types, m_fileTypes;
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
