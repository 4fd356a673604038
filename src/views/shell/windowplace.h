#pragma once

#include <QString>

class QSettings;
class QWidget;

// Where a window was left, kept under its name in the settings: put back
// when the window first shows (centred on the screen the first time ever),
// remembered when it closes. Window systems that place windows themselves
// (Wayland) ignore both, as they should.
namespace WindowPlace {

void restore(QWidget *window, QSettings *settings, const QString &key);
void remember(const QWidget *window, QSettings *settings, const QString &key);
// Shows the window in front, ready for the keyboard; put back first when
// `placed` is still false (it is set then), so a window moved during the
// session stays where the user moved it.
void present(QWidget *window, QSettings *settings, const QString &key, bool &placed);

}  // namespace WindowPlace
