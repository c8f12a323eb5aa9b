// The tie-break sort of SortIndicesWithTieBreak (DispatchLP.h) from a likely
// order: `likely`, a permutation of the positions of `values` (such as the
// order the same values took an hour or a pass before), is where an
// insertion sort starts. The result is the same whatever `likely` holds;
// a null, short or scrambled one only makes the sort take the longer way.
#pragma once

#include <vector>

void SortIndicesWithTieBreakFrom(std::vector<double>& values, std::vector<int>& indices, int n,
                                 const std::vector<int>* likely);
