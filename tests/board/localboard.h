/*
 * Sets up a fresh localbase user with its own temporary settings, client and session, then gives
 * end-to-end tests blocking helpers that reach PostgREST and the "user-files" storage bucket
 * directly. The constructor wires the session to the client and settings. signUpAndIn sets the
 * user that the other calls act as. Each helper runs its coroutine to the end with QCoro::waitFor
 * and turns a failure into an empty value or a zero status.
 */
#pragma once

#include "backend/backendclient.h"
#include "backend/httptransport.h"
#include "backend/orderedjson.h"
#include "backend/timestamp.h"
#include "localbaseenv.h"
#include "common/appsettings.h"
#include "common/clock.h"
#include "session/authservice.h"
#include "session/sessionstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <memory>

// A new localbase user, signed in on a client of its own, for the board's
// end-to-end tests and benchmark.
class LocalBoard {
public:
    explicit LocalBoard(const LocalbaseEnv &env) : m_env(env), m_client(env)
    {
        // Settings live in the temporary directory, so each instance starts from empty settings
        // and leaves none behind. They are built in the body because they need the directory's
        // path.
        m_settings = std::make_unique<AppSettings>(m_settingsDir.path());
        // The session gets an AuthService over the same client and settings, plus a pointer into
        // m_client. So m_client and m_settings must outlive it, which the member order below
        // provides.
        m_session = std::make_unique<SessionStore>(AuthService(client(), m_settings.get()), m_settings.get(),
                                                   &m_client.quickLogin);
    }

    BackendClient *client() { return m_client.client.get(); }
    Clock *clock() { return &m_clock; }
    const QString &userId() const { return m_userId; }
    SessionStore *session() { return m_session.get(); }
    const QString &username() const { return m_username; }

    // Makes the user on `tier` and signs it in; false on any failure.
    bool signUpAndIn(const QString &stem, const QString &tier)
    {
        m_username = LocalbaseEnv::uniqueUsername(stem);
        // This draws a random four-digit PIN, zero-padded, so a draw of 42 becomes "0042".
        const QString pin
            = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000), 4, 10, QLatin1Char('0'));
        m_userId = m_env.addUser(m_username, pin, tier);
        // addUser reports failure with an empty id.
        if (m_userId.isEmpty())
            return false;
        if (!QCoro::waitFor(m_session->signIn(m_username, pin)) || !m_session->user())
            return false;
        // The id that the signed-in session reports replaces the one addUser returned.
        m_userId = m_session->user()->id;
        return true;
    }

    // Inserts one card row as given (the body's own keys), the row back.
    QJsonObject insertCard(const QJsonObject &row)
    {
        const auto answer
            = QCoro::waitFor(client()->insert(PostgrestQuery(QStringLiteral("cards")).select(QStringLiteral("*")),
                                              QJsonDocument(row).toJson(QJsonDocument::Compact), true));
        // An empty object stands for a failed insert, which callers test with isEmpty().
        return answer ? answer->toObject() : QJsonObject();
    }

    // The card's row as the server has it now (empty when it is gone).
    QJsonObject cardOnServer(const QString &cardId)
    {
        const auto rows = QCoro::waitFor(client()->select(
            PostgrestQuery(QStringLiteral("cards")).select(QStringLiteral("*")).eq(QStringLiteral("id"), cardId)));
        // A failed select and a missing row both give the empty object.
        if (!rows || rows->toArray().isEmpty())
            return {};
        return rows->toArray().first().toObject();
    }

    // Stores `data` at `path` in "user-files" (multipart POST); the HTTP status.
    int storeObject(const QString &path, const QByteArray &data)
    {
        return QCoro::waitFor(storeObjectAsync(client(), path, data));
    }

    // The HTTP status of the object's public URL (200 when it is there).
    int publicStatus(const QString &path)
    {
        return QCoro::waitFor(getStatus(client(), client()->storagePublicUrl(QStringLiteral("user-files"), path)));
    }

    // Returns the names of the objects listed under `prefix` in "user-files". The list is empty
    // when listing fails or finds nothing.
    QStringList listFolder(const QString &prefix)
    {
        const auto listed = QCoro::waitFor(client()->storageList(QStringLiteral("user-files"), prefix));
        QStringList names;
        if (listed) {
            for (const QJsonValue &v : *listed)
                names << v.toObject().value(QStringLiteral("name")).toString();
        }
        return names;
    }

    // A card row to insert: `type` on `boardId`, created `ageSecs` ago,
    // expiring `lifeSecs` from now.
    static QJsonObject cardBody(const QString &boardId, const QString &type, const QString &title, qint64 ageSecs,
                                qint64 lifeSecs, const QDateTime &now = QDateTime::currentDateTimeUtc())
    {
        QJsonObject row {{"board_id", boardId},
                         {"type", type},
                         {"title", title},
                         {"content",
                          type == QLatin1String("text")
                              ? QJsonObject {{"text", "text of " + title}}
                              : QJsonObject {{"fileName", title}, {"fileType", "text/plain"}}},
                         {"expires_at", Timestamp::format(now.addSecs(lifeSecs))},
                         {"is_active", lifeSecs > 0},
                         {"reactivation_count", 0},
                         {"auto_expired_due_to_downgrade", false},
                         {"created_at", Timestamp::format(now.addSecs(-ageSecs))}};
        // Any non-text type gets content naming the title as its file. Only type "file" also gets
        // file_size 5 and file_type.
        if (type == QLatin1String("file")) {
            row.insert("file_size", 5);
            row.insert("file_type", "text/plain");
        }
        return row;
    }

private:
    static QCoro::Task<int> storeObjectAsync(BackendClient *client, QString path, QByteArray data)
    {
        const auto made = co_await client->authorizedRequest(QStringLiteral("/storage/v1/object/user-files/") + path);
        // Status 0 means no authorized request could be made, and no real HTTP response carries
        // that status.
        if (!made)
            co_return 0;
        QNetworkRequest req = *made;
        // The body is a single multipart part within this boundary: the given bytes as a
        // text/plain file named f.
        const QByteArray boundary = "board-test-boundary";
        req.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        const QByteArray body = "--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"\"; filename=\"f\"\r\n"
              "Content-Type: text/plain\r\n\r\n"
            + data + "\r\n--" + boundary + "--\r\n";
        const HttpResponse r = co_await HttpTransport::send(client->network(), req, "POST", body);
        co_return r.status;
    }
    static QCoro::Task<int> getStatus(BackendClient *client, QString url)
    {
        const HttpResponse r
            = co_await HttpTransport::send(client->network(), QNetworkRequest(QUrl(url)), "GET", QByteArray());
        co_return r.status;
    }

    LocalbaseEnv m_env;
    LocalbaseClient m_client;
    // This holds the files of m_settings and is declared before it, so the directory is removed
    // only after the settings are destroyed.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<AppSettings> m_settings;
    // The session is destroyed before m_settings and m_client, the objects it points into.
    std::unique_ptr<SessionStore> m_session;
    // The system clock, handed to every service built over this board.
    SystemClock m_clock;
    QString m_userId, m_username;
};
