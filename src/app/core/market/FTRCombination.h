// "CRR Combination" (frmFTRCombination): one candidate CRR for every pairing
// of a non-empty subset of the checked sources with one of the checked
// sinks; the checked candidates are stored as CRR records in one
// transaction ("All", "Obligation"), IDs the table's largest + the
// candidate's number. IDs and numbers are 32-bit; more candidates than
// memory holds are refused.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "app/core/market/MarketData.h"
#include "common/OleDateTime.h"

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

struct CRRCombination {
    long number = 0;
    std::string title;
    std::vector<long> sources, sinks;
    std::vector<float> sourceWeights, sinkWeights;
    bool checked = true;
};

class FTRCombination {
public:
    // More candidates than memory holds at once are refused.
    static constexpr double kMaxCandidates = 10000000;

    FTRCombination(tq::db::Connection& db, Prompt& prompt);

    // The subsets of exactly n elements, by increasing bit pattern.
    static std::vector<std::vector<long>> ListSubsets(int n, const std::vector<long>& ids);

    // Available: ID, Name, Type; the checked flags beside them.
    std::vector<ListRow> sources, sinks;
    std::vector<char> sourceChecked, sinkChecked;
    SortFlag sourceSort, sinkSort;
    std::string baseTitle = "CRRCombination";
    std::string mw = "100";
    OleDateTime startDate, endDate;

    std::vector<CRRCombination> candidates;
    SortFlag candidateSort;
    // A header click on the candidate list (0 the number, 1 the title); the
    // candidate shown stays the one shown.
    void SortCandidates(int column);
    // "Create CRR Combination": false with the message when nothing was built.
    bool Create();
    // The candidate shown: its PNode rows (ID, Name, Type, Weight). The
    // frame shows the title of the candidate last displayed ("CRR: " until
    // one is); building the candidates again leaves it as it was.
    int displayed = -1;
    std::string FrameCaption() const;
    // The candidate at that place of the list; candidate 1 for -1.
    void Display(int index);
    std::vector<ListRow> DisplayedSources() const;
    std::vector<ListRow> DisplayedSinks() const;
    bool EditWeight(bool sink, int row);
    // Stores the checked candidates; false with "AddCRR Error: " and no row
    // written when the database refuses one.
    bool AddSelected();

private:
    std::vector<ListRow> Rows(bool sink) const;
    // Puts the candidates into the order `order` gives their rows (number,
    // title); the displayed candidate stays displayed.
    void OrderCandidates(const std::function<void(std::vector<ListRow>&)>& order);

    // Weight cells edited since the candidate was displayed show the answer
    // as typed (trimmed), keyed by sink flag and PNode ID.
    std::map<std::pair<bool, long>, std::string> m_typedWeights;
    std::string m_caption = "CRR: ";
    tq::db::Connection& m_db;
    Prompt& m_prompt;
};

}  // namespace tq::app::market
