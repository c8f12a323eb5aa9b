// Sorting with a companion index array.
#pragma once

#include <utility>

// Sorts values[low..high] ascending in place; every exchange of two values
// exchanges the index entries at the same two positions. Equal keys may change
// their relative order. Nothing happens when low >= high.
void QuickSortWithIndex(float* values, int low, int high, int* index);
void QuickSortWithIndex(double* values, int low, int high, int* index);

// Fills order[0..count-1] with the positions of values[0..count-1] in
// ascending value order; the values are not changed. A count of 0 or less
// leaves order untouched.
void SortedOrder(const float* values, int* order, int count);

// The ordering of (index, value) pairs by value alone, for stable sorts.
inline bool IndexValueLess(const std::pair<int, double>& a, const std::pair<int, double>& b) {
    return a.second < b.second;
}
