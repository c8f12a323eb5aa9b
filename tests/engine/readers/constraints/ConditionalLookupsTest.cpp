// Name resolution of the user-defined (conditional) constraints and the
// bus-load outages of contingencies, on the network layout.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

// The loaded lists hold clashing names, so a lookup has to choose: U1 is a thermal and a hydro
// unit, C1 is a thermal and a CAES unit, TT is two thermal units, and both interfaces are called
// I.
class ConditionalLookups : public ::testing::Test {
protected:
    void SetUp() override {
        // Positions count within each kind of unit: the thermal units U1, TT, TT and C1 take 0 to
        // 3, while hydro U1 and CAES C1 are each at 0 of their own list. An expected index
        // therefore identifies a unit just together with its unit type.
        f.AddLoadedThermal(10, "U1", 101);
        f.AddLoadedThermal(12, "TT", 101);
        f.AddLoadedThermal(13, "TT", 102);
        f.AddLoadedThermal(14, "C1", 102);
        f.AddLoadedHydro(11, "U1", 102);
        f.AddLoadedCAES(20, "C1", 201);
        d.VirtualBidV.resize(1);
        d.VirtualBidV[0].GeneratorName = "VB1";
        d.InterfaceV.resize(2);
        d.InterfaceV[0].m_interfaceName = "I";
        d.InterfaceV[1].m_interfaceName = "I";
        d.NomogramV.resize(2);
        d.NomogramV[0].m_name = "N0";
        d.NomogramV[1].m_name = "N1";
        // A second branch 102-201 "1" after the first one.
        d.BranchV.push_back(d.BranchV[1]);
        // The copy has the same ends and circuit as position 1, so an expected index of 1 for
        // 102_201_1 shows that the first match is taken.
        d.BranchV.back().BranchID = 4;
    }
    void InsertRow(const std::string& name, const std::string& type, const std::string& element) {
        f.Exec("INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, "
               "ElementName, Coefficient) VALUES (?, 'IF', 'E1', ?, 'X', ?, 1)",
               {name, type, element});
    }
    // `f` must stay declared above `d`: members are initialized in declaration order, and `d` is
    // bound to the data object that `f` hands out.
    CaseBuilder f{CaseLayout::Network};
    TQData& d = f.Data();
};

TEST_F(ConditionalLookups, ElementsResolveByName) {
    struct Case { const char* type; const char* element; int index; int unitType; };
    const Case cases[] = {
        {"GENERATOR", "U1", 0, 2},          // thermal and hydro: the later kind wins
        {"GENERATOR", "TT", 1, 1},          // two thermal units: the first
        {"GENERATOR", "C1", 0, 8},          // thermal and CAES
        {"AREA", "A2", 1, -1},
        {"INTERFACE", "I", 0, -1},
        {"NOMOGRAM", "N1", 1, -1},
        {"BRANCH", "102_201_1", 1, -1},
        {"BRANCH", "0102_201_1", 1, -1},    // bus numbers read as numbers
        {"BRANCH", "101_102_1_x", 0, -1},   // the third piece is the circuit
        {"SIMULATION", "anything", 0, -1},
        {"RIGHT HAND SIDE", "", 0, -1},
    };
    // Case i becomes a constraint of its own, C0 to C10, so each map entry must hold exactly one
    // term and a failure points at its case.
    for (size_t i = 0; i < std::size(cases); ++i) InsertRow("C" + std::to_string(i), cases[i].type, cases[i].element);
    ASSERT_EQ(f.Reader().GetConditionalConstraint(&d), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& terms = d.m_conditionalConstraints.at("C" + std::to_string(i));
        ASSERT_EQ(terms.size(), 1u);
        EXPECT_EQ(terms[0].m_elementIndex, cases[i].index) << cases[i].type << " " << cases[i].element;
        // Unit type 1 is thermal, 2 hydro and 8 CAES; the other element types expect -1.
        EXPECT_EQ(terms[0].m_unitType, cases[i].unitType) << cases[i].type << " " << cases[i].element;
    }
}

TEST_F(ConditionalLookups, UnknownElementsFailTheLoad) {
    const char* cases[][2] = {
        {"GENERATOR", "VB1"},   // virtual bids are not searched
        {"GENERATOR", "u1"},    // names compare with letter case
        {"AREA", "a2"},
        {"INTERFACE", "I "},
        {"NOMOGRAM", "N2"},
        {"BRANCH", "101_102"},
        {"BRANCH", "x_102_1"},
        {"BRANCH", "101_102_2"},
        {"HVDC", "101_102_1"},
    };
    for (const auto& c : cases) {
        // Both the table and the map are emptied on each pass, so the result 1 comes from this row
        // alone. The log keeps growing, but the element names differ and the line break after the
        // name ends the match, so "101_102" cannot be found in the message for "101_102_2".
        f.Exec("DELETE FROM ConditionalConstraint");
        d.m_conditionalConstraints.clear();
        InsertRow("C", c[0], c[1]);
        EXPECT_EQ(f.Reader().GetConditionalConstraint(&d), 1) << c[0] << " " << c[1];
        EXPECT_NE(f.LogText().find(std::string("An element in condition constraint can not be found: ") + c[1] + "\n"),
                  std::string::npos)
            << c[1];
        // A failed load must not leave equation IDs behind for a constraint whose elements did not
        // resolve.
        EXPECT_TRUE(d.m_conditionalEquationIDs.empty());
    }
}

TEST(ContingencyLoadOutage, MarksTheLoadAndItsBusEntry) {
    CaseBuilder f{CaseLayout::Network};
    TQData& d = f.Data();
    // Loads 101/"1" and 101/"2" share the entry of bus 101; 201/"1" has its own.
    const struct { int bus; const char* id; int entry; } loads[] = {{101, "1", 0}, {101, "2", 0}, {201, "1", 1}};
    for (const auto& l : loads) {
        PSSELoadRecord load;
        load.m_busID = l.bus;
        load.m_loadID = l.id;
        load.m_busLoadEntry = l.entry;
        d.PSSELoadV.push_back(load);
    }
    d.BusLoadV.resize(2);
    d.BusLoadV[0].m_busID = 101;
    d.BusLoadV[1].m_busID = 201;
    // The value is a position in BusLoadV, and -1 says that bus 102 has no load entry.
    d.m_busLoadIndex = {0, -1, 1};  // buses 101, 102, 201 by position
    f.Exec("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) VALUES (5, 'Load out', -1, -1, -1, 0)");
    // The first row names an existing load, the second an unknown load of a known bus, the third
    // an unknown bus. The load still succeeds; the third row is logged below.
    f.Exec("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) VALUES "
           "(5, 101, 4, '2'), (5, 201, 4, '9'), (5, 999, 4, '1')");
    f.Exec("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (5, 1, 100, 1)");
    ASSERT_EQ(f.Reader().GetContingency(&d), 0);

    EXPECT_FALSE(d.PSSELoadV[0].m_outage);
    EXPECT_TRUE(d.PSSELoadV[1].m_outage);
    // The outage also leaves the load with 24 hourly values of zero.
    EXPECT_EQ(d.PSSELoadV[1].m_hourlyValues, std::vector<float>(24, 0.0f));
    EXPECT_FALSE(d.PSSELoadV[2].m_outage);  // LoadID 9 names no load of bus 201
    EXPECT_TRUE(d.BusLoadV[0].m_outage);
    // Bus 201 keeps its entry unmarked, since the one row that names it matched no load.
    EXPECT_FALSE(d.BusLoadV[1].m_outage);
    EXPECT_TRUE(d.m_hasContingencyLoadOutage);
    ASSERT_EQ(d.ContingencyV.size(), 1u);
    // Position 1 in PSSELoadV is load 101/"2"; the two rows that match nothing add no position.
    EXPECT_EQ(d.ContingencyV[0].m_droppedLoadPos, (std::vector<int>{1}));
    EXPECT_NE(f.LogText().find("Bus Load ID 999in contingency Load out is not valid!"), std::string::npos);
}

}  // namespace
