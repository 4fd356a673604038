#pragma once

#include "backend/result.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class BackendClient;
class QIODevice;

// Sends one file's bytes to the board's storage bucket as a multipart/form-data
// POST, the client's authorised request over the transport, reporting the
// sent fraction as the body goes out. Knows nothing of cards or paths.
class UploadService {
public:
    // The domain of a storage rejection: callers recognise it and show their own text.
    static constexpr const char *kErrorDomain = "UploadService";
    static constexpr int kTimeoutMs = 60'000;

    using Progress = std::function<void(double)>;

    explicit UploadService(BackendClient *client);

    // The domain of the error for a local file that could not be read to the
    // size it had when the upload started.
    static constexpr const char *kSourceErrorDomain = "UploadService.Source";

    // Stores `data` at `path` (no leading slash) in the bucket, the file part
    // named `fileName` with Content-Type `mimeType`. Succeeds on 200 to 299;
    // otherwise the error is the auth layer's (no session), a BadUrl error
    // before any request, the transport's, or a rejection in kErrorDomain.
    QCoro::Task<VoidResult> upload(QByteArray data, QString path, QString fileName, QString mimeType,
                                   Progress onProgress = {}) const;
    // The same for the local file `localPath` of `size` bytes, read as it is
    // sent. A file that cannot be opened, or that changes size or stops being
    // readable on the way, fails in kSourceErrorDomain.
    QCoro::Task<VoidResult> uploadFile(QString localPath, qint64 size, QString path, QString fileName, QString mimeType,
                                       Progress onProgress = {}) const;
    static bool isSourceFailure(const BackendError &error);

    // "CorvaneBoundary-" and a new upper-case UUID: 52 characters, new each call.
    static QByteArray newBoundary();
    // The body's parts before and after the file's bytes.
    static QByteArray multipartHead(const QByteArray &boundary, const QString &fileName, const QString &mimeType);
    static QByteArray multipartTail(const QByteArray &boundary);
    // The sent fraction, or none when the total is unknown (0 or less).
    static std::optional<double> progressFraction(qint64 sent, qint64 total);
    // The rejection error for an answer with `status` (-1: not an HTTP answer).
    static BackendError rejection(int status, const QByteArray &body);

    BackendClient *client() const { return m_client; }

private:
    QCoro::Task<VoidResult> send(std::unique_ptr<QIODevice> source, qint64 size, QString path, QString fileName,
                                 QString mimeType, Progress onProgress) const;

    BackendClient *m_client;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(UploadService)
};
