// Downloads a 200 MB object from localbase's public bucket into a folder the
// way the download model does (streamed to a temporary file, then moved) and,
// in the same run, has curl fetch the same URL into a file. Prints the median
// wall times, their ratio and the program's peak memory, which stays flat: the
// body never sits in memory whole. The object is stored by curl for a user on
// the "pro" plan (the free plan stops at 50 MB), so this process never holds it.
//   scripts/with-test-services.sh BUILD BUILD/bench/transfers/bench_download
#include "benchsupport.h"

#include "transfers/downloadmodel.h"

#include "common/filereveal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace {
constexpr qint64 kSize = 200LL * 1024 * 1024;
constexpr int kRuns = 7;

class NoReveal final : public FileReveal {
public:
    void reveal(const QString &) override { }
};

// One download through the model; the saved path, empty on failure.
QString downloadOnce(DownloadModel &model, const QString &cardId, const QUrl &url)
{
    QString saved;
    QEventLoop loop;
    QObject::connect(&model, &DownloadModel::downloadFinished, &loop, [&](const QString &, const QString &path) {
        saved = path;
        loop.quit();
    });
    QObject::connect(&model, &DownloadModel::downloadFailed, &loop, &QEventLoop::quit);
    QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
    model.download(cardId, url, QStringLiteral("big.bin"), kSize);
    loop.exec();
    return saved;
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto env = LocalbaseEnv::fromEnvironment();
    const auto user = BenchSupport::signedInUser(env, QStringLiteral("benchdown"), QStringLiteral("pro"));
    if (!user)
        return env ? 1 : 77;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!BenchSupport::writePatternFile(source, kSize))
        return 1;
    const QString path = QStringLiteral("uploads/%1/bench/1_abcdef12.bin").arg(user->userId());
    const QByteArray headers = BenchSupport::authHeaders(*user, *env);
    if (BenchSupport::timedCurl(
            {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-F"),
             QStringLiteral("file=@%1;filename=1_abcdef12.bin;type=application/octet-stream").arg(source),
             env->url + QStringLiteral("/storage/v1/object/user-files/") + path},
            headers)
        < 0) {
        std::fprintf(stderr, "could not store the object\n");
        return 1;
    }
    QFile::remove(source);
    const QUrl url(user->client()->storagePublicUrl(QStringLiteral("user-files"), path));
    const QString into = dir.filePath(QStringLiteral("Downloads"));
    NoReveal reveal;
    DownloadModel model(into, &reveal, user->client()->network());
    const double base = BenchSupport::peakMiB();

    QList<qint64> ours, curl;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString saved = downloadOnce(model, QStringLiteral("card"), url);
        ours << timer.nsecsElapsed();
        if (saved.isEmpty() || QFileInfo(saved).size() != kSize) {
            std::fprintf(stderr, "the program's download failed\n");
            return 1;
        }
        QFile::remove(saved);

        const QString curlFile = dir.filePath(QStringLiteral("curl.bin"));
        const qint64 t = BenchSupport::timedCurl({QStringLiteral("-o"), curlFile, url.toString()}, QByteArray());
        if (t < 0 || QFileInfo(curlFile).size() != kSize) {
            std::fprintf(stderr, "curl's download failed\n");
            return 1;
        }
        QFile::remove(curlFile);
        curl << t;
    }
    BenchSupport::report("download of 200 MiB", BenchSupport::medianSeconds(ours), BenchSupport::medianSeconds(curl),
                         base, BenchSupport::peakMiB(), double(kSize) / 1048576);
    return 0;
}
