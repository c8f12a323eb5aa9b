/*
 * Maps branch rows onto members, after a query that looks up both end buses. The constructor's
 * field count, the select list and the bindings agree on 35 columns in the same order. Adding or
 * removing a column means changing all three, together with the member in the class.
 */
#include "engine/dbaccess/RstBranch.h"

RstBranch::RstBranch(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 35;
}

std::string RstBranch::GetDefaultSQL() const {
    // Bus is joined twice: plain Bus is the row for FromBus and the alias Bus_1 the row for ToBus.
    // Both must exist and have Type 3 or less, so a branch from a Type 1 bus to a Type 4 bus is
    // dropped, as is one whose end matches no bus. Branch.Status is selected but not filtered.
    return "SELECT Branch.BranchID, Branch.FromBus, Branch.ToBus, Branch.CKT, Branch.R, Branch.X, Branch.B, Branch.RateA, Branch.RateB, Branch.RateC, Branch.Ratio, Branch.Angle, Branch.Status, Branch.Length, Branch.GI, Branch.BI, Branch.GJ, Branch.BJ, Branch.LineFlowMonitored, Branch.LineFlowRecorded, Branch.PhaseShiftUB, Branch.PhaseShiftLB, Branch.PhaseShiftMWUB, Branch.PhaseShiftMWLB, Branch.DCLineNumber, Branch.BusIDofRectifier, Branch.BusIDofInverter, Branch.DCLineMWLevel, Branch.TariffFrom, Branch.TariffTo, Branch.Penalty, Branch.Cost, Branch.DerateA, Branch.DerateB, Branch.DerateC FROM Bus AS Bus_1 INNER JOIN (Bus INNER JOIN Branch ON Bus.BusID = Branch.FromBus) ON Bus_1.BusID = Branch.ToBus WHERE (Bus.Type <= 3 AND Bus_1.Type <= 3) ORDER BY Branch.BranchID";
}

void RstBranch::DoFieldExchange(FieldExchange& fx) {
    fx.Long("BranchID", m_BranchID);
    fx.Long("FromBus", m_FromBus);
    fx.Long("ToBus", m_ToBus);
    fx.Text("CKT", m_CKT);
    fx.Single("R", m_R);
    fx.Single("X", m_X);
    fx.Single("B", m_B);
    fx.Single("RateA", m_RateA);
    fx.Single("RateB", m_RateB);
    fx.Single("RateC", m_RateC);
    fx.Single("Ratio", m_Ratio);
    fx.Single("Angle", m_Angle);
    fx.Bool("Status", m_Status);
    fx.Single("Length", m_Length);
    fx.Single("GI", m_GI);
    fx.Single("BI", m_BI);
    fx.Single("GJ", m_GJ);
    fx.Single("BJ", m_BJ);
    fx.Bool("LineFlowMonitored", m_LineFlowMonitored);
    fx.Bool("LineFlowRecorded", m_LineFlowRecorded);
    fx.Single("PhaseShiftUB", m_PhaseShiftUB);
    fx.Single("PhaseShiftLB", m_PhaseShiftLB);
    fx.Single("PhaseShiftMWUB", m_PhaseShiftMWUB);
    fx.Single("PhaseShiftMWLB", m_PhaseShiftMWLB);
    // Bound with Int to a plain int member, unlike the bus keys after it, which use Long and
    // 32-bit members.
    fx.Int("DCLineNumber", m_DCLineNumber);
    fx.Long("BusIDofRectifier", m_BusIDofRectifier);
    fx.Long("BusIDofInverter", m_BusIDofInverter);
    fx.Single("DCLineMWLevel", m_DCLineMWLevel);
    fx.Single("TariffFrom", m_TariffFrom);
    fx.Single("TariffTo", m_TariffTo);
    fx.Single("Penalty", m_Penalty);
    fx.Single("Cost", m_Cost);
    fx.Single("DerateA", m_DerateA);
    fx.Single("DerateB", m_DerateB);
    fx.Single("DerateC", m_DerateC);
}
