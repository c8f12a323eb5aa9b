// The bytes of the branch owner, branch outage, N-1 and contingency name files, held in golden
// files: owners whose names differ only in case (ordered by share row),
// owners and branches that are missing, a branch to a missing bus, nulls in
// every looked-up column, quotes in names and circuits, contingencies with
// two outages or with unit outages beside the branch's. The case is written
// once as it is and once with a repeated bus and a repeated owner
// identifier, so a writer that joins in memory must give the database's
// bytes in both, and the progress bar counts the same lines.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tq::test {
namespace {

class ConstraintExportBytes : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM Branch; DELETE FROM Owner; DELETE FROM Ownership_Branch;"
            "DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM ContingencyCheckLines;"
            "INSERT INTO Bus (BusID, Name, BaseKV) VALUES (2, 'O\"Neil, West', 230.5), (1, 'North', 138),"
            " (3, NULL, NULL), (4, 'Fourth', 1e-7), (5, 'Fifth', 0.1);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (5, 1, 2, '1'), (7, 2, 3, 'A\"B'),"
            " (8, 2, 1, NULL), (9, 3, 4, ' 2 '), (6, 1, 99, '1'), (10, 1, 2, '1'), (NULL, 1, 3, 'N'),"
            " (12, NULL, 2, '1'), (13, 4, 5, 'z'), (14, 5, 1, '1');"
            "INSERT INTO Owner (ID, Name, Type) VALUES (1, 'utility a', 1), (2, 'IPP B', 0), (3, 'Utility A', 1),"
            " (4, NULL, 1), (5, 'zeta \"Z\"', 0);"
            "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (3, 5, 60), (1, 5, 40),"
            " (5, 10, 50), (4, 10, 25), (2, 10, 25), (1, 7, 100.5), (9, 7, 3), (2, 6, 10), (1, 99, 5),"
            " (NULL, 8, 1), (2, 8, NULL), (3, 8, 33.333333333333336), (1, NULL, 7), (3, 13, 1e-9), (1, 13, 2.5),"
            " (2, 12, 100);"
            "INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) VALUES"
            " (1, 'Trip \"A\"', -1, -1, 0, 0), (2, NULL, 0, 0, 0, 1.5), (3, 'Two lines', -1, -1, -1, 0),"
            " (6, 'Reverse', -1, -1, -1, 0), (7, 'Missing branch', -1, -1, -1, 0), (9, 'Far', -1, -1, -1, 0),"
            " (11, 'Unit and branch', -1, -1, -1, 0), (12, '  Padded ', NULL, 0, -1, NULL),"
            " (13, 'Text limit', -1, -1, -1, 'abc'), (14, 'Huge', 0, 0, 0, 1e300);"
            "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status, OutageType) VALUES"
            " (9, 14, 0, 2), (1, 5, 0, 2), (2, 7, 0, 2), (3, 9, 0, 2), (3, 10, 0, 2), (4, 6, 0, 2), (7, 99, 0, 2),"
            " (1, 8, 0, 1), (6, 8, 0, 2), (NULL, 5, 0, 2), (4, 13, 0, 2), (11, 13, 0, 2), (11, 5, 0, 1),"
            " (12, 12, 0, 2), (6, 9, 0, 4);");
    }

    // Contingency 4 has definition rows and no Contingency row: the N-1
    // writer, walking the Contingency table, does not list it.
    // Exports each kind and compares its file with its golden file (written
    // anew with TQ_WRITE_GOLDEN) and the progress bar's maximum with the
    // count it started with (-1: the bar is not shown).
    void ExpectGolden(const std::string& suffix) {
        const std::string data = std::string(TQ_CSVX_TEST_DATA) + "/";
        struct Case {
            const char* kind;
            const char* golden;
            int bar;    // lines counted by the bar
            int extra;  // more of them with the repeated identifiers
        };
        for (const Case& c : {Case{"BranchOwnershipCsv", "owner_branch_export", 10, 4},
                              Case{"BranchOutageDefinitionCsv", "branch_outage_export", 7, 4},
                              Case{"N1ContingencyCsv", "n1_contingency_export", -1, 0},
                              Case{"ContingencyNameCsv", "contingency_name_export", 10, 0}}) {
            SCOPED_TRACE(c.kind + suffix);
            m_progress.clear();
            const std::string file = Path(std::string(c.kind) + ".csv");
            ASSERT_EQ(Export(c.kind, file), csvx::Outcome::Exported);
            const std::string golden = data + c.golden + suffix + ".golden";
            if (std::getenv("TQ_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << ReadFile(file);
            EXPECT_EQ(ReadFile(file), ReadFile(golden));
            int started = -1;
            for (const auto& state : m_progress)
                if (state.visible) {
                    started = state.maximum;
                    break;
                }
            EXPECT_EQ(started, c.bar + (suffix.empty() ? 0 : c.extra));
        }
    }
};

TEST_F(ConstraintExportBytes, OwnerOutageAndN1FilesMatchTheirGoldenBytes) { ExpectGolden(""); }

// A bus and an owner whose identifiers repeat join twice: every line of
// each match is written, in the order the database gives them.
TEST_F(ConstraintExportBytes, RepeatedIdentifiersWriteEveryMatchAsBefore) {
    m_db.ExecuteScript("INSERT INTO Bus (BusID, Name, BaseKV) VALUES (4, 'Fourth again', 99);"
                       "INSERT INTO Owner (ID, Name, Type) VALUES (2, 'IPP B again', 0);"
                       "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (9, 4, 1, 'dup');");
    ExpectGolden("_repeated");
}

// Identifiers far apart (a branch to a bus that does not exist) are looked
// up another way than close ones; the files stay the same.
TEST_F(ConstraintExportBytes, FarApartIdentifiersWriteTheSameBytes) {
    m_db.ExecuteScript("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1000000000, 999999999, 1, 'far'),"
                       " (-1000000000, 1, -999999999, 'far');");
    ExpectGolden("");
}

}  // namespace
}  // namespace tq::test
