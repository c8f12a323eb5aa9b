// The bus and generator assignment dialogs: two lists (candidates left,
// members right) inside one transaction level of the case connection that the
// dialog opens; OK writes and commits it, Cancel (or closing the window, or
// destroying the object) rolls it back. A failed OK leaves the level open so
// Cancel still undoes everything since the dialog opened.
#pragma once

#include "app/core/network/TwoListModel.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

// The filter of the assignment dialogs: the entries chosen in the PSS/E area
// and zone lists (0 is "All", which wins over the others; none chosen gives
// no condition), the kV range and the bus number range as typed.
struct AssignmentFilter {
    std::vector<long long> areas;
    std::vector<long long> zones;
    std::string kvFrom, kvTo;
    std::string busFrom, busTo;
};
// What the filter controls offer when the dialog opens.
struct AssignmentFilterChoices {
    std::vector<std::pair<long long, std::string>> areas;  // number, shown text
    std::vector<std::pair<long long, std::string>> zones;
    std::vector<std::string> kv;  // distinct BaseKV, ascending
    std::string busMin, busMax;
};

class AssignmentDialog {
public:
    enum class Kind { BusToArea, GeneratorToArea, GeneratorToOwner };
    // Opens the level and fills the lists: members right; left the
    // unassigned elements (LoadAreaID 0; for an owner, units whose
    // Ownership_Gen row has OwnerID 0).
    AssignmentDialog(tq::db::Connection& db, Kind kind, long long targetId);
    ~AssignmentDialog();
    AssignmentDialog(const AssignmentDialog&) = delete;
    AssignmentDialog& operator=(const AssignmentDialog&) = delete;

    TwoListModel lists;

    // The filter lists, kV values and bus range the controls start with.
    AssignmentFilterChoices FilterChoices() const;
    // "Execute Filter": the checks (each shows its message through the
    // prompt), then the left list refilled with the matching elements that
    // are not in the right list. False, the left list unchanged, when a
    // check failed. progress(percent) follows the search: 5 once the query
    // is built, 90 (buses) or 95 (generators) once it has run, 100 at the end.
    bool ExecuteFilter(const AssignmentFilter& filter, Prompt& prompt,
                       const std::function<void(int)>& progress = {});
    // The box a check of the last ExecuteFilter names for the focus
    // ("ComboKVfrm", "txtBusIDto", "txtBusIDfrm"; empty when none).
    std::string focusField;

    // Remembers the clicked row of the left (right) list: the bus dialog's
    // ">" (and "<") needs one.
    void ClickLeft(std::size_t row);
    void ClickRight(std::size_t row);
    // ">": every selected left row, in order; "Please select a bus from the
    // left list first." when no left row was clicked (bus dialog).
    std::string MoveSelectedRight();
    // "<": the mirror image ("Please select a bus from the right list
    // first.").
    std::string MoveSelectedLeft();
    void MoveAllRight();
    void MoveAllLeft();
    // "Reset Filter": the left list emptied, its label counting 0.
    void ResetFilter();

    std::string LeftLabel() const;
    std::string RightLabel() const;

    // Writes and commits; throws (the level stays open) on a database error.
    // progress(done, total) follows the rows of the right list as they are
    // written; total 0 says the writing is over.
    void Ok(const std::function<void(std::size_t done, std::size_t total)>& progress = {});
    // Rolls the level back (nothing when OK already committed).
    void Cancel();
    bool IsOpen() const { return m_open; }

private:
    bool IsBus() const { return m_kind == Kind::BusToArea; }

    tq::db::Connection& m_db;
    Kind m_kind;
    long long m_target;
    int m_depth = 0;
    bool m_open = false;
    bool m_filterReset = false;
    std::string m_leftClicked;
    std::string m_rightClicked;
};

}  // namespace tq::app
