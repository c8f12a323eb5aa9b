// The Generator rows with their load area and region (and bus, unless parameter 18
// is 1). Readers pass the unit filter and sort.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "common/OleDateTime.h"
#include "engine/dbaccess/EngineRecordset.h"

class TQData;

class RstGenerator : public EngineRecordset {
public:
    explicit RstGenerator(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;
    // The data object whose parameter 18 selects the query; set before Open.
    void SetData(TQData* data) { m_data = data; }

    std::int32_t m_GeneratorKey = 0;
    std::string m_GeneratorName;
    std::int32_t m_BusID = 0;
    std::string m_GeneratorID;
    std::int32_t m_DevStatus = 0;
    std::string m_State;
    int m_GeneratorType = 0;
    OleDateTime m_CommissionDate;
    OleDateTime m_RetirementDate;
    bool m_ServiceStatus = false;
    float m_InitialDispatch = 0.0f;
    std::int32_t m_FuelID = 0;
    float m_MinimumDownTime = 0.0f;
    float m_MinimumUpTime = 0.0f;
    float m_StartupCost = 0.0f;
    bool m_MustRun = false;
    float m_FOR = 0.0f;
    int m_OutageDuration = 0;
    std::int32_t m_LoadAreaID = 0;
    float m_PSSEMaxCap = 0.0f;
    float m_PSSEMinCap = 0.0f;
    bool m_SaveToBinary = true;

private:
    TQData* m_data = nullptr;
};
