#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <functional>

class QNetworkAccessManager;
#include <QNetworkReply>
class QSettings;

// Asks a JSON feed whether a newer version exists:
//   {"stable": {"version": "1.4.0", "url": "https://…", "notes": "…"}, "beta": {…}}
// The beta entry counts only while the beta switch is on; the newest counted
// entry newer than the running version is offered. The checker only reports:
// it never downloads or runs anything, the page is for the user's browser.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kBetaKey = "cv.mac.betaUpdates";
    static constexpr const char *kLastCheckKey = "cv.mac.lastUpdateCheck";
    static constexpr qint64 kBackgroundIntervalSecs = 24 * 60 * 60;
    // A feed is a few hundred bytes; anything far larger is not one.
    static constexpr qint64 kMaxFeedBytes = 64 * 1024;

    struct Result {
        enum class Outcome { UpdateAvailable, UpToDate, Failed };
        Outcome outcome = Outcome::Failed;
        QVersionNumber version;  // UpdateAvailable: the offered version
        QUrl pageUrl;  // UpdateAvailable: its page (http or https)
        QString notes;  // UpdateAvailable: its notes, possibly empty
        QString message;  // Failed: what the user reads
    };

    UpdateChecker(QUrl feedUrl, QNetworkAccessManager &network, QVersionNumber currentVersion, QSettings &settings,
                  std::function<QDateTime()> now, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // The user's check: always asks the feed (or joins the check already
    // under way) and always ends in finished(…, true).
    void checkNow();

    // Checks when the last check is a day old or more (or never happened, or
    // lies in the future because the clock was set back), and arms one
    // single-shot timer for the moment the next check falls due. Call it once
    // after start; calling it again (e.g. when the menu opens) is harmless.
    // True when a check was started. A background check that finds nothing
    // new, or fails, still ends in finished(…, false): the caller stays quiet.
    bool checkInBackgroundIfDue();

    bool isChecking() const { return m_reply != nullptr; }

    // The decision over a feed's bytes, without the network.
    static Result evaluate(const QByteArray &feed, const QVersionNumber &currentVersion, bool betaAllowed);

Q_SIGNALS:
    void finished(const UpdateChecker::Result &result, bool userInitiated);

private:
    void start();
    void onReplyFinished();
    void finish(const Result &result);
    void armTimer(const QDateTime &lastCheck);
    QDateTime lastCheck() const;

    QUrl m_feedUrl;
    QNetworkAccessManager &m_network;
    QVersionNumber m_currentVersion;
    QSettings &m_settings;
    std::function<QDateTime()> m_now;
    QPointer<QNetworkReply> m_reply;
    bool m_userWaiting = false;
    bool m_tooLarge = false;
    QTimer m_timer;
};

Q_DECLARE_METATYPE(UpdateChecker::Result)
