#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class BusyIndicator;
class DurationPicker;
class NodeStore;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QVBoxLayout;
class SessionStore;
class TextUploadModel;
class UploadCoordinator;

// "텍스트 업로드": a note typed or brought from the clipboard, an optional
// title (at most 20 UTF-16 units), its expiry, uploaded as a text card. A
// failed upload keeps the window open with everything typed.
class TextUploadWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kPlaceKey = "CVTextUploadWindow";

    TextUploadWindow(SessionStore *session, NodeStore *nodes, const UploadCoordinator &coordinator, QSettings *settings,
                     QWidget *parent = nullptr);
    ~TextUploadWindow() override;

    // A visible window keeps what it holds; a hidden one starts afresh with
    // `text`. Either way it comes to the front.
    void present(const QString &text);

    // "n / 65,536" with both numbers grouped.
    static QString counterText(qsizetype count);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The window's parts, top to bottom.
    void addTitle(QVBoxLayout *column);
    void addText(QVBoxLayout *column);
    QHBoxLayout *buildExpiryRow();
    QLabel *buildError();
    QHBoxLayout *buildButtons();
    void connectParts();
    void nameParts();

    void reset(const QString &text);
    void refresh();
    void cutTitle();
    QCoro::Task<void> upload();

    NodeStore *m_nodes;
    QSettings *m_settings;
    TextUploadModel *m_model;

    QLineEdit *m_title;
    QPlainTextEdit *m_text;
    QLabel *m_counter;
    DurationPicker *m_durations;
    QLabel *m_error;
    BusyIndicator *m_busy;
    QPushButton *m_cancel;
    QPushButton *m_upload;
    bool m_placed = false;
};
