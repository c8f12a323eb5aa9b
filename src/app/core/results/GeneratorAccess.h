// Reading the hourly and summary generator files: the directory (name, key
// or bus, unit ID), one hour record per read (the reference price, then
// N x K values) at 64-bit offsets, the average LMP of the summary file,
// the match of directory units to the exported rows, and the value texts
// and file names of the generator hourly export.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/PlotRequest.h"
#include "common/OleDateTime.h"
#include "app/core/results/ResultFileAccess.h"

namespace tq::app {

class TimeOfUse;

class GeneratorFile {
public:
    // Opens an hourly generator file laid out with the K of `vars`. False
    // with `error` naming the file.
    bool Open(const std::string& path, const ExpandedVariables& vars, std::string& error);

    const results::DateHeader& Header() const { return m_file.Header(); }
    std::int64_t Count() const { return m_file.Count(); }
    const std::vector<results::GeneratorDirectoryEntry>& Units() const { return m_file.Directory().generators; }
    const ExpandedVariables& Variables() const { return m_vars; }
    const std::string& Path() const { return m_file.Path(); }

    // Hour record h: its reference price and the N x K values.
    bool ReadRecord(std::int64_t record, float& price, std::vector<float>& values, std::string& error) const;
    // Expanded variable x of unit u (0-based) from a record's values; 0 when
    // the run did not record it.
    float Value(const std::vector<float>& values, std::int64_t unit, int x) const;

private:
    ResultFileAccess m_file;
    ExpandedVariables m_vars;
};

// Average LMP (summary value 1) of every unit of trial t from a summary
// generator file. False with `error` naming the file.
bool ReadAverageLmps(const std::string& path, int trial, std::vector<float>& out, std::string& error);

// A row of the generator lists as the match needs it.
struct GeneratorRowKey {
    std::string unitName;
    long busId = 0;
    std::string unitId;
    long key = 0;  // GeneratorKey (the hidden "Key" column)
};
// For each directory unit the 0-based row it matches, or -1: by key when
// the run saved generator keys; else by name, unit ID and bus (as written,
// only without regard to case),
// or by name alone (`nameOnly`, the export over all trials). The first
// matching row wins. Rows are looked up through a map, once.
std::vector<int> MatchGeneratorRows(const std::vector<results::GeneratorDirectoryEntry>& units,
                                    const std::vector<GeneratorRowKey>& rows, bool savedKeys, bool nameOnly);

// A value of the one-trial export: "0" below 1E-7 in magnitude, else its
// decimal text (up to seven significant digits).
std::string GeneratorExportValue(float value);
// The per-trial file of an all-trials export: "<kind>_MC_All_<label>.csv",
// the label being the caption up to its first "(" (the whole caption when
// it has none), with characters a file name cannot hold made "_".
std::string PerTrialFileName(const std::string& kind, const std::string& caption);
// A name or caption made fit for a file name: "/", "\" and the characters
// no file name can hold become "_".
std::string FileNameText(const std::string& text);
// The aggregate kinds' per-trial file: "<KindName>_MC_All_<label>_<name
// part>.csv", the name part being the automatic output file's name without
// its last four characters ("" in interactive use).
std::string AggregatePerTrialFileName(const std::string& kindName, const std::string& caption,
                                      const std::string& autoOutputPath);

// The one-variable, one-trial generator hourly export: the heading lines,
// then generators as columns ("Date, Hour, TOU" and a name per row, one
// line per hour) or hours as columns ("GenName, BusID" and a date-hour per
// hour, one line per row). values[l * rows + r]: hour l of row r (0 for a
// row the file does not hold).
struct GeneratorExportRow {
    std::string unitName;
    long busId = 0;
};
std::string GeneratorHourlyText(const std::string& caption, int year, const OleDateTime& start,
                                const OleDateTime& end, const std::vector<GeneratorExportRow>& rows,
                                const std::vector<float>& values, long hours, bool generatorsAsColumns,
                                const TimeOfUse& timeOfUse);

// The one-variable export over all R trials of generators (kind
// "Generator") or aggregates (their KindName): the statistics file (heading,
// the ten statistic names and the row names per row, then one line per hour
// of the rows' Mean .. Cnf_Intvl_90% over the trials, "N/A" for a mode or
// interval not found) and the per-trial file (every row's value of every
// trial per hour, each followed by ","). values[(l * trials + t) * rows + r].
// `progress` gets the hours of statistics done of all after every hour.
struct AllTrialsTexts {
    std::string statistics;
    std::string perTrial;
};
AllTrialsTexts AllTrialsHourlyTexts(const std::string& kindName, const std::string& caption, int year, const OleDateTime& start,
                                       const OleDateTime& end, const std::vector<std::string>& rowNames,
                                       const std::vector<float>& values, long hours, int trials, bool withPerTrial,
                                       const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// The captions of the 26 generator variable boxes.
const std::vector<std::string>& GeneratorCaptions();
// The label of expanded variable x: its box caption, "<emission type> Amt"
// or " Cost", or "<AS short name> " + box caption.
std::string GeneratorVariableLabel(const ExpandedVariables& vars, int x, const std::vector<std::string>& emissionNames);

// The several-variable export of one trial: "Date, Hour, TOU, UnitName,
// BusID, UnitID", a label per slot and ", Total Revenue($)" when "Revenue
// ($)" (variable 7) and the AS revenues are among the slots; one line per
// hour and matched unit in directory order. hourValues[l]: the N x K values
// of hour l; match[u] the row of unit u (-1: no line).
struct GeneratorListRow {
    std::string unitName;
    long busId = 0;
    std::string unitId;
};
std::string GeneratorVariablesText(const ExpandedVariables& vars, const std::vector<int>& slots,
                                   const std::vector<std::string>& labels, const std::vector<int>& match,
                                   const std::vector<GeneratorListRow>& rows,
                                   const std::vector<std::vector<float>>& hourValues, const OleDateTime& start,
                                   const TimeOfUse& timeOfUse);

// ---- The generator chart ----
// The refusal of a "Plot" press ("" when it may go on), in the form's
// order: no marked row, dates, no variable, more than 6, several variables
// with two or more rows, trial "All".
std::string GeneratorPlotRefusal(int marked, bool startAfterEnd, int variables, int selectedRows, bool allTrials);
// For each directory unit its 0-based place among the plotted rows, or -1:
// by key (savedKeys; keys[i] of plotted row i) or by upper-cased name.
std::vector<int> MatchPlottedUnits(const std::vector<results::GeneratorDirectoryEntry>& units,
                                   const std::vector<std::string>& names, const std::vector<long>& keys,
                                   bool savedKeys);
// Reads `hours` records from `first`: reference[l] the leading value as
// read; with one slot cells[l * P + p] of each plotted unit p, with several
// cells[l * C + i] of the one plotted unit; curve values rounded to 2
// decimals. False with `error` naming the file. `progress` gets the hours
// read of all after every hour.
bool ReadGeneratorCurves(const GeneratorFile& file, const std::vector<int>& match, int plotted,
                         const std::vector<int>& slots, std::int64_t first, long hours, std::vector<float>& reference,
                         std::vector<float>& cells, std::string& error,
                         const std::function<void(std::int64_t, std::int64_t)>& progress = {});
// One variable of the plotted units (aggregation 0 each, 1 "Average of
// Unit '...'", 2 "Sum of Unit '...'"); with `decoupleLmp` (one unit, LMP)
// the "Reference" price and "Congest Cost" = LMP - reference. Bars for
// variables 9, 10 and 11.
PlotRequest GeneratorOneVariableRequest(const std::string& caption, int variable, int aggregation,
                                        const std::vector<std::string>& names, const std::vector<float>& cells,
                                        const std::vector<float>& reference, bool decoupleLmp, long hours,
                                        const std::string& dateStart, const std::string& dateEnd, bool duration);

}  // namespace tq::app
