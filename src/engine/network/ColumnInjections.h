// The injection patterns of the shift-factor columns: the right-hand sides
// that the base build solves with the B matrix and that the hourly refresh
// updates for the branches that differ. One definition serves both.
#pragma once

#include <functional>
#include <utility>
#include <vector>

struct Branch;
struct NetworkBusLoad;
struct NetworkData;

// (bus index, value) pairs; a bus may appear more than once (values add).
using InjectionPattern = std::vector<std::pair<int, double>>;

// Distributed reference buses take the withdrawal (loss model on and
// parameter 403 on).
bool UseDistributedReference(const NetworkData& net);

// Withdrawal of island `islandId`'s distributed reference buses: -weight /
// (sum of the island's weights) each; empty when the island has none.
InjectionPattern IslandWithdrawal(const NetworkData& net, int islandId);

// A DC line's or phase shifter's column: `fromValue` at the branch's from-bus
// and its negative at the to-bus, 0 at a reference bus.
InjectionPattern BranchEndsPattern(const NetworkData& net, const Branch& br, double fromValue);

// Load area `area`'s column, per bus (`rhs`, one value per bus): its bus loads
// in the island holding most of its positive loads, weighted by `loadOf` less
// the non-interruptible adder and normalised by their total (a reference bus
// keeps its weight in the total but takes no injection unless parameter 403
// is on); an area whose loads weigh nothing spreads evenly over its buses.
// `island` receives the chosen island position. Returns 0 for load weights,
// 1 for the even spread, -1 for an area without buses (no injection).
int AreaColumnWeights(const NetworkData& net, int area, const std::function<double(const NetworkBusLoad&)>& loadOf,
                      std::vector<double>& rhs, int& island);

// The pattern of an area's column from its weights: the buses with a value,
// then the distributed withdrawal of the chosen island when it applies.
InjectionPattern AreaColumnPattern(const NetworkData& net, const std::vector<double>& rhs, int island);
