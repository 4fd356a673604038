#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// Where one card's download stands. A card without a state was never
// downloaded while the dashboard was open.
struct DownloadState {
    enum class Kind { Downloading, Done, Failed };
    Kind kind = Kind::Downloading;
    std::optional<double> fraction;  // Downloading: 0.0 to 1.0 once known
    QString savedPath;  // Done: where the file was saved
    QString message;  // Failed: why, when more is known than "it failed"

    bool operator==(const DownloadState &) const = default;

    static DownloadState downloading(std::optional<double> fraction = std::nullopt)
    {
        return {Kind::Downloading, fraction, {}, {}};
    }
    static DownloadState done(QString path) { return {Kind::Done, std::nullopt, std::move(path), {}}; }
    static DownloadState failed(QString message = {}) { return {Kind::Failed, std::nullopt, {}, std::move(message)}; }

    bool isDownloading() const { return kind == Kind::Downloading; }
    bool isDone() const { return kind == Kind::Done; }
    bool isFailed() const { return kind == Kind::Failed; }

    // The text shown for a failure: its own message, else the general one.
    QString failureMessage() const;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(DownloadState)
};
