// The other subsystems as the hourly tests see them: every call succeeds and
// the commitment status lines are counted.
#pragma once

#include "engine/elements/hourly/HourlyCallees.h"

class FakeCallees : public HourlyCallees {
public:
    int UsePeakASData(TQData&, bool) override { return 0; }
    int CalcASRequirement(TQData&) override { return 0; }
    int ConstructCommitmentOrder(TQData&) override { return 0; }
    int InitializeCommitStatus(TQData&) override { return 0; }
    int ApplyConditionalConstraints(TQData&) override { return 0; }
    int WriteCommitmentRecord(TQData&) override {
        ++m_commitLines;
        return 0;
    }
    int CalcIslandNetExport(TQData&) override { return 0; }
    int CalcDeliveryFactor(TQData&) override { return 0; }
    int RebuildDerivedRows(TQData&) override { return 0; }
    int m_commitLines = 0;
};
