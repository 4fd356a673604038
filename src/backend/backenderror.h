#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// A failed backend exchange, carried up unchanged from the client to the
// services and stores, which turn it into their own Korean message.
struct BackendError {
    enum class Kind {
        Network,  // transport failure: no connection, reset, time-out
        Cancelled,  // the request was aborted
        Http,  // the service answered with an error status
        Decode,  // the answer could not be read as the expected record
        NoSession,  // an operation needs a signed-in session and there is none
        SessionEnded,  // the auth server ended the session: nothing is sent until a new sign-in
        Keychain,  // the session storage failed
        BadUrl,  // a request address could not be formed
        Unset,  // no outcome was ever given: what a default-made result holds
    };

    Kind kind = Kind::Unset;
    int httpStatus = 0;  // 0 when no HTTP answer came
    int serviceStatus = 0;  // the status the service meant: storage sends it inside a 400 answer
    QString code;  // the service's error code ("PGRST116", "otp_expired", "KeyAlreadyExists")
    QString message;  // the service's own message, or a description of the local failure
    QByteArray body;  // the raw answer body, for callers that need the service's text
    QString domain;  // set by a layer that made the error its own ("UploadService"); empty otherwise

    static BackendError network(QString message) { return {Kind::Network, 0, 0, {}, std::move(message), {}, {}}; }
    // An answer that is not the record or the JSON expected; its message is
    // the same whatever part of it could not be read.
    static BackendError decode();
    static BackendError noSession();
    static BackendError sessionEnded();

    // Parses an error answer of any of the services (auth, PostgREST, storage,
    // functions); their body shapes differ. Without a message in the body the
    // message names the status.
    static BackendError fromHttp(int status, const QByteArray &body, const QByteArray &errorCodeHeader = {});

    // The code of a Network error whose connection was refused: nothing listens there.
    static QString connectionRefusedCode() { return QStringLiteral("connection_refused"); }

    bool isHttp(int status) const { return kind == Kind::Http && httpStatus == status; }

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(BackendError)
};
