/*
 * Picks a cause-specific message for a backend error. It checks a keychain failure first, then a
 * refused connection to a local server, then the gateway's two API-key refusals. Any other error
 * yields an empty text.
 */
#include "connectionproblem.h"

#include "backendconfig.h"
#include "sessionstorage.h"

QString ConnectionProblem::messageFor(const BackendError &error, const BackendConfig &config)
{
    // A keychain error already carries its own message, which is passed through unchanged.
    if (error.kind == BackendError::Kind::Keychain)
        return error.message;
    // A refused connection names the stopped server only when the configuration points at a local
    // one; a remote refusal falls through and ends with an empty text.
    if (error.kind == BackendError::Kind::Network && error.code == BackendError::connectionRefusedCode()
        && config.isLocal())
        return localServerUnreachable();
    // The gateway's answer to a missing or wrong apikey header.
    if (error.isHttp(401)
        && (error.message == QLatin1String("Invalid API key")
            || error.message == QLatin1String("No API key found in request")))
        return keyRefused();
    return {};
}

QString ConnectionProblem::localServerUnreachable()
{
    return tr("로컬 서버(localbase)에 연결할 수 없습니다. 서버가 실행 중이 아닙니다. "
              "'systemctl --user start corvane-localbase' 또는 'localbase serve'로 서버를 시작하세요.");
}

QString ConnectionProblem::keyRefused()
{
    return tr("서버가 앱의 API 키를 거부했습니다. 서버 키 설정이 올바르지 않으니 다시 시도해도 해결되지 않습니다. "
              "서버의 anon 키(--anon-key)를 확인하세요.");
}

QString ConnectionProblem::keyringMessage(int keychainStatus)
{
    // kNoService means there is no keyring service at all, which waiting will not cure; every
    // other status gets the try-again text.
    if (keychainStatus == KeychainError::kNoService)
        return tr("키링(Secret Service)을 사용할 수 없어 로그인 정보를 보관할 수 없습니다. "
                  "데스크톱 세션에서 실행하거나 키링(gnome-keyring 등)을 시작하세요.");
    return tr("키링에서 로그인 정보를 읽지 못했습니다. 잠시 후 다시 시도합니다.");
}
