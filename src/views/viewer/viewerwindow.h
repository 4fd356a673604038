#pragma once

#include <QString>
#include <QWidget>

class ActionPresenters;
class BusyIndicator;
class CardActions;
class Clock;
class Dialogs;
class DownloadModel;
class FilePreviewPane;
class ImagePreview;
class NodeActionModel;
class NodeEditForm;
class NodeStore;
class NodeVM;
class QLabel;
class QLayout;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QStackedWidget;
class SessionStore;
class TextClipboard;
class TextCopyModel;

// One card at a time in its own resizable window: the title, expiry and
// size, the text, the image or a notice, with copy, edit, download and
// stepping to the previous or next card (also with the arrow keys, whichever
// part has the focus). Made on first use and reused; closing only hides it.
class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kPlaceKey = "CVViewerWindow";
    // The most of a note the text view lays out, in UTF-16 units; a longer
    // note shows its start with a line saying so (copying still copies all).
    static constexpr qsizetype kShownTextLimit = 100'000;

    // Previews are fetched through `network`, PDF pages rendered by the
    // helper program `pdfRenderer`; the window's place is kept in `settings`.
    ViewerWindow(SessionStore *session, NodeStore *nodes, DownloadModel *downloads, Dialogs *dialogs,
                 TextClipboard *textClipboard, Clock *clock, QNetworkAccessManager *network, QSettings *settings,
                 const QString &pdfRenderer, QWidget *parent = nullptr);
    ~ViewerWindow() override;

    // Shows the card and brings the window to the front.
    void showNode(const QString &cardId);
    QString currentNodeId() const { return m_currentId; }

Q_SIGNALS:
    // The window was closed (hidden).
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildDeletedPage();
    QWidget *buildNodePage(QNetworkAccessManager *network, const QString &pdfRenderer);
    QLayout *buildHeader();
    QLayout *buildTitles();
    QWidget *buildBodies(QNetworkAccessManager *network, const QString &pdfRenderer);
    QWidget *buildLockPage();
    QLayout *buildFooter();
    QWidget *buildEditPage();
    void connectButtons();
    void connectStores();
    void nameParts();

    // The card shown, looked up in the board now; none once it is gone.
    const NodeVM *currentNode() const;
    // The card id `offset` places away in the board's order, or empty.
    QString neighbour(int offset) const;
    // Steps by `offset` when there is a card there.
    void move(int offset);
    void setCurrent(const QString &cardId);
    void refresh();
    void refreshHeader(const NodeVM &node);
    void refreshBody(const NodeVM &node);
    void refreshDownload(const NodeVM &node);
    void refreshEditing();
    QPushButton *symbolButton(const QString &label, const QString &toolTip);

    NodeStore *m_nodes;
    DownloadModel *m_downloads;
    QSettings *m_settings;
    NodeActionModel *m_actions;
    TextCopyModel *m_copy;
    ActionPresenters *m_presenters;
    CardActions *m_cardActions;
    QString m_currentId;
    QString m_bodyFor;  // the card whose body is loaded

    QStackedWidget *m_pages;
    QWidget *m_deletedPage;
    QWidget *m_nodePage;
    QWidget *m_editPage;
    NodeEditForm *m_editForm = nullptr;
    QLabel *m_error;
    QLabel *m_title;
    QLabel *m_expiry;
    QLabel *m_size;
    QLabel *m_copyFeedback;
    BusyIndicator *m_busy;
    QPushButton *m_copyButton;
    QPushButton *m_editButton;
    QPushButton *m_download;
    QPushButton *m_link;
    QPushButton *m_qr;
    BusyIndicator *m_downloading;
    QPushButton *m_previous;
    QPushButton *m_next;
    QStackedWidget *m_bodies;
    QPlainTextEdit *m_text;
    QString m_shownText;  // what the text view holds: the note, or its start
    QLabel *m_textCut;
    ImagePreview *m_image;
    FilePreviewPane *m_file;
    QWidget *m_lockPage;
    QLabel *m_lockTitle;
    QPushButton *m_reactivate;
    QLabel *m_placeholder;
    bool m_placed = false;
};
