#pragma once

#include "authclient.h"
#include "backendconfig.h"
#include "postgrestquery.h"
#include "result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class SessionStorage;

// The one client of the hosted backend: auth, PostgREST tables and functions,
// storage and server functions, over one network manager. Every request
// carries the anon key as "apikey" and the signed-in user's access token (or
// the anon key when signed out) as its bearer token. A request refused with
// 401 for the user's token is sent once more after one refresh.
class BackendClient : public QObject {
    Q_OBJECT
public:
    BackendClient(BackendConfig config, QNetworkAccessManager *network, SessionStorage *storage,
                  QObject *parent = nullptr);
    ~BackendClient() override;

    const BackendConfig &config() const { return m_config; }
    QNetworkAccessManager *network() const { return m_network; }
    AuthClient &auth() { return *m_auth; }

    // A request to `path` under the project URL with the anon key and the bearer
    // token of the current session (refreshed first when needed), or the anon
    // key when nobody is signed in. Fails when a session exists but could not be
    // refreshed, or the server ended it: sending it as anonymous would quietly
    // read nothing.
    QCoro::Task<Result<QNetworkRequest>> authorizedRequest(QString path, QString query = {});

    // --- PostgREST (/rest/v1) ---
    // Reads rows: an array, or with `single` one object (406 PGRST116 otherwise).
    QCoro::Task<Result<QJsonValue>> select(PostgrestQuery query, bool single = false);
    // Inserts `body` (a JSON object) asking for the rows back; `single` asks for one object.
    QCoro::Task<Result<QJsonValue>> insert(PostgrestQuery query, QByteArray body, bool single = false);
    // PATCH / DELETE of the rows `query` selects, with the affected rows asked back.
    QCoro::Task<Result<QJsonValue>> update(PostgrestQuery query, QByteArray body);
    QCoro::Task<Result<QJsonValue>> remove(PostgrestQuery query);
    // A database function with named arguments; its JSON result (null for void).
    QCoro::Task<Result<QJsonValue>> rpc(QString function, QByteArray params);

    // --- Functions (/functions/v1) ---
    QCoro::Task<Result<QByteArray>> invokeFunction(QString name, QByteArray jsonBody);
    // A function meant for nobody in particular (signing in): always the anon
    // key, also after the server ended a session.
    QCoro::Task<Result<QByteArray>> invokeAnonymousFunction(QString name, QByteArray jsonBody);

    // --- Storage (/storage/v1) ---
    QCoro::Task<Result<QJsonArray>> storageList(QString bucket, QString prefix);
    QCoro::Task<Result<QJsonArray>> storageRemove(QString bucket, QStringList paths);
    QString storagePublicUrl(const QString &bucket, const QString &path) const;

private:
    // A request to `path` under the project URL with the anon key of the moment
    // as both the key and the bearer: every request starts from this one.
    QNetworkRequest anonymousRequest(const QString &path, const QString &query = {}) const;
    QCoro::Task<Result<QJsonValue>> rest(QByteArray verb, QString path, QString query, QByteArray body, bool single,
                                         bool wantRows);
    QCoro::Task<Result<QByteArray>> restBytes(QByteArray verb, QString path, QString query, QByteArray body,
                                              bool single, bool wantRows);
    QCoro::Task<Result<QByteArray>> exchange(QByteArray verb, QNetworkRequest request, QByteArray body);

    BackendConfig m_config;
    QNetworkAccessManager *m_network;
    AuthClient *m_auth;
};
