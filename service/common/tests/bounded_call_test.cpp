/*
 * Exercises work that ends early, work that overruns unclaimed and work that overruns after
 * claiming. Where RunWithin returns only after the work is done, the lambdas write to locals by
 * reference. The abandoned work outlives the call, so it holds its flags through shared pointers
 * copied into the lambda.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bounded_call.h"

using namespace std::chrono_literals;
using bounded::Call;
using bounded::RunWithin;

TEST(BoundedCall, QuickWorkPublishesItsResult) {
    int result = 0;
    EXPECT_TRUE(RunWithin(5s, [&](Call& call) {
        if (call.Claim()) result = 42;
    }));
    EXPECT_EQ(result, 42);
}

TEST(BoundedCall, SlowWorkIsGivenUpAndPublishesNothing) {
    auto published = std::make_shared<std::atomic<int>>(0);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto sawAbandoned = std::make_shared<std::atomic<bool>>(false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunWithin(50ms, [=](Call& call) {
        std::this_thread::sleep_for(2s);
        *sawAbandoned = call.Abandoned();
        if (call.Claim()) *published = 1;
        *finished = true;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "the caller did not wait for the slow work";
    // Polls up to 500 times 10 ms, about 5 s, for the abandoned thread to end its 2 s sleep;
    // finished is set last, so the other flags are final.
    for (int i = 0; i < 500 && !*finished; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(*finished);
    EXPECT_TRUE(*sawAbandoned);
    EXPECT_EQ(*published, 0);
}

TEST(BoundedCall, ClaimedWorkIsWaitedForPastTheLimit) {
    // The work claims in time and then takes longer than the limit to write:
    // the caller must not return while it writes.
    int result = 0;
    EXPECT_TRUE(RunWithin(50ms, [&](Call& call) {
        if (!call.Claim()) return;
        std::this_thread::sleep_for(200ms);
        result = 7;
    }));
    EXPECT_EQ(result, 7);
}
