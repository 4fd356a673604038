#pragma once

#include <QObject>
#include <QPointer>

class Dialogs;
class QWidget;
class UpdateChecker;
struct UpdateCheckResult;

// Shows what an update check found. The user's own check always answers —
// a newer version with its notes and a button to its page, "up to date", or
// why the check failed; a background check speaks only when there is
// something newer. Nothing is ever downloaded or run here.
class UpdatePresenter : public QObject {
    Q_OBJECT
public:
    UpdatePresenter(UpdateChecker *checker, Dialogs *dialogs, QObject *parent = nullptr);

    // The user asked; the answer is shown over `parent` (or on its own).
    void checkNow(QWidget *parent);
    // At start and now and then: checks when a day has passed since the last check.
    void checkInBackgroundIfDue();

    void present(const UpdateCheckResult &result, bool userInitiated);

private:
    UpdateChecker *m_checker;
    Dialogs *m_dialogs;
    QPointer<QWidget> m_parent;
    bool m_userWaiting = false;
};
