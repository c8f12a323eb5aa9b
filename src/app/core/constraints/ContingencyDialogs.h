// The generator substitute bus list of a contingency ("Generator Substitute
// Bus List") and the two-branch add-contingency dialog ("Add Contingency").
#pragma once

#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

// Grid rows as texts: "BusName", "BusID", "BusKV" (and "Weight").
struct BusGridRow {
    std::string name, busId, kv, weight;
};

class SubstituteBusList {
public:
    SubstituteBusList(tq::db::Connection& db, long long contingencyId);

    std::vector<BusGridRow> buses;        // not substitutes
    std::vector<BusGridRow> substitutes;  // with weights

    // ">": the block of bus rows first..last (0-based data rows) with weight "0".
    void Add(int first, int last);
    // "<": the block of substitute rows back to the bus grid.
    void Remove(int first, int last);
    // A typed cell of the substitute grid (column 0..3).
    void SetCell(int row, int column, const std::string& text);
    void Normalize(Prompt& prompt);
    // OK: refuses a weight or bus that is no number ("Please input numeric
    // value!") before anything is deleted, then rewrites the rows.
    bool Ok(Prompt& prompt);

private:
    tq::db::Connection& m_db;
    long long m_id;
};

struct AddContingencyBranch {
    std::string fromBus, fromKV, toBus, toKV, ckt;
};

class AddContingencyDialog {
public:
    // Lists the branches and proposes the new contingency's number (one
    // above the largest ID) and name; opening writes nothing, OK adds the row.
    AddContingencyDialog(tq::db::Connection& db, Prompt& prompt);
    ~AddContingencyDialog();
    AddContingencyDialog(const AddContingencyDialog&) = delete;
    AddContingencyDialog& operator=(const AddContingencyDialog&) = delete;

    long long Id() const { return m_id; }
    std::string name;
    bool active = true;
    std::vector<AddContingencyBranch> candidates;
    std::vector<AddContingencyBranch> chosen;

    // True when the branch moved (false after a refusal).
    bool Add(Prompt& prompt, int candidate);
    bool Remove(Prompt& prompt, int row);
    // Writes the chosen branches in their shown order (indexes into chosen;
    // empty: as held).
    bool Ok(Prompt& prompt, const std::vector<int>& shownOrder = {});
    // Cancel and the frame: nothing was written, nothing is left.
    void Cancel() {}

private:
    tq::db::Connection& m_db;
    long long m_id = 0;
};

}  // namespace tq::app
