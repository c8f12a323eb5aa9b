// The classes of bad input the CSV imports refuse or reject, each as one
// small file imported into the RTS-GMLC demo case by tqexchange csv-import:
// a refused file exits 1, names its file, line and column on standard error
// and in the import log (of the kinds that keep one) and leaves the case's dump as it was; a file whose
// records the kind rejects one by one exits 2 and names each record's file and
// line on standard error and in the import log. Each file is the kind's export of the case cut to
// its first record (or written here), with one fault. Skipped without the data.
#include "CsvxFixture.h"
#include "ImportChecks.h"

#include "app/schema/DatabaseDump.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace tq::test {
namespace {

namespace fs = std::filesystem;

using FileLines = std::vector<std::string>;

// One file of a class: the dialog's category and item, the file (made from the
// kind's export cut to `keep` records, or written whole when `written` is not
// empty), what the import must end with, and the texts standard error names.
struct Refusal {
    const char* what;
    const char* category;
    const char* item;
    const char* file;
    std::size_t head;  // lines before the first record
    std::function<FileLines(FileLines)> fault;
    int exitCode;
    std::vector<std::string> named;
    std::size_t keep = 1;
    FileLines written = {};
};

// The record line `at` (from 0 after the head) with field `field` set to `value`.
std::function<FileLines(FileLines)> SetField(std::size_t head, std::size_t at, std::size_t field, std::string value) {
    return [=](FileLines lines) {
        auto fields = RawFields(lines[head + at]);
        fields[field] = value;
        lines[head + at] = Joined(fields);
        return lines;
    };
}

// The file with `extra` lines added at its end.
std::function<FileLines(FileLines)> Append(FileLines extra) {
    return [=](FileLines lines) {
        lines.insert(lines.end(), extra.begin(), extra.end());
        return lines;
    };
}

// The file with line `at` given again at its end.
std::function<FileLines(FileLines)> RepeatLine(std::size_t at) {
    return [=](FileLines lines) {
        lines.push_back(lines[at]);
        return lines;
    };
}

std::function<FileLines(FileLines)> Unchanged() {
    return [](FileLines lines) { return lines; };
}

// A name written with a character that only looks like its own, or that
// does not show: each makes a second "Region 1" unless refused.
struct LookAlike {
    const char* what;
    const char* name;
};
const LookAlike kRegionLookAlikes[] = {
    {"a zero-width space", "Region\xE2\x80\x8B 1"},
    {"a narrow no-break space", "Region\xE2\x80\xAF" "1"},
    {"an ideographic space", "Region\xE3\x80\x80" "1"},
    {"a byte order mark", "\xEF\xBB\xBFRegion 1"},
    {"a soft hyphen", "Re\xC2\xADgion 1"},
    {"a Cyrillic e", "R\xD0\xB5gion 1"},
    {"fullwidth letters", "\xEF\xBC\xB2\xEF\xBD\x85gion 1"},
};

// The refusals; the head counts and columns follow each kind's writer.
std::vector<Refusal> Refusals() {
    const std::string digits(1024, '9');
    std::vector<Refusal> refusals = {
        // Text in number columns.
        {"a date marker in a key column", "Area", "General Information", "Area_General.csv", 6,
         SetField(6, 0, 0, "#2020-01-01#"), 1, {"Area_General.csv line 7", "column 1 (LoadAreaID)"}},
        {"a Yes/No marker in a number column", "Fuel", "Monthly Price", "FuelCost_Monthly.csv", 2,
         SetField(2, 0, 3, "#TRUE#"), 1, {"FuelCost_Monthly.csv line 3, field 4: '#TRUE#' is not a number"}},
        {"a quoted number of 1,024 digits", "Branch", "General", "Branch.csv", 2,
         SetField(2, 0, 9, "\"" + digits + "\""), 1, {"Branch.csv line 3", "column 10 (RateA)", "out of range"}},
        {"a line break inside a quoted number", "Branch", "General", "Branch.csv", 2,
         SetField(2, 0, 10, "\"12\r3\""), 1, {"Branch.csv line 3", "column 11 (RateB)", "line break"}},
        // Infinity from arithmetic (the factor is a single-precision quotient).
        {"a derating that divides by a tiny rating", "Branch", "Rating", "Branch_Rating.csv", 2,
         [](FileLines lines) { return SetField(2, 0, 10, "100")(SetField(2, 0, 7, "1e-37")(lines)); }, 1,
         {"Branch_Rating.csv line 3", "column 11", "out of range"}},
        // Temporal data that explodes the case.
        {"a range into a template year", "Temporal Data", "Area", "Temporal_Data-Area.csv", 2, Unchanged(), 1,
         {"Temporal_Data-Area.csv line 3", "column 6 (ToDate)", "outside the years 1900 to 2100"}, 0,
         {"TEMPORAL_DATA, For Interface Ramping", "Name,Type,Attribute,FromDate,FromHour,ToDate,ToHour,Value",
          "Area 1,AREA,AREA_LOAD_MULTIPLIER,1/1/2020,1,12/31/9999,24,2"}},
        {"ranges of two centuries", "Temporal Data", "Area", "Temporal_Data-Area.csv", 2, Unchanged(), 1,
         {"Temporal_Data-Area.csv line 3", "more than a line may hold (87840"}, 0,
         {"TEMPORAL_DATA, For Interface Ramping", "Name,Type,Attribute,FromDate,FromHour,ToDate,ToHour,Value",
          "Area 1,AREA,AREA_LOAD_MULTIPLIER,1/1/1900,1,12/31/2100,24,2",
          "Area 2,AREA,AREA_LOAD_MULTIPLIER,1/1/1900,1,12/31/2100,24,2",
          "Area 3,AREA,AREA_LOAD_MULTIPLIER,1/1/1900,1,12/31/2100,24,2"}},
        {"a template range whose reset row would fall after 12/31/9999", "Temporal Data", "Area",
         "Temporal_Data-Area.csv", 2, Unchanged(), 1,
         {"Temporal_Data-Area.csv line 3", "column 6 (ToDate): '12/31/9999' hour 24", "no hour follows"}, 0,
         {"TEMPORAL_DATA, For Interface Ramping", "Name,Type,Attribute,FromDate,FromHour,ToDate,ToHour,Value",
          "Area 1,AREA,AREA_LOAD_MULTIPLIER,1/1/9999,1,12/31/9999,24,2"}},
        // Values the engine refuses as it loads a case: beyond the range of
        // their column's family, or a fraction in a column of whole numbers
        // held as reals (a fraction for an Integer or Long column is rounded).
        {"a rating of 2e7 MW", "Branch", "General", "Branch.csv", 2, SetField(2, 0, 9, "2e7"), 1,
         {"Branch.csv line 3", "column 10 (RateA): '2e7' is outside -1e+07 to 1e+07, the range a capacity in MW may take"}},
        {"a maximum capacity of 2e7 MW", "Thermal", "I/O Curve", "IOCurve.csv", 3, SetField(3, 0, 4, "2e7"), 1,
         {"IOCurve.csv line 4", "column 5 (MaxCap): '2e7' is outside -1e+07 to 1e+07"}},
        {"a start-up cost above 1e9 $", "Thermal", "Start-up Cost", "Generator_Startup_Cost.csv", 2,
         SetField(2, 0, 1, "1000000001"), 1,
         {"Generator_Startup_Cost.csv line 3", "column 2 (Fixed Startup Cost)",
          "outside -1e+09 to 1e+09, the range a cost in $ may take"}},
        {"a fraction of a dispatch shape ID", "Hourly Resource", "General Information", "HourlyResource_General.csv", 2,
         SetField(2, 0, 6, "1.5"), 1,
         {"HourlyResource_General.csv line 3",
          "column 7 (DispatchShapeID): '1.5' is not a whole number (HourlyResource.DispatchShapeID holds whole numbers)"}},
        {"a fraction of an area's cost blocks", "Area", "General Information", "Area_General.csv", 6,
         SetField(6, 0, 16, "1.5"), 1, {"Area_General.csv line 7", "column 17 (Cost_Blocks): '1.5' is not a whole number"}},
        // Files of their head lines alone: a table the engine needs keeps its
        // rows; any other is emptied.
        {"ancillary-service bids of a file without records", "Ancillary Service", "AS Bid", "AncillaryService_Bid.csv",
         5, Unchanged(), 0, {}, 0},
        // Branch outages of a file without records: every branch outage goes.
        {"branch outages of a file without records", "Contingency", "Branch Outage Definition",
         "BranchOutageDefinition.csv", 8, Unchanged(), 0, {}, 0},
        {"monitored lines of a file without records", "Contingency", "Monitored Lines", "ContingencyMonitoredLines.csv",
         8, Unchanged(), 1, {"ContingencyMonitoredLines.csv holds no records; nothing was imported"}, 0},
        // Duplicates and look-alikes.
        {"an owner defined twice", "Ownership", "Owner Definition", "Owner_Definition.csv", 4,
         RepeatLine(4),
         1, {"Owner_Definition.csv line 6", "given twice: on line 5 and on line 6"}},
        {"a storage unit again under a look-alike name", "CSP Storage", "General Information",
         "CSP_Storage_General_Info.csv", 2,
         [](FileLines lines) {
             auto fields = RawFields(lines[2]);
             std::string name = fields[0];
             for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             fields[0] = " " + name + "\xC2\xA0";
             lines.push_back(Joined(fields));
             return lines;
         },
         1, {"CSP_Storage_General_Info.csv line 4", "given twice: on line 3 and on line 4"}},
        // Ramping rows have no key: a ramp given twice gives two rows.
        {"an interface ramp given twice", "Interface", "Ramping Rate", "InterfaceRamping.csv", 4,
         RepeatLine(4), 0, {}},
        // Requirements have no key either: one given twice is stored twice.
        {"an ancillary-service requirement given twice", "Ancillary Service", "AS Req by Area/Region/Combined",
         "AS_Requirement_Area_Region.csv", 4,
         Append({"\"Area 1\",\"AREA\",4,\"YES\",0.03,0,0,\"NO\",1,\"NO\",1,\"None\"",
                 "\"area 1\",\"AREA\",4,\"YES\",0.05,0,0,\"NO\",1,\"NO\",1,\"None\""}),
         0, {}, 0},
        // Names that only look like an element's.
        {"an interface again under a look-alike name", "Interface", "General Information", "InterfaceGeneral.csv", 5,
         Append({"4,\"IF_\xD0\x90\",\"YES\",100,#TRUE#,#TRUE#"}), 1,
         {"InterfaceGeneral.csv line 9", "column 2 (Name): 'IF_\xD0\x90' only looks like the name of the interface 'IF_A' on "
                                         "line 8"},
         3},
        {"a nomogram under a name with a fullwidth digit", "Nomogram", "General Information", "Nomogram_General.csv", 2,
         SetField(2, 0, 0, "\"NG_\xEF\xBC\x91\""), 1,
         {"Nomogram_General.csv line 3", "column 1", "only looks like the name of the nomogram 'NG_1'"}},
        // Records given twice, line for line.
        {"a start-up cost given twice", "Thermal", "Start-up Cost", "Generator_Startup_Cost.csv", 2, RepeatLine(2), 1,
         {"Generator_Startup_Cost.csv line 4", "is given twice: on line 3 and on line 4"}},
        {"an hourly resource's monthly schedule given twice", "Hourly Resource", "Monthly Variable Schedule",
         "Hourly_Resource_Monthly_Schedule.csv", 2, RepeatLine(2), 1,
         {"Hourly_Resource_Monthly_Schedule.csv line 4", "is given twice: on line 3 and on line 4"}},
        {"a member of a combined area given twice", "Combined Areas and Regions", "Areas and Regions Assignment",
         "CombinedAreaRegion_Assignment.csv", 5, Unchanged(), 1,
         {"CombinedAreaRegion_Assignment.csv line 7", "'1, Region, Region 1' is given twice: on line 6 and on line 7"}, 0,
         {"\"CombinedAreaRegion_Assignment\",\"Please don't change this row, otherwise this file may not be valid "
          "anymore!\"",
          ",\"Combined Area Region assignment\"", ",\"Do Not Change ID and Name\"", "\"\"",
          "\"CombinedAreaRegionID\",\"Name\",\"Type\",\"Area/Region Name\"", "1,\"CR_1\",\"Region\",\"Region 1\"",
          "1,\"CR_1\",\"Region\",\"Region 1\""}},
        // Temporal values given twice are stored twice: no key lies on the rows.
        {"a generator's temporal value given twice", "Temporal Data", "Generator", "Temporal_Data-Generator.csv", 2,
         Unchanged(), 0, {}, 0,
         {"TEMPORAL_DATA, For Interface Ramping", "Name,Type,Attribute,AttributeParameter,Date,Hour,Value",
          "101_CT_1,THERMAL,MAX_CAP,,1/1/2020,1,10", "101_CT_1,THERMAL,MAX_CAP,,1/1/2020,1,10"}},
        {"an interface's temporal value given twice", "Temporal Data", "Interface", "Temporal_Data-Interface.csv", 2,
         Unchanged(), 0, {}, 0,
         {"TEMPORAL_DATA, For Interface Ramping", "Name,Type,Attribute,AttributeParameter,Date,Hour,Value",
          "IF_1,INTERFACE,LIMIT_FORWARD,,1/1/2020,1,100", "IF_1,INTERFACE,LIMIT_FORWARD,,2020-01-01,1.0,100"}},
        // #NULL# where an element's name or key stands.
        {"a region named #NULL#", "Region", "General Information", "Region_General.csv", 5, SetField(5, 0, 0, "#NULL#"), 1,
         {"Region_General.csv line 6", "column 1 (Region Name): '#NULL#' is not a name (the region needs one)"}},
        {"an interface named #NULL#", "Interface", "General Information", "InterfaceGeneral.csv", 5,
         SetField(5, 0, 1, "#NULL#"), 1,
         {"InterfaceGeneral.csv line 6", "column 2 (Name): '#NULL#' is not a name (the interface needs one)"}},
        {"a nomogram named #NULL#", "Nomogram", "General Information", "Nomogram_General.csv", 2,
         SetField(2, 0, 0, "#NULL#"), 1, {"Nomogram_General.csv line 3", "column 1 (Name): '#NULL#' is not a name"}},
        {"an area with a #NULL# identifier", "Area", "General Information", "Area_General.csv", 6,
         SetField(6, 0, 0, "#NULL#"), 1, {"Area_General.csv line 7", "column 1 (LoadAreaID)", "is empty; a value is needed"}},
        // Keys that point at nothing.
        {"a pumped-storage row of a unit that is not there", "Pumped Storage", "General Information",
         "PumpedStorage_General.csv", 2, SetField(2, 0, 0, "32000"), 1,
         {"PumpedStorage_General.csv line 3", "column 1 (GeneratorKey): '32000' names no pumped-storage unit"}},
        {"a pumped-storage unit of a plant that is not there", "Pumped Storage", "General Information",
         "PumpedStorage_General.csv", 2, SetField(2, 0, 8, "9999"), 1,
         {"PumpedStorage_General.csv line 3", "column 9 (PlantID): '9999' names no pumped-storage plant"}},
        {"an hourly-resource row of a unit that is not there", "Hourly Resource", "General Information",
         "HourlyResource_General.csv", 2, SetField(2, 0, 0, "99999"), 1,
         {"HourlyResource_General.csv line 3", "column 1 (GeneratorKey): '99999' names no hourly-resource unit"}},
        {"a unit renumbered away from its rows", "Generator", "General Information", "GeneratorList.csv", 2,
         SetField(2, 0, 0, "99999"), 1, {"GeneratorList.csv line 3", "column 2 (Name)", "is the name of the unit of GeneratorKey"}},
        {"maintenance of a unit that is not there", "Thermal", "Maintenance", "GeneratorMaintenance.csv", 4,
         SetField(4, 0, 0, "99999"), 1, {"GeneratorMaintenance.csv line 5", "'99999' names no unit"}},
        {"a bus number with a fraction next to a bus", "Bus", "General", "Bus.csv", 2, SetField(2, 0, 0, "101.0000001"), 1,
         {"Bus.csv line 3", "BusID: '101.0000001' adds 101, which the Bus table holds already"}},
        // Negative penalties.
        {"a negative interface ramp penalty", "Interface", "Ramping Rate", "InterfaceRamping.csv", 4,
         SetField(4, 0, 5, "-1.5"), 1, {"InterfaceRamping.csv line 5", "column 6 (RampUpPenalty)", "outside 0 to"}},
        {"a negative nomogram penalty", "Nomogram", "General Information", "Nomogram_General.csv", 2,
         SetField(2, 0, 4, "-3"), 1, {"Nomogram_General.csv line 3", "column 5", "outside 0 to"}},
        {"a negative branch penalty", "Branch", "General", "Branch.csv", 2, SetField(2, 0, 24, "-5"), 1,
         {"Branch.csv line 3", "column 25 (Penalty($/MWh))", "outside 0 to"}},
        {"a negative interface penalty", "Interface", "General Information", "InterfaceGeneral.csv", 5,
         SetField(5, 0, 3, "-1"), 1, {"InterfaceGeneral.csv line 6", "column 4 (Penalty)", "outside 0 to"}},
        {"a negative load-shedding cost", "Area", "General Information", "Area_General.csv", 6,
         SetField(6, 0, 14, "-1"), 1, {"Area_General.csv line 7", "column 15 (Cost_UB)", "outside 0 to"}},
        // Yes/No fields.
        {"a Yes/No field with a Latin-1 byte", "Bus", "General", "Bus.csv", 2, SetField(2, 0, 8, "\"YES\xE9\""), 1,
         {"Bus.csv line 3", "column 9 (Monitored)", "neither Yes nor No"}},
        // Refusals that name their line.
        {"a bus of a load area that is not there", "Bus", "General", "Bus.csv", 2, SetField(2, 0, 9, "Nowhere"), 1,
         {"Bus.csv line 3, column 10 (LoadArea): ", "Invalid LoadArea"}},
        {"a storage unit that is not there", "CSP Storage", "General Information", "CSP_Storage_General_Info.csv", 2,
         SetField(2, 0, 0, "NoSuchUnit"), 1,
         {"CSP_Storage_General_Info.csv line 3, column 1", "GeneratorName is not valid: NoSuchUnit"}},
        {"a bid curve of a unit that is not there", "Thermal", "Bid Curve", "Thermal_Unit_Bid_Curve.csv", 2,
         SetField(2, 0, 0, "NoSuchUnit"), 1, {"Thermal_Unit_Bid_Curve.csv line 3, column 1 (UnitName): Invalid UnitName: NoSuchUnit"}},
        {"a monthly schedule of an hourly resource that is not there", "Hourly Resource", "Monthly Variable Schedule",
         "Hourly_Resource_Monthly_Schedule.csv", 2, SetField(2, 0, 0, "NoSuchUnit"), 1,
         {"Hourly_Resource_Monthly_Schedule.csv line 3, column 1 (Generator): Invalid generator name: NoSuchUnit"}},
        {"a monthly schedule of a pumped storage unit that is not there", "Pumped Storage",
         "Monthly Variable Schedule", "Pumped_Storage_Monthly_Schedule.csv", 2, SetField(2, 0, 0, "NoSuchUnit"), 1,
         {"Pumped_Storage_Monthly_Schedule.csv line 3, column 1 (Generator): Invalid generator name: NoSuchUnit"}},
        // A ramp of an interface that is not there is passed over without a log line.
        {"a ramp of an interface that is not there", "Interface", "Ramping Rate", "InterfaceRamping.csv", 4,
         [](FileLines lines) { return SetField(4, 1, 0, "77")(lines); }, 0, {}, 2},
    };
    for (const LookAlike& l : kRegionLookAlikes)
        refusals.push_back({l.what, "Region", "General Information", "Region_General.csv", 5,
                            SetField(5, 0, 0, "\"" + std::string(l.name) + "\""), 1,
                            {"Region_General.csv line 6",
                             "column 1 (Region Name): '" + std::string(l.name) +
                                 "' only looks like the name of the region 'Region 1'"}});
    return refusals;
}

// The demo case, built once, with the rows the classes need: an owner and its
// shares, an interface with a ramping row, a nomogram, a source with a bus.
class DemoCaseRefusals : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::is_directory(RtsDataFolder() + "/SourceData")) return;
        s_work = fs::temp_directory_path() / ("tq_csvx_refusals_" + std::to_string(::getpid()));
        fs::remove_all(s_work);
        fs::create_directories(s_work);
        const std::string caseFolder = (s_work / "built").string() + "/";
        const ProgramOutcome built =
            BuildRtsCase(s_work.string() + "/", caseFolder, RtsDataFolder(), {"--start", "1/1/2020", "--end", "1/2/2020"});
        if (built.exitCode != 0) {
            s_error = built.console;
            return;
        }
        s_pristine = (s_work / "pristine.mdb").string();
        fs::copy_file(caseFolder + "TQ Case Template.mdb", s_pristine);
        db::Connection db(s_pristine);
        db.ExecuteScript(
            // The I/O curve export lists a unit only when its secondary fuel is a fuel.
            "UPDATE FuelSwitch SET SecondaryFuel = (SELECT FuelID FROM Generator g"
            " WHERE g.GeneratorKey = FuelSwitch.GeneratorKey);"
            "INSERT INTO Owner (ID, Name, Type) VALUES (1, 'Utility', 1), (2, 'Producer', 0);"
            "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) SELECT 1, GeneratorKey, 100 FROM Generator "
            " ORDER BY GeneratorKey LIMIT 2;"
            "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) SELECT 1, BranchID, 100 FROM Branch "
            " ORDER BY BranchID LIMIT 2;"
            "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES"
            " (1, 'IF_1', -1, 100, -1, -1), (2, 'IF_2', -1, 100, -1, -1), (3, 'IF_A', -1, 100, -1, -1);"
            "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (1, 'CR_1');"
            "INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, RampUpLimit,"
            " RampUpPenalty, RampDownLimit, RampDownPenalty) VALUES (1, -1, 1, 50, 10, 50, 10),"
            " (2, -1, 1, 60, 10, 60, 10);"
            "INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (1, 'NG_1', -1, 100, 110, 1000,"
            " 1100);"
            "INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, \"BidPrice($/MWh)\", PeakHour)"
            " SELECT GeneratorKey, 4, -1, 10, 5, 0 FROM Generator WHERE GeneratorType = 1;"
            "INSERT INTO Contingency (ID, Name, Active, MaxLimit) VALUES (1, 'C_1', -1, 0);"
            "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) VALUES (1, 1, 2, 'NA');"
            "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (1, 2, 0, 1);"
            "INSERT INTO FTR_Source (ID, Name, SubType, Description) VALUES (1, 'SRC', 'HUB', 'source');"
            "INSERT INTO FTR_Sink (ID, Name, SubType, Description) VALUES (2, 'SNK', 'LAP', 'sink');"
            "INSERT INTO FTR_Source_Element (SourceID, ElementID, ElementType, Weight) VALUES (1, 101, 1, 1);"
            "INSERT INTO FTR_Sink_Element (SinkID, ElementID, ElementType, Weight) VALUES (2, 102, 1, 1);"
            "INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, ScheduleOption, Duration,"
            " MaintStart, MaintStartHour, MaintEnd, MaintEndHour, DeratedCap) SELECT 1, 1, GeneratorKey,"
            " '2020-03-01 00:00:00', '2020-03-31 00:00:00', 'USER', 3, '2020-03-02 00:00:00', 1,"
            " '2020-03-04 00:00:00', 24, 0 FROM Generator WHERE GeneratorType = 1 ORDER BY GeneratorKey LIMIT 1;");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!s_work.empty()) fs::remove_all(s_work, ec);
    }

    static fs::path s_work;
    static std::string s_pristine;
    static std::string s_error;
};

fs::path DemoCaseRefusals::s_work;
std::string DemoCaseRefusals::s_pristine;
std::string DemoCaseRefusals::s_error;

TEST_F(DemoCaseRefusals, EachClassOfBadInputIsRefusedNamingFileLineAndColumnOrItsRecordsAreNamed) {
    if (s_work.empty()) GTEST_SKIP() << "RTS-GMLC data not found at " << RtsDataFolder();
    ASSERT_EQ(s_error, "") << "the demo case was not built";
    const fs::path folder = s_work / "case";
    const std::string caseDb = (folder / "TQ Case Template.mdb").string();
    const auto tool = [&](const std::vector<std::string>& args) { return RunProgram(TQEXCHANGE_PATH, s_work.string() + "/", args); };
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(s_pristine, caseDb);
        const std::string file = (s_work / r.file).string();
        FileLines lines = r.written;
        if (lines.empty()) {
            const ProgramOutcome exported = tool({"csv-export", folder.string(), r.category, r.item, file});
            ASSERT_EQ(exported.exitCode, 0) << exported.console;
            lines = Lines(Slurp(file));
            ASSERT_GE(lines.size(), r.head + r.keep) << Slurp(file);
            lines.resize(r.head + r.keep);
        }
        lines = r.fault(lines);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Text(lines);
        std::string before;
        {
            db::Connection db(caseDb);
            before = schema::DumpDatabase(db);
        }
        const auto start = std::chrono::steady_clock::now();
        const ProgramOutcome imported = tool({"csv-import", folder.string(), r.category, r.item, file});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(imported.exitCode, r.exitCode) << imported.console;
        for (const std::string& text : r.named) EXPECT_NE(imported.console.find(text), std::string::npos) << text << "\n" << imported.console;
        // The import log of a kind that rejects records names the file and
        // line too; an error that stops the import is told in its message
        // alone and leaves no line in the log.
        const fs::path logPath = folder / "Import_Log.txt";
        if (r.exitCode == 2) EXPECT_TRUE(fs::exists(logPath));
        const std::string log = r.exitCode == 2 ? Slurp(logPath) : imported.console;
        for (const std::string& text : r.named) EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
        if (r.exitCode == 1) {
            db::Connection db(caseDb);
            EXPECT_EQ(CsvxCase::DumpDifference(before, schema::DumpDatabase(db)), "");
            // A refusal comes at once, however much the file asks for.
            EXPECT_LT(seconds, 5.0);
        }
    }
}

// A name that differs from an element's only in case and blanks around it
// (a no-break space included) names that element: no second one is made.
TEST_F(DemoCaseRefusals, ALookAlikeNameUpdatesTheElementItNames) {
    if (s_work.empty()) GTEST_SKIP() << "RTS-GMLC data not found at " << RtsDataFolder();
    ASSERT_EQ(s_error, "") << "the demo case was not built";
    const fs::path folder = s_work / "lookalike";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string caseDb = (folder / "TQ Case Template.mdb").string();
    fs::copy_file(s_pristine, caseDb);
    const std::string file = (s_work / "Region_General.csv").string();
    const auto tool = [&](const std::vector<std::string>& args) { return RunProgram(TQEXCHANGE_PATH, s_work.string() + "/", args); };
    ASSERT_EQ(tool({"csv-export", folder.string(), "Region", "General Information", file}).exitCode, 0);
    FileLines lines = Lines(Slurp(file));
    ASSERT_GE(lines.size(), 7u);
    lines.resize(7);  // the head and the regions 1 and 2
    auto fields = RawFields(lines[6]);
    ASSERT_EQ(fields[0], "\"Region 2\"");
    fields[0] = "\" region 2\xC2\xA0\"";
    fields[5] = "123";  // MWReserve
    lines[6] = Joined(fields);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Text(lines);
    const ProgramOutcome imported = tool({"csv-import", folder.string(), "Region", "General Information", file});
    EXPECT_EQ(imported.exitCode, 0) << imported.console;
    db::Connection db(caseDb);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM Region").AsInt64(), 3);
    EXPECT_EQ(db.Scalar("SELECT MWReserve FROM Region WHERE RegionName = 'Region 2'").AsDouble(), 123.0);
}

}  // namespace
}  // namespace tq::test
