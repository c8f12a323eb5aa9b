// Interfaces: the list ("Interface Monitoring Configuration"), the branch
// assignment, and the monthly and hourly limit schedules. The three dialogs
// hold a transaction level of the case connection from load to OK or Cancel;
// destroying one still open (the window frame) rolls its level back.
#pragma once

#include "app/core/constraints/BranchFilter.h"
#include "app/core/constraints/ContingencyEditor.h"
#include "app/core/shell/KeptValue.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

class InterfaceList {
public:
    // load: read the list at once (Refresh); otherwise it starts empty.
    InterfaceList(tq::db::Connection& db, std::string casePath, bool load = true);

    const std::vector<InterfaceRow>& Rows() const { return m_rows; }
    bool ButtonsEnabled() const { return !m_rows.empty(); }
    const std::string& CurrentName() const { return m_currentName; }
    void SetCurrent(int index);
    int CurrentIndex() const;

    void Refresh();
    // Add: the name, the new monitored row and its year-0 monthly limits (99999
    // and -99999, written at once); the new InterfaceID, nullopt when nothing
    // was added. The caller then opens the monthly schedule and the branch
    // assignment.
    std::optional<long long> Add(Prompt& prompt);
    // Makes the selected row current; "No Interface selected! Please select
    // one first" and nullopt when none; otherwise the InterfaceID.
    std::optional<long long> PickSelected(Prompt& prompt, int index);
    // The Branch Assignment pre-check: "There is no branch availabe for
    // assignment!" when the case has no branch, after pointerBack (the
    // caller's hourglass off).
    bool CanAssignBranches(Prompt& prompt, const std::function<void()>& pointerBack = {});
    // Delete after the question, with its branches, limits, ownership and
    // date-keyed values, in one transaction.
    void Delete(Prompt& prompt, int index);
    void SetMonitored(int index, bool on);
    void SetAllMonitored(bool on);
    // order: the rows' indexes as the list shows them (empty: as loaded);
    // the log names the external interfaces in that order.
    bool Close(Prompt& prompt, const std::vector<int>& order = {});

    std::function<void(const std::string&)> openLog;

private:
    tq::db::Connection& m_db;
    std::string m_casePath;
    std::vector<InterfaceRow> m_rows;
    std::string m_currentName;
};

// Writes the two year-0 monthly rows of a new interface.
void WriteDefaultMonthlyLimits(tq::db::Connection& db, long long interfaceId);

class InterfaceBranchDialog {
public:
    InterfaceBranchDialog(tq::db::Connection& db, long long interfaceId, std::string interfaceName);
    ~InterfaceBranchDialog();
    InterfaceBranchDialog(const InterfaceBranchDialog&) = delete;
    InterfaceBranchDialog& operator=(const InterfaceBranchDialog&) = delete;

    std::string Caption() const;
    BranchChoices choices;
    BranchFilter filter;
    std::vector<BranchListRow> candidates;
    std::vector<BranchListRow> selected;
    std::string penalty = "1000";  // an interface without one shows 1000
    bool commitment = false;
    bool dispatch = false;
    bool defaultDirection = true;  // ChkDirection
    // The description of an error that ended the loading ("" none).
    std::string loadError;

    std::string LeftLabel() const;
    std::string RightLabel() const;
    static std::string DirectionCaption(bool on);

    // "Show Branch": the candidates of the filter (refusals shown).
    void ShowBranch(Prompt& prompt);
    void MoveRight();
    void MoveAllRight();
    void MoveLeft();
    void MoveAllLeft();
    void EditCoefficient(Prompt& prompt, int row);

    // OK: writes the branches and commits, then the penalty and the two
    // flags; a value as loaded is written back as stored. A penalty that is
    // no number is told after the commit and leaves the penalty and flags as
    // stored (false). True when done; `Defined` then tells whether any
    // branch was saved.
    // Stores the selected branches in their shown order (indexes into
    // selected; empty: as held).
    // pointerBack (the caller's hourglass off) runs once the branches are
    // committed, and before the box of an error that stops them.
    bool Ok(Prompt& prompt, const std::vector<int>& shownOrder = {},
            const std::function<void()>& pointerBack = {});
    // Cancel: the question; Yes rolls back (true).
    bool Cancel(Prompt& prompt);
    // The window frame: rolls back.
    void Abandon();
    bool Defined() const { return m_defined; }
    bool IsOpen() const { return m_open; }

private:
    struct KeptBranch {
        KeptValue<bool> direction;
        KeptValue<std::string> coeff;
    };

    bool m_branchesRead = false;
    tq::db::Connection& m_db;
    long long m_id;
    std::string m_name;
    bool m_open = false;
    bool m_defined = false;
    std::map<long long, KeptBranch> m_keptBranches;  // by BranchID
    KeptValue<std::string> m_keptPenalty;
    KeptValue<bool> m_keptCommitment, m_keptDispatch;
};

struct MonthlyLimitRow {
    long long rowid = 0;
    int year = 0;
    std::string mode;
    std::array<double, 12> v{};
};

class MonthlyLimitDialog {
public:
    // creationId: the interface was just created; its year-0 rows are written
    // (outside the level). Otherwise the interface is found by name.
    MonthlyLimitDialog(tq::db::Connection& db, std::string interfaceName, std::optional<long long> creationId,
                       Prompt& prompt);
    ~MonthlyLimitDialog();
    MonthlyLimitDialog(const MonthlyLimitDialog&) = delete;
    MonthlyLimitDialog& operator=(const MonthlyLimitDialog&) = delete;

    std::string Caption() const { return "Limit Schedule for Interface '" + m_name + "'"; }
    const std::vector<MonthlyLimitRow>& Rows() const { return m_rows; }
    // Double click: column -1 the row selector, 0 "Year", 1 "Mode", 2..13 a month.
    void EditCell(Prompt& prompt, int row, int column);
    void Add(Prompt& prompt);
    void Delete(Prompt& prompt, int row);
    void Ok();
    bool Cancel(Prompt& prompt);
    void Abandon();
    bool IsOpen() const { return m_open; }

private:
    void Reload();

    tq::db::Connection& m_db;
    std::string m_name;
    long long m_id = 0;
    std::vector<MonthlyLimitRow> m_rows;
    bool m_open = false;
};

struct HourlyLimitRow {
    long long rowid = 0;
    std::string date;  // m/d/yyyy as shown
    int year = 0, month = 0, day = 0;
    std::string mode;
    std::array<double, 24> h{};
};

class HourlyLimitDialog {
public:
    HourlyLimitDialog(tq::db::Connection& db, std::string interfaceName, Prompt& prompt);
    ~HourlyLimitDialog();
    HourlyLimitDialog(const HourlyLimitDialog&) = delete;
    HourlyLimitDialog& operator=(const HourlyLimitDialog&) = delete;

    std::string Caption() const { return "Hourly Limit Schedule for Interface '" + m_name + "'"; }
    const std::vector<HourlyLimitRow>& Rows() const { return m_rows; }
    void Add(Prompt& prompt);
    // column -1 the row selector, 0 "Date", 1 "Mode", 2..25 Hour1..Hour24.
    void EditCell(Prompt& prompt, int row, int column);
    void Delete(int row);
    void Ok();
    // "Discard all the changes?": Yes rolls back, No commits; both close.
    bool Cancel(Prompt& prompt);
    void Abandon();
    bool IsOpen() const { return m_open; }

private:
    void Reload();
    bool IsDateModeFree(int year, int month, int day, const std::string& mode) const;

    tq::db::Connection& m_db;
    std::string m_name;
    long long m_id = 0;
    std::vector<HourlyLimitRow> m_rows;
    bool m_open = false;
};

}  // namespace tq::app
