// Answers of the backend read as the client reads them: the card list and
// every other record. Whatever the bytes, nothing crashes; a record that
// decodes encodes to JSON that decodes to the same record; a card's view
// model only ever offers a web address for its file.
#include "backend/authsession.h"
#include "backend/boarddto.h"
#include "backend/carddto.h"
#include "backend/recorddecoding.h"
#include "backend/tierpolicydto.h"
#include "backend/userdto.h"
#include "board/nodevm.h"
#include "session/pinloginresponse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what, const QJsonObject &record)
{
    std::fprintf(stderr, "%s: %s\n", what, QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
    std::abort();
}

// decode(encode(r)) == r, and encoding that again gives the same JSON.
template<typename T> void roundTrip(const QJsonValue &value)
{
    const auto record = T::fromJson(value);
    if (!record)
        return;
    const QJsonObject encoded = record->toJson();
    const auto again = T::fromJson(encoded);
    if (!again)
        fail("a decoded record's encoding does not decode", encoded);
    if (again->toJson() != encoded)
        fail("a decoded record does not round-trip", encoded);
}

void checkNode(const CardDTO &card)
{
    static const QDateTime now = QDateTime::fromMSecsSinceEpoch(1765448718000, Qt::UTC);
    const NodeVM node(card, now);
    if (const auto url = node.fileURL();
        url && url->scheme() != QLatin1String("http") && url->scheme() != QLatin1String("https"))
        fail("a file address that is not the web's is offered", card.toJson());
    (void)node.previewContent();
    (void)node.toJson().bytes();
    (void)node.canCopyText();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)PinLoginResponse::fromJson(bytes);
    if (const auto session = AuthSession::fromJson(bytes, 1765448718)) {
        const QByteArray encoded = session->toJson();
        const auto again = AuthSession::fromJson(encoded, 1765448718);
        if (!again || again->toJson() != encoded)
            fail("a session does not round-trip", QJsonDocument::fromJson(encoded).object());
    }

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    if (doc.isNull())
        return 0;
    // The card list as the board reads it, and every record on its own.
    if (const auto cards = RecordDecoding::list<CardDTO>(value)) {
        for (const CardDTO &card : *cards)
            checkNode(card);
    }
    const QJsonArray items = doc.isArray() ? doc.array() : QJsonArray {doc.object()};
    for (const QJsonValue &item : items) {
        roundTrip<CardDTO>(item);
        roundTrip<CardContent>(item);
        roundTrip<BoardDTO>(item);
        roundTrip<UserDTO>(item);
        roundTrip<TierPolicyDTO>(item);
        (void)VerifyPinResponse::fromJson(item);
        if (const auto card = CardDTO::fromJson(item))
            checkNode(*card);
    }
    return 0;
}
