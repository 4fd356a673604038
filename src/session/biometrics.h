#pragma once

#include <qcoro/qcorotask.h>

// Removes a quick-login credential an earlier enrolment may have left in the
// keychain. The outcome, not-found included, is ignored; callers may await
// the task or let it run.
QCoro::Task<void> deleteQuickLoginCredential();
