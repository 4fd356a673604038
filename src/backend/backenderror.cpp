/*
 * Builds BackendError values: fixed ones with translated messages for local failures, and fromHttp
 * for error answers. fromHttp picks one body shape by the first distinguishing key it finds. It
 * then fills a missing code from the error-code header and a missing message from the status.
 */
#include "backenderror.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Codes arrive as strings or numbers depending on the service. A number is printed as an integer,
// and any other type gives an empty string.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}
}  // namespace

BackendError BackendError::fromHttp(int status, const QByteArray &body, const QByteArray &errorCodeHeader)
{
    BackendError e;
    e.kind = Kind::Http;
    e.httpStatus = status;
    e.serviceStatus = status;
    e.body = body;

    // A body that is not a JSON object reads as an empty object. Every branch below then finds
    // nothing, and the fallbacks decide.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    if (o.contains(QLatin1String("statusCode"))) {
        // Storage: the real status travels as a string inside a 400 answer.
        e.serviceStatus = textOf(o.value(QLatin1String("statusCode"))).toInt();
        e.code = textOf(o.value(QLatin1String("code")));
        e.message = o.value(QLatin1String("message")).toString();
    } else if (o.contains(QLatin1String("error_code"))) {
        // Auth without the API-version header: {"code": <status>, "error_code", "msg"}.
        e.code = o.value(QLatin1String("error_code")).toString();
        e.message = o.value(QLatin1String("msg")).toString();
    } else if (o.contains(QLatin1String("error_description"))) {
        // OAuth-style auth errors.
        e.code = o.value(QLatin1String("error")).toString();
        e.message = o.value(QLatin1String("error_description")).toString();
    } else {
        // PostgREST {"code","details","hint","message"} and auth {"code","message"}.
        e.code = textOf(o.value(QLatin1String("code")));
        e.message = o.value(QLatin1String("message")).toString();
        if (e.message.isEmpty())
            e.message = o.value(QLatin1String("msg")).toString();
        if (e.message.isEmpty())
            e.message = o.value(QLatin1String("error")).toString();
    }
    // The header is used only when no body branch produced a code.
    if (e.code.isEmpty() && !errorCodeHeader.isEmpty())
        e.code = QString::fromUtf8(errorCodeHeader);
    // Example: status 503 with an empty body gives a message naming HTTP 503.
    if (e.message.isEmpty())
        e.message = tr("서버가 오류로 응답했습니다 (HTTP %1).").arg(status);
    return e;
}

BackendError BackendError::decode()
{
    return {Kind::Decode, 0, 0, {}, tr("서버의 응답을 읽을 수 없습니다."), {}, {}};
}

BackendError BackendError::noSession()
{
    return {Kind::NoSession, 0, 0, {}, tr("로그인되어 있지 않습니다. 다시 로그인해 주세요."), {}, {}};
}

BackendError BackendError::sessionEnded()
{
    return {Kind::SessionEnded, 0, 0, {}, tr("로그인 세션이 끝났습니다. 다시 로그인해 주세요."), {}, {}};
}
