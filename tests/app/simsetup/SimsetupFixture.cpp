/*
 * Builds a throwaway project on disk for the tests and removes it afterwards. SetUp makes a unique
 * folder, fills in the context paths, creates the case, system and project databases, registers
 * the case in the latter two and leaves the case and system connections open. The helpers then
 * work through the open case connection or on plain files, so they need a finished SetUp.
 */
#include "SimsetupFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {

void SimsetupFixture::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "tq_simsetup_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer of the string,
    // and root is taken from it only after success.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    context.folders.programs = (root / "bin").string();
    context.folders.user = (root / "user").string();
    context.folders.install = (root / "install").string();
    fs::create_directories(context.folders.programs);
    fs::create_directories(context.folders.user);
    context.ProjectLocation = (root / "work").string();
    context.ProjectName = "P1";
    // The name holds a space, a dollar sign, parentheses and double quotes, so paths and SQL meet
    // characters that need care. The inserts below bind it as a parameter for that reason.
    context.CaseName = "C $(x) \"q\"";
    context.CasePath = context.ProjectFolder() + "/" + context.CaseName;
    schema::CreateCaseDatabase(context.CasePath);
    schema::CreateSystemDatabase(context.SystemDatabasePath());
    schema::CreateProjectDatabase(context.ProjectDatabasePath());
    context.SystemConnection.Open(context.SystemDatabasePath());
    context.SystemConnection.Execute(
        "INSERT INTO Cases (CaseName, Description, Author, DateOfCreation, DateOfLastSimulation) VALUES "
        "(?1, 'd', 'a', '2020-01-01 00:00:00', '1900-01-01 00:00:00')",
        {context.CaseName});
    // The id must be read before another insert on this connection replaces it.
    context.CaseID = static_cast<long>(context.SystemConnection.LastInsertId());
    db::Connection p(context.ProjectDatabasePath());
    p.Execute("INSERT INTO Cases (CaseName, Description, Author, DateOfCreation, DateOfLastSimulation) VALUES "
              "(?1, 'd', 'a', '2020-01-01 00:00:00', '1900-01-01 00:00:00')",
              {context.CaseName});
    context.CaseConnection.Open(context.CaseDatabasePath());
}

void SimsetupFixture::TearDown() {
    // The connections are closed before their files are deleted. The error code overload keeps a
    // failed removal from throwing out of the teardown.
    context.CaseConnection.Close();
    context.SystemConnection.Close();
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Expects empty tables, since the keys are fixed. The rows refer to each other: the generator sits
// on bus 100, the load on bus 200, the branch joins both, and all belong to area 1 in region 1.
void SimsetupFixture::FillCleanCase() {
    db::Connection& c = context.CaseConnection;
    c.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1')");
    c.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A1', 1)");
    c.Execute("INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (100, 'B100', 1), (200, 'B200', 1)");
    c.Execute("INSERT INTO Branch (FromBus, ToBus, CKT, Status) VALUES (100, 200, '1', -1)");
    c.Execute("INSERT INTO PSSELoad (BusID, LoadID, Status) VALUES (200, '1', -1)");
    c.Execute("INSERT INTO Fuel (FuelName) VALUES ('Coal')");
    c.Execute("INSERT INTO Generator (GeneratorKey, GeneratorID, BusID, LoadAreaID, ServiceStatus) VALUES (1, 'G1', 100, 1, -1)");
}

// The name is used only when the row is inserted; a row that exists keeps its old name and gets
// the new value.
void SimsetupFixture::SetRow(long id, const std::string& name, const std::string& value) {
    db::Connection& c = context.CaseConnection;
    if (c.Scalar("SELECT 1 FROM SimulationControl WHERE ParameterID = ?1", {id}).IsNull())
        c.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?1, ?2, ?3)", {id, name, value});
    else
        c.Execute("UPDATE SimulationControl SET Value = ?2 WHERE ParameterID = ?1", {id, value});
}

std::string SimsetupFixture::Row(long id) {
    return context.CaseConnection.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {id}).AsText();
}

// Binary mode keeps CR LF as written. A file that cannot be opened gives an empty string, not an
// error.
std::string SimsetupFixture::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void SimsetupFixture::WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the caller goes on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace tq::app::testing
