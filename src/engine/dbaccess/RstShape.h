// The rows of table Shape. Its reader opens it with "Select * FROM Shape ORDER
// BY ShapeID", so the fields take the first three columns of the table by
// position.
// Members are named m_<column> after the bound columns.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dbaccess/EngineRecordset.h"

class RstShape : public EngineRecordset {
public:
    explicit RstShape(tq::db::Connection& database);

    std::string GetDefaultSQL() const override;
    void DoFieldExchange(FieldExchange& fx) override;

    std::int32_t m_ShapeID = 0;
    std::string m_SourceShapeFile;
    std::string m_ShapeFile;
};
