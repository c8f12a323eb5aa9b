// The maintenance, expansion and retirement windows of in-service branches.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "common/OleDateTime.h"
#include "engine/dbaccess/EngineRecordset.h"

class RstBranchMER : public EngineRecordset {
public:
    explicit RstBranchMER(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_BranchID = 0;
    std::int32_t m_Mode = 0;
    OleDateTime m_Date1;
    std::int32_t m_Hour1 = 0;
    OleDateTime m_Date2;
    std::int32_t m_Hour2 = 0;
};
