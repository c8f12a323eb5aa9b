// Output-recording macros (.rec): the one writer and the one reader of the
// format. A block is "<TYPE Start>", key lines "\t@Key:", value lines
// "\t\tvalue" (element rows "\t\tc1\t,c2\t,c3"), and "<TYPE End>", lines
// ending CR LF. The reader turns each block into one AutoSettings value
// and hands it to the replay.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/results/ElementListModel.h"
#include "common/OleDateTime.h"

namespace tq::app {

// The settings of one macro block.
struct AutoSettings {
    std::string blockType;
    int year = 0;
    std::string mcTrial;
    OleDateTime startDate, endDate;  // the zero date when not given
    std::string column;
    std::string showLimit;
    std::string exportKind;
    std::string outputPath;     // resolved "File Name" (GenerationBySubtype: as written)
    bool outputUnsafe = false;  // "File Name" holds ".." or lies outside the case folder
    bool outputOutside = false;  // unsafe only by lying outside the case folder (no "..")
    std::string outputProblem;   // why "File Name" is refused as it stands ("" when it is not)
    long outputLine = 0;         // the macro line of "File Name"
    std::string aggregation;
    std::string plotOption;
    std::string templateDir;
    std::vector<std::string> variables;
    std::vector<std::string> items;
    bool exportAllTrials = false;
    std::string reportingFormat;
    bool simulatedLMP = false, externalLMP = false;
    bool dailyReport = false, monthlyReport = false, quarterlyReport = false, yearlyReport = false;
    std::vector<std::string> constraintBranches, constraintInterfaces, constraintContingencies, constraintNomograms;
    std::vector<std::string> injectionBuses, injectionDCLines, injectionShifters, injectionAreaLoads;

    // The reset between blocks: clears the block's own settings and keeps
    // "Show Limit", "Template Name", the report flags and the formats.
    void Reset();
    // True when an "Item" row stands for all elements ("ALL", any case).
    static bool IsAllRow(const std::string& row);
};

// The block types a replay knows, compared exactly.
bool IsKnownBlockType(const std::string& type);
// "<BUS Start>", "<Summary Report Start>" ...
std::string BlockStartLine(const std::string& type);
std::string BlockEndLine(const std::string& type);

// Writes blocks to a macro stream.
class MacroWriter {
public:
    explicit MacroWriter(std::ostream& out) : m_out(out) {}
    // The recording's header: "//" + case folder, "//" + date and time, an empty line.
    void Header(const std::string& caseFolder, const std::string& dateTime);
    void Start(const std::string& type) { Line(BlockStartLine(type)); }
    void End(const std::string& type) { Line(BlockEndLine(type)); }
    void Key(const std::string& key) { Line("\t@" + key + ":"); }
    void Value(const std::string& value) { Line("\t\t" + value); }
    void KeyValue(const std::string& key, const std::string& value) {
        Key(key);
        Value(value);
    }
    // An element row: the first column, then "\t," + each further column.
    void Row(const std::vector<std::string>& columns);
    void Line(const std::string& text) { m_out << text << "\r\n"; }

private:
    std::ostream& m_out;
};

// The settings of a network-element view that go into its block.
struct RecordingBlock {
    ElementKind kind = ElementKind::Bus;
    std::string year;        // the year box text
    std::string trial;       // the trial box text
    std::string startDate;   // the date boxes, short date text
    std::string endDate;
    std::string exportKind;  // "Plot", "Hourly", "Monthly", "Yearly", "Study"
    std::string filePath;    // picture or export file
    int hourlyLayout = 0;    // 0 elements as columns
    bool showLimit = false;
    int aggregation = 0;     // -1: none chosen
    bool duration = false;
    std::vector<std::string> variables;  // captions of the checked boxes, in box order
    std::vector<ElementRow> rows;        // the selected list, with "Plot"
    std::string blockType;               // aggregates: their KindName ("Area" .. "CombinedAreaRegion")
    bool allTrials = false;              // aggregates: "Export Hourly Value For All Trials"
};
// "BUS", "TransmissionLine", "Interface", "Nomogram", "Contingency", "PAR", "HVDC".
std::string BlockTypeOf(ElementKind kind);
// Picture prefix of a kind: "Bus", "Line", "Interface", "Nomogram", "Cont", "Shifter", "DCLine".
std::string PicturePrefix(ElementKind kind);

// Writes one view's block, keys in the order of its kind.
class RecordingBlockWriter {
public:
    explicit RecordingBlockWriter(std::ostream& out) : m_writer(out) {}
    void Write(const RecordingBlock& block);

private:
    MacroWriter m_writer;
};

// The leading number of a text ("1,234.50" gives "1"), in plain decimal form.
std::string LeadingNumberText(const std::string& text);

// Reads macros. "DEFAULT" years and dates come from the study dates of
// <caseFolder>/SimulationControl.txt.
// A macro line whose value a block cannot take (a year, date or Boolean
// that does not convert); the text names the line.
struct MacroLineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MacroReader {
public:
    // `values`: the block values kept between replays (nullptr: this
    // reading's own).
    explicit MacroReader(std::string caseFolder, AutoSettings* values = nullptr)
        : m_caseFolder(std::move(caseFolder)), m_values(values) {}
    using BlockHandler = std::function<void(const AutoSettings&)>;
    // Calls onBlock at each end of a block of a known type, in file order.
    // Throws MacroLineError at a value that does not convert; the blocks
    // before it have run.
    void Read(std::istream& in, const BlockHandler& onBlock);
    // False with `error` naming a file that cannot be opened, or the file
    // and line of a value that does not convert.
    bool ReadFile(const std::string& path, const BlockHandler& onBlock, std::string& error);

private:
    void Store(AutoSettings& s, const std::string& key, const std::string& value);
    std::string m_caseFolder;
    AutoSettings* m_values = nullptr;
};

// The study start ("START") or end ("END") date of SimulationControl.txt in
// the case folder; the zero date when there is none.
OleDateTime ReadStudyDate(const std::string& caseFolder, const std::string& which);

}  // namespace tq::app
