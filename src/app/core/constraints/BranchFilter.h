// The six ways the constraint dialogs list branches: all, inside an area, a
// region or a voltage level, and ties from one area (region) to another, one
// direction only. Names and voltages are bound values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/db/Value.h"

namespace tq::db {
class Connection;
class Statement;
}

namespace tq::app {

class Prompt;

// The extra last entries of the tie choices: "any other area (region)".
inline constexpr const char* kNonSelectedToArea = " - Non Selected To Area - ";
inline constexpr const char* kNonSelectedFromArea = " - Non Selected From Area - ";
inline constexpr const char* kNonSelectedToRegion = " - Non Selected To Region - ";
inline constexpr const char* kNonSelectedFromRegion = " - Non Selected From Region - ";

inline const std::vector<std::string>& BranchFilterNames() {
    static const std::vector<std::string> names{
        "All transmission lines",           "Transmission lines in an area", "Transmission lines in a region",
        "Transmission lines of a voltage level", "Inter-area transmission ties", "Inter-region transmission ties"};
    return names;
}

struct BranchChoices {
    std::vector<std::string> areas;    // by name (as stored: table order)
    std::vector<std::string> regions;  // by name (as stored: table order)
    std::vector<std::string> kvs;      // descending (as stored: ascending)
    void Load(tq::db::Connection& db, bool asStored = false);
};

struct BranchFilter {
    int method = 0;
    std::string area, region, kv, fromArea, toArea, fromRegion, toRegion;
};

// The row indexes 0..count-1 in the order a list shows them (listOrder, the
// rows' indexes top to bottom); the rows' own order when listOrder does not
// name every row.
std::vector<std::size_t> ShownRowOrder(const std::vector<int>& listOrder, std::size_t count);

// A branch as the two-list dialogs show it.
struct BranchListRow {
    long long id = 0;
    std::string from, fromName, to, toName, ckt;
    std::string coeff;       // selected list of an interface
    bool direction = true;   // checked: counts from bus to to bus
    bool selected = false;
};

// The row of a statement whose first six columns are BranchID, FromBus, the
// from bus's name, ToBus, the to bus's name and CKT.
BranchListRow ReadBranchListRow(tq::db::Statement& st);

// The FROM and WHERE part over Branch with its ends bf/bt, their areas af/at
// and regions rf/rt (method 0 with plainAll: every branch whose buses exist),
// with its parameters; nullopt after the refusal message when the tie choice
// is not usable (equal sides, or none given).
struct BranchFilterSql {
    std::string from;
    tq::db::Params params;
};
std::optional<BranchFilterSql> BuildBranchFilter(const BranchFilter& filter, bool plainAll, Prompt& prompt,
                                                 const std::string& areaTitle, const std::string& regionTitle);

// The rows of a filter in BranchID order; nullopt after a refusal.
std::optional<std::vector<BranchListRow>> ListBranches(tq::db::Connection& db, const BranchFilter& filter,
                                                       bool plainAll, Prompt& prompt, const std::string& areaTitle,
                                                       const std::string& regionTitle);

}  // namespace tq::app
