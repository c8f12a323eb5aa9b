// Hydro monthly variable schedules, and the monthly scheduling by daily
// pattern that rewrites the units' hydro curve files.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/CaseFiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// The values are matched to the members by position. Several neighbours are plain true or false,
// so a member added or moved in MonthlyKind could shift them without a compile error. Import and
// export share this one constant, which keeps their handling of the layout the same.
const MonthlyKind kHydroMonthly{2,
                                false,
                                true,
                                "Continue to import may change all existing hydro monthly variables!",
                                "Import Hydro Monthly Variable Schedules",
                                "Export Hydro Monthly Variable Schedules",
                                "DatatypeID",
                                ": Except the first two, a data item should be a non-negative value",
                                ": Error in data item 'Year' input",
                                ": Generator name is not a hydro unit of the case",
                                false,
                                false,
                                true};

// The work is done by the shared monthly code; only the settings above make it a hydro import.
Outcome ImportHydroMonthlyVarSchedule(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportMonthlyVariables(env, e, kHydroMonthly);
}

Outcome ExportHydroMonthlyVarSchedule(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ExportMonthlyVariables(env, e, kHydroMonthly);
}

// ---- Daily pattern ----

constexpr std::size_t kSlots = 8790;

// A hydro curve file: its year sections, each kept as read.
struct CurveSection {
    // Stays 0 when the section line carries no readable year. Such a section is kept and written
    // back, but does not match a study year.
    int year = 0;
    std::vector<std::string> lines;  // the section line first
    // Twelve values are added for each data line, so the position in the vector is the hour
    // counted from the start of the year.
    std::vector<float> values;       // the section's hours in order
};

// The sections keep their order in the file, and the import writes them back in that order.
struct CurveFile {
    std::vector<CurveSection> sections;
};

// Reads a curve file; "" when it fits the layout, else why not.
std::string ReadCurveFile(const std::string& path, CurveFile& file) {
    // Binary mode leaves the line ends untouched, so the CR is removed by hand below and files
    // with LF or CRLF read alike.
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be read";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.rfind("**", 0) == 0) {
            CurveSection s;
            const auto fields = SplitPlain(t);
            // The year is the second field of the section line, the form that SectionLines writes.
            // A missing or non-numeric field gives 0 and is no error.
            s.year = fields.size() > 1 && IsNumberText(fields[1]) ? static_cast<int>(ToNumber(fields[1])) : 0;
            s.lines.push_back(line);
            file.sections.push_back(std::move(s));
            continue;
        }
        // Blank lines are not stored, so they disappear when the file is rewritten.
        if (t.empty()) continue;
        if (file.sections.empty()) return "has data before its first section line";
        CurveSection& s = file.sections.back();
        std::array<float, 12> v{};
        try {
            v = app::ParseEEILine(line);
        } catch (const std::exception&) {
            return "has a line that is no curve line";
        }
        // A leap year has 366 days of two lines, 732 lines or 8784 values, which fits. One more
        // line would make 8796, above kSlots, and the file is refused.
        if (s.values.size() + 12 > kSlots) return "has a section longer than a year";
        s.lines.push_back(line);
        s.values.insert(s.values.end(), v.begin(), v.end());
    }
    // An empty file also ends here, with no sections at all; the import then starts one from
    // zeros.
    return {};
}

// The lines of a section of the study year from its hourly values.
std::vector<std::string> SectionLines(int year, const std::vector<float>& values) {
    std::vector<std::string> lines{"**, " + std::to_string(year) + ", "};
    const int days = app::GetDaysInYear(year);
    char head[32];
    for (int d = 1; d <= days; ++d) {
        const int month = app::GetMonthOfDay(d, year), day = app::GetDayOfMonth(d, year);
        for (int half = 1; half <= 2; ++half) {
            // The head is month, day, two-digit year and half of the day, followed by blanks: the
            // afternoon of 1 March 2024 starts with 0301242.
            std::snprintf(head, sizeof head, "%02d%02d%02d%d             ", month, day, year % 100, half);
            std::string line = head;
            for (int h = 0; h < 12; ++h) {
                // Day and half count from 1, the slot from 0: day 2, second half, first hour gives
                // 24 + 12 + 0 = 36. Hours beyond the given values are written as 0.
                const std::size_t slot = static_cast<std::size_t>(24 * (d - 1) + 12 * (half - 1) + h);
                line += app::FormatEEIValue(slot < values.size() ? values[slot] : 0.0f, 5);
            }
            lines.push_back(line);
        }
    }
    return lines;
}

// Each line carries 24 hourly values that are repeated on every day of one month, or of the whole
// year for month 0, in the unit's curve file. The changes gather in memory, and the files are
// handed over only after the last line has been read.
Outcome ImportHydroDailyPattern(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all existing hydro General Data.\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.confirmTitle = "Import Hydro Monthly Schedule Data";
    spec.title = "Import Hydro Monthly Variable Schedules";
    spec.errorTitle = "Import Hydro Monthly Schedules";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::None;
    spec.skipLines = 1;
    // The closing box comes over the full bar.
    spec.closingFirst = true;
    spec.logAt = ImportSpec::LogAt::AfterKeyword;
    // Keyed by path, so several months of a unit, or several units on one curve file, build on
    // each other instead of overwriting the earlier change.
    std::map<std::string, CurveFile> changed;  // curve files to write, by path
    const Outcome outcome = RunImport(env, spec, [&](ImportSession& s) {
        s.progress.Start();
        const int year = app::GetStartYear(env.db);
        const int days = app::GetDaysInYear(year);
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator WHERE GeneratorType = 2 ORDER BY rowid",
                            NameMap::Match::AsWritten);
        // An empty Hydro or HydroCurve table is told apart from a unit without a row or a curve.
        const bool hydroRows = env.db.Scalar("SELECT EXISTS (SELECT 1 FROM Hydro)").AsInt64() != 0;
        const bool curves = env.db.Scalar("SELECT EXISTS (SELECT 1 FROM HydroCurve)").AsInt64() != 0;
        Fields f;
        // The 26 fields are the unit name, the month and the 24 hours.
        while (s.file.ReadRecord(26, f)) {
            s.progress.Step();
            const std::string& name = f[0];
            // This fail only logs, and the caller skips the line with continue; s.Fail stops the
            // whole import. The two differ by one capital letter.
            const auto fail = [&](const std::string& text) { s.log.Line(text); };
            const auto unit = units.Find(name);
            if (!unit) {
                fail("Hydro Genertor '" + name + "' cannot be found in TQ database");
                continue;
            }
            const auto hydro = QueryRows(env.db, "SELECT CurveID, Multiplier FROM Hydro WHERE GeneratorKey = ?1", {*unit});
            if (hydro.empty()) {
                // With rows in Hydro the unit merely lacks its own; with an empty table the other
                // message is given.
                fail(hydroRows ? "Hydro Unit '" + name + "' does not have a curve."
                               : "Hydro Unit '" + name + "' cannot be found in TQ database.");
                continue;
            }
            const db::Value curveId = hydro[0][0];
            const double multiplier = hydro[0][1].AsDouble();
            const auto curve = QueryRows(env.db, "SELECT CurveFile FROM HydroCurve WHERE CurveID = ?1 ORDER BY rowid LIMIT 1",
                                         {curveId});
            if (curve.empty()) {
                fail((curves ? "CurveID '" : "Curve '") + curveId.AsText() + "' of Hydro Unit '" + name +
                     "' cannot be found in TQ database.");
                continue;
            }
            // The curve file, as an earlier line of this import left it, else
            // as it is on disk: a file that cannot be read stops the import.
            std::string path, error;
            if (!ResolveCaseFile(env.casePath + "/", curve[0][0].AsText(), path, error))
                s.Fail("Hydro Unit '" + name + "' : " + error);
            auto it = changed.find(path);
            CurveFile file;
            if (it != changed.end()) {
                // A working copy is changed, not the map entry, so a line rejected further down
                // leaves the earlier changes as they were.
                file = it->second;
            } else if (const std::string problem = ReadCurveFile(path, file); !problem.empty()) {
                s.Fail("Hydro Unit '" + name + "' : the curve file '" + curve[0][0].AsText() + "' " + problem);
            }
            // Month 0 means the whole year. The check comes after the curve file was read, so an
            // unreadable file stops the import even when the month is wrong too.
            const int month = Int16At(s, f, 1, "Month");
            if (month < 0 || month > 12) {
                fail("Hydro Genertor '" + name + "' Month value is wrong");
                continue;
            }
            std::vector<double> pattern;
            for (std::size_t h = 0; h < 24; ++h) {
                double value = 0;
                try {
                    // The value is rounded to a whole number before the division, with halves
                    // going to the even neighbour in the default rounding mode: 2.5 becomes 2 and
                    // 3.5 becomes 4.
                    value = std::nearbyint(ToNumber(f[2 + h]));
                } catch (const ExchangeError&) {
                    s.Fail("Hour" + std::to_string(h + 1) + ": '" + f[2 + h] + "' is not a number");
                }
                if (multiplier == 0) s.Fail("Hydro Unit '" + name + "' : Division by zero (Multiplier is 0)");
                // The curve holds values per unit of Multiplier, so a file value of 150 with a
                // Multiplier of 1.5 is stored as 100.
                pattern.push_back(value / multiplier);
            }
            bool fits = true;
            // The curve columns are five characters wide. 99999.5 would round to 100000 and
            // -9999.5 to -10000, both six characters. A NaN fails the comparisons too and is
            // rejected.
            for (double v : pattern) fits = fits && v < 99999.5 && v > -9999.5;
            if (!fits) {
                fail("Hydro Unit '" + name + "' : a value of 100000 or more does not fit the curve file");
                continue;
            }
            // The study year's section; without one, a new one on the values of the last section.
            CurveSection* target = nullptr;
            // The loop runs to the end, so with two sections of the study year the last one is
            // taken.
            for (auto& sec : file.sections)
                if (sec.year == year) target = &sec;
            if (target == nullptr) {
                CurveSection sec;
                sec.year = year;
                if (!file.sections.empty()) sec.values = file.sections.back().values;
                file.sections.push_back(std::move(sec));
                // The pointer is taken after the push_back, since growing the vector may move its
                // sections.
                target = &file.sections.back();
            }
            // The full size makes every index below valid: the last hour of a leap year is slot 24
            // * 365 + 23 = 8783. Hours the section did not have become 0.
            target->values.resize(kSlots, 0.0f);
            // For March of a leap year first is 61 and last is 61 + 31 - 1 = 91, so the writing
            // starts at slot 24 * 60 = 1440.
            const int first = month == 0 ? 1 : app::GetDayOfYear(month, 1, year);
            const int last = month == 0 ? days : first + app::GetDaysInMonth(month, year) - 1;
            for (int d = first; d <= last; ++d)
                for (int h = 0; h < 24; ++h)
                    target->values[static_cast<std::size_t>(24 * (d - 1) + h)] = static_cast<float>(pattern[static_cast<std::size_t>(h)]);
            // The whole section is written anew from its values; the other sections keep their
            // lines as read.
            target->lines = SectionLines(year, target->values);
            // Only a line that passed every check gets here. The move empties the working copy, so
            // neither it nor target may be used afterwards.
            changed[path] = std::move(file);
            s.log.Head("Hydro Genertor '" + name + "' data update successful!");
        }
        // The files are written under temporary names and put into place
        // after the import committed.
        for (const auto& [path, file] : changed) {
            // The stored lines carry no line end, so each gets exactly one CRLF, also in a file
            // that had plain LF before.
            std::string text;
            for (const auto& sec : file.sections)
                for (const auto& l : sec.lines) text += l + "\r\n";
            s.files.Add(path, text, {env.casePath});
        }
    });
    return outcome;
}

}  // namespace

// The daily pattern has a reader and no writer, so it can only be imported. Its 1 repeats
// skipLines in ImportHydroDailyPattern.
void RegisterHydroScheduleKinds(Catalogue& c) {
    c.RegisterReader("HydroMonthlyVarScheduleCsv", ImportHydroMonthlyVarSchedule, 2);
    c.RegisterWriter("HydroMonthlyVarScheduleCsv", ExportHydroMonthlyVarSchedule);
    c.RegisterReader("HydroDailyPatternCsv", ImportHydroDailyPattern, 1);
}

}  // namespace tq::csvx
