/*
 * A password-masked line edit that reduces every change to at most four digits. Each text change
 * goes through filter. Text with anything else in it is replaced, and the replacement comes back
 * through the same path. pinChanged is emitted only when the kept value differs from the last one
 * emitted.
 */
#include "views/design/pinfield.h"

PinField::PinField(const QString &placeholder, QWidget *parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // textChanged, not textEdited: assistive tools set the text directly.
    connect(this, &QLineEdit::textChanged, this, &PinField::filter);
    connect(this, &QLineEdit::returnPressed, this, &PinField::submitted);
}

QString PinField::digitsOnly(const QString &text)
{
    QString kept;
    int count = 0;
    // Works on code points, so a character outside the basic plane counts once. QChar::isDigit
    // accepts any Unicode decimal digit. For example, "12a345" keeps "1234".
    for (char32_t codePoint : text.toUcs4()) {
        if (count == kLength) {
            break;
        }
        if (QChar::isDigit(codePoint)) {
            kept.append(QString::fromUcs4(&codePoint, 1));
            ++count;
        }
    }
    return kept;
}

bool PinField::isComplete(const QString &pin)
{
    // The size test rejects short strings cheaply. The digitsOnly comparison then rejects any
    // non-digit or anything past four digits, and the code-point count requires exactly four.
    return pin.size() >= kLength && digitsOnly(pin) == pin && pin.toUcs4().size() == kLength;
}

void PinField::filter(const QString &text)
{
    const QString kept = digitsOnly(text);
    if (kept != text) {
        setText(kept);  // comes back here once with the kept text
        return;
    }
    // Remembering the last kept value stops a second emission when the same PIN reaches the field
    // again.
    if (kept != m_last) {
        m_last = kept;
        Q_EMIT pinChanged(kept);
    }
}
