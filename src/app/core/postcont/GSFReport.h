// The GSF output report: the rows (constraints) and columns (injections) of
// the case's shift-factor file as eight lists, each item flagged for the
// report or not, and the CSV table of the flagged factors.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/core/simsetup/SingleHourTool.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

struct GSFItem {
    std::string key;                // "C<row>" or "I<column>", 1-based in the file
    std::vector<std::string> cols;  // the list's columns before "Report"
    bool report = false;
};

class GSFReport {
public:
    // Lists 0-3: constraints (branch, interface, contingency, nomogram);
    // 4-7: injections (bus, DC line, phase shifter, load area).
    static constexpr int kLists = 8;
    static const char* TabCaption(int list);
    static std::vector<std::string> Headers(int list);  // without "Report"

    std::array<std::vector<GSFItem>, kLists> lists;
    bool constraintsAsRows = false;
    // "Default", then each recorded hour "<y>-<m>-<d>-<h>".
    std::vector<std::string> selections;

    // Reads <case>/GSF.bin into the lists (each sorted by its first column)
    // and the recorded hours. Returns the message to show ("" when read).
    std::string Load(tq::db::Connection& db, const std::string& casePath);
    // The message of a failed load, for the error's description.
    static std::string LoadError(const std::string& description);
    // "  <total> in total , <flagged> reported items."
    std::string StatusLabel(int list) const;
    // The first message that stops a report: no constraint or no injection
    // flagged; "" when a report can be written.
    std::string CheckFlags() const;
    // Writes the CSV of the flagged rows and columns to `path`, reading
    // GSF.bin ("Default") or GSF_<selection>.bin of the case folder. Throws
    // std::runtime_error naming the file when it cannot be read or its
    // counts differ from GSF.bin's. Returns the 256-column warning to show
    // ("" when none). progress(done, of) counts the flagged constraints as
    // their rows are read, then the lines as they are written.
    std::string Write(const std::string& path, const std::string& selection,
                      const std::function<void(std::size_t done, std::size_t of)>& progress = {}) const;
    // The output recording's block for the export name and target path.
    std::string RecordingBlock(const std::string& exportName, const std::string& path) const;
    // The label an item has in the report.
    static std::string Label(int list, const GSFItem& item);

private:
    std::string m_casePath;
    results::gsf::Counts m_counts;
};

}  // namespace tq::app
