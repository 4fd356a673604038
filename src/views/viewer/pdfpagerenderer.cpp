#include "views/viewer/pdfpagerenderer.h"

#include "common/pdfpagewire.h"

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <sys/mman.h>
#include <unistd.h>

PdfPageRenderer::PdfPageRenderer(const QString &program, QObject *parent)
    : QObject(parent), m_program(program), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(kTimeLimitMs);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        stop();
        Q_EMIT rendered(Page());
    });
}

PdfPageRenderer::~PdfPageRenderer()
{
    stop();
}

qint64 PdfPageRenderer::helperId() const
{
    return m_process ? m_process->processId() : 0;
}

void PdfPageRenderer::stop()
{
    m_deadline->stop();
    m_answer.clear();
    if (m_process) {
        QProcess *process = m_process;
        m_process = nullptr;
        process->disconnect(this);
        process->kill();
        // Reaped once it is gone; killed, it does not make the window wait.
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        }
    }
}

void PdfPageRenderer::render(const QByteArray &document, int page, const QSize &bounds)
{
    stop();
    // The request goes in as a file in memory: the helper reads it at once,
    // where a pipe fed from the event loop passes a few KiB per turn.
    const int requestFd = m_program.isEmpty() || document.size() > PdfPageWire::kMaxDocumentBytes
        ? -1
        : memfd_create("corvane-pdf-request", MFD_CLOEXEC);
    QFile request;
    bool written = requestFd >= 0 && request.open(requestFd, QIODevice::WriteOnly, QFile::AutoCloseHandle);
    if (written) {
        const QByteArray head = PdfPageWire::requestHead(page, bounds, document.size());
        written = request.write(head) == head.size() && request.write(document) == document.size() && request.flush();
    } else if (requestFd >= 0) {
        ::close(requestFd);
    }
    if (!written) {
        // Answered in the next turn of the event loop, as a helper would be.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT rendered(Page()); }, Qt::QueuedConnection);
        return;
    }
    m_bounds = bounds;
    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    // Opened (read-only, from its start) by start() here, before the helper runs.
    process->setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(requestFd));
    // What PDFium says about a broken file is of no use to anyone.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &PdfPageRenderer::onOutput);
    connect(process, &QProcess::finished, this, &PdfPageRenderer::onFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finish(Page());
        }
    });
    m_deadline->start();
    process->start(QIODevice::ReadOnly);
}

void PdfPageRenderer::onOutput()
{
    if (!m_process) {
        return;
    }
    m_answer += m_process->readAllStandardOutput();
    // More than any answer of the size asked for: the helper is not answering.
    if (m_answer.size() > PdfPageWire::maxAnswerBytes(m_bounds)) {
        finish(Page());
    }
}

void PdfPageRenderer::onFinished()
{
    if (!m_process) {
        return;
    }
    m_answer += m_process->readAllStandardOutput();
    const bool exited = m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    const std::optional<PdfPageWire::Answer> answer
        = exited ? PdfPageWire::decodeAnswer(m_answer, m_bounds) : std::nullopt;
    if (!answer || answer->size.isEmpty()) {
        finish(Page());
        return;
    }
    const QImage view(reinterpret_cast<const uchar *>(answer->pixels.constData()), answer->size.width(),
                      answer->size.height(), answer->size.width() * PdfPageWire::kPixelBytes,
                      QImage::Format_ARGB32_Premultiplied);
    finish(Page {view.copy(), answer->pageCount});
}

void PdfPageRenderer::finish(const Page &page)
{
    stop();
    Q_EMIT rendered(page);
}
