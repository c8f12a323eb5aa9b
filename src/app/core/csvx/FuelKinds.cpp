// The fuel list, fuel groups, and monthly and daily fuel prices.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"

#include <array>

#include "common/NumberText.h"

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// The position in this array is the code kept in FuelGroup.MCDistribution: the import turns
// "Normal" into 1 and the export turns 1 back into "Normal". Reordering the names would change the
// meaning of codes already stored, and a fourth name would also need the export's test for codes
// above 2 changed.
const std::array<const char*, 3> kDistributionNames = {"Uniform", "Normal", "LogNormal"};
// Used both as the headings of the monthly export and as the field names given to NumberAt on
// import. Entry m belongs to field 2 + m of the record and to column V(m + 1), so "Jan" is field 2
// and V1.
const std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

ImportSpec Spec(const CatalogueEntry& e, const std::string& confirm, MsgIcon icon, const std::string& title,
                int skip) {
    ImportSpec s;
    s.hourglass = MainHourglass::None;  // these readers leave the pointer alone
    s.confirm = confirm + "\r\nAre you sure to continue?";
    s.confirmIcon = icon;
    s.confirmTitle = title;
    s.title = title;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.keyword = e.keyword;
    s.skipLines = skip;
    return s;
}

// Applies one row on its own. A value of the row that does not convert shows
// "<number> - <description>" (the file, line and field after it) in a box of
// the step's title; the row is left out and the reader goes on with the next.
template <class Apply>
void ApplyRow(ImportSession& s, const std::string& title, Apply&& apply) {
    // Only these two exception types cost a single row; anything else thrown by `apply` goes on to
    // RunImport and ends the import. There is no savepoint here, so `apply` must convert its
    // values before it executes a statement: a write done before the throw would stay in the
    // transaction. A row dropped this way is told in the box and adds no line to the log.
    try {
        apply();
    } catch (const ExchangeError& e) {
        const std::string what = e.what();
        // The error number is chosen from the message text, with case counting: a text that
        // contains "Overflow" gives 6, every other one gives 13. Rewording the messages of
        // ExchangeError can therefore change the number shown.
        const char* error = what.find("Overflow") != std::string::npos ? "6 - Overflow" : "13 - Type mismatch";
        s.env.prompt.MessageBox(std::string(error) + " (" + what + ")", app::MsgButtons::OK, MsgIcon::Information,
                                title);
    } catch (const NumberOverflow& e) {
        // The position is added here from the reader, so the box names the place as well as the
        // overflow.
        s.env.prompt.MessageBox("6 - Overflow (" + s.file.Where() + ", " + e.what() + ")", app::MsgButtons::OK,
                                MsgIcon::Information, title);
    }
}

// ---- Fuel list ----

Outcome ImportFuelList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Three lines are skipped because the export writes three before the first fuel: the keyword,
    // the note about FuelID and the headings.
    const ImportSpec spec = Spec(e, "Continue to import may change all the existing fuel name!", MsgIcon::Exclamation,
                                 "Import Fuel Name Change List", 3);
    return RunImport(env, spec, [&](ImportSession& s) {
        // The three statements are prepared once and run again for each row, which is why every
        // use below starts with Reset before new values are bound.
        db::Statement rename = env.db.Prepare("UPDATE Fuel SET FuelName = ?1 WHERE FuelID = ?2");
        // No FuelID is given, so the database assigns it; a new fuel starts in group 0.
        db::Statement add = env.db.Prepare("INSERT INTO Fuel (FuelName, FuelGroupID) VALUES (?1, 0)");
        // Gives a new fuel one schedule row, for year 0 with twelve zero prices.
        db::Statement price = env.db.Prepare(
            "INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) "
            "VALUES (?1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
        s.progress.Start();
        Fields f;
        while (s.file.ReadRecord(2, f)) {
            s.progress.Step();
            // Trim serves only the test: a name that passes is stored as it was read, with any
            // blanks around it.
            if (Trim(f[1]).empty()) {
                s.log.Quoted(f, ": Fuel name cannot be empty !");
                continue;
            }
            ApplyRow(s, "Update Fuel Tables", [&] {
                // The identifier is the leading number of the field ("12 coal"
                // is 12); a number no fuel has, such as 12.5, adds the fuel.
                const std::string id = Trim(f[0]);
                // A row without an identifier skips the rename and is added as a new fuel.
                if (!id.empty()) {
                    rename.Reset();
                    rename.BindAll({f[1], LeadingNumber(id)});
                    // The return leaves only the lambda, and the reader goes on with the next row.
                    // When no fuel has the number, control falls through to the insert, and the
                    // number in the file is not used: "70" with no fuel 70 adds the name under
                    // whatever FuelID the database assigns.
                    if (rename.Execute() > 0) return;
                }
                add.Reset();
                add.BindAll({f[1]});
                add.Execute();
                price.Reset();
                // LastInsertId must be read straight after add.Execute(), before another insert
                // replaces it; it ties the price row to the fuel just added.
                price.BindAll({static_cast<long long>(env.db.LastInsertId())});
                price.Execute();
            });
        }
    });
}

Outcome ExportFuelList(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Fuel Name Change List"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         WriteTexts(w, {"", "DO NOT CHANGE the FuelID field!"});
                         WriteTexts(w, {"FuelID", "Fuel Name"});
                         const auto rows = QueryRows(env.db, "SELECT FuelID, FuelName FROM Fuel ORDER BY FuelID");
                         // With no fuels the bar is never started, and the loop below takes no
                         // step either.
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             w.Quoted({XValue::Number(r[0]), XValue::Of(r[1])});
                             p.Step();
                         }
                     });
}

// ---- Fuel groups ----

Outcome ImportFuelGroup(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Two lines come before the first group, the keyword and the headings.
    const ImportSpec spec = Spec(e, "Continue to import may change the existing fuel group data!", MsgIcon::Critical,
                                 "Import Fuel Group", 2);
    return RunImport(env, spec, [&](ImportSession& s) {
        s.progress.Start();
        Fields f;
        while (s.file.ReadRecord(5, f)) {
            s.progress.Step();
            if (Trim(f[1]).empty()) {
                s.log.Quoted(f, " :Fuel Group Name is not defined");
                continue;
            }
            // Stays Null unless field 4, trimmed, equals one of the names exactly, case included:
            // "LogNormal" gives 2, while "lognormal" leaves it Null.
            db::Value distribution;
            for (std::size_t i = 0; i < kDistributionNames.size(); ++i)
                if (Trim(f[4]) == kDistributionNames[i]) distribution = db::Value(static_cast<int>(i));
            const double variation = SingleGeneral(LeadingNumber(Trim(f[2]))),
                         percentile = SingleGeneral(LeadingNumber(Trim(f[3])));
            const std::string id = Trim(f[0]);
            if (!id.empty()) {
                // Matched by the field's leading number; a new group takes the
                // field itself, which must then be a whole number.
                const double key = LeadingNumber(id);
                // With a Null distribution the first form leaves MCDistribution out, so the code
                // already stored for the group survives the import. In the second form ?5 stands
                // before ?4 in the text, but the parameters are numbered, so the values still bind
                // by their place in the list.
                const int changed =
                    distribution.IsNull()
                        ? env.db.Execute("UPDATE FuelGroup SET FuelGroupName = ?1, MCVariation = ?2, MCPercentile = ?3 "
                                         "WHERE FuelGroupID = ?4",
                                         {f[1], variation, percentile, key})
                        : env.db.Execute("UPDATE FuelGroup SET FuelGroupName = ?1, MCVariation = ?2, MCPercentile = ?3, "
                                         "MCDistribution = ?5 WHERE FuelGroupID = ?4",
                                         {f[1], variation, percentile, key, distribution});
                // No group has this key, so the row becomes a new one. ToInt32 runs while the
                // parameters are being built, before Execute, so a field it refuses inserts
                // nothing. Here a Null distribution is stored as Null, unlike in the update.
                if (changed == 0)
                    ApplyRow(s, "Update Fuel Group Tables", [&] {
                        env.db.Execute("INSERT INTO FuelGroup (FuelGroupID, FuelGroupName, MCVariation, MCPercentile, "
                                       "MCDistribution) VALUES (?1, ?2, ?3, ?4, ?5)",
                                       {static_cast<long long>(ToInt32(id)), f[1], variation, percentile, distribution});
                    });
                continue;
            }
            // No identifier: the row cannot name a new group.
            s.log.Quoted(f, ": Fuel Group ID is not defined");
        }
    });
}

Outcome ExportFuelGroup(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Fuel Group Data"}, [&](ExchangeWriter& w, Progress&) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"Fuel Group ID", "Fuel Group Name", "Variation", "Percentile", "Distribution"});
        // The groups are written as they are checked, so when one of them throws, the file keeps
        // the lines of the groups before it.
        for (const auto& r : QueryRows(env.db,
                                       "SELECT FuelGroupID, FuelGroupName, MCVariation, MCPercentile, MCDistribution "
                                       "FROM FuelGroup ORDER BY FuelGroupID")) {
            // A group without a distribution, or with another code, stops the export.
            if (r[4].IsNull())
                throw ExchangeError("fuel group " + r[0].AsText() + " has no distribution code");
            // The code is used as an array index below, so it has to pass the range test first.
            const auto code = r[4].AsInt64();
            if (code < 0 || code > 2)
                throw ExchangeError("fuel group " + r[0].AsText() + " has the distribution code " + r[4].AsText() +
                                    ", which is none of 0, 1, 2");
            const XValue distribution = XValue::Text(kDistributionNames[static_cast<std::size_t>(code)]);
            w.Quoted({XValue::Number(r[0]), XValue::Of(r[1]), XValue::Number(SingleGeneral(r[2])),
                      XValue::Number(SingleGeneral(r[3])), distribution});
        }
    });
}

// ---- Monthly prices ----

Outcome ImportFuelCostMonthly(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // Not const like the other readers' specs, because the keyword test is changed from the
    // default before the import runs.
    ImportSpec spec = Spec(e, "Continue to import may change the existing fuel cost data!", MsgIcon::Exclamation,
                           "Import Fuel Cost", 2);
    spec.test = KeywordTest::Line;
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY FuelID");
        // Pass 1: every line checked before anything is stored.
        bool failed = false;
        std::string line;
        // This pass reads raw lines, not records, so that a rejected line can be logged just as it
        // stands in the file. Quotes are removed only from the split fields; `line` keeps its own.
        while (s.file.ReadLine(line)) {
            if (Trim(line).empty()) continue;
            Fields f = SplitPlain(line);
            for (auto& field : f) std::erase(field, '"');
            std::string reasons;
            int column = -1;  // the first field at fault
            if (!fuels.Find(f[0])) {
                reasons += ": Invalid fuel name, ";
                column = 0;
            }
            // Field 1 is the year and fields 2 to 13 are the months; a field missing at the end of
            // the line is tested as an empty text. The two faults are treated differently: a text
            // that is no number ends the import at once through Fail, while a negative value is
            // only noted, and the first one ends the loop.
            for (std::size_t i = 1; i <= 13; ++i) {
                const std::string v = i < f.size() ? f[i] : std::string();
                if (!IsNumberText(v)) s.Fail("field " + std::to_string(i + 1) + ": '" + v + "' is not a number");
                if (ToNumber(v) < 0) {
                    reasons += " :negative value is not allowed";
                    // An unknown fuel name keeps column 0. With a bad name and -3 in field 3, both
                    // reasons are logged but the column given is that of the name; with a good
                    // name it is 3.
                    if (column < 0) column = static_cast<int>(i);
                    break;
                }
            }
            if (!reasons.empty()) {
                s.log.Line(line + ": " + reasons, column);
                failed = true;
            }
        }
        // Tested after the loop, so the log collects the rejected lines of the whole file and not
        // just the first. Nothing has been stored by then. Rewind then has to come before pass 2,
        // since this pass has read the file to its end.
        if (failed) StopAfterCheckPass(s);
        // Pass 2.
        s.Rewind();
        // The bar starts only here, so its steps count the records being stored and not the lines
        // checked.
        s.progress.Start();
        Fields f;
        while (s.file.ReadRecord(14, f)) {
            s.progress.Step();
            const auto fuel = fuels.Find(f[0]);
            // Pass 1 looked the name up in a field split another way, so it is looked up again
            // here. A miss ends the import and does not merely drop the row.
            if (!fuel) s.Fail("Fuel Name: '" + f[0] + "' is not a fuel of the case");
            ApplyRow(s, "Update Fuel Cost Schedule", [&] {
                // The order of the values fixes the parameter numbers for the update and the
                // insert alike: ?1 is the fuel, ?2 the year and ?3 to ?14 the months. For m = 0,
                // field 2 becomes ?3, which is V1.
                db::Params values{*fuel, Int16At(s, f, 1, "Year")};
                for (std::size_t m = 0; m < 12; ++m)
                    values.push_back(SingleGeneral(NumberAt(s, f, 2 + m, kMonths[m])));
                // If the table holds several rows for one fuel and year, only the one with the
                // lowest rowid is changed. A fuel and year that appear twice in the file reach the
                // same row, so the later line wins.
                const int changed = env.db.Execute(
                    "UPDATE FuelCostSchedule SET V1=?3, V2=?4, V3=?5, V4=?6, V5=?7, V6=?8, V7=?9, V8=?10, V9=?11, "
                    "V10=?12, V11=?13, V12=?14 WHERE rowid = (SELECT min(rowid) FROM FuelCostSchedule "
                    "WHERE FuelID = ?1 AND Year = ?2)",
                    values);
                if (changed == 0)
                    env.db.Execute("INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
                                   "V10, V11, V12) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
                                   values);
            });
        }
    });
}

Outcome ExportFuelCostMonthly(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Fuel Cost Data"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        Fields head{"Fuel Name", "Year"};
        for (const char* m : kMonths) head.push_back(m);
        WriteTexts(w, head);
        const auto fuels = QueryRows(env.db, "SELECT FuelID, FuelName FROM Fuel ORDER BY FuelID");
        // The bar counts fuels, not lines: a fuel with several years writes several lines for one
        // step, and a fuel without a schedule writes none but still steps.
        if (!fuels.empty()) p.Start(static_cast<int>(fuels.size()));
        for (const auto& fuel : fuels) {
            for (const auto& r : QueryRows(env.db,
                                           "SELECT Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12 "
                                           "FROM FuelCostSchedule WHERE FuelID = ?1 ORDER BY rowid",
                                           {fuel[0]})) {
                // The year, then twelve single-precision prices.
                std::vector<XValue> line{XValue::Of(fuel[1]), XValue::Number(r[0])};
                // Starts at 1 because r[0] is the year, already placed in the line above.
                for (std::size_t i = 1; i < r.size(); ++i) line.push_back(XValue::Number(SingleGeneral(r[i])));
                w.Quoted(line);
            }
            p.Step();
        }
    });
}

// ---- Daily prices ----

Outcome ImportFuelCostDaily(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    const ImportSpec spec = Spec(e, "Continue to import may change the existing data of daily fuel cost!",
                                 MsgIcon::Critical, "Import Daily Fuel Cost", 2);
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY FuelID");
        // The SQL for the 31 day columns is built in three parts: the SET list, the column list
        // and the parameter marks. Parameters ?1 to ?3 are the fuel, year and month, so day d is
        // ?(d + 3): Day1 is ?4 and Day31 is ?34.
        std::string set, cols, marks;
        for (int d = 1; d <= 31; ++d) {
            const std::string n = std::to_string(d);
            set += (d > 1 ? ", " : "") + std::string("Day") + n + " = ?" + std::to_string(d + 3);
            cols += ", Day" + n;
            marks += ", ?" + std::to_string(d + 3);
        }
        db::Statement update = env.db.Prepare(
            "UPDATE FuelCostDaily SET " + set +
            " WHERE rowid = (SELECT min(rowid) FROM FuelCostDaily WHERE FuelID = ?1 AND Year = ?2 AND Month = ?3)");
        db::Statement insert = env.db.Prepare("INSERT INTO FuelCostDaily (FuelID, Year, Month" + cols +
                                              ") VALUES (?1, ?2, ?3" + marks + ")");
        s.progress.Start();
        Fields f;
        // 34 fields are the fuel name, the year, the month and 31 days.
        while (s.file.ReadRecord(34, f)) {
            s.progress.Step();
            // Null days (#NULL#, empty) are stored as Null; the others must not be negative.
            bool negative = false;
            // Field d holds day d - 2, so 3 is Day1 and 33 is Day31. Null is tested before
            // AsDouble, so an empty day does not count as negative.
            for (std::size_t d = 3; d <= 33; ++d) {
                const db::Value v = NumberAt(s, f, d, "Day" + std::to_string(d - 2));
                if (!v.IsNull() && v.AsDouble() < 0) negative = true;
            }
            // This test comes before the fuel lookup, so a row with both faults is logged once,
            // for the negative value.
            if (negative) {
                s.log.Quoted(f, " :negative value is not allowed");
                continue;
            }
            const auto fuel = fuels.Find(f[0]);
            if (!fuel) {
                s.log.Quoted(f, ": Invalid fuel name");
                continue;
            }
            ApplyRow(s, "Update Daily Fuel Cost", [&] {
                // The values must follow the numbering used in the SQL above: three keys, then the
                // days in order. They are all converted before either statement runs, so a row
                // that fails to convert leaves nothing behind.
                db::Params values{*fuel, Int16At(s, f, 1, "Year"), Int16At(s, f, 2, "Month")};
                for (int d = 1; d <= 31; ++d)
                    values.push_back(SingleGeneral(NumberAt(s, f, 2 + d, "Day" + std::to_string(d))));
                update.Reset();
                update.BindAll(values);
                // No row exists yet for this fuel, year and month, so the same list is bound to
                // the insert, whose parameters have the same numbers.
                if (update.Execute() == 0) {
                    insert.Reset();
                    insert.BindAll(values);
                    insert.Execute();
                }
            });
        }
    });
}

Outcome ExportFuelCostDaily(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Daily Fuel Cost Data"},
                     [&](ExchangeWriter& w, Progress& p) {
                         WriteKeywordLine(w, e.keyword);
                         Fields head{"Fuel Name", "Year", "Month"};
                         std::string days;
                         // Headings and selected columns grow in the same loop, which keeps each
                         // day's value under its own heading.
                         for (int d = 1; d <= 31; ++d) {
                             head.push_back("Day" + std::to_string(d));
                             days += ", d.Day" + std::to_string(d);
                         }
                         WriteTexts(w, head);
                         // The inner join leaves out daily prices whose FuelID is not in the Fuel
                         // table, as there is no name to write for them.
                         const auto rows = QueryRows(env.db, "SELECT f.FuelName, d.Year, d.Month" + days +
                                                                 " FROM FuelCostDaily d INNER JOIN Fuel f ON "
                                                                 "d.FuelID = f.FuelID ORDER BY f.FuelID, d.Year, d.Month");
                         if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
                         for (const auto& r : rows) {
                             std::vector<XValue> line{XValue::Of(r[0])};
                             // Columns 1 and 2, the year and month, are written as stored; from
                             // column 3 on, the days pass through SingleGeneral, as they do on
                             // import.
                             for (std::size_t i = 1; i < r.size(); ++i)
                                 line.push_back(XValue::Number(i < 3 ? r[i] : SingleGeneral(r[i])));
                             w.Quoted(line);
                             p.Step();
                         }
                     });
}

}  // namespace

void RegisterFuelKinds(Catalogue& c) {
    // A fraction in a group identifier is refused; a text is read for its
    // leading number.
    AddFieldRules("FuelGroupCsv", {{.column = 0,
                                    .name = "FuelGroupID",
                                    .check = FieldCheck::Whole,
                                    .nullable = true,
                                    .stored = "FuelGroup.FuelGroupID"}});
    // A fuel not in the case is added under its name.
    AddNameColumns("FuelListCsv", {{.column = 1, .what = "fuel", .existing = "SELECT FuelName FROM Fuel"}});
    // Reader and writer of a kind are registered under the same name, which is also the name its
    // rules above were added under; a different spelling would separate the rules from the reader.
    // The last argument equals the skip count that the reader passes to Spec, here 3 and below 2.
    c.RegisterReader("FuelListCsv", ImportFuelList, 3);
    c.RegisterWriter("FuelListCsv", ExportFuelList);
    c.RegisterReader("FuelGroupCsv", ImportFuelGroup, 2);
    c.RegisterWriter("FuelGroupCsv", ExportFuelGroup);
    c.RegisterReader("FuelCostMonthlyCsv", ImportFuelCostMonthly, 2);
    c.RegisterWriter("FuelCostMonthlyCsv", ExportFuelCostMonthly);
    c.RegisterReader("FuelCostDailyCsv", ImportFuelCostDaily, 2);
    c.RegisterWriter("FuelCostDailyCsv", ExportFuelCostDaily);
}

}  // namespace tq::csvx
