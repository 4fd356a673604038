#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The four refusals of an upload before anything is sent, each with the text
// the user sees.
struct UploadError {
    enum class Kind { FileTooLarge, UnsupportedType, NodeLimitReached, BoardUnavailable };
    Kind kind = Kind::BoardUnavailable;
    qint64 maxMB = 0;  // FileTooLarge
    QStringList allowed;  // UnsupportedType
    QString tier;  // NodeLimitReached (carried, not shown)
    qint64 max = 0;  // NodeLimitReached

    bool operator==(const UploadError &) const = default;

    static UploadError fileTooLarge(qint64 maxMB) { return {Kind::FileTooLarge, maxMB, {}, {}, 0}; }
    static UploadError unsupportedType(QStringList allowed)
    {
        return {Kind::UnsupportedType, 0, std::move(allowed), {}, 0};
    }
    static UploadError nodeLimitReached(QString tier, qint64 max)
    {
        return {Kind::NodeLimitReached, 0, {}, std::move(tier), max};
    }
    static UploadError boardUnavailable() { return {}; }

    QString description() const;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(UploadError)
};
