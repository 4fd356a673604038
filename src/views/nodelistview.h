#pragma once

#include <QListView>

class NodeListModel;
class NodeRowDelegate;
class QMenu;
class QTimer;
class TextCopyModel;

// The dashboard's list of nodes: painted rows, a context menu per row (by
// mouse or the Menu key) and the keyboard: Return opens the current row,
// Delete asks to delete it. Every action a row offers is also in its menu,
// so nothing needs the mouse.
class NodeListView : public QListView {
    Q_OBJECT
public:
    NodeListView(NodeListModel *model, TextCopyModel *copy, QWidget *parent = nullptr);

    NodeListModel *nodeModel() const { return m_model; }
    NodeRowDelegate *rowDelegate() const { return m_delegate; }

    // The row's context menu as it would show now (the caller owns it).
    QMenu *menuFor(int row);

Q_SIGNALS:
    void openRequested(int row);
    void copyRequested(int row);
    void linkCopyRequested(int row);
    void qrCodeRequested(int row);
    void editRequested(int row);
    void reactivateRequested(int row);
    void deleteRequested(int row);
    void downloadRequested(int row);
    void revealRequested(int row);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followDownloads();

    NodeListModel *m_model;
    NodeRowDelegate *m_delegate;
    TextCopyModel *m_copy;
    QTimer *m_spinner;
    int m_angle = 0;
};
