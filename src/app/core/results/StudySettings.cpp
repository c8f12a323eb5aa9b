/*
 * Collects what a result view must know before it reads values: the run's trials and dates, which
 * variables were recorded and at which position, and where the files of a year lie. Read fills the
 * settings from the case folder, the path methods build file names from them, and SelectYear then
 * takes the period and element count from the directory of one hourly file. When the aggregate
 * pointer is set, it replaces the element kind as the source of the hourly file name and the
 * directory layout.
 */
#include "app/core/results/StudySettings.h"

#include <filesystem>
#include <stdexcept>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/prompt/Prompt.h"
#include "app/schema/SimulationControlFile.h"

namespace tq::app {

// Recorded variables are packed without gaps, so a position is the running count of '1' digits.
// Flags "1011" with four variables give positions 1, -1, 2, 3 and values = 3. Digits beyond
// `variables` are ignored.
VariableMap VariableMap::FromFlags(const std::string& flags, int variables) {
    VariableMap m;
    for (int i = 1; i <= variables; ++i) {
        // The length test has to come first, since it keeps a flag text shorter than the variable
        // count from being indexed past its end.
        const bool on = static_cast<std::size_t>(i) <= flags.size() && flags[static_cast<std::size_t>(i - 1)] == '1';
        m.positions.push_back(on ? ++m.values : -1);
    }
    return m;
}

// Serves the kinds whose records do not depend on run flags: for four variables the positions are
// 1, 2, 3, 4 and values is 4.
VariableMap VariableMap::Fixed(int variables) {
    VariableMap m;
    for (int i = 1; i <= variables; ++i) m.positions.push_back(i);
    m.values = variables;
    return m;
}

// Entry v - 1 is the caption of variable v, the same numbering VariableMap uses, so reordering a
// list would label the wrong values. The lists are static because callers receive a reference.
const std::vector<std::string>& VariableCaptions(ElementKind kind) {
    static const std::vector<std::string> bus = {"LMP ($/MWh)", "LMP - Congestion ($/MWh)", "LMP - Loss ($/MWh)",
                                                 "Load (MW)", "Load Payment ($)", "Unserved Load (MWh)",
                                                 "Unserved Load Cost ($)", "Delivery Factor"};
    static const std::vector<std::string> line = {"Power Flow (MW)", "Shadow Price ($/MW)", "Congestion Cost ($)",
                                                  "Wheeling Charges ($)"};
    static const std::vector<std::string> contingency = {"Power Flow (MW)", "Shadow Price ($/MW)",
                                                         "Congestion Cost ($)"};
    static const std::vector<std::string> interface = {"Power Flow (MW)", "Shadow Price ($/MW)", "Congestion Cost ($)",
                                                       "Wheeling", "Max MW", "Min MW"};
    static const std::vector<std::string> nomogram = {"Nomogram Flow (MW)", "Shadow Price ($/MW)",
                                                      "Congestion Cost ($)"};
    static const std::vector<std::string> shifter = {"Angle (degree)", "Line Flow (MW)", "PAR Operation Cost",
                                                     "PAR Revenue ($)"};
    static const std::vector<std::string> dcLine = {"Total HVDC Flow (MW)", "Total HVDC Losses (MW)",
                                                    "HVDC Operation Cost ($)", "HVDC Revenue ($)"};
    switch (kind) {
        case ElementKind::Bus: return bus;
        case ElementKind::Line: return line;
        case ElementKind::Contingency: return contingency;
        case ElementKind::Interface: return interface;
        case ElementKind::Nomogram: return nomogram;
        case ElementKind::Shifter: return shifter;
        case ElementKind::DCLine: return dcLine;
        case ElementKind::Generator: return GeneratorCaptions();
        case ElementKind::Aggregate: {
            // Built on the first call and then kept, so each later call returns this same list
            // whichever aggregate is being viewed.
            static const std::vector<std::string> area = AggregateCaptions(1);
            return area;
        }
    }
    // Every enumerator has its own case above; this return covers a value outside the enumeration.
    return bus;
}

// The settings are built in a local object, so a throw from any step leaves the caller without a
// half-filled result.
StudySettings StudySettings::Read(const std::string& casePath, ElementKind kind) {
    StudySettings s;
    s.casePath = casePath;
    s.kind = kind;
    const RunSettings run = ReadRunSettings(casePath);
    s.monteCarlo = run.monteCarlo;
    s.trials = run.trials;
    s.saveGeneratorKey = run.saveGeneratorKey;
    const auto values = schema::ReadSimulationControlFile(casePath + "/" + schema::kSimulationControlFileName);
    // Looks up one date and splits it into its parts. The parts are assigned only after the
    // validity check, and the exception names both the entry and the file.
    const auto date = [&](const char* name, int& y, int& m, int& d) {
        const OleDateTime v = ParseDateText(schema::LookupSimulationControlValue(values, name).value_or(""));
        if (!v.IsValid())
            throw std::runtime_error(std::string("No valid \"") + name + "\" in " + casePath + "/" +
                                     schema::kSimulationControlFileName);
        y = v.GetYear();
        m = v.GetMonth();
        d = v.GetDay();
    };
    date("Simulation Start Date", s.startYear, s.startMonth, s.startDay);
    date("Simulation End Date", s.endYear, s.endMonth, s.endDay);
    // Kinds with selectable output take their map from the run's flag text, the others from a
    // fixed count. The map must agree with what the run wrote, because its positions and K
    // describe the values of each element in the hourly file.
    switch (kind) {
        case ElementKind::Bus: s.map = VariableMap::FromFlags(run.busFlags, results::kBusVariables); break;
        case ElementKind::Line: s.map = VariableMap::FromFlags(run.lineFlags, results::kBranchVariables); break;
        case ElementKind::Contingency:
            s.map = VariableMap::FromFlags(run.conMonFlags, results::kContingencyVariables);
            break;
        case ElementKind::Interface: s.map = VariableMap::Fixed(results::kInterfaceHourValues); break;
        case ElementKind::Nomogram: s.map = VariableMap::Fixed(results::kNomogramHourValues); break;
        case ElementKind::Shifter:
        // Four matches the number of captions each of these two kinds has in VariableCaptions.
        case ElementKind::DCLine: s.map = VariableMap::Fixed(4); break;
        case ElementKind::Generator: s.map = VariableMap::FromFlags(run.generatorFlags, 26); break;
        case ElementKind::Aggregate: s.map = VariableMap::FromFlags(run.areaFlags, 28); break;
    }
    return s;
}

// Only the address of `aggregate` is kept, so the object must outlive the settings and every copy
// of them; a temporary must not be passed. The map comes from the area flags whichever aggregate
// is given.
StudySettings StudySettings::Read(const std::string& casePath, const AggregateKind& aggregate) {
    StudySettings s = Read(casePath, ElementKind::Aggregate);
    s.aggregate = &aggregate;
    return s;
}

// "All" is added last so that entry i (0-based) remains trial i + 1: three Monte Carlo trials give
// 1, 2, 3, All.
std::vector<std::string> StudySettings::TrialChoices() const {
    std::vector<std::string> out;
    for (int i = 1; i <= trials; ++i) out.push_back(std::to_string(i));
    if (monteCarlo && trials > 1) out.push_back("All");
    return out;
}

// Both end years are included, so 2012 to 2014 gives three entries; a start year after the end
// year gives an empty list.
std::vector<int> StudySettings::Years() const {
    std::vector<int> out;
    for (int y = startYear; y <= endYear; ++y) out.push_back(y);
    return out;
}

std::string StudySettings::HourlyPath(int year) const {
    if (aggregate) return casePath + "/" + AggregateHourlyFileName(*aggregate, year, monteCarlo);
    return casePath + "/" + HourlyFileName(kind, year, monteCarlo);
}

std::string StudySettings::SummaryPath(int year) const {
    const std::string name = SummaryFileName(kind, year, monteCarlo);
    // An empty name is passed on without the folder, otherwise callers could not tell a kind
    // without summary from a real path.
    return name.empty() ? name : casePath + "/" + name;
}

bool StudySettings::SummaryFileExists(int year) const {
    const std::string p = SummaryPath(year);
    std::error_code ec;
    // The error_code overload makes a failed file query count as "not there" instead of throwing.
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// `out` is untouched when the directory cannot be read, but it is already filled when the date
// check fails, so its contents count only after a true result.
bool SelectYear(const StudySettings& settings, int year, YearSelection& out, std::string& error) {
    results::ResultDirectory dir;
    const results::DirectoryKind directory =
        settings.aggregate ? settings.aggregate->directory : KindInfo(settings.kind).directory;
    if (!results::ReadResultDirectory(settings.HourlyPath(year), directory, dir, error))
        return false;
    out.year = year;
    out.file = dir.header;
    out.count = dir.count;
    out.fileStart = OleDateTime(dir.header.startYear, dir.header.startMonth, dir.header.startDay);
    out.fileEnd = OleDateTime(dir.header.endYear, dir.header.endMonth, dir.header.endDay);
    // The dates are taken from the file as plain numbers and must form real calendar dates before
    // they can limit the date boxes.
    if (!out.fileStart.IsValid() || !out.fileEnd.IsValid()) {
        error = "The date header of " + settings.HourlyPath(year) + " holds no valid dates.";
        return false;
    }
    return true;
}

bool SetShifterType(ElementKind& kind, int type, Prompt& prompt) {
    if (type == 1) kind = ElementKind::Shifter;
    else if (type == 2) kind = ElementKind::DCLine;
    else {
        prompt.MessageBox("Error Occured. Wrong Type for Plotting.");
        return false;
    }
    return true;
}

// Any kind other than DCLine gives "Shifter", so this is meaningful only for the two kinds
// SetShifterType assigns.
std::string ShifterKindName(ElementKind kind) { return kind == ElementKind::DCLine ? "DCLine" : "Shifter"; }

}  // namespace tq::app
