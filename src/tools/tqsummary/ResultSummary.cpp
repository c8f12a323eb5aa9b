#include "tools/tqsummary/ResultSummary.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"

using namespace tq::results;

namespace {

const char* kCaseFile = "TQ Case Template.mdb";

bool ReadBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The run's selection: the variables of parameters 201 to 205 whatever 1105
// says (which chooses the units that are recorded, not their variables), and
// the counts the engine expands them by: the monitored emission types when
// emissions are modelled (701 at least 1) and the ancillary-service types
// parameter 801 turns on.
OutputSelection SelectionOf(tq::db::Connection& db) {
    std::map<int, std::string> values;
    tq::db::Statement st(db, "SELECT ParameterID, Value FROM SimulationControl WHERE ParameterID IN "
                             "(201, 202, 203, 204, 205, 701, 801)");
    while (st.Step()) values[static_cast<int>(st.GetInt64(0))] = st.GetText(1);
    int emissionTypes = 0;
    if (std::atoi(values[701].c_str()) >= 1) {
        tq::db::Statement types(db, "SELECT COUNT(*) FROM EmissionType WHERE Monitor <> 0 AND ID >= 0");
        if (types.Step()) emissionTypes = static_cast<int>(types.GetInt64(0));
    }
    const std::string& services = values[801];
    const bool binary = services.size() == 6 && services.find_first_not_of("01") == std::string::npos;
    const int asTypes = binary ? static_cast<int>(std::count(services.begin(), services.end(), '1')) : 0;
    return OutputSelection::FromTexts(values[201], values[202], values[203], values[204], values[205], emissionTypes,
                                      asTypes);
}

// Offset of variable `variable` in one element's block: the selected
// variables before it (the ones read here all come before the expanded ones).
int VariableOffset(const bool* flags, int variable) {
    int offset = 0;
    for (int k = 0; k < variable; ++k) {
        if (flags[k]) ++offset;
    }
    return offset;
}

// Group of each unit name: FuelType, else the fuel's name, else the kind.
std::map<std::string, std::string> UnitGroups(tq::db::Connection& db) {
    static const char* kKinds[] = {"", "Thermal", "Hydro", "Pumped storage", "Hourly resource", "Energy storage",
                                   "Dispatchable load", "Dispatchable load", "CAES", "Virtual bid"};
    std::map<std::string, std::string> groups;
    tq::db::Statement st(db, "SELECT g.GeneratorName, g.GeneratorType, g.FuelType, f.FuelName FROM Generator g "
                             "LEFT JOIN Fuel f ON f.FuelID = g.FuelID");
    while (st.Step()) {
        std::string name = st.GetText(0).substr(0, kShortNameBytes);
        const int type = static_cast<int>(st.GetInt64(1));
        std::string group = st.GetText(2);
        if (group.empty() || group == "NA") group = st.GetText(3);
        if (group.empty() && type >= 1 && type <= 9) group = kKinds[type];
        groups[name] = group.empty() ? "Other" : group;
    }
    return groups;
}

bool SummarizeYear(const std::string& folder, int year, const OutputSelection& selection,
                   const std::map<std::string, std::string>& groups, YearSummary& out, std::string& error) {
    out.year = year;
    // System: generation cost (k$) and load-weighted LMP of every hour.
    const std::string systemPath = folder + ResultFileName(ResultFile::HourlySystem, year, false);
    std::string bytes;
    ResultDirectory dir;
    if (!ReadBytes(systemPath, bytes) ||
        !ParseResultDirectory(bytes, DirectoryKind::System, systemPath, dir, error)) {
        if (error.empty()) error = systemPath + ": cannot be read";
        return false;
    }
    const std::uint64_t systemBytes = RecordBytes(ResultFile::HourlySystem, dir, selection);
    const std::uint64_t hours = RecordCount(dir, systemBytes);
    if (!selection.areaRegionZone[1] || !selection.areaRegionZone[11]) {
        error = systemPath + ": the run did not record the system's load-weighted LMP and generation cost";
        return false;
    }
    const int priceAt = VariableOffset(selection.areaRegionZone, 1);
    const int costAt = VariableOffset(selection.areaRegionZone, 11);
    std::vector<float> values;
    double priceSum = 0.0;
    for (std::uint64_t h = 0; h < hours; ++h) {
        if (!ReadRecord(bytes, dir, systemBytes, h, values, error)) return false;
        out.totalCostMillions += values[static_cast<std::size_t>(costAt)] / 1000.0;
        priceSum += values[static_cast<std::size_t>(priceAt)];
    }
    out.hours = static_cast<int>(hours);
    out.meanSystemPrice = hours > 0 ? priceSum / static_cast<double>(hours) : 0.0;

    // Generators: generation (MWh) of every unit and hour.
    const std::string unitPath = folder + ResultFileName(ResultFile::HourlyGenerator, year, false);
    if (!ReadBytes(unitPath, bytes) ||
        !ParseResultDirectory(bytes, DirectoryKind::Generator, unitPath, dir, error)) {
        if (error.empty()) error = unitPath + ": cannot be read";
        return false;
    }
    if (!selection.generator[4]) {
        error = unitPath + ": the run did not record the units' generation";
        return false;
    }
    const std::uint64_t unitBytes = RecordBytes(ResultFile::HourlyGenerator, dir, selection);
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, selection.emissionTypes,
                                               selection.asTypes);
    const int generationAt = VariableOffset(selection.generator, 4);
    std::vector<double> energy(dir.generators.size(), 0.0);
    for (std::uint64_t h = 0; h < RecordCount(dir, unitBytes); ++h) {
        if (!ReadRecord(bytes, dir, unitBytes, h, values, error)) return false;
        for (std::size_t u = 0; u < dir.generators.size(); ++u) {
            energy[u] += values[kLeadingSystemPriceValues + u * static_cast<std::size_t>(perUnit) +
                                static_cast<std::size_t>(generationAt)];
        }
    }
    for (std::size_t u = 0; u < dir.generators.size(); ++u) {
        const auto it = groups.find(dir.generators[u].name);
        out.energyByFuelGWh[it == groups.end() ? "Other" : it->second] += energy[u] / 1000.0;
    }
    return true;
}

}  // namespace

bool SummarizeRun(const std::string& caseFolder, std::vector<YearSummary>& years, std::string& error) {
    years.clear();
    const std::string database = caseFolder + kCaseFile;
    if (!std::filesystem::exists(database)) {
        error = database + ": no case database";
        return false;
    }
    std::vector<int> found;
    const std::regex systemFile("HourlySystem_([0-9]{4})\\.bin");
    for (const auto& entry : std::filesystem::directory_iterator(caseFolder)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, m, systemFile)) found.push_back(std::stoi(m[1].str()));
    }
    if (found.empty()) {
        error = caseFolder + ": no HourlySystem_<year>.bin result file";
        return false;
    }
    std::sort(found.begin(), found.end());
    try {
        tq::db::Connection db;
        db.Open(database, tq::db::OpenMode::ReadOnly);
        const OutputSelection selection = SelectionOf(db);
        const std::map<std::string, std::string> groups = UnitGroups(db);
        for (int year : found) {
            YearSummary summary;
            if (!SummarizeYear(caseFolder, year, selection, groups, summary, error)) return false;
            years.push_back(summary);
        }
    } catch (const std::exception& e) {
        error = database + ": " + e.what();
        return false;
    }
    return true;
}

std::string FormatSummary(const std::vector<YearSummary>& years) {
    std::string text;
    char line[160];
    for (const YearSummary& y : years) {
        std::snprintf(line, sizeof line, "Summary of %d (%d hours)\n", y.year, y.hours);
        text += line;
        std::snprintf(line, sizeof line, "  Total generation cost   %12.3f M$\n", y.totalCostMillions);
        text += line;
        std::snprintf(line, sizeof line, "  Mean system price       %12.2f $/MWh\n", y.meanSystemPrice);
        text += line;
        text += "  Energy by fuel (GWh)\n";
        for (const auto& [fuel, gwh] : y.energyByFuelGWh) {
            std::snprintf(line, sizeof line, "    %-20s %12.1f\n", fuel.c_str(), gwh);
            text += line;
        }
    }
    return text;
}
