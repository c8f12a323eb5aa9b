/*
 * Reads, checks and writes EEI load files, whose data lines hold a 20-character head and twelve
 * hourly values, and sorts, searches and sums hourly arrays. Reading runs from ReadEEIFile through
 * ParseEEIText, which has each data line it uses checked by EEILineProblem before ParseEEILine
 * takes the numbers, and ends in sections of hours and heads. Writing goes the other way: the
 * calendar or the stored heads give the line starts, EEILineWidth picks one field width per line,
 * and the finished text goes to WriteOutputFile in one piece.
 */
#include "app/core/fuels/LoadModule.h"

#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/ReplaceFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tq::app {

namespace {

// The number at the start of a field: blanks skipped, a leading minus, a
// decimal point; 0 when there is none.
float FieldValue(std::string_view field) {
    std::string text;
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) text += field[i++];
    bool point = false;
    // Blanks between digits are passed over, so "1 2" reads as 12, and any other character ends
    // the number, so "12E5" reads as 12 too. Lines that passed EEILineProblem hold neither.
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c >= '0' && c <= '9') text += c;
        else if (c == '.' && !point) {
            point = true;
            text += c;
        } else if (c == ' ') continue;
        else break;
    }
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

}  // namespace

std::array<float, 12> ParseEEILine(std::string_view line) {
    if (line.size() < 20) throw std::invalid_argument("EEI line shorter than its head: '" + std::string(line) + "'.");
    // The width follows from the length: 80 characters give 60 / 12 = 5, and 164 give 144 / 12 =
    // 12. Rounding lets a line that lost a few trailing characters keep its width: 78 gives 4.83,
    // so 5.
    const int width = static_cast<int>(std::nearbyint((static_cast<double>(line.size()) - 20.0) / 12.0));
    std::array<float, 12> values{};
    for (int i = 0; i < 12; ++i) {
        const std::size_t start = 20 + static_cast<std::size_t>(i) * width;
        if (start >= line.size()) break;
        values[i] = FieldValue(line.substr(start, width));
    }
    return values;
}

std::string FormatEEIValue(double value, int width) {
    char buf[48];
    // 42 gives "00042" and -42 gives "-0042". The width is only a minimum: 100000 would print six
    // digits, so EEILineWidth moves such a line to width 12 first.
    if (width == 5) {
        const long long v = std::llrint(value);  // halves to even in the default rounding mode
        if (v >= 0) std::snprintf(buf, sizeof buf, "%05lld", v);
        else std::snprintf(buf, sizeof buf, "-%04lld", -v);
        return buf;
    }
    // Three decimals of the single, a half going away from zero (0.0625 gives
    // 0.063): a single times 1000 is exact in a double.
    const double v = static_cast<float>(value);
    const double thousandths = std::round(std::fabs(v) * 1000.0);
    if (thousandths < 9.0e18) {
        // Printing from whole numbers keeps printf from rounding on its own: 12.5 becomes 12500
        // and then "00000012.500", and -12.5 gives "-0000012.500".
        const long long t = static_cast<long long>(thousandths);
        if (v >= 0) std::snprintf(buf, sizeof buf, "%08lld.%03lld", t / 1000, t % 1000);
        else std::snprintf(buf, sizeof buf, "-%07lld.%03lld", t / 1000, t % 1000);
        return buf;
    }
    // From 9.0e18 thousandths on, the conversion to long long could overflow. A single that large
    // has no fraction, so printf has nothing to round.
    if (v >= 0) std::snprintf(buf, sizeof buf, "%012.3f", v);
    else std::snprintf(buf, sizeof buf, "-%011.3f", -v);
    return buf;
}

std::string FormatEEIValue(std::string_view text, int width) {
    const std::size_t a = text.find_first_not_of(' ');
    const std::size_t b = text.find_last_not_of(' ');
    const std::string t = a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    // Stricter than FieldValue: strtod has to stop at the very end, so "12a" is refused, and so is
    // blank text.
    if (t.empty() || end != t.c_str() + t.size())
        throw std::invalid_argument("Type mismatch: \"" + std::string(text) + "\" is not a number");
    return FormatEEIValue(value, width);
}

// A head starting with 010209 gives "01/02/09"; parts past the end of a short line come out empty
// instead of throwing.
std::string GetEEIDate(std::string_view line) {
    const auto part = [&](std::size_t at) { return at < line.size() ? std::string(line.substr(at, 2)) : std::string(); };
    return part(0) + "/" + part(2) + "/" + part(4);
}

EEIFileCheck CheckEEIFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read '" + path + "'.");
    std::string line, first;
    int count = 0;
    bool haveFirst = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!haveFirst) {
            first = line;
            haveFirst = true;
        }
        // Counting stops at the first line that is too short for twelve fields of 5 or begins with
        // two blanks, so nothing after it counts. The length test comes first and keeps line[0]
        // and line[1] in range.
        if (line.size() < 80 || (line[0] == ' ' && line[1] == ' ')) break;
        ++count;
    }
    if (!haveFirst) throw std::runtime_error("'" + path + "' is empty.");
    const int yy = first.size() >= 6 ? std::atoi(first.substr(4, 2).c_str()) : 0;
    EEIFileCheck check;
    // Two-digit years turn at 50: 50 is 1950 and 49 is 2049. A first line under 6 characters
    // counts as 0, so 2000. The file is then valid with exactly 730 lines, or 732 in a leap year;
    // the fields themselves are not looked at.
    check.year = yy >= 50 ? 1900 + yy : 2000 + yy;
    check.valid = count == 2 * DaysInYear(check.year);
    return check;
}

EEIFileCheck CheckEEIFile(const std::string& path, Prompt& prompt) {
    try {
        return CheckEEIFile(path);
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
        return {};
    }
}

// An empty result means that no problem was found. The order matters: the length test protects the
// digit tests, and those protect the date arithmetic. The day is held to 31 whatever the month.
std::string EEILineProblem(std::string_view line) {
    if (line.size() < 20) return "the line is shorter than its 20-character head";
    for (int i = 0; i < 6; ++i)
        if (line[i] < '0' || line[i] > '9') return "the head does not begin with the date MMDDYY";
    const int month = (line[0] - '0') * 10 + (line[1] - '0');
    const int day = (line[2] - '0') * 10 + (line[3] - '0');
    if (month < 1 || month > 12 || day < 1 || day > 31) return "the head holds no valid date";
    if (line[6] != '1' && line[6] != '2') return "the half-day digit is neither 1 nor 2";
    // Must round as ParseEEILine does, or a line would be checked at one width and read at
    // another. Lengths of 75 to 85 give 5, and 158 to 170 give 12.
    const int width = static_cast<int>(std::nearbyint((static_cast<double>(line.size()) - 20.0) / 12.0));
    if (width != 5 && width != 12)
        return "a length of " + std::to_string(line.size()) + " characters gives no field width of 5 or 12";
    for (int i = 0; i < 12; ++i) {
        const std::size_t start = 20 + static_cast<std::size_t>(i) * width;
        if (start >= line.size()) break;
        const std::string_view field = line.substr(start, width);
        std::size_t k = 0;
        while (k < field.size() && field[k] == ' ') ++k;
        if (k < field.size() && field[k] == '-') ++k;
        bool digits = false, point = false;
        for (; k < field.size(); ++k) {
            const char c = field[k];
            if (c >= '0' && c <= '9') digits = true;
            else if (c == '.' && !point) point = true;
            else break;
        }
        while (k < field.size() && field[k] == ' ') ++k;
        // A blank field is accepted and reads as 0. A lone "-" or "." has no digits and is
        // refused, as is a field with anything but blanks after its number.
        const bool blank = field.find_first_not_of(' ') == std::string_view::npos;
        if (k != field.size() || (!digits && !blank))
            return "field " + std::to_string(i + 1) + " ('" + std::string(field) + "') is not a number";
    }
    return {};
}

std::array<float, 12> ParseEEILineChecked(std::string_view line, const std::string& where, long lineNumber) {
    const std::string problem = EEILineProblem(line);
    if (!problem.empty())
        throw EEIFormatError(where + " line " + std::to_string(lineNumber) + ": " + problem + ".");
    return ParseEEILine(line);
}

int EEILineWidth(const float* values, EEIWidthRule rule) {
    int width = rule == EEIWidthRule::Always12 ? 12 : 5;
    for (int i = 0; i < 12; ++i) {
        const double v = values[i];
        // The limits lie where rounding to three decimals would need a 13th character:
        // 99999999.9995 would become 100000000.000. Written as a negation, the test also refuses
        // NaN.
        if (!(v >= -9999999.9995 && v < 99999999.9995))
            throw EEIFormatError("the value " + std::to_string(v) + " cannot be written in an EEI field");
        const double asWritten = rule == EEIWidthRule::Always5 ? std::nearbyint(v) : v;
        if (asWritten > 99999.0 || asWritten < -9999.0) width = 12;
        if (rule == EEIWidthRule::EditorSave) {
            if (GeneralSingle(values[i]).find('.') != std::string::npos) width = 12;
        } else if (rule != EEIWidthRule::Always5 && v != std::floor(v)) {
            width = 12;
        }
    }
    return width;
}

std::string EEIHead(int year, int month, int day, int half) {
    char buf[24];
    // The second half of January 2, 2009 gives "0102092" and then blanks. Adding 100 keeps the
    // year's remainder from going negative.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%d             ", month % 100, day % 100, ((year % 100) + 100) % 100,
                  half);
    return buf;
}

namespace {

// A line under the head given (padded to its 20 characters); wide: width 12
// whatever the rule gives.
std::string FormatEEILineUnder(std::string line, const float* values, EEIWidthRule rule, bool wide = false) {
    // EEILineWidth is called for a wide line as well, because it also refuses values out of range.
    const int width = wide ? std::max(12, EEILineWidth(values, rule)) : EEILineWidth(values, rule);
    // Heads stored by ParseEEIText have 7 characters; without the padding the fields would not
    // start at offset 20.
    if (line.size() < 20) line.append(20 - line.size(), ' ');
    for (int i = 0; i < 12; ++i) {
        const double v = rule == EEIWidthRule::Always5 ? std::nearbyint(values[i]) : values[i];
        line += FormatEEIValue(v, width);
    }
    return line;
}

}  // namespace

std::string FormatEEILine(int year, int month, int day, int half, const float* values, EEIWidthRule rule) {
    return FormatEEILineUnder(EEIHead(year, month, day, half), values, rule);
}

namespace {

bool IsPointLine(const std::vector<int>& pointLines, std::size_t line) {
    return std::find(pointLines.begin(), pointLines.end(), static_cast<int>(line)) != pointLines.end();
}

// The year's lines; those listed in pointLines at width 12.
std::string FormatEEIYearLines(int year, const std::vector<float>& hours, EEIWidthRule rule, int lines,
                               const std::vector<int>& pointLines) {
    std::string text;
    // 170 covers the longest line: 20 + 12 * 12 characters and 2 for the line end make 166.
    text.reserve(static_cast<std::size_t>(DaysInYear(year)) * 2 * 170);
    std::size_t hour = 0;
    float twelve[12];
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= DaysInMonth(year, month); ++day)
            for (int half = 1; half <= 2; ++half) {
                // A negative count means the whole year. With lines = 3 the text ends when hour
                // reaches 36, after January 2 AM.
                if (lines >= 0 && static_cast<int>(hour / 12) >= lines) return text;
                for (int k = 0; k < 12; ++k, ++hour) twelve[k] = hour < hours.size() ? hours[hour] : 0.0f;
                try {
                    // hour has already moved past this line's twelve values, so the line's own
                    // number is hour / 12 - 1: 0 for the first line, when hour is 12.
                    text += FormatEEILineUnder(EEIHead(year, month, day, half), twelve, rule,
                                               !pointLines.empty() && IsPointLine(pointLines, hour / 12 - 1));
                } catch (const EEIFormatError& e) {
                    char date[40];
                    std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, year);
                    throw EEIFormatError(std::string("Row ") + date + (half == 1 ? " AM" : " PM") + ": " + e.what() +
                                         ".");
                }
                text += "\r\n";
            }
    return text;
}

}  // namespace

std::string FormatEEIYear(int year, const std::vector<float>& hours, EEIWidthRule rule, int lines) {
    return FormatEEIYearLines(year, hours, rule, lines, {});
}

void WriteEEIYearFile(const std::string& path, int year, const std::vector<float>& hours, EEIWidthRule rule) {
    // The text is complete before the path is handed on, so a refused value throws before anything
    // is written.
    WriteOutputFile(path, FormatEEIYear(year, hours, rule));
}

namespace {

// The lines of a section under the heads it holds.
std::string FormatEEIHeadedLines(const EEISection& s, EEIWidthRule rule) {
    std::string text;
    float twelve[12];
    // The heads set the number of lines, not the hours: missing hours are written as 0, and hours
    // beyond the last head are left out.
    for (std::size_t line = 0; line < s.heads.size(); ++line) {
        for (std::size_t k = 0; k < 12; ++k) {
            const std::size_t hour = line * 12 + k;
            twelve[k] = hour < s.hours.size() ? s.hours[hour] : 0.0f;
        }
        const std::string& head = s.heads[line];
        try {
            text += FormatEEILineUnder(head, twelve, rule, IsPointLine(s.pointLines, line));
        } catch (const EEIFormatError& e) {
            throw EEIFormatError("Row " + GetEEIDate(head) + (head.size() > 6 && head[6] == '2' ? " PM" : " AM") +
                                 ": " + e.what() + ".");
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace

void WriteEEIHeadedFile(const std::string& path, const EEISection& section, EEIWidthRule rule) {
    WriteOutputFile(path, FormatEEIHeadedLines(section, rule));
}

void WriteEEISectionedFile(const std::string& path, const std::vector<EEISection>& sections, EEIWidthRule rule) {
    std::string text;
    // A section with heads gets one line per head; one without is laid out on its year's calendar,
    // as far as its line count. A section read without data lines has a count of 0 and gets its
    // "**" line alone.
    for (const EEISection& s : sections)
        text += "**, " + std::to_string(s.year) + ", \r\n" +
                (s.heads.empty() ? FormatEEIYearLines(s.year, s.hours, rule, s.lines, s.pointLines)
                                 : FormatEEIHeadedLines(s, rule));
    WriteOutputFile(path, text);
}

namespace {

bool IsSectionLine(std::string_view line) {
    const std::size_t k = line.find_first_not_of(' ');
    return k != std::string_view::npos && line.substr(k, 2) == "**";
}

int SectionYear(std::string_view line, const std::string& where, long number) {
    const std::size_t comma = line.find(',');
    std::string field;
    if (comma != std::string_view::npos) {
        const std::size_t next = line.find(',', comma + 1);
        // Takes the text between the first and second comma without its blanks, so "**, 2009, "
        // gives 2009. With no comma the field stays empty and is refused, so ParseEEIText can rely
        // on a comma afterwards.
        for (char c : line.substr(comma + 1, next == std::string_view::npos ? std::string_view::npos : next - comma - 1))
            if (c != ' ') field += c;
    }
    char* end = nullptr;
    const long year = std::strtol(field.c_str(), &end, 10);
    if (field.empty() || *end != '\0' || year < 1 || year > 9999)
        throw EEIFormatError(where + " line " + std::to_string(number) + ": the section line names no year.");
    return static_cast<int>(year);
}

int HeadYear(std::string_view line) {
    const int yy = (line[4] - '0') * 10 + (line[5] - '0');
    return yy >= 50 ? 1900 + yy : 2000 + yy;
}

}  // namespace

EEIFileContents ParseEEIText(std::string_view text, const std::string& where) {
    EEIFileContents contents;
    EEISection* current = nullptr;
    std::size_t lineInSection = 0;
    long number = 0;
    // With a section line anywhere, the lines before the first one belong to no year.
    bool anySection = false;
    // Looks ahead for a section line, because a plain data line at the top has to be taken or
    // skipped before the first section line is met.
    for (std::size_t p = 0; p < text.size() && !anySection;) {
        std::size_t e = text.find('\n', p);
        if (e == std::string_view::npos) e = text.size();
        anySection = IsSectionLine(text.substr(p, e - p));
        p = e + 1;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsSectionLine(line)) {
            // Lines before the first section line belong to no year.
            if (!contents.sectioned) contents.sections.clear();
            contents.sectioned = true;
            const int year = SectionYear(line, where, number);
            contents.sections.push_back({year, std::vector<float>(24 * static_cast<std::size_t>(DaysInYear(year)), 0.0f), 0});
            // Taken anew after each push_back, which may move the sections in memory.
            current = &contents.sections.back();
            {
                const std::size_t comma = line.find(',');
                const std::size_t next = line.find(',', comma + 1);
                current->yearText = std::string(
                    line.substr(comma + 1, next == std::string_view::npos ? std::string_view::npos : next - comma - 1));
            }
            lineInSection = 0;
            continue;
        }
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;  // blank lines
        if (!current) {
            // Lines before the first section line belong to no year.
            if (!anySection && contents.sections.empty()) {
                const auto values = ParseEEILineChecked(line, where, number);
                // The first data line's head gives the year of a whole plain file. Later lines are
                // placed by their order, and their dates are not compared with it.
                const int year = HeadYear(line);
                contents.sections.push_back({year, std::vector<float>(24 * static_cast<std::size_t>(DaysInYear(year)), 0.0f), 1});
                current = &contents.sections.back();
                std::copy(values.begin(), values.end(), current->hours.begin());
                current->heads.emplace_back(line.substr(0, 7));
                lineInSection = 1;
            }
            continue;
        }
        const auto values = ParseEEILineChecked(line, where, number);
        // Index 3 fills hours 36 to 47. With 8760 hours, the 731st line would need 730 * 12 + 12 =
        // 8772 and is refused.
        if (lineInSection * 12 + 12 > current->hours.size())
            throw EEIFormatError(where + " line " + std::to_string(number) + ": more lines than the year " +
                                 std::to_string(current->year) + " has half-days.");
        std::copy(values.begin(), values.end(), current->hours.begin() + static_cast<std::ptrdiff_t>(lineInSection * 12));
        current->heads.emplace_back(line.substr(0, 7));
        ++lineInSection;
        current->lines = static_cast<int>(lineInSection);
    }
    // A section that holds its whole year is written whole.
    for (EEISection& sec : contents.sections)
        if (sec.lines * 12 >= static_cast<int>(sec.hours.size())) sec.lines = -1;
    return contents;
}

EEIFileContents ReadEEIFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EEIFormatError("Cannot read '" + path + "'.");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseEEIText(text.str(), "'" + path + "'");
}

// Sorts ascending from first to last, both included, and makes the same swaps in index, so each
// entry stays with its value. Equal values may change places, and a range of one element or none
// is left alone.
void QuickSort(std::vector<float>& values, std::vector<int>& index, int first, int last) {
    while (first < last) {
        const float pivot = values[first + (last - first) / 2];
        int i = first, j = last;
        do {
            while (values[i] < pivot) ++i;
            while (values[j] > pivot) --j;
            if (i <= j) {
                std::swap(values[i], values[j]);
                std::swap(index[i], index[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller part, loop on the larger: bounded depth.
        if (j - first < last - i) {
            QuickSort(values, index, first, j);
            first = i;
        } else {
            QuickSort(values, index, i, last);
            last = j;
        }
    }
}

// Returns the value and its position; the strict comparison keeps the earliest of equal maxima. An
// empty array throws at at(first), and last must be a valid index.
std::pair<float, int> FindMaximum(const std::vector<float>& values, int first, int last) {
    std::pair<float, int> best{values.at(first), first};
    for (int p = first + 1; p <= last; ++p)
        if (values[p] > best.first) best = {values[p], p};
    return best;
}

std::pair<float, int> FindMinimum(const std::vector<float>& values, int first, int last) {
    std::pair<float, int> best{values.at(first), first};
    for (int p = first + 1; p <= last; ++p)
        if (values[p] < best.first) best = {values[p], p};
    return best;
}

// Adding singles into a double keeps digits that a long sum in singles would lose. With last below
// first the total is 0.
double SumArray(const std::vector<float>& values, int first, int last) {
    double total = 0.0;
    for (int p = first; p <= last; ++p) total += values.at(p);
    return total;
}

}  // namespace tq::app
