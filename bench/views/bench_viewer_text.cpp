// Server text of megabytes on the UI thread: the time from asking the viewer
// for a card to the end of its first synchronous paint, for a 10 MB note and
// for a 1 MB title, and the time to paint the dashboard's list with that
// title in a row; with the process's peak memory. Offscreen, over the test
// suite's fake server. One case per run, named as the argument
// ("note", "title" or "row"), so each peak is its own.
#include "shellfixture.h"
#include "viewbench.h"
#include "widgetlookup.h"

#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/nodelistview.h"
#include "views/viewer/viewerwindow.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr const char *kId = "5d0c3c0e-4c0a-4f3e-9a57-0b7b1b4f2a11";

QByteArray boardWith(const QString &title, const QString &text)
{
    QJsonObject row = BoardFixtures::cardRow(QString::fromLatin1(kId), QStringLiteral("text"), 10);
    row[QStringLiteral("title")] = title;
    row[QStringLiteral("content")] = QJsonObject {{QStringLiteral("text"), text}};
    return QJsonDocument(QJsonArray {row}).toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char **argv)
{
    ViewBench::useOffscreenPlatform();
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("note");

    // Lines of 80 characters: a long note as people paste them.
    QString line(79, QLatin1Char('n'));
    line.append(QLatin1Char('\n'));
    const QString bigNote = line.repeated(10 * 1024 * 1024 / 80);
    const QString bigTitle(1024 * 1024, QLatin1Char('t'));
    const bool note = which == QLatin1String("note");

    ShellFixture f;
    f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                           FakeResponse::json(200,
                                              note ? boardWith(QStringLiteral("note"), bigNote)
                                                   : boardWith(bigTitle, QStringLiteral("short"))));
    f.signIn();
    QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
    if (f.nodes.nodes().size() != 1) {
        std::fprintf(stderr, "bench_viewer_text: the card did not load\n");
        return 1;
    }
    QTest::qWait(50);
    const double before = ViewBench::statusMiB("VmHWM");
    const double resident = ViewBench::residentMiB();

    QElapsedTimer t;
    t.start();
    const qint64 cpu = ViewBench::threadCpuNs();
    if (which == QLatin1String("row")) {
        f.shell->openDashboard();
        child<DashboardView>(f.shell->dashboard(), "dashboardView")->listView()->viewport()->repaint();
    } else {
        f.shell->openViewer(QString::fromLatin1(kId));
        f.shell->viewer()->repaint();
    }
    const qint64 wall = t.nsecsElapsed();
    const qint64 spent = ViewBench::threadCpuNs() - cpu;
    const double peak = ViewBench::statusMiB("VmHWM");

    std::printf("%s: %s shown and painted in %.1f ms (main thread CPU %.1f ms); resident before %.1f MiB, "
                "peak %.1f MiB before and %.1f MiB after\n",
                qPrintable(which),
                note                                ? "viewer, 10 MB note"
                    : which == QLatin1String("row") ? "dashboard row, 1 MB title"
                                                    : "viewer, 1 MB title",
                ViewBench::ms(wall), ViewBench::ms(spent), resident, before, peak);
    return 0;
}
