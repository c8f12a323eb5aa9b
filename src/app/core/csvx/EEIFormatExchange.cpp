// EEI load and shape files side by side in one CSV table
// (EEI_Format_Data.csv): one column per file, or per year block of a
// multi-year file, and back into the files of the case folder.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/HourglassOn.h"
#include "common/ReplaceFile.h"
#include "app/core/simsetup/GeneralNumber.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace tq::csvx {

namespace {

using app::MsgButtons;
using app::MsgIcon;
using Fields = std::vector<std::string>;

// Upper limit on values per series and the number of data rows written by the export. The 8784
// hours of a leap year (24 * 366) fit below it.
constexpr int kRows = 8790;

// One CSV column in either direction. Only the import sets year and loadFile; ReadSeries leaves
// them at 0 and false. A year of 0 means the column name gave none.
struct Series {
    std::string name;
    std::vector<float> values;
    int year = 0;
    bool loadFile = false;
};

// The series of one EEI file: the whole file, or one per "**" year block.
std::vector<Series> ReadSeries(const std::string& path) {
    const std::string file = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ExchangeError("cannot read '" + file + "'");
    std::vector<std::string> lines;
    bool blocks = false;
    // All lines are collected before any is parsed, because a "**" found anywhere decides whether
    // the file becomes one series or one per year.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("**") != std::string::npos) blocks = true;
        lines.push_back(line);
    }
    std::vector<Series> series;
    if (!blocks) series.push_back({file, {}, 0, false});
    // Counts blank lines and year lines too, so the number in an error message is the line's
    // position in the file.
    long number = 0;
    for (const std::string& line : lines) {
        ++number;
        const std::string trimmed = Trim(line);
        if (blocks && trimmed.rfind("**", 0) == 0) {
            // "**, 2004, " leaves ", 2004, " after the marker, so the year is the second item. For
            // a.dat the series is then named "a.dat: 2004", the form the import takes apart again
            // at the colon.
            const Fields items = SplitPlain(trimmed.substr(2));
            if (items.size() < 2) throw ExchangeError(file + " line " + std::to_string(number) + ": the year line has no year");
            series.push_back({file + ": " + Trim(items[1]), {}, 0, false});
            continue;
        }
        if (trimmed.empty()) continue;
        if (series.empty())
            throw ExchangeError(file + " line " + std::to_string(number) + ": data before the first \"**\" year line");
        const auto values = app::ParseEEILineChecked(line, file, number);
        series.back().values.insert(series.back().values.end(), values.begin(), values.end());
        // Tested after each line, so an overlong file stops at the first line that passes the
        // limit.
        if (series.back().values.size() > static_cast<std::size_t>(kRows))
            throw ExchangeError(series.back().name + ": more than " + std::to_string(kRows) + " values");
    }
    // The export divides by the number of values and searches from the first to the last of them,
    // so an empty series must not get that far.
    for (const Series& s : series)
        if (s.values.empty()) throw ExchangeError(s.name + ": no values");
    return series;
}

// Asks for the target first and the sources second; cancelling either ends the export before
// anything is read. The table is then built whole in memory, one header cell and one column per
// series.
Outcome ExportEEIFormatData(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const auto csv = env.prompt.SaveFileDialog("Save As", kWriterFilter, env.casePath, e.ProposedFile(e.item, false));
    if (!csv) return Outcome::Cancelled;
    const std::vector<std::string> dats = env.prompt.OpenFilesDialog("Open", "*.dat|*.dat", env.casePath);
    if (dats.empty()) return Outcome::Cancelled;
    // The main window's hourglass until the file is open in the spreadsheet.
    const app::HourglassOn mainPointer(env.hourglass);
    try {
        std::vector<Series> series;
        for (const std::string& dat : dats) {
            std::vector<Series> more = ReadSeries(dat);
            series.insert(series.end(), more.begin(), more.end());
        }
        std::string text = "Index,";
        for (const Series& s : series) text += s.name + ",";
        text += "\r\n";
        // Each data row exists even when every series is shorter. A series that has run out gets a
        // single blank, which the import skips as an empty cell.
        for (int k = 1; k <= kRows; ++k) {
            text += std::to_string(k) + ",";
            for (const Series& s : series)
                text += (k <= static_cast<int>(s.values.size()) ? app::RoundTripSingle(s.values[k - 1]) : std::string(" ")) + ",";
            text += "\r\n";
        }
        // The rows are told apart by letters: a first 'A' is AVG, a second 'A' is MAX, a second
        // 'I' is MIN, and SUM keeps the value already in v. These labels are not numbers, which is
        // how the import knows that the data has ended.
        for (const char* label : {"AVG", "SUM", "MAX", "MIN"}) {
            text += std::string(label) + ",";
            for (const Series& s : series) {
                const int last = static_cast<int>(s.values.size()) - 1;  // 0-based
                const float sum = static_cast<float>(app::SumArray(s.values, 0, last));
                float v = sum;
                if (label[0] == 'A') v = sum / static_cast<float>(last + 1);
                else if (label[1] == 'A') v = app::FindMaximum(s.values, 0, last).first;
                else if (label[1] == 'I') v = app::FindMinimum(s.values, 0, last).first;
                text += app::RoundTripSingle(v) + ",";
            }
            text += "\r\n";
        }
        // The target is opened only now, so a source file that cannot be read or parsed fails the
        // export before the writer touches it.
        ExchangeWriter w(*csv);
        // Drops the final "\r\n", because the whole table goes out as one Line call.
        w.Line(text.substr(0, text.size() - 2));
        w.Close();
    } catch (const std::exception& x) {
        env.prompt.MessageBox(std::string("Export error: ") + x.what(), MsgButtons::OK, MsgIcon::Information);
        return Outcome::Failed;
    }
    if (env.openInExcel) env.openInExcel(*csv);
    return Outcome::Exported;
}

// A column name as a file of the case folder: one plain name ending ".dat".
bool IsSafeFileName(const std::string& name) {
    // Five characters are the least that leave a name before the ending, as in "a.dat". The size
    // test must come before the substr, whose start would wrap around for a name shorter than
    // four.
    return IsSafeFileNamePart(name) && name.size() >= 5 && ToUpper(name.substr(name.size() - 4)) == ".DAT";
}

// Turns each named column into a Series, fills the columns row by row, then joins columns of the
// same name into one file text. Those texts are handed to the session's file list and not written
// here.
Outcome ImportEEIFormatData(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keepsLog = false;
    spec.test = KeywordTest::None;
    // The session's own reader is already past the header, so the code below opens a second reader
    // to get the column names.
    spec.skipLines = 1;
    spec.errorTitled = false;
    // The files reach the case folder only when every column converted and
    // the import committed.
    const Outcome outcome = RunImport(env, spec, [&](ImportSession& s) {
        // Line 1 again: the header.
        ExchangeReader head(s.file.Path());
        std::string line1;
        head.ReadLine(line1);
        const Fields names = SplitPlain(line1);
        std::vector<Series> columns;
        // Position of each kept column in a CSV line. Empty header cells are passed over, so
        // "Index,a.dat,,b.dat" gives 1 and 3.
        std::vector<std::size_t> fieldOf;
        for (std::size_t i = 1; i < names.size(); ++i) {
            const std::string raw = Trim(names[i]);
            if (raw.empty()) continue;
            Series c{raw, {}, 0, false};
            if (raw.find("Load") != std::string::npos) {
                c.loadFile = true;
                // Guards the substr below, whose start would wrap around for a shorter name. In
                // "Load2004.dat" the eight last characters are "2004.dat", and the first four of
                // them are the year.
                if (raw.size() < 8) s.Fail("column " + raw + ": no year in the name");
                try {
                    c.year = ToLong(raw.substr(raw.size() - 8, 4));  // a fraction rounds half to even
                } catch (const ExchangeError&) {
                    s.Fail("column " + raw + ": '" + raw.substr(raw.size() - 8, 4) + "' is no year");
                }
            }
            // An exported year block such as "a.dat: 2004" splits into the file name and the year.
            if (const auto colon = raw.find(':'); colon != std::string::npos) {
                c.name = Trim(raw.substr(0, colon));
                try {
                    c.year = ToLong(raw.substr(colon + 1));
                } catch (const ExchangeError&) {
                    s.Fail("column " + raw + ": '" + Trim(raw.substr(colon + 1)) + "' is no year");
                }
            }
            if (!IsSafeFileName(c.name))
                s.Fail("column " + ShownFileName(raw) + ": '" + ShownFileName(c.name) +
                       "' is not a .dat file name of the case folder");
            columns.push_back(c);
            fieldOf.push_back(i);
        }
        // The values end at the first line whose index is no number: the
        // statistics rows, or an empty line.
        std::string line;
        while (s.file.ReadLine(line)) {
            const Fields f = SplitPlain(line);
            if (f.empty() || !IsNumberText(f[0])) break;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const std::size_t i = fieldOf[c];
                // Short lines and blank cells add nothing. Values are appended in reading order,
                // so the index in the first field does not place them.
                if (i >= f.size() || Trim(f[i]).empty()) continue;
                try {
                    columns[c].values.push_back(static_cast<float>(ToNumber(f[i])));
                } catch (const ExchangeError& x) {
                    s.Fail(columns[c].name + ": " + x.what());
                }
            }
        }
        // Marks columns already written into a file. With "a.dat: 2004", "b.dat" and "a.dat:
        // 2005", the first pass takes both blocks of a.dat in header order, and the second pass
        // takes b.dat.
        std::vector<bool> done(columns.size(), false);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (done[c]) continue;
            std::string text;
            for (std::size_t d = c; d < columns.size(); ++d) {
                if (done[d] || columns[d].name != columns[c].name) continue;
                done[d] = true;
                const Series& col = columns[d];
                // A column without a year is measured as 2004, a leap year, and so needs 24 * 366
                // = 8784 values. By the rule below 2000 has 366 days and 1900 has 365.
                const int year = col.year != 0 ? col.year : 2004;
                const int days = (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
                if (col.values.size() < static_cast<std::size_t>(24 * days))
                    s.Fail("column " + col.name + ": " + std::to_string(col.values.size()) + " values, " +
                           std::to_string(year) + " needs " + std::to_string(24 * days));
                // Only a year taken from after a colon gets a year line. A load file carries its
                // year in the file name, and a plain column has none to write.
                if (col.year != 0 && !col.loadFile) text += "**, " + std::to_string(year) + ", \r\n";
                try {
                    text += app::FormatEEIYear(year, col.values, app::EEIWidthRule::Exchange);
                } catch (const std::exception& x) {
                    s.Fail("column " + col.name + ": " + x.what());
                }
            }
            s.files.Add(env.casePath + "/" + columns[c].name, text, {env.casePath});
        }
    });
    return outcome;
}

}  // namespace

// The reader's 1 is the same count of heading lines as spec.skipLines in ImportEEIFormatData;
// change both together.
void RegisterEEIFormatKinds(Catalogue& c) {
    c.RegisterReader("EEIFormatDataCsv", ImportEEIFormatData, 1);
    c.RegisterWriter("EEIFormatDataCsv", ExportEEIFormatData);
}

}  // namespace tq::csvx
