#pragma once

#include "downloadstate.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class FileReveal;
class QNetworkAccessManager;
class QNetworkReply;
class NodeVM;

// Downloads file cards into the Downloads folder, one download per card at a
// time, several cards at once. The body streams into a hidden temporary file
// in the destination folder as it arrives and is moved to the first free name
// when complete, so the Downloads folder never holds a partial file under a
// real name and memory stays flat whatever the file's size.
class DownloadModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString destinationDirectory READ destinationDirectory CONSTANT)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY statesChanged)
public:
    // Saves into `destinationDirectory` (the programs give defaultDirectory()).
    DownloadModel(QString destinationDirectory, FileReveal *reveal, QNetworkAccessManager *network,
                  QObject *parent = nullptr);

    // The user's Downloads folder (xdg-user-dirs), or the home folder when there is none.
    static QString defaultDirectory();
    // The written fraction: of the announced length, else of `knownTotal`; none when neither is known.
    static std::optional<double> progressFraction(qint64 written, qint64 expected, std::optional<qint64> knownTotal);
    // The n-th name tried when `fileName` is taken: the name itself for n = 1,
    // then "base (2).ext", "base (3).ext" … ("base (2)" without an extension).
    static QString numberedName(const QString &fileName, int n);

    QString destinationDirectory() const { return m_directory; }
    int runningCount() const { return int(m_running.size()); }

    // Starts downloading the node's file unless it has none or its download
    // runs; named after the file's own name, else the card's title.
    void download(const NodeVM &node);
    // The same with the parts given: saved as `fileName` (or a free variant of
    // it); `knownTotalBytes` stands in when the server sends no length. An
    // address that is not http or https is ignored.
    void download(const QString &cardId, const QUrl &fileUrl, const QString &fileName,
                  std::optional<qint64> knownTotalBytes);

    // Shows the saved file in the file manager when the card's download is done.
    void reveal(const QString &cardId);

    std::optional<DownloadState> state(const QString &cardId) const;
    QHash<QString, DownloadState> states() const { return m_states; }

public Q_SLOTS:
    // The dashboard window closed: finished downloads are forgotten; failed
    // and running ones stay.
    void dashboardClosed();

Q_SIGNALS:
    void stateChanged(const QString &cardId);  // added, changed or removed
    void statesChanged();
    void downloadFinished(const QString &cardId, const QString &savedPath);
    void downloadFailed(const QString &cardId);

private:
    QCoro::Task<void> run(QString cardId, QUrl fileUrl, QString fileName, std::optional<qint64> knownTotalBytes);
    void setState(const QString &cardId, const DownloadState &state);
    void applyProgress(const QString &cardId, double fraction);
    void finish(const QString &cardId, const DownloadState &state);

    QString m_directory;
    FileReveal *m_reveal;
    QNetworkAccessManager *m_network;
    QHash<QString, DownloadState> m_states;
    QHash<QString, QNetworkReply *> m_running;
};
