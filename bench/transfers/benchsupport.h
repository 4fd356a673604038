#pragma once

// What the two transfer benchmarks share: a signed-in localbase user, curl
// run with the user's headers on its standard input (never on its command
// line), medians and the process's peak memory.
#include "localboard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <cstdio>

namespace BenchSupport {

// A new user on `tier`, signed in on a client of its own; none (after saying
// why) when localbase is not running or the sign-in failed.
inline std::unique_ptr<LocalBoard> signedInUser(const std::optional<LocalbaseEnv> &env, const QString &stem,
                                                const QString &tier)
{
    if (!env) {
        std::fprintf(stderr, "localbase is not running: run this under scripts/with-test-services.sh\n");
        return nullptr;
    }
    auto user = std::make_unique<LocalBoard>(*env);
    if (!user->signUpAndIn(stem, tier)) {
        std::fprintf(stderr, "could not sign a user in\n");
        return nullptr;
    }
    return user;
}

// The process's peak resident memory (VmHWM) in MiB; -1 when unreadable.
inline double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Writes `size` bytes of a fixed pattern to `path`; false when it cannot.
inline bool writePatternFile(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + i / 4099) & 0xff);
    for (qint64 written = 0; written < size; written += block.size()) {
        if (f.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

inline double medianSeconds(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return double(ns.at(ns.size() / 2)) / 1e9;
}

// The headers a storage request of this user carries, one a line.
inline QByteArray authHeaders(LocalBoard &user, const LocalbaseEnv &env)
{
    const auto session = QCoro::waitFor(user.client()->auth().session());
    if (!session)
        return {};
    return "apikey: " + env.anonKey.toUtf8() + "\nAuthorization: Bearer " + session->accessToken.toUtf8() + "\n";
}

// Runs curl with `arguments`, the headers read from standard input; the wall
// time in nanoseconds, or -1 when curl failed or the answer was not 2xx.
inline qint64 timedCurl(QStringList arguments, const QByteArray &headers)
{
    arguments
        = QStringList {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-H"), QStringLiteral("@-")}
        + arguments;
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), arguments);
    curl.write(headers);
    curl.closeWriteChannel();
    if (!curl.waitForFinished(600'000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return -1;
    curl.readAllStandardOutput();
    return timer.nsecsElapsed();
}

inline void report(const char *what, double ours, double curl, double baseMiB, double peak, double payloadMiB)
{
    std::printf("%s: program %.3f s, curl %.3f s, ratio %.2f\n", what, ours, curl, ours / curl);
    std::printf("%s: peak memory (VmHWM) %.1f MiB, %.1f MiB before the transfers, payload %.0f MiB\n", what, peak,
                baseMiB, payloadMiB);
}

}  // namespace BenchSupport
