#pragma once

#include "backenderror.h"

#include <QCoreApplication>
#include <QString>

struct BackendConfig;

// The failures that stop every sign-in before it starts — the local backend
// not running, a key the server refuses, no keyring to keep the session in —
// said with their cause and what to do about it: waiting and trying again,
// which the general messages suggest, would not help. Both programs show
// these texts; they are kept here, in one place.
class ConnectionProblem {
public:
    // The message naming the cause of `error`, or an empty text when the
    // error is none of these.
    static QString messageFor(const BackendError &error, const BackendConfig &config);

    static QString localServerUnreachable();
    static QString keyRefused();
    // `keychainStatus`: the QtKeychain error value of the failed read.
    static QString keyringMessage(int keychainStatus);

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(ConnectionProblem)
};
