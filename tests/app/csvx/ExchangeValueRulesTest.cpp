// Every catalogue kind with a reader and a writer, in a case with rows for
// it: its export read back changes nothing and exports again to the same
// bytes; the same file with a byte order mark reads the same; and the bad
// inputs every reader refuses (a number out of range, in quotes or not, # text,
// NaN, a line break inside a field, too many or too few fields, a file of its
// keyword line alone or of binary garbage, for kinds with a key a repeated
// record, also one that differs in case and blanks) stop the import with the
// case as it was and a message naming the file (or, in a kind that rejects
// records one by one, are rejected with the log naming the line). Then every
// field of a record given a #TRUE# or #date# marker is either refused with
// the case as it was, or taken without a text or a number that is not finite
// stored in a number column.
#include "CsvxFixture.h"
#include "ImportChecks.h"
#include "UnitCase.h"

#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ExchangeFile.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace tq::test {
namespace {

struct KindGroup {
    const char* name;
    void (*fill)(db::Connection&);
    std::vector<std::pair<std::string, std::string>> kinds;  // kind, item ("" for the entry's own)
};

std::vector<KindGroup> Groups() {
    std::vector<KindGroup> groups;
    KindGroup units{"unit", FillUnitCase, {}};
    for (const csvx::CatalogueEntry* e : UnitKindEntries()) units.kinds.emplace_back(e->kind, "");
    groups.push_back(units);
    groups.push_back({"network", FillNetworkCase,
                      {{"BusGeneralCsv", ""}, {"BusCoordinateCsv", ""}, {"BranchXABCCsv", ""}, {"BranchRatingCsv", ""},
                       {"TransmissionSchedulingCsv", ""}, {"TransmissionForcedOutageCsv", ""},
                       {"BranchGroupDefinitionCsv", ""}, {"DCLossFunctionCsv", ""}, {"AreaGeneralCsv", ""},
                       {"LoadAreaBusAssignmentCsv", ""}, {"RegionGeneralCsv", ""}, {"MultiMarketTransactionsCsv", ""},
                       {"AreaLevelLoadCsv", ""}, {"BusLoadDistributionCsv", ""}, {"CombinedAreaRegionGeneralCsv", ""},
                       {"CombinedAreaRegionAssignmentCsv", ""}, {"PricingZoneLMPWeightCsv", ""},
                       {"AreaLoadUncertaintyPatternCsv", ""}, {"TemporalDataCsv", "All"}, {"TemporalDataCsv", "Area"}}});
    KindGroup constraints{"constraint", FillConstraintCase, {}};
    for (const char* k :
         {"InterfaceGeneralCsv", "InterfaceBranchAssignmentCsv", "InterfaceLimitMonthlyCsv", "InterfaceLimitHourlyCsv",
          "InterfaceRampingCsv", "InterfaceTransitionRateCsv", "NomogramGeneralCsv", "NomogramDefinitionCsv",
          "ContingencyNameCsv", "BranchOutageDefinitionCsv", "GeneratorOutageDefinitionCsv", "LoadOutageDefinitionCsv",
          "GeneratorSubstituteBusListCsv", "ContingencyMonitoredLinesCsv", "ContingencyMonitoredInterfacesCsv",
          "N1ContingencyCsv", "OwnerDefinitionCsv", "GeneratorOwnershipCsv", "BranchOwnershipCsv",
          "BusLoadOwnershipCsv", "LoadAreaOwnershipCsv", "InterfaceOwnershipCsv", "ContingencyOwnershipCsv",
          "NomogramOwnershipCsv", "HolidayDefinitionCsv", "GSFRecordTimeCsv", "LossMonitorCsv",
          "ConditionalConstraintCsv", "PostContingencyEventsCsv", "WheelingChargeGeneralCsv",
          "WheelingChargeAssignmentCsv"})
        constraints.kinds.emplace_back(k, "");
    groups.push_back(constraints);
    groups.push_back({"market", FillMarketCase,
                      {{"ASBidCsv", ""}, {"ASRequirementCsv", ""}, {"CRR_GeneralCsv", ""}, {"CRRSourceSinkListCsv", ""},
                       {"CRRPairCsv", ""}, {"CRRDefCsv", ""}}});
    return groups;
}

// The bad inputs: each makes a file from the exported lines and the index of
// the first record line; an empty result: the class does not apply.
struct BadInput {
    const char* name;
    std::function<std::vector<std::string>(std::vector<std::string>, std::size_t)> make;
    bool keyedOnly = false;  // applies to kinds whose records have a key
    bool quotedOnly = false;  // applies to kinds of the quoted form (the plain form has no quotes)
};

// The first field of a record line written as a bare number.
int NumberField(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (csvx::IsNumberText(fields[i])) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> WithNumber(std::vector<std::string> lines, std::size_t first, const std::string& value) {
    if (first >= lines.size()) return {};
    auto fields = RawFields(lines[first]);
    const int at = NumberField(fields);
    if (at < 0) return {};
    fields[static_cast<std::size_t>(at)] = value;
    lines[first] = Joined(fields);
    return lines;
}

const std::vector<BadInput>& BadInputs() {
    static const std::vector<BadInput> inputs = {
        {"overflow", [](auto lines, std::size_t first) { return WithNumber(lines, first, "1e309"); }},
        {"large", [](auto lines, std::size_t first) { return WithNumber(lines, first, "1e37"); }},
        {"digits", [](auto lines, std::size_t first) { return WithNumber(lines, first, std::string(5000, '9')); }},
        {"hash text", [](auto lines, std::size_t first) { return WithNumber(lines, first, "#abc#"); }},
        {"quoted digits",
         [](auto lines, std::size_t first) { return WithNumber(lines, first, "\"" + std::string(1024, '9') + "\""); },
         false, true},
        {"line break", [](auto lines, std::size_t first) { return WithNumber(lines, first, "\"12\r3\""); }},
        {"NaN", [](auto lines, std::size_t first) { return WithNumber(lines, first, "NaN"); }},
        {"too many fields",
         [](auto lines, std::size_t first) {
             if (first >= lines.size()) return std::vector<std::string>{};
             for (int i = 0; i < 40; ++i) lines[first] += ",9";
             return lines;
         }},
        {"too few fields",
         [](auto lines, std::size_t first) {
             if (first >= lines.size() || RawFields(lines[first]).size() < 3) return std::vector<std::string>{};
             lines[first] = RawFields(lines[first])[0];
             return lines;
         }},
        {"repeated record",
         [](auto lines, std::size_t first) {
             if (first >= lines.size()) return std::vector<std::string>{};
             lines.insert(lines.begin() + static_cast<long>(first) + 1, lines[first]);
             return lines;
         },
         true},
        // The record again with its texts in upper case, a blank before and a
        // no-break space after them, and its whole numbers written with a
        // decimal point: the same record by the way names compare.
        {"look-alike record",
         [](auto lines, std::size_t first) {
             if (first >= lines.size()) return std::vector<std::string>{};
             auto fields = RawFields(lines[first]);
             for (auto& field : fields) {
                 if (field.size() >= 2 && field.front() == '"' && field.back() == '"' && field.size() > 2) {
                     std::string inner = field.substr(1, field.size() - 2);
                     for (char& c : inner) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                     field = "\" " + inner + "\xC2\xA0\"";
                 } else if (!field.empty() && field.find_first_not_of("0123456789") == std::string::npos) {
                     field += ".0";
                 } else if (!field.empty() && field.front() != '#' && !csvx::IsNumberText(field)) {
                     for (char& c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                     field = " " + field + "\xC2\xA0";
                 }
             }
             lines.insert(lines.begin() + static_cast<long>(first) + 1, Joined(fields));
             return lines;
         },
         true},
        {"keyword line alone",
         [](auto lines, std::size_t first) {
             if (first >= lines.size()) return std::vector<std::string>{};
             lines.resize(1);
             return lines;
         }},
        {"binary garbage",
         [](auto lines, std::size_t first) {
             if (first >= lines.size()) return std::vector<std::string>{};
             lines.resize(first);
             std::mt19937 random(71);
             std::string bytes;
             for (int i = 0; i < 300; ++i) bytes += static_cast<char>(random() % 256);
             lines.push_back(bytes);
             return lines;
         }},
    };
    return inputs;
}

// Kinds whose readers take a bad input class as their format says (kind, class).
const std::set<std::pair<std::string, std::string>>& PartBehaviour() {
    // A file without units completes the unit tables; a file of its head
    // lines alone empties a table or changes nothing, as its loop reads no record.
    static const std::set<std::pair<std::string, std::string>> allowed = {
        {"GeneratorListCsv", "keyword line alone"},          {"GeneratorTransitionRateCsv", "keyword line alone"},
        {"GeneratorCapacityDerationCsv", "keyword line alone"}, {"BusLoadDistributionCsv", "keyword line alone"},
        {"InterfaceTransitionRateCsv", "keyword line alone"},  {"ConditionalConstraintCsv", "keyword line alone"},
        // The shift-factor hours split each line at every comma and read the
        // first two fields only.
        {"GSFRecordTimeCsv", "too many fields"}};
    return allowed;
}

// Kinds whose reader completes other tables as its format says (the unit
// tables' default rows): their round trip is checked once that is done.
const std::set<std::string> kCompleting = {"GeneratorListCsv"};

// Kinds whose files do not carry everything their rows hold, as their format
// says: the N-1 contingencies are named and numbered anew on import; the
// date-keyed values are written anew (new row keys; an area's ranges without
// their parameter); the loss monitors are replaced whole and numbered anew.
// Their refusals are checked like every other kind's.
const std::set<std::string> kRewriting = {"N1ContingencyCsv", "TemporalDataCsv", "LossMonitorCsv"};

class ExchangeValueRules : public CsvxCase {
protected:
    void CheckGroup(const KindGroup& group);
    void SweepMarkers(const KindGroup& group);
};

// Each field of the first record of each kind's export in turn given each
// marker: the import either stops with the case as it was, or stores no text
// in a number column and no number that is not finite. A number with a
// fraction beyond every family's range (a cost in $ included) is either
// refused or stored nowhere the engine would refuse it.
void ExchangeValueRules::SweepMarkers(const KindGroup& group) {
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    group.fill(m_db);
    ASSERT_EQ(StoredValueProblem(m_db), "") << group.name;
    ASSERT_EQ(EngineValueProblem(m_db), "") << group.name;
    std::string deviations;
    int imports = 0;
    for (const auto& [kind, itemText] : group.kinds) {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(e, nullptr) << kind;
        if (!e->reader || !e->writer) continue;
        const std::string item = itemText.empty() ? e->item : itemText;
        m_db.BeginTrans();
        prompt.file = Path("exported.csv");
        EXPECT_EQ(csvx::StartExport(env, *e, item), csvx::Outcome::Exported) << kind;
        const std::vector<std::string> lines = Lines(ReadFile(prompt.file));
        const std::size_t first = e->linesSkipped < 0 ? lines.size() : static_cast<std::size_t>(e->linesSkipped);
        if (first >= lines.size()) {
            m_db.RollbackTrans();
            continue;
        }
        const std::vector<std::string> fields = RawFields(lines[first]);
        const std::string before = Dump();  // each import below is rolled back
        for (std::size_t at = 0; at < fields.size(); ++at) {
            for (const char* marker : {"#TRUE#", "#2020-01-01#", "1234567890.5"}) {
                std::vector<std::string> changed = fields;
                changed[at] = marker;
                std::vector<std::string> made = lines;
                made[first] = Joined(changed);
                prompt.file = Path("marked.csv");
                std::ofstream(prompt.file, std::ios::binary | std::ios::trunc) << Text(made);
                m_db.BeginTrans();
                csvx::Outcome outcome{};
                ASSERT_NO_THROW(outcome = csvx::StartImport(env, *e, item)) << kind << " field " << at;
                ++imports;
                const std::string what = kind + " field " + std::to_string(at + 1) + " " + marker;
                if (outcome == csvx::Outcome::Failed) {
                    if (!DumpDifference(before, Dump()).empty()) deviations += what + ": stopped but changed the case\n";
                } else if (const std::string problem = StoredValueProblem(m_db); !problem.empty()) {
                    deviations += what + ": stored " + problem + "\n";
                } else if (const std::string refused = EngineValueProblem(m_db); !refused.empty()) {
                    deviations += what + ": stored " + refused + ", which the engine refuses\n";
                }
                m_db.RollbackTrans();
            }
        }
        m_db.RollbackTrans();
    }
    EXPECT_EQ(deviations, "") << group.name;
    EXPECT_GT(imports, 30) << group.name;
}

void ExchangeValueRules::CheckGroup(const KindGroup& group) {
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    group.fill(m_db);
    int roundTrips = 0, refusals = 0;
    std::string deviations;
    const auto exportTo = [&](const csvx::CatalogueEntry& e, const std::string& item, const std::string& name) {
        prompt.file = Path(name);
        EXPECT_EQ(csvx::StartExport(env, e, item), csvx::Outcome::Exported) << e.kind;
        return ReadFile(prompt.file);
    };
    for (const auto& [kind, itemText] : group.kinds) {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(e, nullptr) << kind;
        if (!e->reader || !e->writer) continue;
        const std::string item = itemText.empty() ? e->item : itemText;
        const std::string what = kind + (itemText.empty() ? "" : " (" + itemText + ")");
        // Every kind starts from the filled case: what it changes is rolled back.
        m_db.BeginTrans();
        std::string exported = exportTo(*e, item, "exported.csv");
        if (kCompleting.contains(kind)) {
            prompt.file = Path("exported.csv");
            EXPECT_EQ(csvx::StartImport(env, *e, item), csvx::Outcome::Imported) << what;
            exported = exportTo(*e, item, "exported.csv");
        }
        // The round trip.
        const std::string before = Dump();
        prompt.file = Path("exported.csv");
        prompt.messages.clear();
        const csvx::Outcome back = csvx::StartImport(env, *e, item);
        const std::vector<std::string> lines = Lines(exported);
        const std::size_t first = e->linesSkipped < 0 ? lines.size() : static_cast<std::size_t>(e->linesSkipped);
        if (first >= lines.size()) {
            // A file without records is read as any other; one the engine
            // needs records of is refused with the case as it was.
            EXPECT_TRUE(back == csvx::Outcome::Imported || back == csvx::Outcome::Failed) << what;
            if (back == csvx::Outcome::Failed) EXPECT_EQ(DumpDifference(before, Dump()), "") << what;
            m_db.RollbackTrans();
            continue;
        }
        EXPECT_EQ(back, csvx::Outcome::Imported)
            << what << ": " << (prompt.messages.empty() ? "" : prompt.messages.back());
        if (!kRewriting.contains(kind)) {
            EXPECT_EQ(DumpDifference(before, Dump()), "") << what;
            EXPECT_EQ(exportTo(*e, item, "again.csv"), exported) << what;
        }
        ++roundTrips;
        // A byte order mark changes nothing.
        prompt.file = Path("bom.csv");
        std::ofstream(prompt.file, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBF" << exported;
        const std::string imported = Dump();
        EXPECT_EQ(csvx::StartImport(env, *e, item), csvx::Outcome::Imported) << what << " with a byte order mark";
        if (!kRewriting.contains(kind)) EXPECT_EQ(DumpDifference(imported, Dump()), "") << what << " with a byte order mark";

        const csvx::RecordRules* rules = csvx::RulesOfKind(kind);
        // A first record the reader passes over (an element without owners)
        // is not read by the value checks either: its bad values change
        // nothing, while a fault of the file's layout still stops the import.
        std::vector<std::string> firstFields;
        for (std::size_t p = 0; p <= lines[first].size();) {
            std::size_t q = lines[first].find(',', p);
            if (q == std::string::npos) q = lines[first].size();
            std::string f = lines[first].substr(p, q - p);
            if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
            firstFields.push_back(f);
            p = q + 1;
        }
        const bool passedOver = rules && rules->passedOver && rules->passedOver(firstFields);
        for (const BadInput& bad : BadInputs()) {
            if (bad.keyedOnly && (!rules || rules->key.empty())) continue;
            if (bad.quotedOnly && e->written.rfind("Q", 0) != 0) continue;
            if (PartBehaviour().contains({kind, bad.name})) continue;
            const std::vector<std::string> made = bad.make(lines, first);
            if (made.empty()) continue;
            prompt.file = Path("bad.csv");
            std::ofstream(prompt.file, std::ios::binary | std::ios::trunc) << Text(made);
            prompt.messages.clear();
            m_db.BeginTrans();
            const std::string current = Dump();
            csvx::Outcome outcome{};
            ASSERT_NO_THROW(outcome = csvx::StartImport(env, *e, item)) << what << ", " << bad.name;
            const std::string diff = DumpDifference(current, Dump());
            m_db.RollbackTrans();
            const bool named = !prompt.messages.empty() &&
                               (prompt.messages.back().find("bad.csv") != std::string::npos ||
                                prompt.messages.back().find("format") != std::string::npos);
            // A kind that rejects records one by one may reject the bad one: its log names it.
            const bool rejected = outcome == csvx::Outcome::Rejected && LogText().find("bad.csv line ") != std::string::npos;
            if (passedOver && outcome == csvx::Outcome::Imported) {
                if (!kRewriting.contains(kind) && !diff.empty())
                    deviations += what + ", " + bad.name + " on a line passed over: the case changed\n";
            } else if (!rejected && (outcome != csvx::Outcome::Failed || !diff.empty() || !named))
                deviations += what + ", " + bad.name + ": outcome " + std::to_string(static_cast<int>(outcome)) +
                              (diff.empty() ? "" : ", the case changed") + ", message '" +
                              (prompt.messages.empty() ? "" : prompt.messages.back().substr(0, 160)) + "'\n";
            ++refusals;
        }
        m_db.RollbackTrans();
    }
    EXPECT_EQ(deviations, "") << group.name;
    EXPECT_GT(roundTrips, 5) << group.name;
    EXPECT_GT(refusals, 30) << group.name;
}

TEST_F(ExchangeValueRules, UnitKindsRoundTripExactlyAndRefuseBadInputWithTheCaseUnchanged) { CheckGroup(Groups()[0]); }
TEST_F(ExchangeValueRules, NetworkKindsRoundTripExactlyAndRefuseBadInputWithTheCaseUnchanged) { CheckGroup(Groups()[1]); }
TEST_F(ExchangeValueRules, ConstraintKindsRoundTripExactlyAndRefuseBadInputWithTheCaseUnchanged) {
    CheckGroup(Groups()[2]);
}
TEST_F(ExchangeValueRules, MarketKindsRoundTripExactlyAndRefuseBadInputWithTheCaseUnchanged) { CheckGroup(Groups()[3]); }

TEST_F(ExchangeValueRules, UnitKindsStoreNoMarkerInANumberColumn) { SweepMarkers(Groups()[0]); }
TEST_F(ExchangeValueRules, NetworkKindsStoreNoMarkerInANumberColumn) { SweepMarkers(Groups()[1]); }
TEST_F(ExchangeValueRules, ConstraintKindsStoreNoMarkerInANumberColumn) { SweepMarkers(Groups()[2]); }
TEST_F(ExchangeValueRules, MarketKindsStoreNoMarkerInANumberColumn) { SweepMarkers(Groups()[3]); }

// A fraction in a field stored in an Integer or Long column is taken and
// rounded half to even, as such a column takes a number: each case's value is
// put into the case, exported, read back, and the column then holds the
// rounded whole number in every row.
TEST_F(ExchangeValueRules, UnitKindsRoundAFractionForAnIntegerColumnHalfToEven) {
    struct Rounding {
        const char* kind;
        const char* table;
        const char* column;
        std::vector<std::pair<const char*, long long>> values;  // put in the case, then stored
        const char* also = "";  // more of the update that puts the value in
    };
    const std::vector<Rounding> cases = {
        {"GenDevDefinitionCsv", "GenDevStatus", "ID", {{"2.5", 2}, {"3.5", 4}}},
        // 2.5: two blocks tested (the third not), 2 stored; 3.5: the blocks tested up to 3 (a loop
        // to 3.5 ends there), 4 stored.
        {"IOCurveCsv", "IOCurve", "NumBlock", {{"2.5", 2}}, ", MinCap = 70"},
        {"IOCurveCsv", "IOCurve", "NumBlock", {{"3.5", 4}}},
        {"IOCurveCsv", "IOCurve", "CommitmentType", {{"0.5", 0}, {"1.5", 2}}},
        {"IOCurveCsv", "IOCurve", "STCAP", {{"10.5", 10}, {"11.5", 12}}},
        {"IOCurveCsv", "IOCurve", "RampRate", {{"20.5", 20}, {"21.5", 22}}},
        {"IOCurveCsv", "IOCurve", "SpinMW", {{"4.5", 4}, {"5.5", 6}}},
        {"IOCurveCsv", "IOCurve", "ReserveTypeProvided", {{"2.5", 2}, {"0.5", 0}}},
        {"ThermalOperationalLimitationCsv", "ThermalOperationConstraint", "DataType", {{"2.5", 2}, {"1.5", 2}}},
        {"ThermalPlantAssignmentCsv", "ThermalPlantAssignment", "StandAlone", {{"0.5", 0}, {"1.5", 2}}},
        {"HydroGeneralCsv", "Hydro", "ScheduleMode", {{"2.5", 2}, {"1.5", 2}}},
        {"HydroPlantInfoCsv", "HydroPlant", "NumUnits", {{"2.5", 2}, {"3.5", 4}}},
        {"PumpedStoragePlantCsv", "PumpedStoragePlant", "NumUnits", {{"2.5", 2}, {"3.5", 4}}},
        {"PumpedStoragePlantCsv", "PumpedStoragePlant", "ScheduleMode", {{"2.5", 2}, {"3.5", 4}}},
        {"PumpedStorageMonthlyModeCsv", "PS Option2 Monthly Mode", "Jan", {{"0.5", 0}, {"1.5", 2}}},
        {"PumpedStorageHourlyCapCsv", "PS Option2 Hourly Cap", "Hour1", {{"50.5", 50}, {"51.5", 52}}},
        {"HourlyResourceGeneralCsv", "HourlyResource", "CommitmentShapeID", {{"0.5", 0}, {"1.5", 2}}},
        {"HourlyResourceGeneralCsv", "HourlyResource", "CommitmentPdf", {{"0.5", 0}, {"1.5", 2}}},
        {"HourlyResourceGeneralCsv", "HourlyResource", "DispatchPdf", {{"2.5", 2}, {"0.5", 0}}},
        {"DispatchableLoadPHEVGeneralInfoCsv", "DispatchableLoad_PHEV", "ChargingStartTime", {{"18.5", 18}, {"19.5", 20}}},
        {"FuelEmissionRateCsv", "EmissionFuel", "Year", {{"2020.5", 2020}, {"2021.5", 2022}}},
        {"UnitEmissionRateCsv", "EmissionRateForSingleUnit", "NumBlock", {{"1.5", 2}, {"2.5", 2}}},
        {"UnitEmissionRateCsv", "EmissionRateForSingleUnit", "Year", {{"2020.5", 2020}, {"2021.5", 2022}}},
    };
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    FillUnitCase(m_db);
    for (const Rounding& c : cases) {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(c.kind);
        ASSERT_NE(e, nullptr) << c.kind;
        const std::string table = "\"" + std::string(c.table) + "\"", column = "\"" + std::string(c.column) + "\"";
        for (const auto& [value, stored] : c.values) {
            const std::string what = std::string(c.kind) + " " + c.column + " " + value;
            m_db.BeginTrans();
            m_db.Execute("UPDATE " + table + " SET " + column + " = " + value + c.also);
            prompt.file = Path("rounded.csv");
            EXPECT_EQ(csvx::StartExport(env, *e, e->item), csvx::Outcome::Exported) << what;
            EXPECT_NE(ReadFile(prompt.file).find(value), std::string::npos) << what << "\n" << ReadFile(prompt.file);
            prompt.messages.clear();
            EXPECT_EQ(csvx::StartImport(env, *e, e->item), csvx::Outcome::Imported)
                << what << ": " << (prompt.messages.empty() ? "" : prompt.messages.back());
            EXPECT_GT(m_db.Scalar("SELECT count(*) FROM " + table).AsInt64(), 0) << what;
            EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM " + table + " WHERE " + column + " IS NOT " +
                                  std::to_string(stored) + " OR typeof(" + column + ") <> 'integer'")
                          .AsInt64(),
                      0)
                << what;
            m_db.RollbackTrans();
        }
    }
}

// A fraction in a field the reader converts to a whole number, as the runtime
// converts (half to even), is taken rounded, keys included; a 16-bit field
// refuses what rounds beyond its range. Each case changes
// one field of the first record of the kind's export and imports that file.
TEST_F(ExchangeValueRules, NetworkAndConstraintKindsRoundAFractionInAWholeNumberField) {
    struct Rounding {
        const char* kind;
        const char* item;
        std::size_t group;  // 1 network, 2 constraint, 3 market
        std::size_t field;  // 0-based in the first record
        const char* value;
        const char* query;     // what the import stored, as one text
        const char* expected;  // null: the file is refused with the case as it was
    };
    const std::vector<Rounding> cases = {
        {"TransmissionSchedulingCsv", "", 1, 12, "2.5", "SELECT group_concat(Hour1) FROM BranchMER", "2"},
        {"TransmissionSchedulingCsv", "", 1, 12, "3.5", "SELECT group_concat(Hour1) FROM BranchMER", "4"},
        // The branch key, not looked up.
        {"TransmissionSchedulingCsv", "", 1, 0, "2.5", "SELECT group_concat(DISTINCT BranchID) FROM BranchMER", "2"},
        {"TransmissionSchedulingCsv", "", 1, 0, "3.5", "SELECT group_concat(DISTINCT BranchID) FROM BranchMER", "4"},
        {"PricingZoneLMPWeightCsv", "", 1, 0, "1.4", "SELECT group_concat(BusID || ':' || PricingZoneID) FROM Bus", "1:1,2:1"},
        {"AreaGeneralCsv", "", 1, 13, "1.5", "SELECT MCDistribution FROM LoadArea ORDER BY LoadAreaID LIMIT 1", "2"},
        {"BranchXABCCsv", "", 1, 20, "1.5", "SELECT DCLineNumber FROM Branch ORDER BY BranchID LIMIT 1", "2"},
        {"BranchXABCCsv", "", 1, 20, "0.5", "SELECT DCLineNumber FROM Branch ORDER BY BranchID LIMIT 1", "0"},
        {"TemporalDataCsv", "All", 1, 5, "0.5", "SELECT typeof(Hour) || ':' || Hour FROM Temporal_Data ORDER BY rowid LIMIT 1",
         "integer:0"},
        {"TemporalDataCsv", "All", 1, 5, "24.5", "SELECT typeof(Hour) || ':' || Hour FROM Temporal_Data ORDER BY rowid LIMIT 1",
         "integer:24"},
        {"InterfaceRampingCsv", "", 2, 3, "2.5", "SELECT group_concat(HourReference) FROM InterfaceRampingRate", "2"},
        {"InterfaceRampingCsv", "", 2, 0, "3.5", "SELECT group_concat(InterfaceID) FROM InterfaceRampingRate", "4"},
        {"ContingencyNameCsv", "", 2, 0, "0.5", "SELECT group_concat(ID) FROM Contingency", "0,2"},
        {"NomogramDefinitionCsv", "", 2, 1, "32767.5", "", nullptr},  // Overflow of the 16-bit type
        {"BranchOutageDefinitionCsv", "", 2, 4, "0.5", "SELECT count(*) FROM ContingencyDefinition", "3"},
        {"BranchOutageDefinitionCsv", "", 2, 0, "1.5", "SELECT group_concat(ContingencyID || ':' || BranchID) FROM ContingencyDefinition", "2:10,2:101,2:1"},
        {"CRR_GeneralCsv", "", 3, 0, "1.5", "SELECT group_concat(ID) FROM FTR", "2"},
        {"ContingencyMonitoredLinesCsv", "", 2, 4, "0.6", "SELECT count(*) FROM ContingencyCheckLines", "2"},
    };
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    const std::vector<KindGroup> groups = Groups();
    for (std::size_t g : {1u, 2u, 3u}) {
        m_db.BeginTrans();
        groups[g].fill(m_db);
        for (const Rounding& c : cases) {
            if (c.group != g) continue;
            const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(c.kind);
            ASSERT_NE(e, nullptr) << c.kind;
            const std::string item = *c.item ? c.item : e->item;
            const std::string what = std::string(c.kind) + " field " + std::to_string(c.field + 1) + " " + c.value;
            m_db.BeginTrans();
            prompt.file = Path("whole.csv");
            EXPECT_EQ(csvx::StartExport(env, *e, item), csvx::Outcome::Exported) << what;
            std::vector<std::string> lines = Lines(ReadFile(prompt.file));
            const std::size_t first = static_cast<std::size_t>(e->linesSkipped);
            ASSERT_LT(first, lines.size()) << what;
            auto fields = RawFields(lines[first]);
            ASSERT_LT(c.field, fields.size()) << what;
            fields[c.field] = c.value;
            lines[first] = Joined(fields);
            std::ofstream(prompt.file, std::ios::binary | std::ios::trunc) << Text(lines);
            prompt.messages.clear();
            const std::string before = Dump();
            const csvx::Outcome outcome = csvx::StartImport(env, *e, item);
            if (c.expected == nullptr) {
                EXPECT_EQ(outcome, csvx::Outcome::Failed) << what;
                EXPECT_EQ(DumpDifference(before, Dump()), "") << what;
            } else {
                EXPECT_EQ(outcome, csvx::Outcome::Imported)
                    << what << ": " << (prompt.messages.empty() ? "" : prompt.messages.back()) << "\n" << Text(lines);
                EXPECT_EQ(m_db.Scalar(c.query).AsText(), c.expected) << what << "\n" << Text(lines);
            }
            m_db.RollbackTrans();
        }
        m_db.RollbackTrans();
    }
}

}  // namespace
}  // namespace tq::test
