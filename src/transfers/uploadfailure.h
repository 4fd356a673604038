#pragma once

#include "uploaderror.h"

#include "backend/backenderror.h"

#include <QCoreApplication>
#include <QString>

#include <variant>

// Why an upload did not happen: a refusal of the checks, an error of the
// backend (passed up unchanged, storage rejections included), or a local file
// that could not be read.
class UploadFailure {
public:
    // The "unset" failure of a default-made result.
    UploadFailure() : m_v(BackendError {}) { }
    UploadFailure(UploadError error) : m_v(std::move(error)) { }
    UploadFailure(BackendError error) : m_v(std::move(error)) { }
    static UploadFailure fileUnreadable(const QString &fileName);

    const UploadError *uploadError() const { return std::get_if<UploadError>(&m_v); }
    const BackendError *backendError() const { return std::get_if<BackendError>(&m_v); }
    // The storage answered with an error (the upload service's own domain).
    bool isStorageRejection() const;

    // The failure's own description: the refusal's text, the backend's
    // message, or what kept the file from being read.
    QString description() const;

private:
    struct Unreadable {
        QString message;
    };
    std::variant<UploadError, BackendError, Unreadable> m_v;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(UploadFailure)
};
