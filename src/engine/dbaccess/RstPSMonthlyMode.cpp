/*
 * Reads one mode number per month for pumped-storage units, one row per generator and year. The
 * joins and filter match those of RstPSHourlyCap, so both recordsets select from the same set of
 * generators.
 */
#include "engine/dbaccess/RstPSMonthlyMode.h"

RstPSMonthlyMode::RstPSMonthlyMode(tq::db::Connection& database) : EngineRecordset(database) {
    m_nFields = 14;
}

std::string RstPSMonthlyMode::GetDefaultSQL() const {
    // Only GeneratorKey is sorted, so a reader must not rely on the years of one generator
    // arriving in sequence.
    return "SELECT [PS Option2 Monthly Mode].GeneratorKey, [PS Option2 Monthly Mode].Year, [PS Option2 Monthly Mode].[Jan], [PS Option2 Monthly Mode].[Feb], [PS Option2 Monthly Mode].[Mar], [PS Option2 Monthly Mode].[Apr], [PS Option2 Monthly Mode].[May], [PS Option2 Monthly Mode].[June], [PS Option2 Monthly Mode].[July], [PS Option2 Monthly Mode].[Aug], [PS Option2 Monthly Mode].[Sept], [PS Option2 Monthly Mode].[Oct], [PS Option2 Monthly Mode].[Nov], [PS Option2 Monthly Mode].[Dec] FROM ((Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID) INNER JOIN [PS Option2 Monthly Mode] ON Generator.GeneratorKey = [PS Option2 Monthly Mode].GeneratorKey) INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE (Bus.Type <= 3 AND Region.ExternalSys = 0 AND Generator.GeneratorType = 3 AND Generator.ServiceStatus <> 0) ORDER BY [PS Option2 Monthly Mode].GeneratorKey";
}

void RstPSMonthlyMode::DoFieldExchange(FieldExchange& fx) {
    fx.Long("GeneratorKey", m_GeneratorKey);
    fx.Long("Year", m_Year);
    fx.Long("Jan", m_Jan);
    fx.Long("Feb", m_Feb);
    fx.Long("Mar", m_Mar);
    fx.Long("Apr", m_Apr);
    fx.Long("May", m_May);
    // The month names follow the selected columns, which mix three-letter forms with June, July
    // and Sept; the spelling has to match in the query and here.
    fx.Long("June", m_June);
    fx.Long("July", m_July);
    fx.Long("Aug", m_Aug);
    fx.Long("Sept", m_Sept);
    fx.Long("Oct", m_Oct);
    fx.Long("Nov", m_Nov);
    fx.Long("Dec", m_Dec);
}
