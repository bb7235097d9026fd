#pragma once
// Waiting for a lock that another workstation holds: the table layer never
// waits for record and file locks (it tries them once), so a caller that
// must have one tries again until it gets it or gives up.
#include <functional>

// How long the program waits for a lock another process holds.
inline constexpr int kLockWaitMs = 10000;
// How long it waits where another workstation holds the lock only for one
// short step (a record of a small table, or its index built when missing):
// held longer, the table is held by something else, and the user is told
// at once rather than left waiting.
inline constexpr int kBriefLockWaitMs = 2000;

// Calls `attempt` until it answers true (pausing 1, 2, 4 … up to 50 ms
// between tries); false when `ms` passed first.
bool retryLock(const std::function<bool()>& attempt, int ms = kLockWaitMs);
