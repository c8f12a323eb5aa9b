/*
 * Turns database rows into what the reserve editors show and writes their edits back. Stored
 * fractions become percentages on reading, 0.15 showing as 15, and are divided by 100 again on
 * writing, so callers handle percentages on both sides. An id from GetGroupID feeds
 * FillGroupAreaLists, which sorts a region's areas into two lists, and SaveGroupAreas writes the
 * edited right list back to LoadArea. Where one function serves several tables, a fixed switch
 * supplies the table and column names, while ids and edited values are bound as parameters.
 */
#include "app/core/network/ReserveCommands.h"

#include "app/core/network/AreaRegionCommands.h"
#include "app/core/network/TwoListModel.h"
#include "app/core/shell/PublicText.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tq::app {

// Seven significant digits hide the noise of double arithmetic: 100.0 * 0.07 comes out slightly
// above 7 and still prints as "7". From 10,000,000 up the text changes to exponent form, so
// 12345678 gives "1.234568e+07".
std::string FormatSingle(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

namespace {

// Reads only the first row, so st must arrive bound, not yet stepped, and sorted with the largest
// capacity first. With rows 250, 120 and 0 the text becomes "250". In the two failing cases mwText
// stays empty, which tells the form to leave its box alone.
AutoMWResult LargestUnit(tq::db::Statement& st, const char* scope) {
    AutoMWResult r;
    const std::string s(scope);
    if (!st.Step()) {
        r.message = "No generator is assigned to the selected " + s + "!";
        r.title = "Consistence check";
    } else if (st.GetDouble(0) == 0.0) {
        r.message = "All generators in the selected " + s + " has zero capacity!";
        r.title = "Generator capacity not defined";
    } else {
        r.mwText = FormatSingle(st.GetDouble(0));
        r.message = "MW Reserve has been assigned to the maximum generator capacity in the selected area!";
        r.title = "Successful MW Reserve assignment";
    }
    return r;
}

}  // namespace

AutoMWResult AutoMWForArea(tq::db::Connection& db, long long loadAreaId) {
    tq::db::Statement st =
        db.Prepare("SELECT PSSEMaxCap FROM Generator WHERE LoadAreaID = ?1 ORDER BY PSSEMaxCap DESC");
    st.Bind(1, loadAreaId);
    return LargestUnit(st, "area");
}

AutoMWResult AutoMWForAreas(tq::db::Connection& db, const std::vector<std::string>& areaNames) {
    // Answers before any SQL is built, since the IN list below needs at least one placeholder.
    if (areaNames.empty()) return {"", "No load area found in the selected region!", "Insufficient info"};
    std::string in;
    // Builds one numbered placeholder per name, three names giving "?1, ?2, ?3". The binding loop
    // below also counts from 1, and the two must stay in step.
    for (std::size_t i = 0; i < areaNames.size(); ++i) in += (i ? ", ?" : "?") + std::to_string(i + 1);
    tq::db::Statement st = db.Prepare(
        "SELECT PSSEMaxCap FROM Generator WHERE LoadAreaID IN (SELECT LoadAreaID FROM LoadArea WHERE LoadAreaName IN (" +
        in + ")) ORDER BY PSSEMaxCap DESC");
    for (std::size_t i = 0; i < areaNames.size(); ++i) st.BindText(static_cast<int>(i + 1), areaNames[i]);
    return LargestUnit(st, "region");
}

std::optional<ShapeToEdit> FindShapeToEdit(tq::db::Connection& db, const std::string& caseFolder,
                                           std::string_view selectedShape) {
    if (selectedShape.empty() || selectedShape == "None") return std::nullopt;
    tq::db::Statement st = db.Prepare("SELECT ID, ShapeFile FROM AreaRegionReserveShape WHERE ShapeName = ?1");
    st.BindText(1, selectedShape);
    // A shape removed since the list was filled is refused by name.
    if (!st.Step())
        throw std::runtime_error("The shape " + std::string(selectedShape) +
                                 " is no longer in the list of reserve shapes.");
    const std::string file = st.GetText(1);
    // The profile lives in the case folder: a stored name with a folder part
    // keeps only its file name.
    const std::string name = std::filesystem::path(file).filename().string();
    // A stored "old/Shape_A.dat" comes out as Shape_A.dat directly under caseFolder.
    return ShapeToEdit{std::string(selectedShape), st.GetText(0), (std::filesystem::path(caseFolder) / name).string()};
}

std::pair<std::string, std::string> ReserveDefinition(ReserveForm form) {
    // Static, so the text is put together once, on the first call; the returned pair holds its own
    // copy.
    static const std::string kTotal =
        "Total Reserve = (Base Load Percent)% * (Reserve Percent)% * Load(MW) + (MW Reserve) + Multiplier * Largest "
        "Committed Unit Capacity + (MW Adder Profile in Temporal Data)";
    switch (form) {
    case ReserveForm::LoadArea:
        return {"Definition of reserve",
                "Reserve = Load(MW) * (Base load percentage)% * (Reserve Percent)% + (Fixed MW Reserve) + (MW Adder "
                "Profile in Temporal Data)"};
    case ReserveForm::LoadAreaMonteCarlo:
        return {"Definition of Monte Carlo Simulation",
                "Monte Carlo Simulation: Variation=Standard_Deviation/Mean, Percentile=[0, 100], "
                "Distribution={Uniform,Normal,LogNormal}"};
    case ReserveForm::Region:
    case ReserveForm::CombinedAreaRegion:
        return {"Definition of reserve", kTotal};
    case ReserveForm::Group:
        return {"Definition of reserve", "Reserve = (Base Load Percent)% * (Reserve Percent)% * Load(MW) + (MW Reserve)"};
    }
    // Reached only by a value outside the enumerators, which gets an empty title and text.
    return {};
}

// The 0 also works as "no group" further on: FillGroupAreaLists then puts all areas on the left.
long long GetGroupID(tq::db::Connection& db, std::string_view name) {
    if (name.empty()) return 0;
    const tq::db::Value v = db.Scalar("SELECT GroupID FROM ReserveGroup WHERE Name = ?1", {std::string(name)});
    return v.IsNull() ? 0 : v.AsInt64();
}

// message may be null and is written only on failure. The SELECT columns follow the member order
// of GroupFields because the result is filled by position: CommitmentReserve lands in
// reservePercent and BaseLoadPercent in baseLoadPercent. Reordering one side alone would still
// compile and swap the two percentages.
std::optional<GroupFields> LoadGroup(tq::db::Connection& db, std::string_view name, std::string* message) {
    if (!name.empty()) {
        tq::db::Statement st = db.Prepare(
            "SELECT GroupID, Name, CommitmentReserve, BaseLoadPercent, MWReserve, EnforceReserve FROM ReserveGroup "
            "WHERE Name = ?1");
        st.BindText(1, name);
        if (st.Step())
            return GroupFields{st.GetInt64(0),          st.GetText(1),   100.0 * st.GetDouble(2),
                               100.0 * st.GetDouble(3), st.GetDouble(4), st.GetBool(5)};
    }
    if (message) *message = "Please select a group to edit!";
    return std::nullopt;
}

void FillGroupAreaLists(tq::db::Connection& db, long long regionId, long long groupId, TwoListModel& lists) {
    lists.left.clear();
    lists.right.clear();
    // The LEFT JOIN keeps areas whose ReserveGroupID matches no group; an inner join would drop
    // them from both lists.
    tq::db::Statement st = db.Prepare(
        "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, COALESCE(ReserveGroup.Name, 'None'), "
        "COALESCE(LoadArea.ReserveGroupID, 0) FROM LoadArea LEFT JOIN ReserveGroup ON "
        "LoadArea.ReserveGroupID = ReserveGroup.GroupID WHERE LoadArea.RegionID = ?1 "
        "ORDER BY LoadArea.LoadAreaName, LoadArea.LoadAreaID");
    st.Bind(1, regionId);
    while (st.Step()) {
        // The LoadAreaID becomes the row's key, by which SaveGroupAreas finds the area again.
        ListRow row{st.GetText(1), st.GetText(2), st.GetInt64(0), false};
        (groupId != 0 && st.GetInt64(3) == groupId ? lists.right : lists.left).push_back(std::move(row));
    }
}

// The clearing update must run before the joins, or it would take the new members out again. An
// area moved to the left list needs no update of its own, because the clearing has already set it
// to 0; left rows of other groups keep their group.
void SaveGroupAreas(tq::db::Connection& db, long long groupId, const TwoListModel& lists) {
    // The group loses all its areas, in every region; then the areas of its
    // list join it again.
    tq::db::Transaction tx(db);
    db.Execute("UPDATE LoadArea SET ReserveGroupID = 0 WHERE ReserveGroupID = ?1", {groupId});
    for (const ListRow& r : lists.right)
        db.Execute("UPDATE LoadArea SET ReserveGroupID = ?1 WHERE LoadAreaID = ?2", {groupId, r.key});
    tx.Commit();
}

namespace {

// spin says whether the SQL may name a SpinPortion column in this table.
struct ReserveTableNames {
    const char* table;
    const char* id;
    bool spin;
};

// Only these fixed names go into the SQL text.
ReserveTableNames NamesOf(ReserveTable t) {
    switch (t) {
    case ReserveTable::LoadArea: return {"LoadArea", "LoadAreaID", true};
    case ReserveTable::Region: return {"Region", "RegionID", true};
    case ReserveTable::CombinedAreaRegion: return {"CombinedAreaRegion", "CombinedAreaRegionID", true};
    case ReserveTable::Group: return {"ReserveGroup", "GroupID", false};
    }
    return {"LoadArea", "LoadAreaID", true};
}

}  // namespace

// A missing row returns the defaults of ReserveFields, and the fallbacks for NULL columns repeat
// them (1.0 gives 100, 0.1 gives 10). Change both together, or an absent row and a row of NULLs
// will show different values.
ReserveFields ReadReserveFields(tq::db::Connection& db, ReserveTable table, long long id) {
    const ReserveTableNames n = NamesOf(table);
    // For a table without SpinPortion the literal 1.0 takes its place, so column 4 exists in each
    // case and spinPercent reads 100.
    tq::db::Statement st = db.Prepare(std::string("SELECT EnforceReserve, BaseLoadPercent, CommitmentReserve, MWReserve, ") +
                                      (n.spin ? "SpinPortion" : "1.0") + " FROM " + n.table + " WHERE " + n.id + " = ?1");
    st.Bind(1, id);
    ReserveFields f;
    if (!st.Step()) return f;
    const auto num = [&](int c, double fallback) { return st.IsNull(c) ? fallback : st.GetDouble(c); };
    f.enforceReserve = !st.IsNull(0) && st.GetInt64(0) != 0;
    f.baseLoadPercent = 100.0 * num(1, 1.0);
    f.reservePercent = 100.0 * num(2, 0.1);
    f.mwReserve = num(3, 0.0);
    f.spinPercent = 100.0 * num(4, 1.0);
    return f;
}

std::string CheckReservePercents(const std::string& baseLoad, const std::string& reserve) {
    const auto within = [](const std::string& text) {
        // Must come before strtod, which returns 0 for text that is no number and would let it
        // pass the range test.
        if (!IsNumericText(text)) return false;
        const double v = std::strtod(text.c_str(), nullptr);
        return v >= 0.0 && v <= 100.0;
    };
    if (!within(baseLoad)) return "Please set a number between 0 and 100 for base load percent!";
    if (!within(reserve)) return "Please set a number between 0 and 100 for reserve percent!";
    return {};
}

void WriteReserveFields(tq::db::Connection& db, ReserveTable table, long long id, const ReserveFields& f) {
    const ReserveTableNames n = NamesOf(table);
    // The numbered parameters let one value list serve both forms of the statement: for a group
    // the text has no ?5, and the id is still ?6. A set flag is stored as -1, which
    // ReadReserveFields accepts because it takes any nonzero value as true.
    db.Execute(std::string("UPDATE ") + n.table +
                   " SET EnforceReserve = ?1, BaseLoadPercent = ?2, CommitmentReserve = ?3, MWReserve = ?4" +
                   (n.spin ? ", SpinPortion = ?5" : "") + " WHERE " + n.id + " = ?6",
               {f.enforceReserve ? -1 : 0, f.baseLoadPercent / 100.0, f.reservePercent / 100.0, f.mwReserve,
                f.spinPercent / 100.0, id});
}

}  // namespace tq::app
