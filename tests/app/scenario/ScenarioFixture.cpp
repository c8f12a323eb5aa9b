/*
 * Builds the project that the scenario tests work in and offers helpers to make scenario files and
 * read results back. SetUp goes from the system database to the project, then to its cases and the
 * open case, and each step uses what the one before it stored. The helpers open connections of
 * their own and close them on return, so a test sees what is really stored.
 */
#include "ScenarioFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/shell/Registry.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app::testing {

void ScenarioFixture::SetUp() {
    ShellFixture::SetUp();
    fs::create_directories(context.folders.user);
    // Copying fails if the target exists, so each test needs a fresh folder.
    fs::copy_file(TemplateFolder() / kSystemDBName, context.SystemDatabasePath());
    context.SystemConnection.Open(context.SystemDatabasePath(), db::OpenMode::ReadWrite);
    RegisterProject("P", {"A", "B", "C"});
    context.ProjectLocation = work;
    context.ProjectName = "P";
    // The id is looked up by name because registering the cases below needs it.
    context.ProjectID = static_cast<long>(
        context.SystemConnection.Scalar("SELECT ProjectID FROM Projects WHERE ProjectName = 'P'").AsInt64());
    RegisterProjectCases(context.SystemConnection, ProjectFolder() + "/" + kProjectDBName, context.ProjectID);
    context.CaseName = "A";
    context.CasePath = CaseFolder("A");
    context.CaseConnection.Open(CaseDb("A"), db::OpenMode::ReadWrite);
    fs::create_directories(ScenarioDir());
}

std::string ScenarioFixture::MakeScenarioFile(const std::string& name) {
    const std::string path = ScenarioDir() + "/" + name + ".mdb";
    db::Connection db(path, db::OpenMode::Create);
    db.ExecuteScript(
        "CREATE TABLE _Info_RevisionHistory (ID INTEGER PRIMARY KEY AUTOINCREMENT, Date TEXT, Author TEXT, "
        "Organization TEXT, Description TEXT, Note1 TEXT, Note2 TEXT);"
        "INSERT INTO _Info_RevisionHistory (ID, Author, Description) VALUES (1, 'tester', 'Scenario');"
        "CREATE TABLE Region_ (RegionName TEXT, Description TEXT, File_name TEXT);");
    return path;
}

std::vector<std::string> ScenarioFixture::ScenarioTable() {
    db::Connection p(ProjectFolder() + "/" + kProjectDBName, db::OpenMode::ReadOnly);
    std::vector<std::string> rows;
    // Sorting by rowid keeps the rows in a fixed order that tests can index.
    db::Statement st = p.Prepare("SELECT Name, CreatedDate, CaseSource, Author, Comment FROM Scenario ORDER BY rowid");
    while (st.Step())
        rows.push_back(st.GetText(0) + "|" + st.GetText(1) + "|" + st.GetText(2) + "|" + st.GetText(3) + "|" +
                       st.GetText(4));
    return rows;
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps "\r\n" as it is on every platform, which the log and macro comparisons
    // need.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace tq::app::testing
