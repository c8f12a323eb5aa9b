// The RTS-GMLC demo case given, by the constraint and market imports, rows of
// every kind (interfaces and their limits, a nomogram, an N-1 list of ten
// branches and a unit outage, owners and ownerships, ancillary services,
// wheeling, CRRs, events, loss monitors, holidays, shift-factor hours, a
// conditional constraint); then every kind exported and read back leaves the
// database as it was, twice. The rows come from files a copy of the case
// wrote after they were stored there directly. Skipped without the data.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include "app/schema/DatabaseDump.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace tq::test {
namespace {

namespace fs = std::filesystem;

// Carries rows from one database to another through CSV files, then checks that exporting and
// importing in place changes nothing. FillRows stores the rows in a copy of the built case, the
// copy is exported for the kinds in kFilled, and those files are imported into the case itself.
// The lambda run handles both directions and names the file after the kind, so an import reads
// what was last written for that kind. The kinds in kCycled are then taken in turn against a
// database dump, where only the loss monitors may differ.
const std::string kRtsData = RtsDataFolder();

// Yes to the N-1 question (append), as a user keeping the list does; the
// other answers as AnsweringPrompt gives them.
class KeepingPrompt : public AnsweringPrompt {
public:
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override {
        // A match at position 0 is a prefix test, so the rest of the question does not matter. The
        // text is recorded here because this branch does not reach the base class, and run looks
        // at the messages afterwards.
        if (text.rfind("Import may only change N-1", 0) == 0) {
            messages.push_back(text);
            return app::MsgResult::Yes;
        }
        return AnsweringPrompt::MessageBox(text, buttons, icon, title);
    }
};

// The rows of every kind, stored directly (in the copy of the case).
void FillRows(db::Connection& db) {
    // Branches 1 and 2, buses 101 and 102, generator keys 1 and 2 and the unit 101_CT_1 come from
    // the built case, not from this script. The other rows refer to each other by id or name, such
    // as the nomogram's term IF_1, so renaming or renumbering one means changing those that point
    // to it. Flags are -1 for yes and 0 for no.
    db.ExecuteScript(
        "INSERT INTO Owner (ID, Name, Type) VALUES (1, 'Utility', 1), (2, 'Producer', 0);"
        "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES"
        " (1, 'IF_1', -1, 100, -1, -1);"
        "INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (1, 1, -1, 1),"
        " (1, 2, 0, 0.5);"
        "INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12)"
        " VALUES (1, 0, 'MAX', 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500),"
        " (1, 0, 'MIN', -500, -500, -500, -500, -500, -500, -500, -500, -500, -500, -500, -500);"
        "INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (1, 'NG_1', -1, 100, 110, 1000, 1100);"
        "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 0, '101_CT_1', 1),"
        " (1, 1, 1, 'IF_1', 0.5);"
        "INSERT INTO Contingency (ID, Name) VALUES (1, 'GEN_OUT');"
        "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 1, 1);"
        "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1, 1, 60), (2, 1, 40);"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1, 1, 100);"
        "INSERT INTO Ownership_LoadArea (OwnerID, LoadAreaID, Percentage) VALUES (1, 1, 100);"
        "INSERT INTO Ownership_Interface (OwnerID, InterfaceID, Percentage) VALUES (1, 1, 100);"
        "INSERT INTO Ownership_Nomogram (OwnerID, NomogramID, Percentage) VALUES (2, 1, 100);"
        "INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, [BidPrice($/MWh)], PeakHour) VALUES"
        " (1, 4, -1, 20.5, 3.25, 0), (2, 3, 0, 10, 7, -1);"
        "INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, LargestOnLineUnit, ShapeAdderFlag,"
        " BaseLoadPercent, GenerationPercent, MWReserve, CapMultiplier, ShapeAdderMultiplier, ShapeAdderID) VALUES"
        " (1, 1, 4, -1, 0, 0, 0.25, 0.125, 50, 1.5, 1, -1), (2, 2, 3, 0, -1, 0, 0.5, 0, 0, 0, 1, -1);"
        "INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (1, 101, 100);"
        "INSERT INTO WheelingCharge (ID, Name, Monitored, IfExempt, ForwardTariff, BackwardTariff, Commitment,"
        " Dispatch, ForwardMW2, Type) VALUES (1, 'W1', -1, 0, 2.5, 1, -1, 0, 50, 'Wheeling');"
        "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 12, 1), (1, 22, 2);"
        "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES"
        " (1, 'North to South', '2020-01-01 00:00:00', '2020-12-31 00:00:00', 50.5, 'Onpeak', 'Obligation');"
        "INSERT INTO FTR_Source (ID, Name, SubType, Description) VALUES (1, 'SRC', 'HUB', 'source');"
        "INSERT INTO FTR_Sink (ID, Name, SubType, Description) VALUES (2, 'SNK', 'LAP', 'sink');"
        "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (1, 'Source', 1, 1),"
        " (1, 'Sink', 2, 1);"
        "INSERT INTO FTR_Source_Element (SourceID, ElementID, ElementType, Weight) VALUES (1, 101, 1, 1);"
        "INSERT INTO FTR_Sink_Element (SinkID, ElementID, ElementType, Weight) VALUES (2, 102, 1, 1);"
        "INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active) VALUES"
        " (1, 'E1', 'trip', 0.5, 2, -1);"
        "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) VALUES"
        " (1, 1, 101, 102, '1', 0);"
        "INSERT INTO LossInterface (LossInterfaceName, Monitored) VALUES ('Area 1_Area', -1);"
        "INSERT INTO Holiday (Name, Date) VALUES ('New Year', '1/1/2020'), ('Labor Day', '9/7/2020');"
        "INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName,"
        " Coefficient) VALUES ('CC', 'IF', '1', 'GENERATOR', 'MW', '101_CT_1', 1);");
    db.Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, 3)", {db::Value(OleDateTime(2020, 3, 5))});
}

// The kinds the rows are brought in by, in an order where each finds what
// it names.
const char* const kFilled[] = {
    "OwnerDefinitionCsv", "InterfaceGeneralCsv", "InterfaceBranchAssignmentCsv", "InterfaceLimitMonthlyCsv",
    "NomogramGeneralCsv", "NomogramDefinitionCsv", "ContingencyNameCsv", "GeneratorOutageDefinitionCsv",
    "GeneratorOwnershipCsv", "BranchOwnershipCsv", "BusLoadOwnershipCsv", "LoadAreaOwnershipCsv",
    "InterfaceOwnershipCsv", "NomogramOwnershipCsv", "ASBidCsv", "ASRequirementCsv", "WheelingChargeGeneralCsv", "WheelingChargeAssignmentCsv",
    "CRR_GeneralCsv", "CRRSourceSinkListCsv", "CRRPairCsv", "CRRDefCsv", "PostContingencyEventsCsv", "LossMonitorCsv",
    "HolidayDefinitionCsv", "GSFRecordTimeCsv", "ConditionalConstraintCsv"};

// Every constraint and market kind with a reader and a writer.
const char* const kCycled[] = {
    "OwnerDefinitionCsv", "InterfaceGeneralCsv", "InterfaceBranchAssignmentCsv", "InterfaceLimitMonthlyCsv",
    "InterfaceLimitHourlyCsv", "InterfaceRampingCsv", "InterfaceTransitionRateCsv", "NomogramGeneralCsv",
    "NomogramDefinitionCsv", "ContingencyNameCsv", "BranchOutageDefinitionCsv", "GeneratorOutageDefinitionCsv",
    "LoadOutageDefinitionCsv", "GeneratorSubstituteBusListCsv", "ContingencyMonitoredLinesCsv",
    "ContingencyMonitoredInterfacesCsv", "N1ContingencyCsv", "GeneratorOwnershipCsv", "BranchOwnershipCsv",
    "BusLoadOwnershipCsv", "LoadAreaOwnershipCsv", "InterfaceOwnershipCsv", "ContingencyOwnershipCsv",
    "NomogramOwnershipCsv", "ASBidCsv", "ASRequirementCsv", "WheelingChargeGeneralCsv", "WheelingChargeAssignmentCsv",
    "CRR_GeneralCsv", "CRRSourceSinkListCsv", "CRRPairCsv", "CRRDefCsv", "PostContingencyEventsCsv", "LossMonitorCsv",
    "HolidayDefinitionCsv", "GSFRecordTimeCsv", "ConditionalConstraintCsv"};

// Binary mode keeps the \r\n line ends. A file that cannot be opened gives an empty string, so the
// failure message in run can quote a log that was never written.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CsvxRtsGmlc, EveryConstraintAndMarketKindReadsBackIntoTheDemoCase) {
    if (!fs::is_directory(kRtsData + "/SourceData")) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    // The process id keeps test runs at the same time apart. The folder is cleared first in case
    // an earlier process with the same id left one behind.
    const fs::path work = fs::temp_directory_path() / ("tq_csvx_rts_cons_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string caseFolder = (work / "rts").string() + "/";
    const ProgramOutcome built =
        BuildRtsCase(work.string() + "/", caseFolder, kRtsData, {"--start", "1/1/2020", "--end", "1/3/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    const std::string source = (work / "source").string();
    fs::create_directories(source);
    // The copy is taken before the rows are stored, so the case itself starts without them and has
    // to get them through the files.
    fs::copy_file(caseFolder + "TQ Case Template.mdb", source + "/TQ Case Template.mdb");

    KeepingPrompt prompt;
    // Failures are recorded here without ending the test, so the remaining kinds still run;
    // HasFailure is asked before the cycles begin. Clearing the messages on each call ties the
    // last message to the kind being run.
    const auto run = [&](db::Connection& db, const std::string& folder, const std::string& kind, bool import) {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
        EXPECT_NE(e, nullptr) << kind;
        if (!e) return;
        csvx::ExchangeEnv env{db, prompt, folder, {}, {}, {}, {}};
        prompt.file = (work / (kind + ".csv")).string();
        prompt.messages.clear();
        if (!import) {
            EXPECT_EQ(csvx::StartExport(env, *e, e->item), csvx::Outcome::Exported) << kind;
            return;
        }
        // A file of head lines alone (a table the case leaves empty) is refused, nothing changed.
        const csvx::Outcome outcome = csvx::StartImport(env, *e, e->item);
        // Just this one refusal is let through; a Failed with another last message goes on to the
        // expectation below. The check for empty must come before back(). During the first fill
        // this return would also pass over a kind whose file came out without records, which the
        // table counts further down then catch.
        if (outcome == csvx::Outcome::Failed && !prompt.messages.empty() &&
            prompt.messages.back().find("holds no records") != std::string::npos)
            return;
        EXPECT_EQ(outcome, csvx::Outcome::Imported)
            << kind << ": " << ::testing::PrintToString(prompt.messages) << "\n"
            << Slurp(fs::path(folder) / "Import_Log.txt").substr(0, 2000) << "\n"
            << Slurp(prompt.file).substr(0, 2000);
    };
    {
        // The block closes the copy's connection before the case is opened, so only the files in
        // the work folder carry over.
        db::Connection copy(source + "/TQ Case Template.mdb");
        FillRows(copy);
        for (const char* kind : kFilled) run(copy, source, kind, false);
    }
    db::Connection db(caseFolder + "TQ Case Template.mdb");
    const std::string folder = caseFolder.substr(0, caseFolder.size() - 1);
    for (const char* kind : kFilled) run(db, folder, kind, true);
    // The N-1 list of the first ten branches.
    {
        // Leaving the block closes the stream, so the whole list is on disk before the import
        // opens it. The file name is the one run builds for this kind.
        std::ofstream out(work / "N1ContingencyCsv.csv", std::ios::binary);
        out << "\"CONTINGENCY_N_1\",\"x\"\r\n\"\",\"n\"\r\n\"\",\"n\"\r\n\"\",\"n\"\r\n\"h\"\r\n";
        // A record has seven fields: number, name and base voltage of the from bus, the same for
        // the to bus, and the circuit. The order by BranchID makes the choice of ten the same on
        // each run.
        for (const auto& r : csvx::QueryRows(db, "SELECT f.BusID, f.Name, f.BaseKV, t.BusID, t.Name, t.BaseKV, b.CKT FROM "
                                                 "Branch b JOIN Bus f ON f.BusID = b.FromBus JOIN Bus t ON t.BusID = "
                                                 "b.ToBus ORDER BY b.BranchID LIMIT 10"))
            out << r[0].AsText() << "," << r[1].AsText() << "," << r[2].AsText() << "," << r[3].AsText() << ","
                << r[4].AsText() << "," << r[5].AsText() << "," << r[6].AsText() << "\r\n";
    }
    run(db, folder, "N1ContingencyCsv", true);
    // The cycles compare against a dump of what arrived, so they would prove little with rows
    // missing. This return also skips the removal at the end, and the work folder stays.
    if (::testing::Test::HasFailure()) return;
    // Rows of every kind arrived.
    for (const char* table : {"Owner", "Interface", "InterfaceBranches", "InterfaceLimitMonthly", "NomogramList",
                              "NomogramDef", "Ownership_Gen", "Ownership_Branch", "Ownership_LoadArea",
                              "Ownership_Interface", "Ownership_Nomogram", "Ownership_Bus", "ASBidInfo", "AreaRegionAS", "WheelingCharge",
                              "WheelingChargeDefinition", "FTR", "FTR_Source", "FTR_Sink", "FTR_Element",
                              "FTR_Source_Element", "FTR_Sink_Element", "PostContingency", "PostContingencyCircuits",
                              "LossInterface", "Holiday", "GSFRecordTime", "ConditionalConstraint"})
        EXPECT_GT(db.Scalar(std::string("SELECT count(*) FROM ") + table).AsInt64(), 0) << table;
    // GEN_OUT from the filled rows plus one contingency for each of the ten branches. An import
    // that replaced the list instead of adding to it would leave 10.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM Contingency").AsInt64(), 11);
    // The count is that of ten contingencies, each with the other nine branches to check: 10 x 9 =
    // 90. GEN_OUT adds none.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM ContingencyCheckLines").AsInt64(), 90);

    // One baseline serves all the kinds and moves only after a loss monitor import, so a change is
    // first reported under the kind that made it.
    std::string before = schema::DumpDatabase(db);
    // Name and flag are joined in id order but the id itself is left out, so renumbered rows with
    // the same content give the same text.
    const auto monitors = [&] {
        return db.Scalar("SELECT group_concat(LossInterfaceName || Monitored) FROM (SELECT * FROM LossInterface ORDER BY "
                         "LossInterfaceID)").AsText();
    };
    // In the second round the early kinds run again after the later ones have been read in, and
    // they export rows that the first round's imports have been through.
    for (int cycle = 0; cycle < 2; ++cycle)
        for (const char* kind : kCycled) {
            const std::string entries = monitors();
            run(db, folder, kind, false);
            run(db, folder, kind, true);
            if (std::string(kind) == "LossMonitorCsv") {
                // The loss monitors are replaced whole: the same entries in the same order, numbered anew.
                EXPECT_EQ(monitors(), entries);
                // For this kind the dump may differ, but in one table only. Lines that begin with
                // "table " name the tables that differ, so a change elsewhere fails even when the
                // entries match.
                const std::string after = schema::DumpDatabase(db);
                const std::string diff = CsvxCase::DumpDifference(before, after);
                std::stringstream lines(diff);
                for (std::string line; std::getline(lines, line);)
                    if (line.rfind("table ", 0) == 0) EXPECT_EQ(line, "table LossInterface") << diff;
                // Without the new baseline, the new ids would show up as a difference for the
                // kinds that follow.
                before = after;
                continue;
            }
            EXPECT_EQ(CsvxCase::DumpDifference(before, schema::DumpDatabase(db)), "") << kind << " cycle " << cycle;
        }
    // The overload that takes an error code does not throw on a file system error, so a folder
    // that cannot be removed does not fail the test.
    std::error_code ec;
    fs::remove_all(work, ec);
}

}  // namespace
}  // namespace tq::test
