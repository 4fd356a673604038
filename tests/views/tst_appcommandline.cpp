/*
 * Tests AppCommandLine::parse from a table. Each row gives the arguments, whether parsing should
 * succeed (read as an empty error) and the files it should return. Those files are expected as
 * absolute paths inside a temporary working folder in which a.txt and -dash.txt exist. A second
 * test passes --version and --help together and expects both flags set with no error, and a usage
 * text that names --update-feed-url.
 */
#include "app/appcommandline.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAppCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("files");  // relative to the working folder
        QTest::newRow("nothing") << QStringList {} << true << QStringList {};
        QTest::newRow("a file") << QStringList {"a.txt"} << true << QStringList {"a.txt"};
        // -dash.txt starts with a dash, so it is read as a file only after the -- separator; it
        // exists in the folder, so this row can succeed.
        QTest::newRow("after --") << QStringList {"--", "-dash.txt"} << true << QStringList {"-dash.txt"};
        // nope.txt is never created in the folder, so naming a file that is not there makes
        // parsing fail rather than being skipped.
        QTest::newRow("missing file") << QStringList {"nope.txt"} << false << QStringList {};
        QTest::newRow("unknown option") << QStringList {"--bogus"} << false << QStringList {};
        QTest::newRow("backend options") << QStringList {"--backend-url", "http://127.0.0.1:1", "--anon-key=k", "a.txt"}
                                         << true << QStringList {"a.txt"};
        QTest::newRow("feed") << QStringList {"--update-feed-url", "https://example.org/feed.json"} << true
                              << QStringList {};
        // An address whose scheme is not http, here file: given with =, fails the same as a feed
        // option with no value at all.
        QTest::newRow("feed not http") << QStringList {"--update-feed-url=file:///etc/passwd"} << false
                                       << QStringList {};
        QTest::newRow("feed without value") << QStringList {"--update-feed-url"} << false << QStringList {};
        QTest::newRow("bad backend url") << QStringList {"--backend-url", "ftp://x"} << false << QStringList {};
        QTest::newRow("site url not http")
            << QStringList {"--site-url", "ftp://example.org"} << false << QStringList {};
        // Options may come after a file name, and a.txt is still the only file returned.
        QTest::newRow("options after a file")
            << QStringList {"a.txt", "--anon-key", "k"} << true << QStringList {"a.txt"};
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QStringList, files);
        // Each row gets a fresh folder, and both names are created empty so that rows naming them
        // find real files.
        QTemporaryDir dir;
        for (const char *name : {"a.txt", "-dash.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The temporary folder is passed as the working folder, so relative names resolve inside
        // it.
        const AppCommandLine line = AppCommandLine::parse(arguments, BackendConfig::compiled(), QUrl(), dir.path());
        QCOMPARE(line.error.isEmpty(), ok);
        if (!ok)
            return;
        QStringList expected;
        // Expected paths come from QDir::absoluteFilePath, so the comparison holds wherever the
        // temporary folder lives.
        for (const QString &f : files)
            expected << QDir(dir.path()).absoluteFilePath(f);
        QCOMPARE(line.files, expected);
    }

    void versionAndHelp()
    {
        const AppCommandLine line
            = AppCommandLine::parse({"--version", "--help"}, BackendConfig::compiled(), QUrl(), QDir::currentPath());
        QVERIFY(line.error.isEmpty());
        QVERIFY(line.showVersion && line.showHelp);
        QVERIFY(AppCommandLine::usage().contains(QLatin1String("--update-feed-url")));
    }
};

QTEST_GUILESS_MAIN(TestAppCommandLine)
#include "tst_appcommandline.moc"
