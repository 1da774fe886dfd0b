// Random numbers: closed ranges and sequences that repeat under a seed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Random.h"

namespace th::test {
namespace {

TEST(Random, ClosedRangesAndRepeatableSequences) {
    Random::seed(42);
    std::vector<int> first;
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        int v = Random::below(3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        // 50 values are enough to compare the sequence; the remaining draws serve the range
        // checks.
        if (i < 50) first.push_back(v);
        float f = Random::range(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        sawMin |= v == 0;
        sawMax |= v == 2;
    }
    EXPECT_TRUE(sawMin && sawMax);
    Random::seed(42);
    for (int v : first) {
        EXPECT_EQ(Random::below(3), v);
        // The unused draw must stay: both calls advance one sequence, so skipping it would shift
        // the next below(3).
        Random::range(0.0f, 1.0f);
    }
    // An empty range gives 0 instead of failing.
    EXPECT_EQ(Random::below(0), 0);
    EXPECT_EQ(Random::range(5, 5), 5);
}

}  // namespace
}  // namespace th::test
