/*
 * Supplies the two pieces that ReadUnitBaseRows combines: the filter text set before the recordset
 * opens, then the copy made for each row. The copy also derives positions from tables in TQData,
 * so load areas, their region positions and buses must be loaded first.
 */
#include "engine/readers/UnitBaseStep.h"

std::string UnitKindFilter(const TQData& data, int generatorType) {
    std::string filter;
    if (data.TQControl.m_noBusTypeFilter != 1) filter = "Bus.Type <= 3 AND ";
    filter += "Region.ExternalSys = 0 AND Generator.GeneratorType = " + std::to_string(generatorType) +
              " AND Generator.ServiceStatus <> 0 AND Generator.DevStatus <= " +
              std::to_string(data.TQControl.m_devStatusLimit);
    return filter;
}

void CopyGeneratorRow(const RstGenerator& row, const TQData& data, Generator& unit) {
    unit.GeneratorKey = row.m_GeneratorKey;
    unit.GeneratorName = row.m_GeneratorName;
    unit.BusID = row.m_BusID;
    unit.GeneratorID = row.m_GeneratorID;
    unit.GeneratorType = row.m_GeneratorType;
    unit.CommissionDate = row.m_CommissionDate;
    unit.RetirementDate = row.m_RetirementDate;
    unit.InitialDispatch = row.m_InitialDispatch;
    unit.LoadAreaID = row.m_LoadAreaID;
    unit.MaxCap = row.m_PSSEMaxCap;
    // A capacity above 9000 is replaced by 110 percent of the initial dispatch: 9999 with a
    // dispatch of 200 becomes 220, while exactly 9000 stays.
    if (unit.MaxCap > 9000.0f) unit.MaxCap = static_cast<float>(static_cast<double>(unit.InitialDispatch) * 1.1);
    unit.MinCap = row.m_PSSEMinCap;
    unit.SaveToBinary = row.m_SaveToBinary;
    unit.LoadAreaIndex = LookupKeyIndex(unit.LoadAreaID, data.m_minLoadAreaID, data.m_maxLoadAreaID, data.m_loadAreaIndex);
    // When the load area is not found, RegionIndex keeps the value the record came with;
    // m_pricingZone does likewise for an unknown bus.
    if (unit.LoadAreaIndex >= 0 && unit.LoadAreaIndex < static_cast<int>(data.LoadAreaV.size()))
        unit.RegionIndex = data.LoadAreaV[unit.LoadAreaIndex].m_regionPosition;
    if (data.TQControl.m_noBusTypeFilter != 1) {
        const int bus = LookupKeyIndex(unit.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
        if (bus >= 0 && bus < static_cast<int>(data.BusV.size())) unit.m_pricingZone = data.BusV[bus].m_pricingZone;
    }
}
