// A new user's constraints brought into a case by the exchange files alone:
// an N-1 list of the three branches, an interface on branch 2 with its
// monthly limits, a nomogram of unit 10 and that interface, a wheeling
// charge from area A1 to A2, holidays and a post-contingency event. The
// engine then loads the case and runs its first two days.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include "app/core/csvx/Catalogue.h"
#include "app/network/NetworkFixture.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tq::test {
namespace {

// Builds a small network case, feeds it constraint files through the same import entry point the
// catalogue offers for each kind, and then lets the engine run on the result. The order of the
// files matters where a later one names what an earlier one added: the branch, limit and nomogram
// files refer to interface IF1, and the nomogram definition to NG1. Row counts are checked first,
// while the database is open; the engine's exit code and log are checked last. The helper here
// writes a value a number of times with a comma before each, so Repeat("300", 2) gives ",300,300"
// and can follow a field directly.
std::string Repeat(const std::string& value, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "," + value;
    return out;
}

TEST(CsvxConstraintEndToEnd, ImportedConstraintsLoadAndRunInTheEngine) {
    CaseBuilder c(CaseLayout::Network);
    // The two dates are the days the engine runs, and they lie in 2015, the year of the cost row
    // added below.
    c.SetParameter(11, "1/1/2015");
    c.SetParameter(12, "1/2/2015");
    MakeNetworkCaseLoadable(c);
    // The unit's fixed cost, which the engine asks for.
    c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
           "V10, V11, V12) VALUES (10, 2, 2015, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)");
    const std::filesystem::path folder = c.Folder();
    // Drops one closing slash, so "/tmp/case/" becomes "/tmp/case"; a path without one is kept as
    // it is.
    const std::string casePath = folder.string().back() == '/' ? folder.string().substr(0, folder.string().size() - 1)
                                                               : folder.string();
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{c.Db(), prompt, casePath, {}, {}, {}, {}};
    // Writes one file and imports it. The ASSERT inside leaves only this lambda, not the test, so
    // a failure here does not stop the imports that follow.
    const auto import = [&](const std::string& kind, const std::string& name, const std::vector<std::string>& lines) {
        const std::string path = (folder / name).string();
        {
            // The inner block closes the stream, which flushes the file before the import reads
            // it. Binary mode keeps the line ends exactly as written.
            std::ofstream out(path, std::ios::binary);
            for (const auto& l : lines) out << l << "\r\n";
        }
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(e, nullptr) << kind;
        // StartImport is given no path; the file to read reaches it as the prompt's answer.
        prompt.file = path;
        // Cleared for each file, so that a failure prints only the messages of its own import.
        prompt.messages.clear();
        EXPECT_EQ(csvx::StartImport(env, *e, e->item), csvx::Outcome::Imported)
            << kind << ": " << ::testing::PrintToString(prompt.messages);
    };
    import("N1ContingencyCsv", "N1.csv",
           {"\"CONTINGENCY_N_1\",\"x\"", "\"\",\"n\"", "\"\",\"n\"", "\"\",\"n\"", "\"h\"", "101,B101,230,102,B102,230,1",
            "102,B102,230,201,B201,230,1", "101,B101,230,201,B201,230,1"});
    import("InterfaceGeneralCsv", "InterfaceGeneral.csv",
           {"\"INTERFACE_GENERAL\",\"x\"", "\"n\"", "\"n\"", "\"n\"",
            "\"ID\",\"Name\",\"Monitored\",\"Penalty\",\"Commitment\",\"Dispatch\"",
            "1,\"IF1\",\"YES\",1000,#TRUE#,#TRUE#"});
    import("InterfaceBranchAssignmentCsv", "InterfaceBranchAssignment.csv",
           {"\"INTERFACEBRANCHASSIGNMENT\",\"x\"", "\"note\"", "\"note\"", "\"header\"",
            "\"IF1\",102,\"\",230,201,\"\",230,\"1\",#TRUE#,1"});
    import("InterfaceLimitMonthlyCsv", "InterfaceLimitMonthly.csv",
           {"\"INTERFACELIMITSCHEDULE_MONTHLY\",\"x\"", "\"n\"", "\"n\"", "\"header\"",
            "\"IF1\",0,\"MAX\"" + Repeat("300", 12), "\"IF1\",0,\"MIN\"" + Repeat("-300", 12)});
    import("NomogramGeneralCsv", "NomogramGeneral.csv",
           {"\"NOMOGRAM_GENERAL\"", "\"header\"", "\"NG1\",\"YES\",400,400,1000,1000"});
    import("NomogramDefinitionCsv", "NomogramDefinition.csv",
           {"\"NOMOGRAM\"", "\"header\"", "\"NG1\",0,\"U10\",1", "\"NG1\",1,\"IF1\",1"});
    import("WheelingChargeAssignmentCsv", "WheelingChargeAssignment.csv",
           {"\"WHEELINGCHARGE_ASSIGNMENT\",\"x\"", "\"\",\"n\"", "\"h\"", "\"W1\",\"From Area\",\"A1\"",
            "\"W1\",\"To Area\",\"A2\""});
    import("HolidayDefinitionCsv", "Holidays.csv",
           {"\"HOLIDAY_DEFINITION\"", "\"Name\",\"Date\"", "New Year,1/1/2015", "Christmas,12/25/2015"});
    import("PostContingencyEventsCsv", "Events.csv",
           {"\"POSTCONTEVENT\",\"x\"", "\"h\"", "\"h\"", "\"h\"", "1,\"E1\",\"trip\",1,1,1",
            "\"\",\"CKT\",101,102,\"1\",\"OPEN\""});
    // Ends the test if any import failed, as the counts and the engine run would then only add
    // follow-on errors.
    if (::testing::Test::HasFailure()) return;
    db::Connection& db = c.Db();
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM Contingency").AsInt64(), 3);
    // Three contingencies with the two other branches each make six.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM ContingencyCheckLines").AsInt64(), 6);
    // The file names the branch by its buses 102 and 201 and circuit 1; the import has to turn
    // that into branch number 2.
    EXPECT_EQ(db.Scalar("SELECT group_concat(BranchID) FROM InterfaceBranches").AsText(), "2");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM NomogramDef").AsInt64(), 2);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM WheelingChargeDefinition").AsInt64(), 2);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM Holiday").AsInt64(), 2);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM PostContingencyCircuits").AsInt64(), 1);
    // The path is put together before the case is closed, and the closing comes before the run,
    // because the engine is a separate program that opens the same database.
    const std::string caseDb = (folder / "TQ Case Template.mdb").string();
    c.Close();

    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, folder.string(), {caseDb});
    // Read only after the program has ended, when its log is complete.
    std::ifstream in(folder / "Tarvolen_Log.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(run.exitCode, 0) << run.console << log;
    // One line for each kind of constraint shows that the engine got through reading it; the exit
    // code alone would not tell which were read.
    for (const char* line : {"Data extraction on contingency successful.", "Data extraction on interface successful.",
                             "Data extraction on nomogram successful."})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Looks for names or numbers the engine could not resolve, which would point to an import that
    // stored a wrong reference.
    EXPECT_EQ(log.find("can not be found"), std::string::npos) << log;
    EXPECT_NE(log.find("Tarvolen terminated normally"), std::string::npos) << log;
}

}  // namespace
}  // namespace tq::test
