/*
 * Edits which generators are exempt from one wheeling charge, and by what fraction. The
 * constructor reads the area and region lists and the stored exemptions, then RefreshGenerators
 * lists the generators that pass the filters and are not in the grid yet. Add and Remove move rows
 * between that list and the grid in memory only. Save checks the whole grid and then replaces the
 * stored rows of the charge. After a change of selectedAreas or selectedRegions, RefreshGenerators
 * has to be called for it to take effect.
 */
#include "app/core/market/GeneratorExempt.h"

#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"

#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace tq::app::market {

std::string GeneratorExempt::TypeText(long long type) { return UnitTypeLetters(type); }

// The order matches the cells that RefreshGenerators fills. Add reads cells 1 (GenKey) and 5
// (MaxCap) by position, so the three must change together.
const std::vector<std::string>& GeneratorExempt::GeneratorColumns() {
    static const std::vector<std::string> list{"UnitName", "GenKey", "BusID", "BusName", "UnitID", "MaxCap", "Type"};
    return list;
}

GeneratorExempt::GeneratorExempt(tq::db::Connection& db, Prompt& prompt, long long wheelingId)
    : m_db(db), m_prompt(prompt), m_wheelingId(wheelingId) {
    // Each list gets "All" first only when its query returns rows.
    {
        tq::db::Statement st = m_db.Prepare(
            "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName FROM LoadArea INNER JOIN Region ON "
            "LoadArea.RegionID = Region.RegionID WHERE Region.ExternalSys = 0 ORDER BY LoadArea.LoadAreaName");
        while (st.Step()) {
            // "All" has to be row 0, because the filter recognises it by its row number and not by
            // its ID. The 0 given as its ID never reaches a query.
            if (m_areas.empty()) m_areas.push_back({"All", 0});
            m_areas.push_back({st.GetText(1), st.GetInt64(0)});
        }
    }
    {
        tq::db::Statement st =
            m_db.Prepare("SELECT RegionID, RegionName FROM Region WHERE ExternalSys = 0 ORDER BY RegionName");
        while (st.Step()) {
            if (m_regions.empty()) m_regions.push_back({"All", 0});
            m_regions.push_back({st.GetText(1), st.GetInt64(0)});
        }
    }
    tq::db::Statement st = m_db.Prepare(
        "SELECT Generator.GeneratorName, Generator.GeneratorKey, Generator.PSSEMaxCap, WheelingExempt.ExemptPercentage "
        "FROM Generator INNER JOIN WheelingExempt ON WheelingExempt.GeneratorKey = Generator.GeneratorKey "
        "WHERE WheelingExempt.ID = ?1 ORDER BY WheelingExempt.rowid");
    st.Bind(1, m_wheelingId);
    while (st.Step()) {
        // The raw value is kept beside its rounded text, so that Save can tell an untouched
        // percentage and write it back without loss.
        const std::string percentage = GeneralSingle(static_cast<float>(st.GetDouble(3)));
        grid.push_back({st.GetText(0), GeneralSingle(static_cast<float>(st.GetDouble(2))), st.GetInt64(1), percentage,
                        {percentage, st.GetValue(3)}});
    }
    // Has to follow the grid, whose names decide which generators are hidden.
    RefreshGenerators();
}

void GeneratorExempt::RefreshGenerators() {
    generators.clear();
    std::string sql =
        "SELECT Generator.GeneratorName, Generator.GeneratorKey, Generator.GeneratorType, Generator.PSSEMaxCap, "
        "Generator.GeneratorID, Bus.BusID, Bus.Name FROM Bus INNER JOIN (Generator INNER JOIN (LoadArea INNER JOIN "
        "Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID) ON "
        "Bus.BusID = Generator.BusID WHERE 1 = 1";
    // Both filters share this list, and each placeholder takes its number from the list's size
    // after its value is added. Area rows 1 and 3 with region row 2 give IN (?1,?2) for the areas
    // and IN (?3) for the region.
    tq::db::Params params;
    const auto filter = [&](const std::vector<std::size_t>& chosen, const std::vector<NamedId>& list,
                            const char* column) {
        // No selection at all means the same as "All": the column is not restricted.
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), 0u) != chosen.end()) return;
        std::string in;
        for (const std::size_t row : chosen) {
            if (row >= list.size()) continue;
            params.emplace_back(list[row].id);
            in += (in.empty() ? "?" : ",?") + std::to_string(params.size());
        }
        // When every selected row lies outside the list, IN (NULL) matches nothing and the list
        // comes out empty, instead of showing every generator.
        if (in.empty()) in = "NULL";
        sql += std::string(" AND ") + column + " IN (" + in + ")";
    };
    filter(selectedAreas, m_areas, "LoadArea.LoadAreaID");
    filter(selectedRegions, m_regions, "Region.RegionID");
    sql += " ORDER BY Generator.GeneratorName";
    std::unordered_set<std::string> inGrid;
    // Names compare without regard to case, as the database compares them.
    for (const ExemptRow& r : grid) inGrid.insert(ToLowerAscii(r.unitName));
    tq::db::Statement st = m_db.Prepare(sql);
    st.BindAll(params);
    while (st.Step()) {
        const std::string name = st.GetText(0);
        // A name in the grid hides every generator of that name.
        if (inGrid.count(ToLowerAscii(name))) continue;
        generators.push_back({{Trim(name), st.GetText(1), st.GetText(5), st.GetText(6), st.GetText(4),
                               GeneralSingle(static_cast<float>(st.GetDouble(3))), TypeText(st.GetInt64(2))}});
    }
}

void GeneratorExempt::Add(int row) {
    if (row < 0 || row >= static_cast<int>(generators.size())) return;
    const ListRow& g = generators[row];
    // The new row has no stored value, so Save takes its percentage from the text. The "0" is
    // within the allowed range and can be saved as it is.
    grid.push_back({g.cells[0], g.cells[5], std::stoll(g.cells[1]), "0"});
    // Must come last, because g refers to the row erased here.
    generators.erase(generators.begin() + row);
}

void GeneratorExempt::Remove(int row) {
    if (row < 0 || row >= static_cast<int>(grid.size())) return;
    grid.erase(grid.begin() + row);
    // The query is run again, so the generator returns in its place by name, and only if the
    // current filters let it through.
    RefreshGenerators();
}

bool GeneratorExempt::Save() {
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const auto v = ParseNumber(grid[i].percentage);
        // Both ends pass: 0 and 1 are valid fractions. Checking all rows before the transaction
        // also means that ParseNumber cannot come back empty in the insert loop below.
        if (!v || *v < 0 || *v > 1) {
            m_prompt.MessageBox("The generator exempt peercentage data in row " + std::to_string(i + 1) +
                                    " should bigger than 0.0 and less than 1.0!",
                                MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
    }
    try {
        tq::db::Transaction t(m_db);
        // The charge's rows are replaced as a whole and inserted in grid order, the order in which
        // the constructor reads them back by rowid.
        m_db.Execute("DELETE FROM WheelingExempt WHERE ID = ?1", {m_wheelingId});
        tq::db::Statement ins =
            m_db.Prepare("INSERT INTO WheelingExempt (ID, GeneratorKey, ExemptPercentage) VALUES (?1, ?2, ?3)");
        for (const ExemptRow& r : grid) {
            // A percentage left as read keeps its stored value.
            ins.BindAll({m_wheelingId, r.genKey,
                         r.stored.Or(r.percentage, static_cast<float>(*ParseNumber(r.percentage)))});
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

}  // namespace tq::app::market
