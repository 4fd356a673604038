#pragma once

#include "backend/boarddto.h"
#include "backend/cardcontent.h"
#include "backend/carddto.h"
#include "backend/orderedjson.h"
#include "backend/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;
class Clock;

// The only place that reads and writes the user's board and its cards:
// PostgREST tables "boards" and "cards" and the storage bucket
// "user-files". A value: it keeps no state beyond the client and the clock it
// uses, and may be copied freely. Every operation but removeStoredFiles passes
// the client's error up unchanged.
class NodeService {
public:
    static constexpr const char *kBucket = "user-files";

    NodeService(BackendClient *client, Clock *clock);

    BackendClient *client() const { return m_client; }
    Clock *clock() const { return m_clock; }

    // The user's newest board; a new "My Canvas" board when there is none.
    QCoro::Task<Result<BoardDTO>> fetchOrCreateBoard(QString userId);
    // The board's cards, oldest first; rows that do not read as cards are
    // left out (and logged), a card listed twice comes once.
    QCoro::Task<Result<QList<CardDTO>>> fetchCards(QString boardId);
    // Inserts an active card expiring `hours` hours from now; the new row.
    QCoro::Task<Result<CardDTO>> createCard(QString boardId, QString type, QString title, CardContent content,
                                            std::optional<qint64> fileSize, std::optional<QString> fileType,
                                            qint64 hours);
    QCoro::Task<VoidResult> setFileUrl(QString cardId, QString fileUrl);
    QCoro::Task<VoidResult> editCard(QString cardId, QString title, CardContent content);
    // Deletes the row, then (file cards only) empties the card's storage folder.
    QCoro::Task<VoidResult> deleteCard(CardDTO card, QString userId);
    // Best effort: lists the card's folder and removes what was listed. Never fails.
    QCoro::Task<void> removeStoredFiles(QString userId, QString cardId);
    QCoro::Task<VoidResult> archiveCard(QString cardId, qint64 windowDays);
    QCoro::Task<VoidResult> reactivateCard(CardDTO card);

    // --- pure helpers ---
    static CardContent makeEditedContent(const std::optional<CardContent> &existing, const std::optional<QString> &text,
                                         const std::optional<QString> &memo);
    // The reactivation body for `card` at `now` (JSON nulls for the cleared dates).
    static OrderedJson reactivationUpdate(const CardDTO &card, const QDateTime &now);
    // "uploads/<user id>/<card id>"
    static QString storageFolder(const QString &userId, const QString &cardId);
    // The content object with its members in the order text, fileName, fileType, memo.
    static OrderedJson contentJson(const CardContent &content);
    // The CardInsert body of createCard, made at `now`.
    static OrderedJson cardInsert(const QString &boardId, const QString &type, const QString &title,
                                  const CardContent &content, const std::optional<qint64> &fileSize,
                                  const std::optional<QString> &fileType, qint64 hours, const QDateTime &now);
    static OrderedJson archiveUpdate(qint64 windowDays, const QDateTime &now);
    // The given title, or "Untitled" when it is empty.
    static QString titleOrUntitled(const QString &title);

private:
    // PATCH of one card with `body`; the rows sent back are not read.
    static QCoro::Task<VoidResult> patchCard(BackendClient *client, QString cardId, QByteArray body);

    BackendClient *m_client;
    Clock *m_clock;
};
