// A test program with one test that skips (as a test does without Xvfb or
// root) and one that passes, run by the self-test of the test main.
#include <gtest/gtest.h>

TEST(Probe, SkipsForWantOfSomething) { GTEST_SKIP() << "no virtual X server on this machine"; }

TEST(Probe, Passes) { SUCCEED(); }
