#pragma once

#include <QPushButton>

class QMenu;

// The small settings button of the forms: a gear that opens the given menu.
// A push button with a menu, not an instant-popup tool button, so assistive
// tools can open it too.
class GearButton : public QPushButton {
    Q_OBJECT
public:
    explicit GearButton(QMenu *menu, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyIcon();
};
