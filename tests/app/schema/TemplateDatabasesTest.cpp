/*
 * Checks the databases that the schema code creates, by querying the finished files with SQL and
 * comparing them with the table declarations. The suite fixture builds one case, system and
 * project template up front; tests that only read open those shared files read-only, while tests
 * that insert rows work on a copy or a creation of their own in a per-test folder, so no rows leak
 * from one test to the next. The two tests at the end need no template: they feed seed texts and
 * seed rows straight to the conversion and table-creation functions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "TestFiles.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Value.h"

namespace fs = std::filesystem;

namespace tq::schema {
namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and after the call it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "tqschema-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        // Set only after mkdtemp succeeded. When the constructor throws, the destructor does not
        // run, so nothing is removed under a name that was never created.
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;  // best effort: a failed clean-up must not hide the test's result
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// One case, system and project template for the whole suite; tests that
// write take a copy.
class TemplateDatabases : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The folder must exist first because the three
    // paths are built from it. The case call takes a folder and chooses its own file name, while
    // the system and project calls take the full file name.
    static void SetUpTestSuite() {
        s_folder = new ScratchFolder;
        CreateCaseDatabase((s_folder->Path() / "case").string());
        CreateSystemDatabase((s_folder->Path() / "TQ System.mdb").string());
        CreateProjectDatabase((s_folder->Path() / "TQ Project.mdb").string());
    }
    static void TearDownTestSuite() {
        // Deleting the object also deletes the templates on disk through its destructor, so it
        // must wait until the last test of the suite has finished.
        delete s_folder;
        s_folder = nullptr;
    }
    // These three paths are valid only between SetUpTestSuite and TearDownTestSuite, since they
    // dereference s_folder.
    static fs::path CaseFile() { return s_folder->Path() / "case" / kCaseDatabaseName; }
    static fs::path SystemFile() { return s_folder->Path() / "TQ System.mdb"; }
    static fs::path ProjectFile() { return s_folder->Path() / "TQ Project.mdb"; }

    // A writable copy of a template.
    fs::path Copy(const fs::path& from) {
        // The copy keeps the template's file name, and copy_file refuses an existing target, so
        // one test can copy a given template once. Copies of the case and the system template can
        // stand side by side because their names differ.
        fs::path to = m_scratch.Path() / from.filename();
        fs::copy_file(from, to);
        return to;
    }

    // GoogleTest builds a new fixture object for each test, so this folder is private to one test,
    // unlike the static s_folder.
    ScratchFolder m_scratch;
    static ScratchFolder* s_folder;
};
ScratchFolder* TemplateDatabases::s_folder = nullptr;

TEST_F(TemplateDatabases, CreateCaseWritesDatabaseAndShapeFileAndNeverReplacesACase) {
    // The folder does not exist yet, so the creation has to make it as well as the two files in
    // it.
    const fs::path folder = m_scratch.Path() / "new case";
    CreateCaseDatabase(folder.string());
    EXPECT_TRUE(fs::is_regular_file(folder / "TQ Case Template.mdb"));
    EXPECT_TRUE(fs::is_regular_file(folder / "Shape_None.dat"));

    // A second creation in the same folder is refused, and the case that was
    // there keeps its data.
    {
        // The inner block closes this connection before the second creation, so the refusal below
        // has to come from the existing file and not from an open handle.
        db::Connection c((folder / kCaseDatabaseName).string());
        c.Execute("INSERT INTO Bus (BusID, Name) VALUES (?1, ?2)", {7, "Kept"});
    }
    // The exception is caught by hand because its message matters: it has to name the database
    // file. FAIL returns from the test and does not throw, so the handler cannot swallow it.
    try {
        CreateCaseDatabase(folder.string());
        FAIL() << "an existing case database was replaced";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("TQ Case Template.mdb"), std::string::npos) << e.what();
    }
    // Reading row 7 back shows more than the file's survival: a newly created database would not
    // hold the name "Kept".
    db::Connection c((folder / kCaseDatabaseName).string(), db::OpenMode::ReadOnly);
    EXPECT_EQ(c.Scalar("SELECT Name FROM Bus WHERE BusID = 7").AsText(), "Kept");
}

TEST_F(TemplateDatabases, FailedCaseCreationLeavesNothingBehind) {
    // Shape_None.dat cannot be written where a folder of that name stands.
    const fs::path folder = m_scratch.Path() / "blocked";
    fs::create_directories(folder / "Shape_None.dat");
    EXPECT_ANY_THROW(CreateCaseDatabase(folder.string()));
    // The creation is all or nothing: when the shape file fails, no database may remain, or a
    // later attempt in this folder would be refused as an existing case.
    EXPECT_FALSE(fs::exists(folder / kCaseDatabaseName));
    // The clean-up may remove only what the call itself made. The folder that blocked the shape
    // file was there before and must stay.
    EXPECT_TRUE(fs::is_directory(folder / "Shape_None.dat"));

    // The same for the registry databases: an existing file is not replaced.
    const fs::path system = m_scratch.Path() / "TQ System.mdb";
    { std::ofstream(system) << "not a database"; }
    EXPECT_THROW(CreateSystemDatabase(system.string()), std::runtime_error);
    // Comparing the whole content catches a refusal that throws but has already truncated or
    // rewritten the file.
    EXPECT_EQ(ReadWholeFile(system), "not a database");
}

TEST_F(TemplateDatabases, TemplateCarriesTheCurrentVersionAndCatalogue) {
    db::Connection c(CaseFile().string(), db::OpenMode::ReadOnly);
    const std::string version = std::to_string(kCurrentSchemaVersion);
    EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 9999").AsText(), version);
    // In a newly created case the previous version equals the current one, so both rows are
    // compared with the same constant.
    EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 9998").AsText(), version);
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM SimulationControl WHERE ParameterID = 72").AsInt64(), 1);
    // Seed rows of this family.
    EXPECT_EQ(c.Scalar("SELECT PricingZoneName FROM PricingZone WHERE PricingZoneID = 1").AsText(), "Entire System");
    EXPECT_EQ(c.Scalar("SELECT Value FROM MSysInfo WHERE ID = 1 AND Name = 'ShareExclusive'").AsText(), "0");
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM NT_GenInfo").AsInt64(), 14);
    EXPECT_EQ(c.Scalar("SELECT Name FROM NT_GenInfo WHERE ID = 13").AsText(), "sbase");
    // A missing value is stored as null and not as empty text, which a comparison through AsText
    // might not tell apart.
    EXPECT_TRUE(c.Scalar("SELECT Value FROM NT_GenInfo WHERE ID = 0").IsNull());

    db::Connection s(SystemFile().string(), db::OpenMode::ReadOnly);
    EXPECT_EQ(s.Scalar("SELECT Name FROM Workspace WHERE WorkspaceID = 1").AsText(), "Default");
    EXPECT_EQ(s.Scalar("SELECT Date FROM Workspace WHERE WorkspaceID = 1").AsText(), "2000-01-01 00:00:00");
    EXPECT_EQ(s.Scalar("SELECT COUNT(*) FROM Depen_Relationship").AsInt64(), 6);
}

TEST_F(TemplateDatabases, DefaultsThatNameOtherRowsPointAtThem) {
    db::Connection c(CaseFile().string(), db::OpenMode::ReadOnly);
    // Every ShapeAdderID default is the "None" reserve shape of the template.
    const db::Value none = c.Scalar("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = 'None'");
    // A null here would mean that the shape row is missing, and the comparisons below would have
    // nothing to point at, so the test stops.
    ASSERT_FALSE(none.IsNull());
    for (const char* table : {"LoadArea", "Region", "CombinedAreaRegion"}) {
        const ColumnDef* col = FindCaseTable(table)->FindColumn("ShapeAdderID");
        ASSERT_NE(col, nullptr) << table;
        // Declared defaults are held as text, so the row's ID is compared in its text form.
        // Renumbering the "None" row without changing all three declarations fails here.
        EXPECT_EQ(col->defaultValue, none.AsText()) << table;
    }
    // NT_Generator's machine base defaults to the case's system MVA base.
    const db::Value mva = c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101");
    ASSERT_FALSE(mva.IsNull());
    // Compared as numbers, because the two texts may be written differently: "100" and "100.0"
    // both give 100.
    EXPECT_DOUBLE_EQ(std::stod(FindCaseTable("NT_Generator")->FindColumn("MBASE_mbase")->defaultValue),
                     mva.AsDouble());
}

TEST_F(TemplateDatabases, TextComparesWithoutCaseYesNoHoldsMinusOneOrZero) {
    db::Connection c(Copy(CaseFile()).string());
    c.Execute("INSERT INTO Bus (BusID, Name) VALUES (1, 'North Hub')");
    // Equality has to ignore case as well as LIKE does, since lookups by name use both forms. The
    // stored spelling 'North Hub' is matched by 'NORTH hub' and by 'north%'.
    EXPECT_EQ(c.Scalar("SELECT BusID FROM Bus WHERE Name = 'NORTH hub'").AsInt64(), 1);
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM Bus WHERE Name LIKE 'north%'").AsInt64(), 1);

    // Declared defaults: Interface.Commitment TRUE, LossInterface.Monitored FALSE,
    // a Yes/No without a declared default reads false.
    c.Execute("INSERT INTO Interface (InterfaceID) VALUES (1)");
    EXPECT_EQ(c.Scalar("SELECT Commitment FROM Interface").AsInt64(), -1);
    EXPECT_EQ(c.Scalar("SELECT Monitored FROM Interface").AsInt64(), 0);
    // A bound C++ true must arrive as -1, the stored form of Yes, although true converts to 1 in
    // plain C++.
    c.Execute("INSERT INTO Interface (InterfaceID, Monitored) VALUES (?1, ?2)", {2, true});
    EXPECT_EQ(c.Scalar("SELECT Monitored FROM Interface WHERE InterfaceID = 2").AsInt64(), -1);
    // 1 is not a Jet truth value; storing it would break every "= -1" reader.
    try {
        // InterfaceID 3 is new, so the constraint error cannot come from a repeated key; it has to
        // come from the value 1.
        c.Execute("INSERT INTO Interface (InterfaceID, Monitored) VALUES (3, 1)");
        FAIL() << "Yes/No accepted 1";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.Kind(), db::DbErrorKind::Constraint);
    }
}

// The kept power-flow fields of loads are keyed by bus and load identifier
// together: a bus keeps several loads, one pair only once.
TEST_F(TemplateDatabases, KeptLoadFieldsAreKeyedByBusAndLoad) {
    db::Connection c(Copy(CaseFile()).string());
    // The rows share bus 7 or load '1' but no full pair, so a key on either column alone would
    // already refuse this insert.
    c.Execute("INSERT INTO NT_Load (BusID, LoadID) VALUES (7, '1'), (7, '2'), (8, '1')");
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM NT_Load WHERE BusID = 7").AsInt64(), 2);
    try {
        // Repeats the pair (7, '2') from the insert above, which has to fail as a constraint error
        // and not as some other database error.
        c.Execute("INSERT INTO NT_Load (BusID, LoadID) VALUES (7, '2')");
        FAIL() << "a bus took the same load twice";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.Kind(), db::DbErrorKind::Constraint);
    }
}

TEST_F(TemplateDatabases, AutoNumberKeysAreNeverReused) {
    db::Connection c(Copy(SystemFile()).string());
    c.Execute("INSERT INTO Workspace (Name) VALUES ('A')");
    const auto a = c.LastInsertId();
    EXPECT_EQ(a, 2);  // after the seeded "Default"
    // Removes the row with the highest key. A database that numbers from the largest remaining key
    // would hand out 2 again; the next insert must get 3.
    c.Execute("DELETE FROM Workspace WHERE WorkspaceID = ?1", {static_cast<long long>(a)});
    c.Execute("INSERT INTO Workspace (Name) VALUES ('B')");
    EXPECT_EQ(c.LastInsertId(), a + 1);

    db::Connection k(Copy(CaseFile()).string());
    k.Execute("INSERT INTO Contingency (Name) VALUES ('C1')");
    const auto id = k.LastInsertId();
    // Empties the whole table, the case in which numbering from the remaining rows would start
    // over. Only a larger key is required here, not the next one.
    k.Execute("DELETE FROM Contingency");
    k.Execute("INSERT INTO Contingency (Name) VALUES ('C2')");
    EXPECT_GT(k.LastInsertId(), id);
}

TEST_F(TemplateDatabases, EveryNamedTableAndColumnIsDeclaredAndCreated) {
    // The scenario tables have declarations but no template file in the map below, so their lines
    // are checked against the declarations only.
    const std::map<std::string, const std::vector<TableDef>*> declarations = {
        {"case", &CaseTables()}, {"system", &SystemTables()}, {"project", &ProjectTables()},
        {"scenario", &ScenarioTables()}};
    std::map<std::string, fs::path> files = {
        {"case", CaseFile()}, {"system", SystemFile()}, {"project", ProjectFile()}};
    std::map<std::string, std::unique_ptr<db::Connection>> connections;
    for (const auto& [name, file] : files)
        connections[name] = std::make_unique<db::Connection>(file.string(), db::OpenMode::ReadOnly);

    int checked = 0;
    // Each file whose name starts with "columns_" lists one database, table and column per line,
    // separated by blanks. A line "case Bus Name" requires the case declarations to hold table Bus
    // with column Name, and the created case file to have it too. Empty lines and lines starting
    // with # are skipped.
    for (const auto& entry : fs::directory_iterator(TQ_TEST_DATA_DIR)) {
        const std::string fileName = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (fileName.rfind("columns_", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line);
            std::string database, table, column;
            words >> database >> table >> column;
            const std::string where = fileName + ":" + std::to_string(lineNo) + " " + line;
            // Stops the test on an unknown database word, because the lookup with at() on the next
            // line would throw without saying which line was wrong.
            ASSERT_TRUE(declarations.count(database)) << where;
            const TableDef* t = FindTable(*declarations.at(database), table);
            ASSERT_NE(t, nullptr) << "table not declared: " << where;
            EXPECT_EQ(t->name, table) << where;  // spelt exactly
            EXPECT_NE(t->FindColumn(column), nullptr) << "column not declared: " << where;
            if (connections.count(database)) {
                EXPECT_TRUE(db::ColumnExists(*connections.at(database), column, table)) << "not created: " << where;
            }
            ++checked;
        }
    }
    // Without a lower bound the test would pass when the lists are empty or none is found, having
    // compared nothing.
    EXPECT_GT(checked, 1100);
}

TEST(SeedValues, ConvertByColumnType) {
    using enum FieldType;
    // The names T and C are chosen for the error check further down, where a refused value has to
    // be reported as "T.C".
    const TableDef t = [] {
        TableDef d;
        d.name = "T";
        return d;
    }();
    auto col = [](FieldType type, int size = 0) {
        ColumnDef c;
        c.name = "C";
        c.type = type;
        c.size = size;
        return c;
    };
    struct Good {
        ColumnDef column;
        std::string text;
        db::Value expected;
    };
    // Several values sit on a limit: 32767 and 255 are the largest Integer and Byte. Yes/No words
    // become -1 or 0 whatever their case, a date without a time gets midnight, and kNullValue
    // gives a null where an empty text stays an empty text.
    const Good good[] = {
        {col(Long), "-1", db::Value(-1)},
        {col(Integer), "32767", db::Value(32767)},
        {col(Byte), "255", db::Value(255)},
        {col(AutoNumber), "1", db::Value(1)},
        {col(YesNo), "True", db::Value(-1)},
        {col(YesNo), "no", db::Value(0)},
        {col(YesNo), "-1", db::Value(-1)},
        {col(Double), "0.00625", db::Value(0.00625)},
        {col(Single), "-99999", db::Value(-99999.0)},
        {col(DateTime), "2000-01-01", db::Value("2000-01-01 00:00:00")},
        {col(DateTime), "2008-02-29 13:05:00", db::Value("2008-02-29 13:05:00")},
        {col(Text, 3), "abc", db::Value("abc")},
        {col(Text), "", db::Value("")},
        {col(Memo), std::string(1000, 'x'), db::Value(std::string(1000, 'x'))},
        {col(Long), kNullValue, db::Value()},
    };
    for (const auto& g : good) EXPECT_EQ(SeedValue(t, g.column, g.text), g.expected) << g.text;

    struct Bad {
        ColumnDef column;
        std::string text;
    };
    // Most entries lie just past a rule: 3000000000 exceeds the 32-bit maximum of 2147483647,
    // "abcd" has four characters for a width of three, and 2001 has no 29 February although 2008
    // does. Yes/No refuses "1" even though it takes "-1".
    const Bad bad[] = {
        {col(Long), "1.5"},       {col(Long), ""},         {col(Long), "3000000000"}, {col(Integer), "40000"},
        {col(Byte), "-1"},        {col(YesNo), "1"},       {col(YesNo), "maybe"},     {col(Double), "1,5"},
        {col(Double), "abc"},     {col(DateTime), "1/1/2000"}, {col(DateTime), "2001-02-29"},
        {col(Text, 3), "abcd"},
    };
    for (const auto& b : bad) {
        try {
            SeedValue(t, b.column, b.text);
            // ADD_FAILURE records the problem and goes on, so one run reports every wrongly
            // accepted value.
            ADD_FAILURE() << "accepted '" << b.text << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("T.C"), std::string::npos) << e.what();
        }
    }
}

TEST(SeedRows, BadSeedsNameTheirTableAndRollBack) {
    db::Connection c(":memory:", db::OpenMode::Create);
    // Any declared table will do, so the first one is taken and its names are read from the
    // declaration. Reordering the case tables does not break the test.
    const std::vector<TableDef> tables = {CaseTables().front()};
    const std::string name = tables.front().name;
    const std::string firstColumn = tables.front().columns.front().name;
    // One seed names an unknown table, one an unknown column, and the last gives two values for
    // one column. Its message counts rows from 1.
    const std::vector<std::pair<SeedRows, std::string>> cases = {
        {{"NoSuchTable", {"A"}, {{"1"}}}, "NoSuchTable"},
        {{name, {"NoSuchColumn"}, {{"1"}}}, "NoSuchColumn"},
        {{name, {firstColumn}, {{"1", "2"}}}, "Seed row 1 of " + name},
    };
    for (const auto& [seed, message] : cases) {
        try {
            CreateTables(c, tables, {seed});
            ADD_FAILURE() << "accepted seeds for " << message;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        // The same connection serves all three cases, so each starts from an empty database only
        // because the creation before it was undone completely.
        EXPECT_FALSE(db::TableExists(c, name)) << "the failed creation was not rolled back";
    }
}

}  // namespace
}  // namespace tq::schema
