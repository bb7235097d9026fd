#pragma once
// The bound of outgoing automation calls, a switch of the test environment.
// With CIVITECT_CALL_TIMEOUT_MS=<ms> in the environment (civitect_test sets it
// for every test, and the programs a test starts inherit it) a call that has
// not ended after that many milliseconds fails as an automation error naming
// the member and the server (see callAndWait() in object.h), so a server that
// hangs without leaving the bus fails the test with a message instead of
// holding it until ctest's time-out. Without it (the programs as users run
// them) calls wait as long as the server needs: a member that runs a modal
// dialog answers only when the dialog closes.
namespace automation {
inline constexpr char kCallTimeoutSwitch[] = "CIVITECT_CALL_TIMEOUT_MS";
} // namespace automation
