// Loss interfaces: the branches that cross the border of each monitored load
// area ("<name>_Area") and region ("<name>_Region") of table LossInterface.
#include <cctype>
#include <string>
#include <unordered_map>

#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"

namespace {

struct LossInterfaceRow {
    int m_id = -1;
    bool m_monitored = false;
};

// Names compare without regard to case, as the database compares them.
std::string FoldCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

LossInterface MakeInterface(const std::string& holderName, const std::string& rowName,
                            const std::unordered_map<std::string, LossInterfaceRow>& rows) {
    LossInterface entry;
    entry.m_name = holderName;
    const auto found = rows.find(FoldCase(rowName));
    if (found != rows.end()) {
        entry.m_lossInterfaceID = found->second.m_id;
        entry.m_monitored = found->second.m_monitored;
    }
    return entry;
}

void AddBorderBranch(LossInterface& from, LossInterface& to, Branch& branch, int position) {
    bool added = false;
    if (from.m_monitored) {
        from.AddMember(branch.BranchID, position, 1.0f);
        added = true;
    }
    if (to.m_monitored) {
        to.AddMember(branch.BranchID, position, -1.0f);
        added = true;
    }
    // The flow of every branch on a monitored loss interface is recorded.
    if (added && !branch.m_monitored) branch.m_recorded = 1;
}

}  // namespace

int DBReader::GetLossInterface(TQData* data) {
    // One pass over the table; the first row of a name counts. The element
    // names never enter the SQL text.
    std::unordered_map<std::string, LossInterfaceRow> rows;
    {
        EngineRecordset rowSet(*m_database);
        rowSet.Open("SELECT LossInterfaceID, LossInterfaceName, Monitored From LossInterface ORDER BY LossInterfaceID");
        for (; !rowSet.IsEOF(); rowSet.MoveNext()) {
            LossInterfaceRow row;
            row.m_id = static_cast<int>(rowSet.GetLong("LossInterfaceID"));
            row.m_monitored = rowSet.GetYesNo("Monitored");
            rows.emplace(FoldCase(rowSet.GetFieldValue("LossInterfaceName").AsText()), row);
        }
    }
    for (LoadArea& area : data->LoadAreaV)
        area.m_lossInterface = MakeInterface(area.m_loadAreaName, area.m_loadAreaName + "_Area", rows);
    for (Region& region : data->RegionV)
        region.m_lossInterface = MakeInterface(region.m_regionName, region.m_regionName + "_Region", rows);

    // Load area of a bus by its LoadAreaID; -1 when the bus or its area is not loaded.
    auto areaOfBus = [data](int busPosition) {
        if (busPosition < 0 || busPosition >= static_cast<int>(data->BusV.size())) return -1;
        return LookupKeyIndex(data->BusV[static_cast<size_t>(busPosition)].LoadAreaID, data->m_minLoadAreaID,
                              data->m_maxLoadAreaID, data->m_loadAreaIndex);
    };
    for (size_t j = 0; j < data->BranchV.size(); ++j) {
        Branch& branch = data->BranchV[j];
        const int fromArea = areaOfBus(branch.m_fromBusIndex);
        const int toArea = areaOfBus(branch.m_toBusIndex);
        if (fromArea < 0 || toArea < 0) continue;
        LoadArea& a = data->LoadAreaV[static_cast<size_t>(fromArea)];
        LoadArea& b = data->LoadAreaV[static_cast<size_t>(toArea)];
        if (a.m_loadAreaID != b.m_loadAreaID) AddBorderBranch(a.m_lossInterface, b.m_lossInterface, branch, static_cast<int>(j));
        Region& r = data->RegionV[static_cast<size_t>(a.m_regionPosition)];
        Region& s = data->RegionV[static_cast<size_t>(b.m_regionPosition)];
        if (r.m_regionID != s.m_regionID) AddBorderBranch(r.m_lossInterface, s.m_lossInterface, branch, static_cast<int>(j));
    }
    return 0;
}
