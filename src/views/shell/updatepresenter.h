#pragma once

#include "platform/updatechecker.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class Dialogs;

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

    void present(const UpdateChecker::Result &result, bool userInitiated);

private:
    // The dialog's texts.
    static QString availableTitle();
    static QString availableText(const UpdateChecker::Result &result);
    static QString upToDateTitle();
    static QString upToDateText();
    static QString failedTitle();

    UpdateChecker *m_checker;
    Dialogs *m_dialogs;
    QPointer<QWidget> m_parent;
};
