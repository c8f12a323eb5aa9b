/*
 * Edits a load file made of yearly sections: the file is read into a list of sections, one of them
 * at a time is copied into a half-day grid, and the grid is copied back before another is shown or
 * the file is written. The current index names the section the grid belongs to and is -1 when
 * there is none; writing, importing and exporting then do nothing. Edits reach the list only
 * through StoreGrid, so it has to run before the grid is refilled if they are to be kept. CSV text
 * is converted to and from the same list, and an import replaces the list without changing which
 * file is being edited.
 */
#include "app/core/fuels/EeiSections.h"

#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/OleDateTime.h"
#include "common/ReplaceFile.h"
#include "common/SplitString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tq::app {

namespace {

// Empty fields are kept, also after a last comma: "a,,b," gives four fields. An empty line gives
// one empty field, so the first field can be read without a check. Quotes have no special meaning.
std::vector<std::string> SplitCommas(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = line.find(',', pos);
        fields.push_back(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return fields;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// MMDDYY of a date (5 March 2009: 030509).
std::string MakeDateHead(int year, int month, int day) { return EEIHead(year, month, day, 1).substr(0, 6); }

// The date MM/DD/YY of a section's half-day line: from its head, or from the
// year's calendar for a section without heads.
std::string LineDate(const EEISection& s, std::size_t line) {
    if (!s.heads.empty()) return line < s.heads.size() ? GetEEIDate(s.heads[line]) : std::string();
    CalendarDate date;
    DateOfHourOfYear(s.year, static_cast<int>(line * 12 + 1), date);
    return GetEEIDate(MakeDateHead(s.year, date.GetMonth(), date.GetDay()));
}

}  // namespace

// The prompt is held by reference, also inside showFile, so it must outlive this object.
EeiSections::EeiSections(Prompt& prompt, std::string caseFolder)
    : showFile([&prompt](const std::string& path) { OpenInExcel(path, prompt); }),
      m_prompt(prompt),
      m_caseFolder(std::move(caseFolder)) {}

// Works on local data until the file has been read, so a file that cannot be read leaves the
// sections, the grid and the path as they were. Open relies on this.
void EeiSections::LoadFile(const std::string& path) {
    EEIFileContents contents = ReadEEIFile(path);
    if (!contents.sectioned && !contents.sections.empty()) {
        // A plain file's year is 2000 + the year digits of its last line
        // (not the century rule of the importers' check: 99 is 2099).
        std::ifstream in(path, std::ios::binary);
        // Keeps the last line that is not blank, without its carriage return, so blank lines at
        // the end of the file do not hide the year.
        std::string line, last;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(' ') != std::string::npos) last = line;
        }
        EEISection& s = contents.sections.front();
        // The year digits are the fifth and sixth characters: a line starting with 123109 gives
        // 2009. A line shorter than six characters gives 2000.
        s.year = 2000 + (last.size() >= 6 ? std::atoi(last.substr(4, 2).c_str()) : 0);
        // The year may differ from the one the reader assumed, so the hours are cut or filled with
        // zeros to the length of this year.
        s.hours.resize(24 * static_cast<std::size_t>(DaysInYear(s.year)), 0.0f);
    }
    m_file = path;
    m_sections = std::move(contents.sections);
    // Cleared first, so that a file without sections leaves no index into the old list and an
    // empty grid.
    m_current = -1;
    m_grid = HalfDayGrid();
    if (!m_sections.empty()) Show(0);
}

// One entry for each section in list order, repeated years included, so a position in this list is
// the index SelectYear takes.
std::vector<int> EeiSections::Years() const {
    std::vector<int> years;
    for (const EEISection& s : m_sections) years.push_back(s.year);
    return years;
}

std::vector<std::string> EeiSections::YearTexts() const {
    std::vector<std::string> texts;
    for (const EEISection& s : m_sections) texts.push_back(s.yearText.empty() ? std::to_string(s.year) : s.yearText);
    return texts;
}

// Overwrites the grid without storing it and does not check the index. Callers must pass a valid
// one and call StoreGrid first when edits are to be kept.
void EeiSections::Show(int index) {
    m_current = index;
    const EEISection& s = m_sections[static_cast<std::size_t>(index)];
    m_grid.Reset(s.year, s.hours);
    m_grid.SetHeads(s.heads);
}

void EeiSections::StoreGrid() {
    if (m_current < 0) return;
    const HourglassOn busy(hourglass);
    EEISection& s = m_sections[static_cast<std::size_t>(m_current)];
    s.hours = m_grid.Hours();
    // The typed point rows go with the hours, because the file is written from the sections and
    // not from the grid.
    s.pointLines = m_grid.TypedPointRows();
}

// An index out of range or the section already shown changes nothing.
void EeiSections::SelectYear(int index) {
    if (index < 0 || index >= static_cast<int>(m_sections.size())) return;
    if (index == m_current) return;
    // Must come before Show, which moves the current index and refills the grid; in the other
    // order the edits would be lost.
    StoreGrid();
    Show(index);
}

// Stores the grid and then writes the whole list, not just the section shown. Errors pass to the
// caller.
void EeiSections::WriteFile() {
    if (m_current < 0) return;
    StoreGrid();
    WriteEEISectionedFile(m_file, m_sections, EEIWidthRule::EditorSave);
}

// Also true when no section is shown and so nothing was written. The sections stay loaded
// afterwards.
bool EeiSections::Close() {
    try {
        WriteFile();
        return true;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Error: ") + e.what());
        return false;
    }
}

bool EeiSections::Open() {
    // The current file is written before the dialog appears, so it is saved even if the user then
    // cancels. If writing fails, the edits stay on show and no other file is opened.
    if (m_current >= 0 && !Close()) return false;
    const auto path = m_prompt.PickFileDialog("", "*.dat|*.dat", m_caseFolder);
    if (!path) return false;
    std::string name = FileNameOf(*path);
    // Leading blanks are dropped so that they cannot hide the name's beginning from the test
    // below. A name of blanks alone becomes empty.
    name.erase(0, name.find_first_not_of(' '));
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Tests the start of the name only, in any case: "load_7.dat" is refused, "MyLoad.dat" is not.
    if (upper.rfind("LOAD", 0) == 0) {
        m_prompt.MessageBox("Load profile is not allowed to be editted here.\r\nPlease use 'Load Area Editor'.",
                            MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    // A name that does not exist yet becomes the edited file, holding what
    // the editor shows; an existing file that cannot be read is left alone.
    const bool exists = std::filesystem::exists(*path);
    try {
        LoadFile(*path);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Error: ") + e.what());
        // The sections on show are still in place here, so the next write puts them under the new
        // name.
        if (!exists) m_file = *path;
        return !exists;
    }
    return true;
}

// Builds a new list and touches no member; the second argument only names the source in error
// messages.
std::vector<EEISection> EeiSections::ParseCsv(const std::string& text, const std::string& where) {
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    if (lines.empty()) throw EEIFormatError(where + " is empty.");
    // The header decides the form for the whole text. FormatCsv writes 4 header fields for one
    // value a line and 26 for one day a line, on either side of this limit.
    const bool oneColumn = SplitCommas(lines[0]).size() <= 21;
    std::vector<EEISection> sections;
    // No real year equals -1, so the first record opens a section. A section follows each change
    // of year, so a year that returns after another one gets a second section.
    int lastYear = -1;
    std::size_t index = 0;  // next hour in the section
    // Values of the one-column form wait here until 12 of them make a half-day line; a shorter
    // rest is not stored.
    std::vector<float> pending;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = SplitCommas(lines[i]);
        const OleDateTime date = ParseDateText(f[0]);
        if (!date.IsValid())
            throw EEIFormatError(where + " line " + std::to_string(i + 1) + ": '" + f[0] + "' is not a date.");
        const int year = date.GetYear();
        if (year != lastYear) {
            // The section starts as a full year of zeros, so hours the text does not give stay 0.
            sections.push_back({year, std::vector<float>(24 * static_cast<std::size_t>(DaysInYear(year)), 0.0f), 0});
            lastYear = year;
            index = 0;
            pending.clear();
        }
        EEISection& s = sections.back();
        // Takes a field index from 0, while the messages count fields from 1. A missing or
        // non-numeric field ends the whole import.
        const auto number = [&](std::size_t k) {
            if (k >= f.size())
                throw EEIFormatError(where + " line " + std::to_string(i + 1) + ": field " + std::to_string(k + 1) +
                                     " is missing.");
            const std::string& field = f[k];
            if (!IsNumericText(field))
                throw EEIFormatError(where + " line " + std::to_string(i + 1) + ": field " + std::to_string(k + 1) +
                                     " ('" + field + "') is not a number.");
            // Each value goes through its width-12 field: three decimals.
            return std::strtof(FormatEEIValue(std::strtod(field.c_str(), nullptr), 12).c_str(), nullptr);
        };
        // A line's head: the date of the line that completes it, and the
        // half-day digit by the line's count in the section (odd 1, even 2).
        const std::string dateHead = MakeDateHead(year, date.GetMonth(), date.GetDay());
        if (oneColumn) {
            // The value is the fourth field, after the date, the hour in the day and the hour in
            // the year.
            pending.push_back(number(3));
            if (pending.size() == 12) {
                // Lines beyond the end of the year are counted but not stored, so the copy cannot
                // run past the array.
                if (index + 12 <= s.hours.size()) {
                    std::copy(pending.begin(), pending.end(), s.hours.begin() + static_cast<std::ptrdiff_t>(index));
                    // The count does not include this line yet, so an even count means the first
                    // half of a day.
                    s.heads.push_back(dateHead + (s.lines % 2 == 0 ? "1" : "2"));
                }
                index += 12;
                s.lines += 1;
                pending.clear();
            }
        } else {
            // Fields 0 and 1 are the date and the day number, so the hours are fields 2 to 25.
            // Fields for hours past the end of the year are not even parsed.
            for (std::size_t k = 0; k < 24; ++k) {
                if (index + k < s.hours.size()) s.hours[index + k] = number(2 + k);
            }
            if (index + 24 <= s.hours.size()) {
                s.heads.push_back(dateHead + "1");
                s.heads.push_back(dateHead + "2");
            }
            index += 24;
            s.lines += 2;
        }
    }
    // A count of -1 marks a complete year. In a year of 365 days 730 lines make 8760 hours and
    // become -1, while 700 lines stay as a partial year of 8400 hours.
    for (EEISection& s : sections)
        if (s.lines * 12 >= static_cast<int>(s.hours.size())) s.lines = -1;
    return sections;
}

std::string EeiSections::FormatCsv(const std::vector<EEISection>& sections, bool oneColumn) {
    std::string out;
    if (oneColumn) {
        out = "Date,HourInDay,HourInYear,Value\r\n";
        for (const EEISection& s : sections) {
            const std::size_t hours = s.lines < 0 ? s.hours.size() : static_cast<std::size_t>(s.lines) * 12;
            for (std::size_t h = 0; h < hours; ++h)
                out += LineDate(s, h / 12) + "," + std::to_string(h % 24 + 1) + "," + std::to_string(h + 1) + "," +
                       GeneralSingle(s.hours[h]) + "\r\n";
        }
        return out;
    }
    out = "Date,DayInYear";
    for (int h = 1; h <= 24; ++h) out += ",H" + std::to_string(h);
    out += "\r\n";
    for (const EEISection& s : sections) {
        const std::size_t hours = s.lines < 0 ? s.hours.size() : static_cast<std::size_t>(s.lines) * 12;
        // Only whole days are written: a section of 3 lines has 36 hours and gives one record.
        for (std::size_t d = 0; d * 24 + 24 <= hours; ++d) {
            out += LineDate(s, d * 2 + 1) + "," + std::to_string(d + 1) + ",";
            // Each value is followed by a comma, the last one too, so a record ends in an empty
            // extra field. ParseCsv does not read that far.
            for (std::size_t h = 0; h < 24; ++h) out += GeneralSingle(s.hours[d * 24 + h]) + ",";
            out += "\r\n";
        }
    }
    return out;
}

bool EeiSections::ImportCsv() {
    if (m_current < 0) return false;
    const auto path = m_prompt.OpenFileDialog("Open", "*.csv|*.csv", m_caseFolder, "EEI_Data.csv");
    if (!path) return false;
    const bool read = ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [&] {
        std::ifstream in(*path, std::ios::binary);
        if (!in) throw EEIFormatError("Cannot read '" + *path + "'.");
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<EEISection> sections = ParseCsv(text.str(), "'" + *path + "'");
        // A text with a header alone parses without error but gives no section, and Show(0) would
        // then have nothing to show.
        if (sections.empty()) throw EEIFormatError("'" + *path + "' holds no data line.");
        // Assigned last, so a failure anywhere above leaves the old sections in place.
        m_sections = std::move(sections);
    });
    if (!read) return false;
    // Calls Show directly and not SelectYear, which would store the grid's old hours into the
    // imported sections. Edits in the grid that were not stored are dropped.
    Show(0);
    return true;
}

// Both forms it writes can be read back by ImportCsv.
bool EeiSections::ExportCsv(bool oneColumn) {
    if (m_current < 0) return false;
    const auto path = m_prompt.SaveFileDialog("Save As", "*.csv|*.csv", m_caseFolder, "EEI_Data.csv");
    if (!path) return false;
    // The sections as last stored: grid edits since then are not exported.
    if (!ShowingErrors(m_prompt, ErrorWording::NumberAndDescription,
                       [&] { WriteOutputFile(*path, FormatCsv(m_sections, oneColumn)); }))
        return false;
    m_prompt.MessageBox("Export successfully!", MsgButtons::OK, MsgIcon::Information);
    if (showFile) showFile(*path);
    return true;
}

}  // namespace tq::app
