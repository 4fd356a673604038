#pragma once

#include "filekind.h"
#include "nodeformatting.h"
#include "nodestatus.h"

#include "backend/carddto.h"
#include "backend/orderedjson.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

// The ready-to-show form of one card: every text, flag and date
// that a row, the viewer, the actions, the store and the terminal program
// need, computed once from the card and the instant it was loaded at.
// Identified and hashed by the card's id.
class NodeVM {
public:
    struct PreviewContent {
        enum class Kind { Text, Image, Locked, Placeholder };
        Kind kind = Kind::Placeholder;
        QString text;  // Text
        QUrl url;  // Image

        static PreviewContent ofText(QString text) { return {Kind::Text, std::move(text), {}}; }
        static PreviewContent ofImage(QUrl url) { return {Kind::Image, {}, std::move(url)}; }
        static PreviewContent locked() { return {Kind::Locked, {}, {}}; }
        static PreviewContent placeholder() { return {Kind::Placeholder, {}, {}}; }
        bool operator==(const PreviewContent &) const = default;
    };

    NodeVM() = default;
    NodeVM(const CardDTO &card, const QDateTime &now) : card(card) { refresh(now); }
    NodeVM(CardDTO &&card, const QDateTime &now) : card(std::move(card)) { refresh(now); }

    // Derives every other field again from `card` at `now`.
    void refresh(const QDateTime &now);

    // What a row and the viewer show, in the order they are derived.
    CardDTO card;
    FileKind kind = FileKind::File;
    QString title;
    QString typeLabel;
    QString sizeText;
    std::optional<QDateTime> createdAt;
    QString createdRelative;
    std::optional<QDateTime> expiresAt;
    NodeFormatting::Expiry expiry;
    bool isText = false;
    bool isActive = false;
    bool isArchived = false;
    bool autoExpired = false;
    bool canReactivate = false;
    QString mimeLabel;
    std::optional<QString> contentText;
    std::optional<QString> memo;
    NodeStatus status = NodeStatus::Active;
    bool isExpired = false;

    const QString &id() const { return card.id; }
    // The stored file's address when the card has a valid one. Read from the
    // card when asked: only a download or an image preview needs it, and
    // parsing every card's URL up front costs more than the rest of a row.
    // Only an http or https address with a host counts: the card's row comes
    // from the server, and a file:, data: or qrc: address would copy a local
    // file into the Downloads folder or show it in the viewer.
    std::optional<QUrl> fileURL() const;
    static bool isFetchable(const QUrl &url);
    PreviewContent previewContent() const;
    bool canCopyText() const;

    // The terminal program's `ls --json` object, keys in this order: id, kind,
    // title, type_label, size_text, expiry_text, is_urgent, is_expired,
    // status, can_reactivate, created_relative, file_url (null when absent).
    OrderedJson toJson() const;

    // --- the rules, usable without a NodeVM ---
    static QString displayTitle(const CardDTO &card);
    static QString typeLabelOf(const CardDTO &card);
    // The reactivation rule that the node store enforces again.
    static bool isReactivatable(const CardDTO &card, const QDateTime &now);

private:
    void derive(const QDateTime &now, std::optional<qint64> createdMSecs);
    static bool reactivatable(const CardDTO &card, std::optional<qint64> archived, std::optional<qint64> purge,
                              qint64 now);

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(NodeVM)
};

inline bool operator==(const NodeVM &a, const NodeVM &b)
{
    return a.card.id == b.card.id;
}
inline size_t qHash(const NodeVM &node, size_t seed = 0)
{
    return qHash(node.card.id, seed);
}
