/*
 * Picks a failed download's shown text, with a general fallback.
 */
#include "downloadstate.h"

QString DownloadState::failureMessage() const
{
    return message.isEmpty() ? tr("다운로드에 실패했습니다") : message;
}
