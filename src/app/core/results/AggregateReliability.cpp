/*
 * Builds the unserved-load CSV text, one row of reliability indices per aggregate.
 * UnservedLoadFileText regroups the flat cell array by trial for each row and hands it to
 * ReliabilityRow. That asks AggregateLoadProfile for the hourly load, which AddAreaLoadProfile
 * sums area by area from load files found through the database. The daily peak hours of that load
 * and the unserved values together give the row's cells. Failures travel upwards as an error text,
 * so one failed row does not stop the others.
 */
#include "app/core/results/AggregateReliability.h"

#include <stdexcept>

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/CaseFiles.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Days since a fixed origin (for comparing and counting dates).
long DayNumber(int year, int month, int day) {
    long days = 0;
    // Adds the length of each full year since 1900, read as the day number of its December 31.
    // January 1, 1901 thus gives 365 + 1 = 366.
    for (int y = 1900; y < year; ++y) days += GetDayOfYear(12, 31, y);
    return days + GetDayOfYear(month, day, year);
}

// The date of an EEI line from its first token (MMDDYY); false when the
// head holds no date.
bool LineDate(const std::string& line, int century, long& dayNumber) {
    const auto first = line.find_first_not_of(' ');
    // Six characters must follow the leading blanks, so the digit loop below never reads past the
    // end of the line.
    if (first == std::string::npos || line.size() < first + 6) return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const char a = line[first + 2 * i], b = line[first + 2 * i + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        v[i] = (a - '0') * 10 + (b - '0');
    }
    if (v[0] < 1 || v[0] > 12 || v[1] < 1 || v[1] > 31) return false;
    // With century 2000, "010523" gives month 1, day 5 and year 2023. The output is written only
    // here, so a failed call leaves it as it was.
    dayNumber = DayNumber(century + v[2], v[0], v[1]);
    return true;
}

}  // namespace

long ExportPeriod::Hours() const {
    // The + 1 counts the last day too: January 1 to January 2 is 2 days, or 48 hours.
    return (DayNumber(endYear, endMonth, endDay) - DayNumber(startYear, startMonth, startDay) + 1) * 24;
}

bool AddAreaLoadProfile(db::Connection& db, const std::string& casePath, const std::string& areaName,
                        const ExportPeriod& period, std::vector<float>& profile, std::string& error) {
    db::Statement area = db.Prepare("SELECT LoadAreaID FROM LoadArea WHERE LoadAreaName=?1");
    area.BindText(1, areaName);
    if (!area.Step()) {
        error = "Load area '" + areaName + "' is not in table LoadArea.";
        return false;
    }
    const std::int64_t id = area.GetInt64(0);
    db::Statement row = db.Prepare("SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID=?1 AND Year=?2");
    row.BindInt64(1, id);
    // Only the start year picks the load file, so that one file has to cover the whole period.
    row.BindInt64(2, period.startYear);
    if (!row.Step()) {
        error = "Table LoadAreaLoad holds no load file of load area '" + areaName + "' for " +
                std::to_string(period.startYear) + ".";
        return false;
    }
    std::string path;
    if (!ResolveCaseFile(casePath, row.GetText(0), path, error)) return false;
    CaseTextFile file;
    if (!file.Open(path)) {
        error = "Can't open file: " + path;
        return false;
    }
    const long hours = period.Hours();
    // Grows the profile but never shrinks or clears it, because it may already hold the sums of
    // areas added before.
    if (static_cast<long>(profile.size()) < hours) profile.resize(static_cast<std::size_t>(hours), 0.0f);
    const int century = period.startYear / 100 * 100;
    const long first = DayNumber(period.startYear, period.startMonth, period.startDay);
    const long last = DayNumber(period.endYear, period.endMonth, period.endDay);
    std::string line;
    long at = 0;  // values added
    bool started = false;
    try {
        while (at < hours && file.ReadLine(line)) {
            long day = 0;
            if (!LineDate(line, century, day)) {
                // Undated lines ahead of the start date, such as headings, are passed over; once
                // loads are being taken, an undated line is an error.
                if (!started) continue;
                // Called for its exception, which the catch below turns into the error text. If
                // the parser accepts the line, the next statement reports the lacking date
                // instead.
                ParseEEILineChecked(line, path, file.LineNumber());  // reports the malformed line
                error = path + " line " + std::to_string(file.LineNumber()) + ": the line holds no date.";
                return false;
            }
            // Only the first line taken must carry the start date; later lines are used in file
            // order.
            if (!started && day != first) continue;
            started = true;
            if (day > last) break;
            const auto values = ParseEEILineChecked(line, path, file.LineNumber());
            for (float v : values)
                if (at < hours) profile[static_cast<std::size_t>(at++)] += v;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Reached with too few values when the file ends early or a line dated past the end date stops
    // the loop. The values read so far stay added to the profile.
    if (at < hours) {
        error = path + " holds " + std::to_string(at) + " hourly loads of load area '" + areaName + "' from " +
                std::to_string(period.startMonth) + "/" + std::to_string(period.startDay) + "/" +
                std::to_string(period.startYear) + " on; the period needs " + std::to_string(hours) + ".";
        return false;
    }
    return true;
}

bool AggregateLoadProfile(db::Connection& db, const std::string& casePath, int kindCode, const std::string& name,
                          const ExportPeriod& period, std::vector<float>& profile, std::string& error) {
    profile.clear();
    if (kindCode == 1) {
        profile.assign(static_cast<std::size_t>(period.Hours()), 0.0f);
        return AddAreaLoadProfile(db, casePath, name, period, profile, error);
    }
    // Other kinds have no load profile; they succeed with an empty one.
    if (kindCode != 3 && kindCode != 4) return true;
    // Starts from zeros at full length, so a region without areas yields an all-zero profile, not
    // an empty one.
    profile.assign(static_cast<std::size_t>(period.Hours()), 0.0f);
    db::Statement areas = db.Prepare(
        kindCode == 3 ? "SELECT LoadArea.LoadAreaName FROM Region INNER JOIN LoadArea ON Region.RegionID = "
                        "LoadArea.RegionID WHERE Region.RegionName=?1"
                      : "SELECT LoadArea.LoadAreaName FROM Region INNER JOIN LoadArea ON Region.RegionID = "
                        "LoadArea.RegionID WHERE Region.ExternalSys=0");
    if (kindCode == 3) areas.BindText(1, name);
    // The names are collected first, so the area query has been read to its end before the
    // per-area queries run.
    std::vector<std::string> names;
    while (areas.Step()) names.push_back(areas.GetText(0));
    for (const std::string& area : names)
        if (!AddAreaLoadProfile(db, casePath, area, period, profile, error)) return false;
    return true;
}

std::string ReliabilityRow(db::Connection& db, const std::string& casePath, int kindCode, const std::string& name,
                           const ExportPeriod& period, const std::vector<std::vector<float>>& unserved,
                           std::string& error) {
    error.clear();
    std::vector<float> profile;
    try {
        // Callers detect a failed row by the non-empty error, not by the returned text.
        if (!AggregateLoadProfile(db, casePath, kindCode, name, period, profile, error)) return name + ",";
    } catch (const std::exception& e) {
        error = e.what();
        return name + ",";
    }
    return name + "," + mc::ReliabilityCells(mc::ComputeReliabilityIndices(unserved, mc::DailyPeakHours(profile)));
}

std::string UnservedLoadFileText(db::Connection& db, const std::string& casePath, int kindCode,
                                 const std::string& kindName, const ExportPeriod& period,
                                 const std::vector<std::string>& rowNames, const std::vector<float>& cells,
                                 int trials, std::vector<std::string>& errors) {
    errors.clear();
    std::string out = mc::UnservedLoadHeader(kindName, period.startYear, period.startMonth, period.startDay,
                                             period.endYear, period.endMonth, period.endDay);
    const long hours = period.Hours();
    const std::size_t m = rowNames.size(), t = static_cast<std::size_t>(std::max(trials, 0));
    for (std::size_t j = 0; j < m; ++j) {
        // Regroups the row's cells from hour-first order into one hourly series per trial, the
        // shape the index computation takes.
        std::vector<std::vector<float>> unserved(t, std::vector<float>(static_cast<std::size_t>(hours), 0.0f));
        for (long l = 0; l < hours; ++l)
            for (std::size_t i = 0; i < t; ++i) {
                // With 2 trials and 3 rows, hour 1, trial 0, row 2 lies at (1 * 2 + 0) * 3 + 2 =
                // 8. Positions past the end of the cells count as 0.
                const std::size_t at = (static_cast<std::size_t>(l) * t + i) * m + j;
                unserved[i][static_cast<std::size_t>(l)] = at < cells.size() ? cells[at] : 0.0f;
            }
        std::string error;
        out += ReliabilityRow(db, casePath, kindCode, rowNames[j], period, unserved, error) + "\r\n";
        if (!error.empty()) errors.push_back(error);
    }
    return out;
}

}  // namespace tq::app
