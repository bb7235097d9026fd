#pragma once
// How many times longer this build takes for the suite's code than the
// optimized build that the tests' bounds on time and amounts of work are set
// for. The sanitizer build (no optimisation, every access checked) takes 5
// to 20 times as long: a test that measures how time grows, or does a fixed
// amount of work within a bound, allows it that much more time, or does a
// part of the work.
namespace testsupport {
#ifdef __SANITIZE_ADDRESS__
constexpr int kBuildSlowdown = 4;
#else
constexpr int kBuildSlowdown = 1;
#endif
} // namespace testsupport
