/*
 * Keeps one load area's hourly load for one year between the database, a load file and an editing
 * grid. Load finds the file's path in LoadAreaLoad and fills the grid; it must run before Save,
 * which needs the path and the values flag that Load sets. Edits raise a changed flag that Exit
 * asks about and a successful Save clears. Failures while saving, exporting or checking an import
 * source end in a message box, while Load and DataSourceMessage let their exceptions reach the
 * caller. The free functions sum the supply capacity of an area's units and build the texts for
 * the CSV export and the import history.
 */
#include "app/core/fuels/AreaLoadProfile.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/CaseFiles.h"
#include "common/ReplaceFile.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tq::app {

// Both searches start at the front, so a ")" standing before the first "(" gives an empty text, as
// a missing bracket does. "Day 5 (01/05/2009)" gives 01/05/2009.
std::string ExtractDate(const std::string& rowTitle) {
    const std::size_t open = rowTitle.find('(');
    const std::size_t close = rowTitle.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return rowTitle.substr(open + 1, close - open - 1);
}

// The loop ends once the position reaches the end of the text, so a closing semicolon adds no
// entry and an empty history gives none. Empty entries in between are kept: "a;;b" gives a, an
// empty text and b.
std::vector<std::string> SplitSourceList(const std::string& history) {
    std::vector<std::string> entries;
    std::size_t pos = 0;
    while (pos < history.size()) {
        const std::size_t semi = history.find(';', pos);
        entries.push_back(history.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
        if (semi == std::string::npos) break;
        pos = semi + 1;
    }
    return entries;
}

std::string ShortTimeText(const OleDateTime& when) {
    // The general form leaves the time out at midnight.
    const std::string general = FormatGeneralDate(when);
    // The general form is taken to start with this same short date and one separator, so the time
    // is whatever follows them. If the two forms wrote the date differently, the cut would fall in
    // the wrong place.
    const std::string date = FormatShortDate(when);
    return general.size() > date.size() ? general.substr(date.size() + 1) : "12:00:00 AM";
}

std::string HistoryStamp(const OleDateTime& when) { return " on " + FormatShortDate(when) + " " + ShortTimeText(when); }

// The result has 24 values a day with 1 January first, so hour h (from 0) of day d (from 1) is at
// (d - 1) * 24 + h. Units are added on top of each other.
std::vector<float> AreaSupplyCapacity(tq::db::Connection& db, long long areaId, int year) {
    const int days = DaysInYear(year);
    std::vector<float> supply(24 * static_cast<std::size_t>(days), 0.0f);
    // The keys are collected first, so this recordset is out of scope before the queries for the
    // single units open theirs.
    std::vector<long long> units;
    {
        tq::db::Recordset rs;
        rs.Open(db, "SELECT GeneratorKey FROM Generator WHERE LoadAreaID = ?1 ORDER BY rowid", {areaId});
        for (; !rs.IsEOF(); rs.MoveNext()) units.push_back(rs.GetLong(0));
    }
    for (long long key : units) {
        tq::db::Recordset rs;
        // Without all three date columns the ordered query could not run. Each row then starts on
        // day 1, and of several rows just the last one read covers the year.
        const bool dated = tq::db::ColumnExists(db, "Year", "IOCurve") && tq::db::ColumnExists(db, "Month", "IOCurve") &&
                           tq::db::ColumnExists(db, "Day", "IOCurve");
        rs.Open(db, dated ? "SELECT * FROM IOCurve WHERE GeneratorKey = ?1 ORDER BY Year, Month, Day"
                          : "SELECT * FROM IOCurve WHERE GeneratorKey = ?1",
                {key});
        struct Row {
            int startDay;
            float capacity;
        };
        std::vector<Row> rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            float cap = 0.0f;
            for (const char* col : {"MinCap", "IncCap2", "IncCap3", "IncCap4", "IncCap5", "IncCap6", "IncCap7"}) {
                if (rs.IsNull(col))
                    throw std::runtime_error("Invalid use of Null: IOCurve of unit " + std::to_string(key) +
                                             " has no " + col + ".");
                cap += static_cast<float>(rs.GetDouble(col));
            }
            // A row counts from 1 January when its year is null or 0, or when its month or day is
            // null.
            int start = 1;
            if (dated && !rs.IsNull("Year") && rs.GetInt("Year") != 0 && !rs.IsNull("Month") && !rs.IsNull("Day")) {
                // Month and day are clamped to the calendar of the requested year, not of the
                // row's own year, so the day index stays inside the array. A row of 29 February
                // counts from 28 February, day 59, in a year without a leap day.
                const int m = std::max(1, std::min(12, rs.GetInt("Month")));
                start = DayOfYear(year, m, std::max(1, std::min(DaysInMonth(year, m), rs.GetInt("Day"))));
            }
            rows.push_back({start, cap});
        }
        // Rows in date order: each counts from its start to the day before the next row's start.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows starting on days 1 and 91 cover days 1 to 90 and 91 to the year's end. When two
            // rows start on the same day, the range of the earlier one is empty and it adds
            // nothing.
            const int last = i + 1 < rows.size() ? rows[i + 1].startDay - 1 : days;
            for (int d = rows[i].startDay; d <= last; ++d)
                for (int h = 0; h < 24; ++h) supply[static_cast<std::size_t>((d - 1) * 24 + h)] += rows[i].capacity;
        }
    }
    return supply;
}

// A grid row is half a day, so a day makes 24 records from two rows that carry the same date. The
// values are the cells' texts, not the float hours.
std::string FormatProfileCsv(const HalfDayGrid& grid) {
    std::string out = "\"Date\",\"Hour\",\"Value\"\r\n";
    for (int row = 0; row < grid.Rows(); ++row) {
        const std::string date = ExtractDate(grid.DayRowTitle(row));
        for (int c = 0; c < 12; ++c)
            out += "\"" + date + "\",\"" + std::to_string(HalfDayGrid::HourOfCell(row, c)) + "\",\"" +
                   grid.CellText(row, c) + "\"\r\n";
    }
    return out;
}

// The connection and the prompt are held by reference, the prompt also inside showFile, so both
// must outlive this object. Nothing is read here; that waits for Load.
AreaLoadProfile::AreaLoadProfile(tq::db::Connection& db, Prompt& prompt, std::string caseFolder, long long areaId,
                                 std::string areaName, int year)
    : showFile([&prompt](const std::string& path) { OpenInExcel(path, prompt); }),
      m_db(db),
      m_prompt(prompt),
      m_caseFolder(std::move(caseFolder)),
      m_areaId(areaId),
      m_areaName(std::move(areaName)),
      m_year(year) {
    // An empty folder stays empty, because a slash added to it would point at the root folder.
    if (!m_caseFolder.empty() && m_caseFolder.back() != '/') m_caseFolder += '/';
}

void AreaLoadProfile::Load() {
    // The grid is zeroed before anything can return or throw, so no values of an earlier load
    // remain.
    m_grid.Reset(m_year, {});
    m_changed = false;
    const auto file = m_db.Scalar("SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2",
                                  {m_areaId, m_year});
    // The query for LoadFile gives null both for a missing row and for a row without a file name.
    // This second one tells the two apart.
    m_hasRow = !m_db.Scalar("SELECT 1 FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2", {m_areaId, m_year})
                    .IsNull();
    m_path.clear();
    m_hasValues = false;
    // The path stays empty here, which makes a later Save return false without a message.
    if (!m_hasRow) return;
    std::string error;
    if (!ResolveCaseFile(m_caseFolder, file.IsNull() ? "" : file.AsText(), m_path, error))
        throw EEIFormatError(error);
    // The path is kept although there is no file. Save then reports an error until MarkCellsFilled
    // says that the cells hold values.
    if (!IsRegularFile(m_path)) return;
    EEIFileContents contents = ReadEEIFile(m_path);
    if (contents.sections.empty()) return;
    // Just the first section is taken; its hours can be moved because the contents are local.
    m_grid.Reset(m_year, std::move(contents.sections.front().hours));
    m_hasValues = true;
}

// The grid asks for the number and checks it with the messages given here. The changed flag is
// raised only when the grid took the value.
bool AreaLoadProfile::EditCell(int row, int column) {
    if (!m_grid.EditCell(m_prompt, row, column, "Enter new load data below:", "Adding New Load Data Message Box",
                         "Please input numeric value!", "Please input positive value!"))
        return false;
    m_changed = true;
    return true;
}

// On failure the changed flag is left as it was, so Exit still asks about pending edits.
bool AreaLoadProfile::Save() {
    if (m_path.empty()) return false;
    try {
        // Without a load file the grid's cells hold no values to write.
        if (!m_hasValues) throw std::runtime_error("Type mismatch: '" + m_path + "' does not exist; there is no load data to save.");
        WriteEEIYearFile(m_path, m_year, m_grid.Hours(), EEIWidthRule::ProfileSave);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e));
        return false;
    }
    m_changed = false;
    m_prompt.MessageBox("Load profile saved!", MsgButtons::OK, MsgIcon::None, "Load Profile Editor");
    return true;
}

void AreaLoadProfile::Exit() {
    if (m_changed && m_prompt.Question("The changed data wasn't saved. Do you want to save them?", MsgIcon::Exclamation,
                                       "Confirm Saved"))
        Save();
}

// Exports the grid as it stands, unsaved edits included, and leaves the changed flag alone.
bool AreaLoadProfile::Export() {
    const auto path = m_prompt.SaveFileDialog("Save As", "*.csv|*.csv", m_caseFolder, "LoadAreaOutput.csv");
    if (!path) return false;
    try {
        WriteOutputFile(*path, FormatProfileCsv(m_grid));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e));
        return false;
    }
    if (showFile) showFile(*path);
    return true;
}

bool AreaLoadProfile::CanAdjust() {
    // The largest hourly load, rounded to a whole number (a half to the even one).
    const auto& hours = m_grid.Hours();
    // An empty range has no largest element to dereference, so it counts as a peak of 0.
    const float peak = hours.empty() ? 0.0f : *std::max_element(hours.begin(), hours.end());
    // A peak of 0.5 rounds to 0 and is refused, while 0.6 rounds to 1 and passes.
    if (std::nearbyint(peak) == 0.0) {
        m_prompt.MessageBox("All load data are zero. You cannot ajdust it until nonzero data is imported.",
                            MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    return true;
}

std::string AreaLoadProfile::DataSourceMessage() {
    // Checked first, because a null history alone would not show whether the row exists.
    if (m_db.Scalar("SELECT 1 FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2", {m_areaId, m_year}).IsNull())
        throw std::runtime_error("LoadAreaLoad has no row for load area " + std::to_string(m_areaId) + " and year " +
                                 std::to_string(m_year) + ".");
    const auto history = m_db.Scalar("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2",
                                     {m_areaId, m_year});
    const std::vector<std::string> entries = SplitSourceList(history.IsNull() ? "" : history.AsText());
    // A lone "N/A" or a lone empty entry also means that nothing was imported. Next to other
    // entries "N/A" is listed like them.
    if (entries.empty() || (entries.size() == 1 && (entries[0] == "N/A" || entries[0].empty())))
        return "No file has ever been imported!\r\n";
    std::string text = "Source load files:\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        text += "(" + std::to_string(i + 1) + ") " + entries[i] + "\r\n";
    return text;
}

// Only chooses and checks the file; the grid, the path and the flags of this profile stay
// untouched.
std::optional<std::string> AreaLoadProfile::ChooseImportSource(std::string& lastFolder) {
    const auto path = m_prompt.OpenFileDialog("Open", "All files(*.*)|*.*",
                                              lastFolder.empty() ? m_caseFolder : lastFolder, "LoadAreaOutput.csv");
    if (!path) {
        m_prompt.MessageBox("Import cancelled!", MsgButtons::OK, MsgIcon::Information);
        return std::nullopt;
    }
    // Set before the checks, so the folder is remembered even when the file is then refused.
    lastFolder = GetParentFolder(*path);
    // The last three characters decide, whatever their case. The cast to unsigned char is needed
    // because toupper is undefined for negative values.
    std::string upper = path->size() >= 3 ? path->substr(path->size() - 3) : *path;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int year = 0;
    try {
        if (upper == "CSV") {
            std::ifstream in(*path, std::ios::binary);
            std::string header, first;
            // The header line is skipped and the year comes from the first field of the first
            // record. A line starting with "01/01/2009","1" loses its quotes and gives 2009.
            std::getline(in, header);
            std::getline(in, first);
            std::string date = first.substr(0, first.find(','));
            date.erase(std::remove(date.begin(), date.end(), '"'), date.end());
            const OleDateTime d = ParseDateText(date);
            if (!d.IsValid()) throw EEIFormatError("'" + *path + "' line 2: '" + date + "' is not a date.");
            year = d.GetYear();
        } else {
            const EEIFileCheck check = CheckEEIFile(*path, m_prompt);
            if (!check.valid) {
                m_prompt.MessageBox("Invalid EEI format.", MsgButtons::OK, MsgIcon::Exclamation);
                return std::nullopt;
            }
            year = check.year;
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e));
        return std::nullopt;
    }
    // Only the length of the year has to agree, not the year itself. A 2009 file is accepted for
    // 2010, as both have 8760 hours, but a 2008 file with 8784 is not.
    if (IsLeapYear(year) != IsLeapYear(m_year)) {
        m_prompt.MessageBox(
            "You selected the wrong load file for the simulating year\n\rplease check if your selected year is leap year!",
            MsgButtons::OK, MsgIcon::Exclamation, "Error Message");
        return std::nullopt;
    }
    return *path;
}

}  // namespace tq::app
