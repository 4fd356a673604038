#pragma once

#include "views/viewer/pdfpagerenderer.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

// A PDF, one page at a time, fitted to the space it has: "이전 페이지" and
// "다음 페이지" (and Page Up / Page Down) step through it, "N / M" says
// where. Each page is rendered by the page helper (PdfPageRenderer) at the
// size it is shown; only the file's bytes and the page on screen are held. A
// file that cannot be opened (broken, locked with a password, or one that
// makes the helper fail) is reported as failed.
class PdfPreview : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Shown, Failed };

    using Page = PdfPageRenderer::Page;

    // `renderer`: the page helper's path (see PdfPageRenderer).
    explicit PdfPreview(const QString &renderer, QWidget *parent = nullptr);

    void show(const QByteArray &bytes);
    void clear();

    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

Q_SIGNALS:
    void stateChanged(State state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int offset);
    void renderPage();
    void accept(const Page &page);
    void setState(State state);
    void refreshControls();
    QSize deviceBounds() const;

    PdfPageRenderer *m_renderer;
    QWidget *m_canvas;
    QPushButton *m_previous;
    QPushButton *m_next;
    QLabel *m_indicator;
    QByteArray m_bytes;
    QImage m_image;
    QSize m_renderedFor;
    State m_state = State::Empty;
    int m_page = 0;
    int m_pageCount = 0;
};
