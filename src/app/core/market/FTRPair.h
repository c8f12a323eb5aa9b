// "CRR Allocation" (frmFTRPair): the CRR records with their source and sink
// PNodes. Records are added, removed and given a new MW at once; the PNode
// lists of the current CRR are written back (one transaction) when another
// CRR is shown, by Save, by Close and before the PNode and combination forms
// open; a form closed through its window frame drops them. However the form
// closes, every bus element of a source or sink is marked for price
// monitoring.
#pragma once

#include <optional>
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

class FTRPair {
public:
    FTRPair(tq::db::Connection& db, Prompt& prompt);

    // The loading steps (again after the PNode and combination forms).
    void Load();

    std::vector<std::string> timePatterns, hedgeTypes;
    OleDateTime startDate, endDate;  // the study's, offered for a new CRR
    // CRR_ID, CRR_Title, Start_Date, End_Date, MW, Pattern, Type.
    std::vector<ListRow> crrs;
    // Available: ID, Name, Type. Current: ID, Name, Type, Weight.
    std::vector<ListRow> sources, sinks, curSources, curSinks;
    SortFlag crrSort, sourceSort, sinkSort, curSourceSort, curSinkSort;

    std::optional<long> Current() const { return m_current; }
    const std::string& FrameCaption() const { return m_caption; }

    void ShowCRR(long id, const std::string& title);
    // Click on a row of the CRR list.
    void ClickCRR(int row);
    // Writes the current CRR's PNode lists.
    void WriteBack();
    // "Save": writes the current CRR's PNode lists back and shows them again.
    void Save();
    // "Add"; a refused entry leaves in `focus` the box that gets the focus
    // ("txtFTRTitle", "txtFTRMW", "dtpStartDate"; empty for none).
    std::string focus;
    bool Add(const std::string& idText, const std::string& title, const OleDateTime& start, const OleDateTime& end,
             const std::string& mwText, const std::string& pattern, const std::string& type);
    bool Remove(int row);
    bool ChangeMW(int row);
    void AddPNodes(bool sink, const std::vector<int>& rows);
    void RemovePNodes(bool sink, const std::vector<int>& rows);
    bool EditWeight(bool sink, int row);
    // "Close": as Save, then Unload.
    void Close();
    // The form closes, however it is closed: marks the element buses.
    void Unload();

private:
    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::optional<long> m_current;
    std::string m_caption = "CRR: ";
    bool m_loading = false;
};

}  // namespace tq::app::market
