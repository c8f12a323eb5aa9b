/*
 * Edits CRR records and the weighted sources and sinks that belong to each of them. Load fills the
 * text rows from the database and shows the first record; from then on m_current names the record
 * whose elements sit in curSources and curSinks. Element edits change those two lists only, and
 * WriteBack later replaces the stored rows with them, while a record's own fields go to the
 * database at once. ShowCRR therefore writes back before it refills the lists. Load discards the
 * lists, so edits worth keeping need a WriteBack before it.
 */
#include "app/core/market/FTRPair.h"

#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace tq::app::market {

FTRPair::FTRPair(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) { Load(); }

void FTRPair::Load() {
    // A value of 1 offers PeakWD and PeakWE in place of Onpeak, four patterns in all; any other
    // text gives the three-pattern list.
    const bool peakWd =
        Trim(m_db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 90").AsText()) == "1";
    m_loading = true;
    crrs.clear();
    sources.clear();
    sinks.clear();
    curSources.clear();
    curSinks.clear();
    // With no current record, the ShowCRR call further down writes nothing back. Otherwise
    // WriteBack would store the lists just cleared and so erase the elements of the record shown
    // before.
    m_current.reset();
    m_caption = "CRR: ";
    timePatterns = peakWd ? std::vector<std::string>{"All", "PeakWD", "PeakWE", "Offpeak"}
                          : std::vector<std::string>{"All", "Onpeak", "Offpeak"};
    hedgeTypes = {"Obligation", "Option"};
    for (auto [table, list] : {std::pair{"FTR_Source", &sources}, std::pair{"FTR_Sink", &sinks}}) {
        tq::db::Statement st = m_db.Prepare(std::string("SELECT ID, Name, SubType FROM ") + table + " ORDER BY ID");
        while (st.Step()) list->push_back({{st.GetText(0), st.GetText(1), st.GetText(2)}});
    }
    tq::db::Statement st =
        m_db.Prepare("SELECT ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType FROM FTR ORDER BY ID");
    while (st.Step())
        crrs.push_back({{st.GetText(0), st.GetText(1), FormatShortDate(st.GetDate(2)), FormatShortDate(st.GetDate(3)),
                         GeneralSingle(static_cast<float>(st.GetDouble(4))), st.GetText(5), st.GetText(6)}});
    // The rows come in ID order, so the record with the lowest ID is shown first. Without records
    // nothing is current and the caption stays bare.
    if (!crrs.empty()) ShowCRR(std::stol(crrs.front().cells[0]), crrs.front().cells[1]);
    m_loading = false;
    startDate = ParseDateText(m_db.Scalar("SELECT Value FROM SimulationControl WHERE Name = 'Simulation Start Date'").AsText());
    endDate = ParseDateText(m_db.Scalar("SELECT Value FROM SimulationControl WHERE Name = 'Simulation End Date'").AsText());
}

// Replaces all element rows of the current record: the old ones are deleted and both lists
// inserted in one transaction. The insert order counts, because ShowCRR reads the elements back by
// rowid. Does nothing while loading or when no record is current.
void FTRPair::WriteBack() {
    if (m_loading || !m_current) return;
    tq::db::Transaction t(m_db);
    m_db.Execute("DELETE FROM FTR_Element WHERE FTRID = ?1", {*m_current});
    if (!crrs.empty()) {
        tq::db::Statement ins = m_db.Prepare(
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (?1, ?2, ?3, ?4)");
        for (auto [type, list] : {std::pair{"Source", &curSources}, std::pair{"Sink", &curSinks}})
            for (const ListRow& r : *list) {
                const auto id = ParseNumber(r.cells[0]);
                const auto w = ParseNumber(r.cells[3]);
                // The cells are text, so both numbers are parsed again here. A cell that is not a
                // number throws before Commit is reached.
                if (!id || !w) throw std::runtime_error("PNode " + r.cells[0] + " has no numeric ID or weight.");
                ins.BindAll({*m_current, type, static_cast<long long>(*id), *w});
                ins.Execute();
                ins.Reset();
            }
    }
    t.Commit();
}

// Writes back the lists of the record shown so far, then fills them for the given ID. Called with
// the current ID, it saves and reads again, which is how Save works.
void FTRPair::ShowCRR(long id, const std::string& title) {
    WriteBack();
    curSources.clear();
    curSinks.clear();
    tq::db::Statement st = m_db.Prepare(
        "SELECT ElementType, ElementID, ElementWeight FROM FTR_Element WHERE FTRID = ?1 ORDER BY rowid");
    st.Bind(1, static_cast<long long>(id));
    while (st.Step()) {
        const bool sink = st.GetText(0) == "Sink";
        // Rows of another element type are not shown. As WriteBack replaces every row of the
        // record, they are gone after the next one.
        if (!sink && st.GetText(0) != "Source") continue;
        const std::vector<ListRow>& avail = sink ? sinks : sources;
        const std::string eid = st.GetText(1);
        // Name and type are not stored with the element; they come from the available row with the
        // same ID text. An element without such a row stays out of the list, and the next
        // WriteBack removes it from the table.
        for (const ListRow& a : avail)
            if (a.cells[0] == eid) {
                (sink ? curSinks : curSources)
                    .push_back({{eid, a.cells[1], a.cells[2], GeneralDouble(st.GetDouble(2))}});
                break;
            }
    }
    m_caption = "CRR: " + title;
    // Set only now because WriteBack above still needs the old ID to know whose lists it is
    // storing.
    m_current = id;
}

void FTRPair::Save() {
    // The title is not kept apart from the caption, so it is cut from behind the prefix: "CRR:
    // East" gives "East". A change of the prefix must be made here too.
    if (m_current) ShowCRR(*m_current, m_caption.substr(std::string("CRR: ").size()));
}

void FTRPair::ClickCRR(int row) {
    if (row < 0 || row >= static_cast<int>(crrs.size())) return;
    ShowCRR(std::stol(crrs[row].cells[0]), crrs[row].cells[1]);
}

// Checks the entries one after another and stops at the first one refused, with its message. Only
// an entry that passes them all reaches the database, then the list, and is then shown.
bool FTRPair::Add(const std::string& idIn, const std::string& titleIn, const OleDateTime& start,
                  const OleDateTime& end, const std::string& mwIn, const std::string& pattern,
                  const std::string& type) {
    const std::string idText = Trim(idIn), title = Trim(titleIn), mw = Trim(mwIn);
    focus.clear();
    if (idText.empty()) {
        m_prompt.MessageBox("Please give a interger number for the new CRR/FTR ID.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return false;
    }
    if (title.empty()) {
        m_prompt.MessageBox("Please give a name for the new CRR/FTR.", MsgButtons::OK, MsgIcon::Exclamation);
        focus = "txtFTRTitle";
        return false;
    }
    const auto id = ParseNumber(idText);
    if (!id || *id != static_cast<double>(static_cast<long long>(*id)) || *id < -2147483648.0 || *id > 2147483647.0) {
        m_prompt.MessageBox("Please give a interger number for the new CRR/FTR ID.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return false;
    }
    for (const ListRow& r : crrs)
        if (ParseNumber(r.cells[0]) == *id) {
            m_prompt.MessageBox("The ID of the new CRR is duplicate with existing CRRs.\nPlease rename it.");
            return false;
        }
    if (mw.empty()) {
        m_prompt.MessageBox("Please give the MW value for the new CRR/FTR.", MsgButtons::OK, MsgIcon::Exclamation);
        focus = "txtFTRMW";
        return false;
    }
    // Equal dates pass, which allows a CRR of a single day.
    if (start > end) {
        m_prompt.MessageBox("Start date cannot be later than end date for the new CRR/FTR.\nPlease modify.",
                            MsgButtons::OK, MsgIcon::Exclamation);
        focus = "dtpStartDate";
        return false;
    }
    const auto mwValue = ParseNumber(mw);
    try {
        // Thrown inside the try so that a MW text that is no number, a name too wide for its
        // column and a failed insert all end in the same message box.
        if (!mwValue) throw std::runtime_error("The MW value '" + mw + "' is not a number.");
        CheckCaseTextWidth("FTR", "Name", title);
        m_db.Execute("INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES "
                     "(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                     {static_cast<long long>(*id), title, start, end, *mwValue, pattern, type});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what());
        return false;
    }
    crrs.push_back({{idText, title, FormatShortDate(start), FormatShortDate(end),
                     mw, pattern, type}});
    // This also writes back the lists of the record that was current until now, before the new one
    // takes its place.
    ShowCRR(static_cast<long>(*id), title);
    return true;
}

bool FTRPair::Remove(int row) {
    if (row < 0 || row >= static_cast<int>(crrs.size())) return false;
    const long long id = std::stoll(Trim(crrs[row].cells[0]));
    tq::db::Transaction t(m_db);
    m_db.Execute("DELETE FROM FTR WHERE ID = ?1", {id});
    m_db.Execute("DELETE FROM FTR_Element WHERE FTRID = ?1", {id});
    t.Commit();
    // The lists in memory change only after the commit, so a failed delete leaves the row on
    // screen.
    crrs.erase(crrs.begin() + row);
    curSources.clear();
    curSinks.clear();
    m_caption = "CRR: ";
    // Must go together with clearing the two lists: empty lists under an ID that is still current
    // would make the next WriteBack delete that record's elements.
    m_current.reset();
    return true;
}

bool FTRPair::ChangeMW(int row) {
    if (row < 0 || row >= static_cast<int>(crrs.size())) return false;
    const auto answer = m_prompt.InputBox("Enter MW value:");
    if (!answer || answer->empty()) return false;
    const auto v = ParseNumber(*answer);
    if (!v) {
        m_prompt.MessageBox("Please input numeric value.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // Zero is accepted; only values below it are refused.
    if (*v < 0) {
        m_prompt.MessageBox("Please input positive value.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // The database comes first, so that a failed update leaves the old MW in the row. The cell
    // then takes the answer as it was typed.
    m_db.Execute("UPDATE FTR SET FTRMW = ?1 WHERE ID = ?2", {*v, std::stoll(crrs[row].cells[0])});
    crrs[row].cells[4] = *answer;
    return true;
}

void FTRPair::AddPNodes(bool sink, const std::vector<int>& rows) {
    const auto& avail = sink ? sinks : sources;
    auto& cur = sink ? curSinks : curSources;
    for (int r : rows) {
        if (r < 0 || r >= static_cast<int>(avail.size())) continue;
        const ListRow& a = avail[r];
        // Each ID can be in the list once. The test runs again after every insertion, so a row
        // given twice is added once. A new element starts with weight 1.
        if (std::any_of(cur.begin(), cur.end(), [&](const ListRow& c) { return c.cells[0] == a.cells[0]; })) continue;
        cur.push_back({{a.cells[0], a.cells[1], a.cells[2], "1"}});
    }
}

void FTRPair::RemovePNodes(bool sink, const std::vector<int>& rows) {
    auto& cur = sink ? curSinks : curSources;
    std::vector<int> sorted = rows;
    // Erasing from the highest index down keeps the remaining indexes valid. For rows 1 and 3,
    // erasing 1 first would move the wanted row 3 to 2. Each index may be given once only, since a
    // repeated one would erase the row that moved up.
    std::sort(sorted.rbegin(), sorted.rend());
    for (int r : sorted)
        if (r >= 0 && r < static_cast<int>(cur.size())) cur.erase(cur.begin() + r);
}

bool FTRPair::EditWeight(bool sink, int row) {
    auto& cur = sink ? curSinks : curSources;
    if (row < 0 || row >= static_cast<int>(cur.size())) return false;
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
    // Only the text in the list changes here; WriteBack parses it again when it stores the lists.
    cur[row].cells[3] = Trim(*answer);
    return true;
}

void FTRPair::Close() {
    Save();
    Unload();
}

void FTRPair::Unload() {
    tq::db::Transaction t(m_db);
    // Type 1 is the bus type of FTRDef::TypeCode. The query covers all sources and sinks, whether
    // a CRR uses them or not. Marks are only set, so a bus taken out of a source keeps the mark it
    // has.
    m_db.Execute("UPDATE Bus SET ClearingPriceMonitored = -1 WHERE BusID IN (SELECT ElementID FROM FTR_Source_Element "
                 "WHERE ElementType = 1 UNION SELECT ElementID FROM FTR_Sink_Element WHERE ElementType = 1)");
    t.Commit();
}

}  // namespace tq::app::market
