/*
 * Runs the two-list assignment of buses or generators to an area, or generators to an owner. The
 * constructor opens a transaction level and reads members and candidates; clicks, moves and the
 * filter then change only the lists in memory. Ok frees everything the target holds, writes the
 * right list back and commits, while Cancel, also called by the destructor, rolls the level back.
 * Both do nothing once the level is closed. The kind picks the SQL and the small differences
 * between the bus and generator dialogs.
 */
#include "app/core/network/AssignmentDialogs.h"

#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace tq::app {

namespace {

// Rows: key, text, sub, then the further sub-items.
ListRow RowOf(const tq::db::Statement& st) {
    // Reads by position, so every SELECT passed here must give key, text and sub as its first
    // three columns.
    ListRow r;
    r.key = st.GetInt64(0);
    r.text = st.GetText(1);
    r.sub = st.GetText(2);
    for (int c = 3; c < st.ColumnCount(); ++c) {
        const tq::db::Value v = st.GetValue(c);
        r.more.push_back(v.Type() == tq::db::ValueType::Real ? FormatSingle(v.Real()) : v.AsText());
    }
    return r;
}

// Appends to rows without clearing them. The target is bound only when the SQL has a parameter, so
// the queries for unassigned elements can pass a dummy 0.
void Fill(tq::db::Connection& db, const std::string& sql, long long target, std::vector<ListRow>& rows) {
    tq::db::Statement st = db.Prepare(sql);
    if (st.ParameterCount() > 0) st.Bind(1, target);
    while (st.Step()) rows.push_back(RowOf(st));
}

// BusID is selected twice because it serves as both the row's key and its shown text. The trailing
// blank lets a WHERE clause be appended directly.
constexpr const char* kBusColumns = "SELECT BusID, BusID, Name, PSSEAreaID, PSSEZoneID, BaseKV FROM Bus ";
// The inner join leaves out a generator whose BusID matches no Bus row. Both tables have a BusID,
// so conditions added to this text must name the table.
constexpr const char* kGenColumns =
    "SELECT Generator.GeneratorKey, Generator.GeneratorName, Generator.GeneratorID, Bus.BusID, Bus.PSSEAreaID, "
    "Bus.PSSEZoneID, Bus.BaseKV FROM Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID ";

// Entries of a filter list: "All" wins; none chosen gives no condition.
bool AnyButAll(const std::vector<long long>& chosen) {
    // {3, 5} gives a condition; {} and {3, 0} give none.
    return !chosen.empty() && std::find(chosen.begin(), chosen.end(), 0LL) == chosen.end();
}
// Advances next past the placeholders it writes: column PSSEAreaID with n = 2 and next = 1 gives
// "PSSEAreaID IN (?1, ?2)" and leaves next at 3. The caller must push its values in that same
// order.
std::string InList(const std::string& column, std::size_t n, int& next) {
    std::string s = column + " IN (";
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", ?" : "?") + std::to_string(next++);
    return s + ")";
}

}  // namespace

AssignmentDialog::AssignmentDialog(tq::db::Connection& db, Kind kind, long long targetId)
    : m_db(db), m_kind(kind), m_target(targetId) {
    // The depth is kept so that Cancel knows how far to roll back.
    m_depth = m_db.BeginTrans();
    m_open = true;
    switch (kind) {
    case Kind::BusToArea:
        Fill(db, std::string(kBusColumns) + "WHERE LoadAreaID = ?1 ORDER BY BusID", targetId, lists.right);
        Fill(db, std::string(kBusColumns) + "WHERE LoadAreaID = 0 ORDER BY BusID", 0, lists.left);
        break;
    case Kind::GeneratorToArea:
        Fill(db, std::string(kGenColumns) + "WHERE Generator.LoadAreaID = ?1 ORDER BY Generator.GeneratorKey",
             targetId, lists.right);
        Fill(db,
             std::string(kGenColumns) +
                 "WHERE Generator.LoadAreaID = 0 ORDER BY Generator.GeneratorKey",
             0, lists.left);
        break;
    // Going through IN rather than a join lists a generator once, however many Ownership_Gen rows
    // match.
    case Kind::GeneratorToOwner:
        Fill(db,
             std::string(kGenColumns) + "WHERE Generator.GeneratorKey IN "
                                        "(SELECT GenKey FROM Ownership_Gen WHERE OwnerID = ?1) ORDER BY Generator.GeneratorKey",
             targetId, lists.right);
        Fill(db,
             std::string(kGenColumns) + "WHERE Generator.GeneratorKey IN "
                                        "(SELECT GenKey FROM Ownership_Gen WHERE OwnerID = 0) ORDER BY Generator.GeneratorKey",
             0, lists.left);
        break;
    }
}

AssignmentDialog::~AssignmentDialog() {
    try {
        Cancel();
    } catch (...) {
        // A destructor must not throw; the connection rolls back open levels
        // when it closes.
    }
}

AssignmentFilterChoices AssignmentDialog::FilterChoices() const {
    AssignmentFilterChoices c;
    {
        tq::db::Statement st = m_db.Prepare(IsBus() ? "SELECT PSSEAreaID, PSSEAreaName FROM PSSEArea ORDER BY PSSEAreaName"
                                                    : "SELECT PSSEAreaID, PSSEAreaName FROM PSSEArea");
        while (st.Step()) c.areas.emplace_back(st.GetInt64(0), st.GetText(1));
    }
    {
        // The generator dialog adds the number to the zone's name: zone 12 called North shows as
        // "North---12".
        tq::db::Statement st = m_db.Prepare(IsBus() ? "SELECT PSSEZoneID, PSSEZoneName FROM PSSEZone ORDER BY PSSEZoneName"
                                                    : "SELECT PSSEZoneID, PSSEZoneName FROM PSSEZone");
        while (st.Step())
            c.zones.emplace_back(st.GetInt64(0),
                                 IsBus() ? st.GetText(1) : st.GetText(1) + "---" + std::to_string(st.GetInt64(0)));
    }
    {
        tq::db::Statement st = m_db.Prepare("SELECT DISTINCT BaseKV FROM Bus WHERE BaseKV IS NOT NULL ORDER BY BaseKV");
        while (st.Step()) c.kv.push_back(FormatSingle(st.GetDouble(0)));
    }
    c.busMin = m_db.Scalar("SELECT MIN(BusID) FROM Bus").AsText();
    c.busMax = m_db.Scalar("SELECT MAX(BusID) FROM Bus").AsText();
    return c;
}

// Checks come first, then the query is built and run. The left list is replaced only after the
// last row has been read, so an exception on the way leaves it as it was.
bool AssignmentDialog::ExecuteFilter(const AssignmentFilter& f, Prompt& prompt,
                                     const std::function<void(int)>& progress) {
    const auto step = [&progress](int percent) {
        if (progress) progress(percent);
    };
    focusField.clear();
    // strtod gives 0 for text that does not start with a number, so an empty 'from' passes this
    // comparison with 'to' at 10 and is caught by the stricter check further down.
    const double kvFrom = std::strtod(f.kvFrom.c_str(), nullptr);
    const double kvTo = std::strtod(f.kvTo.c_str(), nullptr);
    if (kvFrom > kvTo) {
        prompt.MessageBox("KV 'from' cannot be greater than 'to' ", MsgButtons::OK, MsgIcon::Exclamation);
        focusField = "ComboKVfrm";
        return false;
    }
    const std::pair<bool (*)(const std::string&, Prompt&), const std::string*> checks[] = {
        {&CheckNumeric, &f.busTo}, {&CheckNumeric, &f.busFrom}, {&CheckPositive, &f.busTo}, {&CheckPositive, &f.busFrom}};
    for (const auto& [check, text] : checks)
        if (!check(*text, prompt)) {
            // Compares addresses, not contents, so the right box gets the focus even when both
            // hold the same text.
            focusField = text == &f.busTo ? "txtBusIDto" : "txtBusIDfrm";
            return false;
        }
    const double busFrom = std::strtod(f.busFrom.c_str(), nullptr);
    const double busTo = std::strtod(f.busTo.c_str(), nullptr);
    // With the bounds reversed BETWEEN matches nothing, so the left list ends up empty and the
    // call still returns true.
    if (busTo < busFrom) {
        prompt.MessageBox("Pleae check BusID to make 'to' value is greated than 'from' value");
        focusField = "txtBusIDto";  // the search still runs with these bounds
    }

    // The kV texts go into the search as they stand: one that is no number
    // fails the search as the database fails it.
    const auto trimmed = [](const std::string& t) { return std::string(TrimBlanks(t)); };
    for (const std::string* kv : {&f.kvFrom, &f.kvTo}) {
        const std::string text = trimmed(*kv);
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        // The whole trimmed text must be used up by strtod: "13.8" passes, while "13.8kV" and an
        // empty box throw.
        if (text.empty() || end != text.c_str() + text.size())
            throw std::runtime_error("Syntax error in query expression '(BaseKV BETWEEN " + trimmed(f.kvFrom) + " AND " +
                                     trimmed(f.kvTo) + ")': '" + text + "' is not a number.");
    }

    // Fixed SQL text; every value is bound.
    const std::string prefix = IsBus() ? "" : "Bus.";
    std::string sql = std::string(IsBus() ? kBusColumns : kGenColumns) + "WHERE ";
    tq::db::Params params;
    int next = 1;
    if (AnyButAll(f.areas)) {
        sql += InList(prefix + "PSSEAreaID", f.areas.size(), next) + " AND ";
        for (long long a : f.areas) params.push_back(a);
    }
    if (AnyButAll(f.zones)) {
        sql += InList(prefix + "PSSEZoneID", f.zones.size(), next) + " AND ";
        for (long long z : f.zones) params.push_back(z);
    }
    // Placeholder numbers continue where the lists stopped. With areas {3, 5} and no zone
    // condition next is 3, so the kV range takes ?3 and ?4 and the bus range ?5 and ?6, matching
    // the order of the pushes.
    sql += "(" + prefix + "BaseKV BETWEEN ?" + std::to_string(next) + " AND ?" + std::to_string(next + 1) + ") AND (" +
           prefix + "BusID BETWEEN ?" + std::to_string(next + 2) + " AND ?" + std::to_string(next + 3) + ")";
    params.push_back(kvFrom);
    params.push_back(kvTo);
    params.push_back(busFrom);
    params.push_back(busTo);
    sql += IsBus() ? " ORDER BY BusID" : " ORDER BY Bus.BusID, Generator.GeneratorKey";

    // What is already in the right list is left out (generators by key).
    std::set<long long> right;
    // For buses this is what keeps a member from being offered again, since MoveRows compares keys
    // only for generators.
    for (const ListRow& r : lists.right) right.insert(r.key);
    step(5);
    tq::db::Statement st = m_db.Prepare(sql);
    st.BindAll(params);
    // The first Step is taken outside the loop so that progress can be reported between running
    // the query and collecting its rows.
    bool more = st.Step();
    step(IsBus() ? 90 : 95);
    std::vector<ListRow> found;
    for (; more; more = st.Step())
        if (!right.count(st.GetInt64(0))) found.push_back(RowOf(st));
    lists.left = std::move(found);
    step(100);
    m_leftClicked.clear();
    m_filterReset = false;
    return true;
}

// Only whether this text is empty matters later; which rows move is decided by their selected
// flags. A row out of range is ignored.
void AssignmentDialog::ClickLeft(std::size_t row) {
    if (row < lists.left.size()) m_leftClicked = lists.left[row].text;
}

void AssignmentDialog::ClickRight(std::size_t row) {
    if (row < lists.right.size()) m_rightClicked = lists.right[row].text;
}

namespace {

// Moves the selected (or all) rows; a generator whose key the destination
// already holds is not copied again (with "all" it leaves the source too).
// The moved rows arrive unselected; the bus lists keep the destination's own
// selection, the unit lists clear it.
void MoveRows(std::vector<ListRow>& from, std::vector<ListRow>& to, bool all, bool byKey) {
    // Stays empty when byKey is false, so the duplicate test below never holds a bus back.
    std::set<long long> there;
    if (byKey)
        for (const ListRow& r : to) there.insert(r.key);
    std::vector<ListRow> keep;
    for (ListRow& r : from) {
        const bool move = all || r.selected;
        r.selected = false;
        if (move && !there.count(r.key)) {
            // Also catches a key that occurs twice in the source. It must come before the move,
            // which hands the row over.
            if (byKey) there.insert(r.key);
            to.push_back(std::move(r));
        } else if (!move) {
            keep.push_back(std::move(r));
        } else if (!all) {
            // A selected row the destination already holds stays in the source, now unselected.
            keep.push_back(std::move(r));
        }
    }
    from = std::move(keep);
    if (byKey)
        for (ListRow& r : to) r.selected = false;
}

}  // namespace

std::string AssignmentDialog::MoveSelectedRight() {
    if (IsBus() && m_leftClicked.empty()) return "Please select a bus from the left list first.";
    MoveRows(lists.left, lists.right, false, !IsBus());
    // The click is forgotten only once the list is empty; until then another ">" passes the check
    // without a new click.
    if (lists.left.empty()) m_leftClicked.clear();
    m_filterReset = false;
    return {};
}

std::string AssignmentDialog::MoveSelectedLeft() {
    if (IsBus() && m_rightClicked.empty()) return "Please select a bus from the right list first.";
    MoveRows(lists.right, lists.left, false, !IsBus());
    if (lists.right.empty()) m_rightClicked.clear();
    m_filterReset = false;
    return {};
}

void AssignmentDialog::MoveAllRight() {
    MoveRows(lists.left, lists.right, true, !IsBus());
    m_leftClicked.clear();
    m_filterReset = false;
}

void AssignmentDialog::MoveAllLeft() {
    MoveRows(lists.right, lists.left, true, !IsBus());
    m_rightClicked.clear();
    m_filterReset = false;
}

void AssignmentDialog::ResetFilter() {
    // Touches only the list. An element moved here from the right list disappears from view too,
    // yet Ok still releases it, because the release works on the target and not on the left list.
    lists.left.clear();
    m_leftClicked.clear();
    m_filterReset = true;
}

std::string AssignmentDialog::LeftLabel() const {
    const char* what = IsBus() ? "bus" : "generator";
    // The bus dialog's reset writes the count even when it is 0.
    if (lists.left.empty() && !(IsBus() && m_filterReset)) return std::string("No ") + what + " to select:";
    return "Please select from " + std::to_string(lists.left.size()) + " " + what + (IsBus() ? "es:" : "s:");
}

std::string AssignmentDialog::RightLabel() const {
    const char* what = IsBus() ? "bus" : "generator";
    if (lists.right.empty()) return std::string("No ") + what + " is selected:";
    return std::to_string(lists.right.size()) + " " + what + (IsBus() ? "es selected:" : "s selected:");
}

// Releasing before writing is what drops members that were moved left. If area 4 held buses 10 and
// 11 and the right list now holds 11 and 12, both old ones go to 0, then 11 and 12 get 4, and 10
// stays at 0.
void AssignmentDialog::Ok(const std::function<void(std::size_t done, std::size_t total)>& progress) {
    if (!m_open) return;
    const char* release = nullptr;
    const char* write = nullptr;
    // Each write statement takes the target as ?1 and the row's key as ?2, so one loop serves all
    // three kinds.
    switch (m_kind) {
    case Kind::BusToArea:
        release = "UPDATE Bus SET LoadAreaID = 0 WHERE LoadAreaID = ?1";
        write = "UPDATE Bus SET LoadAreaID = ?1 WHERE BusID = ?2";
        break;
    case Kind::GeneratorToArea:
        release = "UPDATE Generator SET LoadAreaID = 0 WHERE LoadAreaID = ?1";
        write = "UPDATE Generator SET LoadAreaID = ?1 WHERE GeneratorKey = ?2";
        break;
    case Kind::GeneratorToOwner:
        release = "DELETE FROM Ownership_Gen WHERE OwnerID = ?1";
        write = "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (?1, ?2, 100)";
        break;
    }
    m_db.Execute(release, {m_target});
    const std::size_t total = lists.right.size();
    for (std::size_t i = 0; i < total; ++i) {
        m_db.Execute(write, {m_target, lists.right[i].key});
        if (progress) progress(i + 1, total);
    }
    // Sent before the commit, and skipped when the right list was empty.
    if (progress && total > 0) progress(0, 0);
    m_db.CommitTrans();
    // Cleared only after the commit has succeeded, so a throw there still leaves Cancel something
    // to undo.
    m_open = false;
}

void AssignmentDialog::Cancel() {
    if (!m_open) return;
    // Cleared before the rollback, so if that throws, the destructor does not try again. With
    // m_depth 2 and a current depth of 3, the loop rolls back levels 3 and 2 and leaves the
    // caller's level 1 open.
    m_open = false;
    // Only our own level: deeper levels a failed write left are rolled back
    // with it.
    while (m_db.TransDepth() >= m_depth) m_db.RollbackTrans();
}

}  // namespace tq::app
