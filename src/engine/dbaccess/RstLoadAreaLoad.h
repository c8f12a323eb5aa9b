// The rows of table LoadAreaLoad: the load file of each load area and year.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstLoadAreaLoad : public EngineRecordset {
public:
    explicit RstLoadAreaLoad(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_LoadAreaID = 0;
    int m_Year = 0;
    std::string m_SourceLoadFiles;
    std::string m_LoadFile;
};
