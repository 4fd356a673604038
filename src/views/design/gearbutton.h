#pragma once

#include <QPushButton>

class QMenu;

// The small settings button of the forms: a gear that opens the given menu.
// A plain push button whose click pops the menu up without waiting for it:
// assistive tools can press it (an instant-popup tool button ignores them)
// and get their answer at once (a button's own menu would hold the answer
// until the menu closes).
class GearButton : public QPushButton {
    Q_OBJECT
public:
    explicit GearButton(QMenu *menu, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyIcon();
    QMenu *m_menu;
};
