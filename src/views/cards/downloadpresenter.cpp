#include "views/cards/downloadpresenter.h"

// Builds a download control's look and command from a download's kind. An empty kind is first
// folded into the Downloading case through value_or, then told apart by whether kind holds a
// value. Done gives Reveal, Failed keeps Download as a retry, a running download gives None, and
// no download gives the plain Download.
DownloadPresenter DownloadPresenter::of(std::optional<DownloadState::Kind> kind)
{
    DownloadPresenter look;
    switch (kind.value_or(DownloadState::Kind::Downloading)) {
    case DownloadState::Kind::Done:
        look.symbol = Symbol::DownloadDone;
        look.role = PaletteRole::Accent;
        look.label = tr("완료");
        look.menuText = tr("다운로드 완료");
        look.toolTip = tr("다운로드 완료 — 파일 관리자에서 보기");
        look.command = Command::Reveal;
        return look;
    case DownloadState::Kind::Failed:
        look.symbol = Symbol::DownloadRetry;
        look.role = PaletteRole::Danger;
        look.label = tr("재시도");
        look.menuText = tr("다운로드 재시도");
        look.toolTip = tr("다운로드에 실패했습니다 — 클릭해서 다시 시도");
        return look;
    case DownloadState::Kind::Downloading:
        break;
    }
    // Only Downloading or an empty kind reaches here. A real download in progress gets
    // Command::None, which isDownloading reads, and no tooltip.
    if (kind) {
        look.role = PaletteRole::Accent;
        look.label = tr("다운로드 중");
        look.menuText = tr("다운로드 중");
        look.command = Command::None;
        return look;
    }
    look.label = tr("다운로드");
    look.menuText = tr("다운로드");
    look.toolTip = tr("Downloads 폴더에 저장");
    return look;
}

DownloadPresenter DownloadPresenter::of(const std::optional<DownloadState> &state)
{
    return of(state ? std::optional(state->kind) : std::nullopt);
}

DownloadPresenter DownloadPresenter::ofRole(const QVariant &kindRole)
{
    // An invalid or negative role means no download. For example, -1 gives the plain "다운로드"
    // control.
    const int kind = kindRole.isValid() ? kindRole.toInt() : -1;
    return of(kind < 0 ? std::nullopt : std::optional(DownloadState::Kind(kind)));
}
