#include "views/capture/areapicker.h"

#include "views/capture/areapickerwindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

AreaPicker::AreaPicker(QList<Frozen> screens, QObject *parent) : QObject(parent)
{
    for (Frozen &screen : screens) {
        auto *window = new AreaPickerWindow(std::move(screen.picture), screen.geometry);
        window->setObjectName(QStringLiteral("areaPickerWindow"));
        m_windows.append(window);
        connect(window, &AreaPickerWindow::dragStarted, this, [this, window] {
            // One rectangle at a time, on the screen it was started on.
            for (AreaPickerWindow *other : std::as_const(m_windows)) {
                if (other != window) {
                    other->clearSelection();
                }
            }
            m_lastDragged = window;
        });
        connect(window, &AreaPickerWindow::released, this, [this, window] {
            const QImage image = window->selectedImage();
            finish(&image);
        });
        connect(window, &AreaPickerWindow::confirmed, this, [this] {
            const QImage image = windowForKeys()->selectedImage();
            finish(&image);
        });
        connect(window, &AreaPickerWindow::cancelled, this, [this] { finish(nullptr); });
    }
}

AreaPicker::~AreaPicker()
{
    qDeleteAll(m_windows);
}

QList<AreaPicker::Frozen> AreaPicker::freezeScreens()
{
    QList<Frozen> frozen;
    const auto screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        // grabWindow(0) takes the whole of this screen, in its device pixels,
        // and gives the picture the screen's pixel ratio.
        QPixmap picture = screen->grabWindow(0);
        if (!picture.isNull()) {
            frozen.append({std::move(picture), screen->geometry()});
        }
    }
    return frozen;
}

AreaPickerWindow *AreaPicker::windowForKeys() const
{
    if (m_lastDragged) {
        return m_lastDragged;
    }
    const QPoint pointer = QCursor::pos();
    for (AreaPickerWindow *window : m_windows) {
        if (window->geometry().contains(pointer)) {
            return window;
        }
    }
    return m_windows.first();
}

void AreaPicker::show()
{
    if (m_windows.isEmpty()) {
        finish(nullptr);
        return;
    }
    for (AreaPickerWindow *window : std::as_const(m_windows)) {
        window->show();
    }
    AreaPickerWindow *focus = windowForKeys();
    focus->raise();
    focus->activateWindow();
    focus->setFocus(Qt::OtherFocusReason);
    // The windows bypass the window manager (nothing of the desktop may sit
    // on top of them), so the keyboard is taken rather than given by it.
    focus->grabKeyboard();
}

void AreaPicker::finish(const QImage *image)
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    for (AreaPickerWindow *window : std::as_const(m_windows)) {
        window->releaseKeyboard();
        window->hide();
    }
    if (image) {
        Q_EMIT picked(*image);
    } else {
        Q_EMIT cancelled();
    }
}
