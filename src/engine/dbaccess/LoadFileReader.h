// Hourly load and shape files of the case folder: one line per half day, the
// first line of a day holding hours 1 to 12 and the second hours 13 to 24, days
// in calendar order from 1 January. Columns 1-2 hold the month of the line's
// day, columns 3-20 are not read, and twelve values follow from column 21: 5
// characters wide (integers) when the rest of the line, counted with its line
// end, is shorter than 62 characters, otherwise 12 characters wide (decimals).
//
// Shape and reserve shape files may hold several years: a line containing '*'
// starts a year section ("**, 2010, "), the year in its second comma-separated
// field; the section's day lines follow it. A file without section lines holds
// one year from its first line (area load files are always of that kind).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CaseTextFile;
class TQData;

// Slots of an hourly year array (366 x 24).
constexpr int kHoursInLeapYear = 8784;
// Values on one day line.
constexpr int kValuesPerLoadLine = 12;

// Reads the twelve values of a day line into `values`. A field that holds no
// number yields 0; a field past the end of the line yields 0, so a line of
// just its 20 head characters reads as twelve zeros. False (values untouched)
// when the line is shorter than 20 characters. `lineEnded` false: the text
// came without a line end (a last line without one, or a line cut at the
// read limit), so no line end counts towards the field width.
bool ParseLoadLineValues(std::string_view line, float values[kValuesPerLoadLine], bool lineEnded = true);
// The month in columns 1-2 of a day line (as atoi reads it; 0 when no number).
int LoadLineMonth(std::string_view line);

// Positions `file` (open, at its start) on the first data line of the year
// section of `year`: that section, else the latest earlier one, else the
// earliest (the first of equal sections); the first line of a file without
// section lines. False, with `error` naming the file and line, when a section
// line has no year.
bool SeekYearSection(CaseTextFile& file, int year, std::string& error);

// Characters one read of a shape file takes at most (a line end counts as
// one); a longer line goes on as the next line.
constexpr std::size_t kShapeFileLineLimit = 999;

// Reads year `year` from the case file `fileName` into values[0 .. days x 24 - 1]
// (days 365 or 366); `values` holds 8784 slots and slots past the year keep
// their contents. Lines are read kShapeFileLineLimit characters at a time. The section is the one of `year`, else the latest earlier
// one, else the earliest (the first of equal sections). Returns false after an
// error line when the file is refused, cannot be opened, has a section line
// without a year or a data line without values; a file that ends early logs
// "EOF encountered reading load file data: " + path and returns true with
// the slots read so far; so does a section that ends (at the next section
// line) before the year is complete, as a 365-day section read for a leap
// year does.
// `source` (" Table Shape, column ShapeFile of ShapeID 1.") follows each
// error line: the row that names the file.
bool ReadShapeFileYear(const std::string& caseFolder, int year, const std::string& fileName, float* values,
                       const std::string& source = {});
// The same for the study start year of `data`, from its case folder.
bool ReadShapeFileYear(const TQData& data, const std::string& fileName, float* values, const std::string& source = {});
