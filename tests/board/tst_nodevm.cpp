/*
 * Checks that NodeVM turns a CardDTO and a fixed instant into the values the board shows. It
 * covers the title, type and MIME labels, size text, relative dates and expiry, status, whether a
 * card can be reactivated, preview content, copyable text, memo, identity and the terminal JSON.
 * Each test builds cards with the BoardFixtures helpers, sets fields directly on the DTO, and
 * builds a fresh NodeVM against kNow so the results do not depend on the clock. The Korean locale
 * installed in initTestCase must be active before any expected label text is compared.
 */
#include "board/nodevm.h"

#include "boardfixtures.h"

#include <QJsonDocument>
#include "common/language.h"

#include <QtTest>

using namespace BoardFixtures;

namespace {
// One shared instant from the fixtures; every NodeVM and every derived timestamp below is measured
// against it, so relative texts like minutes ago stay fixed.
const QDateTime kNow = testNow();

// The forms a timestamp reaches the client in: PostgREST's "+00:00" with
// micro seconds, the whole-second "Z" the services write, and milliseconds.
QString inForm(const QDateTime &t, int form)
{
    // Form 0 is the fixtures' PostgREST format, form 1 drops fractions, and any other value gives
    // milliseconds; toUTC comes first so the literal Z suffix is true for the digits written.
    switch (form) {
    case 0:
        return pgTime(t);
    case 1:
        return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
    default:
        return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    }
}

// The content is replaced by a fresh CardContent so only the text is set and no fixture memo or
// file name leaks in; the id stays "t1", which identityIsTheCardId relies on.
CardDTO textCard(const QString &text = QStringLiteral("hello"))
{
    CardDTO c = card(cardRow("t1"));
    c.content = CardContent();
    c.content->text = text;
    return c;
}

// An inactive file card whose archived_at lies the given number of seconds before kNow, written in
// the PostgREST form.
CardDTO archivedCard(qint64 archivedSecsAgo)
{
    CardDTO c = card(cardRow("a1", "file", 10 * 86400, -86400));
    c.isActive = false;
    c.archivedAt = pgTime(kNow.addSecs(-archivedSecsAgo));
    return c;
}
}  // namespace

// Test slots run in declaration order after initTestCase, each building its own cards, so only the
// installed language carries between tests.
class TestNodeVM : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As the program runs on a Korean desktop (or one with no language set):
    // the source texts, dates as written in Korea.
    void initTestCase()
    {
        // Language::install returns the language code it picked; the Korean expected strings in
        // later tests hold only if this is "ko".
        QCOMPARE(Language::install(*QCoreApplication::instance(), QLocale(QLocale::Korean, QLocale::SouthKorea)),
                 QStringLiteral("ko"));
    }

    void title_data()
    {
        QTest::addColumn<QString>("title");
        // An invalid QVariant makes the test drop the content entirely rather than set an empty
        // file name.
        QTest::addColumn<QVariant>("fileName");  // invalid: no content at all
        QTest::addColumn<QString>("shown");
        QTest::newRow("own title") << "Plan" << QVariant("x.pdf") << "Plan";
        QTest::newRow("Untitled with file name") << "Untitled" << QVariant("report.pdf") << "report.pdf";
        QTest::newRow("empty with file name") << "" << QVariant("report.pdf") << "report.pdf";
        // With no content there is no file name to fall back on, so the placeholder title is
        // shown.
        QTest::newRow("Untitled without content") << "Untitled" << QVariant() << "제목 없음";
        // The match on "Untitled" is case-sensitive: lowercase "untitled" is kept as the card's
        // own title.
        QTest::newRow("untitled is a title") << "untitled" << QVariant() << "untitled";
    }
    void title()
    {
        QFETCH(QString, title);
        QFETCH(QVariant, fileName);
        QFETCH(QString, shown);
        CardDTO c = card(cardRow("c1", "file"));
        c.title = title;
        if (fileName.isValid())
            c.content->fileName = fileName.toString();
        else
            c.content.reset();
        // Only the title is compared; the card otherwise keeps the fixture's defaults.
        QCOMPARE(NodeVM(c, kNow).title, shown);
    }

    // Content that exists but has no file name still leads to the placeholder, as in the
    // no-content row of title_data.
    void untitledWithContentButNoFileName()
    {
        CardDTO c = textCard();
        c.title = QStringLiteral("Untitled");
        QCOMPARE(NodeVM(c, kNow).title, QStringLiteral("제목 없음"));
    }

    void typeAndMimeLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("mime");
        QTest::addColumn<QString>("typeLabel");
        QTest::addColumn<QString>("mimeLabel");
        QTest::newRow("pdf") << "file" << QVariant("application/pdf") << "PDF"
                             << "application/pdf";
        QTest::newRow("png") << "file" << QVariant("image/png") << "PNG"
                             << "image/png";
        // A missing MIME type gives the generic FILE label and falls back to
        // application/octet-stream, while an empty one in the next row is shown as the empty
        // string.
        QTest::newRow("no mime") << "file" << QVariant() << "FILE"
                                 << "application/octet-stream";
        QTest::newRow("empty mime") << "file" << QVariant("") << "FILE"
                                    << "";
        // With nothing after the slash, the expected type label is the upper-cased part before it,
        // IMAGE.
        QTest::newRow("trailing slash") << "file" << QVariant("image/") << "IMAGE"
                                        << "image/";
        // Text cards get the fixed Korean type label whatever the MIME type; only the MIME label
        // follows fileType, and it defaults to text/plain.
        QTest::newRow("text card") << "text" << QVariant() << "텍스트"
                                   << "text/plain";
        QTest::newRow("text card with mime") << "text" << QVariant("image/png") << "텍스트"
                                             << "image/png";
        // Labels are kept for the last few types: the same types again, and
        // one that leaves nothing to show.
        QTest::newRow("pdf again") << "file" << QVariant("application/pdf") << "PDF"
                                   << "application/pdf";
        // A string of only slashes has no part to upper-case, so the label falls back to FILE.
        QTest::newRow("slashes only") << "file" << QVariant("///") << "FILE"
                                      << "///";
        // Rows are evaluated in order, so the repeated types run after the labels were first
        // computed and after the slashes-only row; they must give the same labels again.
        QTest::newRow("png again") << "file" << QVariant("image/png") << "PNG"
                                   << "image/png";
        QTest::newRow("slashes again") << "file" << QVariant("///") << "FILE"
                                       << "///";
    }
    void typeAndMimeLabels()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, mime);
        QFETCH(QString, typeLabel);
        QFETCH(QString, mimeLabel);
        CardDTO c = card(cardRow("c1", type));
        // The optional is built with class template argument deduction, giving
        // std::optional<QString>.
        c.fileType = mime.isValid() ? std::optional(mime.toString()) : std::nullopt;
        const NodeVM vm(c, kNow);
        QCOMPARE(vm.typeLabel, typeLabel);
        QCOMPARE(vm.mimeLabel, mimeLabel);
    }

    void sizes()
    {
        CardDTO c = card(cardRow("c1", "file"));
        // A size of zero is shown as no text at all, the same as an absent size.
        c.fileSize = 0;
        QCOMPARE(NodeVM(c, kNow).sizeText, QString());
        c.fileSize = 1536;
        // 1536 bytes divided by 1024 gives 1.5, written with one decimal and the KB unit.
        QCOMPARE(NodeVM(c, kNow).sizeText, QStringLiteral("1.5 KB"));
        c.fileSize.reset();
        QCOMPARE(NodeVM(c, kNow).sizeText, QString());
    }

    void datesInEveryForm_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("PostgREST +00:00 micro") << 0;
        QTest::newRow("whole seconds Z") << 1;
        QTest::newRow("millis Z") << 2;
    }
    void datesInEveryForm()
    {
        QFETCH(int, form);
        CardDTO c = card(cardRow("c1"));
        // 59 minutes back stays under an hour, so the relative text still counts minutes.
        c.createdAt = inForm(kNow.addSecs(-59 * 60), form);
        c.expiresAt = inForm(kNow.addSecs(90), form);
        const NodeVM vm(c, kNow);
        QVERIFY(vm.createdAt.has_value());
        // Compared in whole seconds because form 1 drops the fractional part.
        QCOMPARE(vm.createdAt->toSecsSinceEpoch(), kNow.addSecs(-59 * 60).toSecsSinceEpoch());
        QCOMPARE(vm.createdRelative, QStringLiteral("59분 전"));
        // The expiry 90 seconds ahead is expected to show one minute, so partial minutes are not
        // rounded up.
        QCOMPARE(vm.expiry, (NodeFormatting::Expiry {QStringLiteral("1분 후 만료"), false, true}));
        QVERIFY(!vm.isExpired);

        // One second past expiry is enough for the expired text and isExpired.
        c.expiresAt = inForm(kNow.addSecs(-1), form);
        c.createdAt = inForm(kNow.addDays(-7), form);
        const NodeVM old(c, kNow);
        QCOMPARE(old.expiry.text, QStringLiteral("만료됨"));
        QVERIFY(old.isExpired);
        // A week back, the created text switches from a relative age to a month-and-day date.
        QCOMPARE(old.createdRelative, QStringLiteral("12월 4일"));
    }

    void malformedDatesAreAbsent()
    {
        CardDTO c = card(cardRow("c1"));
        // A date without a time part is not accepted, so createdAt stays empty instead of being
        // read as midnight.
        c.createdAt = QStringLiteral("2026-12-11");
        c.expiresAt = QStringLiteral("tomorrow");
        const NodeVM vm(c, kNow);
        QVERIFY(!vm.createdAt.has_value());
        QCOMPARE(vm.createdRelative, QString());
        QVERIFY(!vm.expiresAt.has_value());
        // An unreadable expiry gives the default-constructed Expiry, not an expired one.
        QCOMPARE(vm.expiry, NodeFormatting::Expiry());
        QVERIFY(!vm.isExpired);  // an unreadable expires_at does not expire the card
        c.createdAt.reset();
        QCOMPARE(NodeVM(c, kNow).createdRelative, QString());
    }

    void reactivation_data()
    {
        QTest::addColumn<bool>("active");
        // A negative value leaves archived_at unset; otherwise it is that many seconds before
        // kNow.
        QTest::addColumn<qint64>("archivedAgo");  // -1: no archived_at
        QTest::addColumn<bool>("autoExpired");
        // Zero leaves permanent_delete_at unset, so the "-0" row below also has no purge date;
        // positive values are ahead of kNow, negative ones behind.
        QTest::addColumn<qint64>("purgeIn");  // 0: no purge date
        QTest::addColumn<bool>("can");
        QTest::newRow("archived 2 days ago") << false << qint64(2 * 86400) << false << qint64(0) << true;
        // 259200 s is exactly 3 × 86400, the last second at which reactivation is still allowed;
        // 259201 in the next row is one second too late.
        QTest::newRow("archived exactly 3 days ago") << false << qint64(259200) << false << qint64(0) << true;
        QTest::newRow("archived 3 days + 1 s ago") << false << qint64(259201) << false << qint64(0) << false;
        QTest::newRow("archived 4 days ago") << false << qint64(4 * 86400) << false << qint64(0) << false;
        // 73 hours is 262800 s, past the 259200 s limit, so hours beyond three days also fail.
        QTest::newRow("archived 73 h ago") << false << qint64(73 * 3600) << false << qint64(0) << false;
        QTest::newRow("no archive date") << false << qint64(-1) << false << qint64(0) << false;
        // A card expired by a downgrade can be reactivated even with no archive date, but only
        // while inactive, as the active auto-expired row shows.
        QTest::newRow("auto-expired without date") << false << qint64(-1) << true << qint64(0) << true;
        QTest::newRow("active") << true << qint64(86400) << false << qint64(0) << false;
        QTest::newRow("active auto-expired") << true << qint64(-1) << true << qint64(0) << false;
        QTest::newRow("purge passed") << false << qint64(86400) << false << qint64(-1) << false;
        QTest::newRow("purge exactly now") << false << qint64(86400) << false << qint64(-0) << true;
        QTest::newRow("purge ahead") << false << qint64(86400) << false << qint64(3600) << true;
    }
    void reactivation()
    {
        QFETCH(bool, active);
        QFETCH(qint64, archivedAgo);
        QFETCH(bool, autoExpired);
        QFETCH(qint64, purgeIn);
        QFETCH(bool, can);
        CardDTO c = card(cardRow("c1", "file", 10 * 86400, -86400));
        c.isActive = active;
        c.archivedAt = archivedAgo < 0 ? std::nullopt : std::optional(pgTime(kNow.addSecs(-archivedAgo)));
        c.autoExpiredDueToDowngrade = autoExpired;
        c.permanentDeleteAt = purgeIn == 0 ? std::nullopt : std::optional(pgTime(kNow.addSecs(purgeIn)));
        QCOMPARE(NodeVM(c, kNow).canReactivate, can);
        // The static check on a bare card must agree with the member computed in the constructor.
        QCOMPARE(NodeVM::isReactivatable(c, kNow), can);
    }

    void purgeAtNowIsNotReactivatable()
    {
        // A purge date exactly at kNow already counts as passed: no reactivation, and the status
        // is PermanentlyDeleted.
        CardDTO c = archivedCard(86400);
        // Form 1 drops fractions, so this value lands exactly on kNow rather than a few
        // microseconds off.
        c.permanentDeleteAt = inForm(kNow, 1);
        QVERIFY(!NodeVM(c, kNow).canReactivate);
        QCOMPARE(NodeVM(c, kNow).status, NodeStatus::PermanentlyDeleted);
    }

    void status()
    {
        CardDTO c = card(cardRow("c1"));
        QCOMPARE(NodeVM(c, kNow).status, NodeStatus::Active);
        c.isActive = false;
        QCOMPARE(NodeVM(c, kNow).status, NodeStatus::ExpiredArchived);
        // A passed purge date wins even over is_active.
        c.isActive = true;
        c.permanentDeleteAt = pgTime(kNow.addSecs(-1));
        QCOMPARE(NodeVM(c, kNow).status, NodeStatus::PermanentlyDeleted);
        c.permanentDeleteAt = pgTime(kNow.addSecs(60));
        // A purge date still ahead leaves an active card Active.
        QCOMPARE(NodeVM(c, kNow).status, NodeStatus::Active);
    }

    void isExpired()
    {
        CardDTO c = card(cardRow("c1"));
        QVERIFY(!NodeVM(c, kNow).isExpired);
        c.autoExpiredDueToDowngrade = true;
        QVERIFY(NodeVM(c, kNow).isExpired);
        c.autoExpiredDueToDowngrade = false;
        c.isActive = false;
        // Being inactive alone does not expire a card; it also needs archived_at set, an
        // auto-expiry or a passed expiry.
        QVERIFY(!NodeVM(c, kNow).isExpired);  // inactive but not archived and not past its expiry
        c.archivedAt = QStringLiteral("not a date");  // the text counts, not its date
        QVERIFY(NodeVM(c, kNow).isArchived);
        // An unparseable archived_at still marks the card archived, and an inactive archived card
        // is expired.
        QVERIFY(NodeVM(c, kNow).isExpired);
        c.isActive = true;
        // Reactivating clears the expiry even though archived_at is still set.
        QVERIFY(!NodeVM(c, kNow).isExpired);
    }

    void preview()
    {
        using P = NodeVM::PreviewContent;
        QCOMPARE(NodeVM(textCard("body"), kNow).previewContent(), P::ofText("body"));
        // Empty text has nothing to preview, so it falls back to the placeholder.
        QCOMPARE(NodeVM(textCard(""), kNow).previewContent(), P::placeholder());

        CardDTO image = card(cardRow("i1", "file"));
        QCOMPARE(NodeVM(image, kNow).previewContent(), P::placeholder());  // no file URL yet
        image.fileUrl = QStringLiteral("http://127.0.0.1:54321/storage/v1/object/public/user-files/uploads/u/i1/a.png");
        QCOMPARE(NodeVM(image, kNow).previewContent(), P::ofImage(QUrl(*image.fileUrl)));
        image.fileUrl = QStringLiteral("http://exa mple/a b.png");
        // The space makes the URL invalid, so fileURL is empty and the preview is the placeholder.
        QVERIFY(!NodeVM(image, kNow).fileURL().has_value());
        QCOMPARE(NodeVM(image, kNow).previewContent(), P::placeholder());

        // An address of the server's choosing is used only when it is the web's.
        for (const char *address : {"file:///etc/passwd", "data:image/png;base64,iVBORw0KGgo=", "qrc:/icons/a.png",
                                    "ftp://h/a.png", "HTTP:///a.png", "/local/a.png"}) {
            // Each of these is refused: a scheme other than http or https, no scheme, or an HTTP
            // URL with an empty host.
            image.fileUrl = QString::fromLatin1(address);
            QVERIFY2(!NodeVM(image, kNow).fileURL().has_value(), address);
            QCOMPARE(NodeVM(image, kNow).previewContent(), P::placeholder());
        }
        image.fileUrl = QStringLiteral("HTTPS://Example.org/a.png");
        // Scheme and host are compared without regard to case, so an upper-case HTTPS URL is
        // accepted unchanged.
        QCOMPARE(NodeVM(image, kNow).fileURL(), std::optional(QUrl(*image.fileUrl)));

        CardDTO pdf = card(cardRow("p1", "file"));
        pdf.fileType = QStringLiteral("application/pdf");
        pdf.fileUrl = QStringLiteral("http://h/x.pdf");
        // A PDF with a valid URL still gets only the placeholder; the test expects image previews
        // only for image files.
        QCOMPARE(NodeVM(pdf, kNow).previewContent(), P::placeholder());

        CardDTO expired = textCard("body");
        expired.expiresAt = pgTime(kNow.addSecs(-5));
        // Expiry outranks content: the text body is hidden behind the locked preview.
        QCOMPARE(NodeVM(expired, kNow).previewContent(), P::locked());
    }

    void copyText()
    {
        QVERIFY(NodeVM(textCard("x"), kNow).canCopyText());
        QVERIFY(!NodeVM(textCard(""), kNow).canCopyText());
        CardDTO noContent = textCard();
        noContent.content.reset();
        QVERIFY(!NodeVM(noContent, kNow).canCopyText());
        CardDTO expired = textCard();
        // An expiry exactly at kNow already counts as expired for copying.
        expired.expiresAt = pgTime(kNow);
        QVERIFY(!NodeVM(expired, kNow).canCopyText());
        CardDTO inactive = textCard();
        inactive.isActive = false;
        QVERIFY(!NodeVM(inactive, kNow).canCopyText());
        CardDTO file = card(cardRow("f1", "file"));
        file.content->text = QStringLiteral("text of a file card");
        // Copying is limited to text cards; a file card's content text never qualifies.
        QVERIFY(!NodeVM(file, kNow).canCopyText());
    }

    void memoAndContentText()
    {
        CardDTO t = textCard("body");
        QCOMPARE(NodeVM(t, kNow).contentText, std::optional<QString>("body"));
        // A text card's memo comes only from content.memo; its body is never used as a memo.
        QCOMPARE(NodeVM(t, kNow).memo, std::nullopt);
        t.content->memo = QStringLiteral("m");
        QCOMPARE(NodeVM(t, kNow).memo, std::optional<QString>("m"));

        CardDTO f = card(cardRow("f1", "file"));
        QCOMPARE(NodeVM(f, kNow).memo, std::nullopt);
        f.content->text = QStringLiteral("older memo kept in text");
        // For file cards an absent memo falls back to the content text, and a set memo wins over
        // it as the next check shows.
        QCOMPARE(NodeVM(f, kNow).memo, std::optional<QString>("older memo kept in text"));
        f.content->memo = QStringLiteral("memo");
        QCOMPARE(NodeVM(f, kNow).memo, std::optional<QString>("memo"));
        f.content.reset();
        QCOMPARE(NodeVM(f, kNow).memo, std::nullopt);
        QCOMPARE(NodeVM(f, kNow).contentText, std::nullopt);
    }

    // A view model refreshed after its card changed shows the card as it is
    // now, at the new instant: nothing of the card before stays behind.
    void refreshDerivesEverythingAgain()
    {
        CardDTO t = textCard("body");
        t.content->memo = QStringLiteral("m");
        NodeVM vm(t, kNow);
        QCOMPARE(vm.memo, std::optional<QString>("m"));
        // The card is changed in place on the view model; nothing is derived again until refresh
        // is called.
        vm.card.content.reset();
        vm.card.type = QStringLiteral("file");
        vm.card.fileType = QStringLiteral("image/png");
        // Thirty days later the card is expected to be past its expiry.
        vm.refresh(kNow.addDays(30));
        QCOMPARE(vm.contentText, std::nullopt);
        QCOMPARE(vm.memo, std::nullopt);
        QCOMPARE(vm.typeLabel, QStringLiteral("PNG"));
        QVERIFY(!vm.isText);
        QVERIFY(vm.isExpired);
        const NodeVM fresh(vm.card, kNow.addDays(30));
        // Comparing with a freshly built NodeVM on the same card and instant shows that refresh
        // leaves no stale field in the JSON or the parsed dates.
        QCOMPARE(vm.toJson().bytes(), fresh.toJson().bytes());
        QCOMPARE(vm.expiresAt, fresh.expiresAt);
        QCOMPARE(vm.createdAt, fresh.createdAt);
    }

    void flagsCopiedFromTheCard()
    {
        CardDTO c = archivedCard(3600);
        c.autoExpiredDueToDowngrade = true;
        const NodeVM vm(c, kNow);
        QVERIFY(!vm.isText);
        QVERIFY(!vm.isActive);
        QVERIFY(vm.isArchived);
        QVERIFY(vm.autoExpired);
        // The test expects the fixture's default file card to be classed as an image.
        QCOMPARE(vm.kind, FileKind::Image);
        QCOMPARE(vm.card, c);
    }

    void identityIsTheCardId()
    {
        CardDTO a = textCard("one");
        CardDTO b = textCard("two");
        // Equality and the hash look only at the card id, so cards with different text are equal.
        QCOMPARE(NodeVM(a, kNow), NodeVM(b, kNow));
        QCOMPARE(qHash(NodeVM(a, kNow)), qHash(NodeVM(b, kNow)));
        b.id = QStringLiteral("other");
        QVERIFY(!(NodeVM(a, kNow) == NodeVM(b, kNow)));
        QCOMPARE(NodeVM(a, kNow).id(), QStringLiteral("t1"));
    }

    void terminalJson()
    {
        // The expected created and expiry texts match the 120 and 7200 passed to the fixture, two
        // minutes and two hours.
        CardDTO c = card(cardRow("c1", "file", 120, 7200));
        c.fileUrl = QStringLiteral("http://h/x.png");
        const QByteArray json = NodeVM(c, kNow).toJson().bytes();
        // The bytes are compared exactly, so key order and compact formatting are part of the
        // contract.
        QCOMPARE(json,
                 QByteArray("{\"id\":\"c1\",\"kind\":\"IMG\",\"title\":\"c1.png\",\"type_label\":\"PNG\","
                            "\"size_text\":\"2.0 KB\",\"expiry_text\":\"")
                     + QStringLiteral("2시간 후 만료").toUtf8()
                     + "\",\"is_urgent\":true,\"is_expired\":false,\"status\":\"active\",\"can_reactivate\":false,"
                       "\"created_relative\":\""
                     + QStringLiteral("2분 전").toUtf8() + "\",\"file_url\":\"http://h/x.png\"}");
        c.fileUrl.reset();
        // QJsonObject::value returns Undefined for a missing key and Null only for a key that is
        // present, so file_url must stay in the JSON as null.
        QVERIFY(QJsonDocument::fromJson(NodeVM(c, kNow).toJson().bytes()).object().value("file_url").isNull());
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication that initTestCase passes to Language::install.
QTEST_GUILESS_MAIN(TestNodeVM)
#include "tst_nodevm.moc"
