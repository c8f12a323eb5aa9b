/*
 * Checks the text dump of a database in two ways. A small database in memory, filled in two
 * different orders, must give the same exact text, which is what makes dumps comparable at all.
 * The case, system and project templates are then created in a temporary folder, dumped and
 * compared with stored dumps, so a change in a template's schema or rows shows up as a difference.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestFiles.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::schema {
namespace {

// Table b is created before a yet listed after it, and the rows come out alike from either
// insertion order. A line break inside a text is written as \x0a, which keeps a row on one line,
// and quotes are doubled.
TEST(DatabaseDump, IsCanonicalWhateverTheOrderOfWriting) {
    auto make = [](bool reversed) {
        auto c = std::make_unique<db::Connection>(":memory:", db::OpenMode::Create);
        c->Execute("CREATE TABLE \"b\" (\"x\" INTEGER DEFAULT 0, \"t\" TEXT COLLATE NOCASE)");
        c->Execute("CREATE TABLE \"a\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"r\" REAL NOT NULL)");
        c->Execute("CREATE INDEX \"b_t\" ON \"b\" (\"t\")");
        const db::Params rows[] = {{1, "one"}, {2, "two\nlines 'quoted'"}, {3, nullptr}};
        if (reversed)
            for (int i = 2; i >= 0; --i) c->Execute("INSERT INTO b VALUES (?1, ?2)", rows[i]);
        else
            for (const auto& r : rows) c->Execute("INSERT INTO b VALUES (?1, ?2)", r);
        // The whole number 2 goes into a REAL column, so the dump shows it as 2.0.
        c->Execute("INSERT INTO a (r) VALUES (2)");
        return c;
    };
    const std::string forward = DumpDatabase(*make(false));
    EXPECT_EQ(forward, DumpDatabase(*make(true)));
    EXPECT_EQ(forward,
              "table a\n"
              "  column id INTEGER key 1 autoincrement\n"
              "  column r REAL not-null\n"
              "  row 1 | 2.0\n"
              "table b\n"
              "  column x INTEGER default 0\n"
              "  column t TEXT collate NOCASE\n"
              "  index b_t (t)\n"
              "  row 1 | 'one'\n"
              "  row 2 | 'two\\x0alines ''quoted'''\n"
              "  row 3 | NULL\n");
}

// The templates against their checked-in dumps. With TQ_UPDATE_GOLDEN=1 in the
// environment the dumps are rewritten instead (review the difference before
// committing it).
TEST(DatabaseDump, TemplatesMatchTheirGoldenDumps) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tqschema-golden-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    CreateCaseDatabase(folder.string());
    CreateSystemDatabase((folder / kSystemDatabaseName).string());
    CreateProjectDatabase((folder / kProjectDatabaseName).string());
    const std::pair<const char*, fs::path> templates[] = {
        {"template_case.dump", folder / kCaseDatabaseName},
        {"template_system.dump", folder / kSystemDatabaseName},
        {"template_project.dump", folder / kProjectDatabaseName},
    };
    const char* update = std::getenv("TQ_UPDATE_GOLDEN");
    for (const auto& [golden, file] : templates) {
        const std::string dump = DumpDatabase(file.string());
        const fs::path goldenPath = fs::path(TQ_TEST_DATA_DIR) / golden;
        // Just the value "1" rewrites the dumps; with another value the comparison still runs.
        if (update && std::string(update) == "1") {
            std::ofstream(goldenPath, std::ios::binary) << dump;
            continue;
        }
        ASSERT_TRUE(fs::exists(goldenPath)) << goldenPath;
        // Compared inside EXPECT_TRUE, so that a mismatch prints the two file names instead of
        // both dumps in full.
        EXPECT_TRUE(dump == ReadWholeFile(goldenPath)) << file << " differs from " << goldenPath;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tq::schema
