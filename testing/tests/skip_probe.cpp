// A test program for the entry point's verdicts: one test passes, one skips,
// and one fails when KOVA_SKIP_PROBE_FAIL is set.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(SkipProbe, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(SkipProbe, Skips) { GTEST_SKIP() << "nothing to test here"; }

TEST(SkipProbe, FailsOnRequest) { EXPECT_EQ(std::getenv("KOVA_SKIP_PROBE_FAIL"), nullptr); }
