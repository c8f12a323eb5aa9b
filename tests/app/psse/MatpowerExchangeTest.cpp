// The benchmarks' MATPOWER converter: a small case written as a version-30
// RAW file and as an EPC file of three-section lines imports to the same
// network either way.
#include <gtest/gtest.h>

#include "MatpowerCase.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/psse/ExchangeCase.h"

using namespace tq::exchange;

namespace {

const char* kCase = R"(function mpc = case3
mpc.version = '2';
mpc.baseMVA = 100;
%% bus data
mpc.bus = [
	1	3	0	0	0	0	1	1.02	0	230	1	1.1	0.9;
	2	1	90	30	0	0	1	1	-2.5	230	1	1.1	0.9;
	3	2	60	10	0	0	2	1	-1	115	2	1.1	0.9;
];
mpc.gen = [
	1	100	0	50	-50	1.02	100	1	200	10;
	3	50	0	30	-30	1	100	1	80	0;
];
mpc.branch = [
	1	2	0.01	0.1	0.02	150	150	150	0	0	1;
	1	2	0.02	0.2	0.02	100	100	100	0	0	1;
	2	3	0.005	0.05	0	200	200	200	1.05	0	1;
];
)";

}  // namespace

TEST(MatpowerExchange, RawAndEpcOfOneCaseImportAlike) {
    const matpower::Case mpc = matpower::ParseCase(kCase);
    ASSERT_EQ(mpc.bus.size(), 3u);
    ASSERT_EQ(mpc.gen.size(), 2u);
    ASSERT_EQ(mpc.branch.size(), 3u);
    EXPECT_THROW(matpower::ParseCase("mpc.bus = [\n1 x 2;\n];\n"), std::runtime_error);

    ExchangeCase raw;
    ImportPSSE rawImport(raw.context);
    EXPECT_EQ(rawImport.ImportPSSERAW(raw.Write("c.raw", matpower::ToRaw30(mpc)), "30"), 0)
        << rawImport.ErrorMessage() << raw.Read(kPsseLogName);
    ExchangeCase epc;
    ImportPSLF_Old epcImport(epc.context);
    EXPECT_EQ(epcImport.ImportPSLFEPC(epc.Write("c.epc", matpower::ToEpc(mpc)), 0, "17"), 0)
        << epcImport.ErrorMessage() << epc.Read(kPslfLogName);

    const std::string buses = "SELECT BusID, BaseKV, PSSEAreaID, LoadAreaID FROM Bus ORDER BY BusID";
    EXPECT_EQ(raw.Rows(buses), epc.Rows(buses));
    const std::string loads = "SELECT BusID, PL, QL FROM PSSELoad ORDER BY BusID";
    EXPECT_EQ(raw.Rows(loads), epc.Rows(loads));
    const std::string units = "SELECT BusID, InitialDispatch, PSSEMaxCap, PSSEMinCap FROM Generator ORDER BY BusID";
    EXPECT_EQ(raw.Rows(units), epc.Rows(units));
    const std::string lines = "SELECT FromBus, ToBus, CKT, ROUND(R, 6), ROUND(X, 6), RateA FROM Branch "
                              "WHERE Ratio = 0 OR Ratio IS NULL OR FromBus = 1 ORDER BY FromBus, ToBus, CKT";
    EXPECT_EQ(raw.Rows(lines), "1|2|1|0.01|0.1|150\n1|2|2|0.02|0.2|100\n");
    EXPECT_EQ(epc.Rows(lines), raw.Rows(lines));
    // The transformer: its tap folded into the impedance by the EPC import,
    // kept as the ratio by the RAW import.
    EXPECT_EQ(raw.Rows("SELECT ROUND(Ratio, 6), ROUND(R, 6), ROUND(X, 6) FROM Branch WHERE FromBus = 2"),
              "1.05|0.00525|0.0525\n");
    EXPECT_EQ(epc.Rows("SELECT Ratio, ROUND(R, 6), ROUND(X, 6) FROM Branch WHERE FromBus = 2"), "1|0.00525|0.0525\n");
}

// The change table of a contingency list: rows by label, the branch row
// mapped to the key the RAW file gives it (parallel branches count circuits).
TEST(MatpowerExchange, ContingencyTableRowsAndTheirBranchKeys) {
    const auto changes = matpower::ParseContab(
        "function chgtab = contab_case3\n%%\tlabel\tprob\ttable\trow\tcol\tchgtype\tnewval\nchgtab = [\n"
        "\t1\t0\tCT_TBRCH\t1\tBR_STATUS\tCT_REP\t0;\n\t7\t0.5\tCT_TBRCH\t2\tBR_STATUS\tCT_REP\t0;  % second\n];\n");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].label, 7);
    EXPECT_EQ(changes[1].probability, 0.5);
    EXPECT_EQ(changes[1].table, "CT_TBRCH");
    EXPECT_EQ(changes[1].row, 2);
    EXPECT_EQ(changes[1].column, "BR_STATUS");
    EXPECT_EQ(changes[1].type, "CT_REP");
    const auto keys = matpower::BranchKeys(matpower::ParseCase(kCase));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].from, 1);
    EXPECT_EQ(keys[1].to, 2);
    EXPECT_EQ(keys[1].ckt, "2");
    EXPECT_EQ(keys[2].ckt, "1");
    EXPECT_THROW(matpower::ParseContab("chgtab = [\n1 0 CT_TBRCH x BR_STATUS CT_REP 0;\n];\n"), std::runtime_error);
    EXPECT_THROW(matpower::ParseContab("chgtab = [\n1 0 CT_TBRCH 1 BR_STATUS;\n];\n"), std::runtime_error);
}
