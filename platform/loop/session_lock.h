#pragma once
// Whether the user's session is locked, followed through the session-change notifications of
// the hidden application window. Without the notification service the answer is always no.

namespace zt {

bool isSessionLocked();

void startSessionLockModule();
void stopSessionLockModule();

} // namespace zt
