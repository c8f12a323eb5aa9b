/*
 * Combines a source load profile with the one open in the area editor, hour by hour, and writes
 * the result to the area's load file. Load comes first: it fills the grid from an EEI or CSV
 * source, and row titles, cell edits, Ok and SaveToSource then work from what it read. Ok also
 * extends or restarts the history text in LoadAreaLoad, while SaveToSource puts the grid back
 * where it came from. The editor's profile is held by reference and read in Ok, so it must live
 * until then.
 */
#include "app/core/fuels/LoadImport.h"

#include "app/core/fuels/AreaLoadProfile.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/CaseFiles.h"
#include "common/ReplaceFile.h"
#include "common/db/Connection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tq::app {

namespace {

// Drops quotes wherever they stand, then trims blanks. A field of quotes or blanks alone becomes
// empty, which Load reads as 0.
std::string Unquote(std::string field) {
    field.erase(std::remove(field.begin(), field.end(), '"'), field.end());
    const std::size_t a = field.find_first_not_of(' ');
    const std::size_t b = field.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : field.substr(a, b - a + 1);
}

// The heads (first 20 characters) of the first `lines` lines of a file; a
// file with fewer lines is refused, naming it.
std::vector<std::string> LineHeads(const std::string& path, std::size_t lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EEIFormatError("Cannot read '" + path + "'.");
    std::vector<std::string> heads;
    std::string line;
    while (heads.size() < lines && std::getline(in, line)) {
        // The file is read in binary, so the carriage return is still there, and a line shorter
        // than 20 characters would carry it into the head.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        heads.push_back(line.substr(0, 20));
    }
    if (heads.size() < lines)
        throw EEIFormatError("'" + path + "' ends at line " + std::to_string(heads.size()) + ", before its " +
                             std::to_string(lines) + " half-day lines.");
    return heads;
}

}  // namespace

LoadImport::LoadImport(tq::db::Connection& db, Prompt& prompt, long long areaId, int year, std::string combinedPath,
                       std::string sourcePath, const std::vector<float>& editorHours)
    : m_db(db),
      m_prompt(prompt),
      m_areaId(areaId),
      m_year(year),
      m_combined(std::move(combinedPath)),
      m_source(std::move(sourcePath)),
      m_editor(editorHours) {
    // The last three characters decide the format, in upper or lower case; a path with another
    // ending is read as EEI.
    std::string tail = m_source.size() >= 3 ? m_source.substr(m_source.size() - 3) : m_source;
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m_csv = tail == "CSV";
}

void LoadImport::Load() {
    m_dates.clear();
    if (!m_csv) {
        EEIFileContents contents = ReadEEIFile(m_source);
        // The grid holds one year, so a file with section lines is refused, and so is one without
        // a data line.
        if (contents.sectioned || contents.sections.empty())
            throw EEIFormatError("'" + m_source + "' is not a plain EEI file of one year.");
        m_sourceYear = contents.sections.front().year;
        m_grid.Reset(m_sourceYear, std::move(contents.sections.front().hours));
        return;
    }
    std::ifstream in(m_source, std::ios::binary);
    if (!in) throw EEIFormatError("Cannot read '" + m_source + "'.");
    m_sourceYear = m_year;
    const int days = DaysInYear(m_year);
    std::vector<float> hours(24 * static_cast<std::size_t>(days), 0.0f);
    std::string line;
    std::getline(in, line);  // header
    // Starts at 1 to count the header, so that messages give the line's position in the file.
    long number = 1;
    for (int d = 0; d < days; ++d) {
        std::string date;
        for (int h = 0; h < 24; ++h) {
            if (!std::getline(in, line)) {
                m_grid.Reset(m_year, hours);  // the grid keeps what was read
                throw EEIFormatError("'" + m_source + "' ends at line " + std::to_string(number) + ", before the end of " +
                                     std::to_string(m_year) + ".");
            }
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> f;
            std::stringstream s(line);
            std::string field;
            while (std::getline(s, field, ',')) f.push_back(Unquote(field));
            const std::string value = f.size() > 2 ? f[2] : std::string();
            if (!value.empty() && !IsNumericText(value)) {
                // The hours read before the bad line stay in the grid, the later ones are 0, and
                // m_dates stops at the last whole day.
                m_grid.Reset(m_year, hours);
                throw EEIFormatError("'" + m_source + "' line " + std::to_string(number) + ": the value '" + value +
                                     "' is not a number.");
            }
            // Lines are placed by their order alone; the date and hour columns do not steer them.
            // The first line of the second day has d = 1 and h = 0 and goes to index 24. An empty
            // value gives 0.
            hours[static_cast<std::size_t>(d * 24 + h)] = std::strtof(value.c_str(), nullptr);
            if (h == 23) date = f.empty() ? std::string() : f[0];
        }
        m_dates.push_back(date);
    }
    m_grid.Reset(m_year, std::move(hours));
}

std::string LoadImport::RowTitle(int row) const {
    if (!m_csv) {
        CalendarDate date;
        // Rows are half-days and the hour is counted from 1: row 3 asks for hour 37 and is titled
        // day 2, PM.
        DateOfHourOfYear(m_sourceYear, row * 12 + 1, date);
        char buf[48];
        std::snprintf(buf, sizeof buf, "Day: %d (%02d/%02d/%02d)%s", row / 2 + 1, date.GetMonth(), date.GetDay(),
                      m_sourceYear % 100, row % 2 == 0 ? " AM" : " PM");
        return buf;
    }
    // A day whose 24 lines were not all read has no date text, so its parentheses stay empty.
    const std::size_t day = static_cast<std::size_t>(row / 2);
    return "Day: " + std::to_string(row / 2 + 1) + " (" + (day < m_dates.size() ? m_dates[day] : "") + ")" +
           (row % 2 == 0 ? " AM" : " PM");
}

bool LoadImport::EditCell(int row, int column) {
    return m_grid.EditCell(m_prompt, row, column, "Enter new load data below:", "Adding New Load Data Message Box",
                           "Please input numeric value!", "Please input positive value!");
}

bool LoadImport::Ok(ImportOption option, const OleDateTime& now) {
    const auto& source = m_grid.Hours();
    const std::size_t n = 24 * static_cast<std::size_t>(DaysInYear(m_year));
    std::vector<float> combined(n, 0.0f);
    // The edited year sets the length: source hours past it are dropped, and missing hours on
    // either side count as 0. With 500 in the editor and 120 in the source, Add gives 620, Replace
    // 120 and Subtract 380.
    for (std::size_t h = 0; h < n; ++h) {
        const float s = h < source.size() ? source[h] : 0.0f;
        const float e = h < m_editor.size() ? m_editor[h] : 0.0f;
        combined[h] = option == ImportOption::Add ? e + s : option == ImportOption::Replace ? s : e - s;
    }
    try {
        if (m_combined.empty())
            throw std::runtime_error("The load area has no load file for " + std::to_string(m_year) + ".");
        // The combined file keeps the head of each of its lines; a new one
        // takes those of an EEI source, or the calendar of the edited year
        // for a CSV source.
        EEISection out{m_year, combined, -1};
        // One head is needed per half-day: 8760 / 12 = 730 in a year of 365 days.
        if (IsRegularFile(m_combined)) out.heads = LineHeads(m_combined, n / 12);
        else if (!m_csv) out.heads = LineHeads(m_source, n / 12);
        if (out.heads.empty()) WriteEEIYearFile(m_combined, m_year, combined, EEIWidthRule::Always5);
        else WriteEEIHeadedFile(m_combined, out, EEIWidthRule::Always5);
        const char* tag = option == ImportOption::Add ? " ADD" : option == ImportOption::Replace ? " REP" : " SUB";
        const std::string entry = m_source + tag + HistoryStamp(now);
        std::string history;
        // Reached only once the file is written. Add and Subtract append to the stored list,
        // supplying a missing ';' between entries. Replace starts a new list, since the file then
        // holds nothing but this source.
        if (option != ImportOption::Replace) {
            const auto old = m_db.Scalar("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2",
                                         {m_areaId, m_year});
            history = old.IsNull() ? "" : old.AsText();
            if (!history.empty() && history.back() != ';') history += ';';
        }
        history += entry + ";";
        m_db.Execute("UPDATE LoadAreaLoad SET SourceLoadFiles = ?1 WHERE LoadAreaID = ?2 AND Year = ?3",
                     {history, m_areaId, m_year});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

bool LoadImport::SaveToSource() {
    try {
        if (!m_csv) {
            const std::vector<float>& hours = m_grid.Hours();
            EEISection out{m_sourceYear, hours, -1};
            // The heads must be read before the same file is rewritten under them.
            out.heads = LineHeads(m_source, static_cast<std::size_t>(hours.size() / 12));
            WriteEEIHeadedFile(m_source, out, EEIWidthRule::Always5);
        } else {
            // The CSV is rebuilt whole from the grid, 12 lines for each half-day row. Both rows of
            // a day take their date from the row title, so the date text kept by Load passes
            // through ExtractDate.
            std::string out = "\"Date\",\"Hour\",\"Value\"\r\n";
            for (int row = 0; row < m_grid.Rows(); ++row) {
                const std::string date = ExtractDate(RowTitle(row));
                for (int c = 0; c < 12; ++c)
                    out += "\"" + date + "\",\"" + std::to_string(HalfDayGrid::HourOfCell(row, c)) + "\",\"" +
                           m_grid.CellText(row, c) + "\"\r\n";
            }
            WriteOutputFile(m_source, out);
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e));
        return false;
    }
    return true;
}

}  // namespace tq::app
