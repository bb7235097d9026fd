#pragma once
// Waiting for a lock that another workstation holds: the table layer never
// waits for record and file locks (it tries them once), so a caller that
// must have one tries again until it gets it or gives up.
#include <functional>

// How long the program waits for a lock another process holds.
inline constexpr int kLockWaitMs = 10000;

// Calls `attempt` until it answers true (pausing 1, 2, 4 … up to 50 ms
// between tries); false when `ms` passed first.
bool retryLock(const std::function<bool()>& attempt, int ms = kLockWaitMs);
