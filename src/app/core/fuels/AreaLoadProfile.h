// One load area's hourly load for one year (its plain EEI load file named
// by LoadAreaLoad), as the area load profile editor shows and saves it, with
// the area's hourly supply capacity, the import history and the CSV export.
// The grid's float mirror is the profile the adjustment dialog works on.
#pragma once

#include "app/core/fuels/HalfDayGrid.h"
#include "common/OleDateTime.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

// The text between the first "(" and the first ")" of a row title.
std::string ExtractDate(const std::string& rowTitle);
// The entries of an import history ("a;b;" and "a;b" both give a, b).
std::vector<std::string> SplitSourceList(const std::string& history);
// The time of day in the short form ("2:07:09 PM").
std::string ShortTimeText(const OleDateTime& when);
// " on " + short date + " " + time, as the import history stamps an entry.
std::string HistoryStamp(const OleDateTime& when);
// The hourly capacity (MW) of the area's units over the year: each IOCurve
// row's MinCap + IncCap2..7 (a null column is an error) from its start date
// (month and day within the year; 1 January for year 0) to the day before
// the next row's in Year, Month, Day order; units without IOCurve rows add
// nothing.
std::vector<float> AreaSupplyCapacity(tq::db::Connection& db, long long areaId, int year);
// The export of a profile: "Date","Hour","Value" and one quoted record an hour.
std::string FormatProfileCsv(const HalfDayGrid& grid);

class AreaLoadProfile {
public:
    AreaLoadProfile(tq::db::Connection& db, Prompt& prompt, std::string caseFolder, long long areaId,
                    std::string areaName, int year);

    // Reads the area-year's row and file; a missing row or file leaves the
    // profile all zero. A malformed file is reported (EEIFormatError).
    void Load();
    bool HasRow() const { return m_hasRow; }
    const std::string& LoadFilePath() const { return m_path; }
    std::string Caption() const { return "Load Area: " + m_areaName + "--" + std::to_string(m_year); }
    HalfDayGrid& Grid() { return m_grid; }
    int Year() const { return m_year; }
    long long AreaId() const { return m_areaId; }
    const std::string& AreaName() const { return m_areaName; }
    bool DataChanged() const { return m_changed; }
    void SetDataChanged(bool changed) { m_changed = changed; }
    // After the adjustment dialog every cell holds its hour's value.
    void MarkCellsFilled() { m_hasValues = true; }

    // The cell edit: numbers of 0 or more only.
    bool EditCell(int row, int column);
    // Writes the file (heads from the calendar); "Load profile saved!". A
    // profile whose load file did not exist has no values: an error.
    bool Save();
    // Exit and the close box: asks when edits are pending; Yes saves.
    void Exit();
    // Asks a file name; writes the CSV; true when written.
    bool Export();
    // "Adjust" may start: false (after the message) when the peak rounds to 0.
    bool CanAdjust();
    // The "Data Source" message; an area-year without a row is an error.
    std::string DataSourceMessage();

    // "Import": asks the source file (starting in lastFolder, which it
    // updates), checks it against the year; the path when the import dialog
    // may open.
    std::optional<std::string> ChooseImportSource(std::string& lastFolder);

    // How an export is shown (the spreadsheet program by default).
    std::function<void(const std::string&)> showFile;

private:
    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::string m_caseFolder;
    long long m_areaId;
    std::string m_areaName;
    int m_year;
    bool m_hasRow = false;
    bool m_changed = false;
    bool m_hasValues = false;  // the load file was read
    std::string m_path;
    HalfDayGrid m_grid;
};

}  // namespace tq::app
