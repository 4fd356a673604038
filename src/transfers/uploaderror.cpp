/*
 * Maps each refusal kind to the text the user sees, filling in the size limit, the allowed types
 * or the card count.
 */
#include "uploaderror.h"

QString UploadError::description() const
{
    switch (kind) {
    case Kind::FileTooLarge:
        return tr("파일 크기가 너무 큽니다. 최대 %1MB까지 업로드할 수 있습니다.").arg(maxMB);
    case Kind::UnsupportedType:
        return tr("지원하지 않는 파일 형식입니다. 허용 형식: %1").arg(allowed.join(QStringLiteral(", ")));
    case Kind::NodeLimitReached:
        return tr("활성 파일은 %n개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요.",
                  nullptr, int(max));
    // Falls through to the board text after the switch.
    case Kind::BoardUnavailable:
        break;
    }
    return tr("보드를 불러오지 못했습니다.");
}
