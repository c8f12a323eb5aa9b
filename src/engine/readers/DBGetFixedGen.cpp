// External-system generators: in-service generators of external regions, of
// any kind, as plain Generator records (fixed injections).
#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstGenerator.h"

// Reads the in-service generators of external regions into ExternalGenV and builds a table from
// GeneratorKey to position in that list. The count is zeroed first, so a failed open (return 1)
// and an empty result (return 0) both leave no external units counted. The rows must arrive sorted
// by key, because the key range is taken from the first and last record.
int DBReader::GetFixedGen(TQData* data) {
    data->m_externalGenCount = 0;
    RstGenerator rs(Database());
    rs.SetData(data);
    rs.m_strFilter = data->TQControl.m_noBusTypeFilter == 1
                         ? "Region.ExternalSys <> 0 AND Generator.ServiceStatus <> 0"
                         : "Bus.Type <= 3 AND Region.ExternalSys <> 0 AND Generator.ServiceStatus <> 0";
    rs.m_strSort = "Generator.GeneratorKey";
    if (!OpenRecordsetReported(rs)) return 1;
    if (rs.IsEOF()) return 0;
    data->ExternalGenV.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Generator unit;
        unit.GeneratorKey = rs.m_GeneratorKey;
        unit.GeneratorName = rs.m_GeneratorName;
        unit.BusID = rs.m_BusID;
        unit.GeneratorID = rs.m_GeneratorID;
        unit.GeneratorType = rs.m_GeneratorType;
        unit.CommissionDate = rs.m_CommissionDate;
        unit.RetirementDate = rs.m_RetirementDate;
        unit.InitialDispatch = rs.m_InitialDispatch;
        unit.LoadAreaID = rs.m_LoadAreaID;
        unit.MaxCap = rs.m_PSSEMaxCap;
        unit.MinCap = rs.m_PSSEMinCap;
        unit.SaveToBinary = rs.m_SaveToBinary;
        data->ExternalGenV.push_back(std::move(unit));
    }
    rs.Close();
    data->m_externalGenCount = static_cast<int>(data->ExternalGenV.size());
    // The list cannot be empty here, since an empty result has already returned, so front and back
    // are valid.
    data->m_minExternalGenKey = data->ExternalGenV.front().GeneratorKey;
    data->m_maxExternalGenKey = data->ExternalGenV.back().GeneratorKey;
    // The range is checked before the table is sized from it.
    checked_read::CheckKeyRange("Generator", "GeneratorKey", data->m_minExternalGenKey, data->m_maxExternalGenKey);
    data->m_externalGenKeyIndex.assign(
        static_cast<std::size_t>(data->m_maxExternalGenKey - data->m_minExternalGenKey + 1), 0);
    // A slot is the key less the smallest key. Keys 10, 12 and 15 give a table of 6 slots, with
    // positions 0, 1 and 2 in slots 0, 2 and 5.
    for (int i = 0; i < data->m_externalGenCount; ++i)
        data->m_externalGenKeyIndex[data->ExternalGenV[i].GeneratorKey - data->m_minExternalGenKey] = i;
    return 0;
}
