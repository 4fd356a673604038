/*
 * Builds the unreadable-file failure and answers questions about whichever alternative the variant
 * holds.
 */
#include "uploadfailure.h"

#include "uploadservice.h"

UploadFailure UploadFailure::fileUnreadable(const QString &fileName)
{
    UploadFailure f;
    f.m_v = Unreadable {tr("“%1” 파일을 읽을 수 없습니다.").arg(fileName)};
    return f;
}

bool UploadFailure::isStorageRejection() const
{
    // Only a backend error can be a storage rejection; refusals and unreadable files are not.
    const BackendError *e = backendError();
    return e && e->domain == QLatin1String(UploadService::kErrorDomain);
}

QString UploadFailure::description() const
{
    if (const UploadError *e = uploadError())
        return e->description();
    if (const BackendError *e = backendError())
        return e->message;
    // Both other alternatives were ruled out above, so std::get cannot throw here.
    return std::get<Unreadable>(m_v).message;
}
