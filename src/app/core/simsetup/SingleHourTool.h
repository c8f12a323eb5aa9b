// The single-hour analytical tool: the chosen hour and trial, the element
// and constraint lists from the hourly result files' directories, the
// shift-factor file's directory and values, and the LMP congestion and flow
// decomposition reports of one hour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/results/GSFLayout.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "app/prompt/Prompt.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

// Hour of the day 1..24 of a clock hour ("12:00" AM is 1, "12:00" PM 13).
int AnalysisHourOfDay(int clock, bool pm);
// (day of year - 1) x 24 + hour of day.
long AnalysisHourOfYear(int month, int day, int year, int clock, bool pm);
// "GSF_<y>-<m>-<d>-<h>.bin" when that file lies in the case folder, else "GSF.bin".
std::string SelectGSFFile(const std::string& casePath, int year, int month, int day, int hourOfDay);
// Record index of an hour in a file with that date header (0-based):
// hours before the day + hours of earlier trials + hour of day - 1. nullopt
// when the day lies outside the header's period.
std::optional<std::int64_t> HourRecordIndex(const results::DateHeader& header, int month, int day, int year,
                                            int hourOfDay, int trial);

// The row and column names of a shift-factor file.
struct GSFDirectory {
    results::gsf::Counts counts;
    std::vector<std::string> rows, columns;
    std::string path;
    std::int64_t stamp = 0, size = 0;  // modification time and size when read
    std::unordered_map<std::string, std::vector<int>> rowIndex;  // trimmed name -> rows, ascending
    std::vector<long> columnBus;  // bus number of each injection-bus column
    // Each record's fields, texts cut at their first NUL: a branch, DC line
    // or phase shifter gives from bus, from name, to bus, to name, circuit;
    // an interface or nomogram its name; a check line its contingency name
    // and then its branch's five; a bus its number, name and base kV; a load
    // area its name and region.
    std::vector<std::vector<std::string>> rowFields, columnFields;

    // Reads the header and directory. False with error set.
    bool Load(const std::string& file, std::string& error);
    // True when this directory was read from that file as it is now.
    bool IsCurrent(const std::string& file) const;
    // 0-based row in [first, last) whose name (trimmed) equals name; -1 when none.
    int FindRow(const std::string& name, std::int64_t first, std::int64_t last) const;
    // Injection-bus column of a bus number; -1 when none.
    int BusColumn(long bus) const;
    // Column in the section [first, last) whose text after ":" equals name.
    int NamedColumn(const std::string& name, std::int64_t first, std::int64_t last) const;
};
// "100_200_1" style names are built with texts cut at their first NUL.
std::string BranchName(std::int32_t from, std::int32_t to, const std::string& circuit);

// The settings of the run the tool reads from SimulationControl.txt.
struct RunSettings {
    bool monteCarlo = false;
    int trials = 1;
    bool saveGeneratorKey = false;
    std::string busFlags, lineFlags, conMonFlags, generatorFlags, areaFlags;
    int emissionTypes = 0, asTypes = 0;
};
// Throws std::runtime_error naming the file when it cannot be read.
RunSettings ReadRunSettings(const std::string& casePath);
// Trial choices "1".."N", then "All" for a Monte Carlo run of several
// trials. An analysis needs one trial: with "All" (trial 0) every report
// section fails with its error message.
std::vector<std::string> TrialChoices(const RunSettings& settings);

// Values per element K and the 1-based position of a variable's flag
// (0 when its flag is off) for a flag string.
struct VariablePosition {
    int values = 0;
    int position = 0;
};
VariablePosition LinePosition(const std::string& flags, int flagCount, int flag);
VariablePosition GeneratorPosition(const RunSettings& s, int flag);
VariablePosition AreaPosition(const RunSettings& s, int flag);

class SingleHourTool {
public:
    SingleHourTool(db::Connection& caseConnection, std::string casePath);

    // Reads SimulationControl.txt; fills the bus and line lists.
    void Open();

    // The chosen hour: the picked date, the clock hour and its half of the
    // day. trial 0 is "All".
    int month = 1, day = 1, year = 2001, clock = 12;
    bool pm = false;
    int trial = 1;
    // The year whose hourly files the lists read: the study start's at
    // opening, then the picked date's year as of the last analysis. Picking
    // another date does not change it.
    int analysisYear = 2001;

    struct Entry {
        std::string text;                 // list item text (bus number, from bus, name)
        std::array<std::string, 3> cols;  // the list's other columns
        std::string line;                 // the drop-down list's one-line text
    };
    // "Bus", "Generator" or "Area"; "Branch", "Contingency", "Interface" or "Nomogram".
    std::string lmpKind = "Bus", flowKind = "Branch";
    std::vector<Entry> lmpList, flowList;
    // Refills a list from the hourly file of its kind for `analysisYear`.
    // Returns the message to show when the file cannot be read ("" otherwise).
    std::string FillLMPList(const std::string& kind);
    std::string FillFlowList(const std::string& kind);

    // The ticks are refused past ten ("Please select ten or less items at a
    // time for LMP congestion analysis." / "... for flow analysis.").
    static std::optional<std::string> CheckTicks(std::size_t ticked, bool lmp);

    // A box the form shows: its text and icon (OK button).
    struct Notice {
        std::string text;
        MsgIcon icon = MsgIcon::None;
    };
    // Writes a report of the ticked entries (positions in the list) to
    // path; the analysis year becomes the picked date's. Messages of
    // sections that failed go to messages, in the order they arose; the
    // report keeps the lines written. False when the report could not be
    // written.
    bool WriteLMPReport(const std::string& path, const std::vector<std::size_t>& ticked,
                        std::vector<Notice>& messages);
    bool WriteFlowReport(const std::string& path, const std::vector<std::size_t>& ticked,
                         std::vector<Notice>& messages);
    // The generator key setting the generator list reads (the result-file
    // check sets it from the case's SimulationControl.txt).
    void UseSaveGeneratorKey(bool on) { m_settings.saveGeneratorKey = on; }

    const GSFDirectory& Directory() const { return m_gsf; }
    const RunSettings& Settings() const { return m_settings; }
    std::string HourlyPath(const std::string& kind) const;

private:
    bool EnsureDirectory(const std::string& file, std::vector<Notice>& messages);
    // The six header lines of a report.
    std::string Heading(const char* title, const char* note1, const char* note2, const char* lead,
                        const std::string& labels, const char* columns, const char* pair, std::size_t entries) const;
    // The shift-factor directory of the chosen hour's file; false when it cannot be read.
    bool PrepareDirectory(std::vector<Notice>& messages);

    db::Connection& m_db;
    std::string m_casePath;
    RunSettings m_settings;
    GSFDirectory m_gsf;
};

}  // namespace tq::app
