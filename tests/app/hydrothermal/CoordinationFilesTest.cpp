/*
 * Pins down the text files exchanged with a hydrothermal scheduling run: input files are compared
 * with literal text, relation files are written and parsed back, and solution files are read into
 * stores and turned into report rows. The solution tests follow the data from ReadSolutionText
 * through StoresFilled and AreaThermalGeneration to the horizon text. Line ends, trailing commas
 * and misspelled keywords in the expected strings belong to the format, so a tidier writer fails
 * here. Numbers are compared as text when written and often bit by bit when read. The tests share
 * no state; one of them works on disk, in a folder of its own.
 */
#include "app/core/hydrothermal/CoordinationFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "app/core/simsetup/GeneralNumber.h"

using namespace tq::app::hydro;

namespace {

// Gives each hydro data type the same series, so a row's values identify the plant while its label
// alone identifies the type.
PlantStageData Plant(long id, const std::string& name, std::vector<float> perType) {
    PlantStageData p;
    p.PlantID = id;
    p.PlantName = name;
    for (int k = 0; k < kNumHydroTypes; ++k) p.Values[k] = perType;
    return p;
}

}  // namespace

// The first flag drives the ramping line and the second the cascading line. The flags differ in
// the mid-term and short-term calls, so swapping them in the writer would show.
TEST(CoordinationInputFiles, ControlFileOfEachHorizon) {
    EXPECT_EQ(SimuControlText(Horizon::MidTerm, true, false),
              "Algorithm, LP\r\nSchedule Period, MT\r\nUnit of Thermal, MWh\r\n"
              "Ramping Rate, 1\r\nCascading Delay, 0\r\nNumIteration, 10\r\n");
    // The long-term run never ramps nor delays, whatever the boxes say.
    EXPECT_EQ(SimuControlText(Horizon::LongTerm, true, true),
              "Algorithm, LP\r\nSchedule Period, LT\r\nUnit of Thermal, GWh\r\n"
              "Ramping Rate, 0\r\nCascading Delay, 0\r\nNumIteration, 10\r\n");
    // The fragment runs across four lines, so it checks their order as well as their values. It
    // stops after the delay digit and leaves the rest of the file to the full comparisons above.
    EXPECT_NE(SimuControlText(Horizon::ShortTerm, false, true).find("Schedule Period, ST\r\n"
                                                                   "Unit of Thermal, MWh\r\n"
                                                                   "Ramping Rate, 0\r\n"
                                                                   "Cascading Delay, 1"),
              std::string::npos);
}

TEST(CoordinationInputFiles, ThermalLinesPerHorizon) {
    // The fields are block ID, area ID, capacity in MW and average cost. The file puts the cost
    // before the capacities, so the order of the struct is not the order of the row.
    std::vector<ThermalBlock> blocks = {{1, 5, 100.0f, 12.5f}};
    // 100 MW over a 7-day stage is 16.8 GWh.
    EXPECT_EQ(ThermalText(Horizon::LongTerm, blocks, {7, 1}),
              "ThermalID, AreaID, AvgCost, Cap_ST1,Cap_ST2,\r\n1,5,12.5,16.8,2.4\r\n");
    // Mid-term capacities stay in MWh: 100 MW over one day of 24 hours is 2400, without the
    // division by 1000 of the long-term file.
    EXPECT_EQ(ThermalText(Horizon::MidTerm, blocks, {1, 1}),
              "ThermalID, AreaID, AvgCost, Cap_D1,Cap_D2,\r\n1,5,12.5,2400,2400\r\n");
    // The short-term file takes no stage lengths: with an empty list it still writes one capacity
    // for each of the 24 hours, in MW as given.
    std::string st = ThermalText(Horizon::ShortTerm, blocks, {});
    std::string line = st.substr(st.find("\r\n") + 2);
    EXPECT_EQ(line.substr(0, 12), "1,5,12.5,100");
    // Three commas follow the ID, area and cost, and 23 separate the 24 hourly values. A comma
    // after the last value would make 27.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3 + 23);  // 24 values, no trailing comma
    EXPECT_EQ(line.substr(line.size() - 6), ",100\r\n");
}

TEST(CoordinationInputFiles, SystemInformationWithAndWithoutRecords) {
    // Empty area and hydro lists drop their sections entirely, but the thermal count is written
    // even when it is zero.
    EXPECT_EQ(SysInfoText({}, {}, {}), "NumThemal,0\r\n");
    EXPECT_EQ(SysInfoText({1, 2}, {{7, 2}}, {{1, 1, 0, 0}, {2, 2, 0, 0}}),
              "NumLoadArea,2\r\n1\r\n2\r\nNumHydro,1\r\n7,2\r\nNumThemal,2\r\n1,1\r\n2,2\r\n");
}

TEST(CoordinationInputFiles, AreaLoadHydroPlantAndDurations) {
    // Values end in a comma but the header does not. The mid-term header names no periods at all,
    // although its rows still carry the values.
    EXPECT_EQ(AreaLoadText(Horizon::LongTerm, {{3, {1.5, 2}}}, 2), "AreaID,ST1,ST2\r\n3,1.5,2,\r\n");
    EXPECT_EQ(AreaLoadText(Horizon::MidTerm, {{3, {1.5}}}, 1), "AreaID\r\n3,1.5,\r\n");
    // In order: ID, maximum, minimum, start volume behind its flag, end volume behind its flag,
    // efficiency, area and ramping rate. The 0 that ends each written row is the InitGen column.
    HydroPlantLine full{4, 10, 0, true, 100, true, 90, 0.9, 2, 5};
    HydroPlantLine noEnd = full;
    // Without an end volume the field is left out, not left blank. The row then has eight fields
    // under nine headings, and efficiency moves to the fifth place.
    noEnd.HasEndVolume = false;
    EXPECT_EQ(HydroPlantText({full, noEnd}),
              "HydroID, MaxHydroCap, MinHydroCap, StartVolume, EndVolume, Efficiency, AreaID, "
              "RampingRate, InitGen\r\n4,10,0,100,90,0.9,2,5,0\r\n4,10,0,100,0.9,2,5,0\r\n");
    // Volumes of a solution's storages are singles: 183.1 and not the
    // double 183.100006103516 of the same bits.
    HydroPlantLine stored = full;
    stored.StartVolume = 183.1f;
    // The flag selects single-precision text for the volume. The field itself is a double, so
    // without the flag the widened 183.1f would show its extra digits.
    stored.StartFromStorage = true;
    stored.EndVolume = 97.7f;
    stored.EndFromStorage = true;
    // The text for no plants is the header alone, so cutting off its length leaves just the plant
    // rows.
    EXPECT_EQ(HydroPlantText({stored}).substr(HydroPlantText({}).size()), "4,10,0,183.1,97.7,0.9,2,5,0\r\n");
    // The ramping rate is a Single column and is written as one; a plant
    // without an area gets an empty field (also in the system information).
    HydroPlantLine single = full;
    // Widened to double, 3.1f is about 3.0999999046. The expected 3.1 therefore holds only if the
    // writer formats the rate at single precision.
    single.RampingRate = static_cast<float>(static_cast<double>(3.1f));
    single.AreaID = std::nullopt;
    EXPECT_EQ(HydroPlantText({single}).substr(HydroPlantText({}).size()), "4,10,0,100,90,0.9,,3.1,0\r\n");
    EXPECT_EQ(SysInfoText({1}, {{7, std::nullopt}, {8, 1}}, {}), "NumLoadArea,1\r\n1\r\nNumHydro,2\r\n7,\r\n8,1\r\nNumThemal,0\r\n");
    // Stage lengths go in as days and come out as hours: 7 * 24 = 168 and 31 * 24 = 744.
    EXPECT_EQ(StageDurationText(Horizon::LongTerm, {7, 31}), "168,744,\r\n");
    EXPECT_EQ(StageDurationText(Horizon::MidTerm, {1, 1, 1}), "24,24,24,\r\n");
    // The first line end is also the end of the text: with no plants there is one header line and
    // nothing after it.
    EXPECT_EQ(HydroPlantText({}).find("\r\n") + 2, HydroPlantText({}).size());
}

TEST(CoordinationInputFiles, LongtermInputLayout) {
    std::string t = LongtermInputText({Plant(1, "A", {1, 2}), Plant(2, "B", {3, 4})}, 2);
    auto lines = SplitLines(t);
    ASSERT_EQ(lines.size(), 2u + 12u);
    EXPECT_EQ(lines[0], "SELVANELONGTERMINPUT");
    EXPECT_EQ(lines[1], "Data_Type, Hydro_Plant_Name, Hydro_Plant_ID,ST1,ST2,");
    EXPECT_EQ(lines[2], "Hydro Inflow (kcfs),A,1,1,2,");
    EXPECT_EQ(lines[3], "Hydro Inflow (kcfs),B,2,3,4,");
    EXPECT_EQ(lines[13], "Mimimum Spillage (kcfs),B,2,3,4,");
    auto mid = SplitLines(MidtermInputText({{Plant(1, "A", {5})}, {Plant(1, "A", {6, 7})}}));
    EXPECT_EQ(mid[0], "SELVANEMIDTERMINPUT");
    EXPECT_EQ(mid[2], "Hydro Inflow (kcfs),A,1,1,5,");
    EXPECT_EQ(mid[8], "Hydro Inflow (kcfs),A,1,2,6,7,");
}

TEST(CoordinationDataFiles, CascadeGoldenBytesAndReadBack) {
    // The second relation has upstream ID 0 and must still be written, not skipped as unknown.
    std::vector<CascadeRelation> rel = {{"Lower", 2, "Upper", 1, "0.8", "2"},
                                        {"Lower", 2, "Ghost", 0, "1", "0"}};
    const std::string golden =
        "HYDRAULIC_RELATIONSHIP,Please don't change this row, otherwise this file may not be "
        "valid anymore!\r\n"
        "Present_Hydro_Plant_Name,Present_Hydro_Plant_ID,Upstream_Hydro_Plant_Name,"
        "Upstream_Hydro_Plant_ID,Flow_Amount_Ratio,Cascading Delay\r\n"
        "Lower,2,Upper,1,0.8,2\r\nLower,2,Ghost,0,1,0\r\n";
    EXPECT_EQ(CascadeFileText(rel), golden);
    // A relation takes six values. The two added here cannot fill a third one, so they are dropped
    // without spoiling the two before them.
    auto back = ParseCascadeFile(golden + "Short,3\n");
    EXPECT_TRUE(back.KeywordOk);
    ASSERT_EQ(back.Relations.size(), 2u);  // the incomplete last relation is not read
    EXPECT_EQ(back.Relations[0].UpstreamName, "Upper");
    EXPECT_EQ(back.Relations[0].UpstreamID, 0);  // IDs are dropped, computed again on writing
    EXPECT_EQ(back.Relations[1].Delay, "0");
    EXPECT_FALSE(ParseCascadeFile("SOMETHING,else\r\n").KeywordOk);
    EXPECT_FALSE(ParseCascadeFile(" HYDRAULIC_RELATIONSHIP,x\r\n").KeywordOk);  // exact keyword
}

// The values after the head lines are one stream: a short line takes its
// missing values from the next line; quotes go and may hold commas; an
// unquoted number shows in its plain form.
TEST(CoordinationDataFiles, RelationFilesAreReadAsAStreamOfValues) {
    const std::string head = "HYDRAULIC_RELATIONSHIP,note\r\nheader\r\n";
    // The second case splits its first relation after three values, and 03 becomes 3. In the
    // third, the quoted 1.50 keeps its zero and the delay x passes through as text. In the fourth,
    // 1e2 becomes 100 and -0 becomes 0, while the trailing C,3 has two of six values and yields no
    // relation.
    const struct {
        std::string body;
        std::vector<std::string> expected;  // present|upstream|ratio|delay per relation
    } cases[] = {
        {"A,1,B,2,1.50,2\r\n", {"A|B|1.5|2"}},
        {"A,1,B\r\n2,1.5,03\r\nC,3,D,4,1,1\r\n", {"A|B|1.5|3", "C|D|1|1"}},
        {"\"Lower, left\",0,Upper,0,\"1.50\",x\r\n", {"Lower, left|Upper|1.50|x"}},
        {"A,1,B,2,1e2,-0\r\n\r\nC,3\r\n", {"A|B|100|0"}},
    };
    for (const auto& c : cases) {
        const auto read = ParseCascadeFile(head + c.body);
        std::vector<std::string> got;
        for (const auto& r : read.Relations) got.push_back(r.PresentName + "|" + r.UpstreamName + "|" + r.Ratio + "|" + r.Delay);
        EXPECT_EQ(got, c.expected) << c.body;
    }
    // An exchange takes nine values, here six on one line and three on the next. The unquoted cost
    // 3.0 is reduced to 3.
    const auto exchanges = ParseExchangeFile(
        "AREA_ENERGY_TRANSPORTATION,note\r\nheader\r\nA,1,B,2,3.0,500\r\n1,0.9,0.8\r\n");
    ASSERT_EQ(exchanges.Exchanges.size(), 1u);
    EXPECT_EQ(exchanges.Exchanges[0].WheelingCost, "3");
    EXPECT_EQ(exchanges.Exchanges[0].ShortTermCF, "0.8");
}

TEST(CoordinationDataFiles, ExchangeRoundTrip) {
    // An empty list still gives the keyword line and the header line, the two lines the parser
    // passes over before it reads values.
    EXPECT_EQ(SplitLines(ExchangeFileText({})).size(), 2u);
    AreaExchange ab{"A", 1, "B", 2, "3", "500", "1", "0.9", "0.8"};
    auto back = ParseExchangeFile(ExchangeFileText({ab}));
    ASSERT_EQ(back.Exchanges.size(), 1u);
    EXPECT_EQ(back.Exchanges[0].ToName, "B");
    EXPECT_EQ(back.Exchanges[0].ToID, 0);  // dropped on reading
    EXPECT_EQ(back.Exchanges[0].ShortTermCF, "0.8");
}

TEST(CoordinationSolution, SectionsInAnyOrderEpsilonSkipped) {
    // The row under an Epsilon heading belongs to no store. Reading must pick up again at the next
    // known heading, whatever the order of the sections.
    const std::string sol =
        "something before\n"
        "Hydro Storage\n7,100,90\n"
        "Water Continuity Epsilon,0\n"
        "Thermal Generation\n1,5,6\n2,1,1\n"
        "Energy Transfer\nx,3,5,1.5,2\n"
        "Hydro Outflow\n7,1,2\n"
        "Energy Balance Epsilon,0\n"
        "Hydro Spillage\n7,0,0\n";
    // The counts are thermal blocks, hydro plants, transfers and periods. They tell the reader how
    // many rows each section must have and how many values each row.
    auto r = ReadSolutionText(sol, 2, 1, 1, 2);
    ASSERT_TRUE(r.Complete) << r.Problem;
    EXPECT_TRUE(StoresFilled(r.Stores, 2));
    EXPECT_EQ(r.Stores.Storage[0].Values[1], 90.0f);
    // A transfer row starts with a name, then the two area IDs, then the values; other rows start
    // with their ID.
    EXPECT_EQ(r.Stores.Transfer[0].ID, 3);
    EXPECT_EQ(r.Stores.Transfer[0].ToID, 5);

    // Both blocks lie in area 3, so its generation is 5 + 1 = 6 and 6 + 1 = 7. Their capacity and
    // cost are zero, which shows that the sums come from the solution alone.
    std::vector<ThermalBlock> blocks = {{1, 3, 0, 0}, {2, 3, 0, 0}};
    std::vector<AreaItem> areas = {{3, "North"}, {5, "South"}};
    auto gen = AreaThermalGeneration(r.Stores, blocks, areas, 2);
    EXPECT_EQ(gen[0], (std::vector<float>{6, 7}));
    EXPECT_EQ(gen[1], (std::vector<float>{0, 0}));  // an area without blocks

    auto lines = SplitLines(
        HorizonSolutionText(Horizon::LongTerm, r.Stores, gen, areas, {{7, "Dam"}}, 2));
    // One header, two area rows, three hydro rows for the single plant and one transfer row.
    ASSERT_EQ(lines.size(), 1u + 2 + 3 + 1);
    EXPECT_EQ(lines[0], "Type, Name, ID,ST1,ST2,");
    EXPECT_EQ(lines[1], "Area Thermal Gen,North,3,6,7,");
    EXPECT_EQ(lines[3], "Hydro Outflow,Dam,7,1,2,");
    EXPECT_EQ(lines[4], "Hydro Storage,Dam,7,100,90,");  // storage before spillage
    EXPECT_EQ(lines[5], "Hydro Spillage,Dam,7,0,0,");
    // The transfer's name is built from the area list by ID; the name x from the solution file
    // does not reach the report.
    EXPECT_EQ(lines[6], "Area Energy Transfer,North_South,3_5,1.5,2,");
}

TEST(CoordinationSolution, ShortOrBadSectionsLeaveResultsIncomplete) {
    // Complete and StoresFilled answer different questions. The last case has a sound outflow
    // section, so the reading is complete, yet storage and spillage never came and the stores are
    // not filled. A caller needs both answers before using the results.
    struct Case {
        const char* name;
        std::string text;
        bool complete;
    } cases[] = {
        {"section ends early", "Hydro Outflow\n7,1,2\n", false},
        {"non-number", "Hydro Outflow\n7,1,x\n8,1,1\n", false},
        {"short row", "Hydro Outflow\n7,1\n8,1,1\n", false},
        {"section missing", "Hydro Outflow\n7,1,2\n8,1,1\n", true},
    };
    for (const auto& c : cases) {
        // Two hydro plants and two periods are expected, so a single outflow row ends the section
        // early.
        auto r = ReadSolutionText(c.text, 0, 2, 0, 2);
        EXPECT_EQ(r.Complete, c.complete) << c.name;
        EXPECT_FALSE(StoresFilled(r.Stores, 2)) << c.name;
    }
}

TEST(CoordinationSolution, ShortTermFileDatesEveryRow) {
    SolutionStores day;
    // Only the outflow is filled. The missing storage and spillage add no rows, which leaves the
    // header and one dated row.
    day.Outflow.push_back({7, 0, 1, std::vector<float>(24, 1.0f)});
    std::string t = ShortTermSolutionText({day}, {{}}, {"3/4/2012"}, {}, {{7, "Dam"}});
    auto lines = SplitLines(t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 26), "Type, Name, ID, Date,HR1,H");
    EXPECT_EQ(lines[1].substr(0, 27), "Hydro Outflow,Dam,7,3/4/201");
}

TEST(CoordinationDataFiles, PlantNamesThatCannotNameAFile) {
    // Both kinds of slash are refused on any platform, as are two dots anywhere in the name and
    // control characters such as a tab. A plain space is allowed.
    for (const char* bad : {"", "a/b", "a\\b", "..", "x..y", "tab\there"})
        EXPECT_FALSE(IsSafeFileNamePart(bad)) << bad;
    EXPECT_TRUE(IsSafeFileNamePart("Grand Coulee"));
}

// Every number the program writes (and the plain decimals a hand-made file
// holds) reads to the float the C library reads, whichever path parses it.
TEST(CoordinationSolution, NumbersReadAsTheCLibraryReadsThem) {
    // Chosen around the places where a fast decimal path may have to give way: 15 and 16 digits,
    // many leading zeros after the point, a missing digit on either side of the point, exponents,
    // and the largest float.
    std::vector<std::string> texts = {"0", "-0", "0.0", ".5", "5.", "-.25", "123456789012345", "1234567890123456",
                                      "0.000000000000000000001", "0.0000000000000000000001", "99999999999999.99",
                                      "3.4028235E+38", "1.5E-05", "-12.375", "00012.5000", "16.8"};
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 rng(54);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> exp10(-8, 14);
    std::uniform_int_distribution<int> places(0, 6);
    for (int i = 0; i < 4000; ++i) {
        const double d = mant(rng) * std::pow(10.0, exp10(rng));
        texts.push_back(tq::app::GeneralDouble(d));
        // Rounding to 0 to 6 places adds short decimals like those typed by hand, beside the long
        // digit strings of the raw values.
        const double p = std::pow(10.0, places(rng));
        texts.push_back(tq::app::GeneralDouble(std::round(d * p) / p));
    }
    for (const std::string& t : texts) {
        const auto r = ReadSolutionText("Hydro Outflow\r\n7," + t + "\r\n", 0, 1, 0, 1);
        ASSERT_TRUE(r.Complete) << t << ": " << r.Problem;
        // Parsed as a double and then narrowed. Going straight to float can round differently in
        // rare cases, so strtof would not be an equal reference here.
        const float expected = static_cast<float>(std::strtod(t.c_str(), nullptr));
        const float got = r.Stores.Outflow[0].Values[0];
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << t;
    }
}

TEST(CoordinationSolution, LinesFieldsAndPaddedNumbers) {
    // Both line ends are accepted, empty lines in the middle are kept, and a lone carriage return
    // at the very end is dropped.
    EXPECT_EQ(SplitLines("a\r\nb\n\r\n\nlast\r"), (std::vector<std::string>{"a", "b", "", "", "last"}));
    EXPECT_EQ(SplitLines("a\n"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(SplitLines("").empty());
    // Each comma separates two fields, so leading, doubled and trailing commas give empty fields.
    // Empty text is one empty field, whereas SplitLines gives no line for it.
    EXPECT_EQ(SplitFields(",x,,y z,"), (std::vector<std::string>{"", "x", "", "y z", ""}));
    EXPECT_EQ(SplitFields(""), (std::vector<std::string>{""}));
    // Blanks around a number are allowed, anything else in the field is not.
    auto r = ReadSolutionText("Hydro Outflow\r\n 7 ,\t1.5 , 2e1\r\n", 0, 1, 0, 2);
    ASSERT_TRUE(r.Complete) << r.Problem;
    EXPECT_EQ(r.Stores.Outflow[0].ID, 7);
    EXPECT_EQ(r.Stores.Outflow[0].Values, (std::vector<float>{1.5f, 20.0f}));
    r = ReadSolutionText("Hydro Outflow\n7,+2,-1E-1\n", 0, 1, 0, 2);
    ASSERT_TRUE(r.Complete) << r.Problem;
    EXPECT_EQ(r.Stores.Outflow[0].Values, (std::vector<float>{2.0f, -0.1f}));
    // The reader is stricter than strtod, which would accept 0x10, inf and nan. 1e39 is a valid
    // double but exceeds the float range of about 3.4e38, so it fails as well.
    for (const char* bad : {"Hydro Outflow\n7,1 5,2\n", "Hydro Outflow\n7, ,2\n", "Hydro Outflow\n7x,1,2\n",
                            "Hydro Outflow\n7,1,0x10\n", "Hydro Outflow\n7,inf,2\n", "Hydro Outflow\n7,1,nan\n",
                            "Hydro Outflow\n7,1,1e39\n"})
        EXPECT_FALSE(ReadSolutionText(bad, 0, 1, 0, 2).Complete) << bad;
}

// Rows repeat values (equal stages, constant inflows): every cell still has
// the text of its own value, also where a value follows one that is equal
// but not the same (-0 after 0) or is no number at all.
TEST(CoordinationInputFiles, RepeatedValuesKeepTheTextOfEachValue) {
    const float nan = std::nanf("");
    // Runs of equal lengths are broken and resumed, so a text reused from the previous stage must
    // be replaced at 6 and again on the return to 7. For 7 MW that gives 1.176, then 1.008, then
    // 1.176 GWh.
    const std::vector<int> days = {7, 7, 6, 7, 7, 31, 31, 1};
    const std::vector<ThermalBlock> blocks = {{1, 2, 10.1f, 123.456f}, {2, 2, 10.1f, 123.456f}, {3, 1, 7.0f, 0.1f},
                                              {4, 1, 7.0f, -0.0f},     {5, 1, 7.0f, 0.0f},      {6, 3, 1, nan}};
    std::string want = "ThermalID, AreaID, AvgCost, ";
    for (size_t i = 1; i <= days.size(); ++i) want += "Cap_ST" + std::to_string(i) + ",";
    want += "\r\n";
    for (const auto& b : blocks) {
        want += std::to_string(b.ThermalID) + "," + std::to_string(b.AreaID) + "," + tq::app::GeneralSingle(b.AvgCost) + ",";
        // The capacity is widened before multiplying, so long-term products carry double precision
        // and double text. The mid-term check below multiplies and formats in single precision,
        // and mixing the two would change the digits for 10.1.
        for (size_t i = 0; i < days.size(); ++i)
            want += (i ? "," : "") + tq::app::GeneralDouble(static_cast<double>(b.Capacity) * days[i] * 24 / 1000);
        want += "\r\n";
    }
    EXPECT_EQ(ThermalText(Horizon::LongTerm, blocks, days), want);
    const std::string mid = ThermalText(Horizon::MidTerm, blocks, {1, 1});
    EXPECT_NE(mid.find("\r\n1,2,123.456," + tq::app::GeneralSingle(10.1f * 24) + "," +
                       tq::app::GeneralSingle(10.1f * 24) + "\r\n2,2,123.456,"),
              std::string::npos)
        << mid;

    // -0.0 equals 0.0 under == although the bits differ, and NaN does not equal even itself, so a
    // plain comparison with the previous value cannot decide whether its text may be reused.
    const std::vector<float> values = {2.5f, 2.5f, 0.0f, -0.0f, -0.0f, nan, nan, 1e-7f, 1e-7f, 16777216.0f, 2.5f};
    std::string row;
    for (float v : values) row += tq::app::GeneralSingle(v) + ",";
    const auto lines = SplitLines(AreaLoadText(Horizon::MidTerm, {{3, {values.begin(), values.end()}}, {4, {2.5}}},
                                               static_cast<int>(values.size())));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "3," + row);
    // Area 4 has one value for eleven periods. The writer fills the other ten with 0, so the row
    // keeps its full width.
    std::string padded = "4,2.5,";
    for (size_t i = 1; i < values.size(); ++i) padded += "0,";
    EXPECT_EQ(lines[2], padded);
    const auto plants = SplitLines(LongtermInputText({Plant(1, "A", values), Plant(2, "B", {2.5f})}, 11));
    EXPECT_EQ(plants[2], "Hydro Inflow (kcfs),A,1," + row);
    // The padding rule also holds for plant rows; substr removes the "4," of the area row and
    // leaves the values.
    EXPECT_EQ(plants[3], "Hydro Inflow (kcfs),B,2," + padded.substr(2));
}

// A file written again holds exactly the new bytes, whether they are fewer,
// as many or more, and keeps its permissions; a file that cannot be written
// is an error naming it.
TEST(CoordinationDataFiles, RewrittenFileHoldsExactlyTheNewBytes) {
    namespace fs = std::filesystem;
    // The process ID keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::path(::testing::TempDir()) / ("rewrite_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "Selvane_Thermal.csv").string();
    const std::string longText(100000, 'x');
    // The order matters: each write meets the file left by the one before. The short text would
    // show leftover x's if the old end stayed, the next has the same length, then the file becomes
    // empty, grows again, and ends one byte longer than at first.
    for (const std::string& text : {longText, std::string("short\r\n"), std::string("SHORT\r\n"), std::string(),
                                    std::string("again\r\n"), longText + "y"}) {
        WriteCaseFile(path, text);
        EXPECT_EQ(ReadCaseFile(path), text);
        EXPECT_EQ(fs::file_size(path), text.size());
    }
    // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so
    // replacing the file without carrying over its mode would show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteCaseFile(path, "kept\r\n");
    EXPECT_EQ(ReadCaseFile(path), "kept\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The parent folder does not exist, and the writer must report that rather than create it.
    const std::string missing = (dir / "no folder" / "x.csv").string();
    try {
        WriteCaseFile(missing, "x");
        // Records the failure without leaving the test, so the folder is still removed below.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + missing);
    }
    fs::remove_all(dir);
}

// Rows of many values read field by field: each field as the C library
// reads it, blanks around a number allowed, fields past the periods ignored,
// the first bad or missing field failing the row.
TEST(CoordinationSolution, RowsOfValuesFieldByField) {
    struct Case {
        const char* row;
        std::vector<float> values;  // empty: the row fails
        const char* problem;
    };
    // A row that stops early and a row with a trailing comma fail differently: 7,1,2 is short of
    // values, while the last comma in 7,1,2, opens an empty third field, which is no number.
    const std::vector<Case> cases = {
        {"7,1.5,-2,.5", {1.5f, -2.0f, 0.5f}, ""},
        {"7,3e1, 4 ,0.0000000000000000000001", {30.0f, 4.0f, 1e-22f}, ""},
        {"7,1,2,3,extra,fields", {1, 2, 3}, ""},
        {"7,-0,00012.5000,1234567890123456", {-0.0f, 12.5f, static_cast<float>(1234567890123456.0)}, ""},
        {"7,1,2", {}, "line 2 is short of values"},
        {"7,1,2,", {}, "line 2 holds a field that is no number"},
        {"7,-,2,3", {}, "line 2 holds a field that is no number"},
        {"7,1,.,3", {}, "line 2 holds a field that is no number"},
        {"7,1,1..2,3", {}, "line 2 holds a field that is no number"},
        {"7,1,2-,3", {}, "line 2 holds a field that is no number"},
        {"7,1,2,3 4", {}, "line 2 holds a field that is no number"},
        {"x,1,2,3", {}, "line 2 holds a field that is no number"},
    };
    for (const Case& c : cases) {
        const auto r = ReadSolutionText(std::string("Hydro Storage\r\n") + c.row + "\r\n", 0, 1, 0, 3);
        if (c.values.empty()) {
            EXPECT_FALSE(r.Complete) << c.row;
            EXPECT_EQ(r.Problem, c.problem) << c.row;
            continue;
        }
        ASSERT_TRUE(r.Complete) << c.row << ": " << r.Problem;
        ASSERT_EQ(r.Stores.Storage[0].Values.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(std::memcmp(&r.Stores.Storage[0].Values[k], &c.values[k], sizeof(float)), 0)
                << c.row << " field " << k;
    }
    // Transfers carry two IDs after the name; long random rows read as the C
    // library reads each field.
    std::mt19937 rng(55);
    std::uniform_real_distribution<float> spread(-5000.0f, 5000.0f);
    std::string text = "Energy Transfer\r\nA-B,3,4";
    std::vector<float> expected;
    // Every fifth value is scaled by 1e-7, to at most 0.0005 in size, so very small numbers stand
    // among ordinary ones in the same row.
    for (int k = 0; k < 52; ++k) {
        const std::string field = tq::app::GeneralSingle(spread(rng) * (k % 5 == 0 ? 1e-7f : 1.0f));
        text += "," + field;
        expected.push_back(static_cast<float>(std::strtod(field.c_str(), nullptr)));
    }
    text += "\r\n";
    const auto r = ReadSolutionText(text, 0, 0, 1, 52);
    ASSERT_TRUE(r.Complete) << r.Problem;
    EXPECT_EQ(r.Stores.Transfer[0].ID, 3);
    EXPECT_EQ(r.Stores.Transfer[0].ToID, 4);
    // The sizes must agree first, because memcmp below reads as many floats from the store as were
    // expected.
    ASSERT_EQ(r.Stores.Transfer[0].Values.size(), expected.size());
    EXPECT_EQ(std::memcmp(r.Stores.Transfer[0].Values.data(), expected.data(), expected.size() * sizeof(float)), 0);
}
