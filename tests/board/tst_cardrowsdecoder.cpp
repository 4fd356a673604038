/*
 * Checks that CardRowsDecoder's fast reader of the card-rows answer either gives exactly what the
 * QJsonDocument-based reader gives or stands aside. decodeFast yields no value when it declines.
 * sameAsDocument compares decode with decodeWithDocument: successes by their records, failures by
 * error kind and message. Inputs run from fixture rows with escapes, nulls and missing members,
 * through UTF-8 edge cases, reordered members and malformed JSON, to random byte damage and a
 * 500-row board.
 */
#include "board/cardrowsdecoder.h"

#include "boardfixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

using namespace BoardFixtures;

namespace {
// Produces compact JSON text of the rows, as the decoders read it.
QByteArray rows(const QJsonArray &array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

// The fast reading and the usual one give the same result for `json`.
bool sameAsDocument(const QByteArray &json, QString *why = nullptr)
{
    const auto fast = CardRowsDecoder::decode(json);
    const auto usual = CardRowsDecoder::decodeWithDocument(json);
    // One reader failing where the other succeeds is a difference in itself.
    if (fast.ok() != usual.ok()) {
        if (why)
            *why = QStringLiteral("ok %1 vs %2").arg(fast.ok()).arg(usual.ok());
        return false;
    }
    if (!fast.ok())
        return fast.error().kind == usual.error().kind && fast.error().message == usual.error().message;
    if (*fast != *usual) {
        if (why)
            *why = QStringLiteral("different records");
        return false;
    }
    return true;
}

// Returns five rows with unusual shapes: a content that is a bare string; file content with
// escapes, emoji and an unknown nested member; an archived row with mixed timestamp forms and null
// content; a row missing every optional member; and a huge file size.
QJsonArray sampleRows()
{
    QJsonObject text = cardRow("t1");
    text["content"] = "a bare string content";
    QJsonObject file = cardRow("f1", "file", 120, 7200);
    file["file_url"] = "http://h/storage/v1/object/public/user-files/uploads/u/f1/x.png";
    file["content"] = QJsonObject{{"fileName", "사진 \"1\".png"}, {"memo", "줄\n바꿈\t탭 \\ / 😀"}, {"extra", QJsonArray{1, 2.5, "x", QJsonObject{{"k", true}}}}};
    file["thumbnail_url"] = "http://h/t.png";
    QJsonObject archived = cardRow("a1", "text", 9000, -60);
    archived["is_active"] = false;
    archived["archived_at"] = "2026-12-11T10:00:00Z";
    archived["permanent_delete_at"] = "2026-12-14T10:00:00.123+00:00";
    archived["last_reactivated_at"] = "2026-12-01T00:00:00Z";
    archived["reactivation_count"] = 12;
    archived["content"] = QJsonValue::Null;
    archived["auto_expired_due_to_downgrade"] = true;
    QJsonObject bare = cardRow("b1");
    for (const char *k : {"content", "file_url", "thumbnail_url", "file_size", "file_type", "archived_at",
                          "permanent_delete_at", "last_reactivated_at", "created_at", "updated_at", "position", "size"})
        bare.remove(QLatin1String(k));
    QJsonObject big = cardRow("g1", "file");
    // 999999999999999 is below 2^53, so as a double it stays exact and must come back as that
    // integer.
    big["file_size"] = 999999999999999.0;
    return {text, file, archived, bare, big};
}
} // namespace

class TestCardRowsDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWhatTheServiceSends()
    {
        const QByteArray json = rows(sampleRows());
        const auto fast = CardRowsDecoder::decodeFast(json);
        QVERIFY(fast.has_value());
        const auto usual = CardRowsDecoder::decodeWithDocument(json);
        QVERIFY(usual.ok());
        QCOMPARE(fast->size(), 5);
        QVERIFY(*fast == *usual);
        // A bare string content is read as the card's text.
        QCOMPARE(fast->at(0).content->text, std::optional<QString>("a bare string content"));
        QCOMPARE(fast->at(1).content->memo, std::optional<QString>("줄\n바꿈\t탭 \\ / 😀"));
        QCOMPARE(fast->at(1).content->fileName, std::optional<QString>("사진 \"1\".png"));
        QCOMPARE(fast->at(2).reactivationCount, qint64(12));
        QVERIFY(!fast->at(2).content);
        QVERIFY(fast->at(2).autoExpiredDueToDowngrade);
        QCOMPARE(fast->at(4).fileSize, std::optional<qint64>(999999999999999));
    }

    void readsWhitespaceAndEscapesAsTheDocumentDoes()
    {
        const QByteArray json = " [ \n" + rows({cardRow("x")}).mid(1).replace(",", " ,\r\n\t").replace(":", " : ")
            .replace("\"Note x\"", "\"N\\u00f6te \\ud83d\\ude00 \\/x\\\"\"") + " \n";
        const auto fast = CardRowsDecoder::decodeFast(json);
        QVERIFY(fast.has_value());
        QCOMPARE(fast->first().title, QStringLiteral("Nöte 😀 /x\""));
        QVERIFY(sameAsDocument(json));
    }

    // Titles as raw bytes, around every boundary of UTF-8 and at every
    // offset of the eight-byte scan: the fast reading reads the well-formed
    // ones itself, leaves the rest to the document, and agrees with it on all.
    void readsUtf8AsTheDocumentDoes_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<bool>("fastReads");
        const struct {
            const char *name;
            QByteArray bytes;
            bool wellFormed;
        } cases[] = {
            {"two bytes, lowest", "\xc2\x80", true},
            {"two bytes, overlong", "\xc1\xbf", false},
            {"three bytes, lowest", "\xe0\xa0\x80", true},
            {"three bytes, overlong", "\xe0\x9f\xbf", false},
            {"below the surrogates", "\xed\x9f\xbf", true},
            {"a surrogate", "\xed\xa0\x80", false},
            {"above the surrogates", "\xee\x80\x80", true},
            {"noncharacter FFFE", "\xef\xbf\xbe", true},
            {"four bytes, lowest", "\xf0\x90\x80\x80", true},
            {"four bytes, overlong", "\xf0\x8f\xbf\xbf", false},
            {"highest code point", "\xf4\x8f\xbf\xbf", true},
            {"past the highest", "\xf4\x90\x80\x80", false},
            {"lead byte F5", "\xf5\x80\x80\x80", false},
            {"lone continuation", "\x80", false},
            {"cut two-byte", "\xc3", false},
            {"cut three-byte", "\xea\xb8", false},
            {"cut four-byte", "\xf0\x9f\x98", false},
            {"missing continuation", "\xea\x41\xb8", false},
        };
        for (const auto &c : cases) {
            for (int at : {0, 7, 8, 13}) {
                // At offset 7, for instance, the title is seven 'a' bytes, then the case's bytes,
                // then "tail".
                const QByteArray title = QByteArray(at, 'a') + c.bytes + "tail";
                // fastReads is the case's wellFormed flag, so the fast reader must read exactly
                // the well-formed titles itself.
                QTest::addRow("%s at %d", c.name, at) << title << c.wellFormed;
            }
        }
        // Offsets 0 to 33 move each item across more than four eight-byte blocks. An escape must
        // be read by the fast reader, a raw 0x1f control byte must not, and a three-byte Hangul
        // character must.
        for (int at = 0; at < 34; ++at) {
            QTest::addRow("escape at %d", at) << QByteArray(at, 'b') + "\\\"x\\n" + QByteArray(9, 'c') << true;
            QTest::addRow("control at %d", at) << QByteArray(at, 'b') + "\x1f" + QByteArray(9, 'c') << false;
            QTest::addRow("hangul at %d", at) << QByteArray(at, 'b') + "\xed\x95\x9c" + QByteArray(9, 'c') << true;
        }
    }
    void readsUtf8AsTheDocumentDoes()
    {
        QFETCH(QByteArray, title);
        QFETCH(bool, fastReads);
        // Only the fixture row's title is swapped for the raw bytes, so nothing else varies.
        const QByteArray json = rows({cardRow("x")}).replace("\"Note x\"", "\"" + title + "\"");
        QCOMPARE(CardRowsDecoder::decodeFast(json).has_value(), fastReads);
        QString why;
        QVERIFY2(sameAsDocument(json, &why), qPrintable(why));
        if (fastReads)
            QCOMPARE(CardRowsDecoder::decodeFast(json)->first().title.toUtf8(), QByteArray(title).replace("\\\"", "\"").replace("\\n", "\n"));
    }

    // The reader expects each card's members in the order of the card
    // before; cards whose members come in another order, with extra ones, or
    // with names that start like the expected ones are read all the same.
    void readsCardsWhoseMembersMoveAbout()
    {
        // Writes an object's members by hand in the given order. Each value is serialized inside a
        // one-element array and the brackets are cut off, since QJsonDocument serializes only
        // arrays and objects.
        const auto object = [](const QJsonObject &row, const QStringList &order) {
            QByteArray out = "{";
            for (const QString &key : order) {
                if (out.size() > 1)
                    out += ',';
                const QByteArray value = QJsonDocument(QJsonArray{row.value(key)}).toJson(QJsonDocument::Compact);
                out += '"' + key.toUtf8() + "\":" + value.mid(1, value.size() - 2);
            }
            return out + '}';
        };
        const QJsonObject a = cardRow("a"), b = cardRow("b", "file", 60, 7200);
        // QJsonObject keeps its keys sorted, so this order is alphabetical, and reversed is its
        // mirror.
        QStringList order = a.keys();
        QStringList reversed(order.crbegin(), order.crend());
        QJsonObject c = cardRow("c");
        // These names start with an expected name plus a suffix, and their values must not land in
        // id, file_url or is_active.
        c["id_"] = "not the id";
        c["file_urlx"] = "not the url";
        c["is_active_"] = false;
        QStringList withExtras = order;
        withExtras.insert(1, "id_");
        withExtras.insert(order.indexOf("file_url") + 1, "file_urlx");
        withExtras.insert(withExtras.indexOf("is_active"), "is_active_");
        // Card a sets the expected order. Then come b reversed, c with extras, a again, and c in
        // plain order, so the reader must recover the usual order after a card that broke it.
        const QByteArray json = "[" + object(a, order) + "," + object(b, reversed) + "," + object(c, withExtras) + ","
            + object(a, order) + "," + object(c, order) + "]";
        const auto fast = CardRowsDecoder::decodeFast(json);
        QVERIFY(fast.has_value());
        QCOMPARE(fast->size(), 5);
        QCOMPARE(fast->at(1).id, QStringLiteral("b"));
        QCOMPARE(fast->at(2).id, QStringLiteral("c"));
        QString why;
        QVERIFY2(sameAsDocument(json, &why), qPrintable(why));
        // A name repeated where another was expected is still a duplicate.
        QByteArray twice = "[" + object(a, order) + "," + object(a, QStringList(order) << "id") + "]";
        QVERIFY(!CardRowsDecoder::decodeFast(twice).has_value());
        QVERIFY2(sameAsDocument(twice, &why), qPrintable(why));
    }

    void leavesDoubtfulAnswersToTheDocument_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray one = rows({cardRow("x")});
        // Every row here is checked only for agreement: the fast reader may read or decline, as
        // long as the final result matches the document's. These first rows are empty, non-array
        // or structurally broken answers.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("spaces") << QByteArray("  \n");
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("object") << QByteArray("{\"id\":\"x\"}");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("trailing garbage") << one + "x";
        QTest::newRow("two arrays") << one + one;
        QTest::newRow("truncated") << one.left(one.size() - 3);
        QTest::newRow("missing required") << rows({QJsonObject{{"id", "x"}}});
        QTest::newRow("empty object") << QByteArray("[{}]");
        QTest::newRow("null element") << QByteArray("[null]");
        // These rows repeat a member name in the row or in its content.
        QTest::newRow("duplicate member") << QByteArray(one).replace("\"id\":\"x\"", "\"id\":\"x\",\"id\":\"y\"");
        QTest::newRow("duplicate content member") << rows({cardRow("x")}).replace("\"text\":\"note x\"", "\"text\":\"a\",\"text\":\"b\"");
        QTest::newRow("escaped key") << QByteArray(one).replace("\"board_id\"", "\"board\\u005fid\"");
        // These are surrogate escapes without their partner.
        QTest::newRow("lone high surrogate") << QByteArray(one).replace("\"Note x\"", "\"\\ud83d\"");
        QTest::newRow("lone low surrogate") << QByteArray(one).replace("\"Note x\"", "\"\\ude00x\"");
        QTest::newRow("bad escape") << QByteArray(one).replace("\"Note x\"", "\"\\q\"");
        QTest::newRow("raw control") << QByteArray(one).replace("\"Note x\"", "\"a\x01\"");
        QTest::newRow("invalid utf-8") << QByteArray(one).replace("\"Note x\"", "\"\xff\xfe\"");
        QTest::newRow("encoded surrogate") << QByteArray(one).replace("\"Note x\"", "\"\xed\xa0\x80\"");
        QTest::newRow("overlong") << QByteArray(one).replace("\"Note x\"", "\"\xc0\xaf\"");
        // These give reactivation_count as something other than a plain non-negative integer
        // without fraction or exponent.
        QTest::newRow("string size") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":\"0\"");
        QTest::newRow("fraction count") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":1.5");
        QTest::newRow("integral double") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":2.0");
        QTest::newRow("exponent") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":1e2");
        QTest::newRow("huge") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":123456789012345678901");
        QTest::newRow("leading zero") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":01");
        QTest::newRow("minus zero") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":-0");
        QTest::newRow("negative") << QByteArray(one).replace("\"reactivation_count\":0", "\"reactivation_count\":-3");
        // 1e999 is beyond the double range, placed inside a member the card does not use.
        QTest::newRow("huge unknown") << QByteArray(one).replace("\"position\":", "\"n\":1e999,\"position\":");
        QTest::newRow("bool as string") << QByteArray(one).replace("\"is_active\":true", "\"is_active\":\"true\"");
        QTest::newRow("null required") << QByteArray(one).replace("\"is_active\":true", "\"is_active\":null");
        QTest::newRow("content number") << QByteArray(one).replace("\"content\":{\"text\":\"note x\"}", "\"content\":5");
        QTest::newRow("content array") << QByteArray(one).replace("\"content\":{\"text\":\"note x\"}", "\"content\":[]");
        QTest::newRow("content member wrong") << QByteArray(one).replace("\"content\":{\"text\":\"note x\"}", "\"content\":{\"memo\":1}");
        QTest::newRow("content null members") << QByteArray(one).replace("\"content\":{\"text\":\"note x\"}", "\"content\":{\"memo\":null,\"text\":null}");
        QTest::newRow("content empty") << QByteArray(one).replace("\"content\":{\"text\":\"note x\"}", "\"content\":{}");
        // A UTF-8 byte order mark comes before the array.
        QTest::newRow("bom") << "\xef\xbb\xbf" + one;
        // An unknown member is nested 100 arrays deep.
        QTest::newRow("deep unknown") << QByteArray(one).replace("\"position\":", "\"n\":" + QByteArray(100, '[') + QByteArray(100, ']') + ",\"position\":");
        // These rows carry mistakes in literals and punctuation.
        QTest::newRow("true prefix") << QByteArray(one).replace("\"is_active\":true", "\"is_active\":truex");
        QTest::newRow("missing comma") << QByteArray(one).replace(",\"type\"", "\"type\"");
        QTest::newRow("trailing comma") << QByteArray(one).replace("}]", ",}]");
        QTest::newRow("single quotes") << QByteArray(one).replace("\"Note x\"", "'Note x'");
    }
    void leavesDoubtfulAnswersToTheDocument()
    {
        QFETCH(QByteArray, json);
        QString why;
        QVERIFY2(sameAsDocument(json, &why), qPrintable(why));
    }

    void randomDamageNeverMakesADifference()
    {
        const QByteArray base = rows(sampleRows());
        // The fixed seed makes every run damage the same places, so a failure can be reproduced.
        QRandomGenerator rng(4242);
        // The alphabet holds JSON punctuation, digits, letters from the literals and escapes, a
        // control byte, spaces, and non-ASCII bytes that start, continue or break UTF-8 sequences.
        const QByteArray alphabet = "{}[]\":,\\/ntfrue0123456789-.eEu\x01\xc3\xa9\xff\xed\xa0\x80\xc0\xf4\x90 az";
        int fastHits = 0;
        for (int i = 0; i < 4000; ++i) {
            QByteArray json = base;
            // Each pass makes one to three edits, each removing 1 to 3 bytes, inserting one byte
            // from the alphabet or overwriting one.
            const int edits = 1 + rng.bounded(3);
            for (int e = 0; e < edits; ++e) {
                const int at = rng.bounded(int(json.size()));
                switch (rng.bounded(3)) {
                case 0: json.remove(at, 1 + rng.bounded(3)); break;
                case 1: json.insert(at, alphabet.at(rng.bounded(int(alphabet.size())))); break;
                default: json[at] = alphabet.at(rng.bounded(int(alphabet.size()))); break;
                }
            }
            QString why;
            // On failure the damaged text is printed after the reason.
            QVERIFY2(sameAsDocument(json, &why), qPrintable(why + QStringLiteral(": ") + QString::fromUtf8(json)));
            fastHits += CardRowsDecoder::decodeFast(json).has_value() ? 1 : 0;
        }
        // This requires that the fast reader itself accepted some damaged answers, so the loop
        // tested more than its declining.
        QVERIFY(fastHits > 0);  // some damage leaves a readable answer (inside a string)
    }

    void aLargeBoardIsReadFast()
    {
        QJsonArray many;
        // Builds 500 rows alternating file (even i) and text (odd i), each i seconds old.
        for (int i = 0; i < 500; ++i)
            many.append(cardRow(QStringLiteral("c%1").arg(i), i % 2 ? "text" : "file", i, 3600));
        const QByteArray json = rows(many);
        // The fast reader must handle the whole answer rather than decline it.
        QVERIFY(CardRowsDecoder::decodeFast(json).has_value());
        QVERIFY(sameAsDocument(json));
    }
};

QTEST_GUILESS_MAIN(TestCardRowsDecoder)
#include "tst_cardrowsdecoder.moc"
