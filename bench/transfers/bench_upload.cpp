// Uploads a 50 MB and a 500 MB file to localbase's storage the way the upload
// queue does (the multipart POST read from the file as it is sent, with
// progress) and, in the same run, has curl send the same multipart request
// for the same file. Prints the median wall times, their ratio and how far
// the program's peak memory grew over the transfers of each size.
//   scripts/with-test-services.sh BUILD BUILD/bench/transfers/bench_upload
#include "benchsupport.h"

#include "transfers/uploadcoordinator.h"
#include "transfers/uploadservice.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {
// The free plan's largest file, and the largest plan's.
constexpr qint64 kSizes[] = {50LL * 1024 * 1024, 500LL * 1024 * 1024};

// What the upload queue does for one file: send it as it is read.
QCoro::Task<bool> streamUpload(UploadService service, QString filePath, qint64 size, QString path, QString name)
{
    double last = 0;
    const auto progress = [&last](double f) { last = f; };
    const auto result
        = co_await service.uploadFile(filePath, size, path, name, QStringLiteral("application/pdf"), progress);
    co_return result.ok() && last == 1.0;
}

// Median times of `runs` uploads of `size` bytes by the program and by curl;
// false when one failed.
bool measure(LocalBoard &user, const LocalbaseEnv &env, const UploadService &service, const QByteArray &headers,
             qint64 size, int runs)
{
    QTemporaryDir dir;
    const QString filePath = dir.filePath(QStringLiteral("report.pdf"));
    if (!BenchSupport::writePatternFile(filePath, size))
        return false;
    const double base = BenchSupport::peakMiB();
    QList<qint64> ours, curl;
    for (int run = 0; run < runs; ++run) {
        const QString cardId = QStringLiteral("bench-%1-%2").arg(size).arg(run);
        const QString name
            = UploadCoordinator::objectName(QStringLiteral("report.pdf"), QDateTime::currentDateTimeUtc());
        QElapsedTimer timer;
        timer.start();
        if (!QCoro::waitFor(streamUpload(service, filePath, size,
                                         UploadCoordinator::objectPath(user.userId(), cardId, name), name))) {
            std::fprintf(stderr, "the program's upload failed\n");
            return false;
        }
        ours << timer.nsecsElapsed();
        // The finished reply goes now, as it would in the program's own event
        // loop, not during the next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QString curlPath = UploadCoordinator::objectPath(user.userId(), cardId + QStringLiteral("-curl"), name);
        const qint64 t = BenchSupport::timedCurl(
            {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-H"), QStringLiteral("x-upsert: false"),
             QStringLiteral("-F"), QStringLiteral("cacheControl=3600"), QStringLiteral("-F"),
             QStringLiteral("file=@%1;filename=%2;type=application/pdf").arg(filePath, name),
             env.url + QStringLiteral("/storage/v1/object/user-files/") + curlPath},
            headers);
        if (t < 0) {
            std::fprintf(stderr, "curl's upload failed\n");
            return false;
        }
        curl << t;
    }
    const QByteArray what = "upload of " + QByteArray::number(size / 1048576) + " MiB";
    BenchSupport::report(what.constData(), BenchSupport::medianSeconds(ours), BenchSupport::medianSeconds(curl), base,
                         BenchSupport::peakMiB(), double(size) / 1048576);
    return true;
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto env = LocalbaseEnv::fromEnvironment();
    const auto user = BenchSupport::signedInUser(env, QStringLiteral("benchup"), QStringLiteral("pro"));
    if (!user)
        return env ? 1 : 77;
    const QByteArray headers = BenchSupport::authHeaders(*user, *env);
    const UploadService service(user->client());
    // Fewer runs of the large file: each takes seconds, and its median moves
    // less than the small file's.
    if (!measure(*user, *env, service, headers, kSizes[0], 7) || !measure(*user, *env, service, headers, kSizes[1], 3))
        return 1;
    return 0;
}
