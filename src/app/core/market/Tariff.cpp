/*
 * Lets a user pick a set of branches, list them with their tariffs and write new tariffs to them,
 * all inside one transaction opened by the constructor. Show turns the public selection fields
 * into a WHERE clause with bound values, and Requery reads the matching rows into m_rows. Apply
 * and EditCell write to the Branch table by BranchID and patch m_rows in memory, so no second read
 * is needed. Ok commits, Cancel and the destructor roll back, and m_open records whether the
 * transaction still has to be ended.
 */
#include "app/core/market/Tariff.h"

#include "app/core/market/MarketData.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/ListViewOrder.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <exception>

namespace tq::app::market {

namespace {

// The branch view: branches whose two buses lie in areas of regions. The
// from side is Bus/LoadArea/Region, the to side Bus_1/LoadArea_1/Region_1.
const char* kViewFrom =
    " FROM ((((((Branch INNER JOIN Bus ON Branch.FromBus = Bus.BusID) "
    "INNER JOIN Bus AS Bus_1 ON Branch.ToBus = Bus_1.BusID) "
    "INNER JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID) "
    "INNER JOIN LoadArea AS LoadArea_1 ON Bus_1.LoadAreaID = LoadArea_1.LoadAreaID) "
    "INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) "
    "INNER JOIN Region AS Region_1 ON LoadArea_1.RegionID = Region_1.RegionID)";

// Requery reads these by position, 0 for FromBus up to 11 for BranchID. SortBy, EditCell and
// Columns() use the same numbers, so a change of order here has to be made in all of them.
const char* kViewColumns =
    "SELECT Branch.FromBus, Branch.ToBus, Branch.CKT, Bus.BaseKV, Bus_1.BaseKV, LoadArea.LoadAreaName, "
    "LoadArea_1.LoadAreaName, Region.RegionName, Region_1.RegionName, Branch.TariffFrom, Branch.TariffTo, "
    "Branch.BranchID";

}  // namespace

// The position in this list is the value of `method` that Filter switches on, for example 3 for a
// voltage level, so entries cannot be reordered alone.
const std::vector<std::string>& Tariff::Methods() {
    static const std::vector<std::string> list{"All transmission lines",
                                               "Transmission lines in an area",
                                               "Transmission lines in a region",
                                               "Transmission lines of a voltage level",
                                               "Inter-area transmission ties",
                                               "Inter-region transmission ties"};
    return list;
}

const std::vector<std::string>& Tariff::Columns() {
    static const std::vector<std::string> list{"FromBus",  "ToBus",    "CKT",      "FrKV",     "ToKV",    "FrArea",
                                               "ToArea",   "FrRegion", "ToRegion", "FrTariff", "ToTariff", "BranchID"};
    return list;
}

// The transaction is opened before the lists are read, and a failed read has to roll it back here:
// when a constructor throws, its destructor does not run.
Tariff::Tariff(tq::db::Connection& db, Prompt& prompt, std::function<void(int, const std::string&)> progress)
    : m_db(db), m_prompt(prompt) {
    const auto step = [&](int n) {
        if (progress) progress(n, "Loading tariff data...");
    };
    step(0);
    m_depth = m_db.BeginTrans();
    m_open = true;
    try {
        step(1);
        step(7);
        // Every area and region row by name: two rows of one name are listed twice.
        for (const auto& v : ColumnValues(m_db, "SELECT LoadAreaName FROM LoadArea ORDER BY LoadAreaName"))
            m_areas.push_back(v.AsText());
        step(8);
        for (const auto& v : ColumnValues(m_db, "SELECT RegionName FROM Region ORDER BY RegionName"))
            m_regions.push_back(v.AsText());
        step(9);
        for (const auto& v : ColumnValues(m_db, "SELECT DISTINCT Bus.BaseKV FROM Bus INNER JOIN LoadArea ON "
                                                "Bus.LoadAreaID = LoadArea.LoadAreaID"))
        {
            // Shown as single-precision numbers; the filter compares the value read.
            m_voltages.push_back(GeneralSingle(static_cast<float>(v.AsDouble())));
            // Pushed in step with m_voltages, so one index serves both: the user picks the short
            // text and Filter binds the full value.
            m_voltageKeys.push_back(FormatNumber(v.AsDouble()));
        }
        step(10);
    } catch (...) {
        m_db.RollbackTrans();
        m_open = false;
        throw;
    }
    if (!m_areas.empty()) area = fromArea = toArea = m_areas.front();
    if (!m_regions.empty()) region = fromRegion = toRegion = m_regions.front();
    if (!m_voltages.empty()) kv = m_voltages.front();
}

Tariff::~Tariff() {
    try {
        // An exception leaving a destructor would end the program, so a failed rollback is
        // swallowed.
        if (m_open) m_db.RollbackTrans();
    } catch (...) {
        // Closing the connection rolls back what is left open.
    }
}

void Tariff::ResetBranchGrid() {
    m_rows.clear();
    m_shown = false;
    m_applyEnabled = false;
}

// Fills `params` and returns the clause that refers to them by number: with `first` = 1 the
// placeholders are ?1 and ?2. A number may occur several times in the clause yet is bound once, so
// `params` holds one value per number. Method 0 gives no clause and no values, which lists the
// whole view.
std::string Tariff::Filter(std::vector<std::string>& params, int first) const {
    params.clear();
    const std::string a = "?" + std::to_string(first), b = "?" + std::to_string(first + 1);
    switch (method) {
    case 1:
        params = {area};
        return " WHERE LoadArea.LoadAreaName = " + a + " AND LoadArea_1.LoadAreaName = " + a + "";
    case 2:
        params = {region};
        return " WHERE Region.RegionName = " + a + " AND Region_1.RegionName = " + a + "";
    case 3: {
        const auto at = std::find(m_voltages.begin(), m_voltages.end(), kv);
        // Looks up the full value behind the displayed text; a text that is not in the list is
        // bound as it stands.
        params = {at == m_voltages.end() ? kv : m_voltageKeys[static_cast<std::size_t>(at - m_voltages.begin())]};
        return " WHERE Bus.BaseKV = CAST(" + a + " AS REAL) AND Bus_1.BaseKV = CAST(" + a + " AS REAL)";
    }
    case 4:
        params = {fromArea, toArea};
        // With uniDirection only branches running from the first area to the second match; without
        // it, those stored the other way round match too, through the same two values swapped.
        return uniDirection ? " WHERE (LoadArea.LoadAreaName = " + a + " AND LoadArea_1.LoadAreaName = " + b + ")"
                            : " WHERE (LoadArea.LoadAreaName = " + a + " AND LoadArea_1.LoadAreaName = " + b + ") OR "
                              "(LoadArea.LoadAreaName = " + b + " AND LoadArea_1.LoadAreaName = " + a + ")";
    case 5:
        params = {fromRegion, toRegion};
        return uniDirection ? " WHERE (Region.RegionName = " + a + " AND Region_1.RegionName = " + b + ")"
                            : " WHERE (Region.RegionName = " + a + " AND Region_1.RegionName = " + b + ") OR "
                              "(Region.RegionName = " + b + " AND Region_1.RegionName = " + a + ")";
    default: return "";
    }
}

void Tariff::Requery() {
    m_rows.clear();
    tq::db::Statement st = m_db.Prepare(std::string(kViewColumns) + kViewFrom + m_filter + " ORDER BY Branch.BranchID");
    for (std::size_t i = 0; i < m_params.size(); ++i) st.Bind(static_cast<int>(i) + 1, m_params[i]);
    while (st.Step()) {
        TariffRow r;
        r.fromBus = st.GetInt64(0);
        r.toBus = st.GetInt64(1);
        r.ckt = st.GetText(2);
        r.frKV = st.GetDouble(3);
        r.toKV = st.GetDouble(4);
        r.frArea = st.GetText(5);
        r.toArea = st.GetText(6);
        r.frRegion = st.GetText(7);
        r.toRegion = st.GetText(8);
        r.frTariff = st.GetDouble(9);
        r.toTariff = st.GetDouble(10);
        r.branchId = st.GetInt64(11);
        m_rows.push_back(std::move(r));
    }
}

bool Tariff::Show() {
    // The pair is compared only for the two tie methods. A refusal leaves the rows and the Apply
    // state of the last Show in place.
    if (method == 4 && fromArea == toArea) {
        m_prompt.MessageBox("Area 1 and Area 2 cannot be the same!", MsgButtons::OK, MsgIcon::None, "Show Tariffs");
        return false;
    }
    if (method == 5 && fromRegion == toRegion) {
        m_prompt.MessageBox("Region 1 and Region 2 cannot be the same!", MsgButtons::OK, MsgIcon::None,
                            "Show tariffs");
        return false;
    }
    const HourglassOn busy(hourglass);
    m_filter = Filter(m_params, 1);
    Requery();
    m_shown = true;
    m_applyEnabled = true;
    return true;
}

// Both texts are checked before m_applyEnabled is looked at, so a bad number is reported even
// while Apply is disabled.
bool Tariff::Apply(const std::string& normal, const std::string& reverse) {
    const auto a = ParseNumber(normal), b = ParseNumber(reverse);
    if (!a || !b) {
        m_prompt.MessageBox("One or both of the tariffs are not real numbers!", MsgButtons::OK, MsgIcon::None,
                            "Apply Tariffs");
        return false;
    }
    if (*a < 0 || *b < 0) {
        m_prompt.MessageBox("One or both of the tariffs are negative numbers!", MsgButtons::OK, MsgIcon::None,
                            "Apply Tariffs");
        return false;
    }
    // Single precision, as the columns hold them.
    const float fa = static_cast<float>(*a), fb = static_cast<float>(*b);
    if (!m_applyEnabled) return false;
    const HourglassOn busy(hourglass);
    // One statement over the keys of the rows shown.
    std::string keys = "[";
    // Builds a JSON array, for example [12,15]: the size exceeds 1 once a key follows the bracket,
    // which is when a comma is due. With no rows it stays [] and the UPDATE touches nothing.
    for (const TariffRow& r : m_rows) keys += (keys.size() > 1 ? "," : "") + std::to_string(r.branchId);
    keys += "]";
    tq::db::Statement st = m_db.Prepare(
        "UPDATE Branch SET TariffFrom = ?1, TariffTo = ?2 WHERE BranchID IN (SELECT value FROM json_each(?3))");
    st.Bind(1, fa);
    st.Bind(2, fb);
    st.Bind(3, keys);
    st.Execute();
    // The rows shown take the values where they stand: a sorted grid stays sorted.
    for (TariffRow& r : m_rows) {
        r.frTariff = fa;
        r.toTariff = fb;
    }
    m_applyEnabled = false;
    return true;
}

// `row` is an index into m_rows in its present order, which SortBy may have changed; the branch is
// therefore addressed by the row's BranchID.
bool Tariff::EditCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || (column != 9 && column != 10)) return false;
    const auto v = ParseNumber(text);
    if (!v) {
        m_prompt.MessageBox("One or both of the tariffs are not real numbers!", MsgButtons::OK, MsgIcon::None,
                            "Apply Tariffs");
        return false;
    }
    const float f = static_cast<float>(*v);
    m_db.Execute(column == 9 ? "UPDATE Branch SET TariffFrom = ?1 WHERE BranchID = ?2"
                             : "UPDATE Branch SET TariffTo = ?1 WHERE BranchID = ?2",
                 {f, m_rows[row].branchId});
    (column == 9 ? m_rows[row].frTariff : m_rows[row].toTariff) = static_cast<double>(f);
    return true;
}

// Each key fills one half of the pair and leaves the other constant, so one comparison serves
// numeric and text columns. The sort is stable: sorting by CKT and then by FromBus leaves the
// branches of one from bus in CKT order.
void Tariff::SortBy(int column) {
    const auto key = [column](const TariffRow& r) -> std::pair<double, std::string> {
        switch (column) {
        case 0: return {static_cast<double>(r.fromBus), {}};
        case 1: return {static_cast<double>(r.toBus), {}};
        case 2: return {0, r.ckt};
        case 3: return {r.frKV, {}};
        case 4: return {r.toKV, {}};
        case 5: return {0, r.frArea};
        case 6: return {0, r.toArea};
        case 7: return {0, r.frRegion};
        case 8: return {0, r.toRegion};
        case 9: return {r.frTariff, {}};
        case 10: return {r.toTariff, {}};
        default: return {static_cast<double>(r.branchId), {}};
        }
    };
    // Numbers by value, texts without regard to letter case.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TariffRow& a, const TariffRow& b) {
        const auto ka = key(a), kb = key(b);
        if (ka.first != kb.first) return ka.first < kb.first;
        return ListTextLess(ka.second, kb.second);
    });
}

// Clearing m_open after the commit makes a second Ok do nothing and stops the destructor from
// rolling back.
void Tariff::Ok() {
    if (!m_open) return;
    m_db.CommitTrans();
    m_open = false;
}

// Once the transaction has ended there is nothing to lose, so it answers true without asking. A
// declined question returns false with transaction and rows intact.
bool Tariff::Cancel() {
    if (!m_open) return true;
    if (!m_prompt.Question("You will lose all the changes you have made. Are you sure to continue?",
                           MsgIcon::Exclamation))
        return false;
    m_db.RollbackTrans();
    m_open = false;
    return true;
}

}  // namespace tq::app::market
