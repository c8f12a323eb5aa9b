// Thermal plants, the assignment of units to plants, and the initial
// commitment status of the units.
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/UnitKinds.h"

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

// The caller chooses whether a log is kept; of the three imports here only the plant assignment
// asks for one, since it collects wrong names before it stops. The two skipped lines are the
// keyword and the headings.
ImportSpec PlainSpec(const CatalogueEntry& e, bool log) {
    ImportSpec s;
    s.hourglass = MainHourglass::Records;
    s.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    s.confirmIcon = MsgIcon::Exclamation;
    s.proposedFile = e.ProposedFile(e.item, true);
    s.test = KeywordTest::Line;
    s.keyword = e.keyword;
    s.skipLines = 2;
    s.keepsLog = log;
    s.errorTitled = false;
    // An error puts the pointer back before its box.
    s.pointerBeforeErrorBox = true;
    return s;
}

ExportSpec PlainExport(const CatalogueEntry& e) { return {e.ProposedFile(e.item, false), "", "Export error: "}; }

// Guards the column accesses that follow it, so it must be called first for each line and Fail
// must not return. Longer lines are accepted.
void NeedFields(const ImportSession& s, const Fields& f, std::size_t count) {
    if (f.size() < count)
        s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(count) + " expected");
}

// Writes one line per row with the columns in the order of the SELECT, so the query alone fixes
// the file layout and must agree with the heading line. Progress is not started for an empty
// result.
void WriteRows(ExchangeWriter& w, Progress& p, const std::vector<std::vector<db::Value>>& rows) {
    if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
    for (const auto& r : rows) {
        Fields line;
        for (const auto& v : r) line.push_back(PlainValueText(v));
        w.Plain(line);
        p.Step();
    }
}

Outcome ImportThermalPlant(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, PlainSpec(e, false), [&](ImportSession& s) {
        // Clears all plants before reading, so plants that are not in the file are gone
        // afterwards.
        EmptyTable(env.db, "ThermalPlant");
        Fields f;
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 2);
            const std::int32_t id = WholeNumberAt(s, Trim(f[0]), "ID");
            // A database error does not tell which line caused it, so it is reported again with
            // the plant's ID in front.
            try {
                env.db.Execute("INSERT INTO ThermalPlant (PlantID, PlantName) VALUES (?1, ?2)", {id, Trim(f[1])});
            } catch (const std::exception& err) {
                s.Fail("plant " + std::to_string(id) + ": " + err.what());
            }
        }
    });
}

Outcome ExportThermalPlant(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line("ID, Name");
        WriteRows(w, p, QueryRows(env.db, "SELECT PlantID, PlantName FROM ThermalPlant ORDER BY PlantID, PlantName"));
    });
}

// Checks all names in a first pass and stores the lines in a second. The table is emptied between
// the two, so a file with an unknown plant or unit leaves the existing assignments in place.
Outcome ImportThermalPlantAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec = PlainSpec(e, true);
    spec.hourglass = MainHourglass::SecondPass;
    return RunImport(env, spec, [&](ImportSession& s) {
        // Names are taken as the line writes them (blanks count).
        const NameMap plants(env.db, "SELECT PlantName, PlantID FROM ThermalPlant ORDER BY rowid",
                             NameMap::Match::AsWritten);
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY rowid",
                            NameMap::Match::AsWritten);
        bool failed = false;
        Fields f;
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 3);
            // Plant and unit are tested independently: a line with both names wrong gives two log
            // entries, and the pass carries on to find the rest.
            if (!plants.Find(f[0])) {
                s.log.Plain("Invalid plant name: " + f[0], {f[1], f[2]}, 0);
                failed = true;
            }
            if (!units.Find(f[1])) {
                s.log.Plain("Invalid unit name: " + f[1], {f[0], f[2]}, 1);
                failed = true;
            }
        }
        if (failed) StopAfterCheckPass(s);
        // Returns to the data lines for the second pass; the check pass has used up the file.
        s.Rewind();
        EmptyTable(env.db, "ThermalPlantAssignment");
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 3);
            // Both lookups are dereferenced without a test, which holds only because the first
            // pass found every name in these same maps.
            env.db.Execute("INSERT INTO ThermalPlantAssignment (PlantID, GeneratorKey, StandAlone) VALUES (?1, ?2, ?3)",
                           {*plants.Find(f[0]), *units.Find(f[1]), WholeAt(s, f, 2, "Stand Alone")});
        }
    });
}

Outcome ExportThermalPlantAssignment(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line("Plant Name,Unit Name,Stand Alone");
        WriteRows(w, p,
                  QueryRows(env.db, "SELECT p.PlantName, g.GeneratorName, a.StandAlone FROM ThermalPlantAssignment a "
                                    "INNER JOIN Generator g ON a.GeneratorKey = g.GeneratorKey "
                                    "INNER JOIN ThermalPlant p ON a.PlantID = p.PlantID "
                                    "ORDER BY p.PlantName, g.GeneratorName, a.rowid"));
    });
}

// Unlike the other imports here, this one does not empty its table: each line updates or adds one
// unit, and units missing from the file keep their status. An unknown name stops it at once.
Outcome ImportGeneratorInitialCommitStatus(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunImport(env, PlainSpec(e, false), [&](ImportSession& s) {
        const NameMap units(env.db, "SELECT GeneratorName, GeneratorKey FROM Generator ORDER BY GeneratorName",
                            NameMap::Match::AsWritten);
        Fields f;
        while (s.file.ReadPlain(f)) {
            NeedFields(s, f, 3);
            const auto unit = units.Find(f[0]);
            if (!unit) s.StopAt(0, "GeneratorName is not valid: " + f[0], MsgIcon::None);
            const std::int32_t hours = WholeNumberAt(s, f[2], "InitialAccuCommitHours");
            // Any other word than "YES", in whatever case, counts as not committed; there is no
            // error for an unknown word.
            const bool committed = IsYesWordField(f[1], "YES", WordMatch::AnyCaseUntrimmed);
            // The sign of the hours carries the status: "YES" with 5 is stored as 200 and 5, "NO"
            // with 5 as 0 and -5. The value is widened before it is negated, so even the smallest
            // 32-bit number does not overflow.
            const db::Params values{*unit, committed ? 200 : 0, committed ? hours : -static_cast<long long>(hours)};
            // Only the unit's first row is updated if it has several. When no row was changed the
            // unit has none yet, and the same values are inserted; the parameter numbers must
            // therefore mean the same in both statements.
            if (env.db.Execute("UPDATE ThermalInitCommitStatus SET InitialCommitStatus = ?2, "
                               "InitialAccumulateCommitHours = ?3 WHERE rowid = (SELECT min(rowid) FROM "
                               "ThermalInitCommitStatus WHERE GeneratorKey = ?1)",
                               values) == 0)
                env.db.Execute("INSERT INTO ThermalInitCommitStatus (GeneratorKey, InitialCommitStatus, "
                               "InitialAccumulateCommitHours) VALUES (?1, ?2, ?3)",
                               values);
        }
    });
}

Outcome ExportGeneratorInitialCommitStatus(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, PlainExport(e), [&](ExchangeWriter& w, Progress&) {
        w.Line(e.keyword);
        w.Line("Generator Name, InitialCommitStatus, InitialAccuCommitHours");
        for (const auto& r : QueryRows(env.db, "SELECT g.GeneratorName, s.InitialCommitStatus, "
                                               "s.InitialAccumulateCommitHours FROM Generator g INNER JOIN "
                                               "ThermalInitCommitStatus s ON g.GeneratorKey = s.GeneratorKey "
                                               "ORDER BY g.GeneratorName, s.rowid")) {
            // Any status other than 0 is written as "YES", not just the 200 that the import
            // stores.
            const bool committed = r[1].AsInt64() != 0;
            const long long hours = r[2].AsInt64();
            // Undoes the sign rule of the import: a stored 0 and -5 become "NO" and 5, which read
            // back as 0 and -5.
            w.Plain({r[0].AsText(), committed ? "YES" : "NO", std::to_string(committed ? hours : -hours)});
        }
    });
}

}  // namespace

// The names used here must be the same for a kind's reader and writer, as they are what pairs the
// two.
void RegisterThermalPlantKinds(Catalogue& c) {
    // The file holds every plant: its names are compared with each other.
    AddNameColumns("ThermalPlantCsv", {{.column = 1, .what = "plant", .existing = "", .keyColumn = 0}});
    c.RegisterReader("ThermalPlantCsv", ImportThermalPlant, 2);
    c.RegisterWriter("ThermalPlantCsv", ExportThermalPlant);
    c.RegisterReader("ThermalPlantAssignmentCsv", ImportThermalPlantAssignment, 2);
    c.RegisterWriter("ThermalPlantAssignmentCsv", ExportThermalPlantAssignment);
    c.RegisterReader("GeneratorInitialCommitStatusCsv", ImportGeneratorInitialCommitStatus, 2);
    c.RegisterWriter("GeneratorInitialCommitStatusCsv", ExportGeneratorInitialCommitStatus);
}

}  // namespace tq::csvx
