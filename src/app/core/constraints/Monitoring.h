// Monitoring dialogs: losses of areas and regions (LossInterface rows, written
// at once), the monitored lines (Branch.LineFlowMonitored) and the bus
// clearing price tags (Bus.ClearingPriceMonitored); the last two inside one
// transaction level from load to OK or Cancel.
#pragma once

#include "app/core/constraints/BranchFilter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct LossRow {
    std::string name;    // area or region name
    std::string type;    // "Area" or "Region"
    std::string region;  // the area's region; a region's own name
    bool monitored = false;
};

class LossMonitoring {
public:
    // Lists every area with a region and every region; a missing
    // "<name>_Area" / "<name>_Region" row shows unticked and is added by
    // SetMonitored. An error while listing leaves the rows as far as they
    // were filled and its description in loadError.
    explicit LossMonitoring(tq::db::Connection& db);
    std::vector<LossRow> rows;
    std::string loadError;
    void SetMonitored(int index, bool on);
    void SetAllMonitored(bool on);

private:
    void Load();

    tq::db::Connection& m_db;
};

class LineMonitoring {
public:
    explicit LineMonitoring(tq::db::Connection& db);
    ~LineMonitoring();
    LineMonitoring(const LineMonitoring&) = delete;
    LineMonitoring& operator=(const LineMonitoring&) = delete;

    BranchChoices choices;
    BranchFilter filter;
    std::vector<BranchListRow> candidates;
    std::vector<BranchListRow> selection;

    // Lists the candidates of the filter; a refused tie choice is told
    // before pointerOn runs (the caller's hourglass while the list is read
    // and shown), and pointerOff runs before an error is shown.
    void ShowList(Prompt& prompt, const std::function<void()>& pointerOn = {},
                  const std::function<void()>& pointerOff = {});
    // listOrder: the list's row indexes in the order it shows them (empty:
    // the rows' own order).
    // ">": the first selected candidate not yet monitored; one per press.
    void MoveFirstRight(const std::vector<int>& listOrder = {});
    // ">>": from the last candidate shown to the first.
    void MoveAllRight(const std::vector<int>& listOrder = {});
    // "<": drops the first selected monitored branch (it does not return).
    void RemoveFirst(const std::vector<int>& listOrder = {});
    void RemoveAll();
    // Clears the flag of every branch, sets it for each branch of the list
    // and commits.
    // pointerBack runs before an error is shown (the caller's hourglass).
    bool Ok(Prompt& prompt, const std::function<void()>& pointerBack = {});
    // Asks first; true when the dialog closes (rolled back).
    bool Cancel(Prompt& prompt);
    void Abandon();
    bool IsOpen() const { return m_open; }

private:
    tq::db::Connection& m_db;
    bool m_open = false;
};

struct PriceTagRow {
    long long busId = 0;
    std::string name, kv;
    bool monitored = false;
};

inline const std::vector<std::string>& BusSelectionMethods() {
    static const std::vector<std::string> names{"All buses", "By Load Area", "By Region", "By Voltage"};
    return names;
}

class BusPriceTags {
public:
    // Reads the choice lists (progress(step) after each of the three), then
    // opens the level and lists all buses (a failure of that list told
    // through prompt when one is given).
    explicit BusPriceTags(tq::db::Connection& db, const std::function<void(int)>& progress = {},
                          Prompt* prompt = nullptr);
    ~BusPriceTags();
    BusPriceTags(const BusPriceTags&) = delete;
    BusPriceTags& operator=(const BusPriceTags&) = delete;

    std::vector<std::string> areas, regions, kvs;
    int method = 0;
    std::vector<std::string> selectedAreas;
    std::string region, fromKV, toKV;
    bool monitor = false;  // ChkMonitor
    bool applyEnabled = false;
    std::vector<PriceTagRow> rows;

    void ChooseMethod(int m);
    void ShowList(Prompt& prompt);
    void SetFlag(int row, bool on);
    // A flag typed into the grid: a number (0 false, any other true) or
    // True/False, Yes/No, On/Off in any case. False, and nothing written,
    // for any other text.
    bool SetFlagText(int row, const std::string& text);
    void Apply();
    // Commits; a failed commit throws and leaves the dialog open (IsOpen).
    void Ok();
    // Asks first; true when the dialog closes (rolled back).
    bool Cancel(Prompt& prompt);
    void Abandon();
    bool IsOpen() const { return m_open; }

private:
    tq::db::Connection& m_db;
    bool m_open = false;
    int m_level = 0;  // the depth of the dialog's level
};

}  // namespace tq::app
