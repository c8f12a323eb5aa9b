/*
 * Turns a branch filter into SQL text with bound parameters and reads the matching branches as
 * list rows. ListBranches drives the path: BuildBranchFilter picks the joins and adds the WHERE
 * part, or refuses through the prompt, and ReadBranchListRow converts each result row.
 * BranchChoices supplies the names and voltages to choose from, and ShownRowOrder maps a list's
 * display order to row indexes.
 */
#include "app/core/constraints/BranchFilter.h"

#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <cstdlib>

namespace tq::app {

namespace {

// Joins only the two end buses, so a branch whose bus lacks an area or region still appears;
// kAreaFrom drops such a branch because its joins are inner ones too.
constexpr const char* kPlainFrom =
    " FROM Branch JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN Bus bt ON bt.BusID = Branch.ToBus";
constexpr const char* kAreaFrom =
    " FROM Branch JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN LoadArea af ON af.LoadAreaID = bf.LoadAreaID "
    "JOIN Region rf ON rf.RegionID = af.RegionID JOIN Bus bt ON bt.BusID = Branch.ToBus "
    "JOIN LoadArea at ON at.LoadAreaID = bt.LoadAreaID JOIN Region rt ON rt.RegionID = at.RegionID";

}  // namespace

// The lists are cleared first so that a second call replaces them. With asStored, repeated area
// and region names stay, because those queries have no DISTINCT; voltages are distinct either way.
void BranchChoices::Load(tq::db::Connection& db, bool asStored) {
    areas.clear();
    regions.clear();
    kvs.clear();
    {
        tq::db::Statement st = db.Prepare(asStored ? "SELECT LoadAreaName FROM LoadArea ORDER BY rowid"
                                                   : "SELECT DISTINCT LoadAreaName FROM LoadArea ORDER BY LoadAreaName");
        while (st.Step()) areas.push_back(st.GetText(0));
    }
    {
        tq::db::Statement st = db.Prepare(asStored ? "SELECT RegionName FROM Region ORDER BY rowid"
                                                   : "SELECT DISTINCT RegionName FROM Region ORDER BY RegionName");
        while (st.Step()) regions.push_back(st.GetText(0));
    }
    tq::db::Statement st = db.Prepare(asStored ? "SELECT DISTINCT BaseKV FROM Bus ORDER BY BaseKV"
                                               : "SELECT DISTINCT BaseKV FROM Bus ORDER BY BaseKV DESC");
    while (st.Step()) kvs.push_back(st.GetValue(0).AsText());
}

std::optional<BranchFilterSql> BuildBranchFilter(const BranchFilter& f, bool plainAll, Prompt& prompt,
                                                 const std::string& areaTitle, const std::string& regionTitle) {
    BranchFilterSql sql;
    // Methods 0 and 3 name at most bf and bt in their conditions, so the short joins are enough;
    // the others need af, at, rf or rt, which exist only in the long ones.
    sql.from = (plainAll && (f.method == 0 || f.method == 3)) ? kPlainFrom : kAreaFrom;
    // Appends the WHERE part of a tie, or refuses. The column letter completes the aliases: "a"
    // gives af and at, "r" gives rf and rt. The noFrom entry means any area or region except the
    // chosen to side, and noTo the reverse.
    const auto ties = [&](const std::string& from, const std::string& to, const char* noFrom, const char* noTo,
                          const char* column, const char* what, const std::string& title) -> bool {
        if (from == to) {
            prompt.MessageBox(std::string("From") + what + " and To" + what + " cannot be the same!", MsgButtons::OK,
                              MsgIcon::None, title);
            return false;
        }
        const bool anyFrom = from == noFrom;
        const bool anyTo = to == noTo;
        if (anyFrom && anyTo) {
            prompt.MessageBox(std::string("No ") + (what[0] == 'A' ? "area" : "region") + " is specified.",
                              MsgButtons::OK, MsgIcon::None, "Show Tariffs");
            return false;
        }
        const std::string c(column);
        if (anyFrom) {
            // ?1 stands twice but takes one parameter: any other area to North becomes
            // af.LoadAreaName <> ?1 AND at.LoadAreaName = ?1, with North bound once.
            sql.from += " WHERE " + c + "f." + (what[0] == 'A' ? "LoadAreaName" : "RegionName") + " <> ?1 AND " + c +
                        "t." + (what[0] == 'A' ? "LoadAreaName" : "RegionName") + " = ?1";
            sql.params = {to};
        } else if (anyTo) {
            sql.from += " WHERE " + c + "f." + (what[0] == 'A' ? "LoadAreaName" : "RegionName") + " = ?1 AND " + c +
                        "t." + (what[0] == 'A' ? "LoadAreaName" : "RegionName") + " <> ?1";
            sql.params = {from};
        } else {
            sql.from += " WHERE " + c + "f." + (what[0] == 'A' ? "LoadAreaName" : "RegionName") + " = ?1 AND " + c +
                        "t." + (what[0] == 'A' ? "LoadAreaName" : "RegionName") + " = ?2";
            sql.params = {from, to};
        }
        return true;
    };
    switch (f.method) {
    case 1:
        sql.from += " WHERE af.LoadAreaName = ?1 AND at.LoadAreaName = ?1";
        sql.params = {f.area};
        break;
    case 2:
        sql.from += " WHERE rf.RegionName = ?1 AND rt.RegionName = ?1";
        sql.params = {f.region};
        break;
    case 3:
        sql.from += " WHERE bf.BaseKV = ?1 AND bt.BaseKV = ?1";
        // Bound as a number, not as the chosen text: "345" becomes 345.0, and text with no leading
        // number becomes 0.
        sql.params = {std::strtod(f.kv.c_str(), nullptr)};
        break;
    case 4:
        if (!ties(f.fromArea, f.toArea, kNonSelectedToArea, kNonSelectedFromArea, "a", "Area", areaTitle))
            return std::nullopt;
        break;
    case 5:
        if (!ties(f.fromRegion, f.toRegion, kNonSelectedToRegion, kNonSelectedFromRegion, "r", "Region", regionTitle))
            return std::nullopt;
        break;
    default: break;
    }
    return sql;
}

BranchListRow ReadBranchListRow(tq::db::Statement& st) {
    BranchListRow r;
    r.id = st.GetInt64(0);
    r.from = st.GetValue(1).AsText();
    r.fromName = st.GetText(2);
    r.to = st.GetValue(3).AsText();
    r.toName = st.GetText(4);
    r.ckt = st.GetText(5);
    return r;
}

std::optional<std::vector<BranchListRow>> ListBranches(tq::db::Connection& db, const BranchFilter& filter,
                                                       bool plainAll, Prompt& prompt, const std::string& areaTitle,
                                                       const std::string& regionTitle) {
    const std::optional<BranchFilterSql> sql = BuildBranchFilter(filter, plainAll, prompt, areaTitle, regionTitle);
    if (!sql) return std::nullopt;
    // The column order must match the indexes in ReadBranchListRow. The filter text ends in its
    // joins or WHERE part, so ORDER BY can follow it directly.
    tq::db::Statement st = db.Prepare("SELECT Branch.BranchID, Branch.FromBus, bf.Name, Branch.ToBus, bt.Name, "
                                      "Branch.CKT" + sql->from + " ORDER BY Branch.BranchID");
    st.BindAll(sql->params);
    std::vector<BranchListRow> rows;
    while (st.Step()) rows.push_back(ReadBranchListRow(st));
    return rows;
}

// Equal length alone selects the shown order. With count 3, {2, 0, 1} is followed as it stands,
// while {1} gives 0, 1, 2; indexes outside the range are left out.
std::vector<std::size_t> ShownRowOrder(const std::vector<int>& listOrder, std::size_t count) {
    std::vector<std::size_t> visit;
    if (listOrder.size() == count) {
        for (int i : listOrder)
            if (i >= 0 && static_cast<std::size_t>(i) < count) visit.push_back(static_cast<std::size_t>(i));
    } else {
        for (std::size_t i = 0; i < count; ++i) visit.push_back(i);
    }
    return visit;
}

}  // namespace tq::app
