/*
 * Builds candidate CRRs from the checked sources and sinks, lets one be shown and its weights
 * edited, and writes the checked ones to FTR and FTR_Element. Create fills the candidate list
 * through ListSubsets; the one shown is remembered by its position, so every reordering goes
 * through OrderCandidates, which carries that position along. Weight edits change only the
 * candidate in memory, and nothing reaches the database before AddSelected. Errors thrown in
 * Create or AddSelected end as a message box and a false result.
 */
#include "app/core/market/FTRCombination.h"

#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

namespace tq::app::market {

FTRCombination::FTRCombination(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) {
    // Both lists get the same three cells: ID, Name, SubType. Create and Rows rely on the ID being
    // the text in cell 0.
    for (auto [table, list] : {std::pair{"FTR_Source", &sources}, std::pair{"FTR_Sink", &sinks}}) {
        tq::db::Statement st = m_db.Prepare(std::string("SELECT ID, Name, SubType FROM ") + table + " ORDER BY ID");
        while (st.Step()) list->push_back({{st.GetText(0), st.GetText(1), st.GetText(2)}});
    }
    // The flags match the rows by position only, so whatever reorders a list must move its flags
    // the same way.
    sourceChecked.assign(sources.size(), 0);
    sinkChecked.assign(sinks.size(), 0);
    startDate = ParseDateText(m_db.Scalar("SELECT Value FROM SimulationControl WHERE Name = 'Simulation Start Date'").AsText());
    endDate = ParseDateText(m_db.Scalar("SELECT Value FROM SimulationControl WHERE Name = 'Simulation End Date'").AsText());
}

// Bit b of the mask i stands for ids[b], and masks with exactly n bits set are kept. For ids {10,
// 20, 30} and n = 2 the masks 3, 5 and 6 give {10, 20}, {10, 30} and {20, 30}. n = 0 gives one
// empty subset.
std::vector<std::vector<long>> FTRCombination::ListSubsets(int n, const std::vector<long>& ids) {
    std::vector<std::vector<long>> out;
    const std::size_t m = ids.size();
    // Keeps the shift by m below the width of the 64-bit mask.
    if (m >= 63) throw std::length_error("Too many PNodes are checked to combine them.");
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << m); ++i) {
        if (__builtin_popcountll(i) != n) continue;
        std::vector<long> subset;
        for (std::size_t b = 0; b < m; ++b)
            if (i & (std::uint64_t{1} << b)) subset.push_back(ids[b]);
        out.push_back(std::move(subset));
    }
    return out;
}

bool FTRCombination::Create() {
    // The old candidates go before the selection is checked, so a refused call also leaves the
    // list empty and nothing displayed.
    candidates.clear();
    displayed = -1;
    m_typedWeights.clear();
    const auto checked = [](const std::vector<ListRow>& rows, const std::vector<char>& flags) {
        std::vector<long> ids;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (flags[i]) ids.push_back(std::stol(rows[i].cells[0]));
        return ids;
    };
    try {
        const std::vector<long> s = checked(sources, sourceChecked);
        if (s.empty()) {
            m_prompt.MessageBox("NO source was selected. Please select source to generation combination.",
                                MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
        const std::vector<long> k = checked(sinks, sinkChecked);
        if (k.empty()) {
            m_prompt.MessageBox("NO sink was selected. Please select sink to generation combination.",
                                MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
        if (s.size() >= 31 || k.size() >= 31) throw std::length_error("Too many PNodes are checked to combine them.");
        // Each side has 2^size - 1 non-empty subsets: 3 sources and 2 sinks give 7 * 3 = 21
        // candidates. The product is taken as a double and tested before anything is built. With
        // one sink, 23 sources give 8388607 and pass, while 24 give 16777215 and are refused.
        const double count = (static_cast<double>(1ULL << s.size()) - 1) * (static_cast<double>(1ULL << k.size()) - 1);
        if (count > kMaxCandidates)
            throw std::length_error("The selection gives " + FormatNumber(count) +
                                    " CRR combinations, more than can be held at once.");
        const std::string base = Trim(baseTitle);
        // Numbers run by source subset size, then sink subset size, so the single-source,
        // single-sink pairs come first. AddSelected derives the record IDs from these numbers.
        for (int j = 1; j <= static_cast<int>(s.size()); ++j) {
            const auto as = ListSubsets(j, s);
            for (int kk = 1; kk <= static_cast<int>(k.size()); ++kk) {
                const auto bs = ListSubsets(kk, k);
                for (const auto& a : as)
                    for (const auto& b : bs) {
                        CRRCombination c;
                        c.number = static_cast<long>(candidates.size()) + 1;
                        // A blank base title leaves the bare number as the title; otherwise
                        // candidate 3 of "CRRCombination" becomes "CRRCombination_3".
                        c.title = base.empty() ? std::to_string(c.number) : base + "_" + std::to_string(c.number);
                        c.sources = a;
                        c.sinks = b;
                        // One weight per ID at the same index; EditWeight and AddSelected depend
                        // on that pairing.
                        c.sourceWeights.assign(a.size(), 1.0f);
                        c.sinkWeights.assign(b.size(), 1.0f);
                        candidates.push_back(std::move(c));
                    }
            }
        }
    } catch (const std::exception& e) {
        // A failure midway, running out of memory included, must not leave part of the
        // combinations to be stored.
        candidates.clear();
        m_prompt.MessageBox(std::string("Create Combination Error: ") + e.what());
        return false;
    }
    // The list keeps its sort order: "10" comes before "2".
    OrderCandidates([this](std::vector<ListRow>& rows) { candidateSort.Keep(rows); });
    return true;
}

void FTRCombination::SortCandidates(int column) {
    OrderCandidates([&](std::vector<ListRow>& rows) { candidateSort.Sort(rows, column); });
}

// The third cell carries each candidate's old position through the sort, which is how the sorted
// rows find their candidates again. The callback may only reorder the rows: a dropped row loses
// its candidate, and a repeated one would take an already moved-from candidate.
void FTRCombination::OrderCandidates(const std::function<void(std::vector<ListRow>&)>& order) {
    std::vector<ListRow> rows;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        rows.push_back({{std::to_string(candidates[i].number), candidates[i].title, std::to_string(i)}});
    order(rows);
    std::vector<CRRCombination> sorted;
    int shown = -1;
    for (const ListRow& r : rows) {
        const std::size_t from = std::stoul(r.cells[2]);
        // The displayed candidate is recognised by its old position and gets the position it is
        // about to take in the new list.
        if (static_cast<int>(from) == displayed) shown = static_cast<int>(sorted.size());
        sorted.push_back(std::move(candidates[from]));
    }
    candidates = std::move(sorted);
    displayed = shown;
}

std::string FTRCombination::FrameCaption() const { return m_caption; }

void FTRCombination::Display(int index) {
    if (candidates.empty()) return;
    // Typed texts belong to the candidate shown before; from here its weights appear in their
    // formatted form.
    m_typedWeights.clear();
    if (index >= 0 && index < static_cast<int>(candidates.size())) {
        displayed = index;
    } else {
        // No row selected: candidate number 1, wherever the list's order put it.
        displayed = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i].number == 1) displayed = static_cast<int>(i);
    }
    // The caption is a copy, so it outlasts the candidate list when Create clears it.
    m_caption = candidates[static_cast<std::size_t>(displayed)].title;
}

// Joins the displayed candidate's IDs with the available list for name and type; an ID absent from
// that list gets no row. The returned order is that of the sorted text, not of the candidate's ID
// vector.
std::vector<ListRow> FTRCombination::Rows(bool sink) const {
    std::vector<ListRow> rows;
    if (displayed < 0) return rows;
    const CRRCombination& c = candidates[displayed];
    const auto& ids = sink ? c.sinks : c.sources;
    const auto& weights = sink ? c.sinkWeights : c.sourceWeights;
    const auto& avail = sink ? sinks : sources;
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (const ListRow& a : avail)
            if (a.cells[0] == std::to_string(ids[i])) {
                const auto typed = m_typedWeights.find({sink, ids[i]});
                rows.push_back({{a.cells[0], a.cells[1], a.cells[2],
                                 typed != m_typedWeights.end() ? typed->second : GeneralSingle(weights[i])}});
                break;
            }
    // The list shows them sorted by the text of their first column.
    SortFlag().Keep(rows);
    return rows;
}

std::vector<ListRow> FTRCombination::DisplayedSources() const { return Rows(false); }
std::vector<ListRow> FTRCombination::DisplayedSinks() const { return Rows(true); }

// The row counts in the sorted list of Rows, so it is translated to a PNode ID first. With IDs {2,
// 10} the list shows "10" on top, and row 0 changes weights[1]. Cancelled, empty, non-numeric and
// negative answers change nothing; zero is accepted.
bool FTRCombination::EditWeight(bool sink, int row) {
    if (displayed < 0) return false;
    const std::vector<ListRow> rows = Rows(sink);
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    const auto answer = m_prompt.InputBox("Enter Weigth value:");
    if (!answer || answer->empty()) return false;
    const auto v = ParseNumber(*answer);
    if (!v) {
        m_prompt.MessageBox("Please input numeric value.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    if (*v < 0) {
        m_prompt.MessageBox("Please input positive value.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    CRRCombination& c = candidates[displayed];
    const long id = std::stol(rows[row].cells[0]);
    auto& ids = sink ? c.sinks : c.sources;
    auto& weights = sink ? c.sinkWeights : c.sourceWeights;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) weights[i] = static_cast<float>(*v);
    // Rows shows this text in place of the float, which alone is what AddSelected stores.
    m_typedWeights[{sink, id}] = Trim(*answer);
    return true;
}

bool FTRCombination::AddSelected() {
    if (candidates.empty()) return false;
    try {
        const auto mwValue = ParseNumber(mw);
        if (!mwValue) throw std::runtime_error("The CRR MW '" + mw + "' is not a number.");
        tq::db::Transaction t(m_db);
        const long long base = m_db.Scalar("SELECT COALESCE(MAX(ID), 0) FROM FTR").AsInt64();
        tq::db::Statement crr = m_db.Prepare(
            "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES (?1, ?2, ?3, ?4, ?5, "
            "'All', 'Obligation')");
        tq::db::Statement el = m_db.Prepare(
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (?1, ?2, ?3, ?4)");
        for (const CRRCombination& c : candidates) {
            if (!c.checked) continue;
            // Uses the candidate's number, not its list position, so sorting does not alter the
            // ID. With a largest ID of 40 and candidates 1 and 3 checked, the new records are 41
            // and 43.
            const long long id = base + c.number;
            if (id > 2147483647LL) throw std::runtime_error("CRR ID " + std::to_string(id) + " is beyond 32 bits.");
            CheckCaseTextWidth("FTR", "Name", c.title);
            crr.BindAll({id, c.title, startDate, endDate, *mwValue});
            crr.Execute();
            // The prepared statements serve every row, so each is reset before its next binding.
            crr.Reset();
            for (std::size_t i = 0; i < c.sources.size(); ++i) {
                el.BindAll({id, "Source", static_cast<long long>(c.sources[i]), c.sourceWeights[i]});
                el.Execute();
                el.Reset();
            }
            for (std::size_t i = 0; i < c.sinks.size(); ++i) {
                el.BindAll({id, "Sink", static_cast<long long>(c.sinks[i]), c.sinkWeights[i]});
                el.Execute();
                el.Reset();
            }
        }
        // Reached only when every checked candidate went in. With none checked it commits no rows
        // and the result is still true.
        t.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("AddCRR Error: ") + e.what());
        return false;
    }
    return true;
}

}  // namespace tq::app::market
