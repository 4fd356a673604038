#pragma once

#include "tierlimits.h"

#include "backend/tierpolicydto.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;
class Clock;

// Reads a plan and counts a board's active cards. A value holding
// the client and the clock it uses. Nothing here fails: a plan that cannot be
// read is none (the default plan), a count that cannot be made is 0.
class TierService {
public:
    TierService(BackendClient *client, Clock *clock);

    BackendClient *client() const { return m_client; }
    Clock *clock() const { return m_clock; }

    // The policy row of `tier`; none on any failure (no row, several, network, decoding).
    QCoro::Task<std::optional<TierPolicyDTO>> fetchPolicy(QString tier);
    // Cards of the board that are active and expire after now, as the server compares.
    QCoro::Task<qint64> countActiveCards(QString boardId);
    // The policy, then the count (one after the other), made into limits.
    QCoro::Task<TierLimits> limits(QString tier, QString boardId);

private:
    BackendClient *m_client;
    Clock *m_clock;
};
