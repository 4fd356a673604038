// The viewer's file previews, drawn offscreen over the test suite's fake
// server: the time from a file's bytes having arrived (the preview's fetch
// done) to the end of the first window update that paints them, for a 1 MiB
// text file (its first 256 KiB shown) and a 20-page PDF (its first page),
// and how far the process's peak resident memory (VmHWM) grows while the
// PDF is first fetched, opened and shown, and what stays resident after.
#include "../transfers/benchsupport.h"
#include "shellfixture.h"
#include "viewbench.h"

#include "views/filepreviewpane.h"
#include "views/monotextview.h"
#include "views/pdfpreview.h"
#include "views/viewerwindow.h"

#include "transfers/previewfetch.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr int kRuns = 7;
constexpr int kPdfPages = 20;
const QString kNoteId = QStringLiteral("note");

QByteArray textFile()
{
    QByteArray text;
    for (int line = 1; text.size() < 1024 * 1024; ++line) {
        text += QByteArray::number(line) + ": 한 줄의 기록, with some ASCII after it and a little more to make it long\n";
    }
    text.truncate(1024 * 1024);
    return text;
}

// Pages of text and a picture each, like a report.
QByteArray pdfFile()
{
    QImage photo(900, 600, QImage::Format_RGB32);
    QRandomGenerator noise(25);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const quint32 n = noise.generate();
            line[x] = qRgb(x * 255 / photo.width() ^ int(n & 31), y * 255 / photo.height() ^ int((n >> 5) & 31), 128);
        }
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    QPainter painter(&writer);
    for (int page = 1; page <= kPdfPages; ++page) {
        QFont font = painter.font();
        font.setPointSize(24);
        painter.setFont(font);
        painter.drawText(600, 1000, QStringLiteral("Report page %1 — 보고서").arg(page));
        font.setPointSize(10);
        painter.setFont(font);
        for (int line = 0; line < 45; ++line) {
            painter.drawText(600, 1600 + line * 240, QStringLiteral("Line %1: 본문의 한 줄, the body of the report goes on here").arg(line + 1));
        }
        painter.drawImage(QRect(5200, 1400, 3600, 2400), photo.mirrored(page % 2 == 0, page % 3 == 0));
        if (page < kPdfPages) {
            writer.newPage();
        }
    }
    painter.end();
    return bytes;
}

QJsonObject fileRow(const QString &id, const QString &url, const QString &title, const QString &mime, qint64 size)
{
    QJsonObject row = BoardFixtures::cardRow(id, QStringLiteral("file"), 60, 86400);
    row[QStringLiteral("title")] = title;
    row[QStringLiteral("file_type")] = mime;
    row[QStringLiteral("file_size")] = size;
    row[QStringLiteral("file_url")] = url;
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    ViewBench::useOffscreenPlatform();
    QApplication app(argc, argv);

    ShellFixture f;
    const QByteArray text = textFile();
    const QByteArray pdf = pdfFile();
    const QString base = f.up.backend.server.url().toString();
    f.up.backend.server.on("GET", QStringLiteral("/files/log.txt"), FakeResponse{200, text, {}, {}, false});
    f.up.backend.server.on("GET", QStringLiteral("/files/report.pdf"), FakeResponse{200, pdf, {}, {}, false});
    f.up.backend.server.on(
        "GET", QStringLiteral("/rest/v1/cards"),
        FakeResponse::json(200, QJsonArray{fileRow("text", base + "/files/log.txt", "log.txt", "text/plain", text.size()),
                                           fileRow("pdf", base + "/files/report.pdf", "report.pdf", "application/pdf",
                                                   pdf.size()),
                                           BoardFixtures::cardRow(kNoteId)}));
    f.signIn();
    QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
    if (f.nodes.nodes().size() != 3) {
        std::fprintf(stderr, "bench_viewer_previews: the board did not load\n");
        return 1;
    }

    f.shell->openViewer(kNoteId);
    ViewerWindow *viewer = f.shell->viewer();
    FilePreviewPane *pane = viewer->fileBody();
    auto *fetch = pane->findChild<PreviewFetch *>();
    QTest::qWait(100);

    // One kind of file: each run opens the card, times the frame, and goes back to the note.
    const auto time = [&](const QString &id, QWidget *painted, QList<qint64> &frames, double *peakGrowth) {
        ViewBench::FrameClock frame(viewer, painted,
                                    [pane] { return pane->state() == FilePreviewPane::State::Shown; });
        app.installEventFilter(&frame);
        const auto armed = QObject::connect(fetch, &PreviewFetch::fetched, [&frame] { frame.arm(); });
        for (int run = 0; run < kRuns; ++run) {
            frame.reset();
            const double before = ViewBench::statusMiB("VmHWM");
            f.shell->openViewer(id);
            if (!QTest::qWaitFor([&] { return frame.ns() >= 0 || pane->state() == FilePreviewPane::State::Failed; }, 30000)
                || pane->state() != FilePreviewPane::State::Shown) {
                std::fprintf(stderr, "bench_viewer_previews: %s was not shown\n", qPrintable(id));
                return false;
            }
            frames << frame.ns();
            if (run == 0 && peakGrowth) {
                QTest::qWait(50);
                *peakGrowth = ViewBench::statusMiB("VmHWM") - before;
            }
            f.shell->openViewer(kNoteId);
            QTest::qWait(20);
        }
        QObject::disconnect(armed);
        app.removeEventFilter(&frame);
        return true;
    };

    QList<qint64> textFrames;
    if (!time(QStringLiteral("text"), pane->textView()->viewport(), textFrames, nullptr)) {
        return 1;
    }
    const double residentBefore = ViewBench::residentMiB();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    QList<qint64> pdfFrames;
    double pdfPeak = 0;
    if (!time(QStringLiteral("pdf"), pane->pdfView()->canvas(), pdfFrames, &pdfPeak)) {
        return 1;
    }
    f.shell->openViewer(QStringLiteral("pdf"));
    if (!QTest::qWaitFor([pane] { return pane->state() == FilePreviewPane::State::Shown; }, 30000)) {
        return 1;
    }
    const double residentShown = ViewBench::residentMiB();

    std::printf("viewer previews over the fake server in this process, %d runs each\n", kRuns);
    std::printf("1 MiB text file (256 KiB shown): bytes arrived to first painted text: median %.1f ms, first %.1f ms, "
                "worst %.1f ms (goal <= 200)\n",
                ViewBench::medianMs(textFrames), ViewBench::ms(textFrames.first()), ViewBench::worstMs(textFrames));
    std::printf("%d-page PDF of %.1f KiB: bytes arrived to first painted page: median %.1f ms, first %.1f ms, worst "
                "%.1f ms (goal <= 200)\n",
                kPdfPages, double(pdf.size()) / 1024, ViewBench::medianMs(pdfFrames), ViewBench::ms(pdfFrames.first()),
                ViewBench::worstMs(pdfFrames));
    std::printf("peak memory growth (VmHWM) for the first PDF shown: %.1f MiB (goal <= 64)%s; resident with it shown "
                "%.1f MiB above the text card's viewer\n",
                pdfPeak, peakReset ? "" : " (peak not reset: measured from the set-up's peak)",
                residentShown - residentBefore);
    return 0;
}
