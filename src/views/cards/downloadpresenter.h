#pragma once

#include "views/design/palette.h"
#include "views/design/symbols.h"

#include "transfers/downloadstate.h"

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <optional>

// How a card's download control looks and what a click on it does, in each
// state of the download: one table for the dashboard's rows, their context
// menu and the viewer's button.
struct DownloadPresenter {
    enum class Command { Download, Reveal, None };

    Symbol symbol = Symbol::Download;  // while downloading a ring is drawn instead
    PaletteRole role = PaletteRole::SecondaryText;
    QString label;  // the viewer's button: "다운로드", "완료", "재시도"
    QString menuText;  // the row's menu: "다운로드", "다운로드 완료", "다운로드 재시도", "다운로드 중"
    QString toolTip;  // empty while downloading
    Command command = Command::Download;

    bool isDownloading() const { return command == Command::None; }

    // The control for a download in `kind`, or for none.
    static DownloadPresenter of(std::optional<DownloadState::Kind> kind);
    static DownloadPresenter of(const std::optional<DownloadState> &state);
    // The list model's download role: -1 for none, else the kind.
    static DownloadPresenter ofRole(const QVariant &kindRole);

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(DownloadPresenter)
};
