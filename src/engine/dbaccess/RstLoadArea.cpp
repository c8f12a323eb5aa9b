/*
 * Binds the LoadArea table to a recordset that holds one row in its members. The constructor
 * states the number of bound fields, the default source names the table, and the exchange links
 * each column to its member. These three have to change together when a column is added or
 * removed.
 */
#include "engine/dbaccess/RstLoadArea.h"

RstLoadArea::RstLoadArea(tq::db::Connection& database) : EngineRecordset(database) {
    // Equals the number of exchange calls in DoFieldExchange, 26.
    m_nFields = 26;
}

std::string RstLoadArea::GetDefaultSQL() const {
    // A bare table name in place of a SELECT, so no filter or sort order is set here.
    return "[LoadArea]";
}

void RstLoadArea::DoFieldExchange(FieldExchange& fx) {
    fx.Long("LoadAreaID", m_LoadAreaID);
    fx.Text("LoadAreaName", m_LoadAreaName);
    fx.Single("CommitmentReserve", m_CommitmentReserve);
    fx.Long("RegionID", m_RegionID);
    fx.Single("BaseLoadPercent", m_BaseLoadPercent);
    fx.Single("GenerationPercent", m_GenerationPercent);
    fx.Single("MWReserve", m_MWReserve);
    fx.Bool("LargestOnLineUnit", m_LargestOnLineUnit);
    fx.Single("CapMultiplier", m_CapMultiplier);
    fx.Long("ReserveGroupID", m_ReserveGroupID);
    fx.Bool("EnforceReserve", m_EnforceReserve);
    fx.Bool("IfApplyUC", m_IfApplyUC);
    fx.Bool("IfApplyED", m_IfApplyED);
    fx.Single("SpinPortion", m_SpinPortion);
    fx.Single("MCVariation", m_MCVariation);
    fx.Single("MCPercentile", m_MCPercentile);
    fx.Int("MCDistribution", m_MCDistribution);
    fx.Single("Cost_LB", m_Cost_LB);
    fx.Single("Cost_UB", m_Cost_UB);
    fx.Long("Cost_Blocks", m_Cost_Blocks);
    fx.Single("BaseLoadMW", m_BaseLoadMW);
    fx.Single("LoadProfileScalar", m_LoadProfileScalar);
    fx.Single("LossPercentage", m_LossPercentage);
    fx.Long("ShapeAdderID", m_ShapeAdderID);
    fx.Single("ShapeAdderMultiplier", m_ShapeAdderMultiplier);
    fx.Bool("ShapeAdderFlag", m_ShapeAdderFlag);
}
