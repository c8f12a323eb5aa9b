/*
 * Reads a plant's inflow text into an editable grid, writes it back, and cuts hourly values for a
 * span of days. ParseInflowFile fills the cells as text; SetInflowValue and ImportInflowCsv change
 * only those cells, and InflowSaveText and InflowExportText write them out. Values turns the cells
 * into numbers on request, and InflowHours shifts that series to another start date.
 * ReadHourlyInflow does without the grid and dates each line by its own head. Editing calls report
 * a refusal as a message, with an empty string for success.
 */
#include "app/core/hydrothermal/InflowProfile.h"

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"

#include <cmath>
#include <cstdlib>

namespace tq::app::hydro {

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The whole text has to be consumed, so "12x" is refused, as are infinities and NaN. One pair of
// enclosing quotes is dropped first, which lets quoted CSV fields through. out may be written even
// when the result is false, so use it only after true.
bool Number(const std::string& text, double& out) {
    std::string t = Trim(text);
    // The size test keeps a lone quote, which is both front and back, from counting as a pair.
    if (!t.empty() && t.front() == '"' && t.back() == '"' && t.size() >= 2) t = t.substr(1, t.size() - 2);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

}  // namespace

std::string InflowFileName(const std::string& plantName) {
    if (!IsSafeFileNamePart(plantName)) return "";
    return "Inflow_" + plantName + ".dat";
}

// Adds one number per cell, readable or not, so that position h stays hour h of the profile.
std::vector<float> InflowProfile::Values() const {
    std::vector<float> v;
    v.reserve(cells.size() * 12);
    for (const auto& line : cells)
        for (const auto& c : line) {
            double x = 0;
            v.push_back(Number(c, x) ? static_cast<float>(x) : 0.0f);
        }
    return v;
}

std::string InflowProfile::RowLabel(int line) const {
    return FormatDateMDY(firstDate.AddDays(line / 2)) + (line % 2 == 0 ? " (AM)" : " (PM)");
}

// Too many days, no lines or an undated head return without any cells. Later faults return through
// stop with a full grid. complete is set only when every shown line was read.
InflowProfile ParseInflowFile(const std::string& text, const std::string& fileName) {
    InflowProfile p;
    auto lines = SplitLines(text);
    // Two lines a day; a half day rounds to the even neighbour.
    p.numDays = static_cast<int>(std::nearbyint(static_cast<double>(lines.size()) / 2.0));
    if (p.numDays > kMaxInflowDays) {
        p.problem = fileName + " holds " + std::to_string(p.numDays) + " days, more than " +
                    std::to_string(kMaxInflowDays);
        // Zeroed so that NumOfData agrees with the empty grid.
        p.numDays = 0;
        return p;
    }
    if (lines.empty()) {
        p.problem = fileName + " is empty";
        return p;
    }
    const std::string& first = lines[0];
    int month = 0, day = 0, year = 0;
    if (first.size() >= 6) {
        month = std::atoi(first.substr(0, 2).c_str());
        day = std::atoi(first.substr(2, 2).c_str());
        year = std::atoi(first.substr(4, 2).c_str());
        // Two-digit years above 50 belong to the 1900s: 51 is 1951, 50 is 2050.
        year += year > 50 ? 1900 : 2000;
    }
    p.firstDate = OleDateTime(year, month, day);
    if (!p.firstDate.IsValid()) {
        p.problem = fileName + ", line 1: the head holds no MMDDYY date";
        return p;
    }
    // 5 lines round from 2.5 to 2 days, so 4 lines are shown and the fifth goes to extraLines. 3
    // lines round from 1.5 to 2 days, so the fourth is reported missing.
    const size_t shown = static_cast<size_t>(p.numDays) * 2;
    // A reading that stops keeps the grid's whole layout: the values read so
    // far and empty cells (hours of 0) after them.
    const auto stop = [&](const std::string& problem) {
        p.problem = problem;
        // heads and cells must grow together, because InflowSaveText uses one index for both.
        while (p.cells.size() < shown) {
            p.heads.emplace_back();
            p.cells.emplace_back(12);
        }
        return p;
    };
    for (size_t i = 0; i < shown; ++i) {
        if (i >= lines.size()) return stop(fileName + ", line " + std::to_string(i + 1) + " is missing");
        // The head ends at the first colon and the values start after the last, so "a:b:1,2" has
        // the head "a" and the values 1 and 2.
        size_t colon = lines[i].find(':');
        size_t lastColon = lines[i].rfind(':');
        auto fields = SplitFields(lastColon == std::string::npos ? std::string() : lines[i].substr(lastColon + 1));
        // Must be worked out before the resize below, after which there are always twelve fields.
        // Fields past the twelfth are dropped there.
        const bool whole = colon != std::string::npos && fields.size() >= 12;
        p.heads.push_back(colon == std::string::npos ? std::string() : Trim(lines[i].substr(0, colon)));
        if (colon == std::string::npos) fields.clear();
        fields.resize(12);
        // Each value is held and shown as a single-precision number; the
        // reading stops at a value that is none.
        std::vector<std::string> cells(12);
        size_t read = 0;
        for (; read < 12 && read < fields.size(); ++read) {
            double x = 0;
            if (Trim(fields[read]).empty() || !Number(fields[read], x)) break;
            cells[read] = GeneralSingle(static_cast<float>(x));
        }
        // Stored before the checks below, so a faulty line keeps the values read ahead of the
        // fault.
        p.cells.push_back(cells);
        if (!whole) return stop(fileName + ", line " + std::to_string(i + 1) + " holds fewer than twelve values");
        if (read < 12)
            return stop(fileName + ", line " + std::to_string(i + 1) + ": value " + std::to_string(read + 1) + " \"" +
                        Trim(fields[read]) + "\" is not a number");
    }
    // The loop has stopped already if lines were missing, so shown is at most lines.size() here.
    p.extraLines.assign(lines.begin() + static_cast<long>(shown), lines.end());
    p.complete = true;
    return p;
}

// Writes whatever the cells hold, so test complete before calling: after a stopped reading the
// padding would come out as empty fields.
std::string InflowSaveText(const InflowProfile& p) {
    std::string t;
    for (size_t i = 0; i < p.cells.size(); ++i) {
        t += p.heads[i] + ":";
        for (size_t c = 0; c < p.cells[i].size(); ++c) t += (c ? "," : "") + p.cells[i][c];
        t += "\r\n";
    }
    for (const auto& l : p.extraLines) t += l + "\r\n";
    return t;
}

// The hour number runs on through the whole profile, while two lines share a date: the third line
// is day 2, hours 25 to 36.
std::string InflowExportText(const InflowProfile& p) {
    std::string t = "\"Date\",\"Hour\",\"Value\"\r\n";
    int hour = 0;
    for (size_t i = 0; i < p.cells.size(); ++i) {
        std::string date = FormatDateMDY(p.firstDate.AddDays(static_cast<double>(i / 2))) + " ";
        for (const auto& c : p.cells[i])
            t += "\"" + date + "\",\"" + std::to_string(++hour) + "\",\"" + c + "\"\r\n";
    }
    return t;
}

std::string ImportInflowCsv(InflowProfile& p, const std::string& text) {
    // Tests the cells and not NumOfData, since an undated head leaves numDays set with no cells to
    // write to.
    if (p.cells.empty()) return "No inflow profile is loaded.";
    auto lines = SplitLines(text);
    // Fields are strung together across line ends, so a triple may span lines; the values sit at
    // positions 2, 5, 8 and so on.
    std::vector<std::string> values;
    for (size_t i = 1; i < lines.size(); ++i)
        for (auto& f : SplitFields(lines[i])) values.push_back(f);
    std::vector<std::string> hours;
    for (size_t i = 2; i < values.size(); i += 3) {
        double x = 0;
        if (!Number(values[i], x))
            return "Value \"" + values[i] + "\" of hour " + std::to_string(hours.size() + 1) + " is no number.";
        hours.push_back(GeneralSingle(static_cast<float>(x)));
    }
    // Checked before any cell is written, which keeps the indexes below in range and a refused
    // file without effect. A shorter file replaces only the first hours.
    if (static_cast<int>(hours.size()) > p.NumOfData())
        return "The file holds " + std::to_string(hours.size()) + " values, more than the " +
               std::to_string(p.NumOfData()) + " hours of the profile.";
    for (size_t h = 0; h < hours.size(); ++h) p.cells[h / 12][h % 12] = hours[h];
    return "";
}

std::string SetInflowValue(InflowProfile& p, int line, int column, const std::string& typed) {
    double x = 0;
    // A typed answer is a number as it stands, blanks aside: quotes are
    // text.
    if (Trim(typed).find('"') != std::string::npos || !Number(typed, x)) return "Please input numeric value!";
    if (x < 0) return "Please input positive value!";
    // at() throws std::out_of_range for a line or column outside the grid.
    p.cells.at(static_cast<size_t>(line)).at(static_cast<size_t>(column)) = GeneralSingle(static_cast<float>(x));
    return "";
}

std::vector<float> InflowHours(const InflowProfile& p, const OleDateTime& start, int numDays) {
    std::vector<float> all = p.Values();
    std::vector<float> out(static_cast<size_t>(std::max(numDays, 0)) * 24, 0.0f);
    // Negative when start lies before the profile: two days earlier gives -48, so out[48] takes
    // the profile's first hour and the hours before it stay 0.
    long first = static_cast<long>(DaysBetween(p.firstDate, start)) * 24;
    for (size_t h = 0; h < out.size(); ++h) {
        long i = first + static_cast<long>(h);
        if (i >= 0 && i < static_cast<long>(all.size())) out[h] = all[static_cast<size_t>(i)];
    }
    return out;
}

std::vector<float> ReadHourlyInflow(const std::string& text, const OleDateTime& start, const OleDateTime& end,
                                    int numDays) {
    std::vector<float> out;
    // A negative numDays would turn into a huge size without the max.
    const size_t size = static_cast<size_t>(std::max(numDays, 0)) * 24;
    for (const auto& line : SplitLines(text)) {
        if (line.size() < 6) continue;
        int year = std::atoi(line.substr(4, 2).c_str());
        OleDateTime date(year + (year > 50 ? 1900 : 2000), std::atoi(line.substr(0, 2).c_str()),
                         std::atoi(line.substr(2, 2).c_str()));
        if (!date.IsValid()) continue;
        // Ends the reading at the first later date, so the lines have to be in date order.
        if (DaysBetween(end, date) > 0) break;
        if (DaysBetween(start, date) < 0) continue;
        size_t colon = line.rfind(':');
        if (colon == std::string::npos) continue;
        for (const auto& f : SplitFields(line.substr(colon + 1))) {
            double x = 0;
            // An unreadable field still adds a 0, so the values after it keep their hours.
            out.push_back(Number(f, x) ? static_cast<float>(x) : 0.0f);
        }
    }
    // Pads a short result with 0 and cuts a long one.
    out.resize(size, 0.0f);
    return out;
}

}  // namespace tq::app::hydro
