// The viewer on a 20-megapixel JPEG, drawn offscreen: the time from the image
// bytes having arrived (the network reply finished) to the end of the first
// window update that paints the image, and the growth of the process's peak
// resident memory (VmHWM) while the first one is fetched, decoded and shown.
// The photo is made by a child process (its 80 MB of pixels never count
// here) and stored in localbase by curl when the test harness runs one,
// otherwise served by the fake server in this process.
#include "../transfers/benchsupport.h"
#include "shellfixture.h"
#include "viewbench.h"
#include "widgetlookup.h"

#include "views/viewer/imagepreview.h"
#include "views/viewer/viewerwindow.h"

#include <QApplication>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr int kRuns = 7;
const QString kPhotoId = QStringLiteral("photo");
const QString kNoteId = QStringLiteral("note");

// A gradient with noise, so the JPEG is as dense as a photo's.
int writePhoto(const QString &path)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator noise(20);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const quint32 n = noise.generate();
            const int r = x * 255 / kWidth + int(n & 63) - 32;
            const int g = y * 255 / kHeight + int((n >> 6) & 63) - 32;
            const int b = (x + y) * 255 / (kWidth + kHeight) + int((n >> 12) & 63) - 32;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image) ? 0 : 1;
}

// Drops the peak memory mark to what is resident now; false where the kernel
// does not allow it.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-photo") == 0) {
        QCoreApplication app(argc, argv);
        return writePhoto(QString::fromLocal8Bit(argv[2]));
    }
    ViewBench::useOffscreenPlatform();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString photoPath = dir.filePath(QStringLiteral("photo.jpg"));
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-photo"), photoPath}) != 0) {
        std::fprintf(stderr, "bench_viewer_image: could not make the photo\n");
        return 1;
    }
    const qint64 photoBytes = QFileInfo(photoPath).size();

    ShellFixture f;
    QString photoUrl;
    QByteArray served;  // what the fake server hands out, when it is the one
    const auto env = LocalbaseEnv::fromEnvironment();
    std::unique_ptr<LocalBoard> owner;
    if (env) {
        owner = BenchSupport::signedInUser(env, QStringLiteral("benchview"), QStringLiteral("pro"));
        if (!owner)
            return 1;
        const QString path = QStringLiteral("uploads/%1/bench/1_photo.jpg").arg(owner->userId());
        if (BenchSupport::timedCurl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-F"),
                                     QStringLiteral("file=@%1;filename=1_photo.jpg;type=image/jpeg").arg(photoPath),
                                     env->url + QStringLiteral("/storage/v1/object/user-files/") + path},
                                    BenchSupport::authHeaders(*owner, *env))
            < 0) {
            std::fprintf(stderr, "bench_viewer_image: could not store the photo\n");
            return 1;
        }
        photoUrl = owner->client()->storagePublicUrl(QStringLiteral("user-files"), path);
    } else {
        QFile photo(photoPath);
        if (!photo.open(QIODevice::ReadOnly))
            return 1;
        served = photo.readAll();
        f.up.backend.server.on("GET", QStringLiteral("/files/photo.jpg"),
                               FakeResponse {200, served, {{"Content-Type", "image/jpeg"}}, {}, 0});
        photoUrl = f.up.backend.server.url().toString() + QStringLiteral("/files/photo.jpg");
    }

    QJsonObject photoRow = BoardFixtures::cardRow(kPhotoId, QStringLiteral("file"), 60, 86400);
    photoRow[QStringLiteral("title")] = QStringLiteral("photo.jpg");
    photoRow[QStringLiteral("file_type")] = QStringLiteral("image/jpeg");
    photoRow[QStringLiteral("file_size")] = photoBytes;
    photoRow[QStringLiteral("file_url")] = photoUrl;
    photoRow[QStringLiteral("content")] = QJsonObject {{"fileName", "photo.jpg"}, {"fileType", "image/jpeg"}};
    f.up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"),
                           FakeResponse::json(200, QJsonArray {photoRow, BoardFixtures::cardRow(kNoteId)}));
    f.signIn();
    QCoro::waitFor(f.nodes.load(f.session.user()->id, QStringLiteral("free")));
    if (f.nodes.nodes().size() != 2) {
        std::fprintf(stderr, "bench_viewer_image: the board did not load\n");
        return 1;
    }

    // The viewer made and shown once on the note, so the runs time the image alone.
    f.shell->openViewer(kNoteId);
    ViewerWindow *viewer = f.shell->viewer();
    ImagePreview *preview = child<ImagePreview>(viewer, "imageBody");
    ViewBench::FrameClock frame(viewer, preview, [preview] { return preview->state() == ImagePreview::State::Shown; });
    app.installEventFilter(&frame);
    QObject::connect(f.up.backend.network, &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
        if (reply->url() == QUrl(photoUrl))
            frame.arm();
    });
    QTest::qWait(100);

    const bool peakReset = resetPeak();
    const double before = BenchSupport::peakMiB();
    double peakGrowth = 0;
    QList<qint64> frames;
    QSize shownAt;
    for (int run = 0; run < kRuns; ++run) {
        frame.reset();
        f.shell->openViewer(kPhotoId);
        if (!QTest::qWaitFor([&] { return frame.ns() >= 0 || preview->state() == ImagePreview::State::Failed; }, 30000)
            || preview->state() != ImagePreview::State::Shown) {
            std::fprintf(stderr, "bench_viewer_image: the image was not shown (%s)\n", qPrintable(photoUrl));
            return 1;
        }
        frames << frame.ns();
        shownAt = preview->image().size();
        if (run == 0) {
            QTest::qWait(50);
            peakGrowth = BenchSupport::peakMiB() - before;
        }
        f.shell->openViewer(kNoteId);
        QTest::qWait(20);
    }

    std::printf("viewer on a %dx%d JPEG of %.1f MiB from %s, decoded to %dx%d, %d runs\n", kWidth, kHeight,
                double(photoBytes) / (1024 * 1024), env ? "localbase" : "the fake server in this process",
                shownAt.width(), shownAt.height(), kRuns);
    std::printf("reply finished to first painted image: median %.1f ms, first %.1f ms, worst %.1f ms (goal <= 300)\n",
                ViewBench::medianMs(frames), ViewBench::ms(frames.first()), ViewBench::worstMs(frames));
    std::printf("peak memory growth (VmHWM) for the first image: %.1f MiB (goal <= 64)%s%s\n", peakGrowth,
                peakReset ? "" : "; the peak could not be reset, so it is measured from the set-up's peak",
                env ? "" : "; it includes the fake server's copy of the bytes in its socket");
    return 0;
}
