#include "common/SortHelpers.h"

#include <utility>
#include <vector>

namespace {

// Partition around values[high] (the pivot), then sort the two sides. The
// smaller side is sorted by recursion and the larger one by the loop, which
// keeps the stack shallow on sorted input; the sides are disjoint, so the
// order in which they are sorted does not change the result.
template <typename T>
void QuickSort(T* values, int low, int high, int* index) {
    while (low < high) {
        const T pivot = values[high];
        int i = low - 1;
        int j = high;
        for (;;) {
            while (values[++i] < pivot) {
            }
            while (--j >= low && values[j] > pivot) {
            }
            if (i >= j) break;
            std::swap(values[i], values[j]);
            std::swap(index[i], index[j]);
        }
        std::swap(values[i], values[high]);
        std::swap(index[i], index[high]);
        if (i - low < high - i) {
            QuickSort(values, low, i - 1, index);
            low = i + 1;
        } else {
            QuickSort(values, i + 1, high, index);
            high = i - 1;
        }
    }
}

}  // namespace

void QuickSortWithIndex(float* values, int low, int high, int* index) {
    QuickSort(values, low, high, index);
}

void QuickSortWithIndex(double* values, int low, int high, int* index) {
    QuickSort(values, low, high, index);
}

void SortedOrder(const float* values, int* order, int count) {
    if (count <= 0) return;
    std::vector<float> copy(values, values + count);
    for (int i = 0; i < count; ++i) order[i] = i;
    QuickSortWithIndex(copy.data(), 0, count - 1, order);
}
