// RstHourly: The HourlyResource rows of the in-service hourly resource units that the unit filter admits (parameters 18 and 19), by GeneratorKey.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class TQData;

class RstHourly : public EngineRecordset {
public:
    explicit RstHourly(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;
    // The data object whose parameters 18 and 19 shape the default query.
    void SetData(TQData* data) { m_data = data; }

    std::int32_t m_GeneratorKey = 0;
    float m_CommitmentMultiplier = 0.0f;
    std::int32_t m_CommitmentShapeID = 0;
    float m_DispatchMultiplier = 0.0f;
    std::int32_t m_DispatchShapeID = 0;
    float m_CommitmentVariation = 0.0f;
    int m_CommitmentPdf = 0;
    float m_DispatchVariation = 0.0f;
    int m_DispatchPdf = 0;
    float m_Capacity = 0.0f;
    bool m_Spillage = true;
    std::int32_t m_Type = 1;

private:
    TQData* m_data = nullptr;
};
