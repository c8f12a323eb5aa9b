/*
 * Reads the general data of generating units. The data object given through SetData decides
 * whether the query joins Bus, so it has to be set before the query text is built. DoFieldExchange
 * then binds the 22 columns and replaces negative dates on a fetch.
 */
#include "engine/dbaccess/RstGenerator.h"

#include "engine/core/TQData.h"

RstGenerator::RstGenerator(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 22;
}

std::string RstGenerator::GetDefaultSQL() const {
    // Without a data object the Bus join stays in, and so it does for a setting other than 1.
    const bool anyBusType = m_data != nullptr && m_data->TQControl.m_noBusTypeFilter == 1;
    // The column list names nothing from Bus, so both forms of the query return the same 22
    // columns and share one DoFieldExchange.
    std::string sql = "SELECT Generator.GeneratorKey, Generator.GeneratorName, Generator.BusID, Generator.GeneratorID, Generator.DevStatus, Generator.State, Generator.GeneratorType, Generator.CommissionDate, Generator.RetirementDate, Generator.ServiceStatus, Generator.InitialDispatch, Generator.FuelID, Generator.MinimumDownTime, Generator.MinimumUpTime, Generator.StartupCost, Generator.MustRun, Generator.FOR, Generator.OutageDuration, Generator.LoadAreaID, Generator.PSSEMaxCap, Generator.PSSEMinCap, Generator.SaveToBinary FROM ";
    // The join to Bus drops units whose BusID has no Bus row. A reader's filter may name Bus
    // columns just in the joined form; in the short form Bus is not part of the query.
    if (anyBusType)
        sql += "(Generator INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID)";
    else
        sql += "((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID)";
    // Ends after the FROM clause, with no WHERE or ORDER BY, which leaves room for the reader's
    // filter and sort.
    return sql;
}

void RstGenerator::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Text("GeneratorName", m_GeneratorName);
    fx.Long("BusID", m_BusID);
    fx.Text("GeneratorID", m_GeneratorID);
    fx.Long("DevStatus", m_DevStatus);
    fx.Text("State", m_State);
    fx.Int("GeneratorType", m_GeneratorType);
    fx.Date("CommissionDate", m_CommissionDate);
    fx.Date("RetirementDate", m_RetirementDate);
    fx.Bool("ServiceStatus", m_ServiceStatus);
    fx.Single("InitialDispatch", m_InitialDispatch);
    fx.Long("FuelID", m_FuelID);
    fx.Single("MinimumDownTime", m_MinimumDownTime);
    fx.Single("MinimumUpTime", m_MinimumUpTime);
    fx.Single("StartupCost", m_StartupCost);
    fx.Bool("MustRun", m_MustRun);
    fx.Single("FOR", m_FOR);
    fx.Int("OutageDuration", m_OutageDuration);
    fx.Long("LoadAreaID", m_LoadAreaID);
    fx.Single("PSSEMaxCap", m_PSSEMaxCap);
    fx.Single("PSSEMinCap", m_PSSEMinCap);
    fx.Bool("SaveToBinary", m_SaveToBinary);
    // Dates before 1899-12-30 read as the zero date.
    if (fx.IsFetch()) {
        // Runs after both dates are bound. A value of -1, which is 1899-12-29, is replaced, while
        // 0 and later dates are kept.
        if (m_CommissionDate.Value() < 0) m_CommissionDate = OleDateTime();
        if (m_RetirementDate.Value() < 0) m_RetirementDate = OleDateTime();
    }
}
