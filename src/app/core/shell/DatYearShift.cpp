/*
 * Turns each load file of a folder into one for another year by copying whole days, so that
 * weekdays stay aligned. The run confirms with the user, opens the log, gathers the inputs, then
 * reads, checks, shifts and writes them one after another. A file of the wrong year, or one whose
 * output name is already an input, is logged and passed over, while a file with too few lines or
 * an exception ends the run. Outputs written before such an end stay on disk and in the result.
 */
#include "app/core/shell/DatYearShift.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "common/OpenForReading.h"
#include "common/CalendarDate.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tq::app {

namespace {

// 1 Sunday ... 7 Saturday.
int Weekday(int year, int month, int day) { return DayOfWeek(year, month, day) % 7 + 1; }

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

bool IsDatFile(const fs::path& p) {
    std::string ext = p.extension().string();
    // tolower is undefined for a negative char, hence the cast to unsigned char before the call.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dat";
}

// Lower case makes the check against inputs ignore case: "LOAD_2021.DAT" and "Load_2021.dat" count
// as the same file. The folder is left out because inputs and outputs share one.
std::string LowerName(const fs::path& p) {
    std::string s = p.filename().string();
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<float> ShiftYearSeries(const std::vector<float>& base, int baseYear, int newYear) {
    const int db = DaysInYear(baseYear);
    const int dn = DaysInYear(newYear);
    if (static_cast<int>(base.size()) < 24 * db) throw std::invalid_argument("The base series is shorter than its year.");
    const int w1 = Weekday(baseYear, 1, 1);
    const int w2 = Weekday(baseYear, 12, 31);
    // Days to put before 1 January so that the extended series starts on a Sunday. A base year
    // that itself starts on a Sunday gets a full week in front.
    const int p = w1 == 1 ? 7 : w1 - 1;
    // Days to add after 31 December, ending on a Sunday. With p this gives at least 372 days, just
    // what a leap year starting on a Saturday needs (7 + 366 - 1).
    const int a = 8 - w2;
    // Extended series from a Sunday: base day (1-based) of extended day k.
    std::vector<int> extended;
    // The days in front come from early January on the same weekdays. For 2024, starting on a
    // Monday (w1 = 2), p is 1 and the one day is 1 + 8 - 2 = 7, Sunday 7 January.
    for (int k = 1; k <= p; ++k) extended.push_back(k + 8 - w1);
    for (int d = 1; d <= db; ++d) extended.push_back(d);
    // The days behind repeat the last week: db - 6 has the weekday that follows 31 December.
    for (int j = 1; j <= a; ++j) extended.push_back(db - 7 + j);
    const int w3 = Weekday(newYear, 1, 1);
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(24) * dn);
    for (int j = 1; j <= dn; ++j) {
        // Index w3 - 1 is the first day with the new year's starting weekday. From 2024 to 2025,
        // w3 is 4 (Wednesday), so index 3 gives base day 3, Wednesday 3 January 2024.
        const int baseDay = extended.at(static_cast<std::size_t>(w3 + j - 2));
        const auto from = base.begin() + static_cast<std::ptrdiff_t>(24) * (baseDay - 1);
        out.insert(out.end(), from, from + 24);
    }
    return out;
}

std::string ShiftedDatFileName(const std::string& inputName, int baseYear, int newYear) {
    const fs::path p(inputName);
    const std::string stem = p.stem().string();
    const std::string from = std::to_string(baseYear);
    // The last whole occurrence of the base year (not part of a longer number).
    for (std::size_t pos = stem.rfind(from); pos != std::string::npos; pos = pos == 0 ? std::string::npos : stem.rfind(from, pos - 1)) {
        // With base 2020 and new year 2021, "Load_2020_12020" becomes "Load_2021_12020": the last
        // match follows a digit and is passed over. The loop stops at position 0 because pos - 1
        // would wrap round and restart the search from the end.
        const bool before = pos > 0 && std::isdigit(static_cast<unsigned char>(stem[pos - 1]));
        const std::size_t end = pos + from.size();
        const bool after = end < stem.size() && std::isdigit(static_cast<unsigned char>(stem[end]));
        if (!before && !after)
            return stem.substr(0, pos) + std::to_string(newYear) + stem.substr(end) + p.extension().string();
    }
    return stem + "_" + std::to_string(newYear) + p.extension().string();
}

DatShiftResult ShiftDatFiles(Prompt& prompt, const std::string& folder, int baseYear, int newYear,
                             const std::function<void(const std::string&)>& status) {
    DatShiftResult result;
    if (!prompt.Question("To avoid unexpected error, please backup the dat files before you continue. Continue?",
                         MsgIcon::Exclamation))
        return result;
    const auto show = [&status](const char* text) {
        if (status) status(text);
    };
    const int db = DaysInYear(baseYear);
    const std::string logPath = (fs::path(folder) / "DatShift_Log.txt").string();
    FileWriter log;
    std::string logError;
    if (!log.TryOpen(logPath, WriteMode::Truncate, logError)) {
        show("Dat Shifiting finished!");
        prompt.MessageBox(std::string("Create Load Error: ") + logError);
        return result;
    }
    show("Processing Dat File...");

    std::vector<fs::path> inputs;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && IsDatFile(e.path())) inputs.push_back(e.path());
    // Directory order is unspecified; sorting fixes the order of the outputs and of the log.
    std::sort(inputs.begin(), inputs.end());
    // Names of all inputs are collected before the first write, so a target is also checked
    // against files whose turn has not come.
    std::set<std::string> inputNames;
    for (const fs::path& p : inputs) inputNames.insert(LowerName(p));

    const auto skip = [&](const fs::path& p) {
        log << "For '" << p.string() << "', creating new load profile was failed.\r\n";
        result.skipped.push_back(p.string());
    };
    try {
        for (const fs::path& path : inputs) {
            FileReader in(path);
            std::vector<float> series;
            series.reserve(static_cast<std::size_t>(24) * db);
            int lines = 0;
            bool wrongYear = false;
            std::string line;
            // A day takes two data lines, so reading stops at 2 * db, and anything after that is
            // ignored. Blank lines and lines starting with "**" do not count.
            while (lines < 2 * db && std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                const std::string t = Trim(line);
                if (t.empty() || t.rfind("**", 0) == 0) continue;
                // Characters 5 and 6 of the trimmed line are the two-digit year: "010124" gives 24
                // + 2000 = 2024. The size test keeps substr within the text.
                if (t.size() < 6 || std::atoi(t.substr(4, 2).c_str()) + 2000 != baseYear) {
                    wrongYear = true;
                    break;
                }
                const auto values = ParseEEILine(line);
                series.insert(series.end(), values.begin(), values.end());
                ++lines;
            }
            if (wrongYear) {
                prompt.MessageBox("Selected base year doesn't correpond to the selected dat file: " + path.string());
                skip(path);
                continue;
            }
            if (lines < 2 * db)
                throw std::runtime_error("'" + path.string() + "' has " + std::to_string(lines) + " data lines; " +
                                         std::to_string(2 * db) + " expected.");
            const fs::path target = path.parent_path() / ShiftedDatFileName(path.filename().string(), baseYear, newYear);
            if (inputNames.count(LowerName(target))) {
                skip(path);  // never overwrite an input
                continue;
            }
            const std::vector<float> shifted = ShiftYearSeries(series, baseYear, newYear);
            WriteEEIYearFile(target.string(), newYear, shifted, EEIWidthRule::Always5);
            result.written.push_back(target.string());
        }
    } catch (const std::exception& e) {
        show("Dat Shifiting finished!");
        log.close();  // the files are closed before the error is shown
        prompt.MessageBox(std::string("Create Load Error: ") + e.what());
        return result;
    }
    log.close();
    show("Dat Shifiting finished!");
    // Set even when files were skipped; result.skipped tells a partial run from a full one.
    result.ran = true;
    if (!result.skipped.empty()) {
        if (prompt.Question("Load creation was partially completed. Please refer to the following log file.\r\n" +
                                logPath + "\r\nDo you want to open the log file?",
                            MsgIcon::Exclamation))
            OpenInNotepad(logPath);
    } else {
        prompt.MessageBox("Load creation has been completed.", MsgButtons::OK, MsgIcon::Exclamation);
    }
    return result;
}

}  // namespace tq::app
