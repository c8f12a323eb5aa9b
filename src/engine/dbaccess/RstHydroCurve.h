// RstHydroCurve: The hydro curves (HydroCurve); its reader opens it ordered by CurveID.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstHydroCurve : public EngineRecordset {
public:
    explicit RstHydroCurve(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_CurveID = 0;
    std::string m_CurveName;
    std::string m_CurveFile;
};
