/*
 * Sends every backend request through one path. anonymousRequest builds the URL and key headers.
 * authorizedRequest swaps in the access token from AuthClient. exchange sends the request through
 * HttpTransport and, on a 401 for a user token, asks AuthClient for a renewed session and retries
 * once. The REST, function and storage methods only add their own path, headers and body on top
 * and decode the answer: rest parses JSON, and the storage methods expect arrays. Errors from
 * auth, transport or decoding travel up as Result values.
 */
#include "backendclient.h"

#include "buildconfig.h"
#include "httptransport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

namespace {
// Accept type that asks PostgREST for a single object instead of an array.
const QByteArray kSingleObject = "application/vnd.pgrst.object+json";

// An empty or whitespace-only body gives a null value. A body starting with an object or array is
// parsed as a document, and anything else is parsed as a scalar.
Result<QJsonValue> parseJson(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return QJsonValue();
    QJsonParseError err {};
    if (trimmed.startsWith('[') || trimmed.startsWith('{')) {
        const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
        if (err.error != QJsonParseError::NoError)
            return BackendError::decode();
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // A bare scalar (what a function returning text or a number answers) is
    // wrapped so that QJsonDocument can read it.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &err);
    // Example: body 42 becomes [42], a one-element array, and 42 is returned. Body 1,2 parses to
    // two elements and counts as undecodable.
    if (err.error != QJsonParseError::NoError || doc.array().size() != 1)
        return BackendError::decode();
    return doc.array().at(0);
}
}  // namespace

// m_auth is initialised after m_config by declaration order, so it receives the moved-in
// configuration rather than the moved-from parameter. Being parented to this object, it is deleted
// with it.
BackendClient::BackendClient(BackendConfig config, QNetworkAccessManager *network, SessionStorage *storage,
                             QObject *parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_network(network),
      m_auth(new AuthClient(m_config, network, storage, this))
{
}

BackendClient::~BackendClient() = default;

// apiKey() is asked on each call rather than kept. authorizedRequest later replaces only the
// Authorization header, so apikey always stays the anon key.
QNetworkRequest BackendClient::anonymousRequest(const QString &path, const QString &query) const
{
    QUrl url(m_config.baseText() + path);
    // In StrictMode a malformed query makes the URL invalid instead of being corrected.
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    QNetworkRequest req(url);
    const QByteArray key = m_config.apiKey().toUtf8();
    req.setRawHeader("apikey", key);
    req.setRawHeader("X-Client-Info", "corvane-linux/" CORVANE_VERSION);
    req.setRawHeader("Authorization", "Bearer " + key);
    return req;
}

QCoro::Task<Result<QNetworkRequest>> BackendClient::authorizedRequest(QString path, QString query)
{
    QNetworkRequest req = anonymousRequest(path, query);
    // NoSession means signed out, so the anon bearer set by anonymousRequest stays. Any other
    // session error stops the request.
    const auto session = co_await m_auth->session();
    if (session)
        req.setRawHeader("Authorization", "Bearer " + session->accessToken.toUtf8());
    else if (session.error().kind != BackendError::Kind::NoSession)
        co_return session.error();
    co_return req;
}

QCoro::Task<Result<QByteArray>> BackendClient::exchange(QByteArray verb, QNetworkRequest request, QByteArray body)
{
    const HttpResponse r = co_await HttpTransport::send(m_network, request, verb, body);
    if (r.isSuccess())
        co_return r.body;
    // The user's token refused before its own expiry (revoked, or the clocks
    // disagree): refreshed once and the request sent once more. When the
    // refresh finds the session ended, that is the answer; otherwise the
    // refusal stands.
    // Storage says 401 inside a 400 answer.
    const BackendError refusal = r.error();
    // A retry happens only for a 401 the service meant. serviceStatus is checked, so a storage 400
    // carrying 401 counts too. The bearer must also be a user token, because the anon-key bearer
    // has nothing to refresh.
    const QByteArray bearer = request.rawHeader("Authorization");
    const QByteArray anonymous = "Bearer " + m_config.apiKey().toUtf8();
    if (refusal.kind != BackendError::Kind::Http || refusal.serviceStatus != 401 || !bearer.startsWith("Bearer ")
        || bearer == anonymous)
        co_return refusal;
    // mid(7) strips the 7-character "Bearer " prefix, leaving the refused token for AuthClient.
    const QString refused = QString::fromUtf8(bearer.mid(7));
    const auto renewed = co_await m_auth->sessionAfterRefusal(refused);
    if (!renewed) {
        if (renewed.error().kind == BackendError::Kind::SessionEnded)
            co_return renewed.error();
        co_return refusal;
    }
    request.setRawHeader("Authorization", "Bearer " + renewed->accessToken.toUtf8());
    // The retry uses the same verb and body. Its failure is returned as it is, with no second
    // refresh.
    const HttpResponse again = co_await HttpTransport::send(m_network, request, verb, body);
    if (again.isSuccess())
        co_return again.body;
    co_return again.error();
}

QCoro::Task<Result<QByteArray>> BackendClient::restBytes(QByteArray verb, QString path, QString query, QByteArray body,
                                                         bool single, bool wantRows)
{
    // Table and rpc paths are relative to /rest/v1/. A session error is returned before anything
    // is sent.
    auto prepared = co_await authorizedRequest(QStringLiteral("/rest/v1/") + path, query);
    if (!prepared)
        co_return prepared.error();
    QNetworkRequest req = *prepared;
    req.setRawHeader("Accept", single ? kSingleObject : QByteArrayLiteral("application/json"));
    // A null body, as select and remove pass, gets no Content-Type. An empty but non-null body
    // would still get one.
    if (!body.isNull())
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // return=representation makes PostgREST answer writes with the affected rows instead of an
    // empty body.
    if (wantRows)
        req.setRawHeader("Prefer", "return=representation");
    auto answer = co_await exchange(verb, req, body);
    co_return answer;
}

QCoro::Task<Result<QJsonValue>> BackendClient::rest(QByteArray verb, QString path, QString query, QByteArray body,
                                                    bool single, bool wantRows)
{
    const auto answer = co_await restBytes(verb, path, query, body, single, wantRows);
    if (!answer)
        co_return answer.error();
    co_return parseJson(*answer);
}

QCoro::Task<Result<QJsonValue>> BackendClient::select(PostgrestQuery query, bool single)
{
    // GET with a null body and no rows asked back. The query supplies both the table and the
    // filter text.
    return rest("GET", query.table(), query.queryString(), QByteArray(), single, false);
}

QCoro::Task<Result<QJsonValue>> BackendClient::insert(PostgrestQuery query, QByteArray body, bool single)
{
    return rest("POST", query.table(), query.queryString(), body, single, true);
}

QCoro::Task<Result<QJsonValue>> BackendClient::update(PostgrestQuery query, QByteArray body)
{
    // update and remove always ask for an array of rows, never a single object.
    return rest("PATCH", query.table(), query.queryString(), body, false, true);
}

QCoro::Task<Result<QJsonValue>> BackendClient::remove(PostgrestQuery query)
{
    return rest("DELETE", query.table(), query.queryString(), QByteArray(), false, true);
}

QCoro::Task<Result<QJsonValue>> BackendClient::rpc(QString function, QByteArray params)
{
    // Sent to /rest/v1/rpc/<function> with no query string and the parameters as the JSON body.
    return rest("POST", QStringLiteral("rpc/") + function, QString(), params, false, false);
}

QCoro::Task<Result<QByteArray>> BackendClient::invokeFunction(QString name, QByteArray jsonBody)
{
    // Uses the session bearer, so exchange's refresh-and-retry on 401 applies here.
    auto prepared = co_await authorizedRequest(QStringLiteral("/functions/v1/") + name);
    if (!prepared)
        co_return prepared.error();
    QNetworkRequest req = *prepared;
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    auto answer = co_await exchange("POST", req, jsonBody);
    co_return answer;
}

QCoro::Task<Result<QByteArray>> BackendClient::invokeAnonymousFunction(QString name, QByteArray jsonBody)
{
    // Never asks AuthClient for a session, so it works while signed out or after the session
    // ended. exchange sees the anon bearer and does not retry a 401.
    QNetworkRequest req = anonymousRequest(QStringLiteral("/functions/v1/") + name);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    auto answer = co_await exchange("POST", req, jsonBody);
    co_return answer;
}

QCoro::Task<Result<QJsonArray>> BackendClient::storageList(QString bucket, QString prefix)
{
    // Only the first page is asked for: at most 100 entries under `prefix` from offset 0, sorted
    // by name ascending.
    QJsonObject sortBy {{QStringLiteral("column"), QStringLiteral("name")},
                        {QStringLiteral("order"), QStringLiteral("asc")}};
    QJsonObject body {{QStringLiteral("prefix"), prefix},
                      {QStringLiteral("limit"), 100},
                      {QStringLiteral("offset"), 0},
                      {QStringLiteral("sortBy"), sortBy}};
    auto prepared = co_await authorizedRequest(QStringLiteral("/storage/v1/object/list/") + bucket);
    if (!prepared)
        co_return prepared.error();
    QNetworkRequest req = *prepared;
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const auto answer = co_await exchange("POST", req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!answer)
        co_return answer.error();
    // An answer that is not a JSON array counts as a decode error.
    const QJsonDocument doc = QJsonDocument::fromJson(*answer);
    if (!doc.isArray())
        co_return BackendError::decode();
    co_return doc.array();
}

QCoro::Task<Result<QJsonArray>> BackendClient::storageRemove(QString bucket, QStringList paths)
{
    // The object paths to delete go in "prefixes" and are sent with DELETE to the bucket path.
    QJsonObject body {{QStringLiteral("prefixes"), QJsonArray::fromStringList(paths)}};
    auto prepared = co_await authorizedRequest(QStringLiteral("/storage/v1/object/") + bucket);
    if (!prepared)
        co_return prepared.error();
    QNetworkRequest req = *prepared;
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const auto answer = co_await exchange("DELETE", req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!answer)
        co_return answer.error();
    const QJsonDocument doc = QJsonDocument::fromJson(*answer);
    // Unlike storageList, a non-array answer is not an error here; it yields an empty array.
    co_return doc.isArray() ? doc.array() : QJsonArray();
}

QString BackendClient::storagePublicUrl(const QString &bucket, const QString &path) const
{
    // The bucket is fully percent-encoded while the path keeps its slashes. Example: bucket "a b"
    // and path "x y/z.png" give .../object/public/a%20b/x%20y/z.png.
    return m_config.baseText() + QStringLiteral("/storage/v1/object/public/")
        + QString::fromLatin1(QUrl::toPercentEncoding(bucket)) + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}
