#include "biometrics.h"

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

namespace {
std::function<bool()> &availability()
{
    static std::function<bool()> answer = [] { return false; };
    return answer;
}
} // namespace

bool isBiometricAvailable()
{
    return availability()();
}

void setBiometricAvailabilityForTesting(std::function<bool()> answer)
{
    availability() = answer ? std::move(answer) : [] { return false; };
}

QCoro::Task<void> deleteQuickLoginCredential()
{
    auto *job = new QKeychain::DeletePasswordJob(QStringLiteral("io.corvane.quicklogin"));
    job->setAutoDelete(false);
    job->setKey(QStringLiteral("credential"));
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    job->deleteLater();
}
