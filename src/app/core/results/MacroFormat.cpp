/*
 * Writes report exports as a line-based text of blocks and reads such text back into settings for
 * replay. On the way out, a recorded block becomes a start line, keys each followed by its values,
 * and an end line. On the way in, Read keeps the current key and one AutoSettings, Store files
 * each value line under that key, and the end line hands the settings to the handler and resets
 * them. The start line has to come before the keys, because the block type decides how a file name
 * is resolved. Some settings survive the reset, so a block can depend on the ones before it. A
 * value that cannot be taken ends the reading with its line number and key.
 */
#include "app/core/results/MacroFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/schema/SimulationControlFile.h"

#include "common/OpenForReading.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

// A value the block cannot take; Read adds the line it stands on.
struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes True and False in any case, or a decimal number where anything but zero is true: "-1"
// gives true, "0.0" gives false. Other text throws, so a misspelt flag stops the replay instead of
// counting as false.
bool ParseBool(const std::string& text) {
    const std::string u = ToUpperAscii(TrimCopy(text, " "));
    if (u == "TRUE") return true;
    if (u == "FALSE") return false;
    // A number written in decimals: hexadecimal, "INF" or "NAN" are no Boolean.
    if (!IsNumericText(u)) throw ValueError("\"" + text + "\" is not True or False.");
    return std::strtod(u.c_str(), nullptr) != 0.0;
}

int ParseYear(const std::string& text) {
    const std::string t = TrimCopy(text, " ");
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // The empty test is needed because strtol leaves end at the terminator for an empty text,
    // which would otherwise pass as year 0. A number too large for long comes back as LONG_MAX and
    // fails the 9999 limit.
    if (t.empty() || *end != '\0' || v < 0 || v > 9999) throw ValueError("The year \"" + text + "\" is not a number.");
    return static_cast<int>(v);
}

bool IsDefault(const std::string& v) { return ToUpperAscii(TrimCopy(v, " ")) == "DEFAULT"; }

}  // namespace

// Returns everything to its initial value except the ten settings copied here. A later block that
// leaves out one of these keys takes the value of the block before it, while lists, dates and the
// file name start afresh. A new member is cleared unless it is added to this copy.
void AutoSettings::Reset() {
    AutoSettings fresh;
    fresh.showLimit = showLimit;
    fresh.templateDir = templateDir;
    fresh.exportAllTrials = exportAllTrials;
    fresh.reportingFormat = reportingFormat;
    fresh.simulatedLMP = simulatedLMP;
    fresh.externalLMP = externalLMP;
    fresh.dailyReport = dailyReport;
    fresh.monthlyReport = monthlyReport;
    fresh.quarterlyReport = quarterlyReport;
    fresh.yearlyReport = yearlyReport;
    *this = std::move(fresh);
}

bool AutoSettings::IsAllRow(const std::string& row) {
    // Only the text before the first comma counts. Without a comma find gives npos and substr
    // takes the whole row, so "All" and "all,x" match but "Allen,1" does not.
    return ToUpperAscii(TrimCopy(row.substr(0, row.find(',')), " ")) == "ALL";
}

// The match is exact, including case. Read passes a block to its handler only when its type is
// listed here.
bool IsKnownBlockType(const std::string& type) {
    static const std::set<std::string> known = {"BUS",    "TransmissionLine", "Interface", "Nomogram", "Contingency",
                                                "PAR",    "HVDC",             "Generator", "Area",     "PricingZone",
                                                "Region", "System",           "Owner",     "Summary",  "CRR",
                                                "GSF",    "GenerationBySubtype"};
    return known.count(type) != 0;
}

// Read takes the type up to the first space, so "<Summary Report Start>" still yields "Summary"
// despite the extra word.
std::string BlockStartLine(const std::string& type) {
    return "<" + type + (type == "Summary" ? " Report Start>" : " Start>");
}

std::string BlockEndLine(const std::string& type) {
    return "<" + type + (type == "Summary" ? " Report End>" : " End>");
}

// Both heading lines start with "//", which Read skips, so they never become values. The size test
// keeps a folder that is just "/" from being stripped to nothing.
void MacroWriter::Header(const std::string& caseFolder, const std::string& dateTime) {
    std::string folder = caseFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    Line("//" + folder);
    Line("//" + dateTime);
    Line("");
}

void MacroWriter::Row(const std::vector<std::string>& columns) {
    std::string line = "\t\t";
    // Read deletes all tabs, so "a\t,b" comes back as "a,b"; the tabs only serve the layout.
    for (std::size_t i = 0; i < columns.size(); ++i) line += (i ? "\t," : "") + columns[i];
    Line(line);
}

std::string BlockTypeOf(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return "BUS";
        case ElementKind::Line: return "TransmissionLine";
        case ElementKind::Interface: return "Interface";
        case ElementKind::Nomogram: return "Nomogram";
        case ElementKind::Contingency: return "Contingency";
        case ElementKind::Shifter: return "PAR";
        case ElementKind::DCLine: return "HVDC";
        case ElementKind::Generator: return "Generator";
        case ElementKind::Aggregate: return "Area";
    }
    return {};
}

// These prefixes differ from the block types for some kinds, such as "Cont" against "Contingency"
// and "DCLine" against "HVDC", so the two functions cannot stand in for each other.
std::string PicturePrefix(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return "Bus";
        case ElementKind::Line: return "Line";
        case ElementKind::Interface: return "Interface";
        case ElementKind::Nomogram: return "Nomogram";
        case ElementKind::Contingency: return "Cont";
        case ElementKind::Shifter: return "Shifter";
        case ElementKind::DCLine: return "DCLine";
        case ElementKind::Generator: return "Generator";
        case ElementKind::Aggregate: return "Area";
    }
    return {};
}

// Scans an optional sign, digits and at most one point, and drops the rest: "1500.50 MW" gives
// "1500.5", and "1e3" gives "1" because an exponent is not scanned. Text without a leading number
// gives "0".
std::string LeadingNumberText(const std::string& text) {
    std::string t = TrimCopy(text, " ");
    std::size_t n = 0;
    bool dot = false;
    if (n < t.size() && (t[n] == '-' || t[n] == '+')) ++n;
    while (n < t.size() && (std::isdigit(static_cast<unsigned char>(t[n])) || (t[n] == '.' && !dot))) {
        dot = dot || t[n] == '.';
        ++n;
    }
    const double v = std::strtod(t.substr(0, n).c_str(), nullptr);
    char buf[40];
    // Negative zero compares equal to 0.0 and is replaced, so "-0" prints as "0".
    std::snprintf(buf, sizeof buf, "%.15g", v == 0.0 ? 0.0 : v);
    return buf;
}

void RecordingBlockWriter::Write(const RecordingBlock& b) {
    MacroWriter& w = m_writer;
    // An explicit block type wins over the kind. An aggregate would otherwise always be written as
    // "Area", even when it stands for a region.
    const std::string type = b.blockType.empty() ? BlockTypeOf(b.kind) : b.blockType;
    const bool plot = b.exportKind == "Plot";
    const bool shifter = b.kind == ElementKind::Shifter || b.kind == ElementKind::DCLine;
    const bool generator = b.kind == ElementKind::Generator;
    const bool aggregate = b.kind == ElementKind::Aggregate;
    const bool hasColumn = b.kind == ElementKind::Bus || b.kind == ElementKind::Line || generator;
    // A combined area/region writes its keys without start and end lines.
    const bool framed = type != "CombinedAreaRegion";
    // Read skips lines outside a block, so unframed keys count on replay only between start and
    // end lines written elsewhere.
    if (framed) w.Start(type);
    w.KeyValue("Year", b.year);
    w.KeyValue("MC Trial", b.trial);
    w.KeyValue("Start Date", b.startDate);
    w.KeyValue("End Date", b.endDate);
    if (shifter) w.KeyValue("Export", b.exportKind);
    if (hasColumn && !plot) w.KeyValue("Column", b.hourlyLayout == 0 ? "Element" : "Hour");
    if (plot) {
        if (b.kind != ElementKind::Bus && !generator && !aggregate) w.KeyValue("Show Limit", b.showLimit ? "1" : "0");
        w.Key("Aggregation Option");
        // Any other aggregation code leaves the key without a value. Read then stores nothing, and
        // the setting keeps its initial value.
        if (b.aggregation >= 0 && b.aggregation <= 2)
            w.Value(b.aggregation == 0 ? "No Aggregation" : b.aggregation == 1 ? "Average" : "Sum");
        w.KeyValue("Plot Option", b.duration ? "Duration" : "Chronological");
    }
    if (!shifter) w.KeyValue("Export", b.exportKind);
    // Only the name is written, without its folder. Store puts a name without a slash into the
    // case folder of the replay.
    w.KeyValue("File Name", GetFileName(b.filePath));
    w.Key("Variable");
    for (const std::string& v : b.variables) w.Value(v);
    if (aggregate) w.KeyValue("Export Hourly Value For All Trials", b.allTrials ? "True" : "False");
    w.Key("Item");
    for (const ElementRow& r : b.rows) {
        // A unit is recorded by its name alone.
        std::vector<std::string> columns =
            generator && !r.cells.empty() ? std::vector<std::string>{r.cells[0]} : r.cells;
        if (b.kind == ElementKind::Interface)
            for (std::size_t c : {std::size_t{2}, std::size_t{3}})
                if (c < columns.size()) columns[c] = LeadingNumberText(columns[c]);
        // The plot text always comes last, so a generator row with cells is its name followed by
        // the plot text.
        columns.push_back(r.plot);
        w.Row(columns);
    }
    if (framed) w.End(type);
}

// Any failure, be it an unreadable control file, an absent entry or an invalid date, gives a
// default OleDateTime instead of an exception. Any `which` other than "START" means the end date.
OleDateTime ReadStudyDate(const std::string& caseFolder, const std::string& which) {
    try {
        const auto values =
            schema::ReadSimulationControlFile(caseFolder + "/" + schema::kSimulationControlFileName);
        const auto v = schema::LookupSimulationControlValue(
            values, which == "START" ? "Simulation Start Date" : "Simulation End Date");
        if (!v) return OleDateTime();
        const OleDateTime d = ParseDateText(TrimCopy(*v, " "));
        return d.IsValid() ? d : OleDateTime();
    } catch (const std::exception&) {
        return OleDateTime();
    }
}

// Called once per value line. Scalar keys keep the last value, list keys such as Variable and Item
// append, and an unknown key is ignored without an error.
void MacroReader::Store(AutoSettings& s, const std::string& key, const std::string& raw) {
    std::string value = raw;
    if (key == "Year") {
        if (IsDefault(value)) {
            // Without a study start date: the year of the zero date.
            s.year = ReadStudyDate(m_caseFolder, "START").GetYear();
        } else {
            s.year = ParseYear(value);
        }
    } else if (key == "MC Trial") {
        s.mcTrial = value;
    } else if (key == "Start Date" || key == "End Date") {
        OleDateTime d = IsDefault(value) ? ReadStudyDate(m_caseFolder, key == "Start Date" ? "START" : "END")
                                         : ParseDateText(value);
        // A date written out must be valid, but "Default" may fall back to the default date.
        if (!d.IsValid()) {
            if (!IsDefault(value)) throw ValueError("The date \"" + value + "\" is not a date.");
            d = OleDateTime();
        }
        (key == "Start Date" ? s.startDate : s.endDate) = d;
    } else if (key == "Column") {
        s.column = value;
    } else if (key == "Show Limit") {
        s.showLimit = value;
    } else if (key == "Export") {
        s.exportKind = value;
    } else if (key == "Aggregation Option") {
        s.aggregation = value;
    } else if (key == "Plot Option") {
        s.plotOption = value;
    } else if (key == "File Name") {
        // A name is never cut at a control character: it is refused whole.
        s.outputProblem = HasControlCharacter(value)
                              ? "The file name \"" + ShownFileName(value) + "\" holds a control character."
                              : std::string();
        std::replace(value.begin(), value.end(), '\\', '/');  // older macros
        namespace fs = std::filesystem;
        const bool asWritten = s.blockType == "GenerationBySubtype";
        s.outputPath = asWritten || value.find('/') != std::string::npos ? value : m_caseFolder + "/" + value;
        const fs::path normal = fs::path(s.outputPath).lexically_normal();
        // The comparison works on the path text alone, so the file need not exist. With case
        // folder "/data/c", "/data/c/out.csv" gives "out.csv", while "/tmp/x.csv" gives
        // "../../tmp/x.csv" and counts as outside. An empty result means no relative path could be
        // formed.
        const fs::path folder = (fs::path(m_caseFolder) / "").lexically_normal();
        const fs::path rel = normal.lexically_relative(folder);
        const bool dotDot = value.find("..") != std::string::npos;
        const bool outside = !asWritten && (rel.empty() || rel.native().starts_with(".."));
        // Two dots anywhere in the value set this flag, even for "sub/../x.csv", which normalizes
        // to a path inside the folder. outputOutside is set only when the location is the sole
        // reason.
        s.outputUnsafe = dotDot || outside;
        s.outputOutside = !dotDot && outside;
    } else if (key == "Template Name") {
        std::replace(value.begin(), value.end(), '\\', '/');
        // substr(1) drops the dot but keeps the slash, so "./tpl" becomes the case folder plus
        // "/tpl".
        s.templateDir = value.starts_with("./") ? m_caseFolder + value.substr(1) : value;
    } else if (key == "Variable") {
        s.variables.push_back(value);
    } else if (key == "Item") {
        s.items.push_back(value);
    } else if (key == "Export Hourly Value For All Trials") {
        s.exportAllTrials = ParseBool(value);
    } else if (key == "Reporting Format") {
        s.reportingFormat = value;
    } else if (key == "Tarvolen Simulated") {
        s.simulatedLMP = ParseBool(value);
    } else if (key == "External Imported") {
        s.externalLMP = ParseBool(value);
    } else if (key == "Daily") {
        s.dailyReport = ParseBool(value);
    } else if (key == "Monthly") {
        s.monthlyReport = ParseBool(value);
    } else if (key == "Quarterly") {
        s.quarterlyReport = ParseBool(value);
    } else if (key == "Yearly") {
        s.yearlyReport = ParseBool(value);
    } else if (key == "Constraint Branch") {
        s.constraintBranches.push_back(value);
    } else if (key == "Constraint Interface") {
        s.constraintInterfaces.push_back(value);
    } else if (key == "Constraint Contingency") {
        s.constraintContingencies.push_back(value);
    } else if (key == "Constraint Nomogram") {
        s.constraintNomograms.push_back(value);
    } else if (key == "Injection Bus") {
        s.injectionBuses.push_back(value);
    } else if (key == "Injection DC Line") {
        s.injectionDCLines.push_back(value);
    } else if (key == "Injection Phase Shifter") {
        s.injectionShifters.push_back(value);
    } else if (key == "Injection Area-Level Load") {
        s.injectionAreaLoads.push_back(value);
    }
}

void MacroReader::Read(std::istream& in, const BlockHandler& onBlock) {
    // The block values live as long as the application when the caller
    // keeps them: what the reset leaves carries into the next replay.
    AutoSettings local;
    AutoSettings& s = m_values ? *m_values : local;
    // Also clears what an earlier read left in the caller's values when it stopped on an error or
    // ran out of lines before an end line.
    s.Reset();
    std::string key;
    bool open = false;
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        line.erase(std::remove(line.begin(), line.end(), '\t'), line.end());
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        line = TrimCopy(line, " ");
        if (line.starts_with("//")) continue;
        if (line.find("Start>") != std::string::npos) {
            // Every start line names the type: from the second character to
            // the first space; a line without a space has none. The values
            // read so far stay.
            const bool inside = open;
            const auto blank = line.find(' ');
            s.blockType = blank == std::string::npos ? std::string() : TrimCopy(line.substr(1, blank - 1), " ");
            open = true;
            // Outside a block a start line only opens one.
            if (!inside) continue;
        }
        if (!open) continue;
        if (line.find("End>") != std::string::npos) {
            // The handler must run before the reset, which empties the lists and the path. A block
            // of unknown type is skipped only here: its values have been checked, and its
            // surviving settings still reach later blocks.
            if (IsKnownBlockType(s.blockType)) onBlock(s);
            s.Reset();
            key.clear();
            open = false;
            continue;
        }
        if (line.size() >= 2 && line[0] == '@') {
            // Drops the "@" and the last character, whatever it is: "@Year:" gives "Year".
            key = line.substr(1, line.size() - 2);
            continue;
        }
        // A start line inside an unclosed block is also a value of the
        // current key.
        if (key.empty()) continue;
        if (key == "File Name") s.outputLine = number;
        // Only ValueError is given the line and key. Other exceptions pass through unchanged, and
        // ReadFile does not catch them either.
        try {
            Store(s, key, line);
        } catch (const ValueError& e) {
            throw MacroLineError("Line " + std::to_string(number) + " (@" + key + "): " + e.what());
        }
    }
}

bool MacroReader::ReadFile(const std::string& path, const BlockHandler& onBlock, std::string& error) {
    FileReader in(path);
    if (!in) {
        error = "Can't open the macro file " + path;
        return false;
    }
    try {
        Read(in, onBlock);
    } catch (const MacroLineError& e) {
        error = path + ", " + e.what();
        return false;
    }
    return true;
}

}  // namespace tq::app
