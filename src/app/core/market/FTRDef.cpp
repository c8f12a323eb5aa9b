/*
 * Maintains the source and sink pricing nodes and the weighted buses, areas or zones each one
 * consists of. The two sides run through the same code: a PNodeSide picks the frame in memory and
 * the table and column names in the SQL. LoadPNodes fills a frame's entries and SelectPNode the
 * elements of one entry; adding, removing and weighting elements then works on the frame alone
 * until Save replaces the stored elements. Adding or deleting a node writes at once and reloads
 * the frame, which drops unsaved element edits on that side.
 */
#include "app/core/market/FTRDef.h"

#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <stdexcept>

namespace tq::app::market {

namespace {

const char* Word(PNodeSide side) { return side == PNodeSide::Source ? "source" : "sink"; }
// Table and column names cannot be bound as SQL parameters, so they are joined into the statement
// text; these helpers return only fixed literals.
const char* Table(PNodeSide side) { return side == PNodeSide::Source ? "FTR_Source" : "FTR_Sink"; }
const char* ElementTable(PNodeSide side) {
    return side == PNodeSide::Source ? "FTR_Source_Element" : "FTR_Sink_Element";
}
const char* OwnerColumn(PNodeSide side) { return side == PNodeSide::Source ? "SourceID" : "SinkID"; }

// Collects the first column in query order. Results handed to Has need an ascending ORDER BY in
// the SQL.
std::vector<long long> Ids(tq::db::Connection& db, const char* sql) {
    std::vector<long long> ids;
    tq::db::Statement st = db.Prepare(sql);
    while (st.Step()) ids.push_back(st.GetInt64(0));
    return ids;
}

// Binary search, so the vector must be sorted ascending; repeated IDs do no harm.
bool Has(const std::vector<long long>& sorted, long long id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

}  // namespace

// Inverse of TypeText, used when Save turns the shown text back into the stored code.
long long FTRDef::TypeCode(const std::string& t) {
    if (t == "BUS") return 1;
    if (t == "AREA") return 2;
    if (t == "ZONE") return 3;
    // A stored element of another type is shown by its number and keeps it.
    long long code = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), code);
    // The whole text must be a number: "7" gives 7, while "7a" and an empty text give 0.
    if (ec == std::errc() && end == t.data() + t.size()) return code;
    return 0;
}

std::string FTRDef::TypeText(long long code) {
    switch (code) {
    case 1: return "BUS";
    case 2: return "AREA";
    case 3: return "ZONE";
    default: return std::to_string(code);
    }
}

// A database error is reported here and does not leave the constructor; whatever was loaded before
// it stays in place.
FTRDef::FTRDef(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) {
    try {
        FillPickers();
        LoadPNodes(PNodeSide::Source);
        LoadPNodes(PNodeSide::Sink);
        UpdateTotalWeights();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("FormLoading Error: ") + e.what());
    }
}

// Bus rows have four cells, area rows three and zone rows two; AddElements uses the first two, ID
// and name. The inner joins leave out buses without a load area or region, and the ExternalSys
// condition those of external regions.
void FTRDef::FillPickers() {
    buses.clear();
    areas.clear();
    zones.clear();
    const auto loads = Ids(m_db, "SELECT BusID FROM PSSELoad ORDER BY BusID");
    const auto gens = Ids(m_db, "SELECT BusID FROM Generator ORDER BY BusID");
    const auto both = Ids(m_db, "SELECT DISTINCT PSSELoad.BusID FROM PSSELoad INNER JOIN Generator ON "
                                "PSSELoad.BusID = Generator.BusID ORDER BY PSSELoad.BusID");
    tq::db::Statement st = m_db.Prepare(
        "SELECT Bus.BusID, Bus.Name, LoadArea.LoadAreaName FROM (Bus INNER JOIN LoadArea ON Bus.LoadAreaID = "
        "LoadArea.LoadAreaID) INNER JOIN Region ON LoadArea.RegionID = Region.RegionID WHERE Region.ExternalSys = 0 "
        "ORDER BY Bus.BusID");
    while (st.Step()) {
        const long long id = st.GetInt64(0);
        // MIX has to be tested first, because a bus with both a load and a generator is also found
        // in gens and loads and would otherwise show as GEN.
        const char* type = Has(both, id) ? "MIX" : Has(gens, id) ? "GEN" : Has(loads, id) ? "LOD" : "NONE";
        buses.push_back({{st.GetText(0), st.GetText(1), st.GetText(2), type}});
    }
    // The left join keeps an area in the list even when its region is not found.
    tq::db::Statement a = m_db.Prepare(
        "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, Region.RegionName FROM LoadArea LEFT JOIN Region ON "
        "LoadArea.RegionID = Region.RegionID ORDER BY LoadArea.LoadAreaID");
    while (a.Step()) areas.push_back({{a.GetText(0), a.GetText(1), a.GetText(2)}});
    tq::db::Statement z = m_db.Prepare("SELECT PricingZoneID, PricingZoneName FROM PricingZone ORDER BY rowid");
    while (z.Step()) zones.push_back({{z.GetText(0), z.GetText(1)}});
}

// Empties the frame before reading, so a side without nodes ends with selected = -1 and no
// elements, the state Save and DeletePNode refuse. Otherwise the first node by name is selected.
void FTRDef::LoadPNodes(PNodeSide side) {
    Frame& f = Of(side);
    f.entries.clear();
    f.selected = -1;
    f.elements.clear();
    f.subType.clear();
    tq::db::Statement st = m_db.Prepare(std::string("SELECT ID, Name, SubType FROM ") + Table(side) +
                                        " ORDER BY Name, ID");
    while (st.Step()) f.entries.push_back({static_cast<long>(st.GetInt64(0)), st.GetText(1), st.GetText(2)});
    if (!f.entries.empty()) SelectPNode(side, 0);
}

// Rereads the node's elements from the database, replacing any unsaved edits; an index out of
// range leaves the frame untouched. The CASE looks the name up in the table that fits the type
// code, and a code other than 1, 2 or 3 yields no name. Rowid order brings the elements back in
// the order Save inserted them.
void FTRDef::SelectPNode(PNodeSide side, int index) {
    Frame& f = Of(side);
    if (index < 0 || index >= static_cast<int>(f.entries.size())) return;
    f.selected = index;
    f.elements.clear();
    const PNodeEntry& e = f.entries[index];
    // The element names come from joins, not a query per element.
    tq::db::Statement st = m_db.Prepare(
        std::string("SELECT el.ElementID, el.ElementType, el.Weight, CASE el.ElementType "
                    "WHEN 1 THEN (SELECT Name FROM Bus WHERE BusID = el.ElementID) "
                    "WHEN 2 THEN (SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID = el.ElementID) "
                    "WHEN 3 THEN (SELECT PricingZoneName FROM PricingZone WHERE PricingZoneID = el.ElementID) END FROM ") +
        ElementTable(side) + " el WHERE el." + OwnerColumn(side) + " = ?1 ORDER BY el.rowid");
    st.Bind(1, static_cast<long long>(e.id));
    while (st.Step())
        f.elements.push_back(
            {{st.GetText(0), st.GetText(3), TypeText(st.GetInt64(1)), GeneralDouble(st.GetDouble(2))}});
    f.subType = e.subType;
    UpdateTotalWeights();
}

// The type belongs to the key because IDs repeat across categories: bus 5 and area 5 are different
// elements.
bool FTRDef::HasElement(PNodeSide side, const std::string& id, const std::string& typeText) const {
    const Frame& f = side == PNodeSide::Source ? m_source : m_sink;
    return std::any_of(f.elements.begin(), f.elements.end(),
                       [&](const ListRow& r) { return r.cells[0] == id && r.cells[2] == typeText; });
}

// The picker number doubles as the element type code: 1 takes rows from buses, 2 from areas, and 3
// is the value for zones, since TypeText(picker) becomes the type cell.
void FTRDef::AddElements(PNodeSide side, int picker, const std::vector<int>& rows) {
    const std::vector<ListRow>& from = picker == 1 ? buses : picker == 2 ? areas : zones;
    const std::string type = TypeText(picker);
    for (int r : rows) {
        if (r < 0 || r >= static_cast<int>(from.size())) continue;
        const ListRow& p = from[r];
        // Looks at the live list, so a row named twice in the same call is also added once.
        if (HasElement(side, p.cells[0], type)) continue;
        Of(side).elements.push_back({{p.cells[0], p.cells.size() > 1 ? p.cells[1] : "", type, "1"}});
    }
    UpdateTotalWeights();
}

// Positions refer to the list as it stands before the call and should be distinct, since a
// repeated one would take out the element that moved up into the gap.
void FTRDef::RemoveElements(PNodeSide side, const std::vector<int>& rows) {
    auto& el = Of(side).elements;
    std::vector<int> sorted = rows;
    // Erasing from the highest position down keeps the lower ones valid. For rows {1, 3}, removing
    // 1 first would shift the element at 3 to 2.
    std::sort(sorted.rbegin(), sorted.rend());
    for (int r : sorted)
        if (r >= 0 && r < static_cast<int>(el.size())) el.erase(el.begin() + r);
    UpdateTotalWeights();
}

// Changes the weight in the frame only. A cancelled, empty, non-numeric or negative answer returns
// false and keeps the old weight; zero is accepted.
bool FTRDef::EditWeight(PNodeSide side, int row) {
    auto& el = Of(side).elements;
    if (row < 0 || row >= static_cast<int>(el.size())) return false;
    const auto answer = m_prompt.InputBox("Enter weight value:");
    if (!answer || answer->empty()) return false;
    const auto v = ParseNumber(*answer);
    if (!v) {
        m_prompt.MessageBox("Please input numeric value!", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    if (*v < 0) {
        m_prompt.MessageBox("Please input positive value!", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // The answer is kept as typed; UpdateTotalWeights and Save parse this text again.
    el[row].cells[3] = *answer;
    UpdateTotalWeights();
    return true;
}

// Recomputes both sides from the weight texts, so it has to follow every change to the elements. A
// frame without nodes is skipped and keeps its previous total text.
void FTRDef::UpdateTotalWeights() {
    for (Frame* f : {&m_source, &m_sink}) {
        if (f->entries.empty()) continue;
        float sum = 0;
        // Text that is not a number counts as 0 in the total, whereas Save rejects it. Weights "1"
        // and "0.5" add up to 1.5.
        for (const ListRow& r : f->elements) sum += static_cast<float>(ParseNumber(r.cells[3]).value_or(0));
        f->totalWeight = GeneralSingle(sum);
    }
}

// Exact match on the name; the first hit in list order wins, and "0" means there is none.
std::string FTRDef::GetPNodeID(const std::string& name, PNodeSide side) const {
    const Frame& f = side == PNodeSide::Source ? m_source : m_sink;
    for (const PNodeEntry& e : f.entries)
        if (e.name == name) return std::to_string(e.id);
    return "0";
}

// Replaces all stored elements of the selected node with those in the frame. An empty element list
// passes the category check and so clears the node's stored elements.
bool FTRDef::Save(PNodeSide side) {
    Frame& f = Of(side);
    if (f.entries.empty() || f.selected < 0) return false;
    const long long id = f.entries[f.selected].id;
    // Comparing each type with the first one is enough to show that all agree; front() is reached
    // only when there is at least one element.
    for (const ListRow& r : f.elements)
        if (r.cells[2] != f.elements.front().cells[2]) {
            m_prompt.MessageBox("Program only allow selections in one category.\nPlease modify the selection.",
                                MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
    try {
        // The delete and the inserts share one transaction, so that a bad element found halfway
        // does not cost the node its old elements.
        tq::db::Transaction t(m_db);
        m_db.Execute(std::string("DELETE FROM ") + ElementTable(side) + " WHERE " + OwnerColumn(side) + " = ?1", {id});
        tq::db::Statement ins = m_db.Prepare(std::string("INSERT INTO ") + ElementTable(side) + " (ElementID, ElementType, " +
                                             OwnerColumn(side) + ", Weight) VALUES (?1, ?2, ?3, ?4)");
        for (const ListRow& r : f.elements) {
            const auto eid = ParseNumber(r.cells[0]);
            const auto w = ParseNumber(r.cells[3]);
            if (!eid || !w) throw std::runtime_error("Element " + r.cells[0] + " has no numeric ID or weight.");
            ins.BindAll({static_cast<long long>(*eid), TypeCode(r.cells[2]), id, *w});
            ins.Execute();
            ins.Reset();
        }
        t.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what());
        return false;
    }
    return true;
}

// Asks for name and type, stores the node without elements and selects it. Cancelling or leaving
// either answer blank ends the call before anything is written.
bool FTRDef::AddPNode(PNodeSide side) {
    const std::string word = Word(side);
    const std::string cap = side == PNodeSide::Source ? "Source" : "Sink";
    const auto name = m_prompt.InputBox("Enter " + cap + " Name:");
    if (!name || Trim(*name).empty()) return false;
    const auto subType = m_prompt.InputBox("Enter " + cap + " APNode Type:");
    if (!subType || Trim(*subType).empty()) return false;
    const std::string n = Trim(*name), t = Trim(*subType);
    // Names are compared exactly, after trimming, and only within this side; a source and a sink
    // may share a name.
    for (const PNodeEntry& e : Of(side).entries)
        if (e.name == n) {
            m_prompt.MessageBox("The new " + word + " name is already exsiting in present " + word +
                                " list.\nPlease change the name.");
            return false;
        }
    try {
        CheckCaseTextWidth(Table(side), "Name", n);
        CheckCaseTextWidth(Table(side), "SubType", t);
        // One above the largest ID, or 1 for an empty table. The sum is done in 64 bits, so the
        // check below can still see a value past 2147483647.
        const long long id =
            m_db.Scalar(std::string("SELECT COALESCE(MAX(ID), 0) + 1 FROM ") + Table(side)).AsInt64();
        if (id > 2147483647) throw std::runtime_error(std::string("No free ID is left in ") + Table(side) + ".");
        m_db.Execute(std::string("INSERT INTO ") + Table(side) + " (ID, Name, SubType, Description) VALUES (?1, ?2, ?3, ' ')",
                     {id, n, t});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what());
        return false;
    }
    // Reloading selects the first node by name, so the new one has to be looked up in the fresh
    // list and selected afterwards.
    LoadPNodes(side);
    Frame& f = Of(side);
    for (std::size_t i = 0; i < f.entries.size(); ++i)
        if (f.entries[i].name == n) SelectPNode(side, static_cast<int>(i));
    return true;
}

// After confirmation, removes the node, its elements and the FTR_Element rows that refer to it,
// all in one transaction so that no reference to a missing node is left behind.
bool FTRDef::DeletePNode(PNodeSide side) {
    Frame& f = Of(side);
    if (f.entries.empty() || f.selected < 0) return false;
    const std::string name = f.entries[f.selected].name;
    if (!m_prompt.Question("Program will delete " + std::string(Word(side)) + " '" + name +
                               "' and its corresponding CRR/FTR.\nAre you sure to continue?",
                           MsgIcon::Exclamation))
        return false;
    const long long id = std::stoll(GetPNodeID(name, side));
    try {
        tq::db::Transaction t(m_db);
        // Source and sink IDs come from separate tables and can coincide, so the type word must be
        // part of the condition. These are the same words FTRCombination::AddSelected writes.
        m_db.Execute("DELETE FROM FTR_Element WHERE ElementType = ?1 AND ElementID = ?2",
                     {side == PNodeSide::Source ? "Source" : "Sink", id});
        m_db.Execute(std::string("DELETE FROM ") + Table(side) + " WHERE ID = ?1", {id});
        m_db.Execute(std::string("DELETE FROM ") + ElementTable(side) + " WHERE " + OwnerColumn(side) + " = ?1", {id});
        t.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what());
        return false;
    }
    LoadPNodes(side);
    return true;
}

// Swaps the picker contents for the rows of LMP_Element_NonSimulation; the nodes and elements in
// the frames are not touched. Rows of a type other than the three tested here are passed over.
void FTRDef::LoadNonSimulationElements() {
    buses.clear();
    areas.clear();
    zones.clear();
    tq::db::Statement st = m_db.Prepare("SELECT ID, Name, Type FROM LMP_Element_NonSimulation ORDER BY rowid");
    while (st.Step()) {
        const std::string type = st.GetText(2);
        ListRow r{{st.GetText(0), st.GetText(1)}};
        if (type == "Bus") {
            // Pads the row with empty cells to the width FillPickers gives bus rows, so code
            // reading the area or type cell finds one; areas are padded to three below.
            r.cells.resize(4);
            buses.push_back(r);
        } else if (type == "Zone") {
            zones.push_back(r);
        } else if (type == "Area") {
            r.cells.resize(3);
            areas.push_back(r);
        }
    }
}

}  // namespace tq::app::market
