#pragma once

#include <QtGlobal>

// The one answer of a PIN confirmation: the PIN was verified, entry is locked
// for the given minutes, or the user cancelled.
struct PinConfirmResult {
    enum class Kind { Locked, Confirmed, Cancelled };
    Kind kind = Kind::Cancelled;
    qint64 remainingMinutes = 0;  // Locked

    static PinConfirmResult locked(qint64 minutes) { return {Kind::Locked, minutes}; }
    static PinConfirmResult confirmed() { return {Kind::Confirmed, 0}; }
    static PinConfirmResult cancelled() { return {Kind::Cancelled, 0}; }
};
