/*
 * Fills an ElementListModel from the case database and the yearly result files. The query builders
 * turn area and region filters into SQL with bound parameters; the refresh functions open the
 * hourly file, join its elements with database rows where the kind needs them, add figures from
 * the summary file where the list has such columns, and pass the rows to SetAvailable. The figures
 * carry no key: an element's position in the hourly file is its index in them. Finding no elements
 * returns true with an empty list; false means a failed read or no aggregate kind.
 */
#include "app/core/results/ElementQueries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/results/ResultFileLayout.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// "(<column> IN (?,?)) AND " for a filter with chosen IDs.
void AddIn(SqlQuery& q, const std::string& column, const IdFilter& f, bool negate = false) {
    // An empty ID list sets no condition, so a filter with nothing chosen lets everything through.
    // With negate the all flag is ignored, because the IDs are then exclusions.
    if ((f.all && !negate) || f.ids.empty()) return;
    // The column goes into the text as it is and must come from the code; the IDs travel as
    // parameters, in the order of their question marks. IDs 3 and 7 on Region.RegionID give
    // "(Region.RegionID IN (?,?)) AND ".
    q.sql += "(" + column + (negate ? " NOT IN (" : " IN (");
    for (std::size_t i = 0; i < f.ids.size(); ++i) {
        q.sql += i ? ",?" : "?";
        q.params.emplace_back(static_cast<std::int64_t>(f.ids[i]));
    }
    q.sql += ")) AND ";
}

// With conditions the text ends in " AND ", and once that is cut it ends in ")", so WHERE stays.
// Without conditions " WHERE " itself is cut. This must run before an ORDER BY is added, since it
// looks at the end of the text.
void Finish(SqlQuery& q) {
    for (const char* tail : {" AND ", " WHERE "})
        if (q.sql.size() >= std::strlen(tail) && q.sql.ends_with(tail)) q.sql.resize(q.sql.size() - std::strlen(tail));
}

// The result is at least 1: "3" gives 3, while "0", "-2", "ALL" and text that stoi rejects give 1.
int TrialOf(const std::string& text) {
    if (ToUpperAscii(TrimCopy(text)) == "ALL") return 1;
    try {
        return std::max(1, std::stoi(text));
    } catch (const std::exception&) {
        return 1;
    }
}

// The summary figures are read for one trial, so with "ALL" chosen the columns show "NA" instead.
bool SummaryShown(const RefreshContext& c) { return ToUpperAscii(TrimCopy(c.trial)) != "ALL"; }

}  // namespace

SqlQuery BuildBusQuery(const IdFilter& areas, const IdFilter& regions, const std::vector<long>& excluded) {
    SqlQuery q;
    q.sql = "SELECT Bus.BusID FROM Bus INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID=Region.RegionID) "
            "ON Bus.LoadAreaID=LoadArea.LoadAreaID WHERE ";
    AddIn(q, "LoadArea.LoadAreaID", areas);
    AddIn(q, "Region.RegionID", regions);
    AddIn(q, "Bus.BusID", IdFilter{false, excluded}, true);
    Finish(q);
    return q;
}

// LoadArea and Region are joined twice, once per end of the branch, so one filter applies to the
// from bus and the other to the to bus. Direction counts: a branch stored from area 1 to area 2 is
// not found with from 2 and to 1. BranchIndex::Load reads the six columns by position.
SqlQuery BuildBranchQuery(bool byArea, const IdFilter& from, const IdFilter& to, const std::vector<long>& excluded) {
    SqlQuery q;
    q.sql = "SELECT Branch.BranchID, FrBus.BusID AS FrBusID, FrBus.Name AS FrBusName,"
            "ToBus.BusID AS ToBusID, ToBus.Name AS ToBusName, Branch.CKT "
            "FROM (Region As FrRegion INNER JOIN ((LoadArea AS FrLoadArea INNER JOIN "
            "((Bus AS FrBus INNER JOIN Branch ON FrBus.BusID = Branch.FromBus) INNER JOIN "
            "Bus AS ToBus ON Branch.ToBus = ToBus.BusID) ON FrLoadArea.LoadAreaID = FrBus.LoadAreaID) "
            "INNER JOIN LoadArea AS ToLoadArea ON ToBus.LoadAreaID = ToLoadArea.LoadAreaID) "
            "ON FrRegion.RegionID = FrLoadArea.RegionID) INNER JOIN Region AS ToRegion ON "
            "ToLoadArea.RegionID = ToRegion.RegionID WHERE ";
    AddIn(q, byArea ? "FrLoadArea.LoadAreaID" : "FrRegion.RegionID", from);
    AddIn(q, byArea ? "ToLoadArea.LoadAreaID" : "ToRegion.RegionID", to);
    AddIn(q, "Branch.BranchID", IdFilter{false, excluded}, true);
    Finish(q);
    q.sql += " ORDER BY FrBus.BusID,ToBus.BusID,Branch.CKT";
    return q;
}

SqlQuery PlainBranchQuery() {
    return {"SELECT Branch.BranchID, FrBus.BusID AS FrBusID, FrBus.Name AS FrBusName,"
            "ToBus.BusID AS ToBusID, ToBus.Name AS ToBusName, Branch.CKT "
            "FROM ((Bus AS FrBus INNER JOIN Branch ON FrBus.BusID = Branch.FromBus) INNER JOIN "
            "Bus AS ToBus ON Branch.ToBus = ToBus.BusID)",
            {}};
}

// Reads the mask once for many Format calls. "#,##0.0#" gives two decimals, one of them optional,
// grouping, and at least one digit before the point. A '0' before the point is a digit that must
// be shown; a '#' there has no effect.
NumberMask::NumberMask(const std::string& mask) {
    const auto dot = mask.find('.');
    const std::string_view intMask = std::string_view(mask).substr(0, dot);
    m_decimals = dot == std::string::npos ? 0 : static_cast<int>(mask.size() - dot - 1);
    m_grouped = intMask.find(',') != std::string_view::npos;
    m_minDigits = static_cast<std::size_t>(std::count(intMask.begin(), intMask.end(), '0'));
    if (dot != std::string::npos)
        for (auto i = mask.size(); i > dot + 1 && mask[i - 1] == '#'; --i) ++m_optionalDecimals;
}

// Rounds the magnitude, splits the text at the point, trims optional zeros, then builds the whole
// part with padding and commas. 1234.5 with "#,##0.0#" goes from "1234.50" to "1,234.5".
std::string NumberMask::Format(double value) const {
    // An exact half rounds away from zero (to_chars would take it to the
    // even neighbour): the exact decimal expansion tells a half from a value
    // just below it.
    double magnitude = std::fabs(value);
    {
        char exact[400];
        std::snprintf(exact, sizeof exact, "%.330f", magnitude);
        const char* point = std::strchr(exact, '.');
        const char* next = point ? point + 1 + m_decimals : nullptr;
        // 0.125 at two decimals has a 5 here followed by zeros, so 0.001 is added and 0.126
        // becomes 0.13. 2.675 is held as slightly less, shows a 4 here and becomes 2.67.
        if (next && *next == '5' && std::strspn(next + 1, "0") == std::strlen(next + 1))
            magnitude += std::pow(10.0, -(m_decimals + 1));
    }
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, m_decimals);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto p = text.find('.');
    std::string_view whole = text.substr(0, p);
    std::string_view frac = p == std::string_view::npos ? std::string_view() : text.substr(p);
    // The point itself is not removed: 5 with "0.##" gives "5.".
    for (int i = 0; i < m_optionalDecimals && !frac.empty() && frac.back() == '0'; ++i) frac.remove_suffix(1);
    // A mask without a '0' before the point shows no leading zero: 0.5 with "#.00" gives ".50".
    if (whole == "0" && m_minDigits == 0 && (!frac.empty() || m_optionalDecimals == 0)) whole = {};
    const std::size_t digits = std::max(whole.size(), m_minDigits);
    // Decided on the rounded text, so -0.001 at two decimals gives "0.00" without a sign.
    const bool negative = value < 0 && text.find_first_not_of("0.") != std::string_view::npos;
    std::string out;
    out.reserve(digits + digits / 3 + frac.size() + 1);
    if (negative) out += '-';
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes in when the digits still to come are a multiple of three; padding zeros
        // count, so 5 with "0,000" gives "0,005".
        if (m_grouped && i > 0 && (digits - i) % 3 == 0) out += ',';
        const std::size_t pad = digits - whole.size();
        out += i < pad ? '0' : whole[i - pad];
    }
    out += frac;
    return out;
}

std::string FormatWithMask(double value, const std::string& mask) { return NumberMask(mask).Format(value); }

// The separator keeps 1 and 23 apart from 12 and 3. Load and Find both go through here, so stored
// and searched circuits are cut and upper-cased alike.
std::string BranchIndex::Key(long from, long to, const std::string& circuit) {
    // The result files keep the circuit's first characters only ("DC1" is
    // "DC" there): a case's longer circuit is matched by what the file holds.
    return std::to_string(from) + "|" + std::to_string(to) + "|" +
           ToUpperAscii(circuit.substr(0, std::min(circuit.size(), results::kCircuitBytes)));
}

void BranchIndex::Load(db::Connection& db, const SqlQuery& query) {
    m_rows.clear();
    m_index.clear();
    db::Statement st = db.Prepare(query.sql);
    st.BindAll(query.params);
    while (st.Step()) {
        BranchRow r;
        r.branchId = static_cast<long>(st.GetInt64(0));
        r.fromBus = static_cast<long>(st.GetInt64(1));
        r.fromName = st.GetText(2);
        r.toBus = static_cast<long>(st.GetInt64(3));
        r.toName = st.GetText(4);
        r.circuit = st.GetText(5);
        // Stores the position, because m_rows may move its elements as it grows. emplace keeps the
        // first row for a key, so of two circuits that are alike after cutting, Find returns the
        // one the query gave first.
        m_index.emplace(Key(r.fromBus, r.toBus, r.circuit), m_rows.size());
        m_rows.push_back(std::move(r));
    }
}

// The pointer goes into m_rows and is good until the next Load or the end of the index. The two
// buses are not tried the other way round.
const BranchRow* BranchIndex::Find(long fromBus, long toBus, const std::string& circuit) const {
    const auto it = m_index.find(Key(fromBus, toBus, circuit));
    return it == m_index.end() ? nullptr : &m_rows[it->second];
}

// The area is the generator's own, not that of its bus. RefreshGenerators reads the columns by
// position, so their order must stay.
SqlQuery BuildGeneratorQuery(const IdFilter& areas, const IdFilter& regions) {
    SqlQuery q;
    q.sql = "SELECT Generator.GeneratorName AS GeneratorName, Generator.GeneratorKey AS GeneratorKey, "
            "Generator.GeneratorType AS GeneratorType, Bus.BusID, Bus.Name AS BusName, Bus.BaseKV AS BasekV "
            "FROM Bus INNER JOIN (Generator INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = "
            "Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID) ON Bus.BusID = Generator.BusID WHERE ";
    AddIn(q, "LoadArea.LoadAreaID", areas);
    AddIn(q, "Region.RegionID", regions);
    Finish(q);
    q.sql += " ORDER BY GeneratorName";
    return q;
}

bool RefreshGenerators(db::Connection& db, const RefreshContext& c, const IdFilter& areas, const IdFilter& regions,
                       ElementListModel& model, Prompt& prompt, std::string& error,
                       const std::function<void(bool)>& hourglass) {
    const HourglassOn busy(hourglass);
    // Cleared before anything can fail, so an early return leaves an empty list rather than rows
    // of the former choice.
    model.Clear();
    struct UnitRow {
        std::string name, busName, kv;
        long key = 0, type = 0, bus = 0;
    };
    std::vector<UnitRow> units;
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_map<long, std::size_t> byKey;
    {
        const SqlQuery q = BuildGeneratorQuery(areas, regions);
        db::Statement st = db.Prepare(q.sql);
        st.BindAll(q.params);
        while (st.Step()) {
            UnitRow& u = units.emplace_back();
            u.name = TrimCopy(st.GetText(0));
            u.key = static_cast<long>(st.GetInt64(1));
            u.type = static_cast<long>(st.GetInt64(2));
            u.bus = static_cast<long>(st.GetInt64(3));
            u.busName = st.GetText(4);
            u.kv = st.IsNull(5) ? std::string() : GeneralSingle(static_cast<float>(st.GetDouble(5)));
            byName.emplace(ToUpperAscii(u.name), units.size() - 1);
            byKey.emplace(u.key, units.size() - 1);
        }
    }
    if (units.empty()) return true;
    const ExpandedVariables vars = ReadExpandedVariables(c.settings.casePath, ExpandedKind::Generator);
    GeneratorFile hourly;
    if (!hourly.Open(c.settings.HourlyPath(c.year), vars, error)) return false;
    const bool summaryPresent = c.settings.SummaryFileExists(c.year);
    // A missing summary file is not an error: the user gets a message and the averages column
    // shows "NA".
    if (!summaryPresent) prompt.MessageBox("The results are from an old version. Average LMP are not available.");
    if (hourly.Count() <= 0) return true;
    std::vector<float> averages;
    if (summaryPresent && !ReadAverageLmps(c.settings.SummaryPath(c.year), TrialOf(c.trial), averages, error))
        return false;
    const bool shown = summaryPresent && SummaryShown(c);
    // One mask serves the whole column, chosen by the largest average. Starting at 0 means that
    // negative averages do not affect it.
    float m = 0.0f;
    for (float v : averages) m = std::max(m, v);
    const NumberMask mask(GetNumberMask(m));
    std::vector<ElementRow> rows;
    const auto& dir = hourly.Units();
    // i counts directory entries, skipped ones included, because averages[i] belongs to entry i.
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const auto& e = dir[i];
        std::size_t at = 0;
        // keyOrBus is taken as the generator key or the bus ID, depending on this setting. With a
        // key the unit is found by it, and bus and name come from the database; otherwise the name
        // is the link and the file gives the bus.
        if (c.settings.saveGeneratorKey) {
            const auto f = byKey.find(static_cast<long>(e.keyOrBus));
            if (f == byKey.end()) continue;  // outside the chosen areas and regions, or gone
            at = f->second;
        } else {
            const auto f = byName.find(ToUpperAscii(TrimCopy(e.name)));
            if (f == byName.end()) continue;
            at = f->second;
        }
        const UnitRow& u = units[at];
        ElementRow& r = rows.emplace_back();
        r.cells = {c.settings.saveGeneratorKey ? u.name : TrimCopy(e.name),
                   std::to_string(c.settings.saveGeneratorKey ? u.bus : static_cast<long>(e.keyOrBus)),
                   u.busName,
                   TrimCopy(e.id),
                   u.kv,
                   GeneratorTypeLabel(u.type),
                   shown && i < averages.size() ? mask.Format(averages[i]) : std::string("NA"),
                   std::to_string(u.key)};
    }
    model.SetAvailable(std::move(rows));
    return true;
}

// Takes names and regions from the result file alone, so there is no database. On failure the
// model is not touched and keeps its rows.
bool RefreshAggregates(const RefreshContext& c, ElementListModel& model, std::string& error) {
    if (!c.settings.aggregate) {
        error = "No aggregate kind is chosen.";
        return false;
    }
    const ExpandedVariables vars = ReadExpandedVariables(c.settings.casePath, ExpandedKind::Aggregate);
    AggregateFile file;
    if (!file.Open(c.settings.HourlyPath(c.year), *c.settings.aggregate, vars, error)) return false;
    std::vector<ElementRow> rows;
    for (const auto& e : file.Elements()) {
        ElementRow& r = rows.emplace_back();
        r.cells = {std::to_string(e.position), TrimCopy(e.name)};
        // Goes with the "Region Name" column, which AggregateListColumns adds for the same code.
        if (c.settings.aggregate->code == 1) r.cells.push_back(TrimCopy(e.region));
    }
    model.SetAvailable(std::move(rows));
    return true;
}

bool RefreshBuses(db::Connection& db, const RefreshContext& c, const IdFilter& areas, const IdFilter& regions,
                  ElementListModel& model, Prompt& prompt, std::string& error) {
    model.Clear();
    std::vector<long> buses;  // the query's bus IDs, sorted for lookups
    {
        const SqlQuery q = BuildBusQuery(areas, regions, {});
        db::Statement st = db.Prepare(q.sql);
        st.BindAll(q.params);
        while (st.Step()) buses.push_back(static_cast<long>(st.GetInt64(0)));
    }
    std::sort(buses.begin(), buses.end());
    if (buses.empty()) return true;
    const bool summaryPresent = c.settings.SummaryFileExists(c.year);
    ResultFileAccess hourly;
    if (!hourly.OpenHourly(c.settings.HourlyPath(c.year), ElementKind::Bus, c.settings.map.values, error)) return false;
    if (!summaryPresent) prompt.MessageBox("The results are from an old version. Average LMP are not available.");
    if (hourly.Count() <= 0) return true;
    std::vector<float> averages;
    const bool shown = summaryPresent && SummaryShown(c);
    // The summary file repeats the hourly file's header and directory.
    if (summaryPresent && !ReadSummaryBlockLike(c.settings.SummaryPath(c.year), hourly, TrialOf(c.trial), 1,
                                                averages, error))
        return false;
    float m = 0.0f;
    for (float v : averages) m = std::max(m, v);
    const NumberMask mask(GetNumberMask(m));
    std::vector<ElementRow> rows;
    const auto& dir = hourly.Directory().buses;
    rows.reserve(dir.size());
    for (std::size_t i = 0; i < dir.size(); ++i) {
        // A bus outside the chosen areas and regions is skipped, but i still advances to keep in
        // step with averages.
        if (!std::binary_search(buses.begin(), buses.end(), static_cast<long>(dir[i].busId))) continue;
        ElementRow& r = rows.emplace_back();
        r.cells.reserve(4);
        r.cells.push_back(std::to_string(dir[i].busId));
        r.cells.push_back(dir[i].name);
        r.cells.push_back(GeneralSingle(dir[i].baseKV));
        r.cells.push_back(shown && i < averages.size() ? mask.Format(averages[i]) : std::string("NA"));
    }
    model.SetAvailable(std::move(rows));
    return true;
}

namespace {

// The congestion hours (TCH) and cost (TCC, thousands of dollars; the file
// holds millions) of each listed element, from the summary file's first two
// blocks, with the masks their columns are shown with.
struct CongestionColumns {
    // Indexed by the element's position in the hourly file's directory; for contingencies that is
    // a running count over their checked elements.
    std::vector<float> tch, tcc;
    bool shown = false;
    NumberMask tchMask{""}, tccMask{""};
};

// Reads the columns when the summary file is there (only when they are
// shown, with onlyWhenShown).
bool ReadCongestionColumns(const RefreshContext& c, const ResultFileAccess& hourly, bool summaryPresent,
                           bool onlyWhenShown, CongestionColumns& columns, std::string& error) {
    columns.shown = summaryPresent && SummaryShown(c);
    const std::string summaryPath = c.settings.SummaryPath(c.year);
    // Reading and showing are separate: with trial "ALL" the blocks are read but not shown, unless
    // onlyWhenShown spares the reading.
    if ((onlyWhenShown ? columns.shown : summaryPresent) &&
        (!ReadSummaryBlockLike(summaryPath, hourly, TrialOf(c.trial), 1, columns.tch, error) ||
         !ReadSummaryBlockLike(summaryPath, hourly, TrialOf(c.trial), 2, columns.tcc, error)))
        return false;
    double maxTch = 0, maxTcc = 0;
    // Scaled before the maximum is taken, so the mask fits the displayed figure: 0.25 in the file
    // becomes 250.
    for (float& v : columns.tcc) v *= 1000.0f;
    for (float v : columns.tch) maxTch = std::max<double>(maxTch, v);
    for (float v : columns.tcc) maxTcc = std::max<double>(maxTcc, v);
    // Hours take their mask from the rounded maximum, costs from the unrounded one. If nothing was
    // read both maxima are 0 and the rows print "NA" without using a mask.
    columns.tchMask = NumberMask(GetZeroMask(std::lround(maxTch)));
    columns.tccMask = NumberMask(GetNumberMask(static_cast<float>(maxTcc)));
    return true;
}

}  // namespace

bool RefreshLines(db::Connection& db, const RefreshContext& c, bool byArea, const IdFilter& from, const IdFilter& to,
                  ElementListModel& model, Prompt& prompt, std::string& error,
                  const std::function<void(bool)>& hourglass) {
    model.Clear();
    BranchIndex index;
    index.Load(db, BuildBranchQuery(byArea, from, to, {}));
    if (index.Size() == 0) return true;
    const bool summaryPresent = c.settings.SummaryFileExists(c.year);
    ResultFileAccess hourly;
    if (!hourly.OpenHourly(c.settings.HourlyPath(c.year), ElementKind::Line, c.settings.map.values, error))
        return false;
    if (!summaryPresent) prompt.MessageBox("The results are from an old version. TCC and TCH are not available.");
    if (hourly.Count() <= 0) return true;
    const HourglassOn busy(hourglass);
    CongestionColumns columns;
    if (!ReadCongestionColumns(c, hourly, summaryPresent, false, columns, error)) return false;
    // The names bind by the order of the members of CongestionColumns. tch and tcc have the same
    // type, as have the two masks, so a swapped order would compile and exchange the columns.
    const auto& [tch, tcc, shown, tchMask, tccMask] = columns;
    std::vector<ElementRow> rows;
    const auto& dir = hourly.Directory().branches;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const auto& e = dir[i].branch;
        const BranchRow* b = index.Find(e.fromBus, e.toBus, e.circuit);
        if (!b) continue;
        const bool v = shown && i < tch.size();
        ElementRow r;
        r.cells = {std::to_string(b->branchId), std::to_string(e.fromBus), b->fromName, std::to_string(e.toBus),
                   b->toName, e.circuit, v ? tchMask.Format(tch[i]) : "NA", v ? tccMask.Format(tcc[i]) : "NA"};
        rows.push_back(std::move(r));
    }
    model.SetAvailable(std::move(rows));
    return true;
}

// Derives a separate display ID for an interface named like "<text>_<digits>_Ramp". For ID 5 and
// "Path_12_Ramp" the digits are 12 and the result is 9999 + 5000 + 12 = 15011. Other names return
// the ID unchanged.
long InterfaceDisplayId(long id, const std::string& name) {
    const std::size_t ramp = name.rfind("_Ramp");
    // At position 0 there is no room for a number, and ramp - 1 below would wrap.
    if (ramp == std::string::npos || ramp == 0) return id;
    const std::size_t sep = name.rfind('_', ramp - 1);
    if (sep == std::string::npos) return id;
    const std::string digits = name.substr(sep + 1, ramp - sep - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return id;
    return 9999 + 1000 * id + std::strtol(digits.c_str(), nullptr, 10);
}

bool RefreshInterfaces(const RefreshContext& c, ElementListModel& model, Prompt& prompt, std::string& error) {
    const bool summaryPresent = c.settings.SummaryFileExists(c.year);
    ResultFileAccess hourly;
    if (!hourly.OpenHourly(c.settings.HourlyPath(c.year), ElementKind::Interface, 0, error)) return false;
    if (!summaryPresent) prompt.MessageBox("The results are from an old version. TCC and TCH are not available.");
    // Cleared only after the file is open, so a failed open leaves the former rows in place.
    model.Clear();
    if (hourly.Count() <= 0) return true;
    CongestionColumns columns;
    if (!ReadCongestionColumns(c, hourly, summaryPresent, false, columns, error)) return false;
    const auto& [tch, tcc, shown, tchMask, tccMask] = columns;
    std::vector<ElementRow> rows;
    const auto& dir = hourly.Directory().named;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        ElementRow r;
        const bool v = shown && i < tch.size();
        r.cells = {std::to_string(InterfaceDisplayId(dir[i].id, dir[i].name)), dir[i].name,
                   v ? tchMask.Format(tch[i]) : "NA", v ? tccMask.Format(tcc[i]) : "NA"};
        rows.push_back(std::move(r));
    }
    model.SetAvailable(std::move(rows));
    return true;
}

// Needs a contingency row of at least seven cells: name, from bus, to bus and circuit are cells 1,
// 2, 4 and 6. An example is "C1_101_205_1"; a row for monitored interface 7 gives "C1_7_0_-1".
std::string MonitoredLineKey(const ElementRow& row) {
    return TrimCopy(row.cells[1]) + "_" + row.cells[2] + "_" + row.cells[4] + "_" + row.cells[6];
}

bool RefreshContingencies(db::Connection& db, const RefreshContext& c, const std::string& filter,
                          ElementListModel& model, Prompt& prompt, std::string& error,
                          const std::function<void(bool)>& hourglass) {
    model.Clear();
    BranchIndex branches;
    branches.Load(db, PlainBranchQuery());
    if (branches.Size() == 0) return true;
    std::unordered_map<long, std::string> interfaces;
    {
        db::Statement st = db.Prepare("SELECT InterfaceID, InterfaceName FROM Interface");
        while (st.Step()) interfaces.emplace(static_cast<long>(st.GetInt64(0)), st.GetText(1));
    }
    const bool summaryPresent = c.settings.SummaryFileExists(c.year);
    ResultFileAccess hourly;
    if (!hourly.OpenHourly(c.settings.HourlyPath(c.year), ElementKind::Contingency, c.settings.map.values, error))
        return false;
    if (!summaryPresent) prompt.MessageBox("The results are from an old version. TCC and TCH are not available.");
    const auto& dir = hourly.Directory();
    if (dir.count < 1 || dir.totalChecked < 1) return true;
    const HourglassOn busy(hourglass);
    CongestionColumns columns;
    if (!ReadCongestionColumns(c, hourly, summaryPresent, true, columns, error)) return false;
    const auto& [tch, tcc, shown, tchMask, tccMask] = columns;
    // The filter's first entry "ALL" as written; any other text is the
    // name of one contingency.
    const bool all = filter == "ALL";
    std::vector<ElementRow> rows;
    std::size_t e = 0;
    for (std::size_t n = 0; n < dir.contingencies.size(); ++n) {
        const auto& con = dir.contingencies[n];
        // Counts in the whole directory from 1, so the third contingency keeps "3-" when the
        // filter shows it alone.
        const std::string number = std::to_string(n + 1);
        for (const auto& m : con.checked) {
            // Counts checked elements across the contingencies to index the summary figures: if
            // the first has 3, the second starts at 3. It must advance before the filter and the
            // lookups below can skip an entry.
            const std::size_t element = e++;
            if (!all && con.name != filter) continue;
            const bool v = shown && element < tch.size();
            const std::string hours = v ? tchMask.Format(tch[element]) : "NA";
            const std::string cost = v ? tccMask.Format(tcc[element]) : "NA";
            ElementRow r;
            // A from bus below 1 marks a monitored interface, whose ID is the number with its sign
            // changed: -7 means interface 7.
            if (m.branch.fromBus < 1) {
                const long id = -static_cast<long>(m.branch.fromBus);
                const auto it = interfaces.find(id);
                if (it == interfaces.end()) continue;
                r.cells = {number + "-" + it->second, con.name, std::to_string(id), it->second, "0", "0", "-1",
                           hours, cost};
            } else {
                const BranchRow* b = branches.Find(m.branch.fromBus, m.branch.toBus, m.branch.circuit);
                if (!b) continue;
                r.cells = {number + "-" + std::to_string(b->branchId), con.name, std::to_string(m.branch.fromBus),
                           b->fromName, std::to_string(m.branch.toBus), b->toName, m.branch.circuit, hours, cost};
            }
            rows.push_back(std::move(r));
        }
    }
    model.SetAvailable(std::move(rows));
    return true;
}

// Works like RefreshInterfaces, including the late Clear, but shows the ID as the file has it.
bool RefreshNomograms(const RefreshContext& c, ElementListModel& model, Prompt& prompt, std::string& error) {
    const bool summaryPresent = c.settings.SummaryFileExists(c.year);
    ResultFileAccess hourly;
    if (!hourly.OpenHourly(c.settings.HourlyPath(c.year), ElementKind::Nomogram, 0, error)) return false;
    if (!summaryPresent) prompt.MessageBox("The results are from an old version. TCC and TCH are not available.");
    model.Clear();
    if (hourly.Count() <= 0) return true;
    CongestionColumns columns;
    if (!ReadCongestionColumns(c, hourly, summaryPresent, false, columns, error)) return false;
    const auto& [tch, tcc, shown, tchMask, tccMask] = columns;
    std::vector<ElementRow> rows;
    const auto& dir = hourly.Directory().named;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        ElementRow r;
        const bool v = shown && i < tch.size();
        r.cells = {std::to_string(dir[i].id), dir[i].name, v ? tchMask.Format(tch[i]) : "NA",
                   v ? tccMask.Format(tcc[i]) : "NA"};
        rows.push_back(std::move(r));
    }
    model.SetAvailable(std::move(rows));
    return true;
}

// Serves phase shifters and DC lines, whose lists share six columns. None of these comes from the
// summary file, so it is not opened and a missing one brings no message.
bool RefreshShifters(db::Connection& db, const RefreshContext& c, bool byArea, const IdFilter& from,
                     const IdFilter& to, ElementListModel& model, std::string& error,
                     const std::function<void(bool)>& hourglass) {
    model.Clear();
    BranchIndex index;
    index.Load(db, BuildBranchQuery(byArea, from, to, {}));
    if (index.Size() == 0) return true;
    ResultFileAccess hourly;
    if (!hourly.OpenHourly(c.settings.HourlyPath(c.year), c.settings.kind, 4, error)) return false;
    if (hourly.Count() <= 0) return true;
    const HourglassOn busy(hourglass);
    std::vector<results::BranchIdentity> elements;
    for (const auto& s : hourly.Directory().shifters) elements.push_back(s.branch);
    for (const auto& d : hourly.Directory().dcLines) elements.push_back(d);
    std::vector<ElementRow> rows;
    for (const auto& e : elements) {
        const BranchRow* b = index.Find(e.fromBus, e.toBus, e.circuit);
        if (!b) continue;
        ElementRow r;
        r.cells = {std::to_string(b->branchId), std::to_string(e.fromBus), b->fromName, std::to_string(e.toBus),
                   b->toName, e.circuit};
        rows.push_back(std::move(r));
    }
    model.SetAvailable(std::move(rows));
    return true;
}

// Only warns and changes no data. Three queries run in turn: the interface by its trimmed name,
// one of its branches, then its limits. An unknown interface or one without branches returns
// silently.
void CheckInterfaceLimits(db::Connection& db, const std::string& interfaceName, int year, Prompt& prompt) {
    try {
        db::Statement i = db.Prepare("SELECT InterfaceID FROM Interface WHERE InterfaceName=?1");
        i.BindText(1, TrimCopy(interfaceName));
        if (!i.Step()) return;
        const std::int64_t id = i.GetInt64(0);
        db::Statement b = db.Prepare("SELECT BranchID FROM InterfaceBranches WHERE InterfaceID=?1 ORDER BY BranchID");
        b.BindInt64(1, id);
        if (!b.Step()) return;
        // A row with Year 0 counts for whatever year is asked, and one row is enough.
        db::Statement l = db.Prepare(
            "SELECT InterfaceID FROM InterfaceLimitMonthly WHERE (InterfaceID=?1 AND (Year=0 OR Year=?2)) ORDER BY Year");
        l.BindInt64(1, id);
        l.BindInt64(2, year);
        if (!l.Step()) prompt.MessageBox("Warning: No Monthly Limit defined for InterfaceID " + std::to_string(id));
    } catch (const std::exception& e) {
        // A database error becomes a message here, so the caller goes on.
        prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
    }
}

}  // namespace tq::app
