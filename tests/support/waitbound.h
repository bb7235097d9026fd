#pragma once
// The bound of a wait in a test unless the test names another: a generous
// multiple of what the slowest wait of the suite takes with every core busy,
// and well below ctest's time-out (120 s), so a wait that gives up leaves its
// test the time to say what it waited for.
namespace testsupport {
constexpr int kWaitMs = 30000;
} // namespace testsupport
