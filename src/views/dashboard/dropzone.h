#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

class QMimeData;

// The dashed box where files are dropped, or clicked to choose them. Its
// border turns to the accent colour while a drag carrying files is over it.
// Only local files count; what a drop carries otherwise is passed over.
class DropZone : public QWidget {
    Q_OBJECT
public:
    explicit DropZone(QWidget *parent = nullptr);

    bool isTargeted() const { return m_targeted; }
    QSize sizeHint() const override;

    // The local file URLs a drag carries, in order.
    static QList<QUrl> localFiles(const QMimeData *data);

Q_SIGNALS:
    void clicked();
    void filesDropped(const QList<QUrl> &files);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setTargeted(bool targeted);
    bool m_targeted = false;
    bool m_keyboardFocus = false;  // the ring shows only for focus reached by the keyboard
};
