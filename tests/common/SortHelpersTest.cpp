/*
 * Checks sorts that carry an index array along with the values, so that each value can be traced
 * to where it stood before. QuickSortWithIndex reorders both arrays in place between two inclusive
 * bounds, while SortedOrder fills only the order and leaves the values alone. Small cases state
 * the exact result; large ones go through ExpectSortedPermutation, which needs the index to start
 * as 0, 1, 2 and so on.
 */
#include "common/SortHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// After a sort, every (value, index) pair must be one of the pairs before it.
template <typename T>
void ExpectSortedPermutation(const std::vector<T>& original, const std::vector<T>& values, const std::vector<int>& index) {
    ASSERT_TRUE(std::is_sorted(values.begin(), values.end()));
    std::vector<int> seen = index;
    std::sort(seen.begin(), seen.end());
    // Once sorted, the indexes must read 0 to n - 1, which rules out lost or repeated entries. It
    // also keeps the lookup into original below within bounds, as a failed ASSERT returns from
    // this helper.
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int>(i));
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], original[index[i]]);
}

TEST(QuickSortWithIndex, SmallCases) {
    struct Case {
        std::vector<float> values;
        std::vector<float> sorted;
        std::vector<int> index;
    };
    // index[i] tells where sorted[i] stood before: for {3, 1, 2} the smallest value came from
    // position 1, then 2, then 0, giving {1, 2, 0}.
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}, {1, 2, 0}},
        {{1, 2, 3}, {1, 2, 3}, {0, 1, 2}},
        {{2, 1}, {1, 2}, {1, 0}},
        {{7}, {7}, {0}},
        {{-1, 5, -3, 0}, {-3, -1, 0, 5}, {2, 0, 3, 1}},
    };
    for (const Case& c : cases) {
        std::vector<float> values = c.values;
        std::vector<int> index(values.size());
        for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<int>(i);
        // The upper bound is the last element itself, not one past it, so a single value is sorted
        // as the range 0 to 0.
        QuickSortWithIndex(values.data(), 0, static_cast<int>(values.size()) - 1, index.data());
        EXPECT_EQ(values, c.sorted);
        EXPECT_EQ(index, c.index);
    }
}

TEST(QuickSortWithIndex, SortsOnlyTheGivenRange) {
    std::vector<double> values = {9, 5, 4, 3, 0};
    // Labels starting at 10 show that the index entries are moved along with the values and not
    // computed from positions: 5, 4, 3 with 11, 12, 13 become 3, 4, 5 with 13, 12, 11.
    std::vector<int> index = {10, 11, 12, 13, 14};
    QuickSortWithIndex(values.data(), 1, 3, index.data());
    EXPECT_EQ(values, (std::vector<double>{9, 3, 4, 5, 0}));
    EXPECT_EQ(index, (std::vector<int>{10, 13, 12, 11, 14}));
}

TEST(QuickSortWithIndex, LargeInputsKeepPairsTogether) {
    const int n = 20000;
    // Random, already sorted, reversed and all-equal inputs (the sorted ones are
    // the worst case of a last-element pivot).
    std::vector<std::vector<double>> inputs(4);
    unsigned state = 12345;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps around, so this fixed start gives the same inputs on every
        // run. Reducing to 1000 values over 20000 entries forces many duplicates, whose relative
        // order is not checked.
        state = state * 1103515245u + 12345u;
        inputs[0].push_back(static_cast<double>((state >> 8) % 1000));
        inputs[1].push_back(i);
        inputs[2].push_back(n - i);
        inputs[3].push_back(4.5);
    }
    for (const auto& original : inputs) {
        std::vector<double> values = original;
        std::vector<int> index(n);
        for (int i = 0; i < n; ++i) index[i] = i;
        QuickSortWithIndex(values.data(), 0, n - 1, index.data());
        ExpectSortedPermutation(original, values, index);
    }
}

TEST(SortedOrder, FillsOrderAndLeavesValues) {
    const std::vector<float> values = {5.0f, -1.0f, 2.5f};
    // The fill of -7 is no valid position, so an entry left unwritten would show up.
    std::vector<int> order(3, -7);
    SortedOrder(values.data(), order.data(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(values, (std::vector<float>{5.0f, -1.0f, 2.5f}));

    std::vector<int> untouched = {42};
    // A count of zero must write nothing, even to the first entry.
    SortedOrder(values.data(), untouched.data(), 0);
    EXPECT_EQ(untouched, (std::vector<int>{42}));
}

TEST(IndexValueLess, OrdersByValueOnly) {
    std::vector<std::pair<int, double>> pairs = {{0, 3.0}, {1, 1.0}, {2, 3.0}, {3, 1.0}, {4, 2.0}};
    // The stable sort keeps entries that compare equal in input order: value 1.0 gives 1 and 3,
    // then 2.0 gives 4, then 3.0 gives 0 and 2.
    std::stable_sort(pairs.begin(), pairs.end(), IndexValueLess);
    std::vector<int> indexes;
    for (const auto& p : pairs) indexes.push_back(p.first);
    EXPECT_EQ(indexes, (std::vector<int>{1, 3, 4, 0, 2}));
}

}  // namespace
