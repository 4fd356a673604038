#pragma once

#include "session/authservice.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

class BusyIndicator;
class PinField;
class QHBoxLayout;
class QLabel;
class QPushButton;
struct PinConfirmResult;

// Asks for the PIN again before a guarded action: four digits, checked with
// the server on the fourth (or on Return), one check at a time. It reports
// one result through `finished` and never closes itself: its owner does.
class PinConfirmSheet : public QDialog {
    Q_OBJECT
public:
    PinConfirmSheet(AuthService auth, QWidget *parent);

    QCoro::Task<void> submit();

Q_SIGNALS:
    void resultReady(const PinConfirmResult &result);

public Q_SLOTS:
    // Escape and the window manager: a cancel, but only while idle.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The sheet's parts, top to bottom (the PIN field between the header and the status).
    QHBoxLayout *buildHeader();
    QWidget *buildStatusRow();
    QHBoxLayout *buildButtons();
    void connectParts();
    void nameParts();

    void refresh();

    AuthService m_auth;
    PinField *m_pin;
    BusyIndicator *m_busy;
    QLabel *m_status;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    bool m_verifying = false;
};
