/*
 * Checks NodeListModel, the list model over the fixture's node store, under Qt's
 * QAbstractItemModelTester and with signal spies. The fixture's server answers GET /rest/v1/cards
 * with a chosen list, and each awaited load updates the store. The model must turn a single added
 * or removed card into one insert or remove signal, and any other change into a reset. Further
 * tests cover the cleaned titles and the remaining-time text refreshed from the clock.
 */
#include "shellfixture.h"

#include "views/dashboard/nodelistmodel.h"

#include "board/displaytext.h"

#include <QAbstractItemModelTester>

namespace {

QJsonObject fileRow(const QString &id, qint64 ageSecs)
{
    QJsonObject row = BoardFixtures::cardRow(id, QStringLiteral("file"), ageSecs);
    return row;
}

// Collects the display text of every row in order, for comparison with the nodes' title fields.
QStringList titles(const NodeListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(Qt::DisplayRole).toString();
    return out;
}

}  // namespace

class TestNodeListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsTheStoreWithRowChanges()
    {
        ShellFixture f;
        f.signIn();
        NodeListModel model(&f.nodes, f.downloads);
        // The tester checks the model's consistency on each change it signals and reports failures
        // through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        f.up.backend.server.on(
            "GET", QStringLiteral("/rest/v1/cards"),
            FakeResponse::json(200, QJsonArray {fileRow("c1", 30), fileRow("c2", 60), fileRow("c3", 90)}));
        // QCoro::waitFor runs the load to its end, so the model has already seen the change on the
        // next line.
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QCOMPARE(model.rowCount(), 3);
        // The first load into an empty model arrives as one insertion of three rows, not as a
        // reset; the reset count stays 0 until the last load.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowOf(QStringLiteral("c2")), 1);
        QCOMPARE(model.index(1).data(NodeListModel::NodeIdRole).toString(), QStringLiteral("c2"));
        QCOMPARE(titles(model), (QStringList {model.node(0).title, model.node(1).title, model.node(2).title}));

        // A new card on top arrives as one inserted row.
        f.up.backend.server.on(
            "GET", QStringLiteral("/rest/v1/cards"),
            FakeResponse::json(
                200, QJsonArray {fileRow("c0", 10), fileRow("c1", 30), fileRow("c2", 60), fileRow("c3", 90)}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QCOMPARE(inserted.count(), 2);
        // Argument 1 of rowsInserted is the first new row: c0 went in at 0, which moved c3 from 2
        // to 3.
        QCOMPARE(inserted.last().at(1).toInt(), 0);
        QCOMPARE(model.rowOf(QStringLiteral("c3")), 3);

        // The middle card gone: one removed row.
        f.up.backend.server.on(
            "GET", QStringLiteral("/rest/v1/cards"),
            FakeResponse::json(200, QJsonArray {fileRow("c0", 10), fileRow("c1", 30), fileRow("c3", 90)}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QCOMPARE(removed.count(), 1);
        // c2 sat at row 2 in c0, c1, c2, c3. Removing it shifts c3 from 3 to 2, and c2 then has no
        // row (-1).
        QCOMPARE(removed.last().at(1).toInt(), 2);
        QCOMPARE(model.rowOf(QStringLiteral("c3")), 2);
        QCOMPARE(model.rowOf(QStringLiteral("c2")), -1);

        // Anything else is a reset.
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                               FakeResponse::json(200, QJsonArray {fileRow("c3", 90), fileRow("c9", 100)}));
        // Going from c0, c1, c3 to c3, c9 is neither one insert nor one remove, so the model
        // resets.
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 2);

        // Clearing the store empties the model as well.
        f.nodes.clearNodes();
        QCOMPARE(model.rowCount(), 0);
    }

    // A row reads and draws its title as a line that cannot pass for another
    // name and costs no layout of a megabyte.
    void rowTitlesAreSafeLines_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // The right-to-left override U+202E is dropped, so the name reads in its stored order and
        // cannot pass for a .pdf.
        QTest::newRow("override") << QStringLiteral("evil\u202Efdp.exe") << QStringLiteral("evilfdp.exe");
        QTest::newRow("controls") << QStringLiteral("a\nb\u0007c") << QStringLiteral("a bc");
        // A 1 MiB title is cut to kTitleLimit units: kTitleLimit - 1 'x' characters followed by
        // the ellipsis U+2026.
        QTest::newRow("a megabyte") << QString(1024 * 1024, QLatin1Char('x'))
                                    << QString(DisplayText::kTitleLimit - 1, QLatin1Char('x')) + QChar(0x2026);
    }
    void rowTitlesAreSafeLines()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        ShellFixture f;
        f.signIn();
        NodeListModel model(&f.nodes, f.downloads);
        QJsonObject row = fileRow(QStringLiteral("5d0c3c0e-4c0a-4f3e-9a57-0b7b1b4f2a11"), 30);
        row[QStringLiteral("title")] = title;
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {row}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        QCOMPARE(model.rowCount(), 1);
        // The accessible text is the same cleaned line, so a screen reader hears what is drawn.
        QCOMPARE(model.index(0).data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), shown);
    }

    void remainingTimeFollowsTheClock()
    {
        ShellFixture f;
        f.signIn();
        QJsonObject row = fileRow("c1", 30);
        // The card expires 2 hours and 30 seconds after the clock's now.
        row[QStringLiteral("expires_at")] = BoardFixtures::pgTime(f.up.clock.now().addSecs(2 * 3600 + 30));
        f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {row}));
        QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
        NodeListModel model(&f.nodes, f.downloads);
        const QString before = model.index(0).data(NodeListModel::ExpiryTextRole).toString();
        QVERIFY(!before.isEmpty());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.refreshTimes(f.up.clock.now());
        QCOMPARE(changed.count(), 0);  // nothing moved: nothing announced
        // Advancing 90 minutes takes the time left from 2 h 0 min 30 s to 30 min 30 s. The shown
        // text changes, so exactly one dataChanged follows.
        f.up.clock.advance(90LL * 60 * 1000);
        model.refreshTimes(f.up.clock.now());
        QCOMPARE(changed.count(), 1);
        QVERIFY(model.index(0).data(NodeListModel::ExpiryTextRole).toString() != before);
    }
};

QTEST_MAIN(TestNodeListModel)
#include "tst_nodelistmodel.moc"
