// Uploads a 50 MB file to localbase's storage the way the upload queue does
// (the file read into memory, then the multipart POST with progress) and,
// in the same run, has curl send the same multipart request for the same file.
// Prints the median wall times, their ratio and the program's peak memory.
//   scripts/with-test-services.sh BUILD BUILD/bench/transfers/bench_upload
#include "benchsupport.h"

#include "transfers/uploadcoordinator.h"
#include "transfers/uploadservice.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {
constexpr qint64 kSize = 50LL * 1024 * 1024;  // the free plan's largest file
constexpr int kRuns = 7;

// What the upload queue does for one file: read it whole, send it.
QCoro::Task<bool> readAndUpload(UploadService service, QString filePath, QString path, QString name)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        co_return false;
    QByteArray data = file.readAll();
    file.close();
    double last = 0;
    const auto result = co_await service.upload(std::move(data), path, name, QStringLiteral("application/pdf"),
                                                [&last](double f) { last = f; });
    co_return result.ok() && last == 1.0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto env = LocalbaseEnv::fromEnvironment();
    const auto user = BenchSupport::signedInUser(env, QStringLiteral("benchup"), QStringLiteral("free"));
    if (!user)
        return env ? 1 : 77;
    QTemporaryDir dir;
    const QString filePath = dir.filePath(QStringLiteral("report.pdf"));
    if (!BenchSupport::writePatternFile(filePath, kSize))
        return 1;
    const QByteArray headers = BenchSupport::authHeaders(*user, *env);
    const UploadService service(user->client());
    const double base = BenchSupport::peakMiB();

    QList<qint64> ours, curl;
    for (int run = 0; run < kRuns; ++run) {
        const QString cardId = QStringLiteral("bench-%1").arg(run);
        const QString name = UploadCoordinator::objectName(QStringLiteral("report.pdf"), QDateTime::currentDateTimeUtc());
        QElapsedTimer timer;
        timer.start();
        if (!QCoro::waitFor(readAndUpload(service, filePath, UploadCoordinator::objectPath(user->userId(), cardId, name),
                                          name))) {
            std::fprintf(stderr, "the program's upload failed\n");
            return 1;
        }
        ours << timer.nsecsElapsed();
        // The finished reply (and the body it holds) goes now, as it would in
        // the program's own event loop, not during the next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QString curlPath = UploadCoordinator::objectPath(user->userId(), cardId + QStringLiteral("-curl"), name);
        const qint64 t = BenchSupport::timedCurl(
            {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-H"), QStringLiteral("x-upsert: false"),
             QStringLiteral("-F"), QStringLiteral("cacheControl=3600"), QStringLiteral("-F"),
             QStringLiteral("file=@%1;filename=%2;type=application/pdf").arg(filePath, name),
             env->url + QStringLiteral("/storage/v1/object/user-files/") + curlPath},
            headers);
        if (t < 0) {
            std::fprintf(stderr, "curl's upload failed\n");
            return 1;
        }
        curl << t;
    }
    BenchSupport::report("upload of 50 MiB", BenchSupport::medianSeconds(ours), BenchSupport::medianSeconds(curl), base,
                         BenchSupport::peakMiB(), double(kSize) / 1048576);
    return 0;
}
