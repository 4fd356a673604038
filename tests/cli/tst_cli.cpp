/*
 * Runs the command-line binary as a child process against the running local backend and checks
 * exit codes, stdout and stderr as a script would see them. One new user is made per run, and the
 * cases run in declaration order and share that user's server state. The note and the file
 * uploaded in uploadListDownload are the two cards later cases count on, editAsksThePinAgain and
 * limitReactivateAndRemove change the board, and logoutEndsTheSession ends the session the earlier
 * cases used. Exit 2 is a usage mistake caught before any work, exit 1 a refusal with its reason
 * on stderr, 0 success.
 */
#include "backend/orderedjson.h"
#include "backend/timestamp.h"
#include "corvane_version.h"
#include "localbaseenv.h"
#include "common/appsettings.h"
#include "session/authservice.h"
#include "backend/connectionproblem.h"
#include "platform/secretservicesessionstorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// corvane-cli driven as a script or a person would, against the running localbase.
// Each test case runs the real binary with the keyring and settings of the harness.
namespace {
// exit stays -1 when the process did not finish in time; run sets -2 when it crashed instead of
// exiting.
struct Run {
    int exit = -1;
    QString out;
    QString err;
};

// The program's language follows the environment: the suite pins it, so a
// developer's own desktop language does not decide what the checks read.
QProcessEnvironment environmentIn(const QString &language)
{
    // Starts from the real environment so the keyring and the rest of the session stay reachable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables outrank LANG in choosing the message language, so they are removed and LANG
    // alone decides.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), language);
    return env;
}

// Matches any character of the Hangul script; used to prove no Korean text is left in output that
// should be English.
bool hasHangul(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("\\p{Hangul}")));
}

// Any output that is not a JSON array, malformed text included, gives an empty array.
QJsonArray parseArray(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}
}  // namespace

class TestCli : public QObject {
    Q_OBJECT

    std::optional<LocalbaseEnv> m_env;
    // Made unique in initTestCase so repeated runs against the same backend do not collide on the
    // name.
    QString m_user;
    const QString m_pin = QStringLiteral("5170");
    // Holds the files the cases upload and the PNG the qr command writes; removed together with
    // the test object.
    QTemporaryDir m_files;

    // Puts the harness backend URL and anon key in front of every command; under the default
    // C.UTF-8 the checks below expect the Korean messages.
    Run cli(const QStringList &args, const QByteArray &input = {}, const QString &language = QStringLiteral("C.UTF-8"))
    {
        const QStringList all {QStringLiteral("--backend-url"), m_env->url, QStringLiteral("--anon-key"),
                               m_env->anonKey};
        return run(all + args, input, environmentIn(language));
    }
    // The program as started, with exactly these arguments and environment.
    Run run(const QStringList &args, const QByteArray &input, const QProcessEnvironment &environment)
    {
        QProcess p;
        p.setProgram(QStringLiteral(CORVANE_CLI_PATH));
        p.setArguments(args);
        p.setProcessEnvironment(environment);
        p.start();
        // The input is written and the channel closed at once, so a command reading its PIN or
        // note from stdin sees end of input instead of waiting for more.
        p.write(input);
        p.closeWriteChannel();
        // After two minutes an empty Run with exit -1 is returned, so a hung command fails its
        // exit check instead of stalling the suite.
        if (!p.waitForFinished(120000))
            return {};
        // A crash becomes -2, which no case expects.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    Run cliWithPin(const QStringList &args, const QString &pin)
    {
        // The PIN goes in as a single line on stdin, with --pin-stdin before the command.
        return cli(QStringList {QStringLiteral("--pin-stdin")} + args, pin.toUtf8() + '\n');
    }
    QJsonArray board()
    {
        // A failed listing gives an empty array, so size checks fail cleanly instead of parsing
        // error text.
        const Run ls = cli({QStringLiteral("ls"), QStringLiteral("--json")});
        return ls.exit == 0 ? parseArray(ls.out) : QJsonArray();
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // The file goes into the suite's temporary folder and is closed when f goes out of scope,
        // before the caller passes the path on.
        QFile f(m_files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // The first card whose title matches exactly; an empty object when none does, which callers
    // detect through isEmpty or an empty id.
    QJsonObject cardTitled(const QString &title)
    {
        for (const QJsonValue &v : board()) {
            if (v.toObject().value(QStringLiteral("title")).toString() == title)
                return v.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without the harness environment the whole suite is skipped rather than failed.
        m_env = LocalbaseEnv::fromEnvironment();
        if (!m_env)
            QSKIP("localbase is not running (run the tests through scripts/test.sh)");
        m_user = LocalbaseEnv::uniqueUsername(QStringLiteral("cli"));
        // The account with m_pin must exist before any sign-in case runs.
        QVERIFY(!m_env->addUser(m_user, m_pin).isEmpty());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList {};
        QTest::newRow("unknown command") << QStringList {QStringLiteral("fly")};
        QTest::newRow("unknown global option") << QStringList {QStringLiteral("--bogus")};
        QTest::newRow("login without name") << QStringList {QStringLiteral("login")};
        QTest::newRow("put without file") << QStringList {QStringLiteral("put")};
        QTest::newRow("link without card") << QStringList {QStringLiteral("link")};
        QTest::newRow("png without a file name")
            << QStringList {QStringLiteral("qr"), QStringLiteral("id"), QStringLiteral("--png")};
        QTest::newRow("link option on ls") << QStringList {QStringLiteral("ls"), QStringLiteral("--link")};
        QTest::newRow("unknown option") << QStringList {QStringLiteral("ls"), QStringLiteral("--color")};
        // A non-number for --hours is caught while reading the arguments.
        QTest::newRow("hours not a number") << QStringList {QStringLiteral("note"), QStringLiteral("x"),
                                                            QStringLiteral("--hours"), QStringLiteral("soon")};
        // A file that does not exist is a usage mistake, exit 2, not a refusal.
        QTest::newRow("missing file") << QStringList {QStringLiteral("put"), QStringLiteral("/nonexistent/file.txt")};
        QTest::newRow("text and memo") << QStringList {QStringLiteral("edit"),   QStringLiteral("id"),
                                                       QStringLiteral("--text"), QStringLiteral("a"),
                                                       QStringLiteral("--memo"), QStringLiteral("b")};
        // A site URL with a scheme other than http is refused before the command runs.
        QTest::newRow("site not http") << QStringList {QStringLiteral("--site-url"),
                                                       QStringLiteral("ftp://example.org"), QStringLiteral("whoami")};
        // cli's own --backend-url comes earlier with its value, so the one missing its value is
        // this trailing one.
        QTest::newRow("option without its value")
            << QStringList {QStringLiteral("whoami"), QStringLiteral("--backend-url")};
    }
    // One line naming the mistake, before anything starts (no keyring, no network).
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.exit, 2);
        // Exactly one line on stderr: the program prefix, the mistake, and the pointer to --help.
        QVERIFY2(r.err.startsWith(QStringLiteral("corvane-cli: "))
                     && r.err.endsWith(QStringLiteral(" (corvane-cli --help 참고)\n"))
                     && r.err.count(QLatin1Char('\n')) == 1,
                 qPrintable(r.err));
    }

    // Help and version answer wherever they stand, with nothing on stderr.
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("outStart");
        const QString usage = QStringLiteral("사용법: corvane-cli ");
        QTest::newRow("help") << QStringList {QStringLiteral("--help")} << usage;
        // --help after a command still prints the general usage.
        QTest::newRow("help after a command") << QStringList {QStringLiteral("put"), QStringLiteral("--help")} << usage;
        // The expected version comes from the same compiled-in version macro as the binary's.
        QTest::newRow("version") << QStringList {QStringLiteral("--version")}
                                 << QStringLiteral("corvane-cli " CORVANE_VERSION "\n");
        QTest::newRow("version after a command") << QStringList {QStringLiteral("ls"), QStringLiteral("--version")}
                                                 << QStringLiteral("corvane-cli " CORVANE_VERSION "\n");
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, outStart);
        const Run r = cli(args);
        QCOMPARE(r.exit, 0);
        QVERIFY2(r.out.startsWith(outStart), qPrintable(r.out));
        QCOMPARE(r.err, QString());
    }

    void signInRefusalsAndWhoami()
    {
        // Before any login there is no session, so whoami is refused with exit 1.
        const Run before = cli({QStringLiteral("whoami")});
        QCOMPARE(before.exit, 1);
        QCOMPARE(before.err.trimmed(), QStringLiteral("로그인이 필요합니다"));

        const Run unknown = cliWithPin({QStringLiteral("login"), m_user + QStringLiteral("-nobody")}, m_pin);
        QCOMPARE(unknown.exit, 1);
        QCOMPARE(unknown.err.trimmed(), QStringLiteral("존재하지 않는 아이디입니다"));

        const Run wrong = cliWithPin({QStringLiteral("login"), m_user}, QStringLiteral("0000"));
        QCOMPARE(wrong.exit, 1);
        // The server counts wrong PINs; after this first wrong one the message reports 2 attempts
        // left, so the order of these steps and a fresh user per run matter.
        QCOMPARE(wrong.err.trimmed(), QStringLiteral("PIN이 일치하지 않습니다 (남은 시도 2회)"));

        const Run ok = cliWithPin({QStringLiteral("login"), m_user}, m_pin);
        QCOMPARE(ok.exit, 0);
        QCOMPARE(ok.out.trimmed(), m_user);
        // The PIN is never echoed on either stream.
        QVERIFY(!ok.out.contains(m_pin) && !ok.err.contains(m_pin));

        const Run who = cli({QStringLiteral("whoami")});
        QCOMPARE(who.exit, 0);
        // Username, plan and active cards over the maximum, separated by tabs; the new user has 0
        // of 3.
        QCOMPARE(who.out.trimmed(), m_user + QStringLiteral("\tfree\t0/3"));
    }

    // Refusals that waiting would not cure name their cause, exit 1.
    void refusalsNameTheirCause_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("message");
        // probe listens only while these rows are built; once the data function returns its port
        // has nothing listening, giving an address that refuses connections.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        const QString login = QStringLiteral("login");
        const QString pinStdin = QStringLiteral("--pin-stdin");
        // The expected texts come from ConnectionProblem, so the checks follow its wording.
        const QString down = ConnectionProblem::localServerUnreachable();
        const QString noKeyring = ConnectionProblem::keyringMessage(KeychainError::kNoService);
        QTest::newRow("local backend down")
            << QStringList {QStringLiteral("--backend-url"), closed, pinStdin, login, m_user} << "" << down;
        // No --backend-url: the compiled-in address is used.
        QTest::newRow("default backend down") << QStringList {pinStdin, login, m_user} << "default" << down;
        // The right backend with a wrong anon key.
        QTest::newRow("key refused") << QStringList {QStringLiteral("--backend-url"),
                                                     m_env->url,
                                                     QStringLiteral("--anon-key"),
                                                     QStringLiteral("not-the-key"),
                                                     pinStdin,
                                                     login,
                                                     m_user}
                                     << "" << ConnectionProblem::keyRefused();
        // With the session bus unreachable, both login and ls name the keyring problem.
        QTest::newRow("no session bus: login") << QStringList {QStringLiteral("--backend-url"),
                                                               m_env->url,
                                                               QStringLiteral("--anon-key"),
                                                               m_env->anonKey,
                                                               pinStdin,
                                                               login,
                                                               m_user}
                                               << "no bus" << noKeyring;
        QTest::newRow("no session bus: ls")
            << QStringList {QStringLiteral("--backend-url"), m_env->url, QStringLiteral("--anon-key"), m_env->anonKey,
                            QStringLiteral("ls")}
            << "no bus" << noKeyring;
    }
    void refusalsNameTheirCause()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, environment);
        // run is used instead of cli, so only the arguments of the row reach the program.
        QProcessEnvironment env = environmentIn(QStringLiteral("C.UTF-8"));
        QTemporaryDir dataHome;
        if (environment == QLatin1String("default")) {
            // The compiled-in local address, and no key file in this data folder.
            if (!BackendConfig::compiled().anonKey.isEmpty())
                QSKIP("this build has a hosted backend compiled in");
            QTcpSocket socket;
            socket.connectToHost(BackendConfig::compiled().projectUrl.host(),
                                 BackendConfig::compiled().projectUrl.port());
            // If something accepts connections at that address, the refusal this case expects
            // cannot happen.
            if (socket.waitForConnected(2000))
                QSKIP("something serves the default local address");
            env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
        }
        if (environment == QLatin1String("no bus"))
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dataHome.filePath(QStringLiteral("no-bus")));
        // The PIN line is sent to every row; the ls row does not read it.
        const Run r = run(args, m_pin.toUtf8() + '\n', env);
        QCOMPARE(r.exit, 1);
        QTEST(r.err.trimmed(), "message");
    }

    void uploadListDownload()
    {
        const Run badHours
            = cli({QStringLiteral("note"), QStringLiteral("x"), QStringLiteral("--hours"), QStringLiteral("5")});
        QCOMPARE(badHours.exit, 2);
        QVERIFY2(badHours.err.contains(QStringLiteral("3, 24")), qPrintable(badHours.err));

        // "-" takes the note's text from stdin.
        const Run note = cli({QStringLiteral("note"), QStringLiteral("-"), QStringLiteral("--title"),
                              QStringLiteral("메모 하나"), QStringLiteral("--hours"), QStringLiteral("24")},
                             QByteArray("첫 줄\n둘째 줄\n"));
        QCOMPARE(note.exit, 0);

        // 70000 bytes of i * 7 cut to a char: more than 65536 bytes of non-text data, compared
        // byte for byte after the download.
        QByteArray bytes;
        for (int i = 0; i < 70000; ++i)
            bytes.append(char(i * 7));
        const QString path = writeFile(QStringLiteral("report.bin"), bytes);
        const Run put = cli({QStringLiteral("put"), path, QStringLiteral("--memo"), QStringLiteral("분기 보고서")});
        QCOMPARE(put.exit, 0);

        const Run ls = cli({QStringLiteral("ls")});
        QCOMPARE(ls.exit, 0);
        const QStringList lines = ls.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // With two cards the list has two lines, the file uploaded last on top.
        QVERIFY2(lines.first().contains(QStringLiteral("report.bin")), qPrintable(ls.out));  // newest first
        QCOMPARE(lines.first().split(QLatin1Char('\t')).size(), 5);
        QCOMPARE(lines.first().split(QLatin1Char('\t')).at(1), QStringLiteral("FILE"));  // the kind badge
        QCOMPARE(lines.last().split(QLatin1Char('\t')).at(1), QStringLiteral("TXT"));

        const QJsonArray cards = board();
        QCOMPARE(cards.size(), 2);
        const QJsonObject file = cards.at(0).toObject();
        const QStringList keys {QStringLiteral("id"),
                                QStringLiteral("kind"),
                                QStringLiteral("title"),
                                QStringLiteral("type_label"),
                                QStringLiteral("size_text"),
                                QStringLiteral("expiry_text"),
                                QStringLiteral("is_urgent"),
                                QStringLiteral("is_expired"),
                                QStringLiteral("status"),
                                QStringLiteral("can_reactivate"),
                                QStringLiteral("created_relative"),
                                QStringLiteral("file_url")};
        // The number of keys must match as well, so an extra field fails as a missing one does.
        QCOMPARE(QStringList(file.keys()).size(), keys.size());
        for (const QString &key : keys)
            QVERIFY2(file.contains(key), qPrintable(key));
        QCOMPARE(file.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
        QVERIFY(file.value(QStringLiteral("file_url")).isString());
        QCOMPARE(cards.at(1).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("메모 하나"));
        // A note has no file, so its file_url is null.
        QVERIFY(cards.at(1).toObject().value(QStringLiteral("file_url")).isNull());

        // A folder that does not exist yet is made, as the Downloads folder is.
        QTemporaryDir root;
        // Two missing folder levels, one with a space in its name.
        const QString folder = root.filePath(QStringLiteral("새 폴더/받은 파일"));
        const QString id = file.value(QStringLiteral("id")).toString();
        const Run first = cli({QStringLiteral("get"), id, QStringLiteral("--dir"), folder});
        QCOMPARE(first.exit, 0);
        // The saved path is printed alone on stdout.
        QCOMPARE(first.out.trimmed(), QDir(folder).filePath(QStringLiteral("report.bin")));
        QFile saved(first.out.trimmed());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
        // A second download does not overwrite: " (2)" goes before the extension.
        const Run second = cli({QStringLiteral("get"), id, QStringLiteral("--dir"), folder});
        QCOMPARE(second.out.trimmed(), QDir(folder).filePath(QStringLiteral("report (2).bin")));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        // A file where the folder should be stays a usage error.
        const Run notAFolder = cli({QStringLiteral("get"), id, QStringLiteral("--dir"), first.out.trimmed()});
        QCOMPARE(notAFolder.exit, 2);

        // A well-formed id that names no card is refused, exit 1, with the deleted-file message.
        const Run missing = cli({QStringLiteral("get"), QStringLiteral("00000000-0000-4000-8000-000000000000")});
        QCOMPARE(missing.exit, 1);
        QCOMPARE(missing.err.trimmed(), QStringLiteral("이 파일은 삭제되었습니다"));
    }

    // put --link prints the new card's link alone, link prints it
    // again, and qr draws it as a PNG and in the terminal: zbarimg reads both
    // back as the link. The card is removed again for the tests after.
    void linkAndQrCode()
    {
        // The card takes its title from the file name; the bytes need not be a picture.
        const QString path = writeFile(QStringLiteral("shot.png"), QByteArray("a picture's bytes"));
        const Run put = cli({QStringLiteral("put"), path, QStringLiteral("--link")});
        QCOMPARE(put.exit, 0);
        QVERIFY(put.out.endsWith(QLatin1Char('\n')));
        const QString link = put.out.trimmed();
        // The link is the only output: one line ending in a newline.
        QVERIFY2(!link.contains(QLatin1Char('\n')), qPrintable(put.out));
        const QJsonObject card = cardTitled(QStringLiteral("shot.png"));
        // The printed link equals the card's file_url in the JSON listing.
        QCOMPARE(link, card.value(QStringLiteral("file_url")).toString());
        QVERIFY(link.startsWith(QLatin1String("http")));
        const QString id = card.value(QStringLiteral("id")).toString();

        const Run again = cli({QStringLiteral("link"), id});
        QCOMPARE(again.exit, 0);
        QCOMPARE(again.out, link + QLatin1Char('\n'));

        const Run terminal = cli({QStringLiteral("qr"), id});
        QCOMPARE(terminal.exit, 0);
        const QString png = m_files.filePath(QStringLiteral("code.png"));
        const Run written = cli({QStringLiteral("qr"), id, QStringLiteral("--png"), png});
        QCOMPARE(written.exit, 0);
        // --png writes the file and prints nothing.
        QVERIFY(written.out.isEmpty());
        // The card is removed before any check below can fail and end the case early.
        QCOMPARE(cli({QStringLiteral("rm"), id}).exit, 0);

        // Black on white whatever the terminal's colours: each line sets both and resets them.
        const QStringList rows = terminal.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString colours = QStringLiteral("\x1b[38;5;16;48;5;231m");
        const QString reset = QStringLiteral("\x1b[0m");
        QVERIFY(rows.size() > 10);
        // Each character is one module wide and two modules tall, drawn as 8 by 8 pixel squares: a
        // row of 33 characters gives 264 pixels across, and each text row gives 16 pixel rows.
        QImage drawn(8 * (rows.first().size() - colours.size() - reset.size()), 16 * int(rows.size()),
                     QImage::Format_Grayscale8);
        // The image starts all white; only dark halves are painted.
        drawn.fill(255);
        for (int y = 0; y < rows.size(); ++y) {
            QString row = rows.at(y);
            QVERIFY(row.startsWith(colours) && row.endsWith(reset));
            row = row.mid(colours.size(), row.size() - colours.size() - reset.size());
            QCOMPARE(row.size() * 8, drawn.width());
            for (int x = 0; x < row.size(); ++x) {
                const QChar c = row.at(x);
                // A full block darkens both halves, an upper half block the top, a lower half
                // block the bottom, a space neither; any other character fails.
                const bool top = c == QChar(0x2588) || c == QChar(0x2580);
                const bool bottom = c == QChar(0x2588) || c == QChar(0x2584);
                QVERIFY2(top || bottom || c == QLatin1Char(' '), qPrintable(QString(c)));
                for (int half = 0; half < 2; ++half) {
                    const bool dark = half == 0 ? top : bottom;
                    // Paints one 8 by 8 square black for each dark half.
                    for (int py = 0; py < 8 && dark; ++py)
                        std::fill_n(drawn.scanLine(y * 16 + half * 8 + py) + x * 8, 8, uchar(0));
                }
            }
        }
        // The quiet zone: four light modules on each side.
        QVERIFY(rows.first().mid(colours.size(), 4) == QStringLiteral("    "));
        const QString shot = m_files.filePath(QStringLiteral("terminal.png"));
        // The redrawn terminal output is saved so the decoder can read it like the PNG.
        QVERIFY(drawn.save(shot));

        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        // Without the decoder the drawing checks above have already run; only the read-back is
        // skipped.
        if (zbarimg.isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        // Both the PNG the command wrote and the image redrawn from the terminal must decode to
        // exactly the link.
        for (const QString &image : {png, shot}) {
            QProcess zbar;
            zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), image});
            QVERIFY(zbar.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), link);
        }
    }

    // A card without a link is refused with the reason, by link and qr alike.
    void linkRefusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");  // of the card named; empty: a card that is not there
        QTest::addColumn<QString>("message");
        // Each refusal is checked for both commands.
        for (const char *command : {"link", "qr"}) {
            QTest::addRow("%s: a note", command) << QString::fromLatin1(command) << QStringLiteral("메모 하나")
                                                 << QStringLiteral("텍스트 카드에는 링크가 없습니다.");
            QTest::addRow("%s: gone", command)
                << QString::fromLatin1(command) << QString() << QStringLiteral("이 파일은 삭제되었습니다");
        }
    }
    void linkRefusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        // An empty title means a card that is not there, named by a fixed well-formed id that no
        // card has.
        const QString id = title.isEmpty() ? QStringLiteral("00000000-0000-4000-8000-000000000000")
                                           : cardTitled(title).value(QStringLiteral("id")).toString();
        // The note uploaded in uploadListDownload must still be on the board.
        QVERIFY(!id.isEmpty());
        const Run r = cli({command, id});
        QCOMPARE(r.exit, 1);
        // A refusal prints nothing on stdout, only the reason on stderr.
        QVERIFY(r.out.isEmpty());
        QTEST(r.err.trimmed(), "message");
    }

    // A file the plan refuses is named with the plan's first refusal, the
    // text the upload sheet shows, and nothing is sent. Two cards are on the
    // free plan's board of three here.
    void putRefusedByThePlan_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("message");
        // One byte over 50 MB: 50 * 1048576 + 1.
        QTest::newRow("too large") << QList<qint64> {50LL * 1048576 + 1}
                                   << "파일 크기가 너무 큽니다. 최대 50MB까지 업로드할 수 있습니다.";
        // Two one-byte files beside the two cards already on the board would make four, over the
        // plan's three.
        QTest::newRow("active-card limit")
            << QList<qint64> {1, 1}
            << "활성 파일은 3개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요.";
    }
    void putRefusedByThePlan()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, message);
        QStringList args {QStringLiteral("put")};
        for (int i = 0; i < sizes.size(); ++i) {
            QFile f(m_files.filePath(QStringLiteral("refused-%1.bin").arg(i)));
            // Failing to make a file fails the case before the command runs.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(sizes.at(i)));  // sparse: no 50 MB written
            args << f.fileName();
        }
        const QJsonArray before = board();
        const Run put = cli(args);
        QCOMPARE(put.exit, 1);
        QCOMPARE(put.err.trimmed(), message);
        // The same count before and after shows not even the first of the two files was sent.
        QCOMPARE(board().size(), before.size());
    }

    void editAsksThePinAgain()
    {
        const QString id = cardTitled(QStringLiteral("메모 하나")).value(QStringLiteral("id")).toString();
        QVERIFY(!id.isEmpty());
        // Editing asks for the PIN even with a stored session; a wrong one is refused with exit 1.
        const Run wrong
            = cliWithPin({QStringLiteral("edit"), id, QStringLiteral("--text"), QStringLiteral("바뀐 내용")},
                         QStringLiteral("1111"));
        QCOMPARE(wrong.exit, 1);
        QVERIFY2(wrong.err.contains(QStringLiteral("잘못된 PIN입니다.")), qPrintable(wrong.err));

        const Run edit = cliWithPin({QStringLiteral("edit"), id, QStringLiteral("--title"),
                                     QStringLiteral("  새 제목은 스무 자를 훌쩍 넘는 아주 긴 제목입니다  "),
                                     QStringLiteral("--text"), QStringLiteral("바뀐 내용")},
                                    m_pin);
        QCOMPARE(edit.exit, 0);
        // The edited note keeps second place on the board, and the id shows it is the same card.
        const QJsonObject card = board().at(1).toObject();
        QCOMPARE(card.value(QStringLiteral("id")).toString(), id);
        // The title is trimmed, then cut to its first 20 characters, spaces counted.
        QCOMPARE(card.value(QStringLiteral("title")).toString(), QStringLiteral("새 제목은 스무 자를 훌쩍 넘는 아주"));

        const Run memoOnText
            = cliWithPin({QStringLiteral("edit"), id, QStringLiteral("--memo"), QStringLiteral("x")}, m_pin);
        // A memo cannot be set on a text card: usage mistake, exit 2.
        QCOMPARE(memoOnText.exit, 2);
    }

    void limitReactivateAndRemove()
    {
        // A third card fills the free plan; a fourth is refused with the plan's text.
        QCOMPARE(cli({QStringLiteral("note"), QStringLiteral("세 번째 내용"), QStringLiteral("--title"),
                      QStringLiteral("세 번째")})
                     .exit,
                 0);
        // With three active cards a fourth note is refused, exit 1.
        const Run fourth = cli({QStringLiteral("note"), QStringLiteral("네 번째")});
        QCOMPARE(fourth.exit, 1);
        QVERIFY2(fourth.err.contains(QStringLiteral("활성 파일은 3개까지만 생성할 수 있습니다.")),
                 qPrintable(fourth.err));

        // Expire one card on the server, as time would; the next listing archives it.
        const QJsonObject victim = cardTitled(QStringLiteral("세 번째"));
        // A separate client signs in as the same user and moves the card's expires_at 60 s into
        // the past on the server.
        LocalbaseClient lb(*m_env);
        QTemporaryDir settingsDir;
        // This sign-in keeps its settings in a temporary folder.
        AppSettings settings(settingsDir.path());
        QVERIFY(QCoro::waitFor(AuthService(lb.client.get(), &settings).login(m_user, m_pin)).isSuccess);
        const QByteArray past
            = OrderedJson()
                  .add(QStringLiteral("expires_at"), Timestamp::format(QDateTime::currentDateTimeUtc().addSecs(-60)))
                  .bytes();
        const auto expired = QCoro::waitFor(
            lb.client->update(PostgrestQuery(QStringLiteral("cards"))
                                  .eq(QStringLiteral("id"), victim.value(QStringLiteral("id")).toString()),
                              past));
        QVERIFY2(expired.ok(), qPrintable(expired.ok() ? QString() : expired.error().message));
        // The listing that follows is what archives the card: its status becomes expiredArchived
        // and it can be reactivated.
        const QJsonObject archived = cardTitled(QStringLiteral("세 번째"));
        QCOMPARE(archived.value(QStringLiteral("status")).toString(), QStringLiteral("expiredArchived"));
        QVERIFY(archived.value(QStringLiteral("can_reactivate")).toBool());

        // Reactivation is refused while another card fills the freed place...
        QCOMPARE(cli({QStringLiteral("note"), QStringLiteral("자리 차지 내용"), QStringLiteral("--title"),
                      QStringLiteral("자리 차지")})
                     .exit,
                 0);
        const Run full
            = cliWithPin({QStringLiteral("reactivate"), archived.value(QStringLiteral("id")).toString()}, m_pin);
        // The board is full again at 3 of 3, so reactivation is refused with the count in the
        // message.
        QCOMPARE(full.exit, 1);
        QCOMPARE(full.err.trimmed(),
                 QStringLiteral("활성 파일 한도에 도달했습니다 (3/3). 재활성화하려면 다른 파일을 삭제하세요."));

        // ...and succeeds once a card is removed.
        const QString filler = cardTitled(QStringLiteral("자리 차지")).value(QStringLiteral("id")).toString();
        QCOMPARE(cli({QStringLiteral("rm"), filler}).exit, 0);
        // The removed card is gone from the listing.
        QVERIFY(cardTitled(QStringLiteral("자리 차지")).isEmpty());
        const Run again
            = cliWithPin({QStringLiteral("reactivate"), archived.value(QStringLiteral("id")).toString()}, m_pin);
        QCOMPARE(again.exit, 0);
        QCOMPARE(cardTitled(QStringLiteral("세 번째")).value(QStringLiteral("status")).toString(),
                 QStringLiteral("active"));

        const Run active
            = cliWithPin({QStringLiteral("reactivate"), archived.value(QStringLiteral("id")).toString()}, m_pin);
        // Reactivating a card that is already active is refused, exit 1.
        QCOMPARE(active.exit, 1);
    }

    // Signed out everywhere on another device: once the access token has run
    // out, the next command says the session ended and exits 1.
    void aSessionEndedElsewhereIsSaid()
    {
        // A fresh sign-in so the keyring holds a session to end.
        QCOMPARE(cliWithPin({QStringLiteral("login"), m_user}, m_pin).exit, 0);
        SecretServiceSessionStorage keyring;
        LocalbaseClient other(*m_env);
        // This client uses the same backend config as the program, so its storage key names the
        // program's keyring entry.
        const QString key = other.client->config().sessionStorageKey();
        const KeychainRead stored = QCoro::waitFor(keyring.retrieve(key));
        QVERIFY(stored.value);

        // The other client loads that stored session so its global sign-out ends this same session
        // on the server.
        other.storage.items.insert(key, *stored.value);
        QVERIFY(QCoro::waitFor(other.client->auth().signOut(SignOutScope::Global)).ok());
        QJsonObject expired = QJsonDocument::fromJson(*stored.value).object();
        // expires_at a minute in the past makes the program treat the stored access token as run
        // out.
        expired.insert(QStringLiteral("expires_at"), QDateTime::currentSecsSinceEpoch() - 60);
        QVERIFY(!QCoro::waitFor(keyring.store(key, QJsonDocument(expired).toJson(QJsonDocument::Compact))));

        const Run ls = cli({QStringLiteral("ls")});
        QCOMPARE(ls.exit, 1);
        QCOMPARE(ls.err.trimmed(), QStringLiteral("로그인 세션이 끝났습니다. 다시 로그인해 주세요."));
        // The ended session is removed from the keyring.
        QVERIFY(!QCoro::waitFor(keyring.retrieve(key)).value);
        // Signs in again so the cases after this one still have a session.
        QCOMPARE(cliWithPin({QStringLiteral("login"), m_user}, m_pin).exit, 0);
    }

    // Outside Korean the whole program speaks English: help, mistakes,
    // refusals and the board, with only the user's own titles left as typed.
    void speaksEnglishOutsideKorean_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en_US") << QStringLiteral("en_US.UTF-8");
        // A German environment also gets English, since only Korean gets Korean.
        QTest::newRow("de_DE") << QStringLiteral("de_DE.UTF-8");
    }
    void speaksEnglishOutsideKorean()
    {
        QFETCH(QString, language);
        const Run help = cli({QStringLiteral("--help")}, {}, language);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: corvane-cli ")) && !hasHangul(help.out),
                 qPrintable(help.out));

        const Run mistake = cli({QStringLiteral("fly")}, {}, language);
        QCOMPARE(mistake.exit, 2);
        // The program's own mistake text, word for word in English.
        QCOMPARE(mistake.err, QStringLiteral("corvane-cli: unknown command fly (see corvane-cli --help)\n"));
        const Run qtMistake = cli({QStringLiteral("--bogus")}, {}, language);
        // This mistake's text is checked only for exit 2 and the absence of Hangul, not word for
        // word.
        QVERIFY2(qtMistake.exit == 2 && !hasHangul(qtMistake.err), qPrintable(qtMistake.err));

        const Run unknown
            = cli({QStringLiteral("--pin-stdin"), QStringLiteral("login"), m_user + QStringLiteral("-nobody")},
                  m_pin.toUtf8() + '\n', language);
        QCOMPARE(unknown.exit, 1);
        QCOMPARE(unknown.err.trimmed(), QStringLiteral("No account with this username"));

        const Run ls = cli({QStringLiteral("ls")}, {}, language);
        QCOMPARE(ls.exit, 0);
        const QStringList lines = ls.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines) {
            QStringList columns = line.split(QLatin1Char('\t'));
            QCOMPARE(columns.size(), 5);
            columns.removeAt(2);  // the title is the user's own
            QVERIFY2(!hasHangul(columns.join(QLatin1Char('\t'))), qPrintable(line));
            // With the title removed, the old column 3 is now at index 2: the expiry text, which
            // must be in English.
            QVERIFY2(columns.at(2).startsWith(QStringLiteral("Expires in "))
                         || columns.at(2) == QStringLiteral("Expired"),
                     qPrintable(line));
        }
    }

    // Runs last in declaration order; after logout whoami asks for a sign-in again.
    void logoutEndsTheSession()
    {
        QCOMPARE(cli({QStringLiteral("logout")}).exit, 0);
        const Run who = cli({QStringLiteral("whoami")});
        QCOMPARE(who.exit, 1);
        QCOMPARE(who.err.trimmed(), QStringLiteral("로그인이 필요합니다"));
    }
};

// The suite only starts processes and talks to the backend, so no GUI application is created.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
