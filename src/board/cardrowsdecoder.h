#pragma once

#include "backend/carddto.h"
#include "backend/result.h"

#include <QByteArray>
#include <QList>

// Reads the card list of a board straight from the answer's bytes into
// CardDTOs in one pass, without building a JSON document first: a board of
// thousands of cards is the one large answer the program reads.
//
// The result is always the one the client's usual reading gives (the JSON
// document, then CardDTO::fromJson for every element): the fast reader only
// accepts answers it reads with certainty (well-formed JSON, valid UTF-8,
// plain integers, no duplicate members, every record complete) and hands
// anything else to the usual reading, which then gives its own result or error.
namespace CardRowsDecoder {

Result<QList<CardDTO>> decode(const QByteArray &json);

// The fast reader alone: none when it leaves the answer to the usual reading.
std::optional<QList<CardDTO>> decodeFast(const QByteArray &json);
// The usual reading alone.
Result<QList<CardDTO>> decodeWithDocument(const QByteArray &json);

} // namespace CardRowsDecoder
