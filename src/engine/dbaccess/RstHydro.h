// RstHydro: The Hydro rows of the in-service hydro units that the unit filter admits (parameters 18 and 19), by GeneratorKey.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class TQData;

class RstHydro : public EngineRecordset {
public:
    explicit RstHydro(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;
    // The data object whose parameters 18 and 19 shape the default query.
    void SetData(TQData* data) { m_data = data; }

    std::int32_t m_GeneratorKey = 0;
    std::int32_t m_CurveID = 0;
    std::int32_t m_ScheduleMode = 1;
    float m_Multiplier = 1.0f;
    float m_Capacity = 0.0f;
    bool m_Spillage = true;
    float m_RampUpRate = 0.0f;
    float m_RampDownRate = 0.0f;
    float m_ReserveContribution = 0.0f;

private:
    TQData* m_data = nullptr;
};
