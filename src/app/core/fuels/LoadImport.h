// The load import dialog's work: a source profile (a plain EEI file or an
// hourly "Date","Hour","Value" CSV) shown in a half-day grid, combined with
// the profile the area editor shows (added, replacing or subtracted) into
// the area's load file, and recorded in the import history.
#pragma once

#include "app/core/fuels/HalfDayGrid.h"
#include "common/OleDateTime.h"

#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

enum class ImportOption { Add, Replace, Subtract };

class LoadImport {
public:
    // editorHours: the profile shown in the area editor (unsaved edits included).
    LoadImport(tq::db::Connection& db, Prompt& prompt, long long areaId, int year, std::string combinedPath,
               std::string sourcePath, const std::vector<float>& editorHours);

    // Reads the source; EEIFormatError naming file and line when it is malformed or short.
    void Load();
    bool SourceIsCsv() const { return m_csv; }
    const std::string& SourcePath() const { return m_source; }
    HalfDayGrid& Grid() { return m_grid; }
    // The row titles of the source ("Day: 1 (01/01/09) AM" for EEI, the CSV's own date text).
    std::string RowTitle(int row) const;

    // The cell edit of the area editor.
    bool EditCell(int row, int column);
    // Writes the combined file (whole numbers) and the history. False (after
    // the message) when it could not be written.
    bool Ok(ImportOption option, const OleDateTime& now);
    // Writes the corrected values back into the source.
    bool SaveToSource();

private:
    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_areaId;
    int m_year;
    std::string m_combined;
    std::string m_source;
    const std::vector<float>& m_editor;
    bool m_csv = false;
    int m_sourceYear = 0;
    std::vector<std::string> m_dates;  // per day, the date text of the title
    HalfDayGrid m_grid;
};

}  // namespace tq::app
