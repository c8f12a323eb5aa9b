// Emission data: monitored types, fuel-based rates, unit emission curves,
// emission groups with their member units and shares, and the allowances of
// each group and study year.
#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/RstEmAllowance.h"
#include "engine/dbaccess/RstEmGroup.h"
#include "engine/dbaccess/RstEmGroupDef.h"
#include "engine/readers/ReaderSkip.h"

// Loads emission input into TQData and ties thermal and CAES units to emission groups. GetEmission
// drives the readers in a fixed order: monitored types first, since their positions number the
// groups, then fuel and unit rates, then group membership, and last the allowances, whose tables
// are sized by the group count. Database keys are turned into vector positions on the way, and
// rows whose key has no position are dropped. GetEmissionGroupIndex, which maps an allowance row
// to its group, must number groups the same way as GetEmission does when it assigns units to them.
int TQDataState::GetEmissionGroupIndex(int key, int typePosition) const {
    const int types = static_cast<int>(m_EMTypeID.size());
    switch (TQControl.m_emissionGroupMode) {
        case 0: {
            const int area = LookupKeyIndex(key, m_minLoadAreaID, m_maxLoadAreaID, m_loadAreaIndex);
            // Groups are laid out area by area with one slot per monitored type: with 3 types,
            // area 2 and type position 1 give 2 * 3 + 1 = 7.
            return area < 0 ? -1 : area * types + typePosition;
        }
        case 1: {
            const int region = LookupKeyIndex(key, m_minRegionID, m_maxRegionID, m_regionIndex);
            return region < 0 ? -1 : region * types + typePosition;
        }
        case 2: return typePosition;
        // User-defined groups carry their own emission type, so typePosition plays no part here.
        // The range test must come first because the key is used as an offset into the table.
        case 3: {
            if (key < m_minEmGroupID || key > m_maxEmGroupID) return -1;
            return m_emGroupIndex[key - m_minEmGroupID];
        }
        default: return 0;
    }
}

namespace {

CalendarDate DateParts(const OleDateTime& date) {
    int y, m, d, h, mi, s;
    // An invalid date becomes year -1, which ends up before any real start year, so
    // ReadEmissionAllowances rejects the row through its y < 0 test.
    if (!date.IsValid() || !date.GetParts(y, m, d, h, mi, s)) return CalendarDate(-1, -1, -1);
    return CalendarDate(y, m, d);
}

bool IsLoadedThermal(const TQData& data, int key, int& position) {
    position = LookupKeyIndex(key, data.m_minThermalKey, data.m_maxThermalKey, data.m_thermalKeyIndex);
    return position >= 0;
}

bool IsLoadedCAES(const TQData& data, int key, int& position) {
    position = LookupKeyIndex(key, data.m_minCAESKey, data.m_maxCAESKey, data.m_caesKeyIndex);
    return position >= 0;
}

int ReadEmissionTypes(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    // The order by ID matters: the index table below is sized from the last ID, which must
    // therefore be the largest.
    rs.Open("SELECT ID, Name, Type FROM EmissionType WHERE Monitor <> 0 ORDER BY ID");
    data->m_EMTypeID.clear();
    data->m_EMTypeName.clear();
    data->m_EMTypeBasis.clear();
    data->m_EMTypeIndex.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int id = static_cast<int>(rs.GetLong("ID"));
        // The ID is later used as a subscript of m_EMTypeIndex, so a negative one cannot be kept.
        if (id < 0) {
            LogSkippedRow("EmissionType", static_cast<int>(data->m_EMTypeID.size()) + 1, "ID", std::to_string(id));
            continue;
        }
        data->m_EMTypeID.push_back(id);
        data->m_EMTypeName.push_back(rs.GetFieldValue("Name").AsText());
        data->m_EMTypeBasis.push_back(static_cast<int>(rs.GetLong("Type")));
    }
    rs.Close();
    if (data->m_EMTypeID.empty()) {
        // An information line, although loading ends here.
        LogInfo("No emission type is monitored. Table EmissionType has no row with Monitor set (and an ID of 0 or "
                 "more).");
        return 1;
    }
    // Maps an ID straight to its position. IDs 2 and 5 give six entries, with entry 2 holding 0
    // and entry 5 holding 1. Unused entries also hold 0, so a reader must check that m_EMTypeID at
    // the position found equals the ID it started from.
    data->m_EMTypeIndex.assign(static_cast<std::size_t>(data->m_EMTypeID.back() + 1), 0);
    for (int t = 0; t < static_cast<int>(data->m_EMTypeID.size()); ++t) data->m_EMTypeIndex[data->m_EMTypeID[t]] = t;
    data->TQControl.m_numEmissionType = static_cast<int>(data->m_EMTypeID.size());
    return 0;
}

void ReadEmissionFuel(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT FuelID, EmissionID, EmissionRate, Year FROM EmissionFuel ORDER BY FuelID, EmissionID");
    data->m_fuelEmissionRates.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        FuelEmissionRate rate;
        rate.m_fuelID = static_cast<int>(rs.GetLong("FuelID"));
        rate.m_emissionID = static_cast<int>(rs.GetLong("EmissionID"));
        rate.m_emissionRate = static_cast<float>(rs.GetNumber("EmissionRate"));
        rate.m_year = static_cast<int>(rs.GetLong("Year"));
        data->m_fuelEmissionRates.push_back(rate);
    }
    rs.Close();
    // Having no fuel rates is accepted: the list stays empty and loading goes on.
    if (data->m_fuelEmissionRates.empty()) LogInfo("No emission fuel data.");
}

// The units' own rates by year, fuel and emission type (EmissionUnit 1:
// lb/MWh, otherwise lb/MMBtu), in year order so the last row not after a
// year is the one in force. Rows of units not loaded are left out.
void ReadEmissionRate(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT GeneratorKey, [Year], FuelID, EmissionType, EmissionRate, EmissionUnit FROM EmissionRate "
            "ORDER BY [Year], GeneratorKey, FuelID, EmissionType");
    data->m_unitEmissionRates.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int position = -1;
        // The lookup turns the generator key into a position in the thermal units, and that
        // position is what the row stores.
        if (!IsLoadedThermal(*data, static_cast<int>(rs.GetLong("GeneratorKey")), position)) continue;
        UnitEmissionRateRow row;
        row.m_unit = position;
        row.m_year = static_cast<int>(rs.GetLong("Year"));
        row.m_fuelID = static_cast<int>(rs.GetLong("FuelID"));
        row.m_typeID = static_cast<int>(rs.GetLong("EmissionType"));
        row.m_rate = static_cast<float>(rs.GetNumber("EmissionRate"));
        row.m_rateUnit = static_cast<int>(rs.GetLong("EmissionUnit"));
        data->m_unitEmissionRates.push_back(row);
    }
    rs.Close();
}

// Appends emission curves to m_thermalEmission, which GetEmission must already have sized to the
// thermal units. A unit gets one curve per row, so it can hold several for different emission
// types, fuels or years.
void ReadUnitEmissionRates(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT E.GeneratorKey, E.EmissionID, E.FuelID, E.Year, E.CostAdder, E.NumBlock, E.MinCap, "
            "E.IncEmissionRate1, E.IncCap2, E.IncEmissionRate2, E.IncCap3, E.IncEmissionRate3, E.IncCap4, "
            "E.IncEmissionRate4, E.IncCap5, E.IncEmissionRate5, E.IncCap6, E.IncEmissionRate6, E.IncCap7, "
            "E.IncEmissionRate7 FROM EmissionType INNER JOIN ((Bus INNER JOIN (Region INNER JOIN (LoadArea INNER JOIN "
            "Generator ON LoadArea.LoadAreaID = Generator.LoadAreaID) ON Region.RegionID = LoadArea.RegionID) ON "
            "Bus.BusID = Generator.BusID) INNER JOIN EmissionRateForSingleUnit AS E ON Generator.GeneratorKey = "
            "E.GeneratorKey) ON EmissionType.ID = E.EmissionID WHERE (EmissionType.Monitor <> 0 AND "
            "Region.ExternalSys = 0 AND Bus.Type <= 3 AND Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1) "
            "ORDER BY E.GeneratorKey, E.EmissionID");
    // Leaving here is not a failure; the units simply keep their empty curve lists.
    if (rs.IsEOF()) {
        rs.Close();
        LogInfo("No emission rate is found.");
        return;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int position = -1;
        if (!IsLoadedThermal(*data, static_cast<int>(rs.GetLong("GeneratorKey")), position)) continue;
        UnitEmissionCurve curve;
        auto single = [&](const std::string& c) { return static_cast<float>(rs.GetNumber(c)); };
        curve.m_emissionID = static_cast<int>(rs.GetLong("EmissionID"));
        curve.m_fuelID = static_cast<int>(rs.GetLong("FuelID"));
        curve.m_year = static_cast<int>(rs.GetLong("Year"));
        curve.m_numBlock = static_cast<int>(rs.GetLong("NumBlock"));
        curve.m_minCap = single("MinCap");
        // The first block takes its capacity from MinCap, as the query has no IncCap1; blocks 2 to
        // 7 use their own IncCap columns, stored at index b - 1.
        curve.m_blockCap[0] = curve.m_minCap;
        curve.m_blockRate[0] = single("IncEmissionRate1");
        for (int b = 2; b <= 7; ++b) {
            curve.m_blockCap[b - 1] = single("IncCap" + std::to_string(b));
            curve.m_blockRate[b - 1] = single("IncEmissionRate" + std::to_string(b));
        }
        // Only the first NumBlock blocks (at most the seven held) count.
        for (int b = 0; b < curve.m_numBlock && b < 7; ++b) curve.m_totalCap += curve.m_blockCap[b];
        // The fraction is cut off towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
        curve.m_costAdder = std::trunc(single("CostAdder"));
        data->m_thermalEmission[position].m_emissionCurves.push_back(curve);
    }
    rs.Close();
    LogInfo("Data extraction on unit emission rate successful.");
}

// Builds the group list and the table from group ID to list position. An empty table is reported
// through failed, which makes GetEmission return 1, while database errors leave as exceptions.
void ReadEmissionGroupDef(DBReader& reader, TQData* data, int& failed) {
    RstEmGroupDef rs(reader.Database());
    rs.Open();
    data->m_emissionGroupList.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        EmissionGroupInfo group;
        group.m_groupID = rs.m_EmGroupID;
        group.m_groupName = rs.m_EmGroupName;
        group.m_emissionID = rs.m_EmissionID;
        data->m_emissionGroupList.push_back(std::move(group));
    }
    rs.Close();
    if (data->m_emissionGroupList.empty()) {
        LogError("Empty emission group definition table. Table EmissionGroupDef has no row.");
        failed = 1;
        return;
    }
    data->m_numEmGroup = static_cast<int>(data->m_emissionGroupList.size());
    // Taking the first and last entries as the limits relies on the recordset delivering the
    // groups in ascending ID order.
    data->m_minEmGroupID = data->m_emissionGroupList.front().m_groupID;
    data->m_maxEmGroupID = data->m_emissionGroupList.back().m_groupID;
    // Runs before the table below is allocated, because its size follows from the distance between
    // the two IDs.
    checked_read::CheckKeyRange("EmissionGroupDef", "EmGroupID", data->m_minEmGroupID, data->m_maxEmGroupID);
    // Holds one slot for each ID in the range, offset by the smallest: groups 10 and 12 need three
    // slots, and group 12 is found at slot 2.
    data->m_emGroupIndex.assign(static_cast<std::size_t>(data->m_maxEmGroupID - data->m_minEmGroupID + 1), 0);
    for (int g = 0; g < data->m_numEmGroup; ++g)
        data->m_emGroupIndex[data->m_emissionGroupList[g].m_groupID - data->m_minEmGroupID] = g;
    LogInfo("Data extraction on emission group definition successful.");
}

// Scales a unit's shares so that they add up to 1 within each emission type. This is done per type
// because a unit may belong to groups of different types: shares 30 and 50 in two groups of one
// type become 0.375 and 0.625, whatever its shares in groups of another type.
void NormaliseShares(const TQData& data, UnitEmissionData& unit) {
    for (int typeID : data.m_EMTypeID) {
        float sum = 0.0f;
        for (int k = 0; k < unit.m_numEmissionGroups; ++k)
            if (data.m_emissionGroupList[unit.m_emissionGroups[k]].m_emissionID == typeID)
                sum += unit.m_emissionGroupShares[k];
        // A type in which the unit has no group, or no positive total, is left as it is, which
        // also avoids dividing by zero.
        if (sum <= 0.0f) continue;
        for (int k = 0; k < unit.m_numEmissionGroups; ++k)
            if (data.m_emissionGroupList[unit.m_emissionGroups[k]].m_emissionID == typeID)
                unit.m_emissionGroupShares[k] /= sum;
    }
}

void ReadEmissionGroups(DBReader& reader, TQData* data) {
    RstEmGroup rs(reader.Database());
    rs.Open();
    if (rs.IsEOF()) {
        rs.Close();
        LogWarning("Empty emission group table.");
        return;
    }
    // Each row links one generator to one group. The link is recorded on both sides: the group
    // gets the unit's position, and the unit gets the group's position and share.
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        if (rs.m_EmGroupID < data->m_minEmGroupID || rs.m_EmGroupID > data->m_maxEmGroupID) {
            LogSkippedRow("EmissionGroup", row, "EmGroupID", std::to_string(rs.m_EmGroupID));
            continue;
        }
        const int g = data->m_emGroupIndex[rs.m_EmGroupID - data->m_minEmGroupID];
        EmissionGroupInfo& group = data->m_emissionGroupList[g];
        int position = -1;
        // The thermal and CAES lookups are independent, and a generator found by neither adds
        // nothing and is not logged.
        if (IsLoadedThermal(*data, rs.m_GeneratorKey, position)) {
            group.m_thermalIndices.push_back(position);
            UnitEmissionData& unit = data->m_thermalEmission[position];
            // The count and the two vectors must grow together, as NormaliseShares uses the count
            // to walk both in parallel.
            ++unit.m_numEmissionGroups;
            unit.m_emissionGroups.push_back(g);
            unit.m_emissionGroupShares.push_back(rs.m_Percentage);
        }
        if (IsLoadedCAES(*data, rs.m_GeneratorKey, position)) {
            group.m_caesIndices.push_back(position);
            UnitEmissionData& unit = data->CAESV[position].m_emission;
            ++unit.m_numEmissionGroups;
            unit.m_emissionGroups.push_back(g);
            unit.m_emissionGroupShares.push_back(rs.m_Percentage);
        }
    }
    rs.Close();
    for (EmissionGroupInfo& group : data->m_emissionGroupList) {
        group.m_numThermal = static_cast<int>(group.m_thermalIndices.size());
        group.m_numCAES = static_cast<int>(group.m_caesIndices.size());
    }
    // Shares can be scaled only now, since the sum needs all of a unit's rows, which may be spread
    // over the table.
    for (UnitEmissionData& unit : data->m_thermalEmission)
        if (unit.m_numEmissionGroups > 0) NormaliseShares(*data, unit);
    for (CAESUnit& unit : data->CAESV)
        if (unit.m_emission.m_numEmissionGroups > 0) NormaliseShares(*data, unit.m_emission);
    LogInfo("Data extraction on emission group successful.");
}

void ReadEmissionAllowances(DBReader& reader, TQData* data) {
    const int startYear = data->TQControl.m_startDate.GetYear();
    const int endYear = data->TQControl.m_endDate.GetYear();
    // An end year before the start year gives zero years, not a negative size for the tables
    // below.
    const int years = std::max(endYear - startYear + 1, 0);
    // Gives each unit one zeroed accumulator per group, so the memberships must be final before
    // this function runs.
    for (UnitEmissionData& unit : data->m_thermalEmission)
        unit.m_emissionGroupAccum.assign(static_cast<std::size_t>(unit.m_numEmissionGroups), 0.0f);
    for (CAESUnit& unit : data->CAESV)
        unit.m_emission.m_emissionGroupAccum.assign(static_cast<std::size_t>(unit.m_emission.m_numEmissionGroups), 0.0f);
    data->m_EMRequirements.assign(static_cast<std::size_t>(data->m_numEmGroup), std::vector<EmissionRequirement>(1));
    // One flat table for all years, year after year: with 4 groups, group 1 in the third study
    // year (y = 2) is at 1 + 2 * 4 = 9. Each cell starts with one default requirement, which stays
    // in place when no allowance row matches.
    data->m_EMRequirementsAllYear.assign(static_cast<std::size_t>(data->m_numEmGroup) * years,
                                         std::vector<EmissionRequirement>(1));

    RstEmAllowance rs(reader.Database());
    // Constant text with numbers of the parameters only. The window runs from
    // the first day of the start year to midnight opening the last day of the
    // end year; a start later on that day is outside it.
    rs.m_strFilter = "EmGroupType = " + std::to_string(data->TQControl.m_emissionGroupMode) + " AND StartDate >= '" +
                     std::to_string(startYear) + "-01-01' AND StartDate <= '" + std::to_string(endYear) +
                     "-12-31 00:00:00'";
    rs.Open();
    if (rs.IsEOF()) {
        rs.Close();
        LogWarning("Empty emission allowance table.");
        return;
    }
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        // The bounds test protects the subscript on the next line. IDs inside the range but not
        // monitored are caught by the comparison after it.
        if (rs.m_EmType < 0 || rs.m_EmType >= static_cast<int>(data->m_EMTypeIndex.size())) continue;
        const int t = data->m_EMTypeIndex[rs.m_EmType];
        if (data->m_EMTypeID[t] != rs.m_EmType) continue;  // not monitored
        const int g = data->GetEmissionGroupIndex(rs.m_EmGroupID, t);
        const int y = DateParts(rs.m_StartDate).GetYear() - startYear;
        // Catches an unknown area, region or group (-1), a start date outside the study years, and
        // all rows when there are no groups.
        if (g < 0 || g >= data->m_numEmGroup || y < 0 || y >= years) {
            LogSkippedRow("EmissionAllowance", row, "EmGroupID", std::to_string(rs.m_EmGroupID));
            continue;
        }
        EmissionRequirement& r = data->m_EMRequirementsAllYear[g + static_cast<std::size_t>(y) * data->m_numEmGroup][0];
        // Several rows may fall on the same group and start year. The single fields then keep the
        // values of the last row read, while the three vectors collect the credit cost and dates
        // of every such row in parallel.
        r.m_enforce = rs.m_Enforced;
        r.m_allowanceTon = rs.m_Allowance;
        r.m_startDate = DateParts(rs.m_StartDate);
        r.m_endDate = DateParts(rs.m_EndDate);
        r.m_relTolerance = rs.m_Tolerance;
        r.m_emCreditCost = rs.m_CreditCost;
        r.v_m_emCreditCost.push_back(rs.m_CreditCost);
        r.v_m_startDate.push_back(r.m_startDate);
        r.v_m_endDate.push_back(r.m_endDate);
    }
    rs.Close();
    LogInfo("Data extraction on unit emission allowance successful.");
}

}  // namespace

// Returns 0 on success and 1 when no type is monitored, the group definitions are empty, or a
// DbError is caught while reading groups or allowances. The type and rate readers run outside the
// try blocks, so an exception from them reaches the caller.
int DBReader::GetEmission(TQData* data) {
    if (ReadEmissionTypes(*this, data) != 0) return 1;
    ReadEmissionFuel(*this, data);
    ReadEmissionRate(*this, data);
    // Gives every thermal unit a fresh record, dropping curves and memberships of an earlier load.
    // It must come before the curves are read, since they are appended by position.
    data->m_thermalEmission.assign(data->TGenV.size(), UnitEmissionData{});
    ReadUnitEmissionRates(*this, data);
    // With this setting only the types and rates are loaded; groups and allowances are left
    // untouched.
    if (data->TQControl.m_modelEmission == 1) return 0;

    // Stays 0 for a mode outside 0 to 3, so the allowance tables come out empty and every
    // allowance row is rejected.
    data->m_numEmGroup = 0;
    const int types = static_cast<int>(data->m_EMTypeID.size());
    const int mode = data->TQControl.m_emissionGroupMode;
    if (mode >= 0 && mode <= 2) {
        data->m_numEmGroup = mode == 0 ? static_cast<int>(data->LoadAreaV.size()) * types
                             : mode == 1 ? static_cast<int>(data->RegionV.size()) * types
                                         : types;
        // Every thermal unit belongs, at weight 1, to its area's (mode 0),
        // region's (mode 1) or the system's (mode 2) group of each type; CAES
        // units join groups only through the user-defined groups.
        for (std::size_t u = 0; u < data->TGenV.size(); ++u) {
            const ThermalUnit& thermal = data->TGenV[u];
            UnitEmissionData& unit = data->m_thermalEmission[u];
            // First group of the unit's area or region, matching the layout in
            // GetEmissionGroupIndex: with 3 types, area 2 starts at 6 and the unit joins groups 6,
            // 7 and 8.
            const int base = mode == 0 ? thermal.LoadAreaIndex * types : mode == 1 ? thermal.RegionIndex * types : 0;
            unit.m_numEmissionGroups = types;
            unit.m_emissionGroups.resize(types);
            unit.m_emissionGroupShares.assign(types, 1.0f);
            for (int t = 0; t < types; ++t) unit.m_emissionGroups[t] = base + t;
        }
    } else if (mode == 3) {
        int failed = 0;
        try {
            ReadEmissionGroupDef(*this, data, failed);
            // Memberships are resolved through the ID table built by the definitions, so without
            // definitions there is nothing to attach units to.
            if (failed) return 1;
            ReadEmissionGroups(*this, data);
        } catch (const tq::db::DbError& e) {
            LogError(e.what());
            return 1;
        }
    }
    // Comes last because it needs the final group count and each unit's number of groups.
    try {
        ReadEmissionAllowances(*this, data);
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        return 1;
    }
    return 0;
}
