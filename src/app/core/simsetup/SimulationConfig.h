// The simulation configuration of the open case: the SimulationControl rows
// the configuration form shows, completed on loading, decoded into control
// values (by control name: ticks "0"/"1", list indexes, texts), the enabling
// rules and checks as functions of those values, and the save.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/prompt/Prompt.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

using ControlValues = std::map<std::string, std::string>;

// A failed check: its message, icon and the control that gets the focus.
struct ConfigError {
    std::string message;
    MsgIcon icon = MsgIcon::None;
    std::string focus;
};

// Element counts the size estimate reads from the case.
struct SizeCounts {
    double monitoredEmissions = 0, generators = 0, buses = 0, areas = 0;
};

class SimulationConfig {
public:
    // Decodes the controls; writes nothing. A row the save adds when missing
    // shows its default, a loss switch above 1 shows as 1. Throws
    // std::runtime_error "Simulation Control Table is empty." when the table
    // has no rows.
    void Load(db::Connection& caseConnection);

    ControlValues values;
    // Development statuses offered (identifier, text), in list order.
    std::vector<std::pair<long, std::string>> devStatuses;
    // A stored real-time-only market type leaves the day-ahead box disabled.
    bool dayAheadDisabled = false;

    std::string Get(const std::string& control) const;
    bool Ticked(const std::string& control) const { return Get(control) == "1"; }
    void Set(const std::string& control, const std::string& value) { values[control] = value; }

    // Whether a control is enabled under the current values.
    bool Enabled(const std::string& control) const;
    // A change the user made, with its cascade (ramp unticks its two boxes,
    // a summer month resets its day to 1).
    void Change(const std::string& control, const std::string& value);
    // Leaving the line rating multiplier field: a number above 1.0 becomes 1
    // and one below 0.8 becomes 0.8, and the message to show is returned
    // (nullopt when the value stays; a text that is no number is left for
    // the checks of the save). The stored parameter itself allows a wider
    // range; the form keeps what users type within this one.
    std::optional<std::string> ForceLineRatingMultiplier();
    // A click on a stepper: "UpDown1" moves the multiplier by 0.01 within
    // 0.8-1.0, "UpDownLSP1"/"UpDownLSP2" move the bus- and area-level load
    // shedding penalties by 100, never below 0. Others change nothing.
    void Step(const std::string& stepper, bool up);
    // The text of txtAutoOutput for the recording files chosen: each path in
    // double quotes, separated by single blanks.
    static std::string AutoOutputText(const std::vector<std::string>& files);
    // The text of txtPythonScript for the scripts chosen: one file's name
    // alone, several names each followed by a line feed.
    static std::string PythonScriptText(const std::vector<std::string>& files);
    // Days offered in a summer day list (1..n) for its month control.
    static int SummerDays(int month);
    // Development status entry selected for a stored value (-1: none).
    int DevStatusIndex(long stored) const;
    // Caption of the form for the market boxes.
    std::string Caption() const;

    // The checks of the save, in order; nullopt when all pass. caseFolder
    // is where commitment and recording files must lie.
    std::optional<ConfigError> Validate(const std::string& caseFolder) const;
    // Kinds whose result files may pass 2 GB: "' Generator '' Bus '..." or "".
    std::string CheckBinaryFileSizes(const SizeCounts& counts) const;
    SizeCounts ReadSizeCounts(db::Connection& caseConnection) const;
    // Completes the table (CompleteSimulationControl), then encodes every
    // control into its row and stores it. Throws
    // std::runtime_error naming a row that cannot be found.
    void Save(db::Connection& caseConnection) const;
    // Row 17 as it stood when saved and the market type saved in row 16.
    int savedRtStatus = 0;
    int savedMarketType = 0;
};

// Completes the SimulationControl table as the configuration form needs it:
// each missing row of the form's list added with its default, row 57
// removed, loss switches above 1 rewritten "1". The form's save and the
// saves of its setting dialogs call this, so looking at the form writes
// nothing.
void CompleteSimulationControl(db::Connection& caseConnection);

// A date text of the pickers ("m/d/yy" or "m/d/yyyy") as stored: m/d/yyyy.
std::string StoredDateText(const std::string& dateText);
// Expands a two-digit year as the date pickers do (00-29 -> 20xx, else 19xx).
int ExpandYear(int year);

// Stamps DateOfLastSimulation and DateOfLastAccess (today) on the case's row
// in the system database, calls systemStamped, then stamps the row in its
// project database. A missing row leaves that database unchanged.
void StampLastSimulation(db::Connection& systemConnection, long caseId, const std::string& projectDatabase,
                         const std::string& caseName, const std::function<void()>& systemStamped = {});

}  // namespace tq::app
