/*
 * Pins the list of simulation parameters that new cases start with: its size and order, a sample
 * of exact texts, the IDs it must not contain, and the limits its texts have to respect. The last
 * test ties the list to the SimulationControl seeds row by row, so a change to one without the
 * other fails.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/schema/CaseSchemaParts.h"
#include "app/schema/ParameterCatalogue.h"

using namespace tq::schema;

TEST(ParameterCatalogue, IdsAreUniqueAndAscending) {
    const auto& rows = ParameterCatalogue();
    ASSERT_EQ(rows.size(), 147u);
    // Strictly rising neighbours prove order and uniqueness together, since a repeated ID would
    // have to stand next to its equal in a sorted list.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].id, rows[i].id) << "at row " << i;
}

TEST(ParameterCatalogue, NamedRowsCarryExactTexts) {
    struct Case {
        long id;
        const char* name;
        const char* value;
        const char* comments;
    };
    // Texts are compared character by character, with their odd spellings and outer blanks. "Run
    // Marginal Emsiison " ends in a blank, and tidying it would change the name that the control
    // file is searched by.
    const Case cases[] = {
        {11, "Simulation Start Date", "1/1/2001", "Date format"},
        {16, "Market Type Selection", "1", "0=No Virturl Bid, 1=DA, 2=RT, 3=DA+RT"},
        {25, "Monte Carlo Variable Selection", "1111000", "Generator,line,load,fuel group, wind,converter, DC branch"},
        {32, "Area-Level Load Shedding Penalty", "4000", "in $/MWh"},
        {46, "N-1 Rating Of Lines (ED)", "1", "0=A,1=B,2=C"},
        {47, "N-2 Rating Of Lines (ED)", "0", "0=A,1=B,2=C"},
        {65, "Enable Ramping Rate Penalty", "0", "Enable Ramping Rate Penalty"},
        {72, "Read Commitment", "0", "Read Existing Commitment From File"},
        {101, "System MVA Base", "100", "MVA"},
        {204, "Hour Var Selection Con. Mon. Line", "111", " "},
        {205, "Hour Var Selection ARZ", "11111111111111111111111111111", "Variables for Area, Region, Zone"},
        {502, "Penalty for Multiple Control Area Transaction", "100", " ($/MWh) "},
        {704, "Run Marginal Emsiison ", "0", " "},
        {801, "Ancillary Service Type Index", "000000", "follow the order of RD(0),FD(1),RU(2),SR(3),NSR(4),FU(5)"},
        {803, "Penalty for Ancillary service -1", "500", "flexable down"},
        {807, "Penalty for Ancillary service -5", "500", "flexable up"},
        {1114, "LookAheadBaseLoadMDT", "12", "Look Ahead BaseLoad Unit MDT Hours"},
        {1200, "Save Generator Key for Output", "1", "1-Yes, 0-No"},
        {9998, "Previous Version", "20160501", ""},
        {9999, "Version", "20160501", ""},
    };
    for (const auto& c : cases) {
        const ParameterDef* p = FindParameter(c.id);
        // Ends the test before the pointer is used, as FindParameter returns null for an unknown
        // ID.
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->name, c.name) << c.id;
        EXPECT_EQ(p->value, c.value) << c.id;
        EXPECT_EQ(p->comments, c.comments) << c.id;
    }
}

TEST(ParameterCatalogue, RowsNobodyCreatesAreAbsent) {
    // 57 is deleted at every open; the others keep the engine's own defaults.
    for (long id : {18L, 43L, 44L, 57L, 58L, 96L, 102L, 402L, 408L, 1112L, 9001L, 9008L, 9990L, 0L, 10000L})
        EXPECT_EQ(FindParameter(id), nullptr) << id;
}

TEST(ParameterCatalogue, TextsCannotBreakTheEchoFile) {
    std::set<std::string> names;
    for (const auto& p : ParameterCatalogue()) {
        EXPECT_FALSE(p.name.empty()) << p.id;
        // The control file puts the name between quotes, so a quote inside would end it early. A
        // value runs to the end of its line and may hold quotes, but no line break.
        EXPECT_EQ(p.name.find_first_of("\r\n\""), std::string::npos) << p.id;
        EXPECT_EQ(p.value.find_first_of("\r\n"), std::string::npos) << p.id;
        // 255 is the declared width of the Value column in SimulationControl.
        EXPECT_LE(p.value.size(), 255u) << p.id;
        // Names must be unique because the control file is searched by name and its first matching
        // line wins, which would hide a second parameter.
        EXPECT_TRUE(names.insert(p.name).second) << "name repeated: " << p.name;
    }
}

TEST(ParameterCatalogue, SeedsOfSimulationControlFollowTheCatalogue) {
    const SeedRows* seeds = nullptr;
    // Kept in a named variable because seeds points into it and is used after the loop.
    const auto all = UnitCaseSeeds();
    for (const auto& s : all)
        if (s.table == "SimulationControl") seeds = &s;
    ASSERT_NE(seeds, nullptr);
    const auto& rows = ParameterCatalogue();
    ASSERT_EQ(seeds->rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = seeds->rows[i];
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0], std::to_string(rows[i].id));
        EXPECT_EQ(r[1], rows[i].name);
        EXPECT_EQ(r[2], rows[i].value);
        // An empty comment is seeded as null, as for ID 9999, while the single blank of ID 204 is
        // kept as text.
        EXPECT_EQ(r[3], rows[i].comments.empty() ? std::string(kNullValue) : rows[i].comments);
    }
}
