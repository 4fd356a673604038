#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

class DurationPicker;
class NodeStore;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SessionStore;
class UploadQueueModel;

// The upload form over the queue, window-modal on the dashboard: the files,
// the expiry and memo, the plan's first objection, then the progress, the
// completion or the failure with "다시 시도". Everything it shows lives in
// the upload model; closing it while uploading sends the upload to the
// background, closing it otherwise empties the queue.
class UploadSheet : public QDialog {
    Q_OBJECT
public:
    UploadSheet(SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads, QWidget *parent);

    // Fetches the board and the plan for the queue when it is a fresh form.
    void prepareIfNeeded();
    // "99%" for 0.999: the fraction in whole percent, truncated.
    static QString percentText(double progress);

public Q_SLOTS:
    // Escape, the window manager or the dashboard closing the sheet.
    void reject() override;

private:
    // The stacked pages: the form, the upload under way, done and failed.
    QWidget *buildFormPage();
    QWidget *buildProgressPage();
    QWidget *buildDonePage();
    QWidget *buildFailedPage();
    void connectParts();
    void nameParts();

    void refresh();
    void refreshQueue();
    // Sends the queue; the board is loaded again once it is stored.
    QCoro::Task<void> startUpload();

    SessionStore *m_session;
    NodeStore *m_nodes;
    UploadQueueModel *m_uploads;

    QStackedWidget *m_pages;
    QWidget *m_form;
    QVBoxLayout *m_queueRows;
    DurationPicker *m_durations;
    QLineEdit *m_memo;
    QLabel *m_violation;
    QPushButton *m_cancel;
    QPushButton *m_upload;
    QWidget *m_progressPage;
    QProgressBar *m_progress;
    QLabel *m_percent;
    QPushButton *m_background;
    QLabel *m_waiting;  // files handed over while the upload runs
    QWidget *m_done;
    QPushButton *m_closeDone;
    QWidget *m_failed;
    QLabel *m_failure;
    QPushButton *m_closeFailed;
    QPushButton *m_retry;
};
