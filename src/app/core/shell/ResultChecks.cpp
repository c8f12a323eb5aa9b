/*
 * Decides from the files in a case folder whether a run's results can be used.
 * SimulationControl.txt is read line by line through ParseControlLine, and the callers pick the
 * names they need and convert the values. The study years and the Monte Carlo flag found there
 * determine which result files must exist on disk. The readers also set SaveGeneratorKey in the
 * shared AppContext, except CheckSnapshotHour, which turns exceptions into a message and a code
 * where the others let them pass to the caller.
 */
#include "app/core/shell/ResultChecks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForReading.h"
#include "common/results/ResultFileLayout.h"

namespace fs = std::filesystem;

namespace tq::app {

namespace {

constexpr const char* kMissingControlFile =
    "'SimulationControl.txt' file is missing. Simulation solution cannot be loaded.Please rerun the case.";

std::string StripCr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

double NumberOf(const ControlLine& line) {
    char* end = nullptr;
    const double v = std::strtod(line.value.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1 yes" gives 1. When it uses none, as
    // with an empty value or "yes", end stays at the start and the value is refused.
    if (end == line.value.c_str())
        throw std::invalid_argument("Type mismatch: " + line.name + " \"" + line.value + "\"");
    return v;
}

int YearOf(const ControlLine& line) {
    OleDateTime d = ParseDateText(line.value);
    if (!d.IsValid()) throw std::invalid_argument("Type mismatch: " + line.name + " \"" + line.value + "\"");
    return d.GetYear();
}

// The table entry of "Hourly<kind>" or "Summary<kind>"; nullptr when none.
const results::ResultFileInfo* FindResultFile(const std::string& name) {
    for (int i = 0; i < results::kResultFileCount; ++i)
        if (name == results::ResultFileInfoAt(i).name) return &results::ResultFileInfoAt(i);
    return nullptr;
}

bool HasCheckedSummary(const std::string& kind) {
    for (const char* k : {"Bus", "Branch", "Contingency", "Generator", "Interface", "Nomogram"})
        if (kind == k) return true;
    return false;
}

// The table's file name is used where the word is listed there. Otherwise the name is built from
// the word: an unlisted "X" for 2030 gives "X_2030.bin", or "X_2030_MonteCarlo.bin" for a Monte
// Carlo run.
std::string FileNameOf(const std::string& word, int year, bool monteCarlo) {
    if (const results::ResultFileInfo* info = FindResultFile(word))
        return results::ResultFileName(info->file, year, monteCarlo);
    return word + "_" + std::to_string(year) + (monteCarlo ? "_MonteCarlo.bin" : ".bin");
}

}  // namespace

// The line "Monte Carlo Simulation" 1 gives that name and the value 1. Only one blank after the
// closing quote is dropped, and the value may be empty. When the quotes are missing, out stays
// unchanged.
bool ParseControlLine(const std::string& raw, ControlLine& out) {
    const std::string line = StripCr(raw);
    if (line.empty() || line[0] != '"') return false;
    const auto close = line.find('"', 1);
    if (close == std::string::npos) return false;
    out.name = line.substr(1, close - 1);
    std::size_t pos = close + 1;
    if (pos < line.size() && line[pos] == ' ') ++pos;
    out.value = line.substr(pos);
    return true;
}

bool IsSimulationSuccessfulIn(const std::string& folder) {
    const fs::path status = fs::path(folder) / "TQStatus.txt";
    std::error_code ec;
    if (!fs::exists(status, ec)) return false;
    if (fs::file_size(status, ec) == 0 || ec) return false;
    FileReader in(status);
    unsigned char bytes[4] = {};
    // A file of one to three bytes passes the size test but cannot hold the integer, so it throws
    // instead of counting as a failed run.
    if (!in.read(reinterpret_cast<char*>(bytes), 4)) throw std::runtime_error("Input past end of file: " + status.string());
    // The integer is stored lowest byte first, so 01 00 00 00 is 1. The top byte is shifted as
    // unsigned because as an int it could reach the sign bit.
    const std::int32_t value = static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                                         (static_cast<std::uint32_t>(bytes[3]) << 24));
    return value == 0 && fs::exists(fs::path(folder) / "SimulationControl.txt", ec);
}

bool IsSimulationSuccessful(const AppContext& context, const std::string& folder) {
    return IsSimulationSuccessfulIn(folder.empty() ? context.CasePath : folder);
}

// Kind "Bus" for 2030 to 2031 gives four names, hourly then summary for 2030 and the same for
// 2031. A start year after the end year gives an empty list.
std::vector<std::string> RequiredResultFiles(const std::string& kind, int startYear, int endYear, bool monteCarlo) {
    std::vector<std::string> files;
    for (int year = startYear; year <= endYear; ++year) {
        files.push_back(FileNameOf("Hourly" + kind, year, monteCarlo));
        if (HasCheckedSummary(kind)) files.push_back(FileNameOf("Summary" + kind, year, monteCarlo));
    }
    return files;
}

bool CheckResultFiles(AppContext& context, const std::string& kind, Prompt& prompt) {
    const fs::path control = fs::path(context.CasePath) / "SimulationControl.txt";
    FileReader in(control);
    if (!in) {
        prompt.MessageBox(kMissingControlFile, MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // Cleared before reading so that a control file without this setting does not keep the value
    // of an earlier case.
    context.SaveGeneratorKey = false;
    bool monteCarlo = false;
    // A file without the study dates asks for the files of year 0, which
    // no run writes.
    int startYear = 0, endYear = 0;
    std::string raw;
    ControlLine line;
    while (std::getline(in, raw)) {
        if (!ParseControlLine(raw, line)) continue;
        // NumberOf and YearOf can throw std::invalid_argument, which leaves this function without
        // a message box. A name that occurs twice takes its last value.
        if (line.name == "Monte Carlo Simulation") monteCarlo = NumberOf(line) != 0;
        else if (line.name == "Simulation Start Date") startYear = YearOf(line);
        else if (line.name == "Simulation End Date") endYear = YearOf(line);
        else if (line.name == "Save Generator Key for Output") context.SaveGeneratorKey = NumberOf(line) != 0;
    }
    for (const std::string& name : RequiredResultFiles(kind, startYear, endYear, monteCarlo)) {
        std::error_code ec;
        // An error while looking for a file counts as a missing file, and the first one missing
        // ends the check, so one message is shown at most.
        if (!fs::exists(fs::path(context.CasePath) / name, ec)) {
            prompt.MessageBox(
                "Simulation binary files are not correct or missing. Please rerun the case or load corresponding "
                "bineary file.",
                MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
    }
    return true;
}

bool ReadSaveGenKeyOption(AppContext& context, const std::string& caseFolder, Prompt& prompt) {
    FileReader in(fs::path(caseFolder) / "SimulationControl.txt");
    if (!in) {
        prompt.MessageBox(kMissingControlFile, MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    context.SaveGeneratorKey = false;
    std::string raw;
    ControlLine line;
    while (std::getline(in, raw))
        if (ParseControlLine(raw, line) && line.name == "Save Generator Key for Output")
            context.SaveGeneratorKey = NumberOf(line) != 0;
    return true;
}

std::array<std::int32_t, 6> ReadResultHeader(std::istream& in) {
    std::array<std::int32_t, 6> header{};
    for (auto& v : header) {
        unsigned char b[4];
        if (!in.read(reinterpret_cast<char*>(b), 4)) throw std::runtime_error("Input past end of file");
        v = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    }
    return header;
}

int CheckSnapshotHour(const AppContext& context, int year, long hourOfYear, Prompt& prompt) {
    try {
        // The hour is turned into its day of the year and then into a date, so the period test
        // below works in whole days.
        const OleDateTime date = ParseDateText(GetDateOfDay(GetDayOfHour(hourOfYear), year));
        const fs::path control = fs::path(context.CasePath) / "SimulationControl.txt";
        FileReader in(control);
        if (!in) throw std::runtime_error("File not found: " + control.string());
        std::string raw;
        ControlLine line;
        while (std::getline(in, raw)) {
            if (!ParseControlLine(raw, line)) continue;
            if (line.name == "Simulation Start Date" || line.name == "Simulation End Date") {
                OleDateTime bound = ParseDateText(line.value);
                if (!bound.IsValid()) throw std::invalid_argument("Type mismatch: \"" + line.value + "\" is not a date");
                // The time of day is cut from the bound, since a start of 1/1/2030 05:00 would
                // otherwise shut out 1/1/2030 itself. Both bound days belong to the period.
                const OleDateTime day(bound.GetYear(), bound.GetMonth(), bound.GetDay());
                if (line.name == "Simulation Start Date" ? date < day : date > day) return 1;
            } else if (line.name == "Hour Var Selection Generator") {
                if (line.value.size() < 13) throw std::invalid_argument("Invalid procedure call: the generator selection is shorter than 13");
                for (int i = 0; i < 13; ++i) {
                    const char c = line.value[static_cast<std::size_t>(i)];
                    if (c < '0' || c > '9') throw std::invalid_argument("Type mismatch: the generator selection holds \"" + std::string(1, c) + "\"");
                    // Positions count from 0, so these are the fifth, ninth and eleventh flags.
                    // The first of them that is 0 ends the check before later characters or lines
                    // are read.
                    if ((i == 4 || i == 8 || i == 10) && c == '0') return 2;
                }
            }
        }
        return 0;
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
        return 3;
    }
}

}  // namespace tq::app
