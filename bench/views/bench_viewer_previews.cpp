// The viewer's file previews, drawn offscreen over the test suite's fake
// server: the time from a file's bytes having arrived (the preview's fetch
// done) to the end of the first window update that paints them, for a 1 MiB
// text file (its first 256 KiB shown) and a 20-page PDF (its first page),
// and how far the process's peak resident memory (VmHWM) grows while the
// PDF is first fetched, opened and shown, and what stays resident after.
// Then hostile files: the longest the UI thread goes without turning its
// event loop while each costly text is opened and painted, and the peak
// growth while a PDF whose content inflates to 1 GiB is previewed. The
// figures "before" are this program's on the viewer that rendered PDFs in
// its own process and laid texts out as they came (commit bb472c1).
#include "../transfers/benchsupport.h"
#include "hostilefiles.h"
#include "shellfixture.h"
#include "viewbench.h"
#include "widgetlookup.h"

#include "views/viewer/filepreviewpane.h"
#include "views/viewer/imagepreview.h"
#include "views/viewer/monotextview.h"
#include "views/viewer/pdfpreview.h"
#include "views/viewer/viewerwindow.h"

#include "transfers/previewfetch.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

namespace {

// Each kind of file is opened this many times. medianMs sorts the list and takes element size()/2,
// so with 7 runs the median is the fourth fastest.
constexpr int kRuns = 7;
constexpr int kPdfPages = 20;
// The card the viewer returns to between runs, so that each run opens the file card anew rather
// than finding it already shown.
const QString kNoteId = QStringLiteral("note");

// Lines are numbered and appended until the buffer reaches 1 MiB. The last line is then cut at
// exactly 1048576 bytes, so the file can end mid-line, possibly inside one of the multi-byte UTF-8
// characters.
QByteArray textFile()
{
    QByteArray text;
    for (int line = 1; text.size() < 1024 * 1024; ++line) {
        text += QByteArray::number(line)
            + ": 한 줄의 기록, with some ASCII after it and a little more to make it long\n";
    }
    text.truncate(1024 * 1024);
    return text;
}

// Pages of text and a picture each, like a report.
QByteArray pdfFile()
{
    // Red and green are gradients with up to five bits of seeded noise XORed in, so the picture is
    // not flat. The fixed seed makes the PDF the same bytes on every run. For example, at x = 450
    // of 900, red is 127 XOR the low five bits of n.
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
            painter.drawText(
                600, 1600 + line * 240,
                QStringLiteral("Line %1: 본문의 한 줄, the body of the report goes on here").arg(line + 1));
        }
        // The photo is flipped horizontally on even pages and vertically on multiples of three, so
        // neighbouring pages do not carry identical image data.
        painter.drawImage(QRect(5200, 1400, 3600, 2400), photo.mirrored(page % 2 == 0, page % 3 == 0));
        // A new page is started only between pages, so the document has kPdfPages pages and no
        // blank page at the end.
        if (page < kPdfPages) {
            writer.newPage();
        }
    }
    // Ending the painter finishes the PDF into the buffer. The painter and writer are destroyed
    // only after the return value is made, so without this call the bytes returned would be an
    // unfinished document.
    painter.end();
    return bytes;
}

// Takes the fixture's file card and overwrites its title, MIME type, size and address. The id is
// also what openViewer is later given to open the card.
QJsonObject fileRow(const QString &id, const QString &url, const QString &title, const QString &mime, qint64 size)
{
    QJsonObject row = BoardFixtures::cardRow(id, QStringLiteral("file"), 60, 86400);
    row[QStringLiteral("title")] = title;
    row[QStringLiteral("file_type")] = mime;
    row[QStringLiteral("file_size")] = size;
    row[QStringLiteral("file_url")] = url;
    return row;
}

}  // namespace

int main(int argc, char **argv)
{
    // This must run before QApplication is constructed, because the platform is chosen from the
    // environment at that point.
    ViewBench::useOffscreenPlatform();
    QApplication app(argc, argv);

    ShellFixture f;
    const QByteArray text = textFile();
    const QByteArray pdf = pdfFile();
    // Every file address is built on the fake server's own URL, so all fetches are answered inside
    // this process.
    const QString base = f.up.backend.server.url().toString();
    f.up.backend.server.on("GET", QStringLiteral("/files/log.txt"), FakeResponse {200, text, {}, {}, false});
    f.up.backend.server.on("GET", QStringLiteral("/files/report.pdf"), FakeResponse {200, pdf, {}, {}, false});
    QJsonArray rows {fileRow("text", base + "/files/log.txt", "log.txt", "text/plain", text.size()),
                     fileRow("pdf", base + "/files/report.pdf", "report.pdf", "application/pdf", pdf.size()),
                     BoardFixtures::cardRow(kNoteId)};
    // Each costly text is served under its own name and becomes a card whose id is that name,
    // typed as application/octet-stream so no MIME type picks the viewer.
    const QList<HostileFiles::CostlyText> costly = HostileFiles::costlyTexts();
    for (const HostileFiles::CostlyText &file : costly) {
        const QString name = QString::fromLatin1(file.name);
        f.up.backend.server.on("GET", "/files/" + name, FakeResponse {200, file.bytes, {}, {}, false});
        rows.append(fileRow(name, base + "/files/" + name, name, QStringLiteral("application/octet-stream"),
                            file.bytes.size()));
    }
    // The largest pictures the image reader's allocation limit (128 MiB, at
    // four bytes a pixel) lets through, in one colour: a PNG of a few hundred
    // KiB (read scaled, a row at a time, so its size is not held against the
    // limit) and a run-length BMP (read whole, then scaled).
    struct Picture {
        QString name;
        QString mime;
        QByteArray bytes;
        const char *what;
    };
    QList<Picture> pictures;
    {
        // The image is filled with one opaque colour so the PNG stays small. It lives in its own
        // scope so the full-size QImage is freed before any memory is measured.
        QImage flat(8191, 8191, QImage::Format_ARGB32);
        flat.fill(QColor(30, 120, 200, 255));
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        flat.save(&out, "PNG");
        pictures.append({QStringLiteral("flat.png"), QStringLiteral("image/png"), png,
                         "PNG, 8191 x 8191, 32 bits (at the image reader's limit)"});
    }
    // 5792 × 5792 pixels at four bytes each is 134,189,056 bytes, just under 128 MiB
    // (134,217,728). A side of 5793 would give 134,235,396 bytes and exceed the limit.
    pictures.append({QStringLiteral("flat.bmp"), QStringLiteral("image/bmp"), HostileFiles::rleBitmap(5792, 5792),
                     "BMP, 5792 x 5792, 8 bits (at the image reader's limit)"});
    pictures.append({QStringLiteral("bound.bmp"), QStringLiteral("image/bmp"), HostileFiles::rleBitmap(3464, 3464),
                     "BMP, 3464 x 3464, 8 bits (the most read whole)"});
    for (const Picture &picture : pictures) {
        f.up.backend.server.on("GET", "/files/" + picture.name, FakeResponse {200, picture.bytes, {}, {}, false});
        rows.append(
            fileRow(picture.name, base + "/files/" + picture.name, picture.name, picture.mime, picture.bytes.size()));
    }
    const QByteArray bomb = HostileFiles::flateBombPdf(1024);
    f.up.backend.server.on("GET", QStringLiteral("/files/bomb.pdf"), FakeResponse {200, bomb, {}, {}, false});
    rows.append(fileRow(QStringLiteral("bomb"), base + "/files/bomb.pdf", QStringLiteral("bomb.pdf"),
                        QStringLiteral("application/pdf"), bomb.size()));
    // The card list is served only after every row has been appended, so one board load brings all
    // the cards.
    f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, rows));
    f.signIn();
    QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
    // A count that differs from the rows served means some card is missing, and every timing after
    // this would measure the wrong thing.
    if (f.nodes.nodes().size() != rows.size()) {
        std::fprintf(stderr, "bench_viewer_previews: the board did not load\n");
        return 1;
    }

    // Opening the note first creates the viewer and its preview pane. The pane's PreviewFetch is
    // looked up once and reused by every timed run, and the wait lets that first show settle.
    f.shell->openViewer(kNoteId);
    ViewerWindow *viewer = f.shell->viewer();
    FilePreviewPane *pane = child<FilePreviewPane>(viewer, "fileBody");
    auto *fetch = pane->findChild<PreviewFetch *>();
    QTest::qWait(100);

    // One kind of file: each run opens the card, times the frame, and goes back to the note.
    const auto time = [&](const QString &id, QWidget *painted, QList<qint64> &frames, double *peakGrowth) {
        // The frame counts only once the pane reports Shown, so paints made while it still shows a
        // placeholder do not stop the clock.
        ViewBench::FrameClock frame(viewer, painted, [pane] { return pane->state() == FilePreviewPane::State::Shown; });
        app.installEventFilter(&frame);
        // The clock is armed when the fetch reports its bytes, which leaves the transfer time out
        // of the figure. The connection is dropped after the runs so later cases never arm this
        // clock.
        const auto armed = QObject::connect(fetch, &PreviewFetch::fetched, [&frame] { frame.arm(); });
        for (int run = 0; run < kRuns; ++run) {
            // Disarming here means an update that comes before this run's fetch cannot stop the
            // clock with a stale time.
            frame.reset();
            const double before = ViewBench::statusMiB("VmHWM");
            f.shell->openViewer(id);
            // Waits up to 30 s for a timed frame or a failure. A timeout, or any state other than
            // Shown, ends the whole program with an error.
            if (!QTest::qWaitFor([&] { return frame.ns() >= 0 || pane->state() == FilePreviewPane::State::Failed; },
                                 30000)
                || pane->state() != FilePreviewPane::State::Shown) {
                std::fprintf(stderr, "bench_viewer_previews: %s was not shown\n", qPrintable(id));
                return false;
            }
            frames << frame.ns();
            // Peak growth is read only on the first run, when the file is opened for the first
            // time. The short wait lets work after the first paint still count toward the peak.
            if (run == 0 && peakGrowth) {
                QTest::qWait(50);
                *peakGrowth = ViewBench::statusMiB("VmHWM") - before;
            }
            // Returning to the note between runs makes the next openViewer(id) load the card
            // again.
            f.shell->openViewer(kNoteId);
            QTest::qWait(20);
        }
        QObject::disconnect(armed);
        app.removeEventFilter(&frame);
        return true;
    };

    QList<qint64> textFrames;
    if (!time(QStringLiteral("text"), child<MonoTextView>(pane, "textView")->viewport(), textFrames, nullptr)) {
        return 1;
    }
    // residentMiB trims the allocator before reading. At this point the text case is done and the
    // viewer is back on the note, which is the baseline for what the PDF keeps.
    const double residentBefore = ViewBench::residentMiB();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets VmHWM to the current resident size. If that
    // fails, the PDF's peak is measured against the set-up's peak, and the report says so.
    const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    QList<qint64> pdfFrames;
    double pdfPeak = 0;
    if (!time(QStringLiteral("pdf"), child<QWidget>(child<PdfPreview>(pane, "pdfView"), "canvas"), pdfFrames,
              &pdfPeak)) {
        return 1;
    }
    // The PDF is opened once more so resident memory can be read while it is on screen.
    // residentShown minus residentBefore is what stays resident with it.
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
                "%.1f ms (goal <= 200, helper's start included; rendered in this process before: median 34.4 ms)\n",
                kPdfPages, double(pdf.size()) / 1024, ViewBench::medianMs(pdfFrames), ViewBench::ms(pdfFrames.first()),
                ViewBench::worstMs(pdfFrames));
    std::printf("peak memory growth (VmHWM) for the first PDF shown: %.1f MiB (goal <= 64)%s; resident with it shown "
                "%.1f MiB above the text card's viewer\n",
                pdfPeak, peakReset ? "" : " (peak not reset: measured from the set-up's peak)",
                residentShown - residentBefore);

    // The UI thread's longest stall: the largest gap between two turns of a
    // 1 ms timer, from asking for the card until its first paint is done.
    std::printf("hostile texts: the UI thread's longest stall, card opened to text painted (goal <= 100 ms)\n");
    // The worst stall across all the costly texts, kept for the summary line.
    double worstStall = 0;
    for (const HostileFiles::CostlyText &file : costly) {
        const QString id = QString::fromLatin1(file.name);
        f.shell->openViewer(kNoteId);
        QTest::qWait(50);
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        // A precise 1 ms timer on the UI thread records the time since its previous tick, so the
        // longest gap is how long the event loop was blocked. For example, ticks at 0, 1 and 41 ms
        // give a longest stall of 40 ms.
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        // Read with the viewer on the note, so the difference afterwards is what this text's
        // preview keeps.
        const double before = ViewBench::residentMiB();
        sinceTick.start();
        ticker.start();
        f.shell->openViewer(id);
        // Either state ends the wait. A failed text is reported as a placeholder and the loop goes
        // on to the next file.
        const bool settled = QTest::qWaitFor(
            [pane] {
                return pane->state() == FilePreviewPane::State::Shown
                    || pane->state() == FilePreviewPane::State::Failed;
            },
            60000);
        // A synchronous repaint, so the cost of painting the text falls inside the span the ticker
        // watches before it is stopped.
        viewer->repaint();
        QTest::qWait(100);
        ticker.stop();
        const double resident = ViewBench::residentMiB() - before;
        worstStall = std::max(worstStall, ViewBench::ms(longest));
        std::printf("  %-16s %7.1f KiB: %s, longest stall %.1f ms, resident +%.1f MiB\n", file.name,
                    double(file.bytes.size()) / 1024,
                    !settled                                             ? "never settled"
                        : pane->state() == FilePreviewPane::State::Shown ? "shown"
                                                                         : "placeholder",
                    ViewBench::ms(longest), resident);
    }
    std::printf("  worst: %.1f ms (before the texts were bounded: 12916.0 ms, accents.md)\n", worstStall);

    // The pictures: decoded in this process, at most the reader's limit.
    for (const Picture &picture : pictures) {
        f.shell->openViewer(kNoteId);
        QTest::qWait(50);
        const double before = ViewBench::residentMiB();
        // The peak is reset for each picture, so each growth figure starts from that picture's own
        // opening and not from an earlier peak.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        f.shell->openViewer(picture.name);
        // The ImagePreview is looked up after opening the card. If there is none, the picture is
        // reported as never settled and its state is never read.
        auto *image = viewer->findChild<ImagePreview *>();
        const bool settled = image
            && QTest::qWaitFor(
                                 [image] {
                                     return image->state() == ImagePreview::State::Shown
                                         || image->state() == ImagePreview::State::Failed;
                                 },
                                 60000);
        // Lets work done after the state change add to the peak before it is read.
        QTest::qWait(50);
        std::printf("%s, %.1f KiB: %s; peak resident growth %.1f MiB%s\n", picture.what,
                    double(picture.bytes.size()) / 1024,
                    !settled                                           ? "never settled"
                        : image->state() == ImagePreview::State::Shown ? "shown"
                                                                       : "placeholder",
                    ViewBench::statusMiB("VmHWM") - before, peakReset ? "" : " (peak not reset)");
    }
    std::printf("  (before pictures read whole were bounded: the BMP shown, peak resident growth 192.4 MiB)\n");

    // The bomb: peak resident growth of this process from opening the card
    // to the preview settling.
    f.shell->openViewer(kNoteId);
    QTest::qWait(50);
    // The baseline is read before the peak reset, which restarts the peak at the current resident
    // size, so both numbers start from the same level.
    const double bombBefore = ViewBench::residentMiB();
    QFile clearAgain(QStringLiteral("/proc/self/clear_refs"));
    const bool bombReset = clearAgain.open(QIODevice::WriteOnly) && clearAgain.write("5") == 1;
    clearAgain.close();
    // Unlike the frame clock, this clock covers the fetch as well: it runs from opening the card
    // to the preview settling.
    QElapsedTimer bombClock;
    bombClock.start();
    f.shell->openViewer(QStringLiteral("bomb"));
    // Allows up to 120 s for the 1 GiB inflation, twice the texts' limit. A shown or failed
    // preview both count as settled, and the state decides the printed word.
    const bool bombSettled = QTest::qWaitFor(
        [pane] {
            return pane->state() == FilePreviewPane::State::Shown || pane->state() == FilePreviewPane::State::Failed;
        },
        120000);
    const qint64 bombMs = bombClock.elapsed();
    const double bombPeak = ViewBench::statusMiB("VmHWM") - bombBefore;
    std::printf("PDF of %.1f KiB inflating to 1 GiB: %s after %lld ms; peak resident growth %.1f MiB (goal <= 256; "
                "rendered in this process before: shown after 4727 ms, 1033.9 MiB)%s\n",
                double(bomb.size()) / 1024,
                !bombSettled                                         ? "never settled"
                    : pane->state() == FilePreviewPane::State::Shown ? "shown"
                                                                     : "placeholder",
                bombMs, bombPeak, bombReset ? "" : " (peak not reset)");
    return 0;
}
