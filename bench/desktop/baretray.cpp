// The least a Qt tray program is: an application, a tray icon and a menu of
// two entries. startup.sh runs it beside the program, in the same session,
// so the program's memory is read against what Qt itself takes.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap mark(22, 22);
    mark.fill(Qt::transparent);
    {
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::darkBlue);
        painter.drawEllipse(mark.rect().adjusted(3, 3, -3, -3));
    }
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    const QIcon icon(mark);
    QSystemTrayIcon tray(icon);
    tray.setContextMenu(&menu);
    tray.show();
    return app.exec();
}
