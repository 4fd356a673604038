/*
 * Watches the upload queue's phase and turns the end of an upload into a desktop notice, a tray
 * bubble, or nothing. followPhase records the file count and whether the upload was backgrounded
 * as it enters Uploading, and acts only on the step out of it: a finish goes through tellDone and
 * a backgrounded failure straight to tell. The notification service's signals come back through
 * onAction, which works only on the id last reported as shown. The m_shown* fields keep what that
 * notice's buttons act on. m_copyOnFocus lets a "copy link" click wait briefly for one of our
 * windows to gain the focus.
 */
#include "views/shell/uploadnotices.h"

#include "views/shell/desktoppreferences.h"
#include "views/shell/shellcontroller.h"
#include "views/shell/windowactivation.h"

#include "board/textcopymodel.h"
#include "common/clock.h"
#include "common/textclipboard.h"
#include "platform/desktopnotifications.h"
#include "transfers/uploadqueuemodel.h"

#include <QGuiApplication>
#include <QWindow>

UploadNotices::UploadNotices(UploadQueueModel *uploads, ShellController *shell, DesktopNotifications *notifications,
                             TextClipboard *clipboard, Clock *clock, const DesktopPreferences *preferences,
                             TrayMessage trayMessage, QObject *parent)
    : QObject(parent),
      m_uploads(uploads),
      m_shell(shell),
      m_notifications(notifications),
      m_clipboard(clipboard),
      m_clock(clock),
      m_preferences(preferences),
      m_copy(new TextCopyModel(clipboard, clock, this)),
      m_trayMessage(std::move(trayMessage))
{
    // The timer only marks a pending copy; its timeout is never connected, so expiry just makes
    // copyWhenFocused ignore later focus changes.
    m_copyOnFocus.setSingleShot(true);
    m_copyOnFocus.setInterval(kFocusWaitMs);
    // Seeded from the queue so that an upload already running counts as "before" on the first
    // phase change.
    m_lastPhase = int(uploads->phase());
    connectUploads();
    if (m_notifications) {
        connectNotifications();
    }
    // A signal, not a poll: nothing runs until a window's focus changes.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusWindowChanged, this, &UploadNotices::copyWhenFocused);
    }
}

void UploadNotices::connectUploads()
{
    connect(m_uploads, &UploadQueueModel::phaseChanged, this, &UploadNotices::followPhase);
    // Only the step into the background counts: the queue steps back out of
    // it itself as the upload ends, just before it announces the end.
    connect(m_uploads, &UploadQueueModel::backgroundedChanged, this, [this] {
        if (m_uploads->phase() == UploadQueueModel::Phase::Uploading && m_uploads->backgrounded()) {
            m_inBackground = true;
        }
    });
}

void UploadNotices::connectNotifications()
{
    connect(m_notifications, &DesktopNotifications::shown, this, [this](uint id) {
        // The shown id doubles as the id a later notice of the same upload replaces, and as the
        // only id whose actions and tokens are honoured.
        m_noticeId = id;
        m_shownId = id;
    });
    connect(m_notifications, &DesktopNotifications::defaultActionInvoked, this,
            [this](uint id) { onAction(id, QStringLiteral("default")); });
    connect(m_notifications, &DesktopNotifications::actionInvoked, this, &UploadNotices::onAction);
    connect(m_notifications, &DesktopNotifications::activationToken, this, [this](uint id, const QString &token) {
        // A token for an older notice is dropped, so it cannot raise a window for a click the user
        // made elsewhere.
        if (id == m_shownId) {
            WindowActivation::useToken(token);
        }
    });
}

QString UploadNotices::doneTitle()
{
    return tr("업로드 완료");
}

QString UploadNotices::doneBody(int files)
{
    // %n picks the plural form for the translated language from the file count.
    return tr("파일 %n개를 올렸습니다.", nullptr, int(files));
}

QString UploadNotices::failedTitle()
{
    return tr("업로드 실패");
}

QString UploadNotices::linkCopiedBody(int files)
{
    if (files == 1) {
        return tr("링크를 복사했습니다.");
    }
    return tr("파일 %n개를 올렸습니다. 마지막 파일의 링크를 복사했습니다.", nullptr, files);
}

QString UploadNotices::linkReadyBody(int files)
{
    if (files == 1) {
        return tr("링크가 준비되었습니다. ‘링크 복사’를 누르면 클립보드에 복사됩니다.");
    }
    return tr("파일 %n개를 올렸습니다. 마지막 파일의 링크는 ‘링크 복사’를 누르면 클립보드에 복사됩니다.", nullptr,
              files);
}

void UploadNotices::followPhase()
{
    using Phase = UploadQueueModel::Phase;
    const UploadQueueModel *uploads = m_uploads;
    const Phase phase = uploads->phase();
    // The previous phase is read before being overwritten, so each call sees exactly one
    // transition.
    const Phase before = Phase(m_lastPhase);
    m_lastPhase = int(phase);
    // File count and background state are snapshotted on entry only; later queue changes during
    // the run leave them alone.
    if (phase == Phase::Uploading && before != Phase::Uploading) {
        m_files = uploads->queueCount();
        m_inBackground = uploads->backgrounded();
    }
    if (phase == Phase::Idle) {
        m_noticeId = 0;  // a new upload gets a notice of its own
    }
    // Read before the reset below, because by the time Done or Failed arrives the queue has
    // already left the background.
    const bool wasInBackground = m_inBackground;
    if (phase != Phase::Uploading) {
        m_inBackground = false;
    }
    // Only a step out of Uploading makes a notice; for example, Idle to Done or Failed to Idle
    // returns here.
    if (before != Phase::Uploading) {
        return;
    }
    if (phase == Phase::Done) {
        tellDone(wasInBackground);
    } else if (phase == Phase::Failed && wasInBackground) {
        const QString message
            = uploads->errorMessage().isEmpty() ? tr("업로드에 실패했습니다") : uploads->errorMessage();
        tell(failedTitle(), message, true);
    }
}

void UploadNotices::tellDone(bool background)
{
    const std::optional<CardDTO> card = m_uploads->lastCard();
    const NodeVM node(card.value_or(CardDTO()), m_clock->now());
    const bool hasLink = card && TextCopyModel::linkOf(node);
    const bool copyWanted = hasLink && m_preferences->copyLinkAfterUpload();
    // An upload finished in the foreground with no link to copy ends silently.
    if (!background && !copyWanted) {
        return;
    }
    // With the clipboard not writable right now (a background program on Wayland), copied stays
    // false, and the body below falls back to the "link ready" text.
    const bool copied = copyWanted && m_clipboard->isWritableNow() && m_copy->copyLink(node);
    const bool buttons = m_notifications && m_notifications->hasActions();
    // A link still waiting for the focus belongs to an older notice: this one replaces it.
    m_copyOnFocus.stop();
    // Kept even when nothing was copied, so the notice's "링크 복사" button can act on it later.
    m_shownCard = hasLink ? card : std::nullopt;
    m_shownFiles = m_files;
    // For example, with 3 files: copied gives linkCopiedBody(3); not copied but wanted, with
    // buttons, gives linkReadyBody(3); otherwise doneBody(3).
    QString body = doneBody(m_files);
    if (copied) {
        body = linkCopiedBody(m_files);
    } else if (copyWanted && buttons) {
        body = linkReadyBody(m_files);
    }
    tell(doneTitle(), body, false, buttons);
}

void UploadNotices::tell(const QString &title, const QString &body, bool failed, bool withButtons)
{
    // A failure clears the shown card, so no later "링크 복사" or "열기" can act on the card of an
    // earlier success.
    m_lastWasFailure = failed;
    if (failed) {
        m_shownCard.reset();
    }
    QList<DesktopNotifications::Action> actions;
    if (withButtons) {
        if (m_shownCard) {
            actions.append({QLatin1String(kCopyLinkAction), tr("링크 복사")});
        }
        actions.append({QLatin1String(kOpenAction), tr("열기")});
    }
    // A finished upload's notice opens the dashboard when clicked; a failure's
    // brings back its sheet.
    if (m_notifications && m_notifications->show(title, body, m_noticeId, true, actions)) {
        return;
    }
    // Reached when there is no service or show() fails; with no tray function either, nothing is
    // shown.
    if (m_trayMessage) {
        m_trayMessage(title, body);
    }
}

void UploadNotices::onAction(uint id, const QString &key)
{
    // Actions from any notice other than the last one shown are ignored.
    if (id != m_shownId) {
        return;
    }
    if (key == QLatin1String("default")) {
        if (m_lastWasFailure) {
            reopenFailedUpload();
        } else {
            m_shell->openDashboard();
        }
    } else if (key == QLatin1String(kCopyLinkAction)) {
        copyNoticedLink();
    } else if (key == QLatin1String(kOpenAction)) {
        // Only a single-file upload with a card opens the viewer; several files, or no card, open
        // the dashboard.
        if (m_shownCard && m_shownFiles == 1) {
            m_shell->openViewer(m_shownCard->id);
        } else {
            m_shell->openDashboard();
        }
    }
}

void UploadNotices::copyNoticedLink()
{
    if (!m_shownCard) {
        return;
    }
    if (m_clipboard->isWritableNow()) {
        m_copyOnFocus.stop();
        // Asked again now: the card may have expired since the notice came.
        m_copy->copyLink(NodeVM(*m_shownCard, m_clock->now()));
        return;
    }
    // Not writable: mark the copy as pending and raise the dashboard; copyWhenFocused finishes it
    // if the focus comes within kFocusWaitMs.
    m_copyOnFocus.start();
    m_shell->openDashboard();
}

void UploadNotices::copyWhenFocused()
{
    // Any focus change calls this, but it acts only while the pending copy's timer runs and the
    // clipboard has become writable.
    if (m_copyOnFocus.isActive() && m_clipboard->isWritableNow()) {
        copyNoticedLink();
    }
}

void UploadNotices::reopenFailedUpload()
{
    UploadQueueModel *uploads = m_uploads;
    // A click that arrives after the queue has moved past Failed does nothing.
    if (uploads->phase() != UploadQueueModel::Phase::Failed) {
        return;
    }
    uploads->setBackgrounded(false);
    m_shell->openDashboard();
}
