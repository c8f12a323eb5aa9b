/*
 * Keeps the monitoring flags of three kinds of record: loss rows for areas and regions, branches,
 * and buses. LossMonitoring opens no transaction level and sends each tick straight to the
 * database. The line and bus classes begin a level in their constructors and hold it until Ok
 * commits or Abandon rolls back, with Cancel and the destructors going through Abandon.
 * LineMonitoring edits lists in memory and touches the Branch table only in Ok, while BusPriceTags
 * updates the Bus table at each change and relies on the open level to undo it.
 */
#include "app/core/constraints/Monitoring.h"

#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tq::app {

// ---------------------------------------------------------------- losses

LossMonitoring::LossMonitoring(tq::db::Connection& db) : m_db(db) {
    // An error ends the loading but not the construction: the object stays usable, with the rows
    // read so far and the description in loadError.
    try {
        Load();
    } catch (const std::exception& e) {
        loadError = ErrorDescription(e);
    }
}

void LossMonitoring::Load() {
    // The suffix keeps an area and a region of the same name apart: "North" is looked up as
    // "North_Area" or "North_Region". SetMonitored must build the same key, or its update would
    // miss the row read here.
    const auto row = [&](const std::string& name, const std::string& type, const std::string& region) {
        const std::string key = name + (type == "Area" ? "_Area" : "_Region");
        // A missing row is shown unticked and added when it is first ticked
        // or unticked (SetMonitored): looking writes nothing.
        const tq::db::Value flag =
            m_db.Scalar("SELECT Monitored FROM LossInterface WHERE LossInterfaceName = ?1", {key});
        rows.push_back({name, type, region, !flag.IsNull() && flag.AsInt64() != 0});
    };
    // The names are gathered first and the statement ends with its block, so the lookups made by
    // row run with no cursor open on these tables.
    std::vector<std::pair<std::string, std::string>> areas;
    {
        // The inner join leaves out an area whose RegionID matches no region.
        tq::db::Statement st = m_db.Prepare("SELECT LoadArea.LoadAreaName, Region.RegionName FROM LoadArea "
                                            "JOIN Region ON Region.RegionID = LoadArea.RegionID ORDER BY "
                                            "LoadArea.rowid");
        while (st.Step()) areas.emplace_back(st.GetText(0), st.GetText(1));
    }
    for (const auto& [a, r] : areas) row(a, "Area", r);
    std::vector<std::string> regions;
    {
        // Regions sharing a name would share one key in LossInterface, so each name gives a single
        // row.
        tq::db::Statement st = m_db.Prepare("SELECT DISTINCT RegionName FROM Region ORDER BY RegionName");
        while (st.Step()) regions.push_back(st.GetText(0));
    }
    for (const std::string& r : regions) row(r, "Region", r);
}

void LossMonitoring::SetMonitored(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(rows.size())) return;
    LossRow& r = rows[static_cast<std::size_t>(index)];
    const std::string key = r.name + (r.type == "Area" ? "_Area" : "_Region");
    // A count of 0 means that no row has this key yet, and one is inserted with the wanted flag.
    if (m_db.Execute("UPDATE LossInterface SET Monitored = ?1 WHERE LossInterfaceName = ?2", {on, key}) == 0)
        m_db.Execute("INSERT INTO LossInterface (LossInterfaceName, Monitored) VALUES (?1, ?2)", {key, on});
    // Set last, so a write that throws leaves the shown flag as it was.
    r.monitored = on;
}

void LossMonitoring::SetAllMonitored(bool on) {
    // Going row by row lets SetMonitored insert the missing rows, which one UPDATE over the table
    // would pass by.
    for (std::size_t i = 0; i < rows.size(); ++i) SetMonitored(static_cast<int>(i), on);
}

// ---------------------------------------------------------------- lines

LineMonitoring::LineMonitoring(tq::db::Connection& db) : m_db(db) {
    m_db.BeginTrans();
    m_open = true;
    tq::db::Statement st = m_db.Prepare(
        "SELECT Branch.BranchID, Branch.FromBus, bf.Name, Branch.ToBus, bt.Name, Branch.CKT FROM Branch "
        "JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN Bus bt ON bt.BusID = Branch.ToBus "
        "WHERE Branch.LineFlowMonitored <> 0 ORDER BY Branch.BranchID");
    while (st.Step()) selection.push_back(ReadBranchListRow(st));
    // The choice lists as the tables hold them; the voltages ascending.
    choices.Load(m_db, true);
    // The filter starts on the first entry of each list; an empty list leaves its fields
    // untouched.
    if (!choices.areas.empty()) filter.area = filter.fromArea = filter.toArea = choices.areas.front();
    if (!choices.regions.empty()) filter.region = filter.fromRegion = filter.toRegion = choices.regions.front();
    if (!choices.kvs.empty()) filter.kv = choices.kvs.front();
}

LineMonitoring::~LineMonitoring() {
    try {
        Abandon();
    } catch (...) {
    }
}

void LineMonitoring::ShowList(Prompt& prompt, const std::function<void()>& pointerOn,
                              const std::function<void()>& pointerOff) {
    try {
        // Equal sides of a tie are refused before the pointer changes.
        if (!BuildBranchFilter(filter, false, prompt, "Show Tariffs", "Show tariffs")) return;
        if (pointerOn) pointerOn();
        auto rows = ListBranches(m_db, filter, false, prompt, "Show Tariffs", "Show tariffs");
        // A refusal gives no list, and the candidates shown before then stay.
        if (rows) candidates = std::move(*rows);
    } catch (const std::exception& e) {
        if (pointerOff) pointerOff();
        prompt.MessageBox(e.what());
    }
}

namespace {
bool InList(const std::vector<BranchListRow>& rows, long long id) {
    return std::any_of(rows.begin(), rows.end(), [&](const BranchListRow& r) { return r.id == id; });
}
}  // namespace

void LineMonitoring::MoveFirstRight(const std::vector<int>& listOrder) {
    // Moves one row per call: the first in shown order that is selected and not yet in the
    // selection. With the order 2, 0, 1 and rows 0 and 2 selected, row 2 moves. The erase shifts
    // the later indexes, so the loop must end right after it.
    for (std::size_t i : ShownRowOrder(listOrder, candidates.size()))
        if (candidates[i].selected && !InList(selection, candidates[i].id)) {
            BranchListRow r = candidates[i];
            // The row arrives unselected; otherwise the next RemoveFirst could take it straight
            // out again.
            r.selected = false;
            selection.push_back(std::move(r));
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void LineMonitoring::MoveAllRight(const std::vector<int>& listOrder) {
    const std::vector<std::size_t> shown = ShownRowOrder(listOrder, candidates.size());
    // Walks from the bottom of the shown list, so A, B, C added to an empty selection end up as C,
    // B, A.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (!InList(selection, candidates[*it].id)) {
            BranchListRow r = candidates[*it];
            r.selected = false;
            selection.push_back(std::move(r));
        }
    // Candidates already in the selection were not added again, but they leave this list too.
    candidates.clear();
}

void LineMonitoring::RemoveFirst(const std::vector<int>& listOrder) {
    // Removes one selected row per call, the first in shown order. It is not put back among the
    // candidates.
    for (std::size_t i : ShownRowOrder(listOrder, selection.size()))
        if (selection[i].selected) {
            selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void LineMonitoring::RemoveAll() { selection.clear(); }

bool LineMonitoring::Ok(Prompt& prompt, const std::function<void()>& pointerBack) {
    // A repeated call after the commit does nothing and counts as done.
    if (!m_open) return true;
    try {
        // Every branch unmonitored, then each branch of the list monitored
        // (one no longer in the table is passed over).
        m_db.Execute("UPDATE Branch SET LineFlowMonitored = ?1", {false});
        // With an empty selection the update above stands alone, and the commit leaves no branch
        // monitored.
        if (!selection.empty()) {
            tq::db::Statement st = m_db.Prepare("UPDATE Branch SET LineFlowMonitored = ?1 WHERE BranchID = ?2");
            for (const BranchListRow& r : selection) {
                // The one prepared statement serves every branch and must be reset before new
                // values are bound.
                st.Reset();
                st.BindAll({true, r.id});
                st.Execute();
            }
        }
        m_db.CommitTrans();
        // Cleared only once the commit has returned, so an error in the updates leaves the level
        // open for Abandon to roll back.
        m_open = false;
        return true;
    } catch (const std::exception& e) {
        if (pointerBack) pointerBack();
        prompt.MessageBox(e.what());
        return false;
    }
}

bool LineMonitoring::Cancel(Prompt& prompt) {
    // Any answer but Yes keeps the level and the lists as they are.
    if (!prompt.Question("You will lose all the changes you have made!\r\nAre you sure to continue?",
                         MsgIcon::Exclamation, "Assign Monitored Lines"))
        return false;
    Abandon();
    return true;
}

void LineMonitoring::Abandon() {
    if (!m_open) return;
    // Cleared before the rollback, so that if it throws, the destructor does not try a second one.
    m_open = false;
    m_db.RollbackTrans();
}

// ---------------------------------------------------------------- bus prices

BusPriceTags::BusPriceTags(tq::db::Connection& db, const std::function<void(int)>& progress, Prompt* prompt)
    : m_db(db) {
    // Reports 1, 2 and 3 as the area, region and voltage lists are finished; without a callback it
    // does nothing.
    const auto step = [&progress](int n) {
        if (progress) progress(n);
    };
    {
        // Every row, in the table's order.
        tq::db::Statement st = m_db.Prepare("SELECT LoadAreaName FROM LoadArea ORDER BY rowid");
        while (st.Step()) areas.push_back(st.GetText(0));
    }
    step(1);
    {
        tq::db::Statement st = m_db.Prepare("SELECT RegionName FROM Region ORDER BY rowid");
        while (st.Step()) regions.push_back(st.GetText(0));
    }
    step(2);
    {
        tq::db::Statement st = m_db.Prepare("SELECT DISTINCT BaseKV FROM Bus ORDER BY BaseKV");
        while (st.Step()) kvs.push_back(st.GetValue(0).AsText());
    }
    step(3);
    if (!regions.empty()) region = regions.front();
    if (!kvs.empty()) fromKV = toKV = kvs.front();
    // The level number is kept for Abandon, which compares it with the current depth.
    m_level = m_db.BeginTrans();
    m_open = true;
    // Stands in when the caller gives no prompt, so an error of this first listing is dropped
    // without a box.
    HeadlessPrompt quiet([](const std::string&) {});
    ShowList(prompt ? *prompt : quiet);
}

BusPriceTags::~BusPriceTags() {
    try {
        Abandon();
    } catch (...) {
    }
}

void BusPriceTags::ChooseMethod(int m) {
    method = m;
    // The rows still belong to the former method, so Apply stays off until ShowList has read the
    // new ones.
    applyEnabled = false;
}

void BusPriceTags::ShowList(Prompt& prompt) {
    std::string sql = "SELECT Bus.BusID, Bus.Name, Bus.BaseKV, Bus.ClearingPriceMonitored ";
    tq::db::Params params;
    switch (method) {
    case 1: {
        // With no area chosen the list asks for the area "No area is selected".
        const std::vector<std::string> names =
            selectedAreas.empty() ? std::vector<std::string>{"No area is selected"} : selectedAreas;
        sql += "FROM Bus JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID WHERE LoadArea.LoadAreaName IN (";
        // Builds one numbered placeholder per name, so two areas give "IN (?1, ?2)", and binds the
        // names in the same order.
        for (std::size_t i = 0; i < names.size(); ++i) {
            sql += (i ? ", ?" : "?") + std::to_string(i + 1);
            params.push_back(names[i]);
        }
        sql += ")";
        break;
    }
    case 2:
        sql += "FROM Bus JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID JOIN Region ON "
               "LoadArea.RegionID = Region.RegionID WHERE Region.RegionName = ?1";
        params.push_back(region);
        break;
    case 3: {
        // The bounds may come in either order: 230 and 115 are swapped to list 115 to 230, both
        // ends included. Text that is no number reads as 0.
        double a = std::strtod(fromKV.c_str(), nullptr);
        double b = std::strtod(toKV.c_str(), nullptr);
        if (b < a) std::swap(a, b);
        sql += "FROM Bus WHERE BaseKV >= ?1 AND BaseKV <= ?2";
        params = {a, b};
        break;
    }
    default: sql += "FROM Bus"; break;
    }
    sql += " ORDER BY Bus.BaseKV, Bus.Name";
    try {
        rows.clear();
        tq::db::Statement st = m_db.Prepare(sql);
        st.BindAll(params);
        while (st.Step())
            rows.push_back({st.GetInt64(0), st.GetText(1), st.GetValue(2).AsText(), st.GetInt64(3) != 0});
        // Reached only when the whole list has been read.
        applyEnabled = true;
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
    }
}

void BusPriceTags::SetFlag(int row, bool on) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    // The table is written before the row, so an update that throws leaves the shown flag
    // unchanged.
    m_db.Execute("UPDATE Bus SET ClearingPriceMonitored = ?1 WHERE BusID = ?2", {on, rows[row].busId});
    rows[row].monitored = on;
}

// Takes a typed flag: " Yes " is trimmed and lowered to "yes" and sets it, "0" clears it, and any
// other number such as "2" sets it. Text of no known form returns false with nothing written.
bool BusPriceTags::SetFlagText(int row, const std::string& text) {
    // The text without blanks at its ends, in lower case.
    std::size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    std::string word;
    for (std::size_t i = first; i < last; ++i)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    bool on = false;
    if (word == "true" || word == "yes" || word == "on")
        on = true;
    else if (word == "false" || word == "no" || word == "off")
        on = false;
    else if (IsNumericText(text))
        on = std::strtod(word.c_str(), nullptr) != 0.0;
    else
        return false;
    SetFlag(row, on);
    return true;
}

void BusPriceTags::Apply() {
    // Gives every listed bus the value of monitor, still inside the open level, so Cancel can undo
    // it.
    for (std::size_t i = 0; i < rows.size(); ++i) SetFlag(static_cast<int>(i), monitor);
    applyEnabled = false;
}

void BusPriceTags::Ok() {
    if (!m_open) return;
    m_db.CommitTrans();
    // If the commit throws, this is not reached, and a later Abandon decides by the depth whether
    // a level is left to roll back.
    m_open = false;
}

bool BusPriceTags::Cancel(Prompt& prompt) {
    if (!prompt.Question("You will lose all the changes you have made.\r\nAre you sure to continue?",
                         MsgIcon::Exclamation, "Cancel bus clearing price edition"))
        return false;
    Abandon();
    return true;
}

void BusPriceTags::Abandon() {
    if (!m_open) return;
    // For a level opened as 2, a depth of 1 means it is already gone, and a rollback then would
    // undo the caller's level instead.
    m_open = false;
    // A commit that failed may have ended the level already.
    if (m_db.TransDepth() >= m_level) m_db.RollbackTrans();
}

}  // namespace tq::app
