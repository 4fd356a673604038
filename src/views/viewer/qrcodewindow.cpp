#include "views/viewer/qrcodewindow.h"

#include "views/design/metrics.h"
#include "views/viewer/qrcodeimage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Above and below the address's three lines: the text view's own margins and
// a little air.
constexpr int kAddressRoom = 12;

}  // namespace

QrCodeWindow::QrCodeWindow(QWidget *parent)
    : QDialog(parent), m_code(new QLabel), m_text(new QPlainTextEdit), m_close(new QPushButton(tr("닫기")))
{
    setWindowTitle(tr("QR 코드"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kWindowMargins);
    column->setSpacing(Metrics::kSectionGap);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setTextFormat(Qt::PlainText);
    m_code->setWordWrap(true);
    m_code->setAccessibleName(tr("QR 코드"));
    column->addWidget(m_code, 0, Qt::AlignHCenter);

    // A link has no spaces to wrap at: it wraps anywhere, and stays text the
    // user can select and copy as it is.
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setWordWrapMode(QTextOption::WrapAnywhere);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setAccessibleName(tr("주소"));
    QFont caption = m_text->font();
    caption.setPixelSize(Metrics::kSmallText);
    m_text->setFont(caption);
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * 3 + kAddressRoom);
    column->addWidget(m_text);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_close->setAccessibleName(m_close->text());
    m_close->setDefault(true);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_code->setObjectName(QStringLiteral("codeLabel"));
    m_text->setObjectName(QStringLiteral("addressText"));
    m_close->setObjectName(QStringLiteral("closeButton"));
}

QrCodeWindow *QrCodeWindow::present(QWidget *from, const QUrl &address)
{
    QWidget *owner = from->window();
    auto *window = owner->findChild<QrCodeWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new QrCodeWindow(owner);
    }
    window->setAddress(address);
    window->show();
    window->raise();
    window->activateWindow();
    // On the button, so Return closes it and no text cursor blinks in the address.
    window->m_close->setFocus();
    return window;
}

void QrCodeWindow::setAddress(const QUrl &address)
{
    const QString text = address.toString(QUrl::FullyEncoded);
    const qreal ratio = devicePixelRatioF();
    QImage code = QrCodeImage::render(text, qCeil(kCodePixels * ratio));
    if (code.isNull()) {
        // Said where the code would be, rather than an empty code that a
        // phone cannot read.
        m_code->setText(tr("주소가 너무 길어 QR 코드로 만들 수 없습니다."));
        m_code->setAccessibleName(m_code->text());
    } else {
        code.setDevicePixelRatio(ratio);
        m_code->setPixmap(QPixmap::fromImage(code));
        m_code->setAccessibleName(tr("QR 코드"));
    }
    m_text->setPlainText(text);
    adjustSize();
}
