#pragma once

#include <QtGlobal>

// The one answer of a PIN confirmation: the PIN was verified, entry is locked
// for the given minutes, or the user cancelled.
struct MacPinConfirmResult {
    enum class Kind { Locked, Confirmed, Cancelled };
    Kind kind = Kind::Cancelled;
    qint64 remainingMinutes = 0;  // Locked

    static MacPinConfirmResult locked(qint64 minutes) { return {Kind::Locked, minutes}; }
    static MacPinConfirmResult confirmed() { return {Kind::Confirmed, 0}; }
    static MacPinConfirmResult cancelled() { return {Kind::Cancelled, 0}; }
};
