#pragma once

#include <QLineEdit>

// The masked four-digit PIN input of the sign-in form and the PIN sheet.
// Whatever reaches it — typed, pasted or set by an assistive tool — is cut
// down to its digits, at most four, at once; Return is `submitted`.
class PinField : public QLineEdit {
    Q_OBJECT
public:
    explicit PinField(const QString &placeholder, QWidget *parent = nullptr);

    // Exactly four digits.
    static bool isComplete(const QString &pin);

Q_SIGNALS:
    void submitted();
    // The kept value changed (after filtering).
    void pinChanged(const QString &pin);

private:
    static constexpr int kLength = 4;
    // The digits of `text` in order, at most four.
    static QString digitsOnly(const QString &text);
    void filter(const QString &text);
    QString m_last;
};
