/*
 * Reads the maintenance windows of generators and evens out very early dates as rows arrive. The
 * exchange first moves the six columns and then corrects the two dates, since the correction needs
 * the fetched values.
 */
#include "engine/dbaccess/RstMaintenanceSchedule.h"

RstMaintenanceSchedule::RstMaintenanceSchedule(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 6;
}

std::string RstMaintenanceSchedule::GetDefaultSQL() const {
    // Bus, LoadArea and Region supply no columns, but the inner joins drop windows of generators
    // that lack a matching row in them.
    return "SELECT GenMaint.GeneratorKey, GenMaint.MaintStart, GenMaint.MaintEnd, GenMaint.DeratedCap, GenMaint.MaintStartHour, GenMaint.MaintEndHour FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN GenMaint ON Generator.GeneratorKey = GenMaint.GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID";
}

void RstMaintenanceSchedule::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Date("MaintStart", m_MaintStart);
    fx.Date("MaintEnd", m_MaintEnd);
    fx.Single("DeratedCap", m_DeratedCap);
    fx.Long("MaintStartHour", m_MaintStartHour);
    fx.Long("MaintEndHour", m_MaintEndHour);
    // Dates before 1899-12-30 read as the zero date.
    if (fx.IsFetch()) {
        // A stored 1899-12-29 has the value -1 and is replaced; 1899-12-30 is 0 and stays.
        if (m_MaintStart.Value() < 0) m_MaintStart = OleDateTime();
        if (m_MaintEnd.Value() < 0) m_MaintEnd = OleDateTime();
    }
}
