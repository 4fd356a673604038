/*
 * Tests AutostartEntry against a fresh temporary config folder for each test function, reached
 * only through entry(), which roots a new AutostartEntry there. writeEntry puts raw text at the
 * entry's file path to stand in for a file the desktop wrote. The cases expect isEnabled to honour
 * Hidden and X-GNOME-Autostart-enabled in the [Desktop Entry] group, setEnabled(true) to write the
 * file and setEnabled(false) to delete it, and failed writes to return false without changing what
 * isEnabled reports. execArgument must quote and escape the program path, and when
 * desktop-file-validate is on the PATH the written file is also checked by it.
 */
#include "platform/autostartentry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestAutostartEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_config;

    // Each test reaches the file through this helper, so writeEntry and the object under test
    // always agree on the same filePath() under the current temporary folder.
    AutostartEntry entry(const QString &program = QStringLiteral("/usr/bin/corvane")) const
    {
        return AutostartEntry(m_config->path(), program);
    }

    void writeEntry(const QByteArray &text) const
    {
        // A failing QVERIFY here returns only from this helper; the failure is still recorded, but
        // the calling test goes on running.
        QVERIFY(QDir().mkpath(m_config->path() + QStringLiteral("/autostart")));
        QFile file(entry().filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile closes when it goes out of scope, so the bytes are on disk before the caller
        // builds an entry and reads them.
        file.write(text);
    }

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the previous QTemporaryDir and its contents, so no entry
        // from an earlier test is left behind.
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
    }

    void readsWhatTheDesktopWrote_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        // Every row appends at most one line, or one extra group, to this minimal entry.
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Corvane\nExec=corvane\n";
        QTest::newRow("plain") << head << true;
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("hidden false") << head + "Hidden=false\n" << true;
        // Spaces around '=' and a capitalised value must still count as hidden.
        QTest::newRow("hidden, spaced and capitalised") << head + "Hidden = True\n" << false;
        QTest::newRow("gnome disabled") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("gnome enabled") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        // Hidden=true in a later group must not disable the entry; only the [Desktop Entry] group
        // counts.
        QTest::newRow("hidden only in another group") << head + "\n[Desktop Action extra]\nName=x\nHidden=true\n"
                                                      << true;
        QTest::newRow("commented out") << head + "# Hidden=true\n" << true;
        // A file that exists but is empty counts as enabled, because no key in it turns it off.
        QTest::newRow("empty file") << QByteArray() << true;
    }

    void readsWhatTheDesktopWrote()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        writeEntry(text);
        QCOMPARE(entry().isEnabled(), enabled);
    }

    void onWritesTheEntryAndOffRemovesIt()
    {
        AutostartEntry autostart = entry();
        // In a fresh folder there is no file, which reads as disabled.
        QVERIFY(!autostart.isEnabled());
        QVERIFY(autostart.setEnabled(false));  // off while off is no failure

        QVERIFY(autostart.setEnabled(true));  // creates the autostart folder too
        QVERIFY(autostart.isEnabled());
        QFile file(autostart.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nExec=/usr/bin/corvane\n"));
        // The written entry must carry no X-GNOME-Autostart-Phase key.
        QVERIFY(!text.contains("X-GNOME-Autostart-Phase"));
        file.close();

        QVERIFY(autostart.setEnabled(false));
        // Turning it off deletes the file rather than writing Hidden=true into it.
        QVERIFY(!QFile::exists(autostart.filePath()));
        QVERIFY(!autostart.isEnabled());
    }

    void onReplacesAnEntryTheDesktopTurnedOff()
    {
        writeEntry("[Desktop Entry]\nType=Application\nName=Corvane\nExec=corvane\nHidden=true\n");
        AutostartEntry autostart = entry();
        QVERIFY(!autostart.isEnabled());
        // On must overwrite a file that carries Hidden=true, not keep it.
        QVERIFY(autostart.setEnabled(true));
        QVERIFY(autostart.isEnabled());
    }

    void failedWritesReportFalseAndLeaveTheTruth()
    {
        // The autostart folder is a plain file: nothing can be written below it.
        QFile blocker(m_config->path() + QStringLiteral("/autostart"));
        // An empty regular file named autostart makes creating the folder, and so writing the
        // entry, fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AutostartEntry autostart = entry();
        QVERIFY(!autostart.setEnabled(true));
        QVERIFY(!autostart.isEnabled());

        // The entry's name is taken by a folder with content: it cannot be removed.
        QVERIFY(blocker.remove());
        // A directory holding a file sits at the entry's path, so deleting the path fails.
        QVERIFY(QDir().mkpath(autostart.filePath() + QStringLiteral("/inside")));
        QVERIFY(!autostart.setEnabled(false));
        // A directory at the path must not read as an enabled entry.
        QVERIFY(!autostart.isEnabled());
    }

    void execLineQuotesTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/corvane") << QStringLiteral("/usr/bin/corvane");
        // A space makes the whole path go inside double quotes.
        QTest::newRow("space") << QStringLiteral("/opt/my apps/corvane") << QStringLiteral("\"/opt/my apps/corvane\"");
        // A literal percent sign is doubled, so "100%" becomes "100%%".
        QTest::newRow("percent") << QStringLiteral("/opt/100%/corvane") << QStringLiteral("/opt/100%%/corvane");
        // Inside the quotes, '$' and '"' each get two backslashes in front of them. With C++
        // escapes removed, the expected line is "/home/a\\$b/\\\"x\\\"/corvane" in quotes.
        QTest::newRow("dollar and quote")
            << QStringLiteral("/home/a$b/\"x\"/corvane") << QStringLiteral("\"/home/a\\\\$b/\\\\\"x\\\\\"/corvane\"");
        // One backslash in the path becomes four in the written line, and it forces quoting.
        QTest::newRow("backslash") << QStringLiteral("/srv/a\\b/corvane")
                                   << QStringLiteral("\"/srv/a\\\\\\\\b/corvane\"");
        // Non-ASCII characters alone trigger neither quoting nor escaping.
        QTest::newRow("korean folder") << QStringLiteral("/home/사용자/corvane")
                                       << QStringLiteral("/home/사용자/corvane");
    }

    void execLineQuotesTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(AutostartEntry::execArgument(program), exec);

        // The written entry is a valid desktop file whatever the program's path.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The skip comes after the string comparison, so execArgument is still checked on machines
        // without the validator.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/setup.sh installs it)");
        AutostartEntry autostart = entry(program);
        QVERIFY(autostart.setEnabled(true));
        QProcess validate;
        validate.start(validator, {autostart.filePath()});
        QVERIFY(validate.waitForFinished());
        const QByteArray complaints = validate.readAllStandardOutput() + validate.readAllStandardError();
        // The exit code alone is not trusted; any "error" in the output fails the row too, and the
        // output becomes the failure message.
        QVERIFY2(validate.exitCode() == 0 && !complaints.contains("error"), complaints.constData());
    }
};

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostartentry.moc"
