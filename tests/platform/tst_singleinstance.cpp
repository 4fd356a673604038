/*
 * Checks that a second launch finds the running instance and hands it either its file arguments,
 * which arrive as one filesOpened signal, or a bare request to show itself, which arrives as
 * activated. Each data-driven test runs once over a D-Bus connection and once over the local
 * socket. init gives every test a fresh app id and temporary socket folder so runs cannot meet,
 * and instance() builds a SingleInstance from them, with busFor choosing the connection or none.
 * The folder test steers defaultSocketDirectory through environment variables, and the last test
 * calls the D-Bus interface directly as an outside program would.
 */
#include "platform/singleinstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Both instances live in this process: the first on the default session
// connection, the second on a connection of its own, as if it were another
// process. Over the socket, each has its own lock and socket handles.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QString m_appId;
    // Socket folder passed to every instance; it is replaced in each init, and the old
    // QTemporaryDir removes its folder when destroyed, so no socket file is carried into the next
    // test.
    std::unique_ptr<QTemporaryDir> m_runtime;
    // Counter that makes each extra connection name unique. connectToBus returns the existing
    // connection when the name is already taken, so without it the second and third instances
    // would share one connection.
    int m_connections = 0;

    // Gives no connection for any transport but "dbus", so the instance is built without a bus.
    // The first instance gets the shared session connection, and each later one gets a private
    // connection to the same bus.
    std::optional<QDBusConnection> busFor(const QString &transport, bool second)
    {
        if (transport != QLatin1String("dbus"))
            return std::nullopt;
        if (!second)
            return QDBusConnection::sessionBus();
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("second-%1").arg(++m_connections));
    }

    // Every instance of one test shares m_appId and the runtime folder, which is what makes them
    // compete for the same name and socket.
    std::unique_ptr<SingleInstance> instance(const QString &transport, bool second)
    {
        return std::make_unique<SingleInstance>(m_appId, busFor(transport, second), m_runtime->path());
    }

    // Shared data rows: each test that calls this runs once per transport, and init reads the row
    // tag to decide whether a session bus is needed.
    static void addTransports()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("dbus") << QStringLiteral("dbus");
        QTest::newRow("socket") << QStringLiteral("socket");
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so each row gets its own id and folder.
    void init()
    {
        // The socket is what runs without a session bus: it is tested either way.
        const bool socketOnly = QByteArray(QTest::currentDataTag()) == "socket"
            || QByteArray(QTest::currentTestFunction()) == "staleSocketOfACrashedInstanceIsTakenOver";
        // QSKIP ends this test only. The socket rows and the stale-socket test still run on a
        // machine without a session bus.
        if (!socketOnly && !QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session (run the tests through scripts/test.sh)");
        // A name of this run only; each element must begin with a letter.
        static int run = 0;
        // The pid would otherwise start the last element with a digit, hence the "T". For example,
        // pid 4321 on its third run gives "io.corvane.T4321x3", and the counter keeps rows of one
        // process apart.
        m_appId = QStringLiteral("io.corvane.T%1x%2").arg(QCoreApplication::applicationPid()).arg(++run);
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
    }

    void secondLaunchHandsOverItsFiles_data() { addTransports(); }
    // Three launches share one running instance: one with files, then one with nothing.
    void secondLaunchHandsOverItsFiles()
    {
        QFETCH(QString, transport);
        auto first = instance(transport, false);
        // The first claim succeeds because no other instance holds the name or socket.
        QVERIFY(first->claim());
        QSignalSpy opened(first.get(), &SingleInstance::filesOpened);
        QSignalSpy activated(first.get(), &SingleInstance::activated);

        auto second = instance(transport, true);
        // A failed claim is what tells the second launch to hand over instead of running.
        QVERIFY(!second->claim());
        // Relative arguments are the second process's: resolved against its
        // own folder. Names with URL-special characters survive the trip.
        const QStringList arguments {QStringLiteral("report.pdf"), QStringLiteral("../up #1 100%.txt"),
                                     QStringLiteral("/srv/사진 모음/a?b.png")};
        // "../up #1 100%.txt" resolves against "/home/user/docs" to "/home/user/up #1 100%.txt".
        // An absolute path is passed through unchanged.
        QVERIFY(second->handOver(arguments, QStringLiteral("/home/user/docs")));

        // The counts are read right after handOver returns, with no wait, so the first instance
        // must already have received the message by then.
        QCOMPARE(opened.size(), 1);
        const QList<QUrl> expected {QUrl::fromLocalFile(QStringLiteral("/home/user/docs/report.pdf")),
                                    QUrl::fromLocalFile(QStringLiteral("/home/user/up #1 100%.txt")),
                                    QUrl::fromLocalFile(QStringLiteral("/srv/사진 모음/a?b.png"))};
        const QList<QUrl> files = opened.first().first().value<QList<QUrl>>();
        QCOMPARE(files, expected);
        // Compares the decoded path as well, so a '#' read as a fragment or a '%' read as an
        // escape would show up here.
        QCOMPARE(files.at(1).toLocalFile(), QStringLiteral("/home/user/up #1 100%.txt"));
        // A launch with files opens them and does not also raise an activation.
        QCOMPARE(activated.size(), 0);

        // A bare launch asks the running one to show itself.
        auto third = instance(transport, true);
        QVERIFY(!third->claim());
        // An empty list raises activated and no filesOpened. The default working directory is not
        // needed when there are no paths.
        QVERIFY(third->handOver({}));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(opened.size(), 1);
    }

    void theNextInstanceTakesOverWhenTheFirstIsGone_data() { addTransports(); }
    // Checks that the name or socket is released when an instance is destroyed, so a later launch
    // can become the running one.
    void theNextInstanceTakesOverWhenTheFirstIsGone()
    {
        QFETCH(QString, transport);
        auto first = instance(transport, false);
        QVERIFY(first->claim());
        // Destroying the first must give up its claim, or the next claim below fails.
        first.reset();

        auto next = instance(transport, true);
        QVERIFY(next->claim());
        // The default session connection is used again here. It no longer owns the name, so this
        // claim fails only because next holds it.
        auto later = instance(transport, false);
        QVERIFY(!later->claim());
        QSignalSpy activated(next.get(), &SingleInstance::activated);
        QVERIFY(later->handOver({}));
        QCOMPARE(activated.size(), 1);
    }

    // Always runs over the socket, as init does not skip it.
    void staleSocketOfACrashedInstanceIsTakenOver()
    {
        // What a crashed instance leaves: a socket file nobody listens on.
        const QByteArray path = QFile::encodeName(m_runtime->filePath(m_appId + QStringLiteral(".socket")));
        // Binding creates the socket file. Closing the handle without unlinking leaves the file
        // with no listener behind it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // qstrncpy stops at the buffer size and always terminates, so a long temporary path is cut
        // off rather than overflowing sun_path.
        qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QFile::decodeName(path)));

        auto first = instance(QStringLiteral("socket"), false);
        // The claim must succeed even though a file already sits at the socket path.
        QVERIFY(first->claim());
        QSignalSpy opened(first.get(), &SingleInstance::filesOpened);
        auto second = instance(QStringLiteral("socket"), true);
        QVERIFY(!second->claim());
        QVERIFY(second->handOver({QStringLiteral("/tmp/a.txt")}));
        QCOMPARE(opened.size(), 1);
    }

    // The socket lives only in a folder of the user's that nobody else may
    // enter: a runtime folder open to others, or a folder under the temporary
    // folder another user made first, is passed over, and the hand-over
    // still works where it lands.
    void socketFolderIsPrivate_data()
    {
        // A mode is applied with chmod only when it is nonzero.
        QTest::addColumn<int>("runtimeMode");  // 0: no runtime folder
        QTest::addColumn<int>("takenMode");  // the folder under the temporary folder made before; 0: not made
        QTest::addColumn<QString>("chosen");
        QTest::newRow("private runtime folder") << 0700 << 0 << "runtime";
        // "%1" is filled with the effective uid when compared: uid 1000 gives
        // "tmp/io.corvane.Corvane-1000".
        QTest::newRow("runtime folder open to others") << 0755 << 0 << "tmp/io.corvane.Corvane-%1";
        QTest::newRow("no runtime folder") << 0 << 0 << "tmp/io.corvane.Corvane-%1";
        // A same-named folder under the temporary folder that anyone may enter rules that place
        // out, so the cache folder is chosen.
        QTest::newRow("temporary one open to others") << 0 << 0777 << "cache/io.corvane.Corvane";
        // A runtime folder with mode 0711 counts as open to others even without read access.
        QTest::newRow("both open to others") << 0711 << 0755 << "cache/io.corvane.Corvane";
    }
    void socketFolderIsPrivate()
    {
        QFETCH(int, runtimeMode);
        QFETCH(int, takenMode);
        QFETCH(QString, chosen);
        QTemporaryDir root;
        const QString runtime = root.filePath(QStringLiteral("runtime"));
        // The same name the temporary-folder rows expect, made in advance to stand for a folder
        // created by someone else.
        const QString taken = root.filePath(QStringLiteral("tmp/io.corvane.Corvane-%1").arg(::geteuid()));
        // The temporary folder always exists, so only the runtime and taken folders vary between
        // rows.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("tmp"))));
        if (runtimeMode) {
            QVERIFY(QDir().mkpath(runtime));
            // chmod sets the mode exactly; the mode mkpath gives depends on the umask.
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode)), 0);
        }
        if (takenMode) {
            QVERIFY(QDir().mkpath(taken));
            QCOMPARE(::chmod(QFile::encodeName(taken).constData(), mode_t(takenMode)), 0);
        }
        // Saved values are empty when a variable was unset.
        const QByteArray keep[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("XDG_CACHE_HOME")};
        if (runtimeMode)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(root.filePath(QStringLiteral("tmp"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
        // Read while the environment is redirected, then restored at once, because a failing check
        // below returns from the function and would otherwise leave the variables changed for
        // later tests.
        const QString directory = SingleInstance::defaultSocketDirectory();
        qputenv("XDG_RUNTIME_DIR", keep[0]);
        qputenv("TMPDIR", keep[1]);
        qputenv("XDG_CACHE_HOME", keep[2]);
        // qputenv with an empty value leaves the variable set but empty, so a variable that was
        // unset is removed again.
        if (keep[0].isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        if (keep[1].isEmpty())
            qunsetenv("TMPDIR");
        if (keep[2].isEmpty())
            qunsetenv("XDG_CACHE_HOME");

        // Whichever row is run, the chosen folder must end up with owner-only access.
        QCOMPARE(directory, root.filePath(chosen.arg(::geteuid())));
        struct stat info { };
        // lstat looks at the path itself, so a symbolic link there would not report the mode of
        // its target.
        QCOMPARE(::lstat(QFile::encodeName(directory).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        // No bus is given, so both instances meet only through the socket in the chosen folder.
        SingleInstance first(m_appId, std::nullopt, directory);
        QVERIFY(first.claim());
        QSignalSpy opened(&first, &SingleInstance::filesOpened);
        SingleInstance second(m_appId, std::nullopt, directory);
        QVERIFY(!second.claim());
        QVERIFY(second.handOver({QStringLiteral("/tmp/a.txt")}));
        QCOMPARE(opened.size(), 1);
    }

    // A program other than the app may call Open over D-Bus. Only absolute file URIs may become
    // files to open.
    void foreignCallersOpenOnlyLocalFiles()
    {
        SingleInstance first(m_appId, QDBusConnection::sessionBus(), m_runtime->path());
        QVERIFY(first.claim());
        QSignalSpy opened(&first, &SingleInstance::filesOpened);
        QSignalSpy activated(&first, &SingleInstance::activated);
        // A second private connection stands in for the outside caller.
        QDBusConnection caller = *busFor(QStringLiteral("dbus"), true);
        const QString path = SingleInstance::objectPath(m_appId);
        // The object path is the id with dots turned into slashes and a leading slash: "a.b.C"
        // gives "/a/b/C".
        QCOMPARE(path, QStringLiteral("/") + QString(m_appId).replace(QLatin1Char('.'), QLatin1Char('/')));

        // BlockWithGui keeps processing events while it waits. The first instance lives in this
        // same process and needs that to answer the call within the 5000 ms limit.
        auto call = [&](const QString &method, const QVariantList &arguments) {
            QDBusMessage message
                = QDBusMessage::createMethodCall(m_appId, path, QStringLiteral("org.freedesktop.Application"), method);
            message.setArguments(arguments);
            return caller.call(message, QDBus::BlockWithGui, 5000);
        };
        // The activation token is passed the way the interface passes it, in the platform-data
        // map.
        const QVariantMap platformData {{QStringLiteral("activation-token"), QStringLiteral("token-1")}};
        QString tokenSeen;
        // The token is read at the moment activated fires, which shows it is set before the signal
        // is sent.
        connect(&first, &SingleInstance::activated, this, [&] { tokenSeen = first.activationToken(); });

        // Web addresses and relative file URIs are not files of this machine.
        const QStringList uris {QStringLiteral("https://example.com/x.txt"), QStringLiteral("file:notes.txt"),
                                QStringLiteral("file:///tmp/kept.txt")};
        // Only the absolute file URI survives. The web address and the relative "file:notes.txt"
        // are dropped without failing the call.
        QCOMPARE(call(QStringLiteral("Open"), {uris, platformData}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<QList<QUrl>>(),
                 QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/tmp/kept.txt"))});

        // When every URI is dropped, no empty filesOpened is sent; the call brings the window up
        // instead.
        QCOMPARE(
            call(QStringLiteral("Open"), {QStringList {QStringLiteral("https://example.com")}, platformData}).type(),
            QDBusMessage::ReplyMessage);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(tokenSeen, QStringLiteral("token-1"));

        // Declared by the interface, though the program has no actions.
        QCOMPARE(call(QStringLiteral("ActivateAction"),
                      {QStringLiteral("quit"), QVariant::fromValue(QVariantList {}), QVariantMap {}})
                     .type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(opened.size(), 1);
    }
};

// Runs the tests under a QCoreApplication with no GUI, which is enough for the event loops that
// signal spies and D-Bus calls need.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
