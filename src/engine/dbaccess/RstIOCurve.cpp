/*
 * Reads the capacity and heat-rate blocks of generating units together with their commitment, ramp
 * and reserve settings. The query joins the unit to its bus, load area and region but sets no
 * condition, and the exchange binds the 27 selected columns to separate members.
 */
#include "engine/dbaccess/RstIOCurve.h"

RstIOCurve::RstIOCurve(tq::db::Connection& database) : EngineRecordset(database) {
    // Five leading columns, six IncCap and IncHR pairs and ten further settings: 5 + 12 + 10 = 27.
    m_nFields = 27;
}

std::string RstIOCurve::GetDefaultSQL() const {
    // The joined tables supply no columns, but they let a reader's filter name Generator, Bus and
    // Region fields. Being inner joins, they also drop curves whose unit lacks one of those rows.
    return "SELECT IOCurve.GeneratorKey, IOCurve.NumBlock, IOCurve.IOCurveTemplateID, IOCurve.MinCap, IOCurve.MinInput, IOCurve.IncCap2, IOCurve.IncHR2, IOCurve.IncCap3, IOCurve.IncHR3, IOCurve.IncCap4, IOCurve.IncHR4, IOCurve.IncCap5, IOCurve.IncHR5, IOCurve.IncCap6, IOCurve.IncHR6, IOCurve.IncCap7, IOCurve.IncHR7, IOCurve.SummerCapMultiplier, IOCurve.CommitmentType, IOCurve.[Estimated CF], IOCurve.UseBid, IOCurve.STCAP, IOCurve.RampRate, IOCurve.RampDownRate, IOCurve.QuickStart, IOCurve.SpinMW, IOCurve.ReserveTypeProvided FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN IOCurve ON Generator.GeneratorKey = IOCurve.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID";
}

void RstIOCurve::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Int("NumBlock", m_NumBlock);
    fx.Long("IOCurveTemplateID", m_IOCurveTemplateID);
    fx.Single("MinCap", m_MinCap);
    fx.Single("MinInput", m_MinInput);
    fx.Single("IncCap2", m_IncCap2);
    fx.Single("IncHR2", m_IncHR2);
    fx.Single("IncCap3", m_IncCap3);
    fx.Single("IncHR3", m_IncHR3);
    fx.Single("IncCap4", m_IncCap4);
    fx.Single("IncHR4", m_IncHR4);
    fx.Single("IncCap5", m_IncCap5);
    fx.Single("IncHR5", m_IncHR5);
    fx.Single("IncCap6", m_IncCap6);
    fx.Single("IncHR6", m_IncHR6);
    fx.Single("IncCap7", m_IncCap7);
    fx.Single("IncHR7", m_IncHR7);
    fx.Single("SummerCapMultiplier", m_SummerCapMultiplier);
    fx.Int("CommitmentType", m_CommitmentType);
    // The column name contains a space, so the SELECT needs brackets around it, while the name
    // given here has none.
    fx.Single("Estimated CF", m_EstimatedCF);
    fx.Bool("UseBid", m_UseBid);
    fx.Int("STCAP", m_STCAP);
    fx.Int("RampRate", m_RampRate);
    fx.Single("RampDownRate", m_RampDownRate);
    fx.Bool("QuickStart", m_QuickStart);
    fx.Int("SpinMW", m_SpinMW);
    fx.Long("ReserveTypeProvided", m_ReserveTypeProvided);
}
