/*
 * Turns the binary generator result files into CSV text and chart data. GeneratorFile is opened
 * with the variable list of the run and then reads one hour record at a time; that list fixes both
 * the record size and the place of a value within it. The matching functions give each directory
 * unit an index into the caller's rows, or -1, and the several-variable export and the curve
 * reader pass over the -1 units. Curve cells go on to the chart request in the layout in which
 * they were read. The export functions work on values already in memory and return whole texts
 * with CR LF line ends.
 */
#include "app/core/results/GeneratorAccess.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/MonteCarloStatistics.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicStatistics.h"
#include "app/core/shell/Registry.h"
#include "common/TextCase.h"

namespace tq::app {

// The variable list must come from the run that wrote the file, since its K sets every record
// offset and size used later. It is stored before the file is opened, so a failed open still
// replaces the old list.
bool GeneratorFile::Open(const std::string& path, const ExpandedVariables& vars, std::string& error) {
    m_vars = vars;
    return m_file.OpenLayout(path, results::DirectoryKind::Generator, error);
}

// Record numbers start at 0, and record 0 follows the directory directly. With 3 units and K = 2 a
// record is 7 floats or 28 bytes, so record 2 starts at 28 + 78 + 56 = 162.
bool GeneratorFile::ReadRecord(std::int64_t record, float& price, std::vector<float>& values,
                               std::string& error) const {
    const std::int64_t n = Count();
    // The extra float is the reference price that leads the record.
    std::vector<float> all(static_cast<std::size_t>(n * m_vars.values + 1));
    // The read goes into a local buffer, so price and values keep their old contents when it
    // fails.
    if (!m_file.ReadBytes(GeneratorRecordOffset(n, m_vars.values, record), all.data(), all.size() * 4, error))
        return false;
    price = all[0];
    values.assign(all.begin() + 1, all.end());
    return true;
}

// Combines a 0-based unit with a 1-based position, hence the - 1: with K = 4, unit 2 and position
// 3 the index is 2 * 4 + 3 - 1 = 10.
float GeneratorFile::Value(const std::vector<float>& values, std::int64_t unit, int x) const {
    const int p = m_vars.Position(x);
    // Position gives -1 for a variable the run did not record; this must be tested before p goes
    // into the index.
    if (p < 1) return 0.0f;
    const std::size_t at = static_cast<std::size_t>(unit * m_vars.values + p - 1);
    return at < values.size() ? values[at] : 0.0f;
}

// The summary holds 12 floats (48 bytes) per unit and trial, of which the first is wanted, so
// there is one 4-byte read per unit. With 10 units, trial 2 and the third unit, the offset is 28 +
// 260 + 480 + 96 = 864. Trials count from 1.
bool ReadAverageLmps(const std::string& path, int trial, std::vector<float>& out, std::string& error) {
    ResultFileAccess file;
    if (!file.OpenLayout(path, results::DirectoryKind::Generator, error)) return false;
    const std::int64_t n = file.Count();
    // Sized only after the open succeeds. If a later read fails, out holds the units read so far
    // and 0 for the others.
    out.assign(static_cast<std::size_t>(n), 0.0f);
    for (std::int64_t g = 0; g < n; ++g)
        if (!file.ReadBytes(GeneratorSummaryOffset(n, trial, g + 1), &out[static_cast<std::size_t>(g)], 4, error))
            return false;
    return true;
}

// Builds one text key per row and per unit with the same lambda, so both sides are compared by the
// same rule. Several units may get the same row. nameOnly has no effect when savedKeys is set.
std::vector<int> MatchGeneratorRows(const std::vector<results::GeneratorDirectoryEntry>& units,
                                    const std::vector<GeneratorRowKey>& rows, bool savedKeys, bool nameOnly) {
    auto unitKey = [&](const std::string& name, long bus, const std::string& id) {
        if (savedKeys) return std::to_string(bus);
        std::string k = ToUpperAscii(name);
        // The separator character keeps the joined parts apart; without it ID "1" with bus 23 and
        // ID "12" with bus 3 would give the same key.
        if (!nameOnly) k += "\x1f" + ToUpperAscii(id) + "\x1f" + std::to_string(bus);
        return k;
    };
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const GeneratorRowKey& row = rows[r];
        // emplace leaves an existing entry alone, which is what makes the first of several equal
        // rows win; assigning through [] would make it the last.
        rowOf.emplace(unitKey(row.unitName, savedKeys ? row.key : row.busId, row.unitId), static_cast<int>(r));
    }
    std::vector<int> match;
    match.reserve(units.size());
    for (const auto& u : units) {
        // keyOrBus holds the generator key or the bus number depending on the run, so savedKeys
        // must agree with the file that was opened.
        const auto it = rowOf.find(unitKey(u.name, u.keyOrBus, u.id));
        match.push_back(it == rowOf.end() ? -1 : it->second);
    }
    return match;
}

std::string GeneratorExportValue(float value) {
    // Tiny remainders of either sign become a plain "0", for example -0.00000005. A NaN fails this
    // test and goes on to SingleText.
    if (std::fabs(value) < 1e-7f) return "0";
    return mc::SingleText(value);
}

std::string FileNameText(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || static_cast<unsigned char>(c) < 32)
            c = '_';
    return s;
}

std::string AggregatePerTrialFileName(const std::string& kindName, const std::string& caption,
                                      const std::string& autoOutputPath) {
    std::string namePart;
    if (!autoOutputPath.empty()) {
        const auto slash = autoOutputPath.find_last_of("/\\");
        namePart = slash == std::string::npos ? autoOutputPath : autoOutputPath.substr(slash + 1);
        // Removes a three-letter extension with its dot: "run1.csv" gives "run1". A name of four
        // characters or fewer leaves an empty part, and the file name then ends in "_.csv".
        namePart = namePart.size() > 4 ? namePart.substr(0, namePart.size() - 4) : std::string();
    }
    const auto paren = caption.find('(');
    return kindName + "_MC_All_" + FileNameText(caption.substr(0, paren)) + "_" + FileNameText(namePart) + ".csv";
}

std::string PerTrialFileName(const std::string& kind, const std::string& caption) {
    // The space before the parenthesis stays in the name: "LMP ($/MWh)" with kind "Generator"
    // gives "Generator_MC_All_LMP .csv". With no parenthesis, find returns npos and substr takes
    // the whole caption.
    const auto paren = caption.find('(');
    return kind + "_MC_All_" + FileNameText(caption.substr(0, paren)) + ".csv";
}

// Both layouts read the same hour-by-row array through one lambda; only the loop nesting differs.
// Cells beyond the end of values are written as "0".
std::string GeneratorHourlyText(const std::string& caption, int year, const OleDateTime& start,
                                const OleDateTime& end, const std::vector<GeneratorExportRow>& rows,
                                const std::vector<float>& values, long hours, bool generatorsAsColumns,
                                const TimeOfUse& timeOfUse) {
    const std::size_t n = rows.size();
    auto value = [&](long l, std::size_t r) {
        const std::size_t at = static_cast<std::size_t>(l) * n + r;
        return GeneratorExportValue(at < values.size() ? values[at] : 0.0f);
    };
    std::string out = "Generator Hourly '" + caption + "' Data for Year " + std::to_string(year) + "\r\n\r\n" +
                      "(From the first hour of " + FormatDateMDY(start) + " to the last hour of " +
                      FormatDateMDY(end) + ". Column identifier -- Generator Name)\r\n\r\n";
    if (generatorsAsColumns) {
        out += "Date, Hour, TOU";
        for (const auto& r : rows) out += "," + CsvField(r.unitName);
        out += "\r\n";
        for (long l = 0; l < hours; ++l) {
            // This one label has to fill the three leading columns, date, hour and TOU, as nothing
            // else is written before the values. Hours passed to it count from 1.
            out += timeOfUse.GetHourLabel(start, l + 1, "Integer");
            for (std::size_t r = 0; r < n; ++r) out += "," + value(l, r);
            out += "\r\n";
        }
    } else {
        out += "GenName, BusID";
        for (long l = 0; l < hours; ++l) out += "," + GetDateHourLabel(start, l + 1);
        out += "\r\n";
        for (std::size_t r = 0; r < n; ++r) {
            out += CsvField(rows[r].unitName) + "," + std::to_string(rows[r].busId);
            for (long l = 0; l < hours; ++l) out += "," + value(l, r);
            out += "\r\n";
        }
    }
    return out;
}

// Handles one hour at a time: for each row it gathers that row's values over the trials and
// reduces them to statistics. The per-trial text is a second pass over the same values and stays
// empty unless asked for.
AllTrialsTexts AllTrialsHourlyTexts(const std::string& kindName, const std::string& caption, int year, const OleDateTime& start,
                                       const OleDateTime& end, const std::vector<std::string>& rowNames,
                                       const std::vector<float>& values, long hours, int trials, bool withPerTrial,
                                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
    // A negative trial count is taken as 0, since the conversion to size_t would otherwise make it
    // huge.
    const std::size_t g = rowNames.size(), r = static_cast<std::size_t>(std::max(trials, 0));
    auto at = [&](long l, std::size_t t, std::size_t row) {
        // Rows vary fastest, then trials, then hours: with 3 trials and 2 rows, hour 1, trial 2,
        // row 1 (all 0-based) is at (1 * 3 + 2) * 2 + 1 = 11.
        const std::size_t i = (static_cast<std::size_t>(l) * r + t) * g + row;
        return i < values.size() ? values[i] : 0.0f;
    };
    AllTrialsTexts out;
    std::string& s = out.statistics;
    s = kindName + " Hourly '" + caption + "' Statistics for Year " + std::to_string(year) + "\r\n\r\n" +
        "(From the first hour of " + FormatDateMDY(start) + " to the last hour of " + FormatDateMDY(end) +
        ". Column identifier -- Upper 'Statistic Name' -- Lower '" + kindName + "Name')\r\n\r\n ";
    const std::vector<std::string> names = InitStatisticNames();
    // The statistic names repeat for every row, and the next line repeats each row name once per
    // statistic, so the two heading lines stay aligned with the cells below. A statistic added to
    // the names must also be written by AppendStatisticCells.
    for (std::size_t row = 0; row < g; ++row)
        for (const auto& n : names) s += "," + n;
    s += "\r\nHour";
    for (const auto& name : rowNames)
        for (std::size_t k = 0; k < names.size(); ++k) s += "," + CsvField(name);
    s += "\r\n";
    std::vector<float> column(r), scratch;
    ColumnStatistics columnStats;
    // An estimate of about 8 characters per cell to save reallocations; longer text still fits,
    // because the string grows.
    s.reserve(s.size() + static_cast<std::size_t>(hours) * (8 + g * kStatisticCount * 8));
    for (long l = 0; l < hours; ++l) {
        s += std::to_string(l + 1);
        for (std::size_t row = 0; row < g; ++row) {
            // A row's trials are g elements apart in values, so they are copied together here. All
            // r entries are rewritten before each call, which lets the buffer be shared by all
            // rows and hours.
            for (std::size_t t = 0; t < r; ++t) column[t] = at(l, t, row);
            ComputeColumnStatisticsFound(column.data(), column.size(), columnStats, scratch);
            AppendStatisticCells(s, columnStats, mc::SingleText);
        }
        s += "\r\n";
        // Counts the statistics pass only; the per-trial pass below reports nothing.
        if (progress) progress(l + 1, hours);
    }
    if (withPerTrial) {
        std::string& p = out.perTrial;
        // Every line of this text ends in a comma, headings and data alike, so all have the same
        // number of cells. Within a row the trials run side by side as T1, T2 and so on.
        p = "Name,";
        for (const auto& name : rowNames)
            for (std::size_t t = 0; t < r; ++t) p += CsvField(name) + ",";
        p += "\r\nTrial,";
        for (std::size_t row = 0; row < g; ++row)
            for (std::size_t t = 0; t < r; ++t) p += "T" + std::to_string(t + 1) + ",";
        p += "\r\n";
        for (long l = 0; l < hours; ++l) {
            p += std::to_string(l + 1) + ",";
            for (std::size_t row = 0; row < g; ++row)
                for (std::size_t t = 0; t < r; ++t) p += mc::SingleText(at(l, t, row)) + ",";
            // Values here go through SingleText directly, so the cut to "0" below 1E-7 of the
            // one-trial export does not apply.
            p += "\r\n";
        }
    }
    return out;
}

// Element i belongs to flag i + 1, so the order must follow the flag numbers. The first 21 also
// serve directly as labels of expanded variables 1 to 21. The list is built once, on the first
// call, and the returned reference stays valid.
const std::vector<std::string>& GeneratorCaptions() {
    static const std::vector<std::string> captions = {"LMP ($/MWh)",
                                                      "LMP - Congestion ($/MWh)",
                                                      "LMP - Loss ($/MWh)",
                                                      "Capacity (MW)",
                                                      "Generation (MWh)",
                                                      "Total Cost ($)",
                                                      "Revenue ($)",
                                                      "Net Revenue ($)",
                                                      "Maintenance/Hydro Reused Energy (MWh)",
                                                      "Forced Outage/Hydro Bank Energy (MWh)",
                                                      "Commitment",
                                                      "Full Load Average Cost ($/MWh)",
                                                      "Reserve (MW) / ES Inflow",
                                                      "Fuel Cost ($) /ES Storage",
                                                      "Markup Ratio / Spillage / Storage",
                                                      "Delivery Factor",
                                                      "Pri. Fuel Consmpt./ PHEV Unserved",
                                                      "Sec. Fuel Consmpt. / Pumping Cost",
                                                      "Primary Fuel Generation",
                                                      "Sec. Fuel Gen. / Pumping Price",
                                                      "Marginal Unit",
                                                      "Emission Amount",
                                                      "Emsision Cost",
                                                      "Ancillary Service Served Amount",
                                                      "Ancillary Service Price",
                                                      "Ancillary Service Revenue"};
    return captions;
}

// Finds the flag whose range of expanded numbers contains x and uses the distance from its start
// as the type index. If flag 23 covers 24 and 25, x = 25 gives index 1, the second emission name
// with " Cost". An x outside all ranges gives an empty label, and a missing type name leaves just
// the rest of the label.
std::string GeneratorVariableLabel(const ExpandedVariables& vars, int x, const std::vector<std::string>& emissionNames) {
    const auto& captions = GeneratorCaptions();
    if (x >= 1 && x <= vars.baseVars) return captions[static_cast<std::size_t>(x - 1)];
    for (int f = vars.baseVars + 1; f <= vars.flagCount; ++f) {
        const int first = vars.FirstOfFlag(f), width = vars.WidthOfFlag(f);
        // A flag of width 0, as the emission flags have when the model is off, can match no x and
        // is passed over.
        if (x < first || x >= first + width) continue;
        const auto i = static_cast<std::size_t>(x - first);
        // The two flags after the base variables are emission amount and cost; the remaining ones
        // are per ancillary service.
        if (f <= vars.baseVars + 2)
            return (i < emissionNames.size() ? emissionNames[i] : std::string()) +
                   (f == vars.baseVars + 1 ? " Amt" : " Cost");
        return (i < vars.asTypeNames.size() ? vars.asTypeNames[i] : std::string()) + " " +
               captions[static_cast<std::size_t>(f - 1)];
    }
    return {};
}

// The slots are expanded variable numbers and the labels must be in the same order, one per slot,
// because the heading comes from one list and the cells from the other.
std::string GeneratorVariablesText(const ExpandedVariables& vars, const std::vector<int>& slots,
                                   const std::vector<std::string>& labels, const std::vector<int>& match,
                                   const std::vector<GeneratorListRow>& rows,
                                   const std::vector<std::vector<float>>& hourValues, const OleDateTime& start,
                                   const TimeOfUse& timeOfUse) {
    const int asRevenueFlag = vars.flagCount;  // "Ancillary Service Revenue"
    const int firstAsRevenue = vars.FirstOfFlag(asRevenueFlag);
    std::vector<int> asRevenue;
    bool revenue = false;
    for (int x : slots) {
        if (x == 7) revenue = true;
        // The last flag covers one number per ancillary service, so the revenue slots are those
        // within asTypes of its first number.
        if (vars.asTypes > 0 && x >= firstAsRevenue && x < firstAsRevenue + vars.asTypes) asRevenue.push_back(x);
    }
    // The total adds up the chosen slots only, not every service type the run has.
    const bool total = revenue && !asRevenue.empty();
    std::string out = "Date, Hour, TOU, UnitName, BusID, UnitID";
    for (const auto& l : labels) out += "," + l;
    if (total) out += ", Total Revenue($)";
    out += "\r\n";
    for (std::size_t l = 0; l < hourValues.size(); ++l) {
        const std::string label = timeOfUse.GetHourLabel(start, static_cast<long>(l + 1), "Integer");
        const std::vector<float>& values = hourValues[l];
        auto value = [&](std::size_t u, int x) {
            const int p = vars.Position(x);
            // For an unrecorded variable p - 1 wraps to a huge index; the p < 1 test below comes
            // first, so it is not used.
            const std::size_t at = u * static_cast<std::size_t>(vars.values) + static_cast<std::size_t>(p - 1);
            return p < 1 || at >= values.size() ? 0.0f : values[at];
        };
        for (std::size_t u = 0; u < match.size(); ++u) {
            if (match[u] < 0 || static_cast<std::size_t>(match[u]) >= rows.size()) continue;
            const GeneratorListRow& row = rows[static_cast<std::size_t>(match[u])];
            out += label + "," + CsvField(row.unitName) + "," + std::to_string(row.busId) + "," + CsvField(row.unitId);
            for (int x : slots) out += "," + GeneratorExportValue(value(u, x));
            if (total) {
                // Added from the unrounded values, not from the printed cells: a revenue of 100
                // with service revenues of 5 and 2.5 gives 107.5.
                float sum = value(u, 7);
                for (int x : asRevenue) sum += value(u, x);
                out += "," + GeneratorExportValue(sum);
            }
            out += "\r\n";
        }
    }
    return out;
}

// The first test that applies decides the message, so the order is part of the behaviour: three
// variables with two rows and all trials chosen reports the single-generator rule, not the Monte
// Carlo one.
std::string GeneratorPlotRefusal(int marked, bool startAfterEnd, int variables, int selectedRows, bool allTrials) {
    if (marked == 0) return "Please select generators to plot!";
    if (startAfterEnd) return "Plot Start Date cannot be later than the Plot End Data";
    if (variables == 0) return "No variable is selected.";
    if (variables >= 7) return "Only up to 6 veriables can be plotted.";
    if (variables >= 2 && selectedRows >= 2) return "Only one generator can be selected with plotting multiple variables.";
    if (allTrials) return "Cannot plot hourly Monte Carlo simulation variables!";
    return {};
}

// Unlike MatchGeneratorRows, the name match leaves out bus and unit ID, so units of equal name
// share one place. Of equal plotted rows the first is kept.
std::vector<int> MatchPlottedUnits(const std::vector<results::GeneratorDirectoryEntry>& units,
                                   const std::vector<std::string>& names, const std::vector<long>& keys,
                                   bool savedKeys) {
    std::unordered_map<std::string, int> placeOf;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A row without an entry in keys is looked up as key 0.
        const std::string k = savedKeys ? std::to_string(i < keys.size() ? keys[i] : 0) : ToUpperAscii(names[i]);
        placeOf.emplace(k, static_cast<int>(i));
    }
    std::vector<int> match;
    for (const auto& u : units) {
        const auto it = placeOf.find(savedKeys ? std::to_string(u.keyOrBus) : ToUpperAscii(u.name));
        match.push_back(it == placeOf.end() ? -1 : it->second);
    }
    return match;
}

// Each hour reads the full record of all units and keeps only the matched cells, so memory does
// not grow with N x K per hour. On failure the arrays hold the hours read so far and zeros after
// them.
bool ReadGeneratorCurves(const GeneratorFile& file, const std::vector<int>& match, int plotted,
                         const std::vector<int>& slots, std::int64_t first, long hours, std::vector<float>& reference,
                         std::vector<float>& cells, std::string& error,
                         const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const bool one = slots.size() == 1;
    // Width of a cell row: the plotted units for one variable, else the variables, in which case
    // plotted is not used. With 3 plotted units, hour 2 of unit 1 is cell 2 * 3 + 1 = 7.
    const std::size_t c = one ? static_cast<std::size_t>(plotted) : slots.size();
    reference.assign(static_cast<std::size_t>(hours), 0.0f);
    cells.assign(static_cast<std::size_t>(hours) * c, 0.0f);
    float price = 0;
    std::vector<float> values;
    for (long l = 0; l < hours; ++l) {
        if (!file.ReadRecord(first + l, price, values, error)) return false;
        reference[static_cast<std::size_t>(l)] = price;
        float* row = cells.data() + static_cast<std::size_t>(l) * c;
        for (std::size_t u = 0; u < match.size(); ++u) {
            const int p = match[u];
            if (p < 0) continue;
            if (one) {
                if (static_cast<std::size_t>(p) < c) row[p] = RoundedValue(file.Value(values, static_cast<std::int64_t>(u), slots[0]), 2);
            } else {
                // Every matched unit writes the same cells here, so several variables need a match
                // list with just one plotted unit; with more, the last in directory order would
                // remain.
                for (std::size_t i = 0; i < c; ++i)
                    row[i] = RoundedValue(file.Value(values, static_cast<std::int64_t>(u), slots[i]), 2);
            }
        }
        if (progress) progress(l + 1, hours);
    }
    return true;
}

// Lets the aggregate version build the curves and then adds what is special to generators. Cells
// must be in the one-slot layout of ReadGeneratorCurves, one column per name.
PlotRequest GeneratorOneVariableRequest(const std::string& caption, int variable, int aggregation,
                                        const std::vector<std::string>& names, const std::vector<float>& cells,
                                        const std::vector<float>& reference, bool decoupleLmp, long hours,
                                        const std::string& dateStart, const std::string& dateEnd, bool duration) {
    PlotRequest r = AggregateOneVariableRequest("Unit", caption, aggregation, names, cells, hours, dateStart, dateEnd,
                                                duration);
    // Splitting the price makes sense for a single unaggregated LMP curve only; in other cases
    // decoupleLmp is ignored.
    if (aggregation == 0 && decoupleLmp && names.size() == 1 && variable == 1) {
        std::vector<float> congestion(static_cast<std::size_t>(hours));
        for (std::size_t l = 0; l < congestion.size(); ++l)
            congestion[l] = r.curves[0][l] - (l < reference.size() ? reference[l] : 0.0f);
        std::vector<float> ref(reference.begin(), reference.begin() + std::min<std::size_t>(reference.size(), congestion.size()));
        // Cut or padded with zeros to the number of hours, so that the added curves have equal
        // length. Curves and names are then appended in the same order, which keeps them paired.
        ref.resize(congestion.size(), 0.0f);
        r.curves.push_back(ref);
        r.curves.push_back(congestion);
        r.names.push_back("Reference");
        r.names.push_back("Congest Cost");
    }
    r.histogram = variable >= 9 && variable <= 11;
    return r;
}

}  // namespace tq::app
