/*
 * Small helpers shared by the dispatch code: LP items added by table position, the MVA base,
 * logging, and tests on single units. The item helpers look up the name behind a position and
 * treat a negative one as nothing to add, so callers can pass an unregistered column or row
 * unchecked.
 */
#include "engine/dispatch/DispatchSupport.h"

#include <sstream>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/lp/XALP.h"

bool ContingencyOutagesSomething(const Contingency& c) {
    return !c.m_outagedBranches.empty() || !c.m_outagedUnitIndex.empty() || !c.m_droppedLoadPos.empty() ||
           (c.m_outageKinds & 7) != 0;
}

void LogDispatchDebug(const TQData& data, const std::string& line) {
    if (data.TQControl.m_lookAheadLogic) LogQuiet(data.m_instanceName + line);
    else LogQuiet(line);
}

float BaseMVA(const TQData& data) { return data.TQControl.m_baseMVA; }

void AddColumnItem(TQData& data, std::string_view row, int column, double value) {
    if (column < 0) return;
    XALP& lp = *data.xalp;
    lp.AddItem(row, lp.ColumnTable[std::size_t(column)].Name(), value, data.TQControl.m_multiPeriod);
}

void AddRowItem(TQData& data, int row, std::string_view column, double value) {
    if (row < 0) return;
    XALP& lp = *data.xalp;
    lp.AddItem(lp.RowTable[std::size_t(row)].Name(), column, value, data.TQControl.m_multiPeriod);
}

std::string Num(double value) {
    // Default stream format, six significant digits: 0.1234567 becomes 0.123457.
    std::ostringstream s;
    s << value;
    return s.str();
}

bool PumpedStorageAdjusted(const TQData& data, int unit) {
    // Schedules are adjusted only in the repeat pass of option 4.
    if (data.m_psOption != 4 || !data.m_dispatchRecords.m_finalDayPass) return false;
    const int plant = LookupKeyIndex(data.PSGenV[std::size_t(unit)].PlantID, data.m_minPSPlantID, data.m_maxPSPlantID,
                                     data.m_psPlantIndex);
    return plant >= 0 && data.PSPlantV[std::size_t(plant)].ScheduleMode >= 4;
}

double EnergyStorageLowerBound(const TQData& data, int unit) {
    const double minimum = data.EnergyStorageV[std::size_t(unit)].Gen_Min / BaseMVA(data);
    const double scheduled = data.m_dispatchRecords.m_energyStorage[std::size_t(unit)].m_scheduledOutput;
    // The smaller of the two, so that a schedule below the minimum stays within the bound: minimum
    // -0.5 and schedule -0.8 give -0.8.
    return scheduled > minimum ? minimum : scheduled;
}

