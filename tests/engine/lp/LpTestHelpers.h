// Small helpers for the LP layer tests: a started context with item buffers,
// items sent straight away, and reads that fail the test when the call fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/lp/XA.h"

struct LpItem {
  std::string row;
  std::string column;
  double value;
};

// Starts `lp` with buffers of `capacity` items and the dispatch settings.
inline void StartContext(XALP& lp, int capacity = 10000, bool maximize = false) {
  lp.MaxNumItemToAdd = capacity;
  lp.AllocateColNameList();
  lp.AllocateRowNameList();
  lp.AllocateCoeffList();
  ASSERT_EQ(XAINIT(lp, 50000), 0);
  ASSERT_EQ(XACLP(lp, XACommand::Mute(true)), 0);
  ASSERT_EQ(XACLP(lp, XACommand::Eliminate(false)), 0);
  ASSERT_EQ(XACLP(lp, XACommand::PrimalTolerance(1e-10)), 0);
  ASSERT_EQ(XACLP(lp, XACommand::DualTolerance(1e-9)), 0);
  if (maximize) {
    ASSERT_EQ(XACLP(lp, XACommand::Maximize(true)), 0);
  }
}

// Appends the items and sends what is buffered.
inline short Send(XALP& lp, const std::vector<LpItem>& items) {
  for (const auto& it : items) lp.AppendItem(it.row, it.column, it.value);
  const short rc = XARCCM(lp, lp.NumItems);
  if (rc == 0) lp.NumItems = 0;
  return rc;
}

inline void Open(XALP& lp) {
  ASSERT_EQ(XARCCI(lp, 0, 100, 100, 1000), 0);
  lp.NumItems = 0;
  lp.TotNumItems = 0;
}

struct SolveResult {
  short call = -1;
  short modelStatus = 0;
  short solutionStatus = 0;
};

inline SolveResult Solve(XALP& lp) {
  SolveResult r;
  r.call = XASOLV(lp, &r.modelStatus, &r.solutionStatus);
  return r;
}

inline double Act(XALP& lp, std::string_view name) {
  double v = -12345;
  EXPECT_EQ(XAACTC(lp, name, &v), 0) << name << ": " << XALastMessage(lp);
  return v;
}

inline double Dual(XALP& lp, std::string_view name) {
  double v = -12345;
  EXPECT_EQ(XADUALC(lp, name, &v), 0) << name << ": " << XALastMessage(lp);
  return v;
}
