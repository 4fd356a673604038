/*
 * Asks for the PIN again before a guarded action and reports one PinConfirmResult through
 * resultReady. submit runs as a coroutine that sends the PIN to the auth service. m_verifying
 * blocks a second submission and cancelling while the check waits, and refresh derives every
 * control's enabled and visible state from it and the field. Locked and verified outcomes are
 * reported; a wrong or failed one shows a message in the status row and clears the field for
 * another try. Nothing here closes the sheet.
 */
#include "views/cards/pinconfirmsheet.h"

#include "views/design/busyindicator.h"
#include "views/design/labels.h"
#include "views/design/metrics.h"
#include "views/design/palette.h"
#include "views/design/pinfield.h"
#include "views/design/symbols.h"

#include "board/pinconfirmresult.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dark rounded tile with the lock.
class LockTile : public QWidget {
public:
    LockTile()
    {
        // A 32×32 tile with a 14×14 lock centred in it: (32 − 14) / 2 = 9 on each side, matching
        // the rect at 9,9.
        setFixedSize(32, 32);
        setAccessibleName(PinConfirmSheet::tr("PIN 확인"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::DarkTile, this));
        painter.drawRoundedRect(rect(), 10, 10);
        const QRect symbol(9, 9, 14, 14);
        // The pixmap is made at the widget's device pixel ratio, so the lock stays sharp on
        // high-DPI screens.
        painter.drawPixmap(symbol,
                           Symbols::bundled(Symbol::Lock, Palette::color(PaletteRole::OnTile, this))
                               .pixmap(QSize(14, 14), devicePixelRatioF()));
    }
};

// The status row keeps its height whether it shows progress, a message or
// nothing, so the sheet does not jump.
constexpr int kStatusRowHeight = 20;

}  // namespace

PinConfirmSheet::PinConfirmSheet(AuthService auth, QWidget *parent) : QDialog(parent), m_auth(std::move(auth))
{
    setWindowTitle(tr("PIN 확인"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(Metrics::kSheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSheetMargins);
    column->setSpacing(Metrics::kSectionGap);
    column->addLayout(buildHeader());
    m_pin = new PinField(tr("PIN (4자리)"));
    column->addWidget(m_pin);
    column->addWidget(buildStatusRow());
    column->addLayout(buildButtons());

    connectParts();
    refresh();
    nameParts();
}

QHBoxLayout *PinConfirmSheet::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(Metrics::kWideGap);
    header->addWidget(new LockTile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Metrics::kHairGap);
    auto *title = Labels::text(tr("PIN 확인"), Metrics::kHeadingText, QFont::DemiBold, PaletteRole::PrimaryText);
    auto *hint = Labels::text(tr("보안을 위해 PIN을 다시 입력해주세요"), Metrics::kSmallText, QFont::Normal,
                              PaletteRole::SecondaryText);
    titles->addWidget(title);
    titles->addWidget(hint);
    header->addLayout(titles, 1);
    return header;
}

QWidget *PinConfirmSheet::buildStatusRow()
{
    auto *statusRow = new QWidget;
    statusRow->setFixedHeight(kStatusRowHeight);
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_busy = new BusyIndicator(14);
    // The status label uses the Danger colour because it only ever shows a failure message.
    m_status = Labels::text(QString(), Metrics::kSmallText, QFont::Medium, PaletteRole::Danger);
    statusLayout->addWidget(m_busy);
    statusLayout->addWidget(m_status, 1);
    return statusRow;
}

QHBoxLayout *PinConfirmSheet::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("취소"));
    m_cancel->setAccessibleName(tr("취소"));
    m_cancel->setAutoDefault(false);
    m_confirm = new QPushButton(tr("확인 (동작 확정)"));
    m_confirm->setAccessibleName(tr("확인 (동작 확정)"));
    // Confirm is the default and Cancel is not auto-default, so Enter confirms.
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    return buttons;
}

void PinConfirmSheet::connectParts()
{
    connect(m_cancel, &QPushButton::clicked, this, &PinConfirmSheet::reject);
    connect(m_confirm, &QPushButton::clicked, this, &PinConfirmSheet::submit);
    // The PIN can be submitted three ways: the button, the field's submitted signal and completing
    // the digits. submit ignores a call while verifying or with an incomplete PIN, so overlapping
    // triggers start at most one check.
    connect(m_pin, &PinField::submitted, this, &PinConfirmSheet::submit);
    connect(m_pin, &PinField::pinChanged, this, [this](const QString &pin) {
        refresh();
        // The fourth digit sends the PIN on its own.
        if (PinField::isComplete(pin)) {
            submit();
        }
    });
}

void PinConfirmSheet::nameParts()
{
    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_pin->setObjectName(QStringLiteral("pinField"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
}

void PinConfirmSheet::showEvent(QShowEvent *event)
{
    // The field is focused after the base showEvent, so it takes focus once the sheet is visible.
    QDialog::showEvent(event);
    m_pin->setFocus();
}

void PinConfirmSheet::refresh()
{
    // While verifying, the field and both buttons are disabled and the busy indicator replaces the
    // status. Otherwise the status shows only when it holds text.
    m_pin->setEnabled(!m_verifying);
    m_cancel->setEnabled(!m_verifying);
    m_confirm->setEnabled(!m_verifying && PinField::isComplete(m_pin->text()));
    m_busy->setVisible(m_verifying);
    m_status->setVisible(!m_verifying && !m_status->text().isEmpty());
}

// Cancel, Escape and closing the window all come here and only report a cancellation without
// hiding the sheet. While verifying they do nothing, so a cancellation cannot be reported
// alongside the pending check's result.
void PinConfirmSheet::reject()
{
    if (!m_verifying) {
        Q_EMIT resultReady(PinConfirmResult::cancelled());
    }
}

QCoro::Task<void> PinConfirmSheet::submit()
{
    const QString pin = m_pin->text();
    if (m_verifying || !PinField::isComplete(pin)) {
        co_return;
    }
    // The state is set before the co_await, so the controls are locked and the previous message is
    // cleared while the request runs.
    m_verifying = true;
    m_status->clear();
    refresh();
    // The sheet may be deleted while verifyPin waits, so the guarded pointer lets the coroutine
    // stop without touching it. The service is copied to a local so the awaited call does not rest
    // on the member.
    QPointer<PinConfirmSheet> self(this);
    AuthService auth = m_auth;
    const PinVerifyOutcome outcome = co_await auth.verifyPin(pin);
    if (!self) {
        co_return;
    }
    // m_verifying is cleared before each branch's refresh, so the controls come back enabled.
    m_verifying = false;
    switch (outcome.kind) {
    case PinVerifyOutcome::Kind::Locked:
        refresh();
        Q_EMIT resultReady(PinConfirmResult::locked(outcome.remainingMinutes));
        co_return;
    case PinVerifyOutcome::Kind::Verified:
        refresh();
        Q_EMIT resultReady(PinConfirmResult::confirmed());
        co_return;
    case PinVerifyOutcome::Kind::Wrong:
    case PinVerifyOutcome::Kind::Failed:
        // The outcome's own message is shown, or a general failure text when it has none. The
        // field is then cleared and focused again for the next try.
        m_status->setText(AuthService::outcomeMessage(outcome).value_or(AuthService::generalVerifyFailure()));
        m_pin->clear();
        refresh();
        m_pin->setFocus();
        co_return;
    }
}
