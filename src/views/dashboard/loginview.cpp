/*
 * Builds the sign-in form and keeps its button, progress and message in step with the session
 * store. Username edits, PIN changes and the store's loading and error signals all run refresh,
 * which takes visibility from the store and enables the button through canSubmit. submit awaits
 * the store's signIn and then clears the PIN. prepare, run when the form is shown, refills the
 * username from settings and picks the field to focus. The signup and PIN-reset links open URLs
 * built from the site URL through Dialogs.
 */
#include "views/dashboard/loginview.h"

#include "views/design/accentbutton.h"
#include "views/design/branddots.h"
#include "views/design/busyindicator.h"
#include "views/design/caplabel.h"
#include "views/design/gearbutton.h"
#include "views/design/labels.h"
#include "views/design/metrics.h"
#include "views/design/pinfield.h"
#include "views/shell/dialogs.h"

#include "session/sessionstore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A flat link-style button with its own pixel size, demi-bold weight and text colour role.
SnapButton *link(const QString &text, int pixelSize, PaletteRole role)
{
    auto *b = new SnapButton(text);
    QFont f = b->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    b->setFont(f);
    b->setTextRole(role);
    return b;
}

// The form sits a little lower than a sheet's padding, under the window's
// title bar, and its gear close to the foot.
constexpr QMargins kFormMargins {Metrics::kSheetPadding, 22, Metrics::kSheetPadding, Metrics::kWideGap};
// The status row keeps its height whether it shows progress, a message or nothing,
// so the form does not jump.
constexpr int kStatusRowHeight = 28;

}  // namespace

LoginView::LoginView(SessionStore *session, QSettings *settings, Dialogs *dialogs, QUrl siteUrl, QMenu *gearMenu,
                     QWidget *parent)
    : QWidget(parent), m_session(session), m_settings(settings), m_dialogs(dialogs), m_siteUrl(std::move(siteUrl))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kFormMargins);
    column->setSpacing(Metrics::kSectionGap);
    column->addWidget(buildBrandDots(), 0, Qt::AlignHCenter);
    column->addWidget(buildWordMark(), 0, Qt::AlignHCenter);
    column->addLayout(buildUsernameBlock());
    column->addLayout(buildPinBlock());
    column->addWidget(buildStatusRow());
    m_submit = new AccentButton(tr("로그인"));
    m_submit->setDefault(true);
    column->addWidget(m_submit);
    column->addWidget(Labels::divider());
    column->addLayout(buildSignupRow());
    column->addWidget(buildForgotLink(), 0, Qt::AlignHCenter);
    auto *gearRow = new QHBoxLayout;
    gearRow->addStretch();
    gearRow->addWidget(new GearButton(gearMenu));
    column->addLayout(gearRow);

    // Connections come first, then one refresh so the submit button starts disabled for the empty
    // form, then names once every part exists.
    connectParts();
    refresh();
    nameParts();
}

QWidget *LoginView::buildBrandDots()
{
    auto *dots = new BrandDots(
        13, 7, {PaletteRole::Accent, PaletteRole::PrimaryText, PaletteRole::PrimaryText, PaletteRole::Accent});
    dots->setAccessibleName(QStringLiteral("Corvane"));
    return dots;
}

QWidget *LoginView::buildWordMark()
{
    QLabel *logo = Labels::text(QStringLiteral("corvane"), Metrics::kLogoText, QFont::Bold, PaletteRole::PrimaryText);
    QFont logoFont = logo->font();
    // Letter spacing of -1 px draws the wordmark tighter than the font's default.
    logoFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    logo->setFont(logoFont);
    return logo;
}

QVBoxLayout *LoginView::buildUsernameBlock()
{
    auto *usernameCaption = new CapLabel(tr("아이디"));
    m_username = new QLineEdit;
    m_username->setPlaceholderText(tr("아이디 입력"));
    m_username->setAccessibleName(tr("아이디"));
    usernameCaption->setBuddy(m_username);
    auto *usernameBlock = new QVBoxLayout;
    usernameBlock->setSpacing(Metrics::kGap);
    usernameBlock->addWidget(usernameCaption);
    usernameBlock->addWidget(m_username);
    return usernameBlock;
}

QVBoxLayout *LoginView::buildPinBlock()
{
    auto *pinCaption = new CapLabel(tr("PIN (4자리)"));
    m_pin = new PinField(tr("PIN (4자리)"));
    pinCaption->setBuddy(m_pin);
    auto *pinBlock = new QVBoxLayout;
    pinBlock->setSpacing(Metrics::kGap);
    pinBlock->addWidget(pinCaption);
    pinBlock->addWidget(m_pin);
    return pinBlock;
}

QWidget *LoginView::buildStatusRow()
{
    // Progress while signing in, otherwise the store's message.
    auto *statusRow = new QWidget;
    statusRow->setFixedHeight(kStatusRowHeight);
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_busy = new BusyIndicator;
    m_status = Labels::text(QString(), Metrics::kSmallText, QFont::Medium, PaletteRole::Danger);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    statusLayout->addWidget(m_busy, 0, Qt::AlignCenter);
    // Progress and message share one row; refresh shows the progress while loading and the message
    // only otherwise.
    statusLayout->addWidget(m_status, 1);
    return statusRow;
}

QHBoxLayout *LoginView::buildSignupRow()
{
    auto *signupRow = new QHBoxLayout;
    signupRow->setSpacing(Metrics::kTightGap);
    signupRow->addStretch();
    signupRow->addWidget(
        Labels::text(tr("아직 계정이 없으세요?"), Metrics::kBodyText, QFont::Normal, PaletteRole::MutedText));
    SnapButton *signup = link(tr("가입하기 →"), Metrics::kBodyText, PaletteRole::Accent);
    signupRow->addWidget(signup);
    signupRow->addStretch();
    // The signup link opens the site URL unchanged.
    connect(signup, &QPushButton::clicked, this, [this] { m_dialogs->openUrl(signupUrl()); });
    return signupRow;
}

QWidget *LoginView::buildForgotLink()
{
    SnapButton *forgot = link(tr("PIN을 잊으셨나요?"), Metrics::kSmallText, PaletteRole::TertiaryText);
    connect(forgot, &QPushButton::clicked, this, &LoginView::showResetInfo);
    return forgot;
}

void LoginView::connectParts()
{
    connect(m_username, &QLineEdit::textChanged, this, [this] {
        // Editing the username (not the PIN) takes the old message away.
        m_session->clearErrorMessage();
        refresh();
    });
    // Return in the username moves on to the PIN instead of submitting.
    connect(m_username, &QLineEdit::returnPressed, m_pin, [this] { m_pin->setFocus(); });
    connect(m_pin, &PinField::pinChanged, this, &LoginView::refresh);
    // The PIN field's submit and the button both call submit, which checks canSubmit again, so an
    // incomplete form does nothing.
    connect(m_pin, &PinField::submitted, this, &LoginView::submit);
    connect(m_submit, &QPushButton::clicked, this, &LoginView::submit);
    // Loading and error changes in the store refresh the progress, the message and the button.
    connect(m_session, &SessionStore::isLoadingChanged, this, &LoginView::refresh);
    connect(m_session, &SessionStore::errorMessageChanged, this, &LoginView::refresh);
}

void LoginView::nameParts()
{
    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_username->setObjectName(QStringLiteral("usernameField"));
    m_pin->setObjectName(QStringLiteral("pinField"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
}

QUrl LoginView::signupUrl() const
{
    return m_siteUrl;
}

QUrl LoginView::pinResetUrl() const
{
    QUrl url = m_siteUrl;
    QString path = url.path();
    // A trailing slash is dropped first so the result has no double slash. For example, "/app/"
    // becomes "/app/login", and an empty path or "/" becomes "/login".
    if (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QStringLiteral("/login"));
    return url;
}

void LoginView::prepare()
{
    // The PIN is always emptied when the form is shown; only the username is remembered.
    m_pin->clear();
    // If the key is missing the text is empty, and focus goes to the username instead of the PIN.
    const QString last = m_settings->value(QStringLiteral("cv.lastUsername")).toString();
    {
        // Filled in, not edited: a message waiting for the form (the session
        // ended) stays.
        const QSignalBlocker filling(m_username);
        m_username->setText(last);
    }
    if (last.isEmpty()) {
        m_username->setFocus();
    } else {
        m_pin->setFocus();
    }
    refresh();
}

bool LoginView::canSubmit() const
{
    const QString name = m_username->text();
    bool blank = true;
    for (QChar c : name) {
        // Only spaces and tabs count as blank, so a name of "  \t" keeps the button disabled,
        // while any other character counts as text.
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            blank = false;
            break;
        }
    }
    // It also needs a complete PIN and no sign-in in progress, so a second submit during loading
    // is refused.
    return !blank && PinField::isComplete(m_pin->text()) && !m_session->isLoading();
}

void LoginView::refresh()
{
    const bool loading = m_session->isLoading();
    m_busy->setVisible(loading);
    // While loading, any stored message is hidden but not cleared, and it returns once loading
    // ends.
    m_status->setVisible(!loading && m_session->errorMessage().has_value());
    m_status->setText(m_session->errorMessageText());
    m_submit->setEnabled(canSubmit());
}

QCoro::Task<void> LoginView::submit()
{
    if (!canSubmit()) {
        co_return;
    }
    // The view may be destroyed while sign-in is awaited; the QPointer is checked before any
    // member is touched again.
    QPointer<LoginView> self(this);
    // Both texts are copied before the await, so edits made during sign-in do not change what is
    // sent.
    const QString username = m_username->text();
    const QString pin = m_pin->text();
    const bool signedIn = co_await m_session->signIn(username, pin, false);
    if (!self) {
        co_return;
    }
    // The PIN is cleared on success and on failure; focus returns to it only after a failure,
    // ready for a new try.
    m_pin->clear();
    if (!signedIn) {
        m_pin->setFocus();
    }
    refresh();
}

void LoginView::showResetInfo()
{
    Dialogs::Question question;
    question.title = tr("PIN을 잊으셨나요?");
    question.text = tr("PIN 재설정은 웹에서 Google 계정 인증으로 진행됩니다");
    question.buttons = {tr("웹 열기"), tr("취소")};
    // Index 1 is "취소", the cancelling answer.
    question.cancelIndex = 1;
    QPointer<LoginView> self(this);
    m_dialogs->ask(window(), question, [self](int answer) {
        // The reset page opens only for answer 0, "웹 열기", and only if the view still exists when
        // the answer comes back.
        if (self && answer == 0) {
            self->m_dialogs->openUrl(self->pinResetUrl());
        }
    });
}
