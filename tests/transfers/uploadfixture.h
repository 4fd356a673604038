/*
 * Stands up a fake backend that has a stored session, fixed answers for the board, policy, card
 * list and card patch reads, and a fallback `answer` for everything else. The fallback counts and
 * names card inserts, plays back scripted storage statuses and sends 404 for any other route,
 * unless `fault` takes the request first. A test builds an `UploadCoordinator` on the shared
 * client and clock, writes input files through `file`, and then reads the recorded requests back
 * through the filters at the end. `session` restores the user's session lazily, only on first use.
 * `limitsOf` builds tier limits directly, without the server.
 */
#pragma once

#include "../board/boardfixtures.h"
#include "testbackend.h"
#include "testfiles.h"

#include "fakeclock.h"
#include "transfers/dropitem.h"
#include "transfers/uploadcoordinator.h"
#include "session/authservice.h"
#include "session/sessionstore.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// A signed-in fake backend that answers what an upload asks: the board, the
// plan, the card inserts (card-1, card-2, … in turn), the storage uploads
// (statuses scripted in turn, 200 when the script runs out) and the file URL
// updates.
struct UploadFixture {
    // Shared by `answer`, which routes storage uploads on it, and `storageUploads`, which filters
    // on it; the gallery also matches it to hold uploads open.
    static constexpr const char *kStoragePrefix = "/storage/v1/object/user-files/";

    TestBackend backend;
    // Starts at the board fixtures' test time, so card ages and lifetimes are measured against the
    // same now.
    FakeClock clock {BoardFixtures::testNow()};
    // Holds the files written by `file`; it is removed with the fixture.
    QTemporaryDir files;
    // Consumed front first, one entry per storage upload. For example, {403} fails the first
    // upload and lets every later one through with 200.
    QList<int> storageStatuses;
    // Also names the cards: the third insert is answered as card-3.
    int cardsMade = 0;
    std::function<void()> onCardInsert;  // runs as a card insert is answered
    // Answers in place of the scripted ones while it returns an answer: a
    // server gone, or a connection cut for one object.
    std::function<std::optional<FakeResponse>(const RecordedRequest &)> fault;
    std::unique_ptr<SessionStore> m_session;  // made by session()

    UploadFixture()
    {
        backend.storeSession();
        backend.server.on("GET", QStringLiteral("/rest/v1/boards"),
                          FakeResponse::json(200, QJsonArray {BoardFixtures::boardRow()}));
        backend.server.on(
            "GET", QStringLiteral("/rest/v1/tier_policies"),
            FakeResponse::json(
                200, BoardFixtures::policyRow(QStringLiteral("free"), 3, QJsonArray {3, 24}, 3, 50, QJsonArray {"*"})));
        backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {}));
        backend.server.on("PATCH", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, QJsonArray {}));
        // The lambda captures `this`, so each request reads the fixture's current `fault`,
        // statuses and counter rather than their values at construction.
        backend.server.setFallback([this](const RecordedRequest &r) { return answer(r); });
    }

    FakeResponse answer(const RecordedRequest &r)
    {
        // Checked before any route, so a fault can override card inserts and storage uploads too;
        // returning nullopt falls through to the normal answers.
        if (fault) {
            if (auto faulty = fault(r))
                return *faulty;
        }
        if (r.method == "POST" && r.path == QLatin1String("/rest/v1/cards")) {
            // Incremented before `onCardInsert` runs, so the callback already sees the count that
            // includes this insert.
            ++cardsMade;
            if (onCardInsert)
                onCardInsert();
            // The row's type is copied from the request body's "type" field; if that field is
            // absent, the type is an empty string.
            QJsonObject row = BoardFixtures::cardRow(QStringLiteral("card-%1").arg(cardsMade),
                                                     r.json().toObject().value(QLatin1String("type")).toString());
            return FakeResponse::json(201, row);
        }
        if (r.method == "POST" && r.path.startsWith(QLatin1String(kStoragePrefix))) {
            // An empty script means success.
            const int status = storageStatuses.isEmpty() ? 200 : storageStatuses.takeFirst();
            // Any status below 300 gets the key body; every other status, a 500 included, gets the
            // access-denied body.
            return FakeResponse::json(status,
                                      status < 300 ? QByteArray(R"({"Key":"k"})")
                                                   : QByteArray(R"({"statusCode":"403","code":"AccessDenied"})"));
        }
        return FakeResponse::json(404, QByteArray(R"({"message":"no route"})"));
    }

    // Each call makes a new coordinator on the same client and clock.
    UploadCoordinator coordinator() { return UploadCoordinator(backend.client.get(), &clock); }

    // The user's session, restored from the stored one on first use.
    SessionStore *session()
    {
        if (!m_session) {
            // The users route is registered only here, just before the restore that reads it.
            backend.server.on("GET", QStringLiteral("/rest/v1/users"),
                              FakeResponse::json(200,
                                                 QJsonObject {{"id", BoardFixtures::kUserId},
                                                              {"username", "demo"},
                                                              {"tier", "free"},
                                                              {"email", "demo@example.com"}}));
            m_session = std::make_unique<SessionStore>(AuthService(backend.client.get(), backend.settings.get()),
                                                       backend.settings.get(), &backend.quickLogin);
            // Blocks until the restore finishes, so callers get a session that is already
            // restored.
            QCoro::waitFor(m_session->restore());
        }
        return m_session.get();
    }

    DropItem file(const QString &name, const QByteArray &bytes) { return writeDropItem(files, name, bytes); }

    // Keeps the recorded order, matching by exact method and path prefix.
    QList<RecordedRequest> requests(const QByteArray &method, const QString &pathPrefix) const
    {
        QList<RecordedRequest> out;
        for (const auto &r : backend.server.requests()) {
            if (r.method == method && r.path.startsWith(pathPrefix))
                out << r;
        }
        return out;
    }
    QList<RecordedRequest> storageUploads() const { return requests("POST", QLatin1String(kStoragePrefix)); }
    QList<RecordedRequest> cardInserts() const { return requests("POST", QStringLiteral("/rest/v1/cards")); }
};

// For example, limitsOf(3, 3) gives a free tier with 3 of 3 active nodes used, 50 MB files and
// every type allowed.
inline TierLimits limitsOf(qint64 maxActive, qint64 current, qint64 maxMB = 50,
                           QStringList types = {QStringLiteral("*")})
{
    TierLimits l;
    l.tier = QStringLiteral("free");
    l.maxActiveNodes = maxActive;
    l.currentActiveNodes = current;
    l.maxFileSizeMB = maxMB;
    l.allowedFileTypes = std::move(types);
    return l;
}
