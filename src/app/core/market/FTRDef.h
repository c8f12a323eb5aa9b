// "CRR Source & Sink Editor" (frmFTRDef): the pricing nodes of congestion
// revenue rights. A source or sink is a weighted set of elements of one
// category (buses, load areas or pricing zones). Sources and sinks are
// created and deleted at once; their element lists are written by Save,
// one transaction each.
#pragma once

#include <string>
#include <vector>

#include "app/core/market/MarketData.h"

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

enum class PNodeSide { Source, Sink };

struct PNodeEntry {
    long id = 0;  // 32-bit
    std::string name, subType;
};

class FTRDef {
public:
    FTRDef(tq::db::Connection& db, Prompt& prompt);

    // Pickers: bus (BusID, BusName, LoadArea, BusType), area (AreaID,
    // AreaName, Region), zone (ZoneID, ZoneGroupName).
    std::vector<ListRow> buses, areas, zones;
    SortFlag busSort, areaSort, zoneSort;

    struct Frame {
        std::vector<PNodeEntry> entries;  // by name
        int selected = -1;
        std::vector<ListRow> elements;  // ID, Name, Type, Weight
        std::string subType;
        std::string totalWeight = "0";
        SortFlag sort;
    };
    Frame& Of(PNodeSide side) { return side == PNodeSide::Source ? m_source : m_sink; }

    void LoadPNodes(PNodeSide side);
    // Selecting a name: its stored elements replace the list shown.
    void SelectPNode(PNodeSide side, int index);
    // The arrow buttons: picker 1 bus, 2 area, 3 zone; rows of that picker.
    void AddElements(PNodeSide side, int picker, const std::vector<int>& rows);
    void RemoveElements(PNodeSide side, const std::vector<int>& rows);
    bool EditWeight(PNodeSide side, int row);
    bool Save(PNodeSide side);
    bool AddPNode(PNodeSide side);
    bool DeletePNode(PNodeSide side);
    void LoadNonSimulationElements();
    void UpdateTotalWeights();
    bool HasElement(PNodeSide side, const std::string& id, const std::string& typeText) const;
    std::string GetPNodeID(const std::string& name, PNodeSide side) const;

    // "BUS" 1, "AREA" 2, "ZONE" 3; a number (another stored type) that number.
    static long long TypeCode(const std::string& typeText);
    static std::string TypeText(long long code);

private:
    void FillPickers();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    Frame m_source, m_sink;
};

}  // namespace tq::app::market
