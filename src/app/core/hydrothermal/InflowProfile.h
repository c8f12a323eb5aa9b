// A hydro plant's hourly inflow file "Inflow_<plant>.dat": two lines a day
// ("<head>:<12 values>"), the first line's head dating the profile.
#pragma once

#include "common/OleDateTime.h"

#include <string>
#include <vector>

namespace tq::app::hydro {

inline constexpr int kMaxInflowDays = 1365;

// "Inflow_<plant>.dat"; empty when the name cannot name a file of the case
// folder ("/", "\\", "..", control characters).
std::string InflowFileName(const std::string& plantName);

struct InflowProfile {
    bool complete = false;   // every shown line read: Save may write it
    std::string problem;     // why it is not complete
    OleDateTime firstDate;
    int numDays = 0;
    std::vector<std::string> heads;               // per shown line, trimmed
    std::vector<std::vector<std::string>> cells;  // per shown line, 12 texts
    std::vector<std::string> extraLines;          // file lines past the shown days, kept by Save

    int NumOfData() const { return numDays * 24; }
    std::vector<float> Values() const;  // hour order, 0 for an unreadable cell
    // "<m/d/yyyy> (AM)" or " (PM)" of a 0-based line.
    std::string RowLabel(int line) const;
};

InflowProfile ParseInflowFile(const std::string& text, const std::string& fileName);
// The file as Save writes it (heads kept, values as shown, CR LF).
std::string InflowSaveText(const InflowProfile& profile);
// "Date","Hour","Value" and one line per hour.
std::string InflowExportText(const InflowProfile& profile);
// Takes the third field of each triple after line 1 as hour n; "" or why
// the file was refused (profile unchanged).
std::string ImportInflowCsv(InflowProfile& profile, const std::string& text);
// A typed value for one cell: "" when taken, else the message.
std::string SetInflowValue(InflowProfile& profile, int line, int column, const std::string& typed);
// The hourly inflows of numDays days from start (0 past the profile).
std::vector<float> InflowHours(const InflowProfile& profile, const OleDateTime& start, int numDays);

// The hourly inflows of a stage from an inflow file, taking each line by its
// own date: lines within start..end append their twelve values, the first
// line after the end stops; exactly 24 x numDays values (0 where missing).
std::vector<float> ReadHourlyInflow(const std::string& text, const OleDateTime& start, const OleDateTime& end,
                                    int numDays);

}  // namespace tq::app::hydro
