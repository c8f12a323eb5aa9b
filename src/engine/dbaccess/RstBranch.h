// The branches whose two end buses are in service (Type 3 or less), by BranchID.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// Holds the current branch row in plain public members, which DoFieldExchange binds to the columns
// of the default query. Besides the electrical data, a row carries ratings, phase-shift limits, DC
// line data, tariffs and derates. Branches that are switched out also arrive, so callers have to
// look at m_Status themselves.
class RstBranch : public EngineRecordset {
public:
    explicit RstBranch(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_BranchID = 0;
    std::int32_t m_FromBus = 0;
    std::int32_t m_ToBus = 0;
    std::string m_CKT;
    float m_R = 0.0f;
    float m_X = 0.0f;
    float m_B = 0.0f;
    float m_RateA = 0.0f;
    float m_RateB = 0.0f;
    float m_RateC = 0.0f;
    float m_Ratio = 0.0f;
    float m_Angle = 0.0f;
    bool m_Status = false;
    float m_Length = 0.0f;
    float m_GI = 0.0f;
    float m_BI = 0.0f;
    float m_GJ = 0.0f;
    float m_BJ = 0.0f;
    bool m_LineFlowMonitored = false;
    bool m_LineFlowRecorded = false;
    float m_PhaseShiftUB = 0.0f;
    float m_PhaseShiftLB = 0.0f;
    float m_PhaseShiftMWUB = 0.0f;
    float m_PhaseShiftMWLB = 0.0f;
    int m_DCLineNumber = 0;
    std::int32_t m_BusIDofRectifier = 0;
    std::int32_t m_BusIDofInverter = 0;
    float m_DCLineMWLevel = 0.0f;
    float m_TariffFrom = 0.0f;
    float m_TariffTo = 0.0f;
    float m_Penalty = 0.0f;
    float m_Cost = 0.0f;
    // The three derates start at 1, while the other numeric members start at 0.
    float m_DerateA = 1.0f;
    float m_DerateB = 1.0f;
    float m_DerateC = 1.0f;
};
