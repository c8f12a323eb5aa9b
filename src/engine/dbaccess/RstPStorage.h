// RstPStorage: The PumpedStorage rows of the in-service pumped-storage units that the unit filter admits (parameters 18 and 19), by GeneratorKey.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class TQData;

class RstPStorage : public EngineRecordset {
public:
    explicit RstPStorage(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;
    // The data object whose parameters 18 and 19 shape the default query.
    void SetData(TQData* data) { m_data = data; }

    std::int32_t m_GeneratorKey = 0;
    float m_CycleEfficiency = 0.0f;
    float m_PCap = 0.0f;
    float m_GCap = 0.0f;
    float m_WeeklyEnergy = 0.0f;
    float m_PCapMin = 0.0f;
    float m_GCapMin = 0.0f;
    float m_PumpingPrice = 0.0f;
    float m_GeneratingPrice = 200.0f;
    std::int32_t m_PlantID = 0;
    float m_ReserveContribution = 0.0f;

private:
    TQData* m_data = nullptr;
};
