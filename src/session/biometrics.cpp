#include "biometrics.h"

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

QCoro::Task<void> deleteQuickLoginCredential()
{
    auto *job = new QKeychain::DeletePasswordJob(QStringLiteral("io.corvane.quicklogin"));
    job->setAutoDelete(false);
    job->setKey(QStringLiteral("credential"));
    // Caught before start(): the job may finish at once. The connection refers
    // to this frame, so it goes with it.
    bool finished = false;
    const QMetaObject::Connection early
        = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(early);
    job->deleteLater();
}
