/*
 * Turns the text of hourly load files into arrays of floats. ReadShapeFileYear resolves and opens
 * the file, lets SeekYearSection place it at the data of a year, then passes two lines per day to
 * ParseLoadLineValues and copies the twelve results into consecutive slots. The open file's read
 * position is the state these steps share, so the search has to come before the data loop.
 * Failures are logged with the caller's source text appended.
 */
#include "engine/dbaccess/LoadFileReader.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/SplitString.h"
#include "engine/core/TQData.h"
#include "common/CaseFiles.h"

namespace {

constexpr size_t kHeadWidth = 20;
// A data part shorter than this, counted with its line end, holds
// 5-character fields.
constexpr size_t kWideDataPart = 62;

// The field as a C string of at most `width` characters.
std::string Field(std::string_view line, size_t start, size_t width) {
    // substr throws when the start lies past the end, so a short line gets an empty field here,
    // which atoi and strtof both read as 0.
    if (start >= line.size()) return std::string();
    return std::string(line.substr(start, width));
}

// One '*' at whatever position is enough, so a day line containing one also ends the data loop of
// ReadShapeFileYear.
bool IsSectionLine(const std::string& line) { return line.find('*') != std::string::npos; }

// Year of a section line; false when it has no second comma-separated field.
bool SectionYear(const std::string& line, int& year) {
    std::vector<std::string> fields;
    SplitString(fields, line, ",");
    if (fields.size() < 2) return false;
    year = std::atoi(fields[1].c_str());
    return true;
}

}  // namespace

bool ParseLoadLineValues(std::string_view line, float values[kValuesPerLoadLine], bool lineEnded) {
    if (line.size() < kHeadWidth) return false;
    const std::string_view data = line.substr(kHeadWidth);
    // Twelve 5-character fields take 60 characters, 61 with the line end, which is below 62 and so
    // narrow. With 61 characters of data the line end decides: counted, it makes 62 and the fields
    // are 12 wide; without one they stay 5 wide.
    const bool narrow = data.size() + (lineEnded ? 1 : 0) < kWideDataPart;
    const size_t width = narrow ? 5 : 12;
    for (int k = 0; k < kValuesPerLoadLine; ++k) {
        const std::string field = Field(data, static_cast<size_t>(k) * width, width);
        if (narrow)
            values[k] = static_cast<float>(std::atoi(field.c_str()));
        else
            values[k] = std::strtof(field.c_str(), nullptr);
    }
    return true;
}

int LoadLineMonth(std::string_view line) { return std::atoi(Field(line, 0, 2).c_str()); }

bool SeekYearSection(CaseTextFile& file, int year, std::string& error) {
    // First pass: the section of the year itself, else the years present.
    std::string line;
    std::vector<int> sectionYears;
    bool found = false;
    while (file.ReadLine(line)) {
        if (!IsSectionLine(line)) continue;
        int sectionYear = 0;
        if (!SectionYear(line, sectionYear)) {
            error = "Year section line without a year, line " + std::to_string(file.LineNumber()) +
                    " of file: " + file.Path();
            return false;
        }
        if (sectionYear == year) {
            found = true;
            break;
        }
        sectionYears.push_back(sectionYear);
    }
    if (!found) {
        // The first pass has read to the end of the file. Without section lines this rewind is all
        // that is needed, as data starts at the first line.
        file.Rewind();
        if (!sectionYears.empty()) {
            // The latest year not after `year`, else the earliest of them.
            int chosen = 0;
            bool haveEarlier = false;
            int earliest = sectionYears.front();
            for (int y : sectionYears) {
                if (y < earliest) earliest = y;
                // With sections 2008, 2012 and 2010 and year 2011, chosen goes to 2008, skips 2012
                // and ends at 2010. For year 2005 none qualifies and the earliest, 2008, is taken.
                if (y <= year && (!haveEarlier || y > chosen)) {
                    chosen = y;
                    haveEarlier = true;
                }
            }
            if (!haveEarlier) chosen = earliest;
            // Stops just after the chosen section line, so the caller's next read gives its first
            // day line.
            while (file.ReadLine(line)) {
                int sectionYear = 0;
                if (IsSectionLine(line) && SectionYear(line, sectionYear) && sectionYear == chosen) break;
            }
        }
    }

    return true;
}

bool ReadShapeFileYear(const std::string& caseFolder, int year, const std::string& fileName, float* values,
                       const std::string& source) {
    std::string path;
    std::string error;
    if (!ResolveCaseFile(caseFolder, fileName, path, error)) {
        LogError(error + source);
        return false;
    }
    CaseTextFile file;
    if (!file.Open(path)) {
        LogError("Can't open file: " + path + source);
        return false;
    }
    // Set before the section search, which already reads lines.
    file.SetLineLimit(kShapeFileLineLimit);
    const int days = DaysInYear(year);
    std::string sectionError;
    if (!SeekYearSection(file, year, sectionError)) {
        LogError(sectionError + source);
        return false;
    }

    std::string line;
    float lineValues[kValuesPerLoadLine];
    int slot = 0;
    for (int n = 0; n < days * 2; ++n) {
        // The end of the file, or of the section when the next one starts.
        if (!file.ReadLine(line) || IsSectionLine(line)) {
            LogError("EOF encountered reading load file data: " + path + source);
            return true;
        }
        if (!ParseLoadLineValues(line, lineValues, file.LastLineEnded())) {
            LogError("Data line " + std::to_string(file.LineNumber()) + " holds no values in file: " + path + source);
            return false;
        }
        // Line n fills slots n x 12 to n x 12 + 11: the fourth line (n = 3) starts at slot 36,
        // hour 13 of 2 January.
        for (float v : lineValues) values[slot++] = v;
    }
    return true;
}

bool ReadShapeFileYear(const TQData& data, const std::string& fileName, float* values, const std::string& source) {
    return ReadShapeFileYear(data.TQControl.m_caseFolder, data.TQControl.m_startDate.GetYear(), fileName, values,
                             source);
}
