#include "downloadstate.h"

#include "common/texts.h"

QString DownloadState::failureMessage() const
{
    return message.isEmpty() ? cvTr("다운로드에 실패했습니다") : message;
}
