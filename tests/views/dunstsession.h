#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// dunst, a real notification server, on the test's private session bus,
// drawing on a private X server of its own. Its buttons are pressed as a
// user would reach them from the keyboard: `dunstctl context` opens the
// context menu, whose "dmenu" here is a script that picks the entry named
// by the test; `dunstctl action 0` clicks the newest notice.
class DunstSession {
public:
    // Empty when everything runs; otherwise why the test cannot run here.
    QString start()
    {
        for (const char *tool : {"Xvfb", "dunst", "dunstctl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        }
        // Xvfb picks a free display itself and writes its number to stdout.
        m_x.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_x.waitForReadyRead(20000))
            return QStringLiteral("Xvfb did not start");
        const QString display = QLatin1Char(':') + QString::fromLatin1(m_x.readLine().trimmed());

        const QString menu = m_dir.filePath(QStringLiteral("menu.sh"));
        write(menu, "#!/bin/sh\ngrep -F -f \"$(dirname \"$0\")/want\" | head -n 1\n");
        QFile::setPermissions(menu, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(m_dir.filePath(QStringLiteral("dunstrc")), "[global]\n    dmenu = " + menu.toUtf8() + "\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_dunst.setProcessEnvironment(env);
        m_dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), m_dir.filePath(QStringLiteral("dunstrc"))});
        return m_dunst.waitForStarted() ? QString() : QStringLiteral("dunst did not start");
    }

    ~DunstSession()
    {
        for (QProcess *p : {&m_dunst, &m_x}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }

    // Chooses the entry of the newest notice's button labelled `label`.
    bool press(const QString &label)
    {
        write(m_dir.filePath(QStringLiteral("want")), label.toUtf8() + '\n');
        return dunstctl({QStringLiteral("context")});
    }
    bool click() { return dunstctl({QStringLiteral("action"), QStringLiteral("0")}); }

private:
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static bool dunstctl(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("dunstctl"), args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QProcess m_x;
    QProcess m_dunst;
};
