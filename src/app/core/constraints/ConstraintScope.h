// Scope of a contingency, interface or nomogram: "Internal", "External",
// "Crossing" or "NoDefine", from the ExternalSys flags of the regions (through
// Bus.LoadAreaID and LoadArea.RegionID) of the buses the element touches.
// Each list reads its flags with one query for all its elements.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

// The scope word from the end marks: both kinds "Crossing", external only
// "External", internal only "Internal", none "NoDefine".
std::string ScopeWord(bool anyInternal, bool anyExternal);

// Branches whose two end regions are both external / both internal, each in
// ascending BranchID. A branch with an end bus without area or region, or
// between an internal and an external region, is in neither.
struct BranchScopeLists {
    std::vector<long long> internal;
    std::vector<long long> external;
    void Load(tq::db::Connection& db);
    bool IsInternal(long long id) const;
    bool IsExternal(long long id) const;
};

// The contingency rule: with no outaged or no monitored value "NoDefine";
// each monitored value looked up as a branch, first internal then external,
// one in neither makes it "Crossing"; all monitored external "External"; all
// internal "Internal" when every outaged value is internal too, else
// "Crossing"; mixed "Crossing".
std::string ContingencyScope(const BranchScopeLists& lists, const std::vector<long long>& outaged,
                             const std::vector<long long>& monitored);

// Scope of every interface by InterfaceID; an interface without any branch
// whose two end buses have an area and region is absent (its scope is
// "NoDefine").
std::map<long long, std::string> InterfaceScopes(tq::db::Connection& db);

// Scope of every nomogram by ID: its area items by their region, its load
// buses, generator buses and interface branch ends by whether the bus lies in
// an internal region. Absent: the nomogram has no item ("NoDefine").
std::map<long long, std::string> NomogramScopes(tq::db::Connection& db);

}  // namespace tq::app
