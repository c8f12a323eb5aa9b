// The branch writers' bytes, held in golden files: every kind of stored value
// (nulls, whole and fractional reals, huge and tiny numbers, text in a number
// column, quotes in names and circuits, a branch to a missing bus) written
// exactly as before, so a faster writer changes no byte of Branch.csv or
// Branch_Rating.csv.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tq::test {
namespace {

class BranchExportBytes : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM Branch;"
            "INSERT INTO Bus (BusID, Name, BaseKV) VALUES (1, 'North', 138), (2, 'O\"Neil, West', 230.5),"
            " (3, NULL, NULL), (4, 'Fourth', 1e-7), (4, 'Fourth again', 99);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, R, X, RateA, RateB, RateC, Ratio, Angle,"
            " LineFlowMonitored, LineFlowRecorded, PhaseShiftUB, PhaseShiftLB, PhaseShiftMWUB, PhaseShiftMWLB,"
            " DCLineNumber, DCLineMWLevel, TariffFrom, TariffTo, Penalty, Cost, DerateA, DerateB, DerateC) VALUES"
            " (5, 1, 2, '1', -1, 0.01, 0.1, 100, 110, 120, 1, 0, -1, 0, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0,"
            "  0.9, 1, 0.3),"
            " (7, 2, 3, 'A\"B', 0, 0.1234567890123456, 1e20, 200, 0, 250, 1.05, -30.5, 0, -1, 60, -60, 500, -500, 1,"
            "  50, 1.5, 2.5, 3, 4, NULL, 0.95, 1),"
            " (8, 2, 1, NULL, NULL, 'abc', -0.0, NULL, 1e-9, 3.0, 7, 2, NULL, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,"
            "  0.3333333333333333, 2, NULL),"
            " (9, 3, 4, ' 2 ', -1, 2, 3, 4.25, 5, 6, 1, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1),"
            " (6, 1, 99, '1', -1, 0.03, 0.3, 50, 50, 50, 1, 0, 0, 0, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 1, 1,"
            "  1),"
            " (10, 1, 2, '1', -1, 0, 0, 100, 100, 100, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1);");
    }
};

TEST_F(BranchExportBytes, BranchAndRatingFilesMatchTheirGoldenBytes) {
    const std::string data = std::string(TQ_CSVX_TEST_DATA) + "/";
    for (const auto& [kind, golden] : {std::pair{"BranchXABCCsv", "branch_export.golden"},
                                       std::pair{"BranchRatingCsv", "branch_rating_export.golden"}}) {
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), csvx::Outcome::Exported) << kind;
        if (std::getenv("TQ_WRITE_GOLDEN")) std::ofstream(data + golden, std::ios::binary) << ReadFile(file);
        EXPECT_EQ(ReadFile(file), ReadFile(data + golden)) << kind;
    }
}

}  // namespace
}  // namespace tq::test
