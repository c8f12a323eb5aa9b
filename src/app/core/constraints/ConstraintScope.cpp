/*
 * Derives scope words from the ExternalSys flags of the regions that elements touch. Contingencies
 * are classified in memory: BranchScopeLists::Load has to run first, then ContingencyScope looks
 * ids up in its sorted lists. Interfaces and nomograms instead gather internal and external marks
 * per element from query rows, and ScopeWord turns the marks into words at the end.
 */
#include "app/core/constraints/ConstraintScope.h"

#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <set>

namespace tq::app {

namespace {

// From and to end regions of every branch whose two ends have one.
constexpr const char* kBranchEnds =
    "SELECT Branch.BranchID, rf.ExternalSys, rt.ExternalSys FROM Branch "
    "JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN LoadArea af ON af.LoadAreaID = bf.LoadAreaID "
    "JOIN Region rf ON rf.RegionID = af.RegionID "
    "JOIN Bus bt ON bt.BusID = Branch.ToBus JOIN LoadArea at ON at.LoadAreaID = bt.LoadAreaID "
    "JOIN Region rt ON rt.RegionID = at.RegionID";

}  // namespace

std::string ScopeWord(bool anyInternal, bool anyExternal) {
    if (anyInternal && anyExternal) return "Crossing";
    if (anyExternal) return "External";
    if (anyInternal) return "Internal";
    return "NoDefine";
}

void BranchScopeLists::Load(tq::db::Connection& db) {
    internal.clear();
    external.clear();
    // The ORDER BY is a condition for IsInternal and IsExternal: their binary searches need
    // ascending ids.
    tq::db::Statement st = db.Prepare(std::string(kBranchEnds) + " ORDER BY Branch.BranchID");
    while (st.Step()) {
        const bool fromExt = st.GetInt64(1) != 0;
        const bool toExt = st.GetInt64(2) != 0;
        // A branch with flags 0 and 1 goes into neither list, which ContingencyScope reads as
        // Crossing when the branch is monitored.
        if (fromExt && toExt) external.push_back(st.GetInt64(0));
        else if (!fromExt && !toExt) internal.push_back(st.GetInt64(0));
    }
}

bool BranchScopeLists::IsInternal(long long id) const {
    return std::binary_search(internal.begin(), internal.end(), id);
}

bool BranchScopeLists::IsExternal(long long id) const {
    return std::binary_search(external.begin(), external.end(), id);
}

// With branches 1 and 2 internal and 3 external, monitored {1} with outaged {2} gives Internal,
// and with outaged {3} Crossing. Monitored {1, 3} gives Crossing, and monitored {3} gives External
// whatever is outaged.
std::string ContingencyScope(const BranchScopeLists& lists, const std::vector<long long>& outaged,
                             const std::vector<long long>& monitored) {
    if (outaged.empty() || monitored.empty()) return "NoDefine";
    bool anyInternal = false;
    bool anyExternal = false;
    for (long long id : monitored) {
        if (lists.IsInternal(id)) anyInternal = true;
        else if (lists.IsExternal(id)) anyExternal = true;
        else return "Crossing";
    }
    // At least one id was monitored and each was found in a list, so no internal mark means that
    // all of them are external.
    if (!anyInternal) return "External";
    if (!anyExternal) {
        for (long long id : outaged)
            if (!lists.IsInternal(id)) return "Crossing";
        return "Internal";
    }
    return "Crossing";
}

std::map<long long, std::string> InterfaceScopes(tq::db::Connection& db) {
    std::map<long long, std::pair<bool, bool>> marks;  // (internal, external)
    tq::db::Statement st = db.Prepare(
        "SELECT InterfaceBranches.InterfaceID, e.ExternalSys0, e.ExternalSys1 FROM InterfaceBranches "
        "JOIN (SELECT Branch.BranchID AS BranchID, rf.ExternalSys AS ExternalSys0, rt.ExternalSys AS ExternalSys1 "
        "FROM Branch JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN LoadArea af ON af.LoadAreaID = bf.LoadAreaID "
        "JOIN Region rf ON rf.RegionID = af.RegionID JOIN Bus bt ON bt.BusID = Branch.ToBus "
        "JOIN LoadArea at ON at.LoadAreaID = bt.LoadAreaID JOIN Region rt ON rt.RegionID = at.RegionID) e "
        "ON e.BranchID = InterfaceBranches.BranchID");
    while (st.Step()) {
        // The entry is created with both marks false on the interface's first row, so an interface
        // without a joined row never enters the map.
        auto& m = marks[st.GetInt64(0)];
        // Columns 1 and 2 are the flags of the two ends. A single branch with flags 0 and 1 sets
        // both marks and makes its interface Crossing.
        for (int c = 1; c <= 2; ++c) {
            if (st.GetInt64(c) != 0) m.second = true;
            else m.first = true;
        }
    }
    std::map<long long, std::string> scopes;
    for (const auto& [id, m] : marks) scopes[id] = ScopeWord(m.first, m.second);
    return scopes;
}

std::map<long long, std::string> NomogramScopes(tq::db::Connection& db) {
    // Buses that lie in an internal region. busMark counts every other bus as external, even one
    // without an area or region, whereas InterfaceScopes leaves out a branch with such an end.
    std::set<long long> internalBuses;
    {
        tq::db::Statement st = db.Prepare(
            "SELECT Bus.BusID FROM Bus JOIN LoadArea ON LoadArea.LoadAreaID = Bus.LoadAreaID "
            "JOIN Region ON Region.RegionID = LoadArea.RegionID WHERE Region.ExternalSys = 0");
        while (st.Step()) internalBuses.insert(st.GetInt64(0));
    }
    // The any mark records that an item was seen even if its side is unknown. Such a nomogram gets
    // an empty string as its scope, not NoDefine.
    struct Marks {
        bool any = false;
        bool internal = false;
        bool external = false;
    };
    std::map<long long, Marks> marks;
    {
        tq::db::Statement st = db.Prepare(
            "SELECT NomogramDef.ID, Region.ExternalSys FROM NomogramDef JOIN LoadArea ON "
            "LoadArea.LoadAreaID = NomogramDef.ItemID JOIN Region ON Region.RegionID = LoadArea.RegionID "
            "WHERE NomogramDef.Type = 3");
        while (st.Step()) {
            Marks& m = marks[st.GetInt64(0)];
            m.any = true;
            (st.GetInt64(1) != 0 ? m.external : m.internal) = true;
        }
    }
    // Any area item counts as an item even when its area is gone.
    {
        tq::db::Statement st = db.Prepare("SELECT DISTINCT ID FROM NomogramDef WHERE Type = 3");
        while (st.Step()) marks[st.GetInt64(0)].any = true;
    }
    const auto busMark = [&](const char* sql) {
        tq::db::Statement st = db.Prepare(sql);
        while (st.Step()) {
            Marks& m = marks[st.GetInt64(0)];
            m.any = true;
            // A null bus counts as an item but says nothing about the side.
            if (st.IsNull(1)) continue;
            (internalBuses.count(st.GetInt64(1)) ? m.internal : m.external) = true;
        }
    };
    busMark("SELECT ID, ItemID FROM NomogramDef WHERE Type = 2");
    busMark("SELECT NomogramDef.ID, Generator.BusID FROM NomogramDef JOIN Generator ON "
            "Generator.GeneratorKey = NomogramDef.ItemID WHERE NomogramDef.Type IN (0, 4, 5)");
    // busMark reads one bus column, so the two ends of the interface branches take a query each.
    // The marks add up: an internal from bus and an external to bus give Crossing.
    busMark("SELECT NomogramDef.ID, Branch.FromBus FROM NomogramDef JOIN InterfaceBranches ON "
            "InterfaceBranches.InterfaceID = NomogramDef.ItemID JOIN Branch ON Branch.BranchID = "
            "InterfaceBranches.BranchID WHERE NomogramDef.Type = 1");
    busMark("SELECT NomogramDef.ID, Branch.ToBus FROM NomogramDef JOIN InterfaceBranches ON "
            "InterfaceBranches.InterfaceID = NomogramDef.ItemID JOIN Branch ON Branch.BranchID = "
            "InterfaceBranches.BranchID WHERE NomogramDef.Type = 1");
    std::map<long long, std::string> scopes;
    for (const auto& [id, m] : marks) {
        if (!m.any) continue;
        scopes[id] = (m.internal || m.external) ? ScopeWord(m.internal, m.external) : std::string();
    }
    return scopes;
}

}  // namespace tq::app
