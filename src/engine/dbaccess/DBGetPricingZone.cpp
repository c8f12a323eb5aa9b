// Pricing zones, in PricingZoneID order.
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/ReaderSupport.h"

// Loads the PricingZone table into PricingZoneV in PricingZoneID order and numbers the zones by
// their place in that list; a failed open returns 1 before the earlier zones are cleared.
int DBReader::GetPricingZone(TQData* data) {
    EngineRecordset zoneSet(*m_database);
    zoneSet.m_strSort = "PricingZoneID";
    if (!OpenRecordsetReported(zoneSet, "Select PricingZoneID, PricingZoneName FROM PricingZone")) return 1;
    data->m_pricingZoneCount = 0;
    data->PricingZoneV.clear();
    // An empty table is accepted: the caller gets 0, an empty list and a count of zero.
    if (zoneSet.IsEOF()) {
        LogWarning("No pricing zone defined.");
        return 0;
    }
    for (int i = 0; !zoneSet.IsEOF(); zoneSet.MoveNext(), ++i) {
        PricingZone zone;
        zone.m_pricingZoneID = static_cast<int>(zoneSet.GetLong("PricingZoneID"));
        zone.m_pricingZoneName = zoneSet.GetFieldValue("PricingZoneName").AsText();
        zone.m_position = i;
        data->PricingZoneV.push_back(std::move(zone));
    }
    data->m_pricingZoneCount = static_cast<int>(data->PricingZoneV.size());
    LogInfo("Data extraction on pricing zone definition successful.");
    return 0;
}
