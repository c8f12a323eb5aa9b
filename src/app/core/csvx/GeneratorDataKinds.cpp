// Development-status definitions, generation and reserve-capacity
// distributions, capacity deration and transition rates of the units.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/csvx/UnitKinds.h"

#include <set>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// Builds the settings the plain-form readers share; each reader then changes what differs for it,
// such as the hourglass mode, keepsLog or closingFirst. The keyword is filled in even for
// KeywordTest::None, so `test` decides whether it matters. `skip` has to match the number of lines
// the exporter of the same kind writes before its rows: 2 with a keyword line, 1 with column names
// alone.
ImportSpec PlainSpec(const CatalogueEntry& e, KeywordTest test, int skip) {
    ImportSpec s;
    s.hourglass = MainHourglass::Records;
    s.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    s.confirmIcon = MsgIcon::Exclamation;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.test = test;
    s.keyword = e.keyword;
    s.skipLines = skip;
    s.errorTitled = false;
    // The error box comes after the files are closed and the pointer is back.
    s.pointerBeforeErrorBox = true;
    return s;
}

// Sets a lower bound only: a longer line passes and its extra fields are ignored. The callers
// index the fields right afterwards, so they depend on Fail not returning.
void NeedFields(const ImportSession& s, const Fields& f, std::size_t count) {
    if (f.size() < count)
        s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(count) + " expected");
}

// Writes the rows of a plain-form writer with the progress bar; the column
// `single` (when given) is a single-precision one, `yesNo` a Yes/No one.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Column numbers count from zero in the order of the SELECT, so a change to a query's columns
// means checking the numbers its caller passes. The default kNone is the largest size_t, which no
// column index reaches, so every column is then written as an ordinary value.
void WritePlainRows(ExchangeWriter& w, Progress& p, const std::vector<std::vector<db::Value>>& rows,
                    std::size_t single = kNone, std::size_t yesNo = kNone) {
    // With no rows the bar is neither started nor stepped, which avoids a range of zero.
    if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
    for (const auto& r : rows) {
        Fields line;
        for (std::size_t i = 0; i < r.size(); ++i)
            line.push_back(i == single  ? SingleGeneralText(r[i], "")
                           : i == yesNo ? TrueFalseText(r[i])
                                        : PlainValueText(r[i]));
        w.Plain(line);
        p.Step();
    }
}

ExportSpec PlainExport(const CatalogueEntry& e) { return {e.ProposedFile(e.item, false), "", "Export error: "}; }

// ---- Development status ----

Outcome ImportGenDevDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = PlainSpec(e, KeywordTest::Line, 2);
    // The mode goes together with the secondPass() call below, which marks the moment the
    // hourglass is due.
    spec.hourglass = MainHourglass::SecondPass;  // once the table is emptied
    return RunImport(env, spec, [&](ImportSession& s) {
        // The file replaces the table instead of merging into it: an ID that the file does not
        // give is gone after the import.
        EmptyTable(env.db, "GenDevStatus");
        s.secondPass();
        Fields f;
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 2);
            // The definition text is stored exactly as read, since the generator list import later
            // looks statuses up by this text.
            env.db.Execute("INSERT INTO GenDevStatus (ID, DevDefinition) VALUES (?1, ?2)",
                           {LongAt(s, f[0], "Dev ID"), f[1]});
        }
    });
}

Outcome ExportGenDevDefinition(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line("Dev ID, Definition");
        // The rowid settles the order of rows with the same ID, so repeated exports of unchanged
        // data agree.
        WritePlainRows(w, p, QueryRows(env.db, "SELECT ID, DevDefinition FROM GenDevStatus ORDER BY ID, rowid"));
    });
}

// ---- Distributions (two passes: every line checked before anything is stored) ----

struct Distribution {
    bool reserve;  // the reserve-capacity distribution (else generation)
    std::size_t typeField() const { return reserve ? 1 : 2; }
};

// Reads both distribution files, whose lines have five fields in different places. Generation
// lines hold unit, unit ID, type, element and ratio; reserve lines hold unit, type, element, ratio
// and exemption. The first pass only checks and logs, the second empties the table and inserts.
// Both passes take type and element apart in the same way, and a change to one must be made in the
// other, or the check no longer covers what is stored.
Outcome ImportDistribution(ExchangeEnv& env, const CatalogueEntry& e, bool reserve) {
    ImportSpec spec = PlainSpec(e, KeywordTest::Line, 2);
    spec.hourglass = MainHourglass::SecondPass;
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorKey");
        const bool anyUnit = env.db.Scalar("SELECT count(*) FROM Generator").AsInt64() > 0;
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
        const NameMap regions(env.db, "SELECT RegionName, RegionID FROM Region ORDER BY RegionID");
        std::set<long long> buses;
        // Only the generation distribution can name a bus, so the bus numbers are not loaded for
        // the reserve file.
        if (!reserve)
            for (const auto& r : QueryRows(env.db, "SELECT BusID FROM Bus")) buses.insert(r[0].AsInt64());
        // Index of the type field; the element name follows it. In "U1,1,AREA,North,0.5" the type
        // is field 2 and the element field 3, while in "U1,AREA,North,0.5,No" they are fields 1
        // and 2.
        const std::size_t ti = reserve ? 1 : 2;
        bool failed = false;
        Fields f;
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 5);
            // The four fields after the name go to the log as the remainder of the line; the name
            // itself is joined to the message. NeedFields must come first, because this range
            // reaches up to field 4.
            const Fields rest(f.begin() + 1, f.begin() + 5);
            // A bad name does not end the check of the line, so one line can give two log entries,
            // one for the unit and one for the element.
            if (anyUnit && !units.Find(Trim(f[0]))) {
                s.log.Plain("Invalid generator name: " + f[0], rest, 0);
                failed = true;
            }
            const std::string type = ToUpper(Trim(f[ti]));
            const std::string element = Trim(f[ti + 1]);
            bool ok = true;
            if (type == "AREA") ok = areas.Find(element).has_value();
            else if (type == "REGION" && reserve) ok = regions.Find(element).has_value();
            else if (type == "BUS" && !reserve) {
                // Text such as "North" is turned down here without an exception. A number that
                // ToLong cannot convert still throws, and counts as an unknown bus instead of
                // ending the pass.
                ok = IsNumberText(element);
                if (ok) {
                    try {
                        ok = buses.count(ToLong(element)) > 0;
                    } catch (const ExchangeError&) {
                        ok = false;
                    }
                }
            }
            if (!ok) {
                // The last argument is the column of the element: 3 for generation, 2 for reserve.
                s.log.Plain("Invalid name: " + f[0], rest, static_cast<int>(ti) + 1);
                failed = true;
            }
        }
        // This has to stand before EmptyTable: a file with any logged line must leave the stored
        // distribution as it was.
        if (failed) StopAfterCheckPass(s);
        EmptyTable(env.db, reserve ? "GenerationReserveDistribution" : "GenerationDistribution");
        // The check pass has read the file to its end; without going back, the loop below would
        // find no line and the table would stay empty.
        s.Rewind();
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 5);
            const std::string name = Trim(f[0]);
            // The check pass lets every name through when the case has no unit.
            const auto unit = units.Find(name);
            if (!unit) s.Fail("no unit is named '" + name + "'");
            const db::Value key = *unit;
            const std::string type = ToUpper(Trim(f[ti]));
            const std::string element = Trim(f[ti + 1]);
            if (!reserve) {
                // The ratio is cut to single precision before it is stored, and the export writes
                // the same column as a single-precision one.
                env.db.Execute("INSERT INTO GenerationDistribution (GeneratorName, GeneratorID, Type, Name, Percentage, "
                               "GeneratorKey) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                               {name, Trim(f[1]), type, element, SingleGeneral(LeadingNumber(f[4])), key});
                continue;
            }
            // The ID is a LoadAreaID or a RegionID depending on the type, so the two columns only
            // have meaning together. The export finds the element's name through this ID and not
            // through the stored name, so a renamed area appears under its present name.
            const auto id = type == "AREA" ? areas.Find(element) : regions.Find(element);
            if (!id) s.Fail("'" + element + "' is no " + (type == "AREA" ? "area" : "region") + " of the case");
            const db::Value exempt = YesNoAnyField(f[4]);
            env.db.Execute("INSERT INTO GenerationReserveDistribution (GeneratorName, Type, Name, Percentage, IfExempt, "
                           "GeneratorKey, ID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                           {name, type, element, SingleGeneral(NumberAt(s, f, 3, "Ratio")), exempt, key, *id});
        }
    });
}

Outcome ImportGenerationDistribution(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportDistribution(env, e, false);
}
Outcome ImportReserveCapacityDistribution(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return ImportDistribution(env, e, true);
}

Outcome ExportGenerationDistribution(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line("Unit Name,Unit ID, Type, Element Name, Ratio");
        // The LEFT JOIN keeps rows whose key matches no unit; their unit name comes out Null. The
        // unit name is taken from Generator, so it follows a renaming. Column 4 is the ratio, and
        // PKey makes the order of otherwise equal rows definite.
        WritePlainRows(w, p,
                       QueryRows(env.db, "SELECT g.GeneratorName, d.GeneratorID, d.Type, d.Name, d.Percentage "
                                         "FROM GenerationDistribution d LEFT JOIN Generator g "
                                         "ON d.GeneratorKey = g.GeneratorKey "
                                         "ORDER BY g.GeneratorName, d.Type, d.Name, d.Percentage, d.PKey"),
                       4);
    });
}

Outcome ExportReserveCapacityDistribution(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line("Unit Name, Type, Element Name, Ratio, IfExempt");
        // One SELECT for each type, because ID points into LoadArea or Region. UNION drops rows
        // that agree in all six columns. The sort of a combined query goes by column position: 6
        // is the stored unit name, then type, element, ratio and exemption. The type tests match
        // the upper-case text the import stores.
        auto rows =
            QueryRows(env.db,
                      "SELECT g.GeneratorName, d.Type, a.LoadAreaName, d.Percentage, d.IfExempt, d.GeneratorName AS n "
                      "FROM GenerationReserveDistribution d LEFT JOIN Generator g ON d.GeneratorKey = g.GeneratorKey "
                      "LEFT JOIN LoadArea a ON d.ID = a.LoadAreaID WHERE d.Type = 'AREA' "
                      "UNION "
                      "SELECT g.GeneratorName, d.Type, r.RegionName, d.Percentage, d.IfExempt, d.GeneratorName AS n "
                      "FROM GenerationReserveDistribution d LEFT JOIN Generator g ON d.GeneratorKey = g.GeneratorKey "
                      "LEFT JOIN Region r ON d.ID = r.RegionID WHERE d.Type = 'REGION' "
                      "ORDER BY 6, 2, 3, 4, 5");
        for (auto& r : rows) r.resize(5);  // the stored unit name orders the rows only
        // Ratio is column 3 and the exemption flag column 4, counted after the sort column has
        // been cut off.
        WritePlainRows(w, p, rows, 3, 4);
    });
}

// ---- Capacity deration and transition rates (no keyword line) ----

Outcome ImportGeneratorCapacityDeration(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    // The export of this kind writes one line of column names and no keyword, hence no keyword
    // test and a single skipped line.
    ImportSpec spec = PlainSpec(e, KeywordTest::None, 1);
    // Faults are reported through StopAt at the first bad record, so there is no list of lines to
    // keep.
    spec.keepsLog = false;
    spec.closingFirst = true;  // "Importing successful!" before the pointer goes back
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorKey");
        const NameMap areas(env.db, "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
        EmptyTable(env.db, "GenCapacityDeration");
        Fields f;
        while (s.file.ReadRecord(12, f)) {
            // The lookups only prove that the names exist; the table stores the names themselves
            // and no keys.
            if (!units.Find(f[0])) s.StopAt(0, "No found generator: " + f[0], MsgIcon::None);
            if (!areas.Find(f[1])) s.StopAt(1, "No found load area: " + f[1], MsgIcon::None);
            db::Params values{f[0], f[1]};
            // Fields 2 to 11 are five pairs, and the name given for an error comes from the index
            // by whole-number division: 2 gives L1, 3 gives M1, 4 gives L2 and 11 gives M5.
            for (std::size_t i = 2; i < 12; ++i)
                values.push_back(NumberAt(s, f, i, (i % 2 == 0 ? "L" : "M") + std::to_string(i / 2)));
            env.db.Execute("INSERT INTO GenCapacityDeration (UnitName, AreaName, L1, M1, L2, M2, L3, M3, L4, M4, L5, M5) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                           values);
        }
    });
}

Outcome ExportGeneratorCapacityDeration(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress& p) {
        w.Line("Unit Name, Area Name, Load 1, Cap Mult 1, Load 2, Cap Mult 2, Load 3, Cap Mult 3, Load 4, Cap Mult 4, "
               "Load 5, Cap Mult 5");
        // No join is needed, because the table holds the unit and area names.
        WritePlainRows(w, p,
                       QueryRows(env.db, "SELECT UnitName, AreaName, L1, M1, L2, M2, L3, M3, L4, M4, L5, M5 "
                                         "FROM GenCapacityDeration ORDER BY UnitName, AreaName, rowid"));
    });
}

Outcome ImportGeneratorTransitionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = PlainSpec(e, KeywordTest::None, 1);
    spec.keepsLog = false;
    spec.closingFirst = true;  // "Importing successful!" before the pointer goes back
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY rowid");
        EmptyTable(env.db, "GenTransitionRate");
        Fields f;
        while (s.file.ReadRecord(11, f)) {
            const auto unit = units.Find(f[0]);
            if (!unit) s.StopAt(0, "No found generator: " + f[0], MsgIcon::None);
            // Fields 1 and 2, the bus ID and unit ID, are not read: the unit name alone selects
            // the unit. They stand in the file because the export writes them.
            db::Params values{*unit, Int16At(s, f, 3, "Block Key")};
            // Fields 4 to 10 become B1 to B7, so the number in the name is the index less 3.
            for (std::size_t i = 4; i < 11; ++i) values.push_back(NumberAt(s, f, i, "B" + std::to_string(i - 3)));
            env.db.Execute("INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4, B5, B6, B7) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                           values);
        }
    });
}

Outcome ExportGeneratorTransitionRate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress& p) {
        w.Line("Unit Name, Bus ID, Unit ID, Block Key, B1, B2, B3, B4, B5, B6, B7");
        // The INNER JOIN leaves out rates whose key belongs to no unit. Bus ID and unit ID come
        // from Generator, since the rate table holds only the key.
        WritePlainRows(w, p,
                       QueryRows(env.db, "SELECT g.GeneratorName, g.BusID, g.GeneratorID, t.BlockKey, t.B1, t.B2, t.B3, "
                                         "t.B4, t.B5, t.B6, t.B7 FROM Generator g INNER JOIN GenTransitionRate t "
                                         "ON g.GeneratorKey = t.GenKey ORDER BY g.GeneratorName, t.BlockKey, t.rowid"));
    });
}

}  // namespace

// Reader and writer of a kind must be registered under the same name. The number after each reader
// equals the skipLines that reader sets, so the two have to be changed together.
void RegisterGeneratorDataKinds(Catalogue& c) {
    c.RegisterReader("GeneratorTransitionRateCsv", ImportGeneratorTransitionRate, 1);
    c.RegisterWriter("GeneratorTransitionRateCsv", ExportGeneratorTransitionRate);
    c.RegisterReader("GeneratorCapacityDerationCsv", ImportGeneratorCapacityDeration, 1);
    c.RegisterWriter("GeneratorCapacityDerationCsv", ExportGeneratorCapacityDeration);
    c.RegisterReader("GenerationDistributionCsv", ImportGenerationDistribution, 2);
    c.RegisterWriter("GenerationDistributionCsv", ExportGenerationDistribution);
    c.RegisterReader("ReserveCapacityDistributionCsv", ImportReserveCapacityDistribution, 2);
    c.RegisterWriter("ReserveCapacityDistributionCsv", ExportReserveCapacityDistribution);
    c.RegisterReader("GenDevDefinitionCsv", ImportGenDevDefinition, 2);
    c.RegisterWriter("GenDevDefinitionCsv", ExportGenDevDefinition);
}

}  // namespace tq::csvx
