#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

class QProcess;
class QTimer;

// Renders PDF pages in the helper program (corvane-pdf-render), one process
// per page: the file is a stranger's, and PDFium parsing it may exhaust
// memory, spin or crash. The helper runs under its own limits; here it gets a
// wall-clock limit as well, and is killed as soon as its page is no longer
// wanted. A helper that fails in any way answers a null page.
class PdfPageRenderer : public QObject {
    Q_OBJECT
public:
    struct Page {
        QImage image;  // null when the page could not be rendered
        int pageCount = 0;
    };

    // No page takes longer than this, whatever the helper's CPU limit says
    // (a helper blocked without using CPU is stopped too).
    static constexpr int kTimeLimitMs = 30000;

    // `program`: the helper's path; empty when it was not found, and then
    // every page fails.
    explicit PdfPageRenderer(const QString &program, QObject *parent = nullptr);
    ~PdfPageRenderer() override;

    // Renders `page` of `document` to fit within `bounds` (device pixels);
    // `rendered` follows. Stops the page being rendered before.
    void render(const QByteArray &document, int page, const QSize &bounds);
    // Kills the running helper, if any; its page never comes.
    void stop();

    // The running helper's process id, 0 when none runs.
    qint64 helperId() const;

Q_SIGNALS:
    void rendered(const PdfPageRenderer::Page &page);

private:
    void onOutput();
    void onFinished();
    void finish(const Page &page);

    QString m_program;
    QPointer<QProcess> m_process;
    QTimer *m_deadline;
    QByteArray m_answer;
    QSize m_bounds;
};
