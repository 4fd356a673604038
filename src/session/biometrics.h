#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

// Biometric quick login is not offered on this desktop: no check is ever
// made and the answer is false, unless a test puts its own answer in.
bool isBiometricAvailable();
void setBiometricAvailabilityForTesting(std::function<bool()> answer);

// Removes a quick-login credential an earlier enrolment may have left in the
// keychain. The outcome, not-found included, is ignored; callers may await
// the task or let it run.
QCoro::Task<void> deleteQuickLoginCredential();
