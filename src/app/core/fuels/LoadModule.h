// The EEI hourly file layout every editor, importer and reader shares: one
// year, two lines a day (hours 1-12, 13-24), each line a 20-character head
// "MMDDYYh" + 13 blanks followed by twelve fields of width 5 ("00012",
// "-0012") or 12 ("00001234.568", "-0000000.500"); the width is told line by
// line from the line's length. Also the array helpers the editors use.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tq::app {

class Prompt;

// The twelve values of one line (without its line end). A field without a
// number is 0. Throws std::invalid_argument for a line shorter than a head.
std::array<float, 12> ParseEEILine(std::string_view line);
// One field: width 5 a whole number (halves to even), width 12 three decimals.
std::string FormatEEIValue(double value, int width);
// The same for a text holding a number (a grid cell); std::invalid_argument
// for a text that is no number.
std::string FormatEEIValue(std::string_view text, int width);
// "MM/DD/YY" from the head.
std::string GetEEIDate(std::string_view line);
// Whether the file is a complete plain EEI file of one year, and its year
// (from columns 5-6 of the first line: 50-99 are 19xx). Throws
// std::runtime_error naming the file when it cannot be read or is empty.
struct EEIFileCheck {
    bool valid = false;
    int year = 0;
};
EEIFileCheck CheckEEIFile(const std::string& path);
// The importers' check: an error (the file cannot be read or holds no line)
// is shown by its description in a box with an OK button, and the file then
// counts as invalid, year 0.
EEIFileCheck CheckEEIFile(const std::string& path, Prompt& prompt);

// Sorts values[first..last] ascending; index is permuted alike. Not stable.
void QuickSort(std::vector<float>& values, std::vector<int>& index, int first, int last);
// Largest/smallest value in [first, last] and its first position.
// ---- checked reading and the one writing path -----------------------------

// A line or file that does not follow the layout, or a value no field can
// hold; the message names the file (when known), the line and the fault.
class EEIFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why the line (without its line end) is not an EEI line of the layout: a
// head other than MMDDYY and the half-day digit, a length that gives neither
// width 5 nor 12, or a field that holds no number. "" for a good line.
std::string EEILineProblem(std::string_view line);
// ParseEEILine of a line that passes EEILineProblem; otherwise EEIFormatError
// "<where> line <n>: <problem>".
std::array<float, 12> ParseEEILineChecked(std::string_view line, const std::string& where, long lineNumber);

// How each writer chooses a line's width.
enum class EEIWidthRule {
    EditorSave,   // 12 when a value is above 99999, below -9999 or its general text holds a "."
    ProfileSave,  // the same (a value below -9999 cannot fit width 5 either)
    Exchange,     // the same
    Always12,     // the editor's CSV import
    Always5,      // rounded whole numbers; 12 (still rounded) when one cannot fit 5
};
// The width of the line's twelve values; EEIFormatError when a value lies
// beyond +-99,999,999.999 (no width holds it).
int EEILineWidth(const float* values, EEIWidthRule rule);
// The 20-character head: MMDDYY, the half-day digit (1 or 2), 13 blanks.
std::string EEIHead(int year, int month, int day, int half);
// One line: head and twelve fields at the rule's width.
std::string FormatEEILine(int year, int month, int day, int half, const float* values, EEIWidthRule rule);
// The 2 x days lines of one year (values: at least 24 x days hours; missing
// hours are 0), each ended by CR LF. EEIFormatError names the date and half
// of a line no width can hold.
// lines: how many half-day lines to write (-1: the whole year).
std::string FormatEEIYear(int year, const std::vector<float>& hours, EEIWidthRule rule, int lines = -1);
// Writes a plain file of one year, or a sectioned file ("**, <year>, " before
// each year); the file is replaced whole, and left as it was on any error.
void WriteEEIYearFile(const std::string& path, int year, const std::vector<float>& hours, EEIWidthRule rule);
struct EEISection {
    int year = 0;
    std::vector<float> hours;  // 24 x days of the year
    int lines = -1;            // half-day lines held (a partial section); -1 the whole year
    // The heads of the lines held (MMDDYY and the half-day digit) as read or
    // imported; a section without heads takes the year's calendar from 1 January.
    std::vector<std::string> heads = {};
    // The year as its section line writes it (with its leading blank); empty
    // for a plain file and for imported years.
    std::string yearText = {};
    // Lines (0-based) whose cells, as the editor last stored them, held a
    // typed text with a "." : written at width 12.
    std::vector<int> pointLines = {};
};
// Each line is written under its own head when the section has heads.
void WriteEEISectionedFile(const std::string& path, const std::vector<EEISection>& sections, EEIWidthRule rule);
// A plain file of the section's lines, each under its own head (the first
// heads.size() lines of hours).
void WriteEEIHeadedFile(const std::string& path, const EEISection& section, EEIWidthRule rule);

// Every year of a file, plain or sectioned, read line by line with the
// checks above; a section with fewer lines than its year keeps zeros for the
// rest. Lines before the first section line are skipped. A plain file's year
// is that of its first head. Throws EEIFormatError naming file and line.
struct EEIFileContents {
    bool sectioned = false;
    std::vector<EEISection> sections;
};
EEIFileContents ReadEEIFile(const std::string& path);
// The lines of the text (CR LF or LF) parsed the same way; where names the source.
EEIFileContents ParseEEIText(std::string_view text, const std::string& where);

std::pair<float, int> FindMaximum(const std::vector<float>& values, int first, int last);
std::pair<float, int> FindMinimum(const std::vector<float>& values, int first, int last);
double SumArray(const std::vector<float>& values, int first, int last);

}  // namespace tq::app
