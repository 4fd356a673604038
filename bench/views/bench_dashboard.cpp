// The dashboard with a board of 2,000 cards, drawn offscreen over the fake
// server: the time from the node store publishing its nodes to the end of the
// first window update that paints the rows, a page of scrolling with a
// synchronous repaint, and the resident memory with the cards shown above the
// same window with an empty board.
#include "shellfixture.h"
#include "viewbench.h"

#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/nodelistview.h"
#include "widgetlookup.h"

#include <QApplication>
#include <QScrollBar>

#include <cstdio>

namespace {

constexpr int kCards = 2000;
constexpr int kRuns = 9;
constexpr int kPages = 40;

// Cards of every kind a row draws: notes, files with and without an
// address, urgent ones, and archived ones with and without reactivation.
QByteArray boardOf(int count)
{
    const QDateTime now = BoardFixtures::testNow();
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0'));
        switch (i % 5) {
        case 0:
            rows.append(BoardFixtures::cardRow(id, QStringLiteral("text"), 60 + i * 97, 86400));
            break;
        case 1:
        case 2: {
            QJsonObject row = BoardFixtures::cardRow(id, QStringLiteral("file"), 60 + i * 97, i % 5 == 1 ? 7200 : 300);
            row[QStringLiteral("title")] = QStringLiteral("회의 자료 %1 — 최종본_수정(2).pdf").arg(i);
            row[QStringLiteral("file_size")] = 1000 + i * 7919;
            row[QStringLiteral("file_url")] = QStringLiteral("http://127.0.0.1:9/files/%1.pdf").arg(id);
            rows.append(row);
            break;
        }
        default: {
            QJsonObject row = BoardFixtures::cardRow(id, QStringLiteral("file"), 4 * 86400 + i * 97, -3600);
            row[QStringLiteral("is_active")] = false;
            row[QStringLiteral("archived_at")] = BoardFixtures::pgTime(now.addDays(i % 5 == 3 ? 0 : -4));
            row[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(now.addDays(2));
            rows.append(row);
        }
        }
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// Lets the event loop run until nothing has been posted for a while.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QTest::qWait(10);
}

}  // namespace

int main(int argc, char **argv)
{
    ViewBench::useOffscreenPlatform();
    QApplication app(argc, argv);

    ShellFixture f;
    const FakeResponse empty = FakeResponse::json(200, QByteArray("[]"));
    const FakeResponse full = FakeResponse::json(200, boardOf(kCards));
    const auto route
        = [&f](const FakeResponse &answer) { f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), answer); };
    route(empty);
    f.signIn();
    if (!f.session.isSignedIn()) {
        std::fprintf(stderr, "bench_dashboard: not signed in\n");
        return 1;
    }

    // Connected before the dashboard's list model exists, so the clock
    // starts before any view has heard of the nodes.
    ViewBench::FrameClock *frame = nullptr;
    QObject::connect(&f.nodes, &NodeStore::nodesChanged, [&] {
        if (frame && f.nodes.nodes().size() == kCards)
            frame->arm();
    });

    f.shell->openDashboard();
    DashboardWindow *window = f.shell->dashboard();
    NodeListView *list = child<DashboardView>(window, "dashboardView")->listView();
    // The first frame whose list paints laid-out rows (its scroll range set).
    ViewBench::FrameClock watch(window, list->viewport(), [list] { return list->verticalScrollBar()->maximum() > 0; });
    app.installEventFilter(&watch);
    if (!QTest::qWaitFor([&] { return !f.nodes.isLoading() && window->isVisible(); }, 10000)) {
        std::fprintf(stderr, "bench_dashboard: the dashboard did not show\n");
        return 1;
    }
    settle();
    const QString userId = f.session.user()->id;

    QList<qint64> firstFrames, pages, pagesCpu;
    QList<qint64> runWorst;
    double emptyMiB = 0, fullMiB = 0;
    for (int run = 0; run < kRuns; ++run) {
        route(empty);
        QCoro::waitFor(f.nodes.load(userId, QStringLiteral("free")));
        settle();
        if (run == 0)
            emptyMiB = ViewBench::residentMiB();

        route(full);
        frame = &watch;
        QCoro::waitFor(f.nodes.load(userId, QStringLiteral("free")));
        const bool painted = QTest::qWaitFor([&] { return watch.ns() >= 0; }, 10000);
        frame = nullptr;
        if (!painted || list->model()->rowCount() != kCards) {
            std::fprintf(stderr, "bench_dashboard: the rows were not painted (%d rows)\n", list->model()->rowCount());
            return 1;
        }
        firstFrames << watch.ns();
        settle();
        if (run == 0)
            fullMiB = ViewBench::residentMiB();

        // A page at a time, each repainted at once, as a wheel or Page Down would.
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(0);
        list->viewport()->repaint();
        QList<qint64> these;
        for (int page = 0; page < kPages; ++page) {
            QElapsedTimer t;
            t.start();
            const qint64 cpu = ViewBench::threadCpuNs();
            bar->setValue(bar->value() + bar->pageStep());
            list->viewport()->repaint();
            these << t.nsecsElapsed();
            pagesCpu << ViewBench::threadCpuNs() - cpu;
        }
        if (bar->value() == 0) {
            std::fprintf(stderr, "bench_dashboard: the list did not scroll\n");
            return 1;
        }
        pages << these;
        runWorst << *std::max_element(these.begin(), these.end());
    }

    const qint64 firstInProcess = firstFrames.first();
    std::printf("dashboard with %d cards (offscreen, %dx%d, %d rows a page), %d runs\n", kCards, window->width(),
                window->height(), list->viewport()->height() / 48, kRuns);
    std::printf("published to first painted frame: median %.1f ms, first in the process %.1f ms (goal <= 100)\n",
                ViewBench::medianMs(firstFrames), ViewBench::ms(firstInProcess));
    std::printf("page scroll and repaint: median %.2f ms, worst %.2f ms, median of the runs' worst %.2f ms "
                "(%lld pages; goal <= 16 a frame)\n",
                ViewBench::medianMs(pages), ViewBench::worstMs(pages), ViewBench::medianMs(runWorst),
                qlonglong(pages.size()));
    std::printf("page scroll and repaint, the main thread's CPU time: median %.2f ms, worst %.2f ms\n",
                ViewBench::medianMs(pagesCpu), ViewBench::worstMs(pagesCpu));
    std::printf("resident memory: %.1f MiB with an empty board, %.1f MiB with %d cards shown: +%.1f MiB "
                "(goal <= 10)\n",
                emptyMiB, fullMiB, kCards, fullMiB - emptyMiB);
    return 0;
}
