/*
 * Values CRRs from stored hourly prices and writes valuation, congestion cost and MW allocation
 * reports as comma-separated text. ReadCrrSelection turns list entries and database definitions
 * into a CrrSelection whose source and sink elements carry weights. CrrPrices then loads one value
 * per report hour for the buses, areas and zones, and stores in each element the index of its
 * series, so prices must be read or bound before anything is valued. ComputeOptionHours must
 * follow the prices and come before WriteCrrValuation if options are to lose their unfavourable
 * hours. The writers walk each CRR day by day and share an hour index that is 1 at the first hour
 * of the report start date.
 */
#include "app/core/reports/CrrValuation.h"

#include <cfenv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "common/OpenForReading.h"
#include "common/results/ResultFileReader.h"
#include "common/CalendarDate.h"
#include "common/TextCase.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Linear counts days, so rounding the difference absorbs any small fraction left by the date
// arithmetic. The result excludes the last day: January 1 to January 31 gives 30, and callers that
// need the inclusive count add 1.
int DaysBetween(const OleDateTime& from, const OleDateTime& to) {
    return static_cast<int>(std::lround(to.Linear() - from.Linear()));
}

// Parses one date of a list entry and throws a message naming the CRR and the field when the text
// is no date, so a bad entry stops the whole run instead of being skipped.
OleDateTime EntryDate(const CrrListEntry& e, const std::string& text, const char* what) {
    const OleDateTime d = ParseDateText(text);
    if (!d.IsValid())
        throw std::runtime_error("Type mismatch (CRR ID_" + std::to_string(e.id) + " , Name_" + e.name + ": the " +
                                 what + " \"" + text + "\" is not a date.)");
    // Rebuilding the date from its parts drops any time of day, which would otherwise disturb the
    // comparisons with the report dates and the day counts.
    return OleDateTime(d.GetYear(), d.GetMonth(), d.GetDay());
}

bool IsMonthStart(const OleDateTime& d) { return d.GetDay() == 1; }
// Asking whether tomorrow is the 1st covers every month length, February 29 included, without a
// table.
bool IsMonthEnd(const OleDateTime& d) { return d.AddDays(1).GetDay() == 1; }
// Months 1, 4, 7 and 10 leave remainder 0 after subtracting 1, so only those can start a quarter.
bool IsQuarterStart(const OleDateTime& d) { return d.GetDay() == 1 && (d.GetMonth() - 1) % 3 == 0; }
bool IsQuarterEnd(const OleDateTime& d) { return IsQuarterStart(d.AddDays(1)); }
bool IsYearStart(const OleDateTime& d) { return d.GetDay() == 1 && d.GetMonth() == 1; }
bool IsYearEnd(const OleDateTime& d) { return d.GetDay() == 31 && d.GetMonth() == 12; }

// Reads the definition of one source or sink into `defs` when new; false
// when it has no element rows.
bool ReadDefinition(db::Connection& db, const char* table, const char* key, std::int32_t id,
                    std::vector<CrrDefinition>& defs) {
    // Several CRRs may name the same source or sink; its rows are read once and shared. An ID
    // without rows is never stored, so it is queried and reported again for the next CRR that uses
    // it.
    for (const auto& d : defs)
        if (d.id == id) return true;
    // Table and column names cannot be bound as parameters, so they are joined into the text and
    // must be literals from the caller; only the ID is bound. The rowid order fixes the order in
    // which single-precision weights are summed.
    db::Statement st = db.Prepare(std::string("SELECT ElementID, ElementType, Weight FROM ") + table + " WHERE " +
                                  key + " = ? ORDER BY rowid");
    st.BindInt64(1, id);
    CrrDefinition def;
    def.id = id;
    while (st.Step()) {
        CrrElement e;
        e.id = st.GetInt(0);
        e.type = st.GetInt(1);
        // Weights are narrowed before they are summed, so weightSum is the sum of exactly the
        // values that later multiply the prices.
        e.weight = static_cast<float>(st.GetDouble(2));
        def.weightSum += e.weight;
        def.elements.push_back(e);
    }
    // Nothing is stored for an empty definition. CrrSelection::Source and Sink then return null
    // for the ID, and the valuation loops pass over it.
    if (def.elements.empty()) return false;
    defs.push_back(std::move(def));
    return true;
}

std::string G(float v) { return GeneralSingle(v); }

}  // namespace

// Codes are the 1-based place in this list: "All" is 1 and "PeakWE" is 5. The match is exact,
// including case and spaces; other text gives 0, for which Computed selects no price group.
int CrrPatternCode(const std::string& text) {
    static const char* const names[] = {"All", "Onpeak", "Offpeak", "PeakWD", "PeakWE"};
    for (int i = 0; i < 5; ++i)
        if (text == names[i]) return i + 1;
    return 0;
}

// Only code 2 changes the valuation, through the option hours; code 0 for unknown text is
// therefore valued like an obligation.
int CrrHedgeCode(const std::string& text) { return text == "Obligation" ? 1 : text == "Option" ? 2 : 0; }

// Rounds to the nearest whole number with ties to the even one, so 2.5 becomes 2 and 3.5 becomes
// 4. The rounding mode is set explicitly because nearbyint follows whatever mode the thread has.
double WholeMegawatts(double mw) {
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(mw);
    // The mode belongs to the whole thread, so the caller's setting must be put back before
    // returning.
    std::fesetround(previous);
    return r;
}

// Converts the MW text in three steps: the trimmed text must be a number in full, it is rounded by
// WholeMegawatts, and the result must fit 16 bits. Either failure throws.
std::int32_t CrrMegawatts(const std::string& text) {
    const std::string t(TrimWhitespace(text));
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(t, &used);
    } catch (const std::exception&) {
        // stod throws for text without a number and for one out of range; both are folded into the
        // same type mismatch below.
        used = 0;
    }
    // Comparing the consumed length with the full length rejects trailing text: "12MW" stops after
    // 2 of 4 characters.
    if (used == 0 || used != t.size())
        throw std::runtime_error("Type mismatch (the MW \"" + text + "\" is not a number.)");
    const double r = WholeMegawatts(v);
    // The range is tested after rounding, so 32767.4 passes as 32767 while 32767.5 rounds to 32768
    // and is refused. The negated form also catches a NaN, for which both comparisons are false.
    if (!(r >= -32768.0 && r <= 32767.0))
        throw std::runtime_error("Overflow (the MW \"" + text + "\" does not fit a 16-bit integer.)");
    return static_cast<std::int32_t>(r);
}

// Returns a pointer into sourceDefs, or null when the ID has no stored definition. The pointer
// holds only as long as that vector is not changed, so look definitions up after the selection is
// complete.
const CrrDefinition* CrrSelection::Source(std::int32_t id) const {
    for (const auto& d : sourceDefs)
        if (d.id == id) return &d;
    return nullptr;
}

// Same contract as Source, over the separate list of sinks; a source and a sink may share an ID
// without clashing.
const CrrDefinition* CrrSelection::Sink(std::int32_t id) const {
    for (const auto& d : sinkDefs)
        if (d.id == id) return &d;
    return nullptr;
}

// Builds the selection in the order of the entries: dates, MW and codes from the entry, then its
// sources and sinks with their weights, then the element definitions these refer to. Missing
// definitions are only noted, whereas a bad date or MW throws and a second sink under
// "OptimizeCRR" ends the read with a refusal.
CrrSelection ReadCrrSelection(db::Connection& db, const std::vector<CrrListEntry>& entries, const std::string& kind,
                              bool applyReportDates, const OleDateTime& reportStart, const OleDateTime& reportEnd,
                              const std::function<void(const std::string&)>& logLine) {
    CrrSelection sel;
    // Each note goes both into the returned log and, when a callback is given, straight to the
    // caller while reading goes on.
    const auto note = [&](const std::string& line) {
        sel.log.push_back(line);
        if (logLine) logLine(line);
    };
    std::map<std::int32_t, std::string> sourceNames, sinkNames;
    // Names trimmed; the first row of an ID names it.
    for (db::Statement st = db.Prepare("SELECT ID, Name FROM FTR_Source ORDER BY Name"); st.Step();)
        sourceNames.emplace(st.GetInt(0), std::string(TrimWhitespace(st.GetText(1))));
    for (db::Statement st = db.Prepare("SELECT ID, Name FROM FTR_Sink ORDER BY Name"); st.Step();)
        sinkNames.emplace(st.GetInt(0), std::string(TrimWhitespace(st.GetText(1))));
    for (const CrrListEntry& e : entries) {
        SelectedCrr c;
        c.id = e.id;
        c.name = e.name;
        // With applyReportDates the CRR takes the report's own dates, and the entry's date texts
        // are not even parsed.
        c.start = applyReportDates ? reportStart : EntryDate(e, e.startDate, "start date");
        c.end = applyReportDates ? reportEnd : EntryDate(e, e.endDate, "end date");
        c.mw = CrrMegawatts(e.mw);
        c.pattern = CrrPatternCode(e.pattern);
        c.hedge = CrrHedgeCode(e.hedge);
        // One option among the CRRs is enough to set the flag for the whole selection.
        if (c.hedge == 2) sel.hasOption = true;
        const std::string who = "CRR ID_" + std::to_string(c.id) + " , Name_" + c.name + ": ";
        // Reads the rows of one side and sums their weights into `sum`, the divisor that later
        // turns the weighted total of the side into an average. The statement is prepared afresh
        // for each side because type and ID differ.
        auto sides = [&](const char* type, std::vector<CrrSide>& out, float& sum,
                         const std::map<std::int32_t, std::string>& names) {
            db::Statement st = db.Prepare(
                "SELECT ElementID, ElementWeight FROM FTR_Element WHERE ElementType = ? AND FTRID = ? ORDER BY rowid");
            st.BindText(1, type);
            st.BindInt64(2, c.id);
            while (st.Step()) {
                CrrSide s;
                s.id = st.GetInt(0);
                const auto n = names.find(s.id);
                // An ID without a name row gets an empty name and stays in the selection; only the
                // external price lookup and the node output use the name.
                s.name = n == names.end() ? "" : n->second;
                s.weight = static_cast<float>(st.GetDouble(1));
                sum += s.weight;
                out.push_back(s);
            }
        };
        sides("Source", c.sources, c.sourceWeightSum, sourceNames);
        if (c.sources.empty()) note(who + "No source definition.");
        for (const CrrSide& s : c.sources)
            if (!ReadDefinition(db, "FTR_Source_Element", "SourceID", s.id, sel.sourceDefs))
                note("Source ID_" + std::to_string(s.id) + ": No element definition.");
        sides("Sink", c.sinks, c.sinkWeightSum, sinkNames);
        // The test comes before the sink definitions are read and before the CRR is stored, so a
        // refused selection holds only the CRRs ahead of the offending one. Callers must look at
        // `refusal` before using the result.
        if (kind == "OptimizeCRR" && c.sinks.size() > 1) {
            sel.refusal = "For optimization, only one sink is allowed for each CRR.\r\nThe CRR '" + c.name +
                          "' includes more than one sink.";
            return sel;
        }
        if (c.sinks.empty()) note(who + "No sink definition.");
        for (const CrrSide& s : c.sinks)
            if (!ReadDefinition(db, "FTR_Sink_Element", "SinkID", s.id, sel.sinkDefs))
                note("Sink ID_" + std::to_string(s.id) + ": No element definition.");
        sel.crrs.push_back(std::move(c));
    }
    return sel;
}

// Runs the checks from general to specific and stops at the first failure: a selection must exist,
// the report dates must be in order, each CRR must lie inside them, and then the period's own
// boundaries must hold. Unreadable entry dates throw from EntryDate rather than being returned as
// a refusal.
CrrDateCheck CheckCrrReportDates(const std::vector<CrrListEntry>& entries, const OleDateTime& start,
                                 const OleDateTime& end, CrrPeriod period,
                                 const std::function<bool()>& coverageAnswer) {
    CrrDateCheck r;
    using Focus = CrrDateCheck::Focus;
    // Fills the shared result and returns it, so a check can refuse and leave in one statement.
    // `focus` tells the caller which control the message concerns.
    auto refuse = [&](const std::string& m, Focus focus = Focus::None, bool error = false) {
        r.ok = false;
        r.message = m;
        r.focus = focus;
        r.error = error;
        return r;
    };
    // A period check refuses the report dates or a CRR.
    auto refuseDates = [&](const std::string& m) { return refuse(m, Focus::ReportStart, true); };
    auto refuseCrr = [&](const std::string& m) { return refuse(m, Focus::SelectedList, true); };
    if (entries.empty()) return refuse("Please select the CRR for export results.");
    if (start > end) return refuse("Report Start Date cannot be later than Report End Date.", Focus::ReportStart);
    std::vector<std::pair<OleDateTime, OleDateTime>> dates;
    // Collected over all entries before acting, so the user is asked about coverage once, not once
    // per CRR.
    bool outside = false;
    for (const auto& e : entries) {
        dates.emplace_back(EntryDate(e, e.startDate, "start date"), EntryDate(e, e.endDate, "end date"));
        // Both ends are tested against both limits, so a CRR that surrounds the report period
        // counts as outside just like one that misses it.
        for (const OleDateTime& d : {dates.back().first, dates.back().second})
            if (d < start || d > end) outside = true;
    }
    if (outside) {
        // A yes means the CRRs are to take the report dates, which ReadCrrSelection applies
        // through its parameter of the same name. The check ends here, before the period rules.
        if (coverageAnswer && coverageAnswer()) {
            r.applyReportDates = true;
            return r;
        }
        // A no, or no callback at all, refuses with an empty message: the user has already seen
        // the question, so only the focus moves.
        return refuse("", Focus::ReportStart);
    }
    const std::string offenders = "The following selected CRRs cannot meet the request:\r\n";
    // Period reports are written only on the last day of a calendar period, so both the report and
    // the CRRs have to begin and end on its boundaries. The report dates are tested first, then
    // the CRRs in list order, and only the first offender is named.
    if (period == CrrPeriod::Monthly) {
        if (!IsMonthStart(start) || !IsMonthEnd(end))
            return refuseDates("Monthly report requires that \r\nreport start date begins with first day of the month and "
                          "\r\nreport end date ends by last day of the month.");
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!IsMonthStart(dates[i].first) || !IsMonthEnd(dates[i].second))
                return refuseCrr("Monthly report requests that the selected CRRs must \r\nstart with first day of any "
                              "month and end with the last day of any month.\r\n" +
                              offenders + std::to_string(entries[i].id));
    } else if (period == CrrPeriod::Quarterly) {
        const std::string days =
            "start with January 1st or April 1st or July 1st or October 1st, and \r\nreport end date ends by March "
            "31th or June 30th or September 30th or December 31th.";
        if (!IsQuarterStart(start) || !IsQuarterEnd(end))
            return refuseDates("Quarterly report requires that \r\nreport start date begins with January 1st or April 1st "
                          "or July 1st or October 1st, and \r\nreport end date ends by March 31th or June 30th or "
                          "September 30th or December 31th.");
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!IsQuarterStart(dates[i].first) || !IsQuarterEnd(dates[i].second))
                return refuseCrr("Quarterly report requests that the selected CRRs must \r\n" + days + "\r\n" +
                              offenders + std::to_string(entries[i].id));
    } else if (period == CrrPeriod::Yearly) {
        if (!IsYearStart(start) || !IsYearEnd(end))
            return refuseDates("Yearly report requires that \r\nreport start date begins with January 1st \r\nreport end "
                          "date ends by December 31th.");
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!IsYearStart(dates[i].first) || !IsYearEnd(dates[i].second))
                return refuseCrr("Yearly report requests that the selected CRRs must \r\nstart with January 1st and end "
                              "with December 31th.\r\n" +
                              offenders + std::to_string(entries[i].id));
    }
    return r;
}

// ------------------------------------------------------------------ prices

void CrrPrices::SetBus(std::int32_t busId, std::vector<float> lmp, std::vector<float> congestion) {
    // The length must be taken before the vector is moved from; the initialiser on the next line
    // empties lmp first. Loss and generation start as zeros of the same length.
    const std::size_t n = lmp.size();
    m_buses.push_back({busId, std::move(lmp), std::move(congestion), std::vector<float>(n), std::vector<double>(n)});
}

// Replaces the zeros left by SetBus; an unknown bus changes nothing. The getters check each
// vector's own length, so a shorter series reads as 0 past its end.
void CrrPrices::SetBusLossAndGeneration(std::int32_t busId, std::vector<float> loss, std::vector<double> generation) {
    for (auto& s : m_buses)
        if (s.busId == busId) {
            s.loss = std::move(loss);
            s.generation = std::move(generation);
        }
}

// Adds the output of each unit to the series of its bus, hour by hour and year by year. ReadBuses
// must have run before, since it creates the series and sizes them for the same report dates; a
// second call would add the generation again.
void CrrPrices::ReadGeneration(const std::string& casePath, const OleDateTime& reportStart,
                               const OleDateTime& reportEnd, int trial) {
    const RunSettings run = ReadRunSettings(casePath);
    const VariablePosition gen = GeneratorPosition(run, 5);
    if (gen.position <= 0) return;
    std::map<std::int32_t, std::size_t> busAt;
    // Area and zone series take their generation from their own files, so they must not be matched
    // here.
    for (std::size_t i = 0; i < m_buses.size(); ++i)
        if (m_buses[i].busId != 0) busAt.emplace(m_buses[i].busId, i);  // areas and zones carry 0
    // Hours already filled by earlier years. For a report from December 31 to January 2 the first
    // file fills slots 0 to 23, and the second continues at 24.
    std::int64_t stored = 0;
    for (int y = reportStart.GetYear(); y <= reportEnd.GetYear(); ++y) {
        const std::string path = casePath + "/" + results::ResultFileName(results::ResultFile::HourlyGenerator, y,
                                                                          run.monteCarlo);
        results::ResultDirectory dir;
        std::string error;
        if (!results::ReadResultDirectory(path, results::DirectoryKind::Generator, dir, error))
            throw std::runtime_error(error);
        // Units at element buses, with the bus series they add to.
        std::vector<std::pair<std::size_t, std::size_t>> units;  // (unit, bus series)
        // The units are looked up anew in each year's directory, so a unit may change its place
        // between files. Several units at one bus all point to the same series.
        for (std::size_t u = 0; u < dir.generators.size(); ++u)
            if (const auto it = busAt.find(dir.generators[u].keyOrBus); it != busAt.end()) units.push_back({u, it->second});
        // Each file serves only its own part of the report: the first year starts at the report
        // start, the last ends at the report end, and a year between them is read whole.
        const OleDateTime from = y == reportStart.GetYear() ? reportStart : OleDateTime(y, 1, 1);
        const OleDateTime to = y == reportEnd.GetYear() ? reportEnd : OleDateTime(y, 12, 31);
        const std::int64_t count = static_cast<std::int64_t>(DaysBetween(from, to) + 1) * 24;
        std::int64_t first = 0;
        const auto& h = dir.header;
        // Only the first year needs a skip, from the file's first day to the report start; later
        // years begin at record 0. With a file starting January 1 and a report starting February 1
        // that is 31 * 24 = 744 records.
        if (y == reportStart.GetYear())
            first = static_cast<std::int64_t>(DayOfYear(y, from.GetMonth(), from.GetDay()) -
                                              DayOfYear(h.startYear, h.startMonth, h.startDay)) *
                    24;
        // In a Monte Carlo file the chosen trial lies further on, so its offset is added to the
        // day offset in every year.
        if (run.monteCarlo && trial > 0) first += TrialHourOffset(h, trial);
        // One float leads the record, followed by a block of gen.values floats for each generator.
        const std::int64_t recordFloats = 1 + static_cast<std::int64_t>(dir.generators.size()) * gen.values;
        FileReader in(path);
        std::vector<float> record(static_cast<std::size_t>(recordFloats));
        // A year without matching units reads no records, but `stored` still advances below so
        // that later years land in their own slots.
        for (std::int64_t r = 0; r < count && !units.empty(); ++r) {
            in.seekg(static_cast<std::streamoff>(dir.DataOffset() + static_cast<std::uint64_t>((first + r) * recordFloats * 4)));
            in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size() * 4));
            if (!in) throw std::runtime_error("The hour record " + std::to_string(first + r) + " is not in " + path);
            // Positions are 1-based inside a unit's block. With 4 values per unit and position 2,
            // unit 3 is found at 1 + 3 * 4 + 1 = 14. The sum accumulates because several units may
            // feed one bus.
            for (const auto& [u, b] : units)
                m_buses[b].generation[static_cast<std::size_t>(stored + r)] +=
                    record[1 + u * static_cast<std::size_t>(gen.values) + static_cast<std::size_t>(gen.position - 1)];
        }
        stored += count;
    }
}

// Gives each bus element the index of its series, so the hour loops need no search by ID. The
// indices stay right as long as series are only appended; ReadBuses, which clears them, binds
// again at its end.
void CrrPrices::Bind(CrrSelection& selection, std::vector<std::string>& log) {
    std::map<std::int32_t, int> index;
    for (std::size_t i = 0; i < m_buses.size(); ++i) index.emplace(m_buses[i].busId, static_cast<int>(i));
    auto bind = [&](std::vector<CrrDefinition>& defs, const char* what) {
        for (auto& d : defs)
            for (auto& e : d.elements) {
                // Areas and zones have IDs of their own, which could equal a bus ID;
                // ReadAreasZones binds them by name instead.
                if (e.type != 1) continue;
                const auto it = index.find(e.id);
                // An unmatched bus gets -1. The getters answer 0 for it, so the element adds no
                // price but its weight still counts in the definition's divisor.
                e.busIndex = it == index.end() ? -1 : it->second;
                if (e.busIndex < 0)
                    log.push_back("Element ID " + std::to_string(e.id) + " in " + what + " ID " +
                                  std::to_string(d.id) + " not found in bus binary file.");
            }
    };
    bind(selection.sourceDefs, "Source");
    bind(selection.sinkDefs, "Sink");
}

// Loads LMP, congestion and loss of just the buses the selection refers to, then binds the
// elements. It clears all series first, so it has to run before ReadAreasZones and ReadGeneration,
// which extend what it leaves.
void CrrPrices::ReadBuses(const std::string& casePath, CrrSelection& selection, const OleDateTime& reportStart,
                          const OleDateTime& reportEnd, int trial, std::vector<std::string>& log) {
    m_buses.clear();
    std::set<std::int32_t> wanted;
    for (const auto* defs : {&selection.sourceDefs, &selection.sinkDefs})
        for (const auto& d : *defs)
            for (const auto& e : d.elements)
                if (e.type == 1) wanted.insert(e.id);
    const StudySettings study = StudySettings::Read(casePath, ElementKind::Bus);
    const int lmpAt = study.map.Position(1), congAt = study.map.Position(2), lossAt = study.map.Position(3);
    // The series span the whole report from the start, and each year's file fills its own stretch
    // of them.
    const std::int64_t hours = static_cast<std::int64_t>(DaysBetween(reportStart, reportEnd) + 1) * 24;
    std::vector<int> columns;  // element number in the file of each kept bus
    std::int64_t stored = 0;
    std::vector<float> record;
    std::string error;
    for (int y = reportStart.GetYear(); y <= reportEnd.GetYear(); ++y) {
        ResultFileAccess file;
        if (!file.OpenHourly(study.HourlyPath(y), ElementKind::Bus, study.map.values, error))
            throw std::runtime_error(error);
        // The buses are located once, in the first year's directory. `columns` and m_buses grow
        // together from empty, so entry b of one belongs to entry b of the other, and the same
        // columns are used for the later years, whose files must list the buses in the same order.
        if (y == reportStart.GetYear()) {
            const auto& buses = file.Directory().buses;
            for (std::size_t i = 0; i < buses.size(); ++i)
                if (wanted.count(buses[i].busId)) {
                    columns.push_back(static_cast<int>(i));
                    m_buses.push_back({buses[i].busId, std::vector<float>(static_cast<std::size_t>(hours)),
                                       std::vector<float>(static_cast<std::size_t>(hours)),
                                       std::vector<float>(static_cast<std::size_t>(hours)),
                                       std::vector<double>(static_cast<std::size_t>(hours))});
                }
        }
        const auto& h = file.Header();
        const OleDateTime from = y == reportStart.GetYear() ? reportStart : OleDateTime(y, 1, 1);
        const OleDateTime to = y == reportEnd.GetYear() ? reportEnd : OleDateTime(y, 12, 31);
        std::int64_t first = 0;
        if (y == reportStart.GetYear())
            first = static_cast<std::int64_t>(DayOfYear(y, from.GetMonth(), from.GetDay()) -
                                              DayOfYear(h.startYear, h.startMonth, h.startDay)) *
                    24;
        if (study.monteCarlo && trial > 0) first += TrialHourOffset(h, trial);
        const std::int64_t count = static_cast<std::int64_t>(DaysBetween(from, to) + 1) * 24;
        const int k = file.ValuesPerElement();
        for (std::int64_t r = 0; r < count; ++r) {
            if (!file.ReadRecord(first + r, record, error)) throw std::runtime_error(error);
            for (std::size_t b = 0; b < columns.size(); ++b) {
                // The record starts with one float before the element blocks. With k = 3 the block
                // of column 2 begins at 1 + 2 * 3 = 7.
                const std::size_t base = 1 + static_cast<std::size_t>(columns[b]) * static_cast<std::size_t>(k);
                auto& s = m_buses[b];
                // A position is 1-based, and one that is not positive means the variable is not
                // stored; the series then holds 0 for it instead of reading a neighbouring value.
                s.lmp[static_cast<std::size_t>(stored + r)] = lmpAt > 0 ? record[base + lmpAt - 1] : 0.0f;
                s.congestion[static_cast<std::size_t>(stored + r)] = congAt > 0 ? record[base + congAt - 1] : 0.0f;
                s.loss[static_cast<std::size_t>(stored + r)] = lossAt > 0 ? record[base + lossAt - 1] : 0.0f;
            }
        }
        stored += count;
    }
    // Binding waits until all series exist, and logs each bus element that the file did not
    // contain.
    Bind(selection, log);
}

// `x` is the 1-based hour of the report, so hour 1 of its second day is 25. An unbound index or an
// hour outside the series gives 0 rather than an error, which lets callers ask about days outside
// the report.
float CrrPrices::Lmp(int index, std::int64_t x) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_buses.size()) return 0;
    const auto& s = m_buses[static_cast<std::size_t>(index)].lmp;
    return x >= 1 && static_cast<std::size_t>(x) <= s.size() ? s[static_cast<std::size_t>(x - 1)] : 0.0f;
}

// Does for areas (type 2) and pricing zones (type 3) what ReadBuses does for buses, but links
// elements to series by name: the database turns an ID into a name, and the file's directory knows
// only the name. New series go after the existing ones, so bus indices already bound stay valid.
void CrrPrices::ReadAreasZones(db::Connection& db, const std::string& casePath, CrrSelection& selection,
                               const OleDateTime& reportStart, const OleDateTime& reportEnd, int trial) {
    const RunSettings run = ReadRunSettings(casePath);
    // What differs between the two kinds; the loop below is otherwise common to both. The price
    // sits under a different variable number in each, while the other variables use the same
    // numbers.
    struct KindInfo {
        int type;
        results::ResultFile file;
        results::DirectoryKind directory;
        const char* names;
        int lmpVariable;
    };
    const KindInfo kinds[] = {
        {2, results::ResultFile::HourlyArea, results::DirectoryKind::Area,
         "SELECT LoadAreaID, LoadAreaName FROM LoadArea", 2},
        {3, results::ResultFile::HourlyPricingZone, results::DirectoryKind::PricingZone,
         "SELECT PricingZoneID, PricingZoneName FROM PricingZone", 4},
    };
    const std::int64_t hours = static_cast<std::int64_t>(DaysBetween(reportStart, reportEnd) + 1) * 24;
    for (const KindInfo& kind : kinds) {
        // Pointers into the selection's own definitions, so the index written at the end lands in
        // the caller's data. The definition vectors must not grow while these are held.
        std::vector<CrrElement*> elements;
        for (auto* defs : {&selection.sourceDefs, &selection.sinkDefs})
            for (auto& d : *defs)
                for (auto& e : d.elements)
                    if (e.type == kind.type) elements.push_back(&e);
        // Without elements of this kind its files are not opened, so they need not exist.
        if (elements.empty()) continue;
        std::map<std::int32_t, std::string> names;
        for (db::Statement st = db.Prepare(kind.names); st.Step();)
            names.emplace(st.GetInt(0), std::string(TrimWhitespace(st.GetText(1))));
        const VariablePosition lmp = AreaPosition(run, kind.lmpVariable), cong = AreaPosition(run, 18),
                               loss = AreaPosition(run, 17), gen = AreaPosition(run, 5);
        // The number of floats in each entry's block, used as the stride for all the variables of
        // a record.
        const int k = lmp.values;
        // Kept per kind, so an area and a zone of the same name do not share a series.
        std::map<std::string, std::size_t> seriesOf;  // entry name -> index in m_buses
        std::vector<std::pair<std::size_t, std::size_t>> columns;  // (file entry, series)
        std::int64_t stored = 0;
        for (int y = reportStart.GetYear(); y <= reportEnd.GetYear(); ++y) {
            const std::string path = casePath + "/" + results::ResultFileName(kind.file, y, run.monteCarlo);
            results::ResultDirectory dir;
            std::string error;
            if (!results::ReadResultDirectory(path, kind.directory, dir, error)) throw std::runtime_error(error);
            if (y == reportStart.GetYear()) {
                for (std::size_t i = 0; i < dir.positioned.size(); ++i) {
                    const std::string name(TrimWhitespace(dir.positioned[i].name));
                    if (seriesOf.count(name)) continue;  // the first entry of a name counts
                    seriesOf.emplace(name, m_buses.size());
                    columns.push_back({i, m_buses.size()});
                    // The ID 0 marks a series that is not a bus, and ReadGeneration passes over
                    // it. Each distinct name in the file gets a series, whether or not an element
                    // needs it.
                    m_buses.push_back({0, std::vector<float>(static_cast<std::size_t>(hours)),
                                       std::vector<float>(static_cast<std::size_t>(hours)),
                                       std::vector<float>(static_cast<std::size_t>(hours)),
                                       std::vector<double>(static_cast<std::size_t>(hours))});
                }
            }
            const OleDateTime from = y == reportStart.GetYear() ? reportStart : OleDateTime(y, 1, 1);
            const OleDateTime to = y == reportEnd.GetYear() ? reportEnd : OleDateTime(y, 12, 31);
            const std::int64_t count = static_cast<std::int64_t>(DaysBetween(from, to) + 1) * 24;
            const auto& h = dir.header;
            std::int64_t first = 0;
            if (y == reportStart.GetYear())
                first = static_cast<std::int64_t>(DayOfYear(y, from.GetMonth(), from.GetDay()) -
                                                  DayOfYear(h.startYear, h.startMonth, h.startDay)) *
                        24;
            if (run.monteCarlo && trial > 0) first += TrialHourOffset(h, trial);
            // Unlike the bus and generator records, these have no leading float: entry 0 starts at
            // offset 0.
            const std::int64_t recordFloats = static_cast<std::int64_t>(dir.positioned.size()) * k;
            FileReader in(path);
            std::vector<float> record(static_cast<std::size_t>(recordFloats));
            // Finds a variable in an entry's block: with k = 5 and position 3, entry 2 is read at
            // 2 * 5 + 2 = 12. A variable without a position yields 0.
            auto at = [&](std::size_t entry, const VariablePosition& v) {
                return v.position > 0 ? record[entry * static_cast<std::size_t>(k) + static_cast<std::size_t>(v.position - 1)]
                                      : 0.0f;
            };
            for (std::int64_t r = 0; r < count && !columns.empty(); ++r) {
                in.seekg(static_cast<std::streamoff>(dir.DataOffset() +
                                                     static_cast<std::uint64_t>((first + r) * recordFloats * 4)));
                in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size() * 4));
                if (!in) throw std::runtime_error("The hour record " + std::to_string(first + r) + " is not in " + path);
                const auto slot = static_cast<std::size_t>(stored + r);
                for (const auto& [entry, series] : columns) {
                    Series& s = m_buses[series];
                    s.lmp[slot] = at(entry, lmp);
                    s.congestion[slot] = at(entry, cong);
                    s.loss[slot] = at(entry, loss);
                    // The file already holds a total for the entry, so the value is assigned, not
                    // added up as ReadGeneration does for single units.
                    s.generation[slot] = at(entry, gen);
                }
            }
            stored += count;
        }
        // Elements find their series by name; an unknown name keeps prices 0.
        for (CrrElement* e : elements) {
            // Two lookups can fail, the ID in the database and the name in the file. Both leave
            // the element at -1, which the getters read as 0.
            const auto n = names.find(e->id);
            const auto it = n == names.end() ? seriesOf.end() : seriesOf.find(n->second);
            e->busIndex = it == seriesOf.end() ? -1 : static_cast<int>(it->second);
        }
    }
}

// Follows the same rules as Lmp: 1-based hour, and 0 for an unbound element or an hour outside the
// report.
float CrrPrices::Loss(int index, std::int64_t x) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_buses.size()) return 0;
    const auto& s = m_buses[static_cast<std::size_t>(index)].loss;
    return x >= 1 && static_cast<std::size_t>(x) <= s.size() ? s[static_cast<std::size_t>(x - 1)] : 0.0f;
}

// Held in double precision because it is a sum over units; index and hour are checked as in Lmp.
double CrrPrices::Generation(int index, std::int64_t x) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_buses.size()) return 0;
    const auto& s = m_buses[static_cast<std::size_t>(index)].generation;
    return x >= 1 && static_cast<std::size_t>(x) <= s.size() ? s[static_cast<std::size_t>(x - 1)] : 0.0;
}

// Checked as in Lmp. A 0 for hours outside the report makes the source and sink of a CRR equal
// there, so no congestion value arises.
float CrrPrices::Congestion(int index, std::int64_t x) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_buses.size()) return 0;
    const auto& s = m_buses[static_cast<std::size_t>(index)].congestion;
    return x >= 1 && static_cast<std::size_t>(x) <= s.size() ? s[static_cast<std::size_t>(x - 1)] : 0.0f;
}

namespace {

// The weighted value of one side of a CRR at hour index x.
float SideCongestion(const std::vector<CrrSide>& sides, float weightSum, bool sink, const CrrSelection& sel,
                     const CrrPrices& prices, std::int64_t x) {
    // Averages in two stages: elements by their weights within a definition, then definitions by
    // the side's weights. Elements weighted 1 and 3 with congestion 4 and 8 give (4 + 24) / 4 = 7,
    // which then enters with the weight of the source or sink.
    float total = 0;
    for (const CrrSide& s : sides) {
        const CrrDefinition* d = sink ? sel.Sink(s.id) : sel.Source(s.id);
        if (!d) continue;
        float v = 0;
        // Only buses, areas and zones have price series, so other element types add nothing here.
        for (const auto& e : d->elements)
            if (e.type >= 1 && e.type <= 3) v += e.weight * prices.Congestion(e.busIndex, x);
        total += s.weight * (v / d->weightSum);
    }
    return total / weightSum;
}

}  // namespace

// Marks for each CRR and hour whether the congestion difference counts for an option. It needs
// bound prices, and it marks obligations as well; ValueDay applies the marks to hedge code 2 only.
void ComputeOptionHours(CrrSelection& selection, const CrrPrices& prices, const OleDateTime& reportStart) {
    for (SelectedCrr& c : selection.crrs) {
        const int days = DaysBetween(c.start, c.end);
        // The days are counted from the CRR's own start, which is how ValueDay looks them up with
        // k - 1.
        c.optionHours.assign(static_cast<std::size_t>(days + 1), {});
        for (int day = 0; day <= days; ++day) {
            // The hour index, by contrast, counts from the report start. A CRR starting 2 days
            // into the report has its first hour at 2 * 24 + 1 = 49.
            const std::int64_t base = static_cast<std::int64_t>(DaysBetween(reportStart, c.start) + day) * 24;
            for (int h = 1; h <= 24; ++h) {
                const float src = SideCongestion(c.sources, c.sourceWeightSum, false, selection, prices, base + h);
                const float snk = SideCongestion(c.sinks, c.sinkWeightSum, true, selection, prices, base + h);
                // An hour is struck out only when the source congestion exceeds the sink's: source
                // 5 and sink 3 give 0. Equal sides give 1, which is harmless because their
                // difference is 0.
                c.optionHours[static_cast<std::size_t>(day)][static_cast<std::size_t>(h - 1)] = src > snk ? 0 : 1;
            }
        }
    }
}

// ---------------------------------------------------------------- valuation

std::array<bool, 25> DayTypeWindow(const TimeOfUse& tou, bool weekday) {
    // Hours index the array directly as 1 to 24; element 0 is unused. All stay false if no
    // suitable day turns up.
    std::array<bool, 25> on{};
    OleDateTime d(2001, 1, 1);
    // Looks for a sample day of the wanted kind that is no holiday and takes its on-peak hours as
    // the pattern for that kind. The 400 days span more than a year, which gives the search room
    // to step past holidays.
    for (int i = 0; i < 400; ++i, d = d.AddDays(1)) {
        const bool isWeekday = DayOfWeek(d.GetYear(), d.GetMonth(), d.GetDay()) < tou.FirstWeekendDay();
        if (isWeekday != weekday || tou.IsHoliday(d)) continue;
        const int doy = DayOfYear(d.GetYear(), d.GetMonth(), d.GetDay());
        for (int h = 1; h <= 24; ++h) on[static_cast<std::size_t>(h)] = tou.IsOnPeakHour(d.GetMonth(), doy, d.GetYear(), h);
        break;
    }
    return on;
}

// Turns the 24 imported price pairs of a node into the same figures ValueDay works out from stored
// prices: averages for the LMP, sums for congestion. Without a row source, or with a day that does
// not have exactly 24 rows, the untouched default figures are returned.
ExternalDayFigures ExternalDayPrices(const ExternalDayRows& rows, const std::string& node, const OleDateTime& date,
                                     const TimeOfUse& tou) {
    ExternalDayFigures f;
    if (!rows) return f;
    const auto day = rows(node, date);
    if (day.size() != 24) return f;
    const bool weekday = DayOfWeek(date.GetYear(), date.GetMonth(), date.GetDay()) < tou.FirstWeekendDay();
    // The on-peak hours come from a sample weekday or weekend day rather than the date itself, so
    // a holiday gets its ordinary pattern here and is corrected at the end.
    const auto on = DayTypeWindow(tou, weekday);
    int n = 0;
    float L = 0, Lon = 0, C = 0, Con = 0;
    for (int h = 1; h <= 24; ++h) {
        const float l = static_cast<float>(day[static_cast<std::size_t>(h - 1)].first);
        const float c = static_cast<float>(day[static_cast<std::size_t>(h - 1)].second);
        L += l;
        C += c;
        if (on[static_cast<std::size_t>(h)]) {
            ++n;
            Lon += l;
            Con += c;
        }
    }
    f.average = L / 24.0f;
    // A day type without on-peak hours reports 0 instead of dividing by zero.
    f.onPeakAverage = n == 0 ? 0.0f : Lon / static_cast<float>(n);
    // Off-peak is what remains of the full sums, so the on-peak and off-peak parts cannot drift
    // apart from the total.
    f.offPeakAverage = (L - Lon) / static_cast<float>(24 - n);
    f.congestion = C;
    f.onPeakCongestion = Con;
    f.offPeakCongestion = C - Con;
    // On a holiday the whole day counts as off-peak: the day's average and total congestion move
    // there and the on-peak figures become 0.
    if (tou.IsHoliday(date)) {
        f.onPeakAverage = 0;
        f.offPeakAverage = f.average;
        f.onPeakCongestion = 0;
        f.offPeakCongestion = f.congestion;
    }
    return f;
}

int DaysBetweenReport(const OleDateTime& from, const OleDateTime& to) { return DaysBetween(from, to); }

// The columns must match what WriteRow puts out: five lead fields and then three per group. With
// the weekend on-peak group that makes 17 columns, without it 14.
std::string CrrValuationHeader(bool ercot) {
    if (ercot)
        return "MC_Trial,CRR_ID,CRR_Name,Period,MW,SR_LMP_Ave($/MWh),SK_LMP_Ave($/MWh),CRR_Ave($),"
               "SR_LMP_PkWD($/MWh),SK_LMP_PkWD($/MWh),CRR_PkWD($),SR_LMP_PkWE($/MWh),Sink_LMP_PkWE($/MWh),"
               "CRR_PkWE($),SR_LMP_OffPk($/MWh),SK_LMP_OffPk($/MWh),CRR_OffPk($)";
    return "MC_Trial,CRR_ID,CRR_Name,Period,MW,SR_LMP_Ave($/MWh),SK_LMP_Ave($/MWh),CRR_Ave($),SR_LMP_OnPk($/MWh),"
           "SK_LMP_OnPk($/MWh),CRR_Value_OnPk($),SR_LMP_OffPk($/MWh),SK_LMP_OffPk($/MWh),CRR_OffPk($)";
}

namespace {

// P_all, P_on, P_we, P_off, C_all, C_on, C_we, C_off
enum { PAll, POn, PWe, POff, CAll, COn, CWe, COff, kDayValues };
using DayValues = std::array<float, kDayValues>;

// One day's figures for the source and the sink side. The P entries are average prices and the C
// entries are congestion summed over the hours, which is why the value of a row is MW times a
// difference of C entries.
struct Day {
    DayValues sr{}, sk{};
};

// What the rows need of a date: its parts, day type, on-peak hours, hour
// index and label, worked out once per date of a run however many CRRs
// cover it.
struct DayFacts {
    int year = 0, month = 0, day = 0;
    // The following day's parts let the writers see that a month, quarter or year ends today
    // without further date arithmetic.
    int nextYear = 0, nextMonth = 0, nextDay = 0;
    bool holiday = false;
    int weekday = 0;  // DayOfWeek
    // Indexed by hour 1 to 24; element 0 is unused.
    bool on[25] = {};
    int onHours = 0;
    std::int64_t base = 0;  // hour index of the report before the day's hour 1
    std::string label;      // m/d/yyyy
};

// Works out the facts of a date on first request and serves them from the map afterwards. It is
// tied to one report start, because the hour index it stores counts from there.
class DayCalendar {
public:
    DayCalendar(const TimeOfUse& tou, const OleDateTime& reportStart) : m_tou(tou), m_reportStart(reportStart) {}
    const DayFacts& Of(const OleDateTime& date) {
        // The rounded day number identifies the date, whatever tiny fraction the date arithmetic
        // left in it.
        const long long key = std::llround(date.Linear());
        const auto found = m_days.find(key);
        if (found != m_days.end()) return found->second;
        DayFacts f;
        f.year = date.GetYear();
        f.month = date.GetMonth();
        f.day = date.GetDay();
        const OleDateTime next = date.AddDays(1);
        f.nextYear = next.GetYear();
        f.nextMonth = next.GetMonth();
        f.nextDay = next.GetDay();
        f.holiday = m_tou.IsHoliday(date);
        f.weekday = DayOfWeek(f.year, f.month, f.day);
        const int doy = DayOfYear(f.year, f.month, f.day);
        for (int h = 1; h <= 24; ++h)
            if ((f.on[h] = m_tou.IsOnPeakHour(f.month, doy, f.year, h))) ++f.onHours;
        f.base = static_cast<std::int64_t>(DaysBetween(m_reportStart, date)) * 24;
        f.label = FormatDateMDY(date);
        // The reference handed out stays valid when more dates are added, since an unordered_map
        // does not move its elements on a rehash.
        return m_days.emplace(key, std::move(f)).first->second;
    }

private:
    // Held by reference, so the TimeOfUse must outlive the calendar.
    const TimeOfUse& m_tou;
    OleDateTime m_reportStart;
    std::unordered_map<long long, DayFacts> m_days;
};

// Computes one day of a CRR for both sides. `k` is the 1-based day of the CRR and selects its
// option hours, while facts.base locates the same day in the price series. The cost report passes
// optionRule = false, so it sees congestion without the option cut.
Day ValueDay(const SelectedCrr& c, int k, const OleDateTime& date, const DayFacts& facts, const CrrSelection& sel,
             const CrrPrices& prices, const TimeOfUse& tou, const CrrReportOptions& o, bool optionRule = true) {
    Day day;
    // Days of the CRR outside the report stay all zero; the period writers then count them as days
    // without on-peak prices.
    if (date < o.reportStart || date > o.reportEnd) return day;
    const bool holiday = facts.holiday;
    const bool weekendOrHoliday = holiday || facts.weekday >= tou.FirstWeekendDay();
    const bool ercot = tou.EnableERCOTCRR();
    const bool* on = facts.on;
    const int n = facts.onHours;
    const std::int64_t base = facts.base;
    // Adds the weighted figures of each source or sink to `out` and divides by the side's weight
    // sum at the end. Both ways of getting the figures, imported or computed, share that last
    // step.
    auto side = [&](const std::vector<CrrSide>& sides, float weightSum, bool sink, DayValues& out) {
        for (const CrrSide& s : sides) {
            if (o.external) {
                // Imported figures of the node named like the source (sink), not divided.
                const ExternalDayFigures f = ExternalDayPrices(*o.external, s.name, date, tou);
                out[PAll] += f.average * s.weight;
                out[POn] += f.onPeakAverage * s.weight;
                out[POff] += f.offPeakAverage * s.weight;
                out[CAll] += f.congestion * s.weight;
                out[COn] += f.onPeakCongestion * s.weight;
                out[COff] += f.offPeakCongestion * s.weight;
                continue;
            }
            const CrrDefinition* d = sink ? sel.Sink(s.id) : sel.Source(s.id);
            if (!d) continue;
            // Totals of one definition over its elements: A, B and D are the all-hours, on-peak
            // and off-peak price averages, and S, T and U the congestion sums for the same three
            // groups.
            float A = 0, B = 0, D = 0, S = 0, T = 0, U = 0;
            for (const auto& e : d->elements) {
                if (e.type < 1 || e.type > 3) continue;  // other types add nothing
                float X = 0, Xon = 0, Yall = 0, Yon = 0;
                for (int h = 1; h <= 24; ++h) {
                    const float x = prices.Lmp(e.busIndex, base + h);
                    float y = prices.Congestion(e.busIndex, base + h);
                    // For an option, congestion in a struck-out hour counts as 0 on both sides, so
                    // the hour adds nothing to the value. The LMP is left alone and the price
                    // averages remain those of the full day. The size test means no cut is made
                    // when no option hours were computed for the day.
                    if (optionRule && c.hedge == 2 && static_cast<std::size_t>(k - 1) < c.optionHours.size() &&
                        c.optionHours[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(h - 1)] == 0)
                        y = 0;
                    X += x;
                    Yall += y;
                    if (on[h]) {
                        Xon += x;
                        Yon += y;
                    }
                }
                // Prices are averaged over their hours but congestion is summed. With 16 on-peak
                // hours at 30 and 8 others at 15, X is 600: A gains 25, B 30 and D 15, each times
                // the weight.
                A += X / 24.0f * e.weight;
                // With no on-peak hour there is nothing to average, and B stays 0; the writers
                // recognise such days by that 0.
                B = n == 0 ? 0.0f : B + Xon / static_cast<float>(n) * e.weight;
                D += (X - Xon) / static_cast<float>(24 - n) * e.weight;
                S += Yall * e.weight;
                T += Yon * e.weight;
                U += (Yall - Yon) * e.weight;
            }
            // Without the ERCOT setting a holiday is off-peak throughout, so the full-day figures
            // replace the off-peak ones. With it, the on-peak hours are kept and move to the
            // weekend group further down.
            if (!ercot && holiday) {
                B = 0;
                D = A;
                T = 0;
                U = S;
            }
            const float w = d->weightSum;
            out[PAll] += A / w * s.weight;
            out[POn] += B / w * s.weight;
            out[POff] += D / w * s.weight;
            out[CAll] += S / w * s.weight;
            out[COn] += T / w * s.weight;
            out[COff] += U / w * s.weight;
        }
        // Applies to all eight figures at once, the sums as well as the averages, and to the
        // imported ones too.
        for (float& v : out) v /= weightSum;
    };
    side(c.sources, c.sourceWeightSum, false, day.sr);
    side(c.sinks, c.sinkWeightSum, true, day.sk);
    // On a weekend or holiday the on-peak figures belong to the weekend group. They are copied
    // before being cleared, so on any one day at most one of the two groups holds values, which
    // the day counts of the writers rely on.
    if (ercot && weekendOrHoliday)
        for (DayValues* v : {&day.sr, &day.sk}) {
            (*v)[PWe] = (*v)[POn];
            (*v)[POn] = 0;
            (*v)[CWe] = (*v)[COn];
            (*v)[COn] = 0;
        }
    return day;
}

// The groups a pattern computes: ALL, ON (PKWD), PKWE, OFF.
std::array<bool, 4> Computed(int pattern) {
    // The numbers are those of CrrPatternCode. Onpeak (2) and PeakWD (4) select the same group,
    // and an unknown pattern (0) selects none, so its row is written with zeros.
    switch (pattern) {
        case 1: return {true, true, true, true};
        case 2: return {false, true, false, false};
        case 3: return {false, false, false, true};
        case 4: return {false, true, false, false};
        case 5: return {false, false, true, false};
        default: return {false, false, false, false};
    }
}

// The three fields of a group as finished text, because the formatting differs between averages,
// values and the plain "0" of an empty average.
struct GroupText {
    std::string sr, sk, value;
};

// Writes five lead fields and then the groups in the order of the header. A group the pattern does
// not compute still gets three zeros, so the columns after it keep their places.
void WriteRow(std::ostream& out, int trial, const SelectedCrr& c, const std::string& label, bool ercot,
              const std::array<GroupText, 4>& groups, bool allGroup = false, bool trailingComma = false) {
    out << trial << ',' << c.id << ',' << c.name << ',' << label << ',' << c.mw;
    auto computed = Computed(c.pattern);
    // Forces the all-hours group on top of what the pattern selects; the optimisation needs it for
    // the monthly rows of the peak patterns.
    if (allGroup) computed[0] = true;
    const bool onpeakRow = c.pattern == 2;
    for (int g = 0; g < 4; ++g) {
        if (g == 2 && (!ercot || onpeakRow)) continue;
        if (computed[static_cast<std::size_t>(g)])
            out << ',' << groups[static_cast<std::size_t>(g)].sr << ',' << groups[static_cast<std::size_t>(g)].sk
                << ',' << groups[static_cast<std::size_t>(g)].value;
        else
            out << ",0,0,0";
    }
    if (trailingComma) out << ',';
    out << "\r\n";
}

// A row of the congestion cost report: the fifth lead field is the source
// generation; Quarterly and Yearly rows of the PeakWD and PeakWE patterns
// also compute the ALL group.
void WriteCostRow(std::ostream& out, int trial, const SelectedCrr& c, const std::string& label,
                  const std::string& generation, bool ercot, const std::array<GroupText, 4>& groups,
                  bool longPeriod) {
    out << trial << ',' << c.id << ',' << c.name << ',' << label << ',' << generation;
    auto computed = Computed(c.pattern);
    // Index 0 is the all-hours group, which patterns 4 and 5 do not select by themselves.
    if (longPeriod && (c.pattern == 4 || c.pattern == 5)) computed[0] = true;
    const bool onpeakRow = c.pattern == 2;
    for (int g = 0; g < 4; ++g) {
        if (g == 2 && (!ercot || onpeakRow)) continue;
        if (computed[static_cast<std::size_t>(g)])
            out << ',' << groups[static_cast<std::size_t>(g)].sr << ',' << groups[static_cast<std::size_t>(g)].sk
                << ',' << groups[static_cast<std::size_t>(g)].value;
        else
            out << ",0,0,0";
    }
    out << "\r\n";
}

// Expects the last month of a quarter, as the writers call it only on a quarter's closing day;
// month 12 falls to the default.
std::string QuarterName(int month) {
    switch (month) {
        case 3: return "1st Quarter";
        case 6: return "2nd Quarter";
        case 9: return "3rd Quarter";
        default: return "4th Quarter";
    }
}

}  // namespace

std::string CrrDayLabel(const std::string& name, int k) {
    return "Calculating " + name + " on # " + std::to_string(k) + "day ...";
}

// Walks each CRR from its start to its end. A Daily report writes a row per day; the other periods
// add the days up and write a row on the last day of each calendar month, quarter or year. Days
// after the last such boundary therefore get no row.
void WriteCrrValuation(std::ostream& out, int trial, const CrrSelection& sel, const CrrPrices& prices,
                       const TimeOfUse& tou, const CrrReportOptions& o) {
    const bool ercot = tou.EnableERCOTCRR();
    // Shared by all CRRs of the run, so overlapping ones reuse the facts of a date.
    DayCalendar calendar(tou, o.reportStart);
    for (const SelectedCrr& c : sel.crrs) {
        if (o.blankBeforeCrr) out << "\r\n";
        std::array<double, kDayValues> srSum{}, skSum{};
        // Days without on-peak prices (z) and without weekend on-peak prices (zw); both are taken
        // out of the divisors of those averages.
        int z = 0, zw = 0;
        const float mw = static_cast<float>(c.mw);
        const int days = DaysBetween(c.start, c.end);
        for (int k = 1; k <= days + 1; ++k) {
            if (o.status) o.status(CrrDayLabel(c.name, k));
            const OleDateTime date = c.start.AddDays(k - 1);
            const DayFacts& facts = calendar.Of(date);
            const Day d = ValueDay(c, k, date, facts, sel, prices, tou, o);
            if (o.period == CrrPeriod::Daily) {
                // Pairs a price group with its congestion group. The value is MW times sink minus
                // source congestion: 10 MW with 7 at the sink and 4 at the source gives 30.
                auto group = [&](int p, int cong) {
                    return GroupText{G(d.sr[static_cast<std::size_t>(p)]), G(d.sk[static_cast<std::size_t>(p)]),
                                     G(mw * (d.sk[static_cast<std::size_t>(cong)] -
                                             d.sr[static_cast<std::size_t>(cong)]))};
                };
                WriteRow(out, trial, c, facts.label, ercot,
                         {group(PAll, CAll), group(POn, COn), group(PWe, CWe), group(POff, COff)});
                continue;
            }
            // Period sums in single precision, as the day values.
            for (int v = 0; v < kDayValues; ++v) {
                // The sum is stored as a double but rounded to single precision at each step.
                // Adding in double precision would change the last digits of the output.
                srSum[static_cast<std::size_t>(v)] = static_cast<float>(srSum[static_cast<std::size_t>(v)]) +
                                                     d.sr[static_cast<std::size_t>(v)];
                skSum[static_cast<std::size_t>(v)] = static_cast<float>(skSum[static_cast<std::size_t>(v)]) +
                                                     d.sk[static_cast<std::size_t>(v)];
            }
            // The day counts only if both sides are exactly 0. In a 31-day month with 9 such days,
            // the on-peak average is divided by 22.
            if (d.sr[POn] == 0 && d.sk[POn] == 0) ++z;
            if (d.sr[PWe] == 0 && d.sk[PWe] == 0) ++zw;
            int length = 0;
            std::string label;
            const int y = facts.year, m = facts.month;
            // The period is over when tomorrow is the 1st. `length` stays 0 on other days, which
            // is the sign to carry on summing.
            if (o.period == CrrPeriod::Monthly && facts.nextDay == 1) {
                length = GetDaysInMonth(m, y);
                label = GetMonthName(m) + " " + std::to_string(y);
            } else if (o.period == CrrPeriod::Quarterly && facts.nextDay == 1 && (facts.nextMonth - 1) % 3 == 0) {
                // January and March have 31 days each, hence 62 plus February: 90, or 91 in a leap
                // year. The second quarter has 30 + 31 + 30 = 91 days, the third and fourth 92
                // each.
                length = m == 3 ? GetDaysInMonth(2, y) + 62 : m == 6 ? 91 : 92;
                label = std::to_string(y) + " -- " + QuarterName(m);
            } else if (o.period == CrrPeriod::Yearly && facts.nextYear != y) {
                length = GetDaysInYear(y);
                label = std::to_string(y);
            }
            if (length == 0) continue;
            // The all-hours and off-peak averages divide in single precision by the full length of
            // the period.
            auto single = [&](double sum, int divisor) {
                return divisor == 0 ? std::string("0") : G(static_cast<float>(sum) / static_cast<float>(divisor));
            };
            // The two on-peak averages are divided and printed in double precision, except in an
            // optimised report. The divisor may be 0 when no day had such prices, and the text is
            // then a plain "0".
            auto dbl = [&](double sum, int divisor) {
                if (divisor == 0) return std::string("0");
                return o.optimised ? G(static_cast<float>(sum) / static_cast<float>(divisor)) : GeneralDouble(sum / divisor);
            };
            // Both congestion sums are brought back to single precision before the subtraction, so
            // the value follows the same arithmetic as a daily one.
            auto value = [&](int cong) {
                return G(mw * (static_cast<float>(skSum[static_cast<std::size_t>(cong)]) -
                               static_cast<float>(srSum[static_cast<std::size_t>(cong)])));
            };
            // An "All" row of a month (of a quarter too, outside the
            // optimisation) without a day of on-peak prices writes 0 for the
            // on-peak and the weekend on-peak averages, then their values.
            const bool noOnPeak = length - z == 0 && c.pattern == 1 &&
                                  (o.period == CrrPeriod::Monthly || (!o.optimised && o.period == CrrPeriod::Quarterly));
            const std::array<GroupText, 4> groups = {
                GroupText{single(srSum[PAll], length), single(skSum[PAll], length), value(CAll)},
                GroupText{dbl(srSum[POn], length - z), dbl(skSum[POn], length - z), value(COn)},
                noOnPeak ? GroupText{"0", "0", value(CWe)}
                         : GroupText{dbl(srSum[PWe], length - zw), dbl(skSum[PWe], length - zw), value(CWe)},
                GroupText{single(srSum[POff], length), single(skSum[POff], length), value(COff)},
            };
            const bool peakPattern = c.pattern == 4 || c.pattern == 5;
            // Only optimised reports differ, and only for PeakWD and PeakWE: monthly rows also
            // show the all-hours group, and yearly rows end in an extra comma.
            WriteRow(out, trial, c, label, ercot, groups, o.optimised && peakPattern && o.period == CrrPeriod::Monthly,
                     o.optimised && peakPattern && o.period == CrrPeriod::Yearly);
            // The next period of the same CRR starts from nothing; sums and day counts must be
            // cleared together or its averages would use the wrong divisor.
            srSum = {};
            skSum = {};
            z = zw = 0;
        }
    }
}


// Same layout as the valuation header, with source generation in the fifth column instead of MW.
// WriteCostRow has to keep to this order.
std::string CongestionCostHeader(bool ercot) {
    if (ercot)
        return "MC_Trial,CRR_ID,CRR_Name,Period,SR_Gen(MWh),SR_LMP_Ave($/MWh),SK_LMP_Ave($/MWh),Cong_Cost_Ave($),"
               "SR_LMP_OnPkWD($/MWh),SK_LMP_OnPkWD($/MWh),Cong_Cost_OnPkWD($),SR_LMP_OnPkWE($/MWh),"
               "SK_LMP_OnPkWE($/MWh),Cong_Cost_OnPkWE($),SR_LMP_OffPk($/MWh),SK_LMP_OffPk($/MWh),Cong_Cost_OffPk($)";
    return "MC_Trial,CRR_ID,CRR_Name,Period,SR_Gen(MWh),SR_LMP_Ave($/MWh),SK_LMP_Ave($/MWh),Cong_Cost_Ave($),"
           "SR_LMP_OnPk($/MWh),SK_LMP_OnPk($/MWh),Cong_Cost_OnPeak($),SR_LMP_OffPk($/MWh),SK_LMP_OffPk($/MWh),"
           "Cong_Cost_OffPk($)";
}

namespace {

struct SidePrices {
    float lmp = 0, cong = 0, loss = 0;
};

// One source's (sink's) own prices of an hour: element-weighted, divided by
// its definition's weight sum.
SidePrices OwnPrices(const CrrDefinition& d, const CrrPrices& prices, std::int64_t x, double* generation) {
    SidePrices p;
    for (const auto& e : d.elements) {
        if (e.type < 1 || e.type > 3) continue;
        // Generation is added without the element weight, as it is an amount and not a price. It
        // accumulates in the caller's variable, so several sources add up; sinks pass null and
        // contribute none.
        if (generation) *generation += prices.Generation(e.busIndex, x);
        p.lmp += prices.Lmp(e.busIndex, x) * e.weight;
        p.cong += prices.Congestion(e.busIndex, x) * e.weight;
        p.loss += prices.Loss(e.busIndex, x) * e.weight;
    }
    p.lmp /= d.weightSum;
    p.cong /= d.weightSum;
    p.loss /= d.weightSum;
    return p;
}

}  // namespace

// Writes up to three outputs in one pass: `main` gets the rows per period, `detail` one line per
// hour, and `pnodes`, when not null, one line per source or sink and hour. Costs come from the
// hour loop, where generation meets the congestion difference; the average prices beside them come
// from ValueDay.
void WriteCongestionCost(std::ostream& main, std::ostream& detail, std::ostream* pnodes, int trial,
                         const CrrSelection& sel, const CrrPrices& prices, const TimeOfUse& tou,
                         const CrrReportOptions& o) {
    const bool ercot = tou.EnableERCOTCRR();
    DayCalendar calendar(tou, o.reportStart);
    // Indices of the cost sums, in the same order as the price groups.
    enum { KAll, KOn, KWe, KOff };
    for (const SelectedCrr& c : sel.crrs) {
        detail << "\r\n" << c.name << "\r\n";
        main << "\r\n";
        std::array<float, kDayValues> srSum{}, skSum{};
        std::array<float, 4> kSum{};
        float genSum = 0;
        int z = 0, zw = 0;
        const int days = DaysBetween(c.start, c.end);
        for (int k = 1; k <= days + 1; ++k) {
            if (o.status) o.status(CrrDayLabel(c.name, k));
            const OleDateTime date = c.start.AddDays(k - 1);
            std::array<float, 4> kDay{};
            double genDay = 0;
            // Outside the report the hour loop does not run, so such a day writes no hourly lines
            // and has no cost or generation.
            const bool inside = !(date < o.reportStart || date > o.reportEnd);
            const bool holiday = tou.IsHoliday(date);
            const int weekday = DayOfWeek(date.GetYear(), date.GetMonth(), date.GetDay());
            // A holiday on a working day is treated as weekend, so its on-peak hours go to the
            // weekend group.
            const bool weekday_ = !holiday && weekday < tou.FirstWeekendDay();
            const int doy = DayOfYear(date.GetYear(), date.GetMonth(), date.GetDay());
            const std::int64_t base = static_cast<std::int64_t>(DaysBetween(o.reportStart, date)) * 24;
            for (int h = 1; h <= 24 && inside; ++h) {
                const std::int64_t x = base + h;
                const bool on = tou.IsOnPeakHour(date.GetMonth(), doy, date.GetYear(), h);
                std::string label = on ? "Onpeak" : "Offpeak";
                if (ercot && on) label = weekday_ ? "PeakWD" : "PeakWE";
                // The source generation of the hour, filled through the lambda below while the
                // source side is computed; the cost can only be formed after that call.
                double g = 0;
                // Weights and divides the prices of one side for this hour, writing the node lines
                // on the way. Those lines show each source's or sink's own prices, before the
                // side's weights are applied.
                auto side = [&](const std::vector<CrrSide>& sides, float weightSum, bool sink) {
                    SidePrices total;
                    for (const CrrSide& s : sides) {
                        const CrrDefinition* d = sink ? sel.Sink(s.id) : sel.Source(s.id);
                        if (!d) continue;
                        const SidePrices p = OwnPrices(*d, prices, x, sink ? nullptr : &g);
                        // The field between the LMP and the congestion is what is left of the LMP
                        // without congestion and loss: 30 - 4 - 1 = 25.
                        if (pnodes)
                            *pnodes << trial << ',' << FormatDateMDY(date) << ',' << h << ',' << label << ','
                                    << c.name << ',' << (sink ? "Sink" : "Source") << ',' << s.name << ','
                                    << G(p.lmp) << ',' << G(p.lmp - p.cong - p.loss) << ',' << G(p.cong) << ','
                                    << G(p.loss) << "\r\n";
                        total.lmp += p.lmp * s.weight;
                        total.cong += p.cong * s.weight;
                        total.loss += p.loss * s.weight;
                    }
                    total.lmp /= weightSum;
                    total.cong /= weightSum;
                    total.loss /= weightSum;
                    return total;
                };
                const SidePrices sr = side(c.sources, c.sourceWeightSum, false);
                const SidePrices sk = side(c.sinks, c.sinkWeightSum, true);
                genDay += g;
                // The double-precision generation times the single-precision
                // difference, kept in single precision.
                const float cost = static_cast<float>(g * static_cast<double>(sk.cong - sr.cong));
                // Every hour enters the all-hours cost and then its own group. For example, 50 MWh
                // with sink congestion 7 and source congestion 5 costs 100.
                kDay[KAll] += cost;
                if (!on) {
                    kDay[KOff] += cost;
                } else if (weekday_) {
                    kDay[KOn] += cost;
                } else {
                    kDay[KWe] += cost;
                    // Without the ERCOT setting the rows have no weekend group, so weekend on-peak
                    // cost must also reach the on-peak column or it would be missing there.
                    if (!ercot) kDay[KOn] += cost;
                }
                // The hour's source generation is a double-precision sum.
                detail << trial << ',' << k << ',' << h << ',' << GeneralDouble(g) << ',' << G(sr.lmp) << ','
                       << G(sr.cong) << ',' << G(sr.loss) << ',' << G(sk.lmp) << ',' << G(sk.cong) << ','
                       << G(sk.loss) << "\r\n";
            }
            const DayFacts& facts = calendar.Of(date);
            // Only the price averages of this day reach the rows; its congestion figures are not
            // written, since the cost was summed hour by hour above.
            const Day d = ValueDay(c, k, date, facts, sel, prices, tou, o, false);
            if (o.period == CrrPeriod::Daily) {
                auto group = [&](int p, int cost) {
                    return GroupText{G(d.sr[static_cast<std::size_t>(p)]), G(d.sk[static_cast<std::size_t>(p)]),
                                     G(kDay[static_cast<std::size_t>(cost)])};
                };
                WriteCostRow(main, trial, c, FormatDateMDY(date), G(static_cast<float>(genDay)), ercot,
                             {group(PAll, KAll), group(POn, KOn), group(PWe, KWe), group(POff, KOff)}, false);
                continue;
            }
            for (int v = 0; v < kDayValues; ++v) {
                srSum[static_cast<std::size_t>(v)] += d.sr[static_cast<std::size_t>(v)];
                skSum[static_cast<std::size_t>(v)] += d.sk[static_cast<std::size_t>(v)];
            }
            for (int i = 0; i < 4; ++i) kSum[static_cast<std::size_t>(i)] += kDay[static_cast<std::size_t>(i)];
            // The day's generation is summed in double precision and only then joins the
            // single-precision period sum.
            genSum += static_cast<float>(genDay);
            // The same day counts as in WriteCrrValuation, used to leave days without on-peak
            // prices out of the averages.
            if (d.sr[POn] == 0 && d.sk[POn] == 0) ++z;
            if (d.sr[PWe] == 0 && d.sk[PWe] == 0) ++zw;
            int length = 0;
            std::string label;
            const int y = facts.year, m = facts.month;
            if (o.period == CrrPeriod::Monthly && facts.nextDay == 1) {
                length = GetDaysInMonth(m, y);
                label = GetMonthName(m) + " " + std::to_string(y);
            } else if (o.period == CrrPeriod::Quarterly && facts.nextDay == 1 && (facts.nextMonth - 1) % 3 == 0) {
                length = m == 3 ? GetDaysInMonth(2, y) + 62 : m == 6 ? 91 : 92;
                label = std::to_string(y) + " -- " + QuarterName(m);
            } else if (o.period == CrrPeriod::Yearly && facts.nextYear != y) {
                length = GetDaysInYear(y);
                label = std::to_string(y);
            }
            if (length == 0) continue;
            // All averages here are formed in single precision, unlike the valuation report; a
            // divisor of 0 gives the text "0".
            auto avg = [](float sum, int divisor) {
                return divisor == 0 ? std::string("0") : G(sum / static_cast<float>(divisor));
            };
            // An "All" month or quarter without a day of on-peak prices
            // writes 0 for the weekend on-peak averages too, then its cost.
            const bool noOnPeak = length - z == 0 && c.pattern == 1 &&
                                  (o.period == CrrPeriod::Monthly || o.period == CrrPeriod::Quarterly);
            const std::array<GroupText, 4> groups = {
                GroupText{avg(srSum[PAll], length), avg(skSum[PAll], length), G(kSum[KAll])},
                GroupText{avg(srSum[POn], length - z), avg(skSum[POn], length - z), G(kSum[KOn])},
                noOnPeak ? GroupText{"0", "0", G(kSum[KWe])}
                         : GroupText{avg(srSum[PWe], length - zw), avg(skSum[PWe], length - zw), G(kSum[KWe])},
                GroupText{avg(srSum[POff], length), avg(skSum[POff], length), G(kSum[KOff])},
            };
            WriteCostRow(main, trial, c, label, G(genSum), ercot, groups,
                         o.period == CrrPeriod::Quarterly || o.period == CrrPeriod::Yearly);
            // All six accumulators restart together for the CRR's next period.
            srSum = {};
            skSum = {};
            kSum = {};
            genSum = 0;
            z = zw = 0;
        }
    }
}


// Lists the CRR sizes to try, from 0 upwards in steps of about a twentieth of `mw`: 100 gives 0,
// 5, up to 100. The last size may stop short, as 70 gives a step of 4 and ends at 68. A negative
// `mw` gives an empty list.
std::vector<std::int32_t> CrrLadder(std::int32_t mw) {
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Ties go to the even number, so 50 / 20 = 2.5 gives a step of 2. The rounding mode is set and
    // restored around the call as in WholeMegawatts.
    std::int32_t step = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(mw) / 20.0));
    std::fesetround(previous);
    // Small sizes round down to 0, and a step of 0 would make the loop below endless.
    if (step < 1) step = 1;
    std::vector<std::int32_t> sizes;
    for (std::int32_t x = 0; x <= mw; x += step) sizes.push_back(x);
    return sizes;
}

// Shows how the congestion cost left to the source changes with the size of the CRR, one row per
// size from CrrLadder. Only the first CRR of the selection is used; with none, just the header is
// written.
void WriteMwAllocation(std::ostream& out, const CrrSelection& sel, const CrrPrices& prices, const TimeOfUse& tou,
                       const OleDateTime& reportStart, const std::function<void(const std::string&)>& status) {
    out << kAllocationHeader << "\r\n\r\n";
    if (sel.crrs.empty()) return;
    const SelectedCrr& c = sel.crrs.front();
    const int days = DaysBetween(c.start, c.end);
    // Generation and the congestion difference of every hour, once.
    struct Hour {
        double g;
        float diff;
        bool on;
    };
    // The figures of an hour do not depend on the size, so they are gathered once and the ladder
    // only repeats the arithmetic.
    std::vector<Hour> hours;
    hours.reserve(static_cast<std::size_t>(days + 1) * 24);
    for (int day = 0; day <= days; ++day) {
        const OleDateTime date = c.start.AddDays(day);
        const bool weekday = !tou.IsHoliday(date) &&
                             DayOfWeek(date.GetYear(), date.GetMonth(), date.GetDay()) < tou.FirstWeekendDay();
        const int doy = DayOfYear(date.GetYear(), date.GetMonth(), date.GetDay());
        const std::int64_t base = static_cast<std::int64_t>(DaysBetween(reportStart, date)) * 24;
        for (int h = 1; h <= 24; ++h) {
            const std::int64_t x = base + h;
            double g = 0;
            for (const CrrSide& s : c.sources)
                if (const CrrDefinition* d = sel.Source(s.id))
                    for (const auto& e : d->elements)
                        if (e.type >= 1 && e.type <= 3) g += prices.Generation(e.busIndex, x);
            const float src = SideCongestion(c.sources, c.sourceWeightSum, false, sel, prices, x);
            const float snk = SideCongestion(c.sinks, c.sinkWeightSum, true, sel, prices, x);
            // Only on-peak hours of working days count as on-peak here; weekends and holidays fall
            // wholly into the off-peak column.
            hours.push_back({g, snk - src, weekday && tou.IsOnPeakHour(date.GetMonth(), doy, date.GetYear(), h)});
        }
    }
    for (std::int32_t size : CrrLadder(c.mw)) {
        double total = 0, on = 0, off = 0;
        for (std::size_t i = 0; i < hours.size(); ++i) {
            // Each day of the CRR is told as it is summed for this size.
            if (status && i % 24 == 0)
                status("Calculating congestion cost on # " + std::to_string(i / 24 + 1) + " day at CRR " +
                       std::to_string(size) + " MW ...");
            const Hour& h = hours[i];
            // The size is taken off the generation, and the rest bears the congestion difference:
            // generation 50, size 20 and difference 2 give 60. When the size exceeds the
            // generation the sign turns. Each hour is rounded to single precision, while the
            // totals are kept in double.
            const float cost = static_cast<float>((h.g - size) * h.diff);
            // Each hour goes to exactly one of the two columns, so on-peak and off-peak together
            // make up the total.
            total += cost;
            (h.on ? on : off) += cost;
        }
        out << size << ',' << GeneralDouble(total) << ',' << GeneralDouble(on) << ',' << GeneralDouble(off) << "\r\n";
    }
}

}  // namespace tq::app
