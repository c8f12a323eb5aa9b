#include "app/core/network/AssignmentDialogs.h"

#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>

namespace tq::app {

namespace {

void Fill(tq::db::Connection& db, const std::string& sql, long long target, std::vector<ListRow>& rows) {
    tq::db::Statement st = db.Prepare(sql);
    if (st.ParameterCount() > 0) st.Bind(1, target);
    while (st.Step()) {
        ListRow r;
        r.key = st.GetInt64(0);
        r.text = st.GetText(1);
        r.sub = st.GetText(2);
        rows.push_back(std::move(r));
    }
}

}  // namespace

AssignmentDialog::AssignmentDialog(tq::db::Connection& db, Kind kind, long long targetId)
    : m_db(db), m_kind(kind), m_target(targetId) {
    m_depth = m_db.BeginTrans();
    m_open = true;
    switch (kind) {
    case Kind::BusToArea:
        Fill(db, "SELECT BusID, BusID, Name FROM Bus WHERE LoadAreaID = ?1 ORDER BY BusID", targetId, lists.right);
        Fill(db, "SELECT BusID, BusID, Name FROM Bus WHERE COALESCE(LoadAreaID, 0) = 0 ORDER BY BusID", 0, lists.left);
        break;
    case Kind::GeneratorToArea:
        Fill(db, "SELECT GeneratorKey, GeneratorName, GeneratorID FROM Generator WHERE LoadAreaID = ?1 "
                 "ORDER BY GeneratorKey", targetId, lists.right);
        Fill(db, "SELECT GeneratorKey, GeneratorName, GeneratorID FROM Generator WHERE COALESCE(LoadAreaID, 0) = 0 "
                 "ORDER BY GeneratorKey", 0, lists.left);
        break;
    case Kind::GeneratorToOwner:
        Fill(db, "SELECT GeneratorKey, GeneratorName, GeneratorID FROM Generator WHERE GeneratorKey IN "
                 "(SELECT GenKey FROM Ownership_Gen WHERE OwnerID = ?1) ORDER BY GeneratorKey", targetId, lists.right);
        Fill(db, "SELECT GeneratorKey, GeneratorName, GeneratorID FROM Generator WHERE GeneratorKey IN "
                 "(SELECT GenKey FROM Ownership_Gen WHERE OwnerID = 0) ORDER BY GeneratorKey", 0, lists.left);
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

void AssignmentDialog::ClickLeft(std::size_t row) {
    if (row < lists.left.size()) m_leftClicked = lists.left[row].text;
}

std::string AssignmentDialog::MoveSelectedRight() {
    if (IsBus() && m_leftClicked.empty()) return "Please select a bus from the left list first.";
    std::vector<ListRow> keep;
    for (ListRow& r : lists.left) {
        if (r.selected) {
            r.selected = false;
            lists.right.push_back(std::move(r));
        } else {
            keep.push_back(std::move(r));
        }
    }
    lists.left = std::move(keep);
    if (lists.left.empty()) m_leftClicked.clear();
    return {};
}

void AssignmentDialog::MoveSelectedLeft() {
    std::vector<ListRow> keep;
    for (ListRow& r : lists.right) {
        if (r.selected) {
            r.selected = false;
            lists.left.push_back(std::move(r));
        } else {
            keep.push_back(std::move(r));
        }
    }
    lists.right = std::move(keep);
}

void AssignmentDialog::MoveAllRight() {
    lists.MoveAllRight();
    m_leftClicked.clear();
    m_filterReset = false;
}

void AssignmentDialog::MoveAllLeft() { lists.MoveAllLeft(); }

void AssignmentDialog::ResetFilter() {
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

void AssignmentDialog::Ok() {
    if (!m_open) return;
    switch (m_kind) {
    case Kind::BusToArea:
        m_db.Execute("UPDATE Bus SET LoadAreaID = 0 WHERE LoadAreaID = ?1", {m_target});
        for (const ListRow& r : lists.right)
            m_db.Execute("UPDATE Bus SET LoadAreaID = ?1 WHERE BusID = ?2", {m_target, r.key});
        break;
    case Kind::GeneratorToArea:
        m_db.Execute("UPDATE Generator SET LoadAreaID = 0 WHERE LoadAreaID = ?1", {m_target});
        for (const ListRow& r : lists.right)
            m_db.Execute("UPDATE Generator SET LoadAreaID = ?1 WHERE GeneratorKey = ?2", {m_target, r.key});
        break;
    case Kind::GeneratorToOwner:
        m_db.Execute("DELETE FROM Ownership_Gen WHERE OwnerID = ?1", {m_target});
        for (const ListRow& r : lists.right)
            m_db.Execute("INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (?1, ?2, 100)",
                         {m_target, r.key});
        break;
    }
    m_db.CommitTrans();
    m_open = false;
}

void AssignmentDialog::Cancel() {
    if (!m_open) return;
    m_open = false;
    // Only our own level: deeper levels a failed write left are rolled back
    // with it.
    while (m_db.TransDepth() >= m_depth) m_db.RollbackTrans();
}

}  // namespace tq::app
