// The bus and generator assignment dialogs: two lists (candidates left,
// members right) inside one transaction level of the case connection that the
// dialog opens; OK writes and commits it, Cancel (or closing the window, or
// destroying the object) rolls it back. A failed OK leaves the level open so
// Cancel still undoes everything since the dialog opened.
#pragma once

#include "app/core/network/TwoListModel.h"

#include <string>

namespace tq::db {
class Connection;
}

namespace tq::app {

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

    // Remembers the clicked row of the left list (the text ">" checks).
    void ClickLeft(std::size_t row);
    // ">": every selected left row, in order; "Please select a bus from the
    // left list first." when no left row was clicked (bus dialog).
    std::string MoveSelectedRight();
    void MoveSelectedLeft();
    void MoveAllRight();
    void MoveAllLeft();
    // "Reset Filter": the left list emptied, its label counting 0.
    void ResetFilter();

    std::string LeftLabel() const;
    std::string RightLabel() const;

    // Writes and commits; throws (the level stays open) on a database error.
    void Ok();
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
};

}  // namespace tq::app
