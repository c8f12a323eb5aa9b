// A two-day case on a small network with every kind of monitored element,
// for the tests that run the engine and read its files through the views.
#pragma once

#include <string>

#include "engine/fixtures/CaseBuilder.h"

namespace tq::app::testing {

// Buses 1 (swing), 2 and 3; lines 1 (1-2), 2 (2-3), 3 (1-3); the shifter 4
// (1-3 "2", +-30 degrees) and the DC line 5 (2-3 "DC1", 50 MW). Interface IF1 is
// everything bus 1 sends out (lines 1, 3 and the shifter), +-130 MW: the
// cheap unit at bus 1 would send 150 MW, so the limit binds with a price
// that no shift of flow between the paths can relieve. Nomogram NG1 holds
// IF1 under 250 MW, contingency C1 takes line 3 out and watches line 2
// (250 MW) and IF1 (300 MW).
inline void BuildNetworkCase(CaseBuilder& c, bool monteCarlo) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/2/2020");
    c.AddBus(3, 1);
    c.AddBranch(2, 2, 3, 0.02);
    c.AddBranch(3, 1, 3, 0.02);
    c.AddBranch(4, 1, 3, 0.05, "2");
    c.AddBranch(5, 2, 3, 0.01, "DC1");  // longer than the files' two characters
    c.Exec("UPDATE Branch SET PhaseShiftLB = -30, PhaseShiftUB = 30 WHERE BranchID = 4");
    c.Exec("UPDATE Branch SET DCLineNumber = 1, DCLineMWLevel = 50, Angle = 1 WHERE BranchID = 5");
    c.AddBusLoad(2, "1", 60);
    c.AddBusLoad(3, "1", 40);
    // 220 MW of load: above the units' 150 MW of minimum output, so prices
    // come from the dispatch and the interface's limit has a price.
    c.Exec("DELETE FROM LoadAreaLoad");
    c.AddLoadFile(1, "A1_220", 220, 2020);
    // G11 (bus 2) costs more than G10 (bus 1) by the megawatt-hour, so a
    // limit on what bus 1 sends out has a price.
    c.Exec("UPDATE IOCurve SET IncHR2 = 12, IncHR3 = 12 WHERE GeneratorKey = 11");
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    c.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) "
           "VALUES (1, 'IF1', -1, 1000, -1, -1)");
    c.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (1, 1, -1, 1), "
           "(1, 3, -1, 1), (1, 4, -1, 1)");
    for (const char* mode : {"MAX", "MIN"}) {
        const int v = std::string(mode) == "MAX" ? 130 : -130;
        c.Exec("INSERT INTO InterfaceLimitMonthly (InterfaceID, [Year], Mode, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, "
               "V11, V12) VALUES (1, 2020, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {mode, v, v, v, v, v, v, v, v, v, v, v, v});
    }
    c.Exec("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'NG1', 250, 250, -1, 1000, "
           "1000)");
    c.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 1, 'IF1', 1)");
    c.Exec("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) VALUES (1, 'C1', -1, -1, -1, 0)");
    c.Exec("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) VALUES (1, 3, 2, '')");
    c.Exec("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (1, 2, 250, 1), "
           "(1, 1, 300, 2)");
    if (monteCarlo) {
        c.SetParameter(21, "1");
        c.SetParameter(22, "3");
        c.SetParameter(23, "0");
        c.SetParameter(24, "100");
    }
}

}  // namespace tq::app::testing
