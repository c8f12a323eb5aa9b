// The EEI data editor's file: its years (sections), the year shown in the
// half-day grid, opening another file, the CSV import and export, and the
// write on close (always in the sectioned form, each line at the editor's
// width rule). Errors come back as messages through the prompt; a failed
// open or import leaves the editor on what it had.
#pragma once

#include "app/core/fuels/HalfDayGrid.h"
#include "app/core/fuels/LoadModule.h"

#include <functional>
#include <string>
#include <vector>

namespace tq::app {

class Prompt;

class EeiSections {
public:
    EeiSections(Prompt& prompt, std::string caseFolder);

    // Reads the file (plain or sectioned) and shows its first year. Throws
    // EEIFormatError naming file and line; the editor keeps what it had.
    void LoadFile(const std::string& path);
    const std::string& File() const { return m_file; }
    bool ShowsYear() const { return m_current >= 0; }
    std::vector<int> Years() const;
    // The year list's entries: each year as its section line gives it (with
    // its leading blank), else as a number.
    std::vector<std::string> YearTexts() const;
    int Current() const { return m_current; }
    HalfDayGrid& Grid() { return m_grid; }
    const std::vector<EEISection>& Sections() const { return m_sections; }

    // The grid goes back into its section, then the year at index is shown.
    void SelectYear(int index);
    // "Save": the grid into its section (nothing on disk).
    void StoreGrid();
    // The grid stored, every section written to the file. Nothing without a year shown.
    void WriteFile();
    // Close and the close box: store and write. False (after the message) when
    // the file could not be written.
    bool Close();

    // "Open": writes the present file, asks another; refuses load files.
    // True when another file is the edited one (a name that does not exist
    // yet takes what the editor shows).
    bool Open();
    // "Import": a CSV file of either layout replaces all years.
    bool ImportCsv();
    // "Export": every section as last stored to CSV.
    bool ExportCsv(bool oneColumn);

    // The two CSV layouts.
    static std::vector<EEISection> ParseCsv(const std::string& text, const std::string& where);
    static std::string FormatCsv(const std::vector<EEISection>& sections, bool oneColumn);

    // How an export is shown to the user (the spreadsheet program by default).
    std::function<void(const std::string&)> showFile;
    // The hourglass on (true) and off: held while the grid is stored into its
    // section (on Save, a change of year, Open and Close).
    std::function<void(bool)> hourglass;

private:
    void Show(int index);

    Prompt& m_prompt;
    std::string m_caseFolder;
    std::string m_file;
    std::vector<EEISection> m_sections;
    int m_current = -1;
    HalfDayGrid m_grid;
};

}  // namespace tq::app
