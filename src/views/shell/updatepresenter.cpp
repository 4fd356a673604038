/*
 * Connects the update checker to the dialogs. `checkNow` remembers the asking window and starts
 * the check. The checker's `finished` signal later brings the result to `present`, which chooses
 * the dialog by outcome. `m_parent` is a QPointer, so a window deleted meanwhile leaves the dialog
 * standing on its own.
 */
#include "views/shell/updatepresenter.h"

#include "views/shell/dialogs.h"

#include <QCoreApplication>

UpdatePresenter::UpdatePresenter(UpdateChecker *checker, Dialogs *dialogs, QObject *parent)
    : QObject(parent), m_checker(checker), m_dialogs(dialogs)
{
    connect(m_checker, &UpdateChecker::finished, this, &UpdatePresenter::present);
}

void UpdatePresenter::checkNow(QWidget *parent)
{
    // This is stored before the check because the answer arrives asynchronously. A second
    // `checkNow` replaces the window that answer will use.
    m_parent = parent;
    m_checker->checkNow();
}

void UpdatePresenter::checkInBackgroundIfDue()
{
    m_checker->checkInBackgroundIfDue();
}

QString UpdatePresenter::availableTitle()
{
    return tr("새 버전이 있습니다");
}

QString UpdatePresenter::availableText(const UpdateChecker::Result &result)
{
    QString text = tr("Corvane %1을(를) 사용할 수 있습니다. 지금 사용 중인 버전은 %2입니다.")
                       .arg(result.version.toString(), QCoreApplication::applicationVersion());
    // Notes that are blank after trimming add nothing; otherwise a blank line separates them from
    // the version sentence.
    if (!result.notes.trimmed().isEmpty()) {
        text += QStringLiteral("\n\n") + result.notes.trimmed();
    }
    return text;
}

QString UpdatePresenter::upToDateTitle()
{
    return tr("최신 버전입니다");
}

QString UpdatePresenter::upToDateText()
{
    return tr("Corvane %1은(는) 최신 버전입니다.").arg(QCoreApplication::applicationVersion());
}

QString UpdatePresenter::failedTitle()
{
    return tr("업데이트를 확인하지 못했습니다");
}

void UpdatePresenter::present(const UpdateChecker::Result &result, bool userInitiated)
{
    // A background result never uses the stored window, even one left over from an earlier user
    // check.
    QWidget *parent = userInitiated ? m_parent.data() : nullptr;
    switch (result.outcome) {
    case UpdateChecker::Result::Outcome::UpdateAvailable: {
        Dialogs::Question question;
        question.title = availableTitle();
        question.text = availableText(result);
        question.buttons = {tr("다운로드 페이지 열기"), tr("나중에")};
        // With `cancelIndex` 1, "later" takes the reject role and the escape key. Closing the box
        // without a button also answers 1, so only answer 0 opens the page.
        question.cancelIndex = 1;
        // The page and the dialogs pointer are captured by value rather than through `this`.
        const QUrl page = result.pageUrl;
        Dialogs *dialogs = m_dialogs;
        m_dialogs->ask(parent, question, [dialogs, page](int answer) {
            if (answer == 0) {
                dialogs->openUrl(page);
            }
        });
        break;
    }
    case UpdateChecker::Result::Outcome::UpToDate:
        if (userInitiated) {
            m_dialogs->inform(parent, upToDateTitle(), upToDateText());
        }
        break;
    case UpdateChecker::Result::Outcome::Failed:
        if (userInitiated) {
            m_dialogs->inform(parent, failedTitle(), result.message);
        }
        break;
    }
}
