/*
 * Quits the trayless program when its last window closes and no upload runs. If an upload is
 * running, it waits instead: `lastWindowClosed` sets `m_waiting` and shows the notice once. When
 * the phase later leaves Uploading, the program quits, unless a window has been shown again by
 * then.
 */
#include "views/shell/traylessexit.h"

#include "views/shell/shellcontroller.h"

#include "transfers/uploadqueuemodel.h"

#include <QApplication>
#include <QWidget>

TraylessExit::TraylessExit(ShellController *shell, UploadQueueModel *uploads, Notice notice, QObject *parent)
    : QObject(parent), m_shell(shell), m_uploads(uploads), m_notice(std::move(notice))
{
    connect(m_uploads, &UploadQueueModel::phaseChanged, this, &TraylessExit::onPhaseChanged);
}

QString TraylessExit::waitingTitle()
{
    return tr("업로드가 끝나면 종료합니다");
}

QString TraylessExit::waitingBody()
{
    return tr("창을 닫았지만 올리는 중인 파일이 있어 Corvane이 업로드를 마친 뒤 종료합니다.");
}

bool TraylessExit::anyWindowShown()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        // A window counts only if it is visible, top-level and quits on close. Menus and tooltips,
        // and windows without `WA_QuitOnClose`, never keep the program running.
        if (window->isVisible() && !window->parentWidget() && window->testAttribute(Qt::WA_QuitOnClose)
            && !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)) {
            return true;
        }
    }
    return false;
}

void TraylessExit::lastWindowClosed()
{
    if (anyWindowShown()) {
        return;
    }
    if (m_uploads->phase() != UploadQueueModel::Phase::Uploading) {
        m_shell->quit();
        return;
    }
    // `m_waiting` limits the notice to once per wait, so closing windows again during the same
    // upload repeats nothing. The notice's return value is not used.
    if (!m_waiting) {
        m_waiting = true;
        if (m_notice) {
            m_notice(waitingTitle(), waitingBody());
        }
    }
}

void TraylessExit::onPhaseChanged()
{
    if (!m_waiting || m_uploads->phase() == UploadQueueModel::Phase::Uploading) {
        return;
    }
    // The flag is cleared before the check, so a later close of the last window starts a fresh
    // decision.
    m_waiting = false;
    // Brought back meanwhile (the dashboard opened again, the upload failed
    // and its sheet came up): the user is using it.
    if (!anyWindowShown()) {
        m_shell->quit();
    }
}
