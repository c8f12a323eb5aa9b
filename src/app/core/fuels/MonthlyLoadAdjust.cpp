/*
 * Reshapes the hourly load files of the ticked areas, month by month, to the peaks and energies
 * listed in a CSV file. LoadCsv fills `rows` through ParseCsvInto; Adjust then needs `folder`,
 * `year` and the two percentages, pairs an area's peak row with its energy row, reads the area's
 * file into one array of hours, replaces the months in it and writes the file back. A month the
 * adjustment refuses is logged and keeps its hours, while an exception ends the run with the files
 * of earlier areas already rewritten. m_partial gathers both outcomes and picks the closing
 * message.
 */
#include "app/core/fuels/MonthlyLoadAdjust.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/LoadProfileAdjust.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "common/OpenForWriting.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

constexpr const char* kTitle = "Load area monthly peak and energy";

// Blanks are trimmed before the quotes are removed, so blanks inside the quotes survive. The right
// end also drops the carriage return that getline leaves from a CRLF file. Quotes inside the text
// stay as they are.
std::string Field(std::string f) {
    const std::size_t a = f.find_first_not_of(" \t");
    const std::size_t b = f.find_last_not_of(" \t\r");
    f = a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
    return f;
}

// The fields of a record: commas inside a double-quoted field belong to it.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    std::string part;
    bool quoted = false;
    for (char ch : line) {
        // The quote itself stays in the part, for Field to strip once the field is complete:
        // "North, East",MONTHLYPEAK splits into two fields, not three.
        if (ch == '"') quoted = !quoted;
        if (ch == ',' && !quoted) {
            out.push_back(Field(part));
            part.clear();
        } else {
            part += ch;
        }
    }
    // The last field has no comma after it. An empty line therefore gives one empty field, and a
    // trailing comma gives an empty last one.
    out.push_back(Field(part));
    return out;
}

// The year's hours of a load file: its first 2 x days lines, a line that is
// blank counting as one but giving no values; the hours it leaves stay 0.
std::vector<float> ReadYearLines(const std::string& path, int year) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EEIFormatError("Cannot read '" + path + "'.");
    // A day takes two lines of twelve hours: 2020 has 366 days, so 732 lines and 8784 hours.
    const long lines = 2L * DaysInYear(year);
    std::vector<float> hours(12 * static_cast<std::size_t>(lines), 0.0f);
    std::size_t filled = 0;
    std::string line;
    for (long n = 1; n <= lines; ++n) {
        if (!std::getline(in, line))
            throw EEIFormatError("'" + path + "' line " + std::to_string(n) + ": input past end of file (" +
                                 std::to_string(lines) + " lines of " + std::to_string(year) + " expected).");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // n has counted this line but `filled` does not move, so the values of later lines close
        // up and the zeros gather at the end of the year.
        if (TrimBlanks(line).empty()) continue;
        const auto values = ParseEEILineChecked(line, "'" + path + "'", n);
        std::copy(values.begin(), values.end(), hours.begin() + static_cast<std::ptrdiff_t>(filled));
        filled += 12;
    }
    return hours;
}

}  // namespace

MonthlyLoadAdjust::MonthlyLoadAdjust(Prompt& prompt, std::string caseFolder)
    : showLog([](const std::string& path) { OpenInNotepad(path); }), m_prompt(prompt), m_caseFolder(std::move(caseFolder)) {}

// Rounds to two decimals, then puts a comma wherever the number of whole digits still to come is a
// multiple of three: 1234567 gives "1,234,567.00". The sign is set aside first, otherwise -123
// would become "-,123.00".
std::string MonthlyLoadAdjust::FormatValue(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
    const std::string digits = buf[0] == '-' ? buf + 1 : buf;
    const std::size_t whole = digits.find('.');
    std::string out = buf[0] == '-' ? "-" : "";
    for (std::size_t i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out + digits.substr(whole);
}

// An exception from ParseCsvInto drops the records read so far; LoadCsv calls ParseCsvInto itself
// to keep them.
std::vector<MonthlyTargetRow> MonthlyLoadAdjust::ParseCsv(const std::string& text, const std::string& where) {
    std::vector<MonthlyTargetRow> out;
    ParseCsvInto(text, where, out);
    return out;
}

void MonthlyLoadAdjust::ParseCsvInto(const std::string& text, const std::string& where,
                                     std::vector<MonthlyTargetRow>& out) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // heading
    long number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (Field(line).empty()) continue;
        const std::vector<std::string> f = SplitFields(line);
        // Area, type and twelve months; further fields are ignored.
        if (f.size() < 14)
            throw EEIFormatError(where + " line " + std::to_string(number) + ": 14 fields expected, " +
                                 std::to_string(f.size()) + " found.");
        MonthlyTargetRow row;
        row.area = f[0];
        row.type = f[1];
        for (int m = 0; m < 12; ++m) {
            if (!IsNumericText(f[2 + m]))
                throw EEIFormatError(where + " line " + std::to_string(number) + ": the value of month " +
                                     std::to_string(m + 1) + " ('" + f[2 + m] + "') is not a number.");
            // The grid shows the value as "##,##0.00" and the adjustment reads it back from there.
            std::string shown = FormatValue(std::strtof(f[2 + m].c_str(), nullptr));
            // strtof stops at a comma and would read "1,234.57" as 1. With the commas gone, a cell
            // of 1234.567 ends up as 1234.57, the rounded value.
            shown.erase(std::remove(shown.begin(), shown.end(), ','), shown.end());
            row.values[m] = std::strtof(shown.c_str(), nullptr);
        }
        // Reached once the twelve months have parsed, so a bad value leaves no half-filled record
        // in `out`.
        out.push_back(row);
    }
}

// Returns false when no file is picked or the file cannot be read, with the old rows untouched in
// both cases. Once the text is in memory, a bad record shows its message but the result is still
// true, because `rows` has been replaced.
bool MonthlyLoadAdjust::LoadCsv() {
    const auto path = m_prompt.PickFileDialog("", "(*.csv)|*.csv", m_caseFolder, "Areas_Monthly_Peak_Energy");
    if (!path) return false;
    bool opened = false;
    try {
        std::ifstream in(*path, std::ios::binary);
        if (!in) throw EEIFormatError("Cannot read '" + *path + "'.");
        std::ostringstream text;
        text << in.rdbuf();
        // The file is open: the grid keeps its heading only, then takes the
        // records one by one.
        opened = true;
        rows.clear();
        ParseCsvInto(text.str(), "'" + *path + "'", rows);
    } catch (const std::exception& e) {
        m_prompt.MessageBox("System error: " + ErrorDescription(e), MsgButtons::OK, MsgIcon::Information, kTitle);
    }
    return opened;
}

std::string MonthlyLoadAdjust::LogPath() const { return folder + "/LoadDataAdjust_Log.txt"; }

// Returns false when a check or the log file stops it before a load file is touched. After that
// point it returns true, even when an error cuts the run short; Partial then tells whether
// something was logged or failed.
bool MonthlyLoadAdjust::Adjust() {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        m_prompt.MessageBox("Please select load data directory!");
        return false;
    }
    if (rows.empty()) {
        m_prompt.MessageBox("Please load monthly peak and energy data first!");
        return false;
    }
    m_partial = false;
    FileWriter log;
    std::string logError;
    if (!log.TryOpen(LogPath(), WriteMode::Truncate, logError)) {
        m_prompt.MessageBox("System error: " + logError, MsgButtons::OK, MsgIcon::Information, kTitle);
        return false;
    }
    // Writing a line marks the run as partial, so even the note of a retry that worked leads to
    // the log question at the end.
    const auto logLine = [&](const std::string& text) {
        log << text << "\r\n";
        m_partial = true;
    };
    try {
        // From here on, problems are thrown and reach the catch below. A fractional year is
        // rounded: "2020.4" works on the 2020 files.
        if (!IsNumericText(year)) throw std::invalid_argument("the year '" + year + "' is not a number");
        const int y = static_cast<int>(std::nearbyint(std::strtod(year.c_str(), nullptr)));
        if (y < 1 || y > 9999) throw std::invalid_argument("the year '" + year + "' is out of range");
        // The percentages do not scale the targets; they switch the median stage on, and both must
        // be above 0.1 percent for that. With "0" in either, months go straight to the
        // smallest-load stage.
        const bool medianStage = std::strtod(peakPct.c_str(), nullptr) / 100.0 > 0.001 &&
                                 std::strtod(energyPct.c_str(), nullptr) / 100.0 > 0.001;
        // Marks rows already taken, so that the second row of a pair does not reshape the same
        // file again.
        std::vector<bool> handled(rows.size(), false);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].apply || handled[i]) continue;
            handled[i] = true;
            const std::string type = ToUpperAscii(rows[i].type);
            if (type != "MONTHLYPEAK" && type != "MONTHLYENERGY") continue;
            const bool isPeak = type == "MONTHLYPEAK";
            const MonthlyTargetRow* peakRow = isPeak ? &rows[i] : nullptr;
            const MonthlyTargetRow* energyRow = isPeak ? nullptr : &rows[i];
            // Pairs the row with the first later one of the same area and the opposite type. The
            // area must match exactly, the type in either letter case.
            for (std::size_t j = i + 1; j < rows.size(); ++j)
                if (rows[j].area == rows[i].area && ToUpperAscii(rows[j].type) == (isPeak ? "MONTHLYENERGY" : "MONTHLYPEAK")) {
                    (isPeak ? energyRow : peakRow) = &rows[j];
                    handled[j] = true;
                    break;
                }
            const std::string& area = rows[i].area;
            // The area becomes part of a path, so a name that FolderNameProblem objects to, or one
            // with a backslash, is logged and skipped.
            if (!FolderNameProblem(area).empty() || area.find('\\') != std::string::npos) {
                logLine("The area name '" + area + "' cannot name a load file.");
                continue;
            }
            const std::string path = folder + "/Load_" + area + "_" + std::to_string(y) + ".dat";
            if (!std::filesystem::is_regular_file(path, ec)) {
                logLine("File '" + path + "' does not exist. New load profile cannot be created.");
                continue;
            }
            if (!peakRow || !energyRow)
                logLine("For '" + area + "' only monthly " + (peakRow ? "peaks" : "energies") +
                        " are given: each month keeps its load factor.");
            std::vector<float> hours = ReadYearLines(path, y);
            // The targets are read once the load file is: a missing file is
            // only logged, whatever its rows hold.
            for (const MonthlyTargetRow* r : {peakRow, energyRow})
                for (int m = 0; r && m < 12; ++m)
                    if (!r->badText[static_cast<std::size_t>(m)].empty())
                        throw std::invalid_argument("the " + r->type + " value of month " + std::to_string(m + 1) +
                                                    " of '" + area + "' ('" + r->badText[static_cast<std::size_t>(m)] +
                                                    "') is not a number");
            std::size_t first = 0;
            for (int m = 1; m <= 12; ++m) {
                // `first` is the month's offset in the year: in 2020 January takes 744 hours and
                // February 696, so March starts at 1440.
                const std::size_t n = 24 * static_cast<std::size_t>(DaysInMonth(y, m));
                std::vector<float> month(hours.begin() + static_cast<std::ptrdiff_t>(first),
                                         hours.begin() + static_cast<std::ptrdiff_t>(first + n));
                std::vector<float> result = month;
                // The peak starts at 0, so a month without a positive hour counts as peak 0. The
                // energy is summed in double, since adding hundreds of values in float would lose
                // digits.
                float pm = 0;
                double em = 0;
                for (float v : month) {
                    pm = std::max(pm, v);
                    em += v;
                }
                // The ratios below divide by the month's present peak and energy.
                if (pm == 0 || em == 0)
                    throw std::domain_error("Division by zero: '" + path + "' month " + std::to_string(m) + " has a " +
                                            (pm == 0 ? "peak" : "energy") + " of 0");
                float pt = peakRow ? peakRow->values[m - 1] : 0.0f;
                // Energy targets are given in thousands of the unit that the hours sum to.
                double et = energyRow ? energyRow->values[m - 1] * 1000.0 : 0.0;
                // With one target given, the other follows from the month's own load factor. For a
                // month of peak 100 and energy 50000, an energy target of 55 means 55000, so the
                // peak target is 55000 * 100 / 50000 = 110 and both ratios are 1.1.
                if (!peakRow) pt = static_cast<float>(et * pm / em);
                if (!energyRow) et = pt * em / pm;
                const double rp = pt / pm;
                const double re = et / em;
                const std::string prefix = "For '" + area + "' month " + std::to_string(m) +
                                           " using medium load has maximum adjustment with peak adjust = " +
                                           GeneralDouble(rp) + " and energy adjust = ";
                // This stage prepares the starting curve for the smallest-load stage. If it finds
                // none, `result` is still the month as read.
                if (medianStage) {
                    std::vector<float> staged;
                    if (AdjustLoadProfile(month, pt, et, false, staged)) {
                        result = staged;
                    } else {
                        logLine(prefix + GeneralDouble(re) + " was failed.");
                        // g is the energy ratio being tried, starting from the wanted one. With rp
                        // 1.2 and re 1.4 the retries use 1.21, then 1.2095, and so on down; with
                        // re 1.0 they use 1.01, then 1.0195, and so on up. The peak asked for
                        // stays the same.
                        double g = re;
                        for (int tries = 1;; ++tries) {
                            // The energy ratio moves towards the peak ratio: 5 % of the way a retry
                            // when it lies below it, else 95 % of the way at the first retry.
                            g = tries == 1 && rp <= re ? re - 0.95 * (re - rp) : rp - 0.95 * (rp - g);
                            const bool ok = AdjustLoadProfile(month, static_cast<float>(rp * pm), g * em, false, staged);
                            logLine(prefix + GeneralDouble(g) + (ok ? " successed!." : " was failed."));
                            if (ok) {
                                // This curve was asked for with energy g * em, not et; the stage
                                // below still aims at et.
                                result = staged;
                                break;
                            }
                            // With a peak ratio of about 1, a single failed retry is enough to
                            // give up.
                            if (rp > 0.999 && rp < 1.001) break;
                            // The loop has no condition of its own, so this limit ends it when no
                            // ratio on the way to rp works.
                            if (tries >= kMaxRetries) {
                                logLine("For '" + area + "' month " + std::to_string(m) + " the medium load adjustment stopped after " +
                                        std::to_string(kMaxRetries) + " retries.");
                                break;
                            }
                        }
                    }
                }
                std::vector<float> second;
                // Works from the median result towards the full targets. On failure nothing is
                // copied, so the month keeps the hours read from the file even if the median stage
                // had succeeded.
                if (AdjustLoadProfile(result, pt, et, true, second)) {
                    std::copy(second.begin(), second.end(), hours.begin() + static_cast<std::ptrdiff_t>(first));
                } else {
                    logLine("For '" + area + "' month" + std::to_string(m) +
                            " adjustment using lowest load has maximum adjustment was failed.");
                }
                first += n;
            }
            // Overwrites the file just read, once for the whole year, also when some months
            // failed. An exception in a month skips this line and leaves that area's file as it
            // was. A second run starts from the reshaped hours.
            WriteEEIYearFile(path, y, hours, EEIWidthRule::Exchange);
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox("System error: " + ErrorDescription(e), MsgButtons::OK, MsgIcon::Information, kTitle);
        m_partial = true;  // an error never ends as a completed run
    }
    // Closed before the question, so that the viewer finds the finished text on disk.
    log.close();
    if (m_partial) {
        if (m_prompt.Question("Load adjustment was partially completed. Please refer to the following log file.\r\n" +
                                  LogPath() + "\r\nDo you want to open the log file?",
                              MsgIcon::Exclamation) &&
            showLog)
            showLog(LogPath());
    } else {
        m_prompt.MessageBox("Load adjustment is completed.", MsgButtons::OK, MsgIcon::Exclamation);
    }
    return true;
}

}  // namespace tq::app
