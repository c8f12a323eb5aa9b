/*
 * Edits one contingency in memory: the branches, generators and loads that go out, and the
 * branches and interfaces that are monitored with a rating. The constructor reads the stored
 * members into lists of text rows. A Show method fills the one shared candidate list and records
 * its kind in m_kind, which the Add methods check before they move rows out of it. The Remove
 * methods drop rows and then refill the candidates from the database, so a removed row is offered
 * again. Members reach the database only in Save, which looks up their IDs and rewrites the
 * definition in one transaction.
 */
#include "app/core/constraints/ContingencyEditor.h"

#include "app/core/constraints/BranchFilter.h"
#include "app/core/constraints/ConstraintScope.h"
#include "app/core/network/CheckIslanding.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/NumberText.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

namespace tq::app {


namespace {

// BranchRow reads the first seven columns by position, so their order must agree with column
// indexes such as FrBusID, ToBusID and CKT. The inner joins leave out a branch whose end bus is
// not in Bus. Callers append their own WHERE or ORDER BY.
constexpr const char* kBranchColumns =
    "SELECT bf.BusID, bf.Name, bf.BaseKV, bt.BusID, bt.Name, bt.BaseKV, Branch.CKT, Branch.BranchID FROM Branch "
    "JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN Bus bt ON bt.BusID = Branch.ToBus";

// Read by position in GeneratorRow: five texts, then the type number that becomes a code. The text
// ends after the join condition, so that a caller can add a further JOIN as well as an ORDER BY.
constexpr const char* kGeneratorColumns =
    "SELECT Generator.GeneratorName, Generator.BusID, Bus.Name, Generator.GeneratorKey, Bus.BaseKV, "
    "Generator.GeneratorType FROM Generator JOIN Bus ON Bus.BusID = Generator.BusID";

// Read by position in LoadRow. Bus and LoadID together identify a load, since one bus can carry
// several.
constexpr const char* kLoadColumns =
    "SELECT PSSELoad.BusID, Bus.Name, PSSELoad.LoadID, PSSELoad.Name, PSSELoad.PL, PSSELoad.MWAdderNILA "
    "FROM PSSELoad JOIN Bus ON Bus.BusID = PSSELoad.BusID";

// A null becomes an empty text, so a row keeps its number of cells and the fixed column indexes
// stay valid.
std::string Text(const tq::db::Statement& st, int c) { return st.IsNull(c) ? std::string() : st.GetValue(c).AsText(); }

// A stored rating of exactly -1 stands for "TQ"; RatingValue is the way back from the text to -1.
std::string RatingText(double rating) { return rating == -1 ? "TQ" : NumberText(rating); }

// Stops after the circuit (column 6), so it serves both kBranchColumns and the monitored branch
// query, whose column 7 is a rating. Monitored rows get their rating appended as an eighth cell.
TextRow BranchRow(const tq::db::Statement& st) {
    TextRow r;
    for (int c = 0; c < 7; ++c) r.cols.push_back(Text(st, c));
    return r;
}

// The type is read as a number and stored as its letters, so the sixth cell differs from the
// database value.
TextRow GeneratorRow(const tq::db::Statement& st) {
    TextRow r;
    for (int c = 0; c < 5; ++c) r.cols.push_back(Text(st, c));
    r.cols.push_back(GeneratorTypeCode(st.GetInt(5)));
    return r;
}

TextRow LoadRow(const tq::db::Statement& st) {
    TextRow r;
    for (int c = 0; c < 6; ++c) r.cols.push_back(Text(st, c));
    // Text would give an empty cell for a null name; the list shows "NA" instead.
    if (st.IsNull(3)) r.cols[3] = "NA";
    return r;
}

// Compares cell texts, which works because both rows were filled from the same columns. Direction
// counts: from 1 to 2 circuit 1 does not equal from 2 to 1 circuit 1.
bool SameBranch(const TextRow& a, const TextRow& b) {
    return a[ContingencyEditor::FrBusID] == b[ContingencyEditor::FrBusID] &&
           a[ContingencyEditor::ToBusID] == b[ContingencyEditor::ToBusID] &&
           a[ContingencyEditor::CKT] == b[ContingencyEditor::CKT];
}

// Joins bus and load ID into one text, so that a plain set can hold the pair: bus 101 with load 1
// gives "101_1".
std::string LoadKey(const std::string& bus, const std::string& load) { return bus + "_" + load; }

// The first branch with those end buses and circuit; nullopt when none.
std::optional<long long> FindBranch(tq::db::Connection& db, const TextRow& row) {
    // Rows carry no BranchID, so it is found again from the end buses and circuit. The sort makes
    // the lowest BranchID win when several match. std::stoll throws on a bus cell that is no
    // number; Save catches that before it has written anything.
    const tq::db::Value id = db.Scalar(
        "SELECT BranchID FROM Branch WHERE FromBus = ?1 AND ToBus = ?2 AND CKT = ?3 ORDER BY BranchID",
        {std::stoll(row[ContingencyEditor::FrBusID]), std::stoll(row[ContingencyEditor::ToBusID]),
         row[ContingencyEditor::CKT]});
    if (id.IsNull()) return std::nullopt;
    return id.AsInt64();
}

// Accepts "TQ" in any case and with blanks around it, so " tq " gives -1.
double RatingValue(const std::string& text) {
    if (EqualsNoCase(TrimBlanks(text), "TQ")) return -1;
    return LeadingNumber(text);
}

}  // namespace

std::string GeneratorTypeCode(int type) { return UnitTypeLetters(type); }

// Reads the scopes and the set of interfaces that have branches first, so each Interface row needs
// only two lookups in memory instead of queries of its own.
std::vector<InterfaceRow> LoadInterfaceRows(tq::db::Connection& db) {
    const std::map<long long, std::string> scopes = InterfaceScopes(db);
    std::set<long long> defined;
    {
        tq::db::Statement st = db.Prepare("SELECT DISTINCT InterfaceID FROM InterfaceBranches");
        while (st.Step()) defined.insert(st.GetInt64(0));
    }
    std::vector<InterfaceRow> rows;
    tq::db::Statement st = db.Prepare("SELECT InterfaceID, InterfaceName, Monitored, Penalty FROM Interface "
                                      "ORDER BY InterfaceID");
    while (st.Step()) {
        InterfaceRow r;
        r.id = st.GetInt64(0);
        r.name = st.GetText(1);
        r.monitored = st.GetInt64(2) != 0;
        // An interface counts as defined as soon as one InterfaceBranches row names it.
        r.defined = defined.count(r.id) != 0;
        // A null penalty shows as an empty text, which keeps it apart from a stored 0.
        r.penalty = st.IsNull(3) ? std::string() : SingleText(st.GetDouble(3));
        const auto it = scopes.find(r.id);
        // An interface without an entry in the scope map still gets a row, with "NoDefine" as its
        // scope.
        r.scope = it == scopes.end() ? "NoDefine" : it->second;
        rows.push_back(std::move(r));
    }
    return rows;
}

// Finds the contingency by name and then works with its ID. If no row has that name, it reports
// this and returns with m_loaded not set and the member lists empty.
ContingencyEditor::ContingencyEditor(tq::db::Connection& db, CheckIslanding& graph, const std::string& activeName,
                                     Prompt& prompt)
    : m_db(db), m_graph(graph), m_activeName(activeName) {
    name = activeName;
    tq::db::Statement st = m_db.Prepare(
        "SELECT ID, Active, Commitment, Dispatch, MaxLimit FROM Contingency WHERE Name = ?1");
    // The blanks are trimmed for the lookup only; name and m_activeName keep the text as it was
    // passed in.
    st.Bind(1, std::string(TrimBlanks(activeName)));
    if (!st.Step()) {
        prompt.MessageBox("Error in Contingency table!");
        return;
    }
    m_id = st.GetInt64(0);
    active = st.GetInt64(1) != 0;
    commitment = st.GetInt64(2) != 0;
    dispatch = st.GetInt64(3) != 0;
    m_storedMaxLimit = st.GetDouble(4);
    // Keeps the shown text together with the stored value, so that Save can write the stored value
    // back unchanged when the text was not edited.
    m_keptMaxLimit = {NumberText(m_storedMaxLimit), st.GetValue(4)};
    m_loaded = true;
    LoadMembers(prompt);
}

// Fills the five member lists, each under its own guard: a failing query is reported and the next
// lists are still read. Needs m_id and m_storedMaxLimit, so the constructor sets them first. It
// appends to the lists and does not clear them.
void ContingencyEditor::LoadMembers(Prompt& prompt) {
    const auto guarded = [&](const char* what, const auto& fill) {
        try {
            fill();
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string(what) + e.what());
        }
    };
    guarded("Error in generating contingency branches -- ", [&] {
        // OutageType 2 marks a branch outage. The IN subquery yields a branch once even if the
        // definition names it twice.
        tq::db::Statement st = m_db.Prepare(std::string(kBranchColumns) +
                                            " WHERE Branch.BranchID IN (SELECT BranchID FROM ContingencyDefinition "
                                            "WHERE ContingencyID = ?1 AND OutageType = 2)");
        st.Bind(1, m_id);
        while (st.Step()) outBranches.push_back(BranchRow(st));
    });
    guarded("Error in generating contingency generators -- ", [&] {
        // For OutageType 1 the BranchID column of the definition holds a generator key. Sorting by
        // rowid gives the generators in the order in which they were stored.
        tq::db::Statement st = m_db.Prepare(
            std::string(kGeneratorColumns) +
            " JOIN ContingencyDefinition d ON d.BranchID = Generator.GeneratorKey "
            "WHERE d.ContingencyID = ?1 AND d.OutageType = 1 ORDER BY d.rowid");
        st.Bind(1, m_id);
        // Asks the definition table alone, without the joins. The limit controls therefore also
        // appear when a generator outage is stored but its generator or bus no longer yields a
        // row.
        bool any = !m_db.Scalar("SELECT 1 FROM ContingencyDefinition WHERE ContingencyID = ?1 AND OutageType = 1",
                                {m_id}).IsNull();
        if (any) {
            genControlsShown = true;
            genLimit = NumberText(m_storedMaxLimit);
        }
        while (st.Step()) outGenerators.push_back(GeneratorRow(st));
    });
    guarded("Error in generating monitored bus loads -- ", [&] {
        // For OutageType 4 the BranchID column holds the load's bus, and LoadID picks the load at
        // that bus.
        tq::db::Statement st = m_db.Prepare(
            std::string(kLoadColumns) +
            " JOIN ContingencyDefinition d ON d.BranchID = PSSELoad.BusID AND d.LoadID = PSSELoad.LoadID "
            "WHERE d.ContingencyID = ?1 AND d.OutageType = 4");
        st.Bind(1, m_id);
        while (st.Step()) outLoads.push_back(LoadRow(st));
    });
    guarded("Error in generating monitored branches -- ", [&] {
        // Has the same first seven columns as kBranchColumns, as BranchRow expects, followed by
        // the rating and the branch ID.
        tq::db::Statement st = m_db.Prepare(
            "SELECT bf.BusID, bf.Name, bf.BaseKV, bt.BusID, bt.Name, bt.BaseKV, Branch.CKT, c.Rating, c.BranchID "
            "FROM Branch "
            "JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN Bus bt ON bt.BusID = Branch.ToBus "
            "JOIN ContingencyCheckLines c ON c.BranchID = Branch.BranchID "
            "WHERE c.ContingencyID = ?1 AND c.CheckLineType = 1 ORDER BY c.rowid");
        st.Bind(1, m_id);
        while (st.Step()) {
            TextRow r = BranchRow(st);
            r.cols.push_back(RatingText(st.GetDouble(7)));
            // The key holds the line type as well as the ID, because a branch and an interface can
            // have the same number. The shown text and the stored value are kept together for
            // Save.
            m_keptRatings[{1, st.GetInt64(8)}] = {r.cols.back(), st.GetValue(7)};
            monBranches.push_back(std::move(r));
        }
    });
    // The empty prefix means that a failure here shows the exception's text alone.
    guarded("", [&] {
        std::vector<std::pair<long long, double>> lines;
        tq::db::Statement st = m_db.Prepare("SELECT BranchID, Rating FROM ContingencyCheckLines "
                                            "WHERE ContingencyID = ?1 AND CheckLineType = 2 ORDER BY rowid");
        st.Bind(1, m_id);
        while (st.Step()) {
            lines.emplace_back(st.GetInt64(0), st.GetDouble(1));
            m_keptRatings[{2, st.GetInt64(0)}] = {RatingText(st.GetDouble(1)), st.GetValue(1)};
        }
        // Without monitored interfaces there is no need to read the whole interface table.
        if (lines.empty()) return;
        const std::vector<InterfaceRow> rows = LoadInterfaceRows(m_db);
        // The outer loop runs over the stored lines, so the list keeps their order and not that of
        // the interface IDs. A line whose interface is not found adds no row.
        for (const auto& [id, rating] : lines)
            for (const InterfaceRow& i : rows)
                if (i.id == id) {
                    monInterfaces.push_back({{i.name, BoolToYesNo(i.monitored), BoolToYesNo(i.defined), i.scope,
                                              RatingText(rating)}});
                    break;
                }
    });
}

std::string ContingencyEditor::TipsLabel() const {
    switch (m_kind) {
    case CandidateKind::Branches: return "Branches to select:";
    case CandidateKind::Generators: return "Generators to select:";
    case CandidateKind::Loads: return "Bus Loads to select:";
    case CandidateKind::Interfaces: return "Interfaces to select:";
    }
    // Reached only if m_kind holds a value outside the four cases.
    return {};
}

// Builds the rows in a local list and assigns the members last, so an exception leaves the former
// candidates and their kind as they were and still matching. m_tab is not changed, because branch
// candidates serve the outage list as well as the monitored list.
void ContingencyEditor::ShowBranches(Prompt& prompt) {
    try {
        std::vector<TextRow> rows;
        tq::db::Statement st = m_db.Prepare(std::string(kBranchColumns) + " ORDER BY Branch.BranchID");
        while (st.Step()) {
            TextRow r = BranchRow(st);
            // Only the outage list is filtered out here. A branch that ends up both out and
            // monitored is refused later, in Save.
            if (std::none_of(outBranches.begin(), outBranches.end(),
                             [&](const TextRow& o) { return SameBranch(o, r); }))
                rows.push_back(std::move(r));
        }
        candidates = std::move(rows);
        m_kind = CandidateKind::Branches;
        m_target = MonitorTarget::Branches;
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("Error in generating list of unaffected branches -- ") + e.what());
    }
}

// Follows the same pattern as ShowBranches, but compares the generator key. m_target keeps its
// value, which is why AddMonitored has to check the kind of the candidates too.
void ContingencyEditor::ShowGenerators(Prompt& prompt) {
    try {
        std::vector<TextRow> rows;
        tq::db::Statement st = m_db.Prepare(std::string(kGeneratorColumns) + " ORDER BY Generator.GeneratorKey");
        while (st.Step()) {
            TextRow r = GeneratorRow(st);
            if (std::none_of(outGenerators.begin(), outGenerators.end(),
                             [&](const TextRow& o) { return o[GenKey] == r[GenKey]; }))
                rows.push_back(std::move(r));
        }
        candidates = std::move(rows);
        m_kind = CandidateKind::Generators;
        m_tab = 0;
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("Error in generating list of generators -- ") + e.what());
    }
}

void ContingencyEditor::ShowLoads(Prompt& prompt) {
    try {
        // The chosen loads are put into a set of joined keys first, so each database row needs one
        // lookup and not a pass over outLoads.
        std::set<std::string> chosen;
        for (const TextRow& o : outLoads) chosen.insert(LoadKey(o[LoadBusID], o[LoadID]));
        std::vector<TextRow> rows;
        tq::db::Statement st = m_db.Prepare(std::string(kLoadColumns) + " ORDER BY PSSELoad.BusID, PSSELoad.LoadID");
        while (st.Step()) {
            TextRow r = LoadRow(st);
            if (!chosen.count(LoadKey(r[LoadBusID], r[LoadID]))) rows.push_back(std::move(r));
        }
        candidates = std::move(rows);
        m_kind = CandidateKind::Loads;
        m_tab = 0;
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("Error in generating list of bus loads -- ") + e.what());
    }
}

void ContingencyEditor::ShowInterfaces(Prompt& prompt) {
    try {
        std::vector<TextRow> rows;
        for (const InterfaceRow& i : LoadInterfaceRows(m_db)) {
            // Interfaces are matched by name because the rows carry no ID; Save finds the ID by
            // name too.
            if (std::any_of(monInterfaces.begin(), monInterfaces.end(),
                            [&](const TextRow& o) { return o[IntfName] == i.name; }))
                continue;
            // Four cells only: the rating cell is added when the row moves to the monitored list.
            rows.push_back({{i.name, BoolToYesNo(i.monitored), BoolToYesNo(i.defined), i.scope}});
        }
        candidates = std::move(rows);
        m_kind = CandidateKind::Interfaces;
        m_target = MonitorTarget::Interfaces;
        m_tab = 1;
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
    }
}

// Splits the rows into moved and kept ones, both in their former order. A rating text is appended
// as the last cell for the monitored lists; null is passed for a list without ratings.
void ContingencyEditor::MoveSelected(std::vector<TextRow>& from, std::vector<TextRow>& to, const char* rating) {
    std::vector<TextRow> keep;
    for (TextRow& r : from) {
        if (r.selected) {
            // Without this the row would arrive selected, and the next Remove on its new list
            // would take it out again.
            r.selected = false;
            if (rating) r.cols.push_back(rating);
            to.push_back(std::move(r));
        } else {
            keep.push_back(std::move(r));
        }
    }
    from = std::move(keep);
}

// Tests each selected branch together with all branches already out, including those added earlier
// in the same call. With A out and B and C selected, it tests A+B and then A+B+C, so the order of
// the visit can decide which branch brings up the question.
void ContingencyEditor::AddOutBranches(Prompt& prompt, const std::vector<int>& listOrder) {
    if (m_kind != CandidateKind::Branches) {
        prompt.MessageBox("Only branches can be added using this button.");
        return;
    }
    // The selected candidates are taken in the order the list shows them.
    const std::vector<std::size_t> visit = ShownRowOrder(listOrder, candidates.size());
    // Moved rows are only marked during the loop; erasing them at once would shift the indexes
    // that visit still holds.
    std::vector<bool> moved(candidates.size(), false);
    try {
        for (std::size_t i : visit) {
            TextRow& r = candidates[i];
            if (!r.selected) continue;
            // Rebuilt for each candidate, because outBranches may have grown in the previous pass.
            std::vector<std::int32_t> from;
            std::vector<std::int32_t> to;
            for (const TextRow& o : outBranches) {
                from.push_back(static_cast<std::int32_t>(std::stoll(o[FrBusID])));
                to.push_back(static_cast<std::int32_t>(std::stoll(o[ToBusID])));
            }
            from.push_back(static_cast<std::int32_t>(std::stoll(r[FrBusID])));
            to.push_back(static_cast<std::int32_t>(std::stoll(r[ToBusID])));
            // 1 means that islands would form and -1 that the check could not tell; both need a
            // Yes from the user. Other results add the branch without asking.
            const int islanded = m_graph.IsIslanded(from, to);
            bool go = true;
            if (islanded == 1) {
                go = prompt.MessageBox("This will create islands in the system. Continue?", MsgButtons::YesNoDefaultNo,
                                       MsgIcon::Question) == MsgResult::Yes;
            } else if (islanded == -1) {
                prompt.MessageBox(
                    "Warning: The program does not know whether there will be islands or not \r\n"
                    "due to an out-of-stack problem with Microsoft. However, you may consider \r\n"
                    "add this line because the run-time simulation will preform island-checking as safeguard.",
                    MsgButtons::OK, MsgIcon::Information);
                go = prompt.MessageBox("Add this line anyway?", MsgButtons::YesNoDefaultNo, MsgIcon::Question) ==
                     MsgResult::Yes;
            }
            // No keeps this candidate and the following selected ones.
            if (!go) break;
            TextRow row = r;
            row.selected = false;
            outBranches.push_back(std::move(row));
            moved[i] = true;
        }
    } catch (const std::exception& e) {
        prompt.MessageBox("Error in selecting contingency branches -- " + ErrorNumberAndDescription(e));
    }
    // The candidates moved so far leave the candidate list.
    std::vector<TextRow> keep;
    // Also runs after a No or an exception, so a branch already added to outBranches does not stay
    // among the candidates.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!moved[i]) keep.push_back(std::move(candidates[i]));
    candidates = std::move(keep);
    // While the controls are hidden, Save leaves the stored MaxLimit alone.
    genControlsShown = false;
}

void ContingencyEditor::AddOutGenerator(Prompt& prompt) {
    if (m_kind != CandidateKind::Generators) {
        prompt.MessageBox("Only generators can be added using this button.");
        return;
    }
    // Takes only the first selected generator; further selected ones stay in the candidate list.
    const auto it = std::find_if(candidates.begin(), candidates.end(), [](const TextRow& r) { return r.selected; });
    if (it == candidates.end()) return;
    // The row must be moved out before the erase, which invalidates the iterator.
    TextRow r = std::move(*it);
    candidates.erase(it);
    r.selected = false;
    lastGeneratorBus = std::stoll(r[GenBusID]);
    outGenerators.push_back(std::move(r));
    genControlsShown = true;
    // The limit text starts again from the stored limit and replaces what the field held before.
    genLimit = NumberText(m_storedMaxLimit);
}

void ContingencyEditor::AddOutLoads(Prompt& prompt) {
    if (m_kind != CandidateKind::Loads) {
        prompt.MessageBox("Only bus loads can be added using this button.");
        return;
    }
    MoveSelected(candidates, outLoads, nullptr);
}

// m_target chooses the receiving list, and m_kind must agree with it, because branch and interface
// rows have different columns. After ShowGenerators, for example, m_target may still be Branches,
// and the check on m_kind then refuses the move.
void ContingencyEditor::AddMonitored(Prompt& prompt) {
    if (m_target == MonitorTarget::Branches) {
        if (m_kind != CandidateKind::Branches) {
            prompt.MessageBox("Only branches can be added using this button. Please check.");
            return;
        }
        // A newly monitored row starts with the rating "TQ", which Save stores as -1.
        MoveSelected(candidates, monBranches, "TQ");
    } else {
        if (m_kind != CandidateKind::Interfaces) {
            prompt.MessageBox("Only interfaces can be added using this button. Please check.");
            return;
        }
        MoveSelected(candidates, monInterfaces, "TQ");
    }
}

void ContingencyEditor::AddMonitoredAll(Prompt& prompt) {
    const bool branches = m_target == MonitorTarget::Branches;
    if ((branches && m_kind != CandidateKind::Branches) || (!branches && m_kind != CandidateKind::Interfaces)) {
        prompt.MessageBox("Only outage branches can be added using this button. ");
        return;
    }
    std::vector<TextRow>& to = branches ? monBranches : monInterfaces;
    // Ignores the selection and walks from the end, so candidates A, B, C are appended as C, B, A.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        it->selected = false;
        it->cols.push_back("TQ");
        to.push_back(std::move(*it));
    }
    // The rows left behind have been moved from and must not be shown.
    candidates.clear();
}

namespace {
// With all set, the selection does not matter. The dropped rows are not handed back; the callers
// refill the candidates by a new query.
void DropSelected(std::vector<TextRow>& rows, bool all) {
    if (all) rows.clear();
    else rows.erase(std::remove_if(rows.begin(), rows.end(), [](const TextRow& r) { return r.selected; }), rows.end());
}
}  // namespace

void ContingencyEditor::RemoveOutBranches(Prompt& prompt) {
    // The drop has to come first: ShowBranches filters by outBranches, so a branch still in the
    // list would not be offered again.
    DropSelected(outBranches, false);
    ShowBranches(prompt);
}

void ContingencyEditor::RemoveOutGenerator(Prompt& prompt) {
    DropSelected(outGenerators, false);
    ShowGenerators(prompt);
}

void ContingencyEditor::RemoveOutLoads(Prompt& prompt) {
    DropSelected(outLoads, false);
    ShowLoads(prompt);
}

void ContingencyEditor::RemoveMonBranches(Prompt& prompt, bool all) {
    DropSelected(monBranches, all);
    // Also switches the candidates to branches and the monitoring target with them, whatever list
    // was shown before.
    ShowBranches(prompt);
}

void ContingencyEditor::RemoveMonInterfaces(Prompt& prompt, bool all) {
    DropSelected(monInterfaces, all);
    ShowInterfaces(prompt);
}

// Changes the rating of one monitored row in memory. An invalid row index, a cancelled prompt, a
// blank answer or a refused value leaves the old rating in place.
void ContingencyEditor::EditRating(Prompt& prompt, bool interfaces, int row) {
    std::vector<TextRow>& rows = interfaces ? monInterfaces : monBranches;
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const std::optional<std::string> answer = prompt.InputBox(
        interfaces ? "Enter Interface Rating: 'TQ' or Positive Value" : "Enter Branch Rating: 'TQ' or Positive Value",
        "", "");
    if (!answer) return;
    const std::string text(TrimBlanks(*answer));
    if (text.empty()) return;
    // The rating is the last cell in both monitored lists, so one access serves branches and
    // interfaces.
    std::string& cell = rows[row].cols.back();
    if (EqualsNoCase(text, "TQ")) {
        cell = "TQ";
        return;
    }
    // Must come before std::stod, which throws when the text does not start with a number.
    if (!IsNumericText(text)) {
        prompt.MessageBox("Please input numeric value!", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    // Refusing negative values also keeps a typed -1 from being taken for the "TQ" mark.
    if (std::stod(text) < 0) {
        prompt.MessageBox("Please input positive value!", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    cell = text;
}

// Checks the name and the lists, then resolves the rows to IDs, and only then writes. It returns
// false after a message when a check, a lookup of a monitored row or a write fails.
bool ContingencyEditor::Save(Prompt& prompt) {
    if (name.empty()) {
        prompt.MessageBox("Please give a name to the current contingency!");
        return false;
    }
    // The contingency's own ID is excluded, otherwise saving under an unchanged name would be
    // refused.
    if (!m_db.Scalar("SELECT 1 FROM Contingency WHERE Name = ?1 AND ID <> ?2", {name, m_id}).IsNull()) {
        prompt.MessageBox("Contingency Name already exists, please choose another one.", MsgButtons::OK,
                          MsgIcon::Exclamation);
        return false;
    }
    for (const TextRow& o : outBranches)
        for (const TextRow& m : monBranches)
            if (SameBranch(o, m)) {
                prompt.MessageBox("Same branch exists in contingency list and monitoring list.", MsgButtons::OK,
                                  MsgIcon::Critical);
                return false;
            }
    const std::string errorHead = "Error has been detected while applying contingency change. Error: ";
    try {
        // Every lookup before anything is written.
        struct CheckLine {
            long long id;
            tq::db::Value rating;
            int type;
        };
        // A rating left as read keeps its stored value.
        const auto rating = [&](int type, long long id, const std::string& text) {
            // The typed number is rounded to single precision before it is stored as a double: 0.1
            // becomes about 0.100000001.
            const tq::db::Value typed = static_cast<double>(static_cast<float>(RatingValue(text)));
            const auto it = m_keptRatings.find({type, id});
            // A line that was not there at loading has no kept entry and takes the typed value. A
            // loaded one takes it only if its text has changed, so an untouched rating is not
            // rounded.
            return it == m_keptRatings.end() ? typed : it->second.Or(text, typed);
        };
        std::vector<CheckLine> checkLines;
        for (const TextRow& m : monBranches) {
            // A monitored branch that cannot be found stops the save, while an outage branch in
            // the same state is reported and skipped further down.
            const std::optional<long long> id = FindBranch(m_db, m);
            if (!id) {
                prompt.MessageBox("Inconsistency between BRANCH table and BUS table!");
                prompt.MessageBox(errorHead + "the monitored branch " + m[FrBusID] + " - " + m[ToBusID] + " circuit " +
                                  m[CKT] + " is not in the Branch table.");
                return false;
            }
            checkLines.push_back({*id, rating(1, *id, m[BranchRating]), 1});
        }
        for (const TextRow& m : monInterfaces) {
            const tq::db::Value id =
                m_db.Scalar("SELECT InterfaceID FROM Interface WHERE InterfaceName = ?1", {m[IntfName]});
            if (id.IsNull()) {
                prompt.MessageBox(errorHead + "the monitored interface '" + m[IntfName] +
                                  "' is not in the Interface table.");
                return false;
            }
            checkLines.push_back({id.AsInt64(), rating(2, id.AsInt64(), m[IntfRating]), 2});
        }
        struct Outage {
            long long id;
            int type;
            std::string loadId;
        };
        std::vector<Outage> outages;
        // Generators come first, then branches, then loads. "NA" fills LoadID for the outages that
        // are not loads.
        for (const TextRow& g : outGenerators) outages.push_back({std::stoll(g[GenKey]), 1, "NA"});
        for (std::size_t i = 0; i < outBranches.size(); ++i) {
            const std::optional<long long> id = FindBranch(m_db, outBranches[i]);
            if (!id) {
                prompt.MessageBox("BranchID not found for contingency branch # " + std::to_string(i + 1) + "!");
                continue;
            }
            outages.push_back({*id, 2, "NA"});
        }
        for (const TextRow& l : outLoads)
            outages.push_back({std::stoll(l[LoadBusID]), 4, std::string(TrimBlanks(l[LoadID]))});

        // Everything from here to Commit belongs together: the old members are deleted before the
        // new ones are inserted, and a partial result would lose part of the definition.
        tq::db::Transaction tx(m_db);
        m_db.Execute("UPDATE Contingency SET Name = ?1, Active = ?2, Commitment = ?3, Dispatch = ?4 WHERE ID = ?5",
                     {name, active, commitment, dispatch, m_id});
        // The Temporal_Data rows refer to the contingency by name, not by ID, so they have to
        // follow a rename.
        if (name != m_activeName)
            m_db.Execute("UPDATE Temporal_Data SET Name = ?1 WHERE Name = ?2 AND Type = 'CONTINGENCY'",
                         {name, m_activeName});
        // All lines are deleted and inserted again, so removed, added and changed rows need no
        // separate handling. The insert order sets the order in which LoadMembers reads them back
        // by rowid.
        m_db.Execute("DELETE FROM ContingencyCheckLines WHERE ContingencyID = ?1", {m_id});
        for (const CheckLine& c : checkLines)
            m_db.Execute("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) "
                         "VALUES (?1, ?2, ?3, ?4)", {m_id, c.id, c.rating, c.type});
        m_db.Execute("DELETE FROM ContingencyDefinition WHERE ContingencyID = ?1", {m_id});
        for (const Outage& o : outages)
            m_db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) "
                         "VALUES (?1, ?2, ?3, ?4)", {m_id, o.id, o.type, o.loadId});
        // Written only while the generator limit is shown. An unedited text keeps the stored
        // value; an edited one is read as a number and rounded to single precision like the
        // ratings.
        if (genControlsShown)
            m_db.Execute("UPDATE Contingency SET MaxLimit = ?1 WHERE ID = ?2",
                         {m_keptMaxLimit.Or(genLimit, static_cast<double>(static_cast<float>(LeadingNumber(genLimit)))),
                          m_id});
        tx.Commit();
    } catch (const std::exception& e) {
        prompt.MessageBox(errorHead + e.what());
        return false;
    }
    return true;
}

}  // namespace tq::app
