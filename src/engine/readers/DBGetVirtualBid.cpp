// Virtual-bid units and their bid blocks.
#include <cmath>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/readers/UnitBaseStep.h"

int DBReader::GetVirtualBid(TQData* data) {
    if (ReadUnitBaseRows(*this, data, kGenVirtualBid, data->VirtualBidV, data->m_virtualBidCount,
                         data->m_minVirtualBidKey, data->m_maxVirtualBidKey, data->m_virtualBidKeyIndex) != 0)
        return 1;
    EngineRecordset rs(Database());
    // Rows sort by Type without regard to case (the column's collation); the
    // tests on Type below do regard case.
    rs.Open("SELECT GeneratorKey, Type, Value FROM VirtualBid ORDER BY GeneratorKey, Type");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int key = static_cast<int>(rs.GetLong("GeneratorKey"));
        const int i = LookupKeyIndex(key, data->m_minVirtualBidKey, data->m_maxVirtualBidKey, data->m_virtualBidKeyIndex);
        if (i < 0) continue;  // not a loaded virtual-bid unit
        VirtualBidUnit& unit = data->VirtualBidV[i];
        // The value as a single-precision number, also for the type code.
        const float value = static_cast<float>(rs.GetNumber("Value"));
        const std::string type = rs.GetFieldValue("Type").AsText();
        if (type.find("VBType") != std::string::npos)
            unit.m_vbType = static_cast<std::int32_t>(std::trunc(value));
        else if (type.find("PRICE") != std::string::npos)
            unit.m_bidPrice.push_back(value);
        else if (type.find("CAP") != std::string::npos)
            unit.m_bidCapacity.push_back(value);
    }
    rs.Close();
    return 0;
}
