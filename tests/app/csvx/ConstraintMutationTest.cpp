// Every constraint, ownership and miscellaneous kind's exported file, mutated
// with a fixed seed, read back: no crash; either the import ends normally, or
// it stops with the case as it was and, for an error, a message naming the
// file and the line.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include "app/core/csvx/Catalogue.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace tq::test {

std::string MutateExchangeFile(std::string text, std::mt19937& random);

namespace {

const char* const kKinds[] = {
    "InterfaceGeneralCsv", "InterfaceBranchAssignmentCsv", "InterfaceLimitMonthlyCsv", "InterfaceLimitHourlyCsv",
    "InterfaceRampingCsv", "InterfaceTransitionRateCsv", "NomogramGeneralCsv", "NomogramDefinitionCsv",
    "ContingencyNameCsv", "BranchOutageDefinitionCsv", "GeneratorOutageDefinitionCsv", "LoadOutageDefinitionCsv",
    "GeneratorSubstituteBusListCsv", "ContingencyMonitoredLinesCsv", "ContingencyMonitoredInterfacesCsv",
    "N1ContingencyCsv", "OwnerDefinitionCsv", "GeneratorOwnershipCsv", "BranchOwnershipCsv", "BusLoadOwnershipCsv",
    "LoadAreaOwnershipCsv", "InterfaceOwnershipCsv", "ContingencyOwnershipCsv", "NomogramOwnershipCsv",
    "HolidayDefinitionCsv", "GSFRecordTimeCsv", "LossMonitorCsv", "ConditionalConstraintCsv", "PostContingencyEventsCsv",
    "WheelingChargeGeneralCsv", "WheelingChargeAssignmentCsv"};

void FillConstraintCase(db::Connection& db) {
    db.ExecuteScript(
        "DELETE FROM Bus; DELETE FROM Branch; DELETE FROM Generator; DELETE FROM PSSELoad; DELETE FROM LoadArea;"
        "DELETE FROM Region; DELETE FROM Interface; DELETE FROM InterfaceBranches; DELETE FROM InterfaceLimitMonthly;"
        "DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM ContingencyCheckLines;"
        "DELETE FROM NomogramList; DELETE FROM NomogramDef; DELETE FROM Owner; DELETE FROM InterfaceRampingRate;"
        "DELETE FROM InterfaceTransitionRate; DELETE FROM InterfaceLimitHourly; DELETE FROM ContingencyBusList;"
        "DELETE FROM Ownership_Gen; DELETE FROM Ownership_Branch; DELETE FROM Ownership_Contingency;"
        "DELETE FROM Ownership_Bus; DELETE FROM Ownership_LoadArea; DELETE FROM Ownership_Interface;"
        "DELETE FROM Ownership_Nomogram; DELETE FROM Holiday; DELETE FROM LossInterface; DELETE FROM GSFRecordTime;"
        "DELETE FROM ConditionalConstraint; DELETE FROM PostContingency; DELETE FROM PostContingencyCircuits;"
        "DELETE FROM PostContingencyUnits; DELETE FROM WheelingCharge; DELETE FROM WheelingChargeDefinition;"
        "INSERT INTO Bus (BusID, Name, BaseKV) VALUES (101, 'NORTH', 230), (102, 'SOUTH', 230), (103, 'EAST', 138);"
        "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 101, 102, '1'), (2, 102, 103, '1'),"
        " (3, 101, 103, '2');"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID) VALUES (10, 'GEN_A', 101, '1');"
        "INSERT INTO PSSELoad (BusID, LoadID) VALUES (101, '1');"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'A1'), (2, 'A2');"
        "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1');"
        "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (4, 'IF_A', -1, 100);"
        "INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (4, 2, -1, 1);"
        "INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12)"
        " VALUES (4, 0, 'MAX', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);"
        "INSERT INTO InterfaceRampingRate (InterfaceID, HourReference, RampUpLimit) VALUES (4, 1, 5);"
        "INSERT INTO InterfaceTransitionRate (Name, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES"
        " ('IF_A', 1, 1, 2, 3, 4, 5, 6, 7);"
        "INSERT INTO Contingency (ID, Name) VALUES (1, 'C1'), (2, 'C2');"
        "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 1, 2), (2, 10, 1),"
        " (2, 101, 4);"
        "UPDATE ContingencyDefinition SET LoadID = '1' WHERE OutageType = 4;"
        "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (1, 2, -1, 1),"
        " (1, 4, 50, 2);"
        "INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (2, 102, 1);"
        "INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (3, 'N1', -1, 1, 2, 3, 4);"
        "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (3, 10, 0, 'GEN_A', 1), (3, 4, 1, 'IF_A', 2);"
        "INSERT INTO Owner (ID, Name, Type) VALUES (1, 'O1', 0);"
        "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1, 10, 50);"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1, 1, 50);"
        "INSERT INTO Ownership_Contingency (OwnerID, ContingencyID, MonitoredBrID, Percentage) VALUES (1, 1, 2, 50);"
        "INSERT INTO Holiday (Name, Date) VALUES ('H', '1/1/2021');"
        "INSERT INTO LossInterface (LossInterfaceName, Monitored) VALUES ('A1_Area', -1);"
        "INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName,"
        " Coefficient) VALUES ('CC', 'IF', '1', 'GENERATOR', 'MW', 'GEN_A', 1);"
        "INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active) VALUES (1, 'E', 'd', 1, 1, -1);"
        "INSERT INTO PostContingencyCircuits (ContingencyID, FromBus, ToBus, CktID, Operation) VALUES (1, 101, 102, '1', 0);"
        "INSERT INTO WheelingCharge (ID, Name) VALUES (1, 'W');"
        "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 12, 1);");
    db.Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, 3)", {db::Value(OleDateTime(2021, 3, 5))});
}

// The ancillary-service and CRR kinds' rows.
void FillMarketCase(db::Connection& db) {
    db.ExecuteScript(
        "DELETE FROM ASBidInfo; DELETE FROM AreaRegionAS; DELETE FROM Generator; DELETE FROM LoadArea;"
        "DELETE FROM Region; DELETE FROM CombinedAreaRegion; DELETE FROM AreaRegionReserveShape; DELETE FROM Bus;"
        "DELETE FROM PricingZone; DELETE FROM FTR; DELETE FROM FTR_Source; DELETE FROM FTR_Sink;"
        "DELETE FROM FTR_Element; DELETE FROM FTR_Source_Element; DELETE FROM FTR_Sink_Element;"
        "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (10, 'UNIT B'), (11, 'UNIT A');"
        "INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, [BidPrice($/MWh)], PeakHour) VALUES"
        " (10, 4, -1, 20.5, 3.25, 0), (11, 3, 0, 10, 7, -1);"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'NORTH'), (2, 'SOUTH');"
        "INSERT INTO Region (RegionID, RegionName) VALUES (5, 'WEST');"
        "INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (1, 'None', 'Shape_None.dat');"
        "INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, LargestOnLineUnit, ShapeAdderFlag,"
        " BaseLoadPercent, GenerationPercent, MWReserve, CapMultiplier, ShapeAdderMultiplier, ShapeAdderID) VALUES"
        " (1, 1, 4, -1, 0, -1, 0.25, 0.125, 50, 1.5, 2, 1);"
        "INSERT INTO Bus (BusID, Name, ClearingPriceMonitored) VALUES (101, 'NORTH', 0), (103, 'EAST', -1);"
        "INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (6, 'ZONE');"
        "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES"
        " (2, 'North to South', '2010-01-01 00:00:00', '2010-12-31 00:00:00', 50.5, 'Onpeak', 'Obligation');"
        "INSERT INTO FTR_Source (ID, Name, SubType, Description) VALUES (3, 'HUB N', 'HUB', NULL);"
        "INSERT INTO FTR_Sink (ID, Name, SubType, Description) VALUES (4, 'LAP S', 'LAP', ' ');"
        "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (2, 'Sink', 4, 1),"
        " (2, 'Source', 3, 1);"
        "INSERT INTO FTR_Source_Element (SourceID, ElementID, ElementType, Weight) VALUES (3, 101, 1, 2), (3, 6, 3, 1);"
        "INSERT INTO FTR_Sink_Element (SinkID, ElementID, ElementType, Weight) VALUES (4, 103, 1, 1);");
}

const char* const kMarketKinds[] = {"ASBidCsv", "ASRequirementCsv", "CRR_GeneralCsv", "CRRSourceSinkListCsv",
                                    "CRRPairCsv", "CRRDefCsv"};

// Exports each kind from the filled case, then reads four mutations of the
// file back: no throw; a failed import leaves the case as it was and a
// system error names the line.
class ExchangeMutation : public CsvxCase {
protected:
    void MutateEveryKind(const std::vector<const char*>& kinds, void (*fill)(db::Connection&), std::mt19937& random);
};

TEST_F(ExchangeMutation, MutatedFilesOfEveryMarketKindNeverCorruptTheCase) {
    FillMarketCase(m_db);
    std::mt19937 random(20261216);
    MutateEveryKind({std::begin(kMarketKinds), std::end(kMarketKinds)}, FillMarketCase, random);
}

TEST_F(ExchangeMutation, MutatedFilesOfEveryConstraintKindNeverCorruptTheCase) {
    FillConstraintCase(m_db);
    std::mt19937 random(20261215);
    MutateEveryKind({std::begin(kKinds), std::end(kKinds)}, FillConstraintCase, random);
}

void ExchangeMutation::MutateEveryKind(const std::vector<const char*>& kinds, void (*fill)(db::Connection&),
                                       std::mt19937& random) {
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    int runs = 0;
    for (const char* kind : kinds) {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(e, nullptr) << kind;
        ASSERT_TRUE(e->reader && e->writer) << kind;
        prompt.file = Path("original.csv");
        ASSERT_EQ(csvx::StartExport(env, *e, e->item), csvx::Outcome::Exported) << kind;
        const std::string original = ReadFile(prompt.file);
        std::string before = Dump();
        for (int i = 0; i < 4; ++i, ++runs) {
            const std::string mutated = MutateExchangeFile(original, random);
            prompt.file = Path("mutated.csv");
            {
                std::ofstream out(prompt.file, std::ios::binary | std::ios::trunc);
                out << mutated;
            }
            prompt.messages.clear();
            csvx::Outcome outcome{};
            ASSERT_NO_THROW(outcome = csvx::StartImport(env, *e, e->item)) << kind << "\n" << mutated;
            if (outcome == csvx::Outcome::Failed) {
                EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << mutated;
                ASSERT_FALSE(prompt.messages.empty());
                const std::string& last = prompt.messages.back();
                if (last.rfind("System error", 0) == 0) {
                    EXPECT_NE(last.find("mutated.csv line "), std::string::npos) << kind << ": " << last;
                }
            } else {
                EXPECT_TRUE(outcome == csvx::Outcome::Imported || outcome == csvx::Outcome::Rejected ||
                            outcome == csvx::Outcome::Cancelled)
                    << kind << " " << static_cast<int>(outcome);
            }
            // Back to the case as filled, for the next mutation.
            if (outcome != csvx::Outcome::Failed && outcome != csvx::Outcome::Cancelled) {
                fill(m_db);
                before = Dump();
            }
        }
    }
    EXPECT_EQ(runs, static_cast<int>(kinds.size()) * 4);
}

}  // namespace
}  // namespace tq::test
