/*
 * Asks a JSON update feed whether a version newer than the running one is offered, and reports the
 * answer through finished(). checkNow() and checkInBackgroundIfDue() both lead to start(), which
 * stamps the last-check time in the settings and sends one GET. onReplyFinished() turns the reply
 * into a Result through evaluate() and hands it to finish(). At most one request runs at a time,
 * held in m_reply, and m_userWaiting decides whether its answer counts as the user's. A
 * single-shot timer brings the background check back once a day.
 */
#include "updatechecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include <algorithm>
#include <optional>

namespace {
constexpr int kTransferTimeoutMs = 20000;

QString noFeedMessage()
{
    return UpdateChecker::tr("업데이트 확인 주소가 설정되어 있지 않습니다.");
}

QString unreachableMessage()
{
    return UpdateChecker::tr("업데이트 서버에 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.");
}

QString malformedMessage()
{
    return UpdateChecker::tr("업데이트 정보를 읽을 수 없습니다.");
}

// A Failed result with the text the user reads; the other fields stay empty.
UpdateChecker::Result failure(QString message)
{
    UpdateChecker::Result result;
    result.outcome = UpdateChecker::Result::Outcome::Failed;
    result.message = std::move(message);
    return result;
}

// Only http or https with a host passes, both for the feed address and for a page offered to the
// user.
bool isWebUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.host().isEmpty();
}

struct Entry {
    QVersionNumber version;
    QUrl url;
    QString notes;
};

// One channel's entry; nullopt when it is not a well-formed entry. Versions
// are dotted numbers only: QVersionNumber compares "1.5.0-beta" equal to
// "1.5.0", so a suffix could never be ordered correctly.
std::optional<Entry> readEntry(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    const QJsonValue notes = object.value(QLatin1String("notes"));
    // Missing or null notes become an empty string; a version or url that is not a string, such as
    // a number, rejects the entry.
    if (!version.isString() || !url.isString() || !(notes.isUndefined() || notes.isNull() || notes.isString()))
        return std::nullopt;

    Entry entry;
    const QString versionText = version.toString().trimmed();
    qsizetype suffix = 0;
    entry.version = QVersionNumber::fromString(versionText, &suffix);
    // suffix is where parsing stopped: for "1.5.0-beta" it is 5 of 10 characters, so the entry is
    // rejected.
    if (entry.version.isNull() || suffix != versionText.size())
        return std::nullopt;
    entry.url = QUrl(url.toString(), QUrl::StrictMode);
    if (!isWebUrl(entry.url))
        return std::nullopt;
    entry.notes = notes.toString();
    return entry;
}
}  // namespace

UpdateChecker::UpdateChecker(QUrl feedUrl, QNetworkAccessManager &network, QVersionNumber currentVersion,
                             QSettings &settings, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent),
      m_feedUrl(std::move(feedUrl)),
      m_network(network),
      m_currentVersion(std::move(currentVersion)),
      m_settings(settings),
      m_now(std::move(now))
{
    m_timer.setSingleShot(true);
    // Nothing depends on the exact second; let the system batch the wake-up.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UpdateChecker::checkInBackgroundIfDue);
}

UpdateChecker::~UpdateChecker()
{
    // Disconnecting first keeps the abort's finished signal from reaching onReplyFinished() while
    // this object is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

UpdateChecker::Result UpdateChecker::evaluate(const QByteArray &feed, const QVersionNumber &currentVersion,
                                              bool betaAllowed)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure(malformedMessage());
    const QJsonObject root = document.object();

    QStringList channels {QStringLiteral("stable")};
    if (betaAllowed)
        channels << QStringLiteral("beta");

    // Trailing zeros do not make a version newer: "1.4.0" is "1.4".
    const QVersionNumber current = currentVersion.normalized();
    std::optional<Entry> best;
    for (const QString &channel : channels) {
        const QJsonValue value = root.value(channel);
        if (value.isUndefined() || value.isNull())
            continue;  // a feed may carry only one channel
        // A counted entry that is broken makes the feed broken: offering the
        // other channel instead would hide the publisher's mistake.
        const std::optional<Entry> entry = readEntry(value);
        if (!entry)
            return failure(malformedMessage());
        const QVersionNumber version = entry->version.normalized();
        // Both comparisons are strict, so a version equal to the running one is not offered, and
        // on a tie the stable entry, read first, is kept. Example: current 1.4, stable 1.4.1 and
        // beta 1.5 give 1.5.
        if (version > current && (!best || version > best->version.normalized()))
            best = entry;
    }

    Result result;
    if (!best) {
        result.outcome = Result::Outcome::UpToDate;
        return result;
    }
    result.outcome = Result::Outcome::UpdateAvailable;
    result.version = best->version;
    result.pageUrl = best->url;
    result.notes = best->notes;
    return result;
}

void UpdateChecker::checkNow()
{
    m_userWaiting = true;
    // The flag is already set, so a background request under way reports its answer as
    // user-initiated.
    if (isChecking())
        return;
    if (!isWebUrl(m_feedUrl)) {
        // Delivered from the event loop like every other answer, so a caller
        // never sees finished() before checkNow() has returned.
        m_userWaiting = false;
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT finished(failure(noFeedMessage()), true); }, Qt::QueuedConnection);
        return;
    }
    start();
}

bool UpdateChecker::checkInBackgroundIfDue()
{
    if (!isWebUrl(m_feedUrl))
        return false;  // nothing to ask, now or later
    const QDateTime now = m_now();
    const QDateTime last = lastCheck();
    // Example: a last check 23 hours ago is not due; one 24 hours ago or more is.
    const bool due = !last.isValid() || last > now || last.secsTo(now) >= kBackgroundIntervalSecs;
    if (!due) {
        armTimer(last);
        return false;
    }
    armTimer(now);
    if (isChecking())
        return false;  // the user's check under way counts as today's
    start();
    return true;
}

QDateTime UpdateChecker::lastCheck() const
{
    return QDateTime::fromString(m_settings.value(QLatin1String(kLastCheckKey)).toString(), Qt::ISODate);
}

void UpdateChecker::armTimer(const QDateTime &lastCheck)
{
    const qint64 ms = m_now().msecsTo(lastCheck.addSecs(kBackgroundIntervalSecs));
    // The wait lies between one minute and one day, so a due time already close still waits a
    // minute. Example: a last check 23h59m30s ago leaves 30 s, which is clamped to 60 s.
    m_timer.start(int(std::clamp<qint64>(ms, 60 * 1000, kBackgroundIntervalSecs * 1000)));
}

void UpdateChecker::start()
{
    // Any check, failed or not, counts: a feed that is down is not asked
    // again before the next day.
    m_settings.setValue(QLatin1String(kLastCheckKey), m_now().toUTC().toString(Qt::ISODate));

    QNetworkRequest request(m_feedUrl);
    // Redirects are followed but never from https down to http, and the cache is bypassed so a
    // stale feed is never the answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    m_tooLarge = false;
    m_reply = m_network.get(request);
    // Past kMaxFeedBytes the transfer is aborted, and m_tooLarge makes the answer a malformed feed
    // rather than an unreachable server.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxFeedBytes && m_reply) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateChecker::onReplyFinished);
}

void UpdateChecker::onReplyFinished()
{
    // m_reply is cleared before finish() emits, so isChecking() is false for connected slots and a
    // checkNow() from one of them starts a new request; deleteLater keeps reply readable below.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_tooLarge) {
        finish(failure(malformedMessage()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(failure(unreachableMessage()));
        return;
    }
    // The beta switch is read when the answer arrives, so a change made during the request counts.
    const bool beta = m_settings.value(QLatin1String(kBetaKey), false).toBool();
    finish(evaluate(reply->readAll(), m_currentVersion, beta));
}

void UpdateChecker::finish(const Result &result)
{
    const bool userInitiated = m_userWaiting;
    m_userWaiting = false;
    Q_EMIT finished(result, userInitiated);
}
