/*
 * Holds the state and rules of two contingency dialogs. SubstituteBusList splits the buses between
 * two grids, moves rows between them and edits weights in memory; its Ok then replaces the stored
 * rows. AddContingencyDialog moves branches between candidates and chosen in the same way, and its
 * Ok writes the new contingency with its branches. Both Ok methods write inside a transaction, and
 * return false after a message when a check or a write fails.
 */
#include "app/core/constraints/ContingencyDialogs.h"
#include "app/core/constraints/ContingencyList.h"

#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace tq::app {

namespace {

std::string Text(const tq::db::Statement& st, int c) { return st.IsNull(c) ? std::string() : st.GetValue(c).AsText(); }

// The grids' generic ascending order: names that read as numbers compare as
// numbers and come before the others, which compare as texts.
void SortByName(std::vector<BusGridRow>& rows) {
    // The names "10", "A" and "2" come out as 2, 10, A. The sort is stable, so rows with equal
    // names keep their earlier order, which for freshly loaded buses is by BusID.
    std::stable_sort(rows.begin(), rows.end(), [](const BusGridRow& a, const BusGridRow& b) {
        const bool an = IsNumericText(a.name), bn = IsNumericText(b.name);
        if (an != bn) return an;
        if (an) return std::strtod(a.name.c_str(), nullptr) < std::strtod(b.name.c_str(), nullptr);
        return a.name < b.name;
    });
}

// A single-precision number as its grid text: seven significant digits.
std::string SingleText(float v) {
    char text[32];
    // Seven digits hide the noise of widening to double: 0.1f shows as 0.1, where more digits
    // would give 0.1000000015.
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
    return text;
}

}  // namespace

// Reads the stored substitutes first, so that their ids can be kept out of the list of available
// buses. A bus is therefore offered on one side only.
SubstituteBusList::SubstituteBusList(tq::db::Connection& db, long long contingencyId)
    : m_db(db), m_id(contingencyId) {
    std::set<long long> chosen;
    {
        tq::db::Statement st = m_db.Prepare(
            "SELECT Bus.Name, Bus.BusID, Bus.BaseKV, ContingencyBusList.Weight FROM ContingencyBusList "
            "JOIN Bus ON Bus.BusID = ContingencyBusList.BusID WHERE ContingencyBusList.ContingencyID = ?1 "
            "ORDER BY ContingencyBusList.rowid");
        st.Bind(1, m_id);
        while (st.Step()) {
            // The stored weight is a single.
            const std::string weight =
                st.IsNull(3) || st.GetValue(3).Type() == tq::db::ValueType::Text
                    ? Text(st, 3)
                    : SingleText(static_cast<float>(st.GetDouble(3)));
            substitutes.push_back({Text(st, 0), Text(st, 1), Text(st, 2), weight});
            chosen.insert(st.GetInt64(1));
        }
    }
    tq::db::Statement st = m_db.Prepare("SELECT Name, BusID, BaseKV FROM Bus ORDER BY BusID");
    while (st.Step())
        if (!chosen.count(st.GetInt64(1))) buses.push_back({Text(st, 0), Text(st, 1), Text(st, 2), ""});
    SortByName(buses);
    SortByName(substitutes);
}

// Moves the rows first to last, both included and given in either order. A range that reaches
// outside the list changes nothing.
void SubstituteBusList::Add(int first, int last) {
    if (first > last) std::swap(first, last);
    if (first < 0 || last >= static_cast<int>(buses.size())) return;
    for (int i = first; i <= last; ++i) {
        BusGridRow r = buses[static_cast<std::size_t>(i)];
        // A new substitute starts with weight 0, which Ok accepts as numeric and Normalize leaves
        // at 0.
        r.weight = "0";
        substitutes.push_back(std::move(r));
    }
    // Erasing keeps the remaining buses in order, so only the list that gained rows is sorted
    // again.
    buses.erase(buses.begin() + first, buses.begin() + last + 1);
    SortByName(substitutes);
}

void SubstituteBusList::Remove(int first, int last) {
    if (first > last) std::swap(first, last);
    if (first < 0 || last >= static_cast<int>(substitutes.size())) return;
    for (int i = first; i <= last; ++i) {
        BusGridRow r = substitutes[static_cast<std::size_t>(i)];
        // The weight is not remembered: a bus that is removed and added again starts from 0.
        r.weight.clear();
        buses.push_back(std::move(r));
    }
    substitutes.erase(substitutes.begin() + first, substitutes.begin() + last + 1);
    SortByName(buses);
}

// Stores the text unchecked, since Ok does the checking, and does not sort again, so the row
// numbers stay as they were after an edit.
void SubstituteBusList::SetCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(substitutes.size())) return;
    BusGridRow& r = substitutes[static_cast<std::size_t>(row)];
    std::string* cells[] = {&r.name, &r.busId, &r.kv, &r.weight};
    if (column >= 0 && column < 4) *cells[column] = text;
}

void SubstituteBusList::Normalize(Prompt& prompt) {
    float sum = 0;
    std::vector<float> w;
    for (const BusGridRow& r : substitutes) {
        w.push_back(static_cast<float>(std::strtod(r.weight.c_str(), nullptr)));
        sum += w.back();
    }
    // Also catches a zero or negative total before the division; the weights then stay as they
    // were.
    if (sum < 0.00001f) {
        prompt.MessageBox("Total weight is too small!", MsgButtons::OK, MsgIcon::None, "Normalize Weight Error");
        return;
    }
    for (std::size_t i = 0; i < substitutes.size(); ++i) substitutes[i].weight = SingleText(w[i] / sum);
}

bool SubstituteBusList::Ok(Prompt& prompt) {
    for (const BusGridRow& r : substitutes) {
        char* end = nullptr;
        const std::string id(TrimBlanks(r.busId));
        std::strtoll(id.c_str(), &end, 10);
        // The empty test is needed because strtoll stops at the terminator of an empty text, just
        // as it does after a complete number.
        if (id.empty() || *end != '\0' || !IsNumericText(r.weight)) {
            prompt.MessageBox("Please input numeric value!");
            return false;
        }
    }
    try {
        tq::db::Transaction tx(m_db);
        // The stored list is replaced as a whole, so removed buses disappear and an empty list
        // leaves no rows. Commit is reached only after every insert; a bus id too large for stoll
        // throws and ends in the handler below.
        m_db.Execute("DELETE FROM ContingencyBusList WHERE ContingencyID = ?1", {m_id});
        for (const BusGridRow& r : substitutes)
            m_db.Execute("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (?1, ?2, ?3)",
                         {m_id, std::stoll(std::string(TrimBlanks(r.busId))),
                          static_cast<float>(std::strtod(r.weight.c_str(), nullptr))});
        tx.Commit();
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- add dialog

AddContingencyDialog::AddContingencyDialog(tq::db::Connection& db, Prompt& prompt) : m_db(db) {
    try {
        tq::db::Statement st = m_db.Prepare(
            "SELECT Branch.FromBus, bf.BaseKV, Branch.ToBus, bt.BaseKV, Branch.CKT FROM Branch "
            "JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN Bus bt ON bt.BusID = Branch.ToBus ORDER BY Branch.BranchID");
        while (st.Step()) candidates.push_back({Text(st, 0), Text(st, 1), Text(st, 2), Text(st, 3), Text(st, 4)});
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("Error in FillListView1.  ") + e.what());
    }
    const tq::db::Value last = m_db.Scalar("SELECT MAX(ID) FROM Contingency");
    // MAX over an empty table is null, so the first contingency gets 1; with a highest ID of 7 the
    // next is 8. The proposed name carries the same number.
    m_id = last.IsNull() ? 1 : last.AsInt64() + 1;
    name = "Contingency # " + std::to_string(m_id);
}

AddContingencyDialog::~AddContingencyDialog() = default;

bool AddContingencyDialog::Add(Prompt& prompt, int candidate) {
    // The limit is tested before the selection, so with two branches chosen this message comes up
    // even if no candidate is selected.
    if (chosen.size() >= 2) {
        prompt.MessageBox("Contingency cannot be beyond N-2 !", MsgButtons::OK, MsgIcon::None, "Add Contingency");
        return false;
    }
    if (candidate < 0 || candidate >= static_cast<int>(candidates.size())) {
        prompt.MessageBox("Please select a branch to add to the contingency!");
        return false;
    }
    chosen.push_back(candidates[static_cast<std::size_t>(candidate)]);
    candidates.erase(candidates.begin() + candidate);
    return true;
}

bool AddContingencyDialog::Remove(Prompt& prompt, int row) {
    if (row < 0 || row >= static_cast<int>(chosen.size())) {
        prompt.MessageBox("Please select a branch to delete from the contingency !", MsgButtons::OK, MsgIcon::None,
                          "Add Contingency");
        return false;
    }
    // The branch returns at the end of the candidates, not at its former place, so candidate
    // indexes taken earlier may no longer fit.
    candidates.push_back(chosen[static_cast<std::size_t>(row)]);
    chosen.erase(chosen.begin() + row);
    return true;
}

// Checks the name and the choice, then writes the contingency row and one definition row for each
// branch found. The name is tested for duplicates only if it differs from the proposed one.
bool AddContingencyDialog::Ok(Prompt& prompt, const std::vector<int>& shownOrder) {
    if (name.empty()) {
        prompt.MessageBox("Please give a name to the current contingency!", MsgButtons::OK, MsgIcon::None,
                          "Add Contingency");
        return false;
    }
    if (chosen.empty()) {
        prompt.MessageBox("You must select at least one branch for a contingency!", MsgButtons::OK, MsgIcon::None,
                          "Add Contingency");
        return false;
    }
    // The proposed name passes as it stands; another name must be free.
    if (name != "Contingency # " + std::to_string(m_id) &&
        !m_db.Scalar("SELECT 1 FROM Contingency WHERE Name = ?1 AND ID <> ?2", {name, m_id}).IsNull()) {
        prompt.MessageBox("Duplicated contingency name!", MsgButtons::OK, MsgIcon::Exclamation, "Add a contingency");
        return false;
    }
    try {
        tq::db::Transaction tx(m_db);
        // The new contingency, with the number proposed on opening.
        m_db.Execute("INSERT INTO Contingency (ID, Name, Active) VALUES (?1, ?2, ?3)", {m_id, name, active});
        // This order decides both the order of the inserts and the branch number in the message
        // below.
        const std::vector<std::size_t> rows = ShownIndexes(chosen.size(), shownOrder);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const AddContingencyBranch& b = chosen[rows[i]];
            // The dialog keeps no BranchID, so the branch is found again by its end buses and
            // circuit; if several match, the lowest BranchID is taken.
            const tq::db::Value id = m_db.Scalar(
                "SELECT BranchID FROM Branch WHERE FromBus = ?1 AND ToBus = ?2 AND CKT = ?3 ORDER BY BranchID",
                {std::stoll(b.fromBus), std::stoll(b.toBus), b.ckt});
            if (id.IsNull()) {
                prompt.MessageBox("BranchID not found for contingency branch # " + std::to_string(i + 1) + "!");
                // A branch that is not found is reported and left out, while the contingency and
                // its other branches are still written.
                continue;
            }
            m_db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID) VALUES (?1, ?2)",
                         {m_id, id.AsInt64()});
        }
        tx.Commit();
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
        return false;
    }
    return true;
}

}  // namespace tq::app
