/*
 * Replaces six days of hourly loads in eleven zone files with a downloaded forecast. The update
 * tries tomorrow's forecast file, then today's, and hands the first one that arrives to the
 * splicing step. That step checks the whole forecast and turns it into two records per zone and
 * day before it reads a zone file. It then writes each new zone file beside the old one and
 * renames them only once all are built. Errors travel as message text, and an empty text means
 * success.
 */
#include "app/core/shell/MarketForecast.h"

#include "app/core/fuels/LoadModule.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/OpenForWriting.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace tq::app {

namespace {

constexpr int kZones = 11;
constexpr int kDays = 6;
constexpr std::uintmax_t kLargestForecast = 1 << 20;  // a six-day file is some 16 kB
const char* const kFormatNotMatch = "Format not match!";

// Expected column titles without their quotes. Column z + 1 belongs to kZoneFiles[z], so the two
// arrays must keep the same order.
const char* const kHeader[12] = {"Time Stamp", "Capitl", "Centrl", "Dunwod", "Genese", "Hud Vl",
                                 "Longil",     "Mhk Vl", "Millwd", "N.Y.C.", "North",  "West"};
const char* const kZoneFiles[kZones] = {"Capital", "Central",  "Dunwoodie", "Genessee", "Hudson Valley", "Long Island",
                                        "Mohawk Valley", "Millwood", "NYCity", "North", "West"};

// Starting with one empty field gives an empty line one field and keeps an empty last field after
// a trailing comma. Quotes have no special meaning here; they stay in the field, and a comma
// inside them would still split.
std::vector<std::string> SplitComma(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',') out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}

struct Stamp {
    int month = 0, day = 0, year = 0, hour = 0;
};

// Takes what lies between the first and the last quote, so a stamp without quotes fails. All five
// numbers must be read, but the minute is not range-checked. The day is only held to 1-31,
// whatever the month.
bool ParseStamp(const std::string& quoted, Stamp& s) {
    const std::size_t a = quoted.find('"'), b = quoted.rfind('"');
    if (a == std::string::npos || b <= a) return false;
    const std::string t = quoted.substr(a + 1, b - a - 1);
    int minute = 0;
    return std::sscanf(t.c_str(), "%d/%d/%d %d:%d", &s.month, &s.day, &s.year, &s.hour, &minute) == 5 &&
           s.month >= 1 && s.month <= 12 && s.day >= 1 && s.day <= 31 && s.hour >= 0 && s.hour <= 23;
}

// Builds the seven characters that start a zone record: month, day, two-digit year and half of the
// day. 5 June 2024, second half, gives "0605242".
std::string Key(int month, int day, int year, int half) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%d", month, day, year % 100, half);
    return buf;
}

// Steps over month and year ends: 28 February 2024 gives the 29th, and 31 December gives 1 January
// of the next year.
CalendarDate NextDay(const CalendarDate& d) {
    if (d.GetDay() < DaysInMonth(d.GetYear(), d.GetMonth())) return {d.GetYear(), d.GetMonth(), d.GetDay() + 1};
    if (d.GetMonth() < 12) return {d.GetYear(), d.GetMonth() + 1, 1};
    return {d.GetYear() + 1, 1, 1};
}

// Binary mode keeps the bytes as they are; one trailing carriage return is dropped, so files with
// either line ending compare alike. Writers must add the line ending back.
std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read '" + p.string() + "'.");
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

}  // namespace

// 5 June 2024 gives "20240605isolf.csv"; the "d" before "isolf" in the format belongs to %02d.
std::string ForecastFileName(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02disolf.csv", year, month, day);
    return buf;
}

std::string ApplyLoadForecast(const std::string& caseFolder, const std::string& forecastFile, int year) {
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing. The size is
    // checked before anything is read into memory.
    const auto size = fs::file_size(forecastFile, ec);
    if (ec || size > kLargestForecast) return "'" + forecastFile + "' is not a forecast file.";
    std::vector<std::string> lines;
    try {
        lines = ReadLines(forecastFile);
    } catch (const std::exception& e) {
        return e.what();
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) return kFormatNotMatch;
    const std::vector<std::string> header = SplitComma(lines[0]);
    for (int i = 0; i < 12; ++i) {
        const std::string f = i < static_cast<int>(header.size()) ? header[i] : "";
        // Drops the first and last character, where the quotes stand, before comparing. The length
        // test comes first because size() - 2 would wrap round for a shorter field.
        if (f.size() < 2 || f.substr(1, f.size() - 2) != kHeader[i]) return kFormatNotMatch;
    }
    // One header and 6 * 24 = 144 hourly lines make 145, which keeps lines[lineNo] below in range.
    if (lines.size() != 1 + kDays * 24)
        return "'" + forecastFile + "' holds " + std::to_string(lines.size() - 1) + " hourly lines; " +
               std::to_string(kDays * 24) + " expected.";

    // records[zone][day][half]: the key and twelve values.
    std::array<std::array<std::array<std::string, 2>, kDays>, kZones> records;
    // First-half keys of the six forecast days, plus one for the day after, which marks where the
    // old records resume.
    std::array<std::string, kDays + 1> key1;
    for (int d = 0; d < kDays; ++d) {
        for (int h = 0; h < 24; ++h) {
            const int lineNo = 1 + d * 24 + h;
            const std::vector<std::string> f = SplitComma(lines[lineNo]);
            Stamp s;
            const std::string where = "'" + forecastFile + "', line " + std::to_string(lineNo + 1);
            if (f.size() < 12 || !ParseStamp(f[0], s)) return where + ": not an hourly forecast line.";
            // Hours must run 0 to 23 in order, because values are appended to the records without
            // their hour.
            if (s.hour != h) return where + ": hour " + std::to_string(s.hour) + " where " + std::to_string(h) + " belongs.";
            if (h == 0) {
                key1[d] = Key(s.month, s.day, s.year, 1);
                for (int z = 0; z < kZones; ++z) {
                    // Thirteen blanks bring the seven-character key to 20 columns; the values
                    // follow from there.
                    records[z][d][0] = key1[d] + std::string(13, ' ');
                    records[z][d][1] = Key(s.month, s.day, s.year, 2) + std::string(13, ' ');
                }
                if (d == kDays - 1) {
                    const CalendarDate next = NextDay(CalendarDate(s.year, s.month, s.day));
                    key1[kDays] = Key(next.GetMonth(), next.GetDay(), next.GetYear(), 1);
                }
            } else if (Key(s.month, s.day, s.year, 1) != key1[d]) {
                // Hours 1 to 23 must carry the date seen at hour 0, so that a record never mixes
                // two days.
                return where + ": a day of other than 24 hours.";
            }
            for (int z = 0; z < kZones; ++z) {
                char* end = nullptr;
                const std::string& v = f[z + 1];
                const double mw = std::strtod(v.c_str(), &end);
                // strtod must use up the whole field, so "12a" is refused, as is an empty field.
                // The upper limit is the largest whole number that fits five columns.
                if (v.empty() || end != v.c_str() + v.size() || mw < 0 || mw > 99999)
                    return where + ": '" + v + "' is no load of " + kZoneFiles[z] + ".";
                // Hours 0 to 11 go to the first record and 12 to 23 to the second, twelve values
                // each.
                records[z][d][h < 12 ? 0 : 1] += FormatEEIValue(mw, 5);
            }
        }
    }

    // Every new zone file is built before any old one is replaced.
    std::vector<std::pair<fs::path, fs::path>> replacements;
    // Deletes the new files built so far. The old zone files are still in place whenever this is
    // called.
    const auto discard = [&] {
        for (const auto& r : replacements) fs::remove(r.second, ec);
    };
    for (int z = 0; z < kZones; ++z) {
        const fs::path zone = fs::path(caseFolder) / ("Load_" + std::string(kZoneFiles[z]) + "_" + std::to_string(year) + ".dat");
        std::vector<std::string> old;
        try {
            old = ReadLines(zone);
        } catch (const std::exception& e) {
            discard();
            return e.what();
        }
        std::size_t first = old.size(), after = old.size();
        for (std::size_t i = 0; i < old.size(); ++i)
            if (first == old.size() && old[i].compare(0, 7, key1[0]) == 0) first = i;
        // Starts at the first forecast day, so a matching key earlier in the file is not taken for
        // the end. For a forecast of 5 to 10 June 2024, the lines from "0605241" up to, but not
        // including, "0611241" are replaced.
        for (std::size_t i = first; i < old.size(); ++i)
            if (old[i].compare(0, 7, key1[kDays]) == 0) {
                after = i;
                break;
            }
        // Both ends must be found; otherwise it would be unknown which old lines to keep.
        if (first == old.size() || after == old.size()) {
            discard();
            return "'" + zone.string() + "' has no records for the forecast days.";
        }
        // The new file lies in the same folder, so the later rename does not have to cross file
        // systems.
        const fs::path fresh = zone.string() + "_";
        FileWriter out;
        std::string openError;
        if (!out.TryOpen(fresh.string(), WriteMode::Truncate, openError)) {
            discard();
            return openError;
        }
        for (std::size_t i = 0; i < first; ++i) out << old[i] << "\r\n";
        for (int d = 0; d < kDays; ++d) out << records[z][d][0] << "\r\n" << records[z][d][1] << "\r\n";
        for (std::size_t i = after; i < old.size(); ++i) out << old[i] << "\r\n";
        out.close();
        // Listed before the stream is tested, so that discard also removes a file whose writing
        // failed.
        replacements.emplace_back(zone, fresh);
        if (!out) {
            discard();
            return "Cannot write '" + fresh.string() + "'.";
        }
    }
    for (const auto& [zone, fresh] : replacements) fs::rename(fresh, zone);
    return {};
}

// The file name is joined straight onto baseUrl, so the address has to end with its slash.
bool UpdateLoadForecast(Prompt& prompt, ForecastDownloader& downloader, const std::string& caseFolder,
                        const std::string& baseUrl, int todayYear, int todayMonth, int todayDay) {
    if (baseUrl.rfind("https://", 0) != 0) {
        prompt.MessageBox("The forecast address must start with https://.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    const CalendarDate tomorrow = NextDay(CalendarDate(todayYear, todayMonth, todayDay));
    std::string file;
    // Tomorrow's file comes first as the newer one; today's is only requested when that download
    // fails.
    for (const CalendarDate& d : {tomorrow, CalendarDate(todayYear, todayMonth, todayDay)}) {
        const std::string name = ForecastFileName(d.GetYear(), d.GetMonth(), d.GetDay());
        const std::string local = (fs::path(caseFolder) / name).string();
        // Only the copy named for the day after today goes first.
        if (d == tomorrow) {
            std::error_code ec;
            fs::remove(local, ec);
        }
        if (downloader.Download(baseUrl + name, local)) {
            file = local;
            break;
        }
    }
    // When neither download succeeds, the result is false and no message is shown from here.
    if (file.empty()) return false;
    // The zone files are chosen by tomorrow's year, whichever forecast file arrived.
    const std::string message = ApplyLoadForecast(caseFolder, file, tomorrow.GetYear());
    if (!message.empty()) {
        // A wrong header is told without an icon; a file that cannot be
        // spliced is a warning.
        prompt.MessageBox(message, MsgButtons::OK, message == kFormatNotMatch ? MsgIcon::None : MsgIcon::Exclamation);
        return false;
    }
    prompt.MessageBox("Data is successfully updated.", MsgButtons::OK, MsgIcon::Information);
    return true;
}

}  // namespace tq::app
