#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>

class AreaPickerWindow;

// Our own screenshot area picker for X11 desktops without a screenshot
// portal: every screen is frozen as it is and covered by a window of its own
// (so each keeps its own scale), the user drags a rectangle on one of them,
// and the rectangle's pixels come back. Escape or the right button cancels;
// Return takes the rectangle, or the whole screen under the pointer when
// nothing was dragged; letting go of the mouse takes the rectangle. Each
// window is named "areaPickerWindow".
class AreaPicker : public QObject {
    Q_OBJECT
public:
    struct Frozen {
        QPixmap picture;  // with the screen's device pixel ratio
        QRect geometry;  // the screen in the desktop's logical coordinates
    };

    explicit AreaPicker(QList<Frozen> screens, QObject *parent = nullptr);
    ~AreaPicker() override;

    // Every screen as it is now.
    static QList<Frozen> freezeScreens();

    // Shows the windows and takes the keyboard, so Escape and Return reach
    // the picker whatever had the focus.
    void show();

Q_SIGNALS:
    void picked(const QImage &image);
    void cancelled();

private:
    void finish(const QImage *image);
    AreaPickerWindow *windowForKeys() const;

    QList<AreaPickerWindow *> m_windows;
    QPointer<AreaPickerWindow> m_lastDragged;
    bool m_finished = false;
};
