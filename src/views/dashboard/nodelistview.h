#pragma once

#include <QListView>

class CardActions;
class NodeListModel;
class NodeRowDelegate;
class QMenu;
class QTimer;

// The dashboard's list of nodes: painted rows, a context menu per row (by
// mouse or the Menu key) and the keyboard: Return opens the current row,
// Delete asks to delete it. Every action a row offers is also in its menu,
// so nothing needs the mouse.
class NodeListView : public QListView {
    Q_OBJECT
public:
    // Every row's click, key and menu entry runs one of `actions` on its card.
    NodeListView(NodeListModel *model, CardActions *actions, QWidget *parent = nullptr);

    // The row's context menu as it would show now (the caller owns it); its
    // entries act on the row's card, wherever a reload moves it.
    QMenu *menuFor(int row);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followDownloads();

    QString cardIdOf(const QModelIndex &index) const;

    NodeListModel *m_model;
    NodeRowDelegate *m_delegate;
    CardActions *m_actions;
    QTimer *m_spinner;
    int m_angle = 0;
};
