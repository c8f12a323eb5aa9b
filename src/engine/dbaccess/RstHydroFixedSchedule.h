// RstHydroFixedSchedule: The fixed hourly values of hydro curves (HydroFixedSchedule).
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

// One dated value of one curve. OleDateTime is available here through EngineRecordset.h.
class RstHydroFixedSchedule : public EngineRecordset {
public:
    explicit RstHydroFixedSchedule(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_CurveID = 0;
    // Kept as read; the 1899 floor of the fuel price recordsets is not applied.
    int m_Year = 0;
    OleDateTime m_Date_Time;
    float m_Value1 = 0.0f;
};
