/*
 * Watches an UploadQueueModel's phase and reports how an upload sent to the background ended,
 * through desktop notifications or else a tray bubble. followPhase compares each phase with the
 * one kept in m_lastPhase. The backgrounded flag is latched into m_inBackground because the model
 * clears it before announcing the end. The id of the shown notice is kept so that clicking a
 * failure notice reopens the dashboard on that failure.
 */
#include "uploadnotices.h"

#include "shellcontroller.h"

#include "platform/desktopnotifications.h"
#include "transfers/uploadqueuemodel.h"

UploadNotices::UploadNotices(UploadQueueModel *uploads, ShellController *shell, DesktopNotifications *notifications,
                             TrayMessage trayMessage, QObject *parent)
    : QObject(parent),
      m_uploads(uploads),
      m_shell(shell),
      m_notifications(notifications),
      m_trayMessage(std::move(trayMessage))
{
    // Starts from the current phase so the first phaseChanged compares against a real previous
    // value.
    m_lastPhase = int(uploads->phase());
    connect(uploads, &UploadQueueModel::phaseChanged, this, &UploadNotices::followPhase);
    // Only the step into the background counts: the queue steps back out of
    // it itself as the upload ends, just before it announces the end.
    connect(uploads, &UploadQueueModel::backgroundedChanged, this, [this] {
        if (m_uploads->phase() == UploadQueueModel::Phase::Uploading && m_uploads->backgrounded()) {
            m_inBackground = true;
        }
    });
    if (m_notifications) {
        connect(m_notifications, &DesktopNotifications::shown, this, [this](uint id) { m_noticeId = id; });
        connect(m_notifications, &DesktopNotifications::defaultActionInvoked, this, [this](uint id) {
            if (id == m_noticeId && m_lastWasFailure) {
                reopenFailedUpload();
            }
        });
    }
}

QString UploadNotices::doneTitle()
{
    return tr("업로드 완료");
}

QString UploadNotices::doneBody(int files)
{
    return tr("파일 %n개를 올렸습니다.", nullptr, int(files));
}

QString UploadNotices::failedTitle()
{
    return tr("업로드 실패");
}

void UploadNotices::followPhase()
{
    using Phase = UploadQueueModel::Phase;
    const UploadQueueModel *uploads = m_uploads;
    const Phase phase = uploads->phase();
    const Phase before = Phase(m_lastPhase);
    m_lastPhase = int(phase);
    if (phase == Phase::Uploading && before != Phase::Uploading) {
        // The file count is taken when the upload starts, before the queue can change.
        m_files = uploads->queueCount();
        m_inBackground = uploads->backgrounded();
    }
    if (phase == Phase::Idle) {
        m_noticeId = 0;  // a new upload gets a notice of its own
    }
    // Read before it is cleared: the end phase needs the flag from while the upload ran.
    const bool wasInBackground = m_inBackground;
    if (phase != Phase::Uploading) {
        m_inBackground = false;
    }
    // Only a move out of Uploading of an upload that was backgrounded is reported; an upload
    // watched in the sheet gets nothing.
    if (before != Phase::Uploading || !wasInBackground) {
        return;
    }
    if (phase == Phase::Done) {
        tell(doneTitle(), doneBody(m_files), false);
    } else if (phase == Phase::Failed) {
        const QString message
            = uploads->errorMessage().isEmpty() ? tr("업로드에 실패했습니다") : uploads->errorMessage();
        tell(failedTitle(), message, true);
    }
}

void UploadNotices::tell(const QString &title, const QString &body, bool failed)
{
    m_lastWasFailure = failed;
    // m_noticeId is passed so a later notice can replace the earlier one. When the notification
    // service is absent or show returns false, the tray bubble is used instead.
    if (m_notifications && m_notifications->show(title, body, m_noticeId, failed)) {
        return;
    }
    if (m_trayMessage) {
        m_trayMessage(title, body);
    }
}

void UploadNotices::reopenFailedUpload()
{
    UploadQueueModel *uploads = m_uploads;
    if (uploads->phase() != UploadQueueModel::Phase::Failed) {
        return;
    }
    // The backgrounded flag is cleared before the dashboard opens.
    uploads->setBackgrounded(false);
    m_shell->openDashboard();
}
