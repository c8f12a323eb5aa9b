// The load of the load areas: yearly and monthly statistics of their load
// files (Area_Load_Statistics.csv, written only) and the load uncertainty
// patterns with their probabilities.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/fuels/LoadModule.h"
#include "common/CaseFiles.h"
#include "app/core/simsetup/GeneralNumber.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>

namespace tq::csvx {

namespace {

using app::MsgButtons;
using app::MsgIcon;
using Fields = std::vector<std::string>;

// Writes yearly and monthly statistics computed from hourly load files, and exchanges two plain
// tables: load patterns of twelve monthly values per area, and the probability of each pattern.
// The two pattern imports share PatternSpec and the two pattern exports share ExportPlainTable.
// Patterns should be imported before their probabilities, since the second import checks its names
// against the pattern table. Both imports empty their table before inserting.
bool IsLeap(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Sum, maximum, minimum, average and load factor of hours [first, first + count).
std::vector<std::string> Statistics(const std::vector<float>& hours, std::size_t first, std::size_t count) {
    // Starting from the first hour keeps the maximum and minimum right for loads that are all
    // negative or all positive. It also means that count must be at least 1 and the range must lie
    // within hours.
    float sum = 0, high = hours[first], low = hours[first];
    for (std::size_t i = first; i < first + count; ++i) {
        sum += hours[i];
        high = std::max(high, hours[i]);
        low = std::min(low, hours[i]);
    }
    const float average = sum / static_cast<float>(count);
    // The load factor is the average divided by the peak. Hours of 50 and 100 give a sum of 150
    // and 150 / (100 * 2) = 0.75. A peak of 0 gives 0 and avoids the division.
    const float factor = high == 0 ? 0.0f : sum / (high * static_cast<float>(count));
    return {app::RoundTripSingle(sum), app::RoundTripSingle(high), app::RoundTripSingle(low), app::RoundTripSingle(average), app::RoundTripSingle(factor)};
}

Outcome ExportAreaLoadStatistics(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The inner joins drop a load whose area or region doesn't exist. The subqueries take the
    // first row of a repeated identifier, so a load is not counted twice.
    const auto rows = QueryRows(
        env.db,
        "SELECT a.LoadAreaName, r.RegionName, l.Year, l.LoadFile FROM LoadAreaLoad l "
        "INNER JOIN LoadArea a ON a.rowid = (SELECT rowid FROM LoadArea WHERE LoadAreaID = l.LoadAreaID ORDER BY rowid "
        "LIMIT 1) INNER JOIN Region r ON r.rowid = (SELECT rowid FROM Region WHERE RegionID = a.RegionID ORDER BY rowid "
        "LIMIT 1) ORDER BY l.rowid");
    // Tested before RunExport, so that the user isn't led through an export with nothing to write.
    // It also applies when loads exist but the joins dropped all of them.
    if (rows.empty()) {
        env.prompt.MessageBox("No area load is defined in the present database.", MsgButtons::OK, MsgIcon::Exclamation);
        return Outcome::Message;
    }
    ExportSpec spec{e.ProposedFile(e.item, false), "", "ExportAreaLoadStatistics: "};
    spec.errorIcon = MsgIcon::None;
    spec.hourglass = true;
    spec.pointerBeforeErrorBox = true;
    return RunExport(env, spec, [&](ExchangeWriter& w,
                                                                                                  Progress&) {
        static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        w.Line("Area Name, Region Name, Load Year, Duration, Sum (Energy), Maximum (Peak), Minimum, Average, Load Factor");
        for (const auto& r : rows) {
            // A missing name stops the whole export, and the message gives the area and the year.
            if (r[3].IsNull()) throw ExchangeError("the load file of " + r[0].AsText() + " " + r[2].AsText() + " has no name");
            std::string path, error;
            // A load file is read only inside the case folder.
            if (!ResolveCaseFile(env.casePath + "/", r[3].AsText(), path, error)) throw ExchangeError(error);
            std::ifstream in(path, std::ios::binary);
            // A load file that can't be opened leaves out its area and year without a message,
            // while the export goes on with the next one.
            if (!in) continue;
            const long long year = r[2].AsInt64();
            // The year decides how many lines are needed: 2000 is a leap year and has 366 days,
            // 1900 is not and has 365.
            const int days = IsLeap(year) ? 366 : 365;
            std::vector<float> hours;
            hours.reserve(24 * days);
            std::string line;
            // A day takes two lines, so a normal year needs 730 and a leap year 732. A shorter
            // file stops the export; lines after the last needed one are not read.
            for (int n = 1; n <= 2 * days; ++n) {
                if (!std::getline(in, line))
                    throw ExchangeError(r[3].AsText() + ": " + std::to_string(n - 1) + " lines, " +
                                        std::to_string(2 * days) + " needed");
                // The file is opened as binary, so a Windows line end leaves its carriage return
                // on the line.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.size() < 14) throw ExchangeError(r[3].AsText() + " line " + std::to_string(n) + ": too short");
                const auto values = app::ParseEEILine(line);
                // The values are appended in file order, so the index in hours is the hour of the
                // year. The monthly ranges below depend on this.
                hours.insert(hours.end(), values.begin(), values.end());
            }
            const Fields head{r[0].AsText(), r[1].AsText(), r[2].AsText()};
            // Writes one row: area, region, year and duration, then the five statistics in the
            // order of the heading line.
            const auto write = [&](const std::string& duration, std::size_t first, std::size_t count) {
                Fields f = head;
                f.push_back(duration);
                for (auto& v : Statistics(hours, first, count)) f.push_back(v);
                w.Plain(f);
            };
            write("Yearly", 0, hours.size());
            static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            std::size_t first = 0;
            for (int m = 0; m < 12; ++m) {
                // The extra February day moves all later months. March starts at hour 24 * 59 =
                // 1416 in a normal year and at 1440 in a leap year.
                const std::size_t count = 24 * static_cast<std::size_t>(monthDays[m] + (m == 1 && IsLeap(year) ? 1 : 0));
                write(months[m], first, count);
                first += count;
            }
        }
    });
}

// The settings common to the two pattern imports. The files have no keyword row: the single
// heading line is skipped and its text is not tested.
ImportSpec PatternSpec(const CatalogueEntry& e) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keepsLog = false;
    spec.test = KeywordTest::None;
    spec.skipLines = 1;
    spec.errorTitled = false;
    spec.pointerBeforeErrorBox = true;
    spec.closingFirst = true;
    return spec;
}

// Turns a field into a number value, or fails with the column's name in front of the reason. Like
// the other converters here, it counts on Fail not returning.
db::Value NumberOf(const ImportSession& s, const std::string& field, const std::string& column) {
    try {
        return db::Value(ToNumber(field));
    } catch (const ExchangeError& x) {
        s.Fail(column + ": " + x.what());
    }
}

// Replaces the pattern table with the file's records: area, pattern and the twelve values M1 to
// M12.
Outcome ImportAreaLoadUncertaintyPattern(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, PatternSpec(e), [&](ImportSession& s) {
        // An area is named exactly as the file writes it.
        std::set<std::string> areas;
        {
            db::Statement st = env.db.Prepare("SELECT LoadAreaName FROM LoadArea WHERE LoadAreaName IS NOT NULL");
            while (st.Step()) areas.insert(st.GetText(0));
        }
        // Empties the table once the area names are read and before the first record is checked.
        EmptyTable(env.db, "LoadAreaLoadPattern");
        db::Statement insert = env.db.Prepare(
            "INSERT INTO LoadAreaLoadPattern (AreaName, PatternName, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
        Fields f;
        while (s.file.ReadRecord(14, f)) {
            // An area the case does not have stops the import; nothing is kept.
            if (!areas.count(f[0])) s.StopAt(0, "No found load area: " + f[0], MsgIcon::None);
            db::Params v{f[0], f[1]};
            // Month m is in field 1 + m, after the area and the pattern, so M1 comes from field 2
            // and M12 from field 13.
            for (int m = 1; m <= 12; ++m) v.push_back(NumberOf(s, f[1 + m], "M" + std::to_string(m)));
            insert.Reset();
            insert.BindAll(v);
            insert.Execute();
        }
    });
}

Outcome ImportAreaLoadUncertaintyPatternProbability(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Kept as a named variable, since the body below changes its closing message. This works as
    // long as RunImport refers to this object and reads the message after the body has run.
    ImportSpec spec = PatternSpec(e);
    return RunImport(env, spec, [&](ImportSession& s) {
        // A pattern is named exactly as the file writes it.
        std::set<std::string> patterns;
        {
            db::Statement st = env.db.Prepare("SELECT DISTINCT PatternName FROM LoadAreaLoadPattern WHERE PatternName IS "
                                              "NOT NULL");
            while (st.Step()) patterns.insert(st.GetText(0));
        }
        EmptyTable(env.db, "LoadAreaLoadPatternProb");
        db::Statement insert =
            env.db.Prepare("INSERT INTO LoadAreaLoadPatternProb (PatternName, Probability) VALUES (?1, ?2)");
        // Adds up the probabilities of the whole file, over all patterns.
        float total = 0;
        Fields f;
        while (s.file.ReadRecord(2, f)) {
            // With no patterns in the case there is nothing to compare with, and any name is
            // accepted. Otherwise an unknown name stops the import.
            if (!patterns.empty() && !patterns.count(f[0]))
                s.StopAt(0, "No found pattern: " + f[0], MsgIcon::None);
            const db::Value p = NumberOf(s, f[1], "Probability");
            insert.Reset();
            insert.BindAll({f[0], p});
            insert.Execute();
            // Summed as a single, so small rounding differences are expected and the test below
            // leaves room for them.
            total += static_cast<float>(p.AsDouble());
        }
        // The rows stay; a total other than 1 is a warning.
        if (total > 1.001f || total < 0.999f) {
            // The margin of 0.001 lets three times 0.3333 pass as 0.9999, while three times 0.33
            // gives 0.99 and the warning. A file without records has a total of 0 and is warned
            // about too.
            spec.success = "Total probability is not equal to 1.0.";
            spec.successIcon = MsgIcon::Critical;
            spec.title = "Warning";
        }
    });
}

// Writes a heading line and then the rows of a query as they come, with no conversion beyond text.
// The columns of sql must be in the order of header, since nothing here compares the two.
Outcome ExportPlainTable(ExchangeEnv& env, const CatalogueEntry& e, const std::string& header, const std::string& sql) {
    ExportSpec spec{e.ProposedFile(e.item, false), "", "Export error: "};
    spec.barHiddenBeforeErrorBox = true;
    return RunExport(env, spec, [&](ExchangeWriter& w, Progress& p) {
        w.Line(header);
        const auto rows = QueryRows(env.db, sql);
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            Fields line;
            // Takes as many columns as the query returns, so the same loop serves the 14 pattern
            // columns and the 2 probability columns.
            for (const auto& v : r) line.push_back(v.AsText());
            w.Plain(line);
            p.Step();
        }
    });
}

// The columns and the single heading line agree with what ImportAreaLoadUncertaintyPattern reads.
Outcome ExportAreaLoadUncertaintyPattern(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportPlainTable(env, e, "Area Name, Pattern, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12",
                            "SELECT AreaName, PatternName, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12 FROM "
                            "LoadAreaLoadPattern ORDER BY AreaName, PatternName, rowid");
}

Outcome ExportAreaLoadUncertaintyPatternProbability(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportPlainTable(env, e, "Pattern, Probability",
                            "SELECT PatternName, Probability FROM LoadAreaLoadPatternProb ORDER BY PatternName, "
                            "Probability, rowid");
}

}  // namespace

// The statistics have a writer and no reader, since they are computed from the load files and have
// no table of their own. The 1 given to the two readers is their single heading line, as in
// PatternSpec.
void RegisterAreaLoadKinds(Catalogue& c) {
    c.RegisterWriter("AreaLoadStatisticsCsv", ExportAreaLoadStatistics);
    c.RegisterReader("AreaLoadUncertaintyPatternCsv", ImportAreaLoadUncertaintyPattern, 1);
    c.RegisterWriter("AreaLoadUncertaintyPatternCsv", ExportAreaLoadUncertaintyPattern);
    c.RegisterReader("AreaLoadUncertaintyPatternProbabilityCsv", ImportAreaLoadUncertaintyPatternProbability, 1);
    c.RegisterWriter("AreaLoadUncertaintyPatternProbabilityCsv", ExportAreaLoadUncertaintyPatternProbability);
}

}  // namespace tq::csvx
