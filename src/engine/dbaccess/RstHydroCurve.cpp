/*
 * Reads the id, name and file text of the hydro curves, with a bracketed table name in place of a
 * full SELECT statement.
 */
#include "engine/dbaccess/RstHydroCurve.h"

RstHydroCurve::RstHydroCurve(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 3;
}

std::string RstHydroCurve::GetDefaultSQL() const {
    return "[HydroCurve]";
}

void RstHydroCurve::DoFieldExchange(FieldExchange& fx) {
    fx.Long("CurveID", m_CurveID);
    fx.Text("CurveName", m_CurveName);
    fx.Text("CurveFile", m_CurveFile);
}
