#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class BusyIndicator;
class CardActions;
class Clock;
class Dialogs;
class DownloadModel;
class DropZone;
class NodeActionModel;
class NodeListModel;
class NodeListView;
class NodeStore;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTimer;
class QVBoxLayout;
class SessionStore;
class TextClipboard;
class TextCopyModel;
class UploadQueueModel;
class UploadSheet;

// The signed-in content of the dashboard window: the header with the
// username and the usage "active/limit", the drop zone, the two quick
// buttons, the board's list with its messages, and the footer with
// "로그아웃" (and the gear menu when there is no tray). Loads the board when
// shown for a user it has not loaded yet, and shows the upload sheet while
// the queue is in the foreground.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    // `gearMenu` is the footer's gear (none when the tray carries the menu).
    DashboardView(SessionStore *session, NodeStore *nodes, UploadQueueModel *uploads, DownloadModel *downloads,
                  Dialogs *dialogs, TextClipboard *textClipboard, Clock *clock, QMenu *gearMenu,
                  QWidget *parent = nullptr);
    ~DashboardView() override;

    // The board's list, which takes the keyboard when the board is shown.
    NodeListView *listView() const { return m_list; }

    // Signs out, then empties the board.
    QCoro::Task<void> signOut();

Q_SIGNALS:
    // The quick buttons, a click on the drop zone and a card to be shown.
    void textUploadRequested();
    void clipboardUploadRequested();
    void filePickRequested();
    void cardOpenRequested(const QString &cardId);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The parts, top to bottom, each built and wired once.
    QHBoxLayout *buildHeader();
    QHBoxLayout *buildDropRow();
    QHBoxLayout *buildQuickButtons();
    // The board's messages, its progress, the list and the empty text.
    void buildBoard(QVBoxLayout *column);
    QHBoxLayout *buildFooter(QMenu *gearMenu);
    void connectStores();
    void prepareMinuteTimer();
    void nameParts();

    // "active/limit" from the node store as it is now.
    QString usageText() const;
    void refreshHeader();
    void refreshStates();
    void followUploads();
    void loadIfNewUser();
    void armMinuteTimer();

    SessionStore *m_session;
    NodeStore *m_nodes;
    UploadQueueModel *m_uploads;
    Clock *m_clock;
    NodeActionModel *m_actions;
    TextCopyModel *m_copy;
    NodeListModel *m_model;
    CardActions *m_cardActions;
    QLabel *m_username;
    QLabel *m_usage;
    DropZone *m_dropZone;
    QLabel *m_loadError;
    QLabel *m_error;
    BusyIndicator *m_busy;
    NodeListView *m_list;
    QLabel *m_empty;
    QPointer<UploadSheet> m_sheet;
    QTimer *m_minute;
};
