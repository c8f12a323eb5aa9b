/*
 * Binds a shape number to its source file and shape file names, in that column order.
 */
#include "engine/dbaccess/RstShape.h"

RstShape::RstShape(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 3;
}

std::string RstShape::GetDefaultSQL() const {
    return "[Shape]";
}

void RstShape::DoFieldExchange(FieldExchange& fx) {
    fx.Long("ShapeID", m_ShapeID);
    fx.Text("SourceShapeFile", m_SourceShapeFile);
    fx.Text("ShapeFile", m_ShapeFile);
}
