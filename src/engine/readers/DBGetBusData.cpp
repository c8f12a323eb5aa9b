// Bus reader: the in-service buses (Type 3 or less) with their key table, the
// swing bus, the second reference bus and the distributed reference buses.
#include <cmath>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstBus.h"
#include "engine/dbaccess/RstDistRef.h"

namespace {

// Loads the buses in service and settles which of them serve as reference. The bus pass fills
// BusV, links pricing zones and notes the swing buses by position, after which the key index is
// built and the single swing bus is verified. When the study asks for a distributed reference, its
// rows are then resolved through that same index and their weights scaled to sum to 1. Pricing
// zones must be loaded before the buses, and the buses before the reference rows.
int ReadDistributedReference(DBReader& reader, TQData* data) {
    RstDistRef rs(reader.Database());
    if (!OpenRecordsetReported(rs)) return 1;
    if (reader.GetRecordCount(rs) == 0) {
        LogError("Distributed Reference Buses table empty. Table DistributedReference has no row.");
        return 1;
    }
    data->m_distRefBusIndex.clear();
    data->m_distRefWeight.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int bus = LookupKeyIndex(rs.m_BusID, data->m_minBusID, data->m_maxBusID, data->m_busIndex);
        // Skipping before either push keeps the index and weight lists in step, and leaves the
        // unknown bus out of the sum.
        if (bus < 0) {
            LogQuiet("Distributed reference bus " + std::to_string(rs.m_BusID) + " can't be found in bus table!");
            continue;
        }
        data->m_distRefBusIndex.push_back(bus);
        data->m_distRefWeight.push_back(static_cast<float>(rs.m_Weight));
    }
    rs.Close();
    data->m_distRefBusCount = static_cast<int>(data->m_distRefBusIndex.size());

    float sum = 0.0f;
    for (float weight : data->m_distRefWeight) sum += weight;
    // The single-precision sum meets the limit as a double.
    if (static_cast<double>(sum) <= 0.001) {
        LogInfo("The sum of the weighting factors for distributed reference buses is zero.");
        return 1;
    }
    // Weights 2, 3 and 5 become 0.2, 0.3 and 0.5. A sum within 0.001 of 1 is left as entered.
    if (std::fabs(1.0 - sum) > 0.001)
        for (float& weight : data->m_distRefWeight) weight /= sum;
    LogInfo("Data extraction on Distributed Reference bus successful.");
    return 0;
}

}  // namespace

// Returns 1 if the recordset does not open, no bus passes the filter or the number of swing buses
// is not one; otherwise the result is that of the distributed reference, if the study uses it.
int DBReader::GetBusData(TQData* data) {
    RstBus rs(Database());
    CheckWholeColumn(Database(), "Bus", "Type");
    rs.m_strFilter = "Type <= 3";
    rs.m_strSort = "BusID";
    if (!OpenRecordsetReported(rs)) return 1;
    if (GetRecordCount(rs) == 0) {
        LogError("Bus table empty. Table Bus has no row of Type 3 or less.");
        return 1;
    }

    // Pricing zones by their ID.
    std::unordered_map<int, int> zoneByID;
    // With a repeated zone ID the first zone keeps the entry, since emplace does not overwrite.
    for (std::size_t z = 0; z < data->PricingZoneV.size(); ++z)
        zoneByID.emplace(data->PricingZoneV[z].m_pricingZoneID, static_cast<int>(z));

    // Two look-ahead days give 2 * 24 + 48 = 96 hours. A result below zero is turned into an empty
    // window further down, before the conversion to an unsigned size.
    const int windowHours = data->TQControl.m_lookAheadDays * 24 + 48;
    data->BusV.clear();
    std::vector<int> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Bus bus;
        bus.BusID = rs.m_BusID;
        bus.Name = rs.m_Name;
        bus.Type = rs.m_Type;
        bus.BaseKV = rs.m_BaseKV;
        bus.GL = rs.m_GL;
        bus.PSSEAreaID = rs.m_PSSEAreaID;
        bus.PSSEZoneID = rs.m_PSSEZoneID;
        bus.VM = rs.m_VM;
        bus.VA = rs.m_VA;
        bus.LoadAreaID = rs.m_LoadAreaID;
        bus.PricingZoneID = rs.m_PricingZoneID;
        bus.PZLMPWeight = rs.m_PZLMPWeight;
        const auto zone = zoneByID.find(bus.PricingZoneID);
        // A bus without a known zone loses its weight, so it cannot count in a zone price or
        // become monitored through one.
        if (zone != zoneByID.end()) bus.m_pricingZone = zone->second;
        else bus.PZLMPWeight = 0.0f;
        bus.m_deliveryFactorWindow.assign(static_cast<std::size_t>(windowHours > 0 ? windowHours : 0), 0.0f);
        bus.m_priceMonitored = rs.m_ClearingPriceMonitored || (bus.m_pricingZone >= 0 && bus.PZLMPWeight > 0.0f);
        const int position = static_cast<int>(data->BusV.size());
        bus.m_isSwing = bus.Type == 3;
        if (bus.Type == 3) {
            data->m_swingBusIndex = position;
        } else if (bus.Type == 0) {
            // With several buses of Type 0 the last one read is kept. Its price is monitored
            // whatever the table says, so this must follow the general assignment above.
            data->m_altSwingBusIndex = position;
            data->m_hasAltSwingBus = 1;
            bus.m_priceMonitored = 1;
        }
        keys.push_back(bus.BusID);
        data->BusV.push_back(std::move(bus));
    }
    rs.Close();
    data->m_busCount = static_cast<int>(data->BusV.size());
    checked_read::CheckKeySpan("Bus", "BusID", keys);
    BuildKeyIndex(keys, data->m_minBusID, data->m_maxBusID, data->m_busIndex);

    // Counted over the list because m_swingBusIndex holds just the last Type 3 bus and cannot
    // reveal a second one.
    int swingCount = 0;
    for (const Bus& bus : data->BusV) swingCount += bus.m_isSwing ? 1 : 0;
    if (swingCount != 1) {
        // The table, the column and the buses at fault.
        std::string swings;
        for (const Bus& bus : data->BusV)
            if (bus.m_isSwing) swings += (swings.empty() ? "BusID " : ", ") + std::to_string(bus.BusID);
        LogError("No swing bus or more than one swing buses identified. Please check your bus data. Table Bus, column "
                 "Type: " + (swings.empty() ? std::string("no row of the buses in service has Type 3.")
                                            : swings + " have Type 3."));
        return 1;
    }
    LogInfo("Data extraction on network bus successful.");

    // The key index built above is needed to resolve the reference buses, so this step has to come
    // last.
    if (!data->TQControl.m_distributedReference) return 0;
    return ReadDistributedReference(*this, data);
}
