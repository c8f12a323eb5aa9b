/*
 * Binds the eighteen columns of the Region table. Many of them also appear in RstLoadArea, but the
 * order and some types differ, so the two lists cannot be swapped.
 */
#include "engine/dbaccess/RstRegion.h"

RstRegion::RstRegion(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 18;
}

std::string RstRegion::GetDefaultSQL() const {
    return "[Region]";
}

void RstRegion::DoFieldExchange(FieldExchange& fx) {
    fx.Long("RegionID", m_RegionID);
    fx.Text("RegionName", m_RegionName);
    fx.Single("CommitmentReserve", m_CommitmentReserve);
    fx.Single("BaseLoadPercent", m_BaseLoadPercent);
    fx.Single("GenerationPercent", m_GenerationPercent);
    fx.Single("MWReserve", m_MWReserve);
    fx.Bool("LargestOnLineUnit", m_LargestOnLineUnit);
    fx.Single("CapMultiplier", m_CapMultiplier);
    fx.Int("ReserveSelect", m_ReserveSelect);
    fx.Bool("EnforceReserve", m_EnforceReserve);
    fx.Bool("IfApplyUC", m_IfApplyUC);
    fx.Bool("IfApplyED", m_IfApplyED);
    // The pumped-storage queries keep only regions where this column is 0; here rows of both kinds
    // are read.
    fx.Bool("ExternalSys", m_ExternalSys);
    fx.Single("SpinPortion", m_SpinPortion);
    fx.Bool("ExtLossModeled", m_ExtLossModeled);
    fx.Long("ShapeAdderID", m_ShapeAdderID);
    fx.Single("ShapeAdderMultiplier", m_ShapeAdderMultiplier);
    fx.Bool("ShapeAdderFlag", m_ShapeAdderFlag);
}
