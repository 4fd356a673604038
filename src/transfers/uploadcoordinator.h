#pragma once

#include "dropitem.h"
#include "uploaderror.h"
#include "uploadfailure.h"
#include "uploadservice.h"

#include "backend/result.h"
#include "board/nodeservice.h"
#include "board/tierlimits.h"
#include "board/tierservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;
class Clock;

// The card an upload made, as it stands once its file is stored (with its
// file URL), or why there is none.
using UploadResult = Result<CardDTO, UploadFailure>;

// The rules that turn a file or a text into a card: the plan checks, the
// storage object's name and path, and the card rows written. Keeps no state:
// every operation gets the board id and the limits it works with.
class UploadCoordinator {
public:
    UploadCoordinator(BackendClient *client, Clock *clock);

    // Size first (a size equal to the limit passes), then the type by the
    // lower-case extension; none when the file may be uploaded.
    static std::optional<UploadError> validate(qint64 fileSize, const QString &fileName, const TierLimits &limits);
    // The first item's refusal in queue order, then whether the queue fits
    // into the active-card limit.
    static std::optional<UploadError> validateQueue(const QList<DropItem> &items, const TierLimits &limits);

    // Checks the item, inserts its card, stores the item's file (read as it
    // is sent, and expected to still have the item's size) under the card's
    // folder and writes the file's public URL into the card. `limits` carries
    // the caller's running count of active cards. A failure after the insert
    // removes the card and whatever was stored for it, as far as the backend
    // still answers: a card is never left without its file.
    QCoro::Task<UploadResult> uploadFile(QString userId, QString boardId, DropItem item, QString memo, qint64 hours,
                                         TierLimits limits, UploadService::Progress onProgress = {}) const;
    // Inserts a text card titled `title`, or "텍스트" when it is empty.
    QCoro::Task<UploadResult> createTextCard(QString boardId, TierLimits limits, QString title, QString text,
                                             qint64 hours) const;

    // The default expiry among offered durations: 3 hours when offered, else
    // the first offered, else 3.
    static int defaultHours(const QList<qint64> &durations);

    // The text shown for an upload failure: a refusal's own text, the fixed
    // "업로드에 실패했습니다" for a storage rejection, otherwise the error's own.
    static QString userMessage(const UploadFailure &failure);

    // Milliseconds since 1970, "_", 8 lower-case hex digits of a new UUID, and
    // "." + the lower-case extension when the file name has one of letters
    // and digits only.
    static QString objectName(const QString &fileName, const QDateTime &now);
    // "uploads/<user id>/<card id>/<object name>"
    static QString objectPath(const QString &userId, const QString &cardId, const QString &objectName);

    const NodeService &nodeService() const { return m_nodes; }
    const TierService &tierService() const { return m_tiers; }
    const UploadService &uploadService() const { return m_uploads; }

private:
    NodeService m_nodes;
    TierService m_tiers;
    UploadService m_uploads;
    Clock *m_clock;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(UploadCoordinator)
};
