#pragma once

#include "../transfers/uploadfixture.h"
#include "fakeclipboard.h"
#include "fakedialogs.h"
#include "fakefilereveal.h"

#include "board/nodestore.h"
#include "platform/autostartentry.h"
#include "platform/updatechecker.h"
#include "session/sessionstore.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadqueuemodel.h"
#include "views/desktoppreferences.h"
#include "views/desktopshortcuts.h"
#include "views/screenshotupload.h"
#include "views/shellcontroller.h"
#include "views/updatepresenter.h"

#include <QMimeData>
#include <QtTest>

#include <memory>

// The desktop shell over the fake backend: the three stores, the settings in
// a temporary folder, dialogs that answer what the test says, and a
// clipboard the test fills. Not signed in until signIn().
struct ShellFixture {
    static inline const QByteArray kUserRow =
        R"({"id":"0b6c7f1e-8c3a-4a51-9d0e-3f5a2b1c4d6e","username":"demo","tier":"free","email":"demo@example.com"})";

    UploadFixture up;
    QTemporaryDir configDir;
    QTemporaryDir imagesDir;
    QTemporaryDir downloadsDir;
    FakeFileReveal reveal;
    FakeClipboard textClipboard;
    SessionStore session{AuthService(up.backend.client.get(), up.backend.settings.get()), up.backend.settings.get()};
    NodeStore nodes{NodeService(up.backend.client.get(), &up.clock), TierService(up.backend.client.get(), &up.clock),
                    &up.clock};
    UploadQueueModel uploads{up.coordinator()};
    AutostartEntry autostart{configDir.path(), QStringLiteral("/usr/bin/corvane")};
    DesktopPreferences preferences{&up.backend.settings->standard(), &autostart};
    FakeDialogs dialogs;
    UpdateChecker checker{QUrl(), *up.backend.network, QVersionNumber(1, 0), up.backend.settings->standard(),
                          [this] { return up.clock.now(); }};
    UpdatePresenter updates{&checker, &dialogs};
    ClipboardImageFolder images{imagesDir.filePath(QStringLiteral("corvane-clipboard")), &up.clock};
    std::unique_ptr<DownloadModel> downloads =
        std::make_unique<DownloadModel>(downloadsDir.path(), &reveal, up.backend.network);
    std::unique_ptr<QMimeData> clipboard;
    // No portal, no picker, no key grab: a screenshot only reports that it
    // cannot be taken, the shortcuts stay off.
    ScreenshotUpload screenshots{nullptr, {}, &images, &up.clock, &session, &uploads, &dialogs};
    DesktopShortcuts shortcuts{&preferences, nullptr, nullptr};
    std::unique_ptr<ShellController> shell;

    explicit ShellFixture(bool trayAvailable = true)
    {
        up.backend.server.on("GET", QStringLiteral("/rest/v1/users"), FakeResponse::json(200, kUserRow));
        ShellParts parts;
        parts.session = &session;
        parts.nodes = &nodes;
        parts.uploads = &uploads;
        parts.preferences = &preferences;
        parts.dialogs = &dialogs;
        parts.updates = &updates;
        parts.settings = &up.backend.settings->standard();
        parts.clipboardImages = &images;
        parts.downloads = downloads.get();
        parts.textClipboard = &textClipboard;
        parts.clock = &up.clock;
        parts.network = up.backend.network;
        parts.clipboard = [this] { return clipboard.get(); };
        parts.siteUrl = QUrl(QStringLiteral("https://corvane.example"));
        parts.trayAvailable = trayAvailable;
        parts.screenshots = &screenshots;
        parts.shortcuts = &shortcuts;
        shell = std::make_unique<ShellController>(parts);
        // As the program wires them: one user's board is never the next one's.
        QObject::connect(&session, &SessionStore::userChanged, &nodes, &NodeStore::forgetUser);
        QObject::connect(&session, &SessionStore::userChanged, &uploads, &UploadQueueModel::forgetUser);
    }

    // Restores the stored session: signed in as "demo".
    void signIn()
    {
        QCoro::waitFor(session.restore());
        QVERIFY(session.isSignedIn());
    }
    void restoreSignedOut()
    {
        up.backend.storage.items.clear();
        QCoro::waitFor(session.restore());
    }
    // Lets every answer the test kept back go, and waits until the server has
    // none left, so no request is still waiting when the fixture goes.
    void releaseHeld()
    {
        // A request is kept back once it has arrived whole: wait for that first.
        QTRY_VERIFY(up.backend.server.heldCount() > 0);
        while (up.backend.server.release()) {
        }
    }
    int boardLoads() const { return up.backend.server.countOf("GET", QStringLiteral("/rest/v1/cards")); }
};
