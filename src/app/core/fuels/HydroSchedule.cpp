/*
 * Loads, edits, saves, imports and exports the hourly values of one hydro curve over a leap year.
 * TableMode decides where Load reads and WriteBack writes: rows of HydroFixedSchedule, or an EEI
 * text file in the case folder. In between the values live in m_grid, which every operation
 * shares. Import replaces the grid and supplies its own day titles in m_importDates, and nothing
 * is stored until Save. m_changed follows cell edits and decides whether Exit offers to save.
 */
#include "app/core/fuels/HydroSchedule.h"

#include "app/core/fuels/AreaLoadProfile.h"
#include "app/core/fuels/LoadImport.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/CaseFiles.h"
#include "common/ReplaceFile.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tq::app {

namespace {

constexpr int kYear = 2008;  // the leap-year calendar of every schedule

}  // namespace

HydroSchedule::HydroSchedule(tq::db::Connection& db, Prompt& prompt, std::string caseFolder, long long curveId,
                             std::string curveName)
    : showFile([&prompt](const std::string& path) { OpenInExcel(path, prompt); }),
      m_db(db),
      m_prompt(prompt),
      m_caseFolder(std::move(caseFolder)),
      m_curveId(curveId),
      m_curveName(std::move(curveName)) {
    // An empty folder is left alone, since adding the slash would turn it into the root folder.
    if (!m_caseFolder.empty() && m_caseFolder.back() != '/') m_caseFolder += '/';
}

void HydroSchedule::Load() {
    // The grid is sized and zeroed before anything is read, so a missing curve or file leaves a
    // usable year of zeros.
    m_grid.Reset(kYear, {});
    m_changed = false;
    m_importDates.clear();
    const auto file = m_db.Scalar("SELECT CurveFile FROM HydroCurve WHERE CurveID = ?1", {m_curveId});
    // The first query is null both for a missing curve and for a curve with no file name; this one
    // tells them apart, and only a missing curve ends the load here.
    if (m_db.Scalar("SELECT 1 FROM HydroCurve WHERE CurveID = ?1", {m_curveId}).IsNull()) return;
    m_curveFile = file.IsNull() ? "" : file.AsText();
    if (TableMode()) {
        std::vector<float> hours;
        tq::db::Recordset rs;
        // 8784 is 24 x 366, the hours of the leap year, so surplus rows are never read.
        rs.Open(m_db, "SELECT Value1 FROM HydroFixedSchedule WHERE CurveID = ?1 ORDER BY rowid LIMIT 8784", {m_curveId});
        std::string error;
        for (; !rs.IsEOF() && error.empty(); rs.MoveNext()) {
            // Reading stops at the first null. With 10 hours already read, the message names hour
            // 11.
            if (rs.IsNull(0))
                error = "Invalid use of Null: HydroFixedSchedule of curve " + std::to_string(m_curveId) + ", hour " +
                        std::to_string(hours.size() + 1) + ", has no Value1.";
            else
                hours.push_back(static_cast<float>(rs.GetDouble(0)));
        }
        // A table of some rows must hold the whole year; the grid keeps what was read.
        if (error.empty() && !hours.empty() && hours.size() < 8784)
            error = "No current record: HydroFixedSchedule of curve " + std::to_string(m_curveId) + " ends after hour " +
                    std::to_string(hours.size()) + " of 8784.";
        // The grid takes the values before the error is thrown, so the hours that were read stay
        // visible and the rest are 0. A table without rows for the curve is no error.
        m_grid.Reset(kYear, std::move(hours));
        if (!error.empty()) throw std::runtime_error(error);
        return;
    }
    std::string error;
    if (!ResolveCaseFile(m_caseFolder, m_curveFile, m_path, error)) throw EEIFormatError(error);
    if (!IsRegularFile(m_path)) return;
    // A plain file gives its first 732 lines, one a half-day; a shorter file
    // stops the reading at its end and the grid keeps what was read. A file
    // of year sections gives its first year.
    std::ifstream in(m_path, std::ios::binary);
    std::string text, line;
    int lines = 0;
    for (; lines < m_grid.Rows() && std::getline(in, line); ++lines) text += line + "\n";
    EEIFileContents c = ParseEEIText(text, "'" + m_path + "'");
    if (c.sectioned) {
        // The text parsed so far is only the first 732 lines, so a file of year sections is read
        // again in full before its first year is taken.
        c = ReadEEIFile(m_path);
        if (!c.sections.empty()) m_grid.Reset(kYear, std::move(c.sections.front().hours));
        return;
    }
    if (!c.sections.empty()) m_grid.Reset(kYear, std::move(c.sections.front().hours));
    if (lines < m_grid.Rows())
        throw EEIFormatError("Input past end of file: '" + m_path + "' ends after line " + std::to_string(lines) +
                             " of " + std::to_string(m_grid.Rows()) + ".");
}

std::string HydroSchedule::RowTitle(int row) const {
    const std::size_t day = static_cast<std::size_t>(row / 2);
    // The dates hold one entry a day and a day has two rows, so rows 60 and 61 both take entry 30
    // and show as day 31. A day beyond the list gets empty brackets.
    if (!m_importDates.empty())
        return "Day: " + std::to_string(row / 2 + 1) + " (" + (day < m_importDates.size() ? m_importDates[day] : "") + ")" +
               (row % 2 == 0 ? " AM" : " PM");
    return m_grid.DayRowTitle(row);
}

bool HydroSchedule::EditCell(int row, int column) {
    if (!m_grid.EditCell(m_prompt, row, column, "Enter new Curve data below:", "Adding New Curve Data Message Box",
                         "Please input numeric value!", "Please input positive value!"))
        return false;
    m_changed = true;
    return true;
}

// Without a curve file name there is nowhere to save, and false comes back with no message.
// m_changed is cleared only after WriteBack has succeeded, so a failed save is still offered again
// by Exit.
bool HydroSchedule::Save() {
    if (m_curveFile.empty()) return false;
    // The hourglass holds to the end of the save; an error is told after it.
    std::string error;
    {
        const HourglassOn busy(hourglass);
        try {
            WriteBack();
        } catch (const std::exception& e) {
            error = ErrorNumberAndDescription(e);
        }
    }
    if (!error.empty()) {
        m_prompt.MessageBox(error);
        return false;
    }
    m_changed = false;
    return true;
}

void HydroSchedule::WriteBack() {
    if (!TableMode()) {
        if (!IsRegularFile(m_path)) throw EEIFormatError("File '" + m_path + "' not found: its heads cannot be kept.");
        // Each of the existing file's 732 lines keeps its head (its first 20
        // characters, whatever they hold); the values follow at width 5.
        const int lines = m_grid.Rows();
        // The heads are collected completely before writing, because the output goes to the same
        // path. A file with too few lines throws here, while its content is still untouched. The
        // block also closes the input before WriteOutputFile runs.
        std::vector<std::string> heads;
        {
            std::ifstream in(m_path, std::ios::binary);
            std::string line;
            for (int i = 0; i < lines; ++i) {
                if (!std::getline(in, line))
                    throw EEIFormatError("Input past end of file: '" + m_path + "' ends after line " +
                                         std::to_string(i) + " of " + std::to_string(lines) + ".");
                // On a line shorter than 20 characters the carriage return would otherwise become
                // part of the head and land in the middle of the rewritten line.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                heads.push_back(line.substr(0, 20));
            }
        }
        const auto& hours = m_grid.Hours();
        std::string out;
        for (int row = 0; row < lines; ++row) {
            out += heads[static_cast<std::size_t>(row)];
            // Row r takes hours 12 * r to 12 * r + 11. With a full head and values that fit their
            // width, a line is 20 + 12 x 5 = 80 characters.
            for (int c = 0; c < 12; ++c)
                out += FormatEEIValue(static_cast<double>(hours[static_cast<std::size_t>(12 * row + c)]), 5);
            out += "\r\n";
        }
        WriteOutputFile(m_path, out);
        m_prompt.MessageBox("Hydro Schedule profile saved!", MsgButtons::OK, MsgIcon::None,
                            "Hydro Schedule Profile Editor");
    } else {
        const int year = m_grid.Year();
        // The delete and the inserts form one transaction, committed only after the last hour is
        // in, so the old schedule is not given up for half of a new one.
        tq::db::Transaction t(m_db);
        m_db.Execute("DELETE FROM HydroFixedSchedule WHERE CurveID = ?1", {m_curveId});
        auto insert = m_db.Prepare("INSERT INTO HydroFixedSchedule (CurveID, Year, Date_Time, Value1) VALUES (?1, ?2, ?3, ?4)");
        const auto& hours = m_grid.Hours();
        CalendarDate date;
        for (std::size_t h = 0; h < hours.size(); ++h) {
            // The date changes once a day, so it is worked out only at each 24th hour. At h = 24
            // the 1-based hour 25 gives the second day, and h % 24 starts again at 0.
            if (h % 24 == 0) DateOfHourOfYear(year, static_cast<int>(h) + 1, date);
            insert.Reset();
            insert.BindInt64(1, m_curveId);
            insert.BindInt64(2, year);
            insert.Bind(3, tq::db::Value(OleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(),
                                                     static_cast<int>(h % 24), 0, 0)));
            // The table receives whole numbers, halves to even: a cell of 2.5 is stored as 2 and
            // one of 3.5 as 4, and the next Load shows those.
            insert.BindDouble(4, std::nearbyint(hours[h]));
            insert.Execute();
        }
        t.Commit();
    }
}

void HydroSchedule::Exit() {
    if (m_changed && m_prompt.Question("The changed data wasn't saved. Do you want to save them?", MsgIcon::Exclamation,
                                       "Confirm Saved"))
        Save();
}

bool HydroSchedule::Import() {
    const auto path = m_prompt.OpenFileDialog("Open", "All files(*.*)|*.*", m_dialogFolder, "HydroScheduleOutput.csv");
    if (!path) {
        m_prompt.MessageBox("Import cancelled!", MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    std::string tail = path->size() >= 3 ? path->substr(path->size() - 3) : *path;
    // Upper case makes "csv" and "CSV" alike. The cast to unsigned char is needed because toupper
    // is undefined for negative values other than EOF.
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    try {
        int year = 0;
        if (tail == "CSV") {
            // The first line is taken as a header; the year comes from the first field of the
            // second. From "01/01/2012",1,5 the text up to the comma is cut out and its quotes
            // removed.
            std::ifstream in(*path, std::ios::binary);
            std::string header, first;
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
                return false;
            }
            year = check.year;
        }
        // The schedule always has 366 days, so a source of any other length is refused before the
        // grid is touched.
        if (!IsLeapYear(year)) {
            m_prompt.MessageBox("You selected the wrong load file for the simulating year\n\rplease check if your "
                                "selected year is leap year!",
                                MsgButtons::OK, MsgIcon::Exclamation, "Error Message");
            return false;
        }
        // The source is read as the load import dialog reads it.
        LoadImport source(m_db, m_prompt, 0, year, std::string(), *path, m_grid.Hours());
        source.Load();
        // The day titles take the source's dates as the import dialog shows
        // them ("01/01/12" of an EEI file, a CSV file's own date text).
        std::vector<std::string> dates;
        // Row 2 * d is the morning row of day d, so each day gives its date once. The list is
        // built aside, so an exception up to here leaves the grid and the old titles as they were.
        for (int d = 0; d < DaysInYear(year); ++d) dates.push_back(ExtractDate(source.RowTitle(2 * d)));
        // The grid takes on the source's year, and a later save to the table writes that year and
        // its dates.
        m_grid.Reset(year, source.Grid().Hours());
        m_importDates = std::move(dates);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e));
        return false;
    }
    // The imported values are stored by Save alone; Exit does not ask for
    // them (the source file keeps them).
    return true;
}

// Writes the grid as it stands, unsaved edits included, with one line an hour. Only a failed write
// is reported; a cancelled dialog ends quietly.
bool HydroSchedule::Export() {
    // The form's one file dialog keeps the folder Export gives it.
    m_dialogFolder = m_caseFolder;
    const auto path = m_prompt.SaveFileDialog("Save As", "*.csv|*.csv", m_dialogFolder, "HydroScheduleOutput.csv");
    if (!path) return false;
    std::string out = "\"Date\",\"Hour\",\"Value\"\r\n";
    for (int row = 0; row < m_grid.Rows(); ++row) {
        // Taken from the row title, so imported dates go out as they were shown.
        const std::string date = ExtractDate(RowTitle(row));
        // Hours count through the year, 1 to 8784, and do not start again each day: row 2, column
        // 0 is hour 25. Values go out as the cell shows them, so a typed "2.50" keeps its form.
        for (int c = 0; c < 12; ++c)
            out += "\"" + date + "\",\"" + std::to_string(HalfDayGrid::HourOfCell(row, c)) + "\",\"" +
                   m_grid.CellText(row, c) + "\"\r\n";
    }
    try {
        WriteOutputFile(*path, out);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e));
        return false;
    }
    m_prompt.MessageBox("Export successfully!", MsgButtons::OK, MsgIcon::Information);
    // The constructor sets this to open the file in Excel; an empty function skips the step, and
    // the export still counts as done.
    if (showFile) showFile(*path);
    return true;
}

}  // namespace tq::app
