#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "QR 코드": a card's link as a code a phone can scan, the address under it
// as text to select, and "닫기". A small window of the window that asked for
// it, one at a time, gone when closed.
class QrCodeWindow : public QDialog {
    Q_OBJECT
public:
    // The code is at least this many pixels across, on any screen.
    static constexpr int kCodePixels = 240;

    // Shows `address` in the QR window of `from`'s window, made or reused.
    static QrCodeWindow *present(QWidget *from, const QUrl &address);

private:
    explicit QrCodeWindow(QWidget *parent);
    void setAddress(const QUrl &address);

    QLabel *m_code;
    QPlainTextEdit *m_text;
    QPushButton *m_close;
};
