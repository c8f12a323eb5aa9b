// Whole runs of the engine program on a two-bus case where one network
// constraint alone holds the cheap unit back: the shadow price written for
// that constraint is the price difference of the two buses the dispatch
// makes, and its congestion cost and yearly congested hours follow.
//
// Bus 1 (the swing) has G10 at 27 $/MWh incremental plus VOM, bus 2 has G11
// at 36 $/MWh plus the same VOM and all of the 200 MW load. Without a limit
// G10 runs 150 MW and G11 50 MW; a limit of 120 MW on line 1 (1-2), by its
// rating, an interface on it or a nomogram over that interface, leaves
// both units between their minimum and maximum, so each sets its bus price
// and the limit's dual is their difference (the line's shift factor for bus
// 2 against the swing bus is -1). With a phase shifter beside line 1 the
// interface's limit costs nothing (the shifter moves the rest of the flow
// onto its own branch): the interface may sit at its limit, yet its shadow
// price is rightly 0. On a triangle of three buses a line's rating holds only
// when its overload costs something, and then each bus's congestion price is
// the line's shadow price times the bus's shift factor on it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"
#include "engine/fixtures/ResultRecords.h"

using namespace tq::results;

namespace {

enum class Binding { InterfaceUpper, InterfaceLower, Line, Nomogram, BesideAShifter, None };

struct PriceCase {
    const char* name;
    Binding binding;
};

void BuildCase(CaseBuilder& c, Binding binding) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/1/2020");
    c.SetParameter(202, "11100000");
    c.SetParameter(203, "1110");
    c.Exec("DELETE FROM LoadAreaLoad");
    c.AddLoadFile(1, "A1_200", 200, 2020);
    c.AddBusLoad(2, "1", 100);
    c.Exec("UPDATE IOCurve SET IncHR2 = 12, IncHR3 = 12 WHERE GeneratorKey = 11");
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    // The line is monitored; only its own case gives it a rating below its
    // flow, and an overload cost (a slack without cost would relieve it
    // for nothing). Ratings count in full.
    c.SetParameter(40, "1");
    const int rating = binding == Binding::Line ? 120 : 999;
    c.Exec("UPDATE Branch SET RateA = ?1, RateB = ?1, RateC = ?1, Penalty = 1000 WHERE BranchID = 1", {rating});
    // The interface is line 1, against its direction for the lower limit.
    const bool reversed = binding == Binding::InterfaceLower;
    const int limit =
        binding == Binding::InterfaceUpper || binding == Binding::InterfaceLower || binding == Binding::BesideAShifter
            ? 120
            : 999;
    // A phase shifter beside line 1 can carry what the interface does not.
    if (binding == Binding::BesideAShifter) {
        c.AddBranch(2, 1, 2, 0.05, "2");
        c.Exec("UPDATE Branch SET PhaseShiftLB = -30, PhaseShiftUB = 30, RateA = 999, RateB = 999, RateC = 999 "
               "WHERE BranchID = 2");
    }
    c.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) "
           "VALUES (1, 'IF1', -1, 1000, -1, -1)");
    c.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (1, 1, ?, 1)",
           {reversed ? 0 : -1});
    for (const char* mode : {"MAX", "MIN"}) {
        const int v = std::string(mode) == "MAX" ? limit : -limit;
        c.Exec("INSERT INTO InterfaceLimitMonthly (InterfaceID, [Year], Mode, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, "
               "V11, V12) VALUES (1, 2020, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {mode, v, v, v, v, v, v, v, v, v, v, v, v});
    }
    const int nomogram = binding == Binding::Nomogram ? 120 : 999;
    c.Exec("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'NG1', ?1, ?1, -1, 1000, "
           "1000)",
           {nomogram});
    c.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 1, 'IF1', 1)");
}

// Value `at` of element `element` (K values each, behind `lead` values) of
// every hour record of a file.
std::vector<float> Series(const std::vector<std::vector<float>>& records, std::size_t lead, std::size_t k,
                          std::size_t element, std::size_t at) {
    std::vector<float> out;
    for (const auto& r : records) {
        const std::size_t i = lead + element * k + at;
        out.push_back(i < r.size() ? r[i] : NAN);
    }
    return out;
}

class ConstraintPriceRun : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ConstraintPriceRun, TheBindingConstraintsPriceIsTheBusPriceDifference) {
    const Binding binding = GetParam().binding;
    CaseBuilder c;
    BuildCase(c, binding);
    const OutputSelection selection = SelectionOfCase(c);
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    ASSERT_EQ(run.exitCode, 0) << run.log << run.console;
    const std::string folder = c.Folder();

    // Bus prices: the system energy price leads, then LMP, congestion, loss.
    ResultDirectory busDir;
    const auto buses = HourRecords(folder + ResultFileName(ResultFile::HourlyBus, 2020, false), ResultFile::HourlyBus,
                                   DirectoryKind::Bus, selection, busDir);
    ASSERT_EQ(buses.size(), 24u);
    ASSERT_EQ(busDir.buses.size(), 2u);
    ASSERT_EQ(busDir.buses[0].busId, 1);
    const std::size_t busK = static_cast<std::size_t>(BusValuesPerElement(selection.bus, kBusVariables));
    const auto lmp1 = Series(buses, kLeadingSystemPriceValues, busK, 0, 0);
    const auto lmp2 = Series(buses, kLeadingSystemPriceValues, busK, 1, 0);

    ResultDirectory itfDir, nomDir, lineDir;
    const auto interfaces = HourRecords(folder + ResultFileName(ResultFile::HourlyInterface, 2020, false),
                                        ResultFile::HourlyInterface, DirectoryKind::Interface, selection, itfDir);
    const auto nomograms = HourRecords(folder + ResultFileName(ResultFile::HourlyNomogram, 2020, false),
                                       ResultFile::HourlyNomogram, DirectoryKind::Nomogram, selection, nomDir);
    const auto lines = HourRecords(folder + ResultFileName(ResultFile::HourlyBranch, 2020, false),
                                   ResultFile::HourlyBranch, DirectoryKind::Branch, selection, lineDir);
    ASSERT_EQ(interfaces.size(), 24u);
    ASSERT_EQ(nomograms.size(), 24u);
    ASSERT_EQ(lines.size(), 24u);
    const std::size_t lineK = static_cast<std::size_t>(BranchValuesPerElement(selection.branch, kBranchVariables));
    const auto itfFlow = Series(interfaces, 0, kInterfaceHourValues, 0, 0);
    const auto itfPrice = Series(interfaces, 0, kInterfaceHourValues, 0, 1);
    const auto itfCost = Series(interfaces, 0, kInterfaceHourValues, 0, 2);
    const auto nomValue = Series(nomograms, 0, kNomogramHourValues, 0, 0);
    const auto nomPrice = Series(nomograms, 0, kNomogramHourValues, 0, 1);
    const auto nomCost = Series(nomograms, 0, kNomogramHourValues, 0, 2);
    const auto lineFlow = Series(lines, 0, lineK, 0, 0);
    const auto linePrice = Series(lines, 0, lineK, 0, 1);
    const auto lineCost = Series(lines, 0, lineK, 0, 2);

    double congestionCost = 0.0;
    for (std::size_t h = 0; h < 24; ++h) {
        SCOPED_TRACE("hour " + std::to_string(h + 1));
        const double difference = double(lmp2[h]) - double(lmp1[h]);
        // The shifter sends the rest of G10's 150 MW beside the interface:
        // its limit holds without a cost, the prices stay equal and its
        // shadow price is 0 (whether or not its flow sits at the limit).
        if (binding == Binding::BesideAShifter) {
            EXPECT_LE(itfFlow[h], 120.01f);
            EXPECT_NEAR(difference, 0.0, 1e-3);
            EXPECT_EQ(itfPrice[h], 0.0f);
            EXPECT_EQ(itfCost[h], 0.0f);
            continue;
        }
        if (binding == Binding::None) {
            EXPECT_NEAR(lineFlow[h], 150.0, 0.01);
            EXPECT_NEAR(difference, 0.0, 1e-3);
            EXPECT_EQ(itfPrice[h], 0.0f);
            EXPECT_EQ(nomPrice[h], 0.0f);
            EXPECT_EQ(linePrice[h], 0.0f);
            continue;
        }
        // The cheap unit is held back to 120 MW; G11 sets the price at bus 2.
        EXPECT_NEAR(lineFlow[h], 120.0, 0.01);
        EXPECT_NEAR(difference, 9.0, 0.01);
        // The upper side's dual is negative, the lower side's positive.
        switch (binding) {
            case Binding::InterfaceUpper:
                EXPECT_NEAR(itfFlow[h], 120.0, 0.01);
                EXPECT_NEAR(itfPrice[h], -difference, 1e-3);
                break;
            case Binding::InterfaceLower:
                EXPECT_NEAR(itfFlow[h], -120.0, 0.01);
                EXPECT_NEAR(itfPrice[h], difference, 1e-3);
                break;
            case Binding::Line:
                EXPECT_NEAR(linePrice[h], -difference, 1e-3);
                EXPECT_NEAR(lineCost[h], difference * 120.0, 0.1);
                congestionCost += lineCost[h];
                break;
            case Binding::Nomogram:
                EXPECT_NEAR(nomValue[h], 120.0, 0.01);
                EXPECT_NEAR(nomPrice[h], -difference, 1e-3);
                EXPECT_NEAR(nomCost[h], difference * 120.0, 0.1);
                congestionCost += nomCost[h];
                break;
            default: break;
        }
        if (binding == Binding::InterfaceUpper || binding == Binding::InterfaceLower) {
            EXPECT_NEAR(itfCost[h], difference * 120.0, 0.1);
            congestionCost += itfCost[h];
        } else {
            EXPECT_EQ(itfPrice[h], 0.0f) << "the interface's own limit is far";
        }
        if (binding != Binding::Line) {
            EXPECT_EQ(linePrice[h], 0.0f) << "the line's rating is far";
            EXPECT_EQ(lineCost[h], 0.0f);
        }
        if (binding != Binding::Nomogram) EXPECT_EQ(nomPrice[h], 0.0f) << "the nomogram's limit is far";
    }

    // The yearly summary of the binding element: 24 congested hours and the
    // hours' congestion cost (M$).
    const bool interface = binding == Binding::InterfaceUpper || binding == Binding::InterfaceLower;
    if (interface || binding == Binding::Line || binding == Binding::Nomogram) {
        const ResultFile file = interface                  ? ResultFile::SummaryInterface
                                : binding == Binding::Line ? ResultFile::SummaryBranch
                                                           : ResultFile::SummaryNomogram;
        const DirectoryKind kind = interface                  ? DirectoryKind::Interface
                                   : binding == Binding::Line ? DirectoryKind::Branch
                                                              : DirectoryKind::Nomogram;
        ResultDirectory dir;
        const auto blocks = HourRecords(folder + ResultFileName(file, 2020, false), file, kind, selection, dir);
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_GE(blocks[0].size(), 2u);
        EXPECT_EQ(blocks[0][0], 24.0f);
        EXPECT_NEAR(blocks[0][1] * 1e6, congestionCost, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(OneBindingConstraint, ConstraintPriceRun,
                         ::testing::Values(PriceCase{"InterfaceUpperLimit", Binding::InterfaceUpper},
                                           PriceCase{"InterfaceLowerLimit", Binding::InterfaceLower},
                                           PriceCase{"LineRating", Binding::Line},
                                           PriceCase{"Nomogram", Binding::Nomogram},
                                           PriceCase{"InterfaceBesideAPhaseShifter", Binding::BesideAShifter},
                                           PriceCase{"NothingBinds", Binding::None}),
                         [](const auto& info) { return std::string(info.param.name); });

// The triangle of three buses whose line 1-3 is rated below its flow: without
// an overload penalty its violation row's slack costs nothing, so the flow
// passes the rating and no price sees the line; with the penalty the flow
// holds at the rating, and each bus's congestion price is the line's shadow
// price times the bus's shift factor on the line.
TEST(TriangleLimit, ALimitHoldsOnlyWithAnOverloadPenalty) {
    const double shiftFactor[3] = {0.0, -1.0 / 3.0, -2.0 / 3.0};
    for (const bool penalised : {false, true}) {
        SCOPED_TRACE(penalised ? "penalty 1000 $/MWh" : "penalty empty");
        CaseBuilder c;
        c.BuildTriangleCase(2020);
        if (penalised) c.Exec("UPDATE Branch SET Penalty = 1000");
        const OutputSelection selection = SelectionOfCase(c);
        const CaseRun run = RunCase(TARVOLEN_PATH, c);
        ASSERT_EQ(run.exitCode, 0) << run.log << run.console;
        const std::string folder = c.Folder();

        ResultDirectory busDir, lineDir;
        const auto buses = HourRecords(folder + ResultFileName(ResultFile::HourlyBus, 2020, false),
                                       ResultFile::HourlyBus, DirectoryKind::Bus, selection, busDir);
        const auto lines = HourRecords(folder + ResultFileName(ResultFile::HourlyBranch, 2020, false),
                                       ResultFile::HourlyBranch, DirectoryKind::Branch, selection, lineDir);
        ASSERT_EQ(buses.size(), 24u);
        ASSERT_EQ(lines.size(), 24u);
        ASSERT_EQ(busDir.buses.size(), 3u);
        std::size_t line13 = lineDir.branches.size();
        for (std::size_t k = 0; k < lineDir.branches.size(); ++k)
            if (lineDir.branches[k].branch.fromBus == 1 && lineDir.branches[k].branch.toBus == 3) line13 = k;
        ASSERT_LT(line13, lineDir.branches.size());
        const std::size_t busK = static_cast<std::size_t>(BusValuesPerElement(selection.bus, kBusVariables));
        const std::size_t lineK = static_cast<std::size_t>(BranchValuesPerElement(selection.branch, kBranchVariables));
        const auto flow = Series(lines, 0, lineK, line13, 0);
        const auto shadow = Series(lines, 0, lineK, line13, 1);
        std::vector<std::vector<float>> congestion;
        for (std::size_t b = 0; b < 3; ++b) congestion.push_back(Series(buses, kLeadingSystemPriceValues, busK, b, 1));
        for (std::size_t h = 0; h < 24; ++h) {
            SCOPED_TRACE("hour " + std::to_string(h + 1));
            if (!penalised) {
                EXPECT_NEAR(flow[h], 350.0 / 3.0, 0.01) << "the rating costs nothing to pass";
                EXPECT_EQ(shadow[h], 0.0f);
            } else {
                EXPECT_NEAR(flow[h], 110.0, 0.01);
                EXPECT_NEAR(shadow[h], -27.0, 0.01);
            }
            for (std::size_t b = 0; b < 3; ++b) {
                const std::size_t bus = static_cast<std::size_t>(busDir.buses[b].busId - 1);
                ASSERT_LT(bus, 3u);
                EXPECT_NEAR(congestion[b][h], double(shadow[h]) * shiftFactor[bus], 1e-3) << "bus " << bus + 1;
            }
        }
    }
}

}  // namespace
