/*
 * Maps the settings of combined areas and regions onto members. The members of a combination are
 * not here: RstCombinedAreaRegionDefinition lists them under the same CombinedAreaRegionID.
 */
#include "engine/dbaccess/RstCombinedAreaRegion.h"

RstCombinedAreaRegion::RstCombinedAreaRegion(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 15;
}

std::string RstCombinedAreaRegion::GetDefaultSQL() const {
    // A table name instead of a SELECT, so no order is asked for and rows with EnforceReserve,
    // IfApplyUC or IfApplyED off are not filtered out.
    return "[CombinedAreaRegion]";
}

void RstCombinedAreaRegion::DoFieldExchange(FieldExchange& fx) {
    fx.Long("CombinedAreaRegionID", m_CombinedAreaRegionID);
    fx.Text("Name", m_Name);
    fx.Single("CommitmentReserve", m_CommitmentReserve);
    fx.Single("BaseLoadPercent", m_BaseLoadPercent);
    fx.Single("GenerationPercent", m_GenerationPercent);
    fx.Single("MWReserve", m_MWReserve);
    fx.Bool("EnforceReserve", m_EnforceReserve);
    fx.Bool("IfApplyUC", m_IfApplyUC);
    fx.Bool("IfApplyED", m_IfApplyED);
    fx.Single("SpinPortion", m_SpinPortion);
    fx.Bool("LargestOnLineUnit", m_LargestOnLineUnit);
    fx.Single("CapMultiplier", m_CapMultiplier);
    fx.Long("ShapeAdderID", m_ShapeAdderID);
    fx.Single("ShapeAdderMultiplier", m_ShapeAdderMultiplier);
    fx.Bool("ShapeAdderFlag", m_ShapeAdderFlag);
}
