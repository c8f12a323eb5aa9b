// Bus loads: the in-service loads of the internal system summed per bus, the
// loads of external systems, and the bus load distributions (parameter 76).
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Log.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/RstPSSELoad.h"
#include "engine/dbaccess/ReaderSupport.h"

namespace {

// Turns the in-service load rows of the database into the load lists of TQData. Internal rows are
// converted one by one, tied to their bus and load area, and summed into one BusLoadV entry per
// bus, with an index from bus ID to entry. External rows are converted but stay unsummed. If bus
// load distributions are switched on, the ones that touch the study months are read and turned
// into per-bus factors within each load area, using the BusLoadV entries built before. The buses,
// load areas and their key indexes must therefore be in place before GetPSSELoad runs.
const char* const kLoadSort = "PSSELoad.BusID, PSSELoad.LoadID";

PSSELoadRecord MakeLoad(const RstPSSELoad& row) {
    PSSELoadRecord load;
    load.m_busID = row.m_BusID;
    load.m_loadID = row.m_LoadID;
    load.m_psseLoadAreaID = row.m_PSSELoadAreaID;
    load.m_psseLoadZoneID = row.m_PSSELoadZoneID;
    load.m_pl = row.m_PL;
    load.m_ql = row.m_QL;
    load.m_ip = row.m_IP;
    load.m_iq = row.m_IQ;
    load.m_yp = row.m_YP;
    load.m_yq = row.m_YQ;
    // Only the three active parts are added, the same sum that the BASE query takes: PL 10, IP 2
    // and YP 3 give 15. The reactive parts stay separate.
    load.m_totalP = row.m_IP + row.m_PL + row.m_YP;
    load.m_percentNILA = row.m_PercentNILA;
    load.m_mwAdderNILA = row.m_MWAdderNILA;
    return load;
}

// Whether a distribution with rows for these months is used by the study.
bool DistributionInUse(tq::db::Connection& db, const std::string& name, const TQControl& control) {
    const int y1 = control.m_startDate.GetYear(), m1 = control.m_startDate.GetMonth();
    const int y2 = control.m_endDate.GetYear(), m2 = control.m_endDate.GetMonth();
    // With two or more years between the start and end year, a whole calendar year lies inside the
    // study, so each month occurs and the rows need not be read. November 2024 to February 2026
    // contains all of 2025.
    if (y2 - y1 >= 2) return true;
    tq::db::Statement months = db.Prepare("SELECT [Month] From BusLoadDistDef Where Name = ?1");
    months.BindText(1, name);
    while (months.Step()) {
        const int month = months.GetInt(0);
        if (y1 == y2 && month >= m1 && month <= m2) return true;
        // Across one year change the months wrap. From November to February, m1 is 11 and m2 is 2,
        // so months 11, 12, 1 and 2 match while 6 does not.
        if (y2 == y1 + 1 && (month >= m1 || month <= m2)) return true;
    }
    return false;
}

// (BusID, total) rows into `busLoad`; a BusID already there keeps its value.
void ReadBusTotals(tq::db::Statement& statement, std::unordered_map<int, float>& busLoad) {
    while (statement.Step())
        busLoad.emplace(statement.GetInt(0), static_cast<float>(statement.GetDouble(1)));
}

}  // namespace

// Returns 1 if a recordset fails to open or no internal load is in service, otherwise 0. Rows with
// an unknown bus or load area are skipped with a warning and do not fail the call.
int DBReader::GetPSSELoad(TQData* data) {
    const TQControl& control = data->TQControl;

    // Internal loads, summed per bus.
    {
        RstPSSELoad loadSet(*m_database);
        loadSet.m_strFilter = "(Bus.Type<=3) AND (PSSELoad.Status<>0) AND (Region.ExternalSys=0)";
        // The order by BusID is required, not cosmetic: the loop below detects a further load of
        // the same bus only by looking at the last BusLoadV entry.
        loadSet.m_strSort = kLoadSort;
        if (!OpenRecordsetReported(loadSet)) return 1;
        if (GetRecordCount(loadSet) == 0) {
            LogError("No PSSE Load found. Table PSSELoad has no row in service (Status set) at a bus of Type 3 or "
                     "less outside the external regions.");
            return 1;
        }
        // Clearing waits until the open and the row count have succeeded, so a return of 1 above
        // leaves the earlier lists untouched.
        data->PSSELoadV.clear();
        data->BusLoadV.clear();
        for (; !loadSet.IsEOF(); loadSet.MoveNext()) {
            PSSELoadRecord load = MakeLoad(loadSet);
            const int busPosition = LookupKeyIndex(load.m_busID, data->m_minBusID, data->m_maxBusID, data->m_busIndex);
            if (busPosition < 0) {
                LogWarning("PSSELoad: load " + load.m_loadID + " names BusID " + std::to_string(load.m_busID) +
                           ", which is not loaded; the row is skipped.");
                continue;
            }
            Bus& bus = data->BusV[static_cast<size_t>(busPosition)];
            const int areaPosition =
                LookupKeyIndex(bus.LoadAreaID, data->m_minLoadAreaID, data->m_maxLoadAreaID, data->m_loadAreaIndex);
            if (areaPosition < 0) {
                LogWarning("PSSELoad: load " + load.m_loadID + " of BusID " + std::to_string(load.m_busID) +
                           " lies in LoadAreaID " + std::to_string(bus.LoadAreaID) +
                           ", which is not loaded; the row is skipped.");
                continue;
            }
            // A negative total is only reported; the row is still stored and lowers the sum of its
            // bus.
            if (load.m_totalP < 0.0f)
                LogWarning("Negative load found: Bus ID " + std::to_string(load.m_busID) + " Load ID " + load.m_loadID);
            // Rows of one bus are adjacent, so comparing with the last entry is enough. Totals of
            // 10 and 7 at bus 5, then 3 at bus 9, give two entries with 17 and 3, and the three
            // loads point to entries 0, 0 and 1.
            if (!data->BusLoadV.empty() && data->BusLoadV.back().m_busID == load.m_busID) {
                data->BusLoadV.back().m_p += load.m_totalP;
            } else {
                BusLoad entry;
                entry.m_busID = load.m_busID;
                entry.m_busPosition = busPosition;
                entry.m_loadAreaPosition = areaPosition;
                entry.m_p = load.m_totalP;
                // A percentage becomes a fraction, so 25 is stored as 0.25. This and the adder
                // come from the row that opens the entry, the first by LoadID; later rows of the
                // bus add only to m_p.
                entry.m_nilaFraction = static_cast<float>(load.m_percentNILA * 0.01);
                // Stored relative to the MVA base: an adder of 50 on a base of 100 becomes 0.5.
                // The distribution code multiplies by the base again before subtracting it.
                entry.m_nilaAdder = load.m_mwAdderNILA / control.m_baseMVA;
                // The size before the push is the position the new entry will get, so this must
                // stay ahead of push_back.
                bus.m_busLoad = static_cast<int>(data->BusLoadV.size());
                data->BusLoadV.push_back(entry);
            }
            // Whichever branch ran, the entry of this bus is now the last one.
            load.m_busLoadEntry = static_cast<int>(data->BusLoadV.size()) - 1;
            data->PSSELoadV.push_back(std::move(load));
        }
        data->m_psseLoadCount = static_cast<int>(data->PSSELoadV.size());
        data->m_busLoadCount = static_cast<int>(data->BusLoadV.size());
        // The subtraction is done in long long so that a wide ID range cannot overflow an int. IDs
        // from 100 to 300 need 201 slots; a range that is not positive gives an empty index.
        const long long span = static_cast<long long>(data->m_maxBusID) - data->m_minBusID + 1;
        // Slots are addressed by BusID minus m_minBusID, and -1 marks a bus without an internal
        // load entry.
        data->m_busLoadIndex.assign(static_cast<size_t>(span > 0 ? span : 0), -1);
        for (int k = 0; k < data->m_busLoadCount; ++k)
            data->m_busLoadIndex[static_cast<size_t>(data->BusLoadV[static_cast<size_t>(k)].m_busID - data->m_minBusID)] = k;
    }

    // Loads of external systems.
    {
        RstPSSELoad loadSet(*m_database);
        loadSet.m_strFilter = "(Bus.Type<=3) AND (PSSELoad.Status<>0) AND (Region.ExternalSys<>0)";
        loadSet.m_strSort = kLoadSort;
        if (!OpenRecordsetReported(loadSet)) return 1;
        // External loads may be absent without an error. They are not looked up in the bus or area
        // indexes and add nothing to BusLoadV.
        data->ExternalPSSELoadV.clear();
        for (; !loadSet.IsEOF(); loadSet.MoveNext()) data->ExternalPSSELoadV.push_back(MakeLoad(loadSet));
        data->m_externalPsseLoadCount = static_cast<int>(data->ExternalPSSELoadV.size());
    }

    if (data->TQControl.m_busLoadDistribution) {
        tq::db::Connection& db = *m_database;
        std::vector<std::string> names;
        {
            tq::db::Statement nameRows = db.Prepare("SELECT Distinct Name From BusLoadDistDef");
            bool any = false;
            // The names are collected first and tested afterwards, so the per-name month queries
            // do not run inside this stepping loop.
            std::vector<std::string> all;
            while (nameRows.Step()) {
                any = true;
                all.push_back(nameRows.GetText(0));
            }
            if (!any) {
                // The option is turned off in the shared control data only if the table has no
                // names at all. If names exist but none matches the study months, it stays on and
                // BASE becomes the only distribution.
                data->TQControl.m_busLoadDistribution = false;
                LogInfo("No bus load distribution data is found.");
            }
            for (const std::string& name : all)
                if (DistributionInUse(db, name, control)) names.push_back(name);
        }
        if (data->TQControl.m_busLoadDistribution) {
            const size_t areaCount = static_cast<size_t>(data->m_loadAreaCount);
            data->BusLoadDistributionV.clear();
            for (const std::string& name : names) {
                BusLoadDistribution distribution;
                distribution.m_name = name;
                // One slot per load area, addressed by the m_loadAreaPosition of the BusLoadV
                // entries.
                distribution.m_areaLoad.assign(areaCount, 0.0f);
                tq::db::Statement periods = db.Prepare("SELECT [Month], [TOU] From BusLoadDistDef Where Name = ?1");
                periods.BindText(1, name);
                while (periods.Step()) {
                    // Months and TOU periods are parallel lists: equal positions come from the
                    // same row and must be filled together.
                    distribution.m_months.push_back(periods.GetInt(0));
                    distribution.m_touPeriods.push_back(periods.GetInt(1));
                }
                tq::db::Statement totals = db.Prepare(
                    "SELECT DISTINCT BusLoadDist.BusID AS BusID, Sum(BusLoadDist.PTotal) AS PTotal "
                    "FROM Region INNER JOIN (LoadArea INNER JOIN (Bus INNER JOIN BusLoadDist ON Bus.BusID = "
                    "BusLoadDist.BusID) ON LoadArea.LoadAreaID = Bus.LoadAreaID) ON Region.RegionID = LoadArea.RegionID "
                    "WHERE ( ((Bus.Type)<=3) AND ((Region.ExternalSys)=0) AND (BusLoadDist.Name = ?1) ) "
                    "Group By BusLoadDist.BusID, BusLoadDist.Status "
                    "HAVING (((BusLoadDist.Status)<>0)) "
                    "Order By BusLoadDist.BusID ");
                totals.BindText(1, name);
                ReadBusTotals(totals, distribution.m_busLoad);
                data->BusLoadDistributionV.push_back(std::move(distribution));
            }
            // BASE holds the bus totals of the ordinary load table under the same bus type and
            // region conditions as the named distributions.
            BusLoadDistribution base;
            base.m_name = "BASE";
            base.m_active = true;
            base.m_areaLoad.assign(areaCount, 0.0f);
            tq::db::Statement baseTotals = db.Prepare(
                "SELECT DISTINCT PSSELoad.BusID AS BusID, Sum(PSSELoad.PL+PSSELoad.IP+PSSELoad.YP) AS PTotal "
                "FROM (Region INNER JOIN LoadArea ON Region.RegionID = LoadArea.RegionID) INNER JOIN (Bus INNER JOIN "
                "PSSELoad ON Bus.BusID = PSSELoad.BusID) ON LoadArea.LoadAreaID = Bus.LoadAreaID "
                "WHERE (((Bus.Type)<=3) AND ((Region.ExternalSys)=0))"
                "GROUP BY PSSELoad.BusID, PSSELoad.Status, PSSELoad.Status "
                "HAVING (((PSSELoad.Status)<>0)) "
                "ORDER BY PSSELoad.BusID");
            ReadBusTotals(baseTotals, base.m_busLoad);

            // Distribution factors of the named distributions.
            const float baseMVA = control.m_baseMVA;
            // Two passes are needed because an area sum must be complete before a bus is divided
            // by it. With bus loads of 60 and 40 in one area and an adder of 10 on the first, the
            // area sum is 50 + 40 = 90 and the factors are about 0.556 and 0.444, which add up to
            // 1.
            for (BusLoadDistribution& distribution : data->BusLoadDistributionV) {
                for (const BusLoad& entry : data->BusLoadV) {
                    // A bus the distribution does not mention is entered with load 0, so the
                    // second pass finds a value for each BusLoadV bus.
                    const float load = distribution.m_busLoad.emplace(entry.m_busID, 0.0f).first->second;
                    if (load > 0.0f)
                        distribution.m_areaLoad[static_cast<size_t>(entry.m_loadAreaPosition)] +=
                            load - entry.m_nilaAdder * baseMVA;
                }
                for (const BusLoad& entry : data->BusLoadV) {
                    const float load = distribution.m_busLoad[entry.m_busID];
                    // Buses with zero or negative load were left out of the area sum as well, and
                    // they get no entry in m_busFactor.
                    if (load <= 0.0f) continue;
                    const float areaLoad = distribution.m_areaLoad[static_cast<size_t>(entry.m_loadAreaPosition)];
                    // The sum can be zero even with positive loads, when the adders cancel them;
                    // the test keeps the division below from running on zero.
                    if (areaLoad == 0.0f) {
                        LogWarning("Bus load distribution " + distribution.m_name + ": the load area of Bus ID " +
                                   std::to_string(entry.m_busID) + " has no distribution load; the bus gets factor 0.");
                        distribution.m_busFactor[entry.m_busID] = 0.0f;
                        continue;
                    }
                    distribution.m_busFactor[entry.m_busID] = (load - entry.m_nilaAdder * baseMVA) / areaLoad;
                }
            }
            // Appended after the factor loop, so BASE is the last element and carries bus loads
            // but no bus factors, and its area sums stay at zero.
            data->BusLoadDistributionV.push_back(std::move(base));
        }
    }

    LogInfo("Data extraction on PSSE load in successful.");
    return 0;
}
