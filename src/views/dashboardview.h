#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class ShellController;

// The signed-in content of the dashboard window: the header with the
// username and the usage "active/limit", the board, and the footer with
// "로그아웃" (and the gear menu when there is no tray).
class DashboardView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(ShellController *shell, QWidget *parent = nullptr);

    QLabel *usernameLabel() const { return m_username; }
    QLabel *usageLabel() const { return m_usage; }
    // "active/limit" from the node store as it is now.
    QString usageText() const;

    // Signs out, then empties the board.
    QCoro::Task<void> signOut();

private:
    void refreshHeader();

    ShellController *m_shell;
    QLabel *m_username;
    QLabel *m_usage;
};
