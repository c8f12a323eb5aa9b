/*
 * Writes one simulated hour of the open case as a PSS/E RAW file. OutputPSSERAW loads the hour's
 * binary results and the case lookups into one State object, spreads the area loads over the
 * single loads, and then runs the section writers in file order, each replacing case values with
 * the hour's where it has them. The order matters beyond the file layout: the load allocation and
 * the generator section build the area sums that the area section writes as net interchange. An
 * error inside a section ends that section only, while a failure during loading discards the
 * output.
 */
#include "app/core/psse/ExportPSSE.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ExportFormat.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/HourResults.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/shell/ShellErrors.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"

namespace tq::exchange {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Empty fields are kept, so "1,,3" gives three fields and an empty text gives one empty field. The
// result is never empty, which the back() call in ExportTransformer relies on.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Fields at commas outside apostrophes (names may hold commas).
std::vector<std::string> SplitFields(const std::string& text) {
    // One empty field is there from the start, so characters always have a field to go to. The
    // apostrophes stay in the text: 'A,B',1 gives 'A,B' and 1, and JoinCommas restores the record.
    // A doubled apostrophe flips the flag twice and leaves it as it was.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char ch : text) {
        if (ch == '\'') quoted = !quoted;
        if (ch == ',' && !quoted) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

std::string JoinCommas(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) out += ',';
        out += fields[i];
    }
    return out;
}

// Fields of one record joined by commas.
class Line {
public:
    Line& operator<<(const std::string& field) {
        // m_any records that a field was added even if it was empty; without it an empty first
        // field would lose its comma and the later fields would move one place to the left.
        if (!m_text.empty() || m_any) m_text += ',';
        m_text += field;
        m_any = true;
        return *this;
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    bool m_any = false;
};

float Single(const db::Statement& st, int column) { return static_cast<float>(st.GetDouble(column)); }

// The record's values go into typed fields, which take no null: a null in any
// of the columns stops the section instead of being written as 0.
void RequireValues(const db::Statement& st, std::initializer_list<int> columns) {
    for (int c : columns)
        if (st.IsNull(c)) throw std::runtime_error("Invalid use of Null");
}

}  // namespace

// The working data of one export run. The loaders fill it before the first section; after that the
// writers only look values up, except that ExportGenerator still adds to areaSums. It refers to
// the context and must not outlive it.
struct ExportPSSE::State {
    explicit State(ExchangeContext& c) : ctx(c), db(c.db) {}
    ExchangeContext& ctx;
    db::Connection& db;
    TextWriter raw;
    TextWriter log;
    float baseMVA = 100.0f;
    bool monteCarlo = false;
    SnapshotDate date;
    int hour = 0;
    std::string version;
    HourFileSelection selection;
    bool sourceV32 = false;  // the kept lines come from a file of revision 31 to 33

    std::vector<UnitHourResult> units;
    std::map<std::pair<std::int32_t, std::string>, std::size_t> unitIndex;  // first entry of (bus, id)
    std::map<std::tuple<std::int32_t, std::int32_t, std::string>, float> shifterFlow;  // per unit, first entry

    struct LoadArea {
        std::string name;
        std::int32_t id = 0;
        float hourLoad = 0.0f;
        float baseLoad = 0.0f;
    };
    std::vector<LoadArea> loadAreas;  // internal load areas, ascending LoadAreaID
    std::map<std::int32_t, std::size_t> loadAreaIndex;

    // Doubles as the test whether a bus is known: ExportGenerator, ExportBranch and
    // ExportXfmrAdjustment check it.
    std::map<std::int32_t, std::int32_t> busArea;  // "Bus" lookup: BusID -> PSSEAreaID
    struct AreaSum {
        double generation = 0;
        double load = 0;
    };
    // MW sums, created at 0 for each PSSEArea row. AllocateLoads adds the loads, ExportGenerator
    // the committed units, and ExportArea writes generation minus load.
    std::map<std::int32_t, AreaSum> areaSums;  // "PSSEArea" lookup
    struct BusInfo {
        std::int32_t owner = 0;
        float baseKV = 0.0f;
    };
    std::map<std::int32_t, BusInfo> buses;  // case bus list
    std::map<std::int32_t, BusAngleRow> angles;  // read before the first section

    struct LoadRow {
        std::int32_t bus = 0;
        std::string id;
        // Left at 0 for a load that is out of service, so it takes no share of its area's load.
        float pl = 0, ql = 0, ip = 0, iq = 0, yp = 0, yq = 0;
        float baseP = 0;
        float hourP = 0;
    };
    std::vector<LoadRow> loads;
    std::map<std::pair<std::int32_t, std::string>, std::size_t> loadIndex;

    std::string ResultPath(results::ResultFile file) const {
        return ctx.CaseFile(results::ResultFileName(file, date.year, monteCarlo));
    }
    void Status(const std::string& text) {
        ctx.host.ShowStatus(text);
        ctx.host.Yield();
    }
    void Progress(const char* text, long long count, long long interval) {
        // The first record, count 0, already shows the text. interval is a divisor and must not be
        // 0.
        if (count % interval == 0) Status(text + std::to_string(count) + "...");
    }
    void Write(const std::string& line) { raw.WriteLine(line); }

    // Runs one section writer; an error shows prefix + description and ends
    // that section only.
    void Section(const char* prefix, const std::function<void()>& body) {
        // Lines written before the error stay in the file, and the next section still starts with
        // its own opening record. The error does not change the export's return value.
        try {
            body();
        } catch (const std::exception& e) {
            ctx.host.ShowMessage(prefix + std::string(e.what()));
        }
    }

    std::string OwnerOfBus(std::int32_t bus) const {
        const auto it = buses.find(bus);
        return RightW(it == buses.end() ? 0 : it->second.owner, 5) + ",1.0000";
    }
    void AddToArea(std::int32_t bus, double mw, bool generation) {
        const auto b = busArea.find(bus);
        // A bus without an area, or an area without a PSSEArea row, is passed over: its MW appear
        // in no area total.
        if (b == busArea.end()) return;
        const auto a = areaSums.find(b->second);
        if (a == areaSums.end()) return;
        (generation ? a->second.generation : a->second.load) += mw;
    }
    // The bus angles of the hour's power flow: one record of BusAngle.bin
    // for every bus in service (Type other than 4), copied into the trace
    // file "Testing". A file that is missing, unreadable or holds fewer
    // records gives why ("" when read): the export then writes nothing
    // rather than buses with angles of 0.
    std::string ReadAngles() {
        const std::string path = ctx.CaseFile("BusAngle.bin");
        const std::int64_t count = db.Scalar("SELECT Count(*) FROM Bus WHERE Type <> 4").AsInt64();
        std::vector<BusAngleRow> rows;
        std::string error;
        if (!ReadBusAngleFile(path, rows, error)) return error;
        // Too few rows would leave buses without an angle, so the export is refused. Extra rows
        // are allowed: the resize below cuts them off, and because of this check it can only
        // shrink the vector.
        if (static_cast<std::int64_t>(rows.size()) < count)
            return "Input past end of file: " + path + " holds " + std::to_string(rows.size()) +
                   " bus records, the case has " + std::to_string(count) + " buses in service";
        rows.resize(static_cast<std::size_t>(count));
        for (const BusAngleRow& r : rows) angles.emplace(r.bus, r);
        TextWriter trace;
        trace.Create(ctx.CaseFile("Testing"));
        for (const BusAngleRow& r : rows)
            trace.WriteLine(std::to_string(r.bus) + "," + Plain(r.angle) + "," + std::to_string(r.type));
        trace.Close();
        return "";
    }
};

namespace {

using State = ExportPSSE::State;

// ---- hour results and lookups ----

bool ReadUnits(State& s) {
    std::string error;
    if (!ReadUnitHourResults(s.ResultPath(results::ResultFile::HourlyGenerator), s.selection, s.hour, s.units, error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    // The directory holds generator keys: resolve them to their buses.
    if (s.selection.saveGeneratorKey) ResolveGeneratorKeys(s.db, s.units);
    // Must follow the key resolution, because busOrKey has to hold bus numbers here. emplace keeps
    // the first of several entries for the same unit. The map stores positions, so units must not
    // be reordered afterwards.
    for (std::size_t i = 0; i < s.units.size(); ++i) s.unitIndex.emplace(std::make_pair(s.units[i].busOrKey, s.units[i].id), i);
    return true;
}

bool ReadShifters(State& s) {
    std::vector<ShifterHourResult> rows;
    std::string error;
    if (!ReadShifterHourResults(s.ResultPath(results::ResultFile::HourlyShifter), s.hour, rows, error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    // The flow is kept per unit: 50 MW on a base of 100 MVA becomes 0.5. ExportBranch multiplies
    // it by the reactance to get an angle, so baseMVA must be set before this runs.
    for (const ShifterHourResult& r : rows)
        s.shifterFlow.emplace(std::make_tuple(r.fromBus, r.toBus, r.circuit), r.flowMW / s.baseMVA);
    return true;
}

// Loads the table named by kind; a kind other than "PSSEArea" and "Bus" loads the load areas.
// Returns 0, or 1 after an error that was shown. The caller goes on either way, so a failed table
// makes the export return 1 without stopping it.
int LoadLookupTable(State& s, const std::string& kind) {
    try {
        // A Null where the table keeps a number or a name ends it there (the
        // rows before it stay).
        if (kind == "PSSEArea") {
            db::Statement st = s.db.Prepare("SELECT PSSEAreaID FROM PSSEArea ORDER BY PSSEAreaID");
            while (st.Step()) {
                RequireValues(st, {0});
                s.areaSums.emplace(static_cast<std::int32_t>(st.GetInt64(0)), State::AreaSum{});
            }
        } else if (kind == "Bus") {
            db::Statement st = s.db.Prepare("SELECT BusID, PSSEAreaID FROM Bus ORDER BY BusID");
            while (st.Step()) {
                RequireValues(st, {0, 1});
                s.busArea.emplace(static_cast<std::int32_t>(st.GetInt64(0)), static_cast<std::int32_t>(st.GetInt64(1)));
            }
        } else {
            // Only areas of internal regions are listed, in ascending LoadAreaID, because
            // ReadAreas matches the hour values by position. Another filter or order would give an
            // area the load of a different one.
            db::Statement st = s.db.Prepare(
                "SELECT LoadArea.LoadAreaName, LoadArea.LoadAreaID FROM LoadArea INNER JOIN Region "
                "ON LoadArea.RegionID = Region.RegionID WHERE Region.ExternalSys = 0 ORDER BY LoadArea.LoadAreaID");
            while (st.Step()) {
                RequireValues(st, {0, 1});
                State::LoadArea a;
                a.name = st.GetText(0);
                a.id = static_cast<std::int32_t>(st.GetInt64(1));
                s.loadAreaIndex.emplace(a.id, s.loadAreas.size());
                s.loadAreas.push_back(a);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        s.ctx.host.ShowMessage(app::ErrorNumberAndDescription(e));
        return 1;
    }
}

bool ReadAreas(State& s) {
    std::vector<float> loads;
    std::string error;
    if (!ReadAreaHourLoads(s.ResultPath(results::ResultFile::HourlyArea), s.selection, s.hour, loads, error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    // The nth value belongs to the nth internal load area, so the load areas must have been loaded
    // first. When the counts differ the loop ends with the shorter list, and areas without a value
    // keep 0.
    for (std::size_t i = 0; i < s.loadAreas.size() && i < loads.size(); ++i) s.loadAreas[i].hourLoad = loads[i];
    return true;
}

void LoadBusList(State& s) {
    db::Statement st = s.db.Prepare("SELECT BusID, Owner, BaseKV FROM Bus ORDER BY BusID");
    while (st.Step())
        s.buses[static_cast<std::int32_t>(st.GetInt64(0))] = {static_cast<std::int32_t>(st.GetInt64(1)), Single(st, 2)};
}

// ---- loads ----

void AllocateLoads(State& s) {
    // Spreads each internal area's hour load over its loads in proportion to their base MW. It
    // takes three passes, because a share needs the complete area sum: read the rows, add up
    // baseLoad, then set hourP. With loads of 30 and 10 MW and an area load of 60 MW the shares
    // are 0.75 and 0.25, giving 45 and 15 MW.
    try {
        db::Statement st = s.db.Prepare(
            "SELECT Bus.LoadAreaID, Bus.Type, PSSELoad.BusID, PSSELoad.LoadID, PSSELoad.Status, PSSELoad.PL, "
            "PSSELoad.QL, PSSELoad.IP, PSSELoad.IQ, PSSELoad.YP, PSSELoad.YQ, Region.ExternalSys "
            "FROM (PSSELoad INNER JOIN Bus ON PSSELoad.BusID = Bus.BusID) "
            "INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) "
            "ON Bus.LoadAreaID = LoadArea.LoadAreaID ORDER BY PSSELoad.BusID");
        std::vector<std::int32_t> areaOf;
        std::vector<bool> external;
        while (st.Step()) {
            State::LoadRow row;
            row.bus = static_cast<std::int32_t>(st.GetInt64(2));
            row.id = st.GetText(3);
            const bool inService = st.GetInt64(1) <= 3 && st.GetBool(4);
            if (inService) {
                // The components go into single-precision fields: a null one
                // ends the allocation.
                RequireValues(st, {5, 6, 7, 8, 9, 10});
                row.pl = Single(st, 5), row.ql = Single(st, 6), row.ip = Single(st, 7);
                row.iq = Single(st, 8), row.yp = Single(st, 9), row.yq = Single(st, 10);
            }
            // The MW of the three load models together: constant power, constant current and
            // constant admittance, the last two at nominal voltage.
            row.baseP = row.pl + row.ip + row.yp;
            areaOf.push_back(static_cast<std::int32_t>(st.GetInt64(0)));
            external.push_back(st.GetBool(11));
            s.loadIndex.emplace(std::make_pair(row.bus, row.id), s.loads.size());
            s.loads.push_back(row);
        }
        for (State::LoadArea& a : s.loadAreas) a.baseLoad = 0;
        for (std::size_t i = 0; i < s.loads.size(); ++i) {
            const auto a = s.loadAreaIndex.find(areaOf[i]);
            if (a != s.loadAreaIndex.end()) s.loadAreas[a->second].baseLoad += s.loads[i].baseP;
        }
        for (std::size_t i = 0; i < s.loads.size(); ++i) {
            State::LoadRow& row = s.loads[i];
            const auto a = s.loadAreaIndex.find(areaOf[i]);
            // Loads of external regions keep their base MW, since loadAreas holds no hour load for
            // their areas.
            if (external[i]) {
                row.hourP = row.baseP;
            } else if (a != s.loadAreaIndex.end() && s.loadAreas[a->second].baseLoad != 0) {
                const State::LoadArea& area = s.loadAreas[a->second];
                // The condition above keeps out an area whose base sum is 0, so this does not
                // divide by 0.
                const float share = row.baseP / area.baseLoad;
                row.hourP = share * area.hourLoad;
            } else {
                row.hourP = 0;
            }
            s.AddToArea(row.bus, row.hourP, false);
        }
    } catch (const std::exception& e) {
        s.ctx.host.ShowMessage(app::ErrorNumberAndDescription(e));
    }
}

// STATUS and the six components of one load in the hour.
void SetLoadHourValues(const State& s, std::int32_t bus, const std::string& id, int& status, float (&v)[6]) {
    // A load that the joins in AllocateLoads dropped, for example because its bus has no load
    // area, is written out of service with zeros.
    const auto it = s.loadIndex.find(std::make_pair(bus, id));
    if (it == s.loadIndex.end()) {
        status = 0;
        for (float& x : v) x = 0;
        return;
    }
    const State::LoadRow& row = s.loads[it->second];
    status = 1;
    if (row.baseP != 0) {
        // One factor scales all six components, which keeps the power factor and the mix of load
        // models. A load of 30 MW and 10 Mvar with an hour value of 45 MW gets the factor 1.5 and
        // is written with 45 MW and 15 Mvar.
        const float f = row.hourP / row.baseP;
        const float base[6] = {row.pl, row.ql, row.ip, row.iq, row.yp, row.yq};
        for (int k = 0; k < 6; ++k) v[k] = base[k] * f;
    } else {
        v[0] = row.hourP;
        v[1] = 0.4359f * row.hourP;
        for (int k = 2; k < 6; ++k) v[k] = 0;
    }
}

// ---- sections ----

void ExportBus(State& s) {
    db::Statement st = s.db.Prepare(
        "SELECT BusID, Name, BaseKV, Type, GL, BL, VM, VA, PSSEAreaID, PSSEZoneID, Owner FROM Bus ORDER BY BusID");
    long long count = 0;
    while (st.Step()) {
        s.Progress("Exporting Bus ", count++, 100);
        // GL and BL stay 0 when null: a version-32 import leaves them unset.
        RequireValues(st, {0, 1, 2, 3, 6, 8, 9, 10});
        const std::int32_t bus = static_cast<std::int32_t>(st.GetInt64(0));
        const std::int64_t type = st.GetInt64(3);
        std::int64_t hourType = type;
        float angle = Single(st, 7);
        // Type and angle come from BusAngle.bin when the bus has a row there. A bus without one
        // keeps the values of the case, and only then must VA be present.
        const auto a = s.angles.find(bus);
        if (a != s.angles.end()) hourType = a->second.type, angle = a->second.angle;
        else RequireValues(st, {7});
        // A bus of type 3 stays the swing bus whatever type the hour's file gives; other buses
        // take the hour's type.
        Line line;
        line << RightW(bus, 5) << QuotedLeftW(st.GetText(1), 8) << FixedW(Single(st, 2), 4, 9)
             << RightW(type == 3 ? 3 : hourType, 2) << FixedW(Single(st, 4), 3, 10) << FixedW(Single(st, 5), 3, 10)
             << RightW(st.GetInt64(8), 4) << RightW(st.GetInt64(9), 4) << Fixed(Single(st, 6), 5)
             << FixedW(angle, 4, 10) << RightW(st.GetInt64(10), 4);
        s.Write(line.Text());
    }
}

void ExportLoad(State& s) {
    // In the RAW format a record with 0 in the first field ends a section, and the text after the
    // slash is a comment. ExportBus therefore writes no closing line: the line that opens the
    // loads closes the buses.
    s.Write("0  / END OF BUS DATA, BEGIN LOAD DATA");
    db::Statement st = s.db.Prepare(
        "SELECT BusID, Name, LoadID, Status, PSSELoadAreaID, PSSELoadZoneID, PL, QL, IP, IQ, YP, YQ, Owner "
        "FROM PSSELoad ORDER BY BusID, LoadID");
    long long count = 0;
    while (st.Step()) {
        s.Progress("Exporting Load ", count++, 100);
        RequireValues(st, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        const std::int32_t bus = static_cast<std::int32_t>(st.GetInt64(0));
        const std::string id = st.GetText(2);
        int status = st.GetBool(3) ? 1 : 0;
        float v[6];
        for (int k = 0; k < 6; ++k) v[k] = Single(st, 6 + k);
        // Only loads in service in the case get hour values; the others keep their base components
        // with status 0. The call can still set status to 0, when the load has no allocated row.
        if (status == 1) SetLoadHourValues(s, bus, id, status, v);
        const std::int64_t owner = st.GetInt64(12);
        Line line;
        line << RightW(bus, 5) << QuotedLeftW(id, 2) << std::to_string(status) << RightW(st.GetInt64(4), 4)
             << RightW(st.GetInt64(5), 4);
        for (float x : v) line << FixedW(x, 3, 10);
        line << RightW(owner == 0 ? 1 : owner, 4);
        s.Write(line.Text());
    }
}

void ExportGenerator(State& s) {
    // Units on this bus are written in service whatever the results say. It stays 0 when no bus
    // has type 3.
    std::int32_t swingBus = 0;
    {
        db::Statement st = s.db.Prepare("SELECT BusID FROM Bus WHERE Type = 3");
        if (st.Step()) swingBus = static_cast<std::int32_t>(st.GetInt64(0));
    }
    s.Write("0 / END OF LOAD DATA, BEGIN GENERATOR DATA");
    // The left join keeps generators without an NT_Generator row; these are written with the
    // defaults below.
    db::Statement st = s.db.Prepare(
        "SELECT Generator.BusID, Generator.GeneratorID, Generator.PSSEMaxCap, Generator.PSSEMinCap, "
        "Generator.InitialDispatch, Generator.ServiceStatus, NT_Generator.QG_qgen, QT_qmax, QB_qmin, IREG_igregbus, "
        "MBASE_mbase, ZR_zgenr, ZX_zgenx, RT_rtr, XT_xtr, GTAP_gtap, VS, RMPCT, NT_Generator.Owner_Fraction "
        "FROM Generator LEFT JOIN NT_Generator ON Generator.GeneratorKey = NT_Generator.GeneratorKey "
        "ORDER BY Generator.BusID, Generator.GeneratorID");
    long long count = 0;
    while (st.Step()) {
        s.Progress("Exporting Generator ", count++, 100);
        RequireValues(st, {0, 1, 2, 3, 4, 5});
        const std::int32_t bus = static_cast<std::int32_t>(st.GetInt64(0));
        const std::string id = Trim(st.GetText(1));
        const float initial = Single(st, 4);
        const bool inService = st.GetBool(5);
        float pg = initial;
        int stat = inService ? 1 : 0;
        // A null QG_qgen is taken to mean that there is no kept row, and the other NT_Generator
        // columns are then ignored.
        const bool kept = !st.IsNull(6);
        // Written when there is no kept row: wide reactive limits, the system base as machine
        // base, and a voltage target, source reactance and tap ratio of 1.
        float qt = 9999, qb = -9999, vs = 1, mbase = s.baseMVA, zr = 0, zx = 1, rt = 0, xt = 0, gtap = 1, rmpct = 100;
        std::int64_t ireg = 0;
        std::string owners;
        if (kept) {
            RequireValues(st, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
            qt = Single(st, 7), qb = Single(st, 8), ireg = st.GetInt64(9), mbase = Single(st, 10);
            zr = Single(st, 11), zx = Single(st, 12), rt = Single(st, 13), xt = Single(st, 14);
            gtap = Single(st, 15), vs = Single(st, 16), rmpct = Single(st, 17);
            owners = st.GetText(18);
        }
        if (owners.empty()) owners = s.OwnerOfBus(bus);
        // The unit's hour values.
        bool found = false;
        // The hour results decide first. A unit listed as committed takes its hour generation, and
        // one listed as not committed goes out of service even if the case has it in service.
        const auto u = s.unitIndex.find(std::make_pair(bus, id));
        if (u != s.unitIndex.end()) {
            const UnitHourResult& r = s.units[u->second];
            pg = r.generation;
            stat = r.commitment != 0 ? 1 : 0;
            // A committed unit on a bus without an area counts as not found, so the case values
            // replace its hour values when the case has it in service.
            found = stat == 0 || s.busArea.count(bus) != 0;
            if (stat == 1) s.AddToArea(bus, pg, true);
        } else {
            stat = 0;
        }
        // Falls back to the case: a unit in service there but without usable hour values runs at
        // InitialDispatch. A unit listed as not committed has found set and is not brought back
        // here.
        if (!found && inService) stat = 1, pg = initial;
        // A power flow needs a machine at the swing bus, so this overrides both decisions above;
        // pg keeps the value it has.
        if (bus == swingBus) stat = 1;
        float qg = 0;
        if (stat == 1) {
            // Reactive power starts at half the active power. With a kept, non-zero QG_qgen the
            // original ratio is used instead: 20 Mvar at an initial 100 MW becomes 30 Mvar at 150
            // MW. The result is then limited to the range from qb to qt, so a qt of 25 would cut
            // it to 25.
            qg = 0.5f * pg;
            const float qgen = kept ? Single(st, 6) : 0.0f;
            if (kept && qgen != 0 && initial != 0) qg = qgen * pg / initial;
            if (qg > qt) qg = qt;
            else if (qg < qb) qg = qb;
        } else {
            // Cleared because pg may still hold the initial dispatch.
            pg = 0;
        }
        Line line;
        line << RightW(bus, 5) << QuotedLeftW(st.GetText(1), 2) << FixedW(pg, 3, 10) << FixedW(qg, 3, 10)
             << FixedW(qt, 3, 10) << FixedW(qb, 3, 10) << Fixed(vs, 5) << RightW(ireg, 5) << FixedW(mbase, 3, 10)
             << FixedW(zr, 5, 10) << FixedW(zx, 5, 10) << FixedW(rt, 5, 10) << FixedW(xt, 5, 10) << Fixed(gtap, 5)
             << std::to_string(stat) << FixedW(rmpct, 1, 7) << FixedW(Single(st, 2), 3, 10)
             << FixedW(Single(st, 3), 3, 10) << owners;
        s.Write(line.Text());
    }
}

// Midnight at the start of the day as text. The zero-padded, year-first form sorts like the dates
// themselves: 4 July 2030 gives 2030-07-04 00:00:00.
std::string DateKey(const SnapshotDate& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", d.year, d.month, d.day);
    return text;
}

// Writes the AC branches; DC lines go to ExportTwoTerminalDC. With v30 transformers are left out,
// since ExportTransformer writes them, and the record has no ratio and angle fields. Without it a
// transformer is a branch line that carries both.
void ExportBranch(State& s, bool v30) {
    s.Write("0 / END OF GENERATOR DATA, BEGIN BRANCH DATA");
    std::map<std::int64_t, bool> outages;
    {
        db::Statement st = s.db.Prepare(
            "SELECT DISTINCT BranchID FROM BranchMER WHERE Date1 < ? AND Date2 > ? AND (Mode = 1 OR Mode = 3) "
            "ORDER BY BranchID");
        // Both bounds use the same day, so an outage applies when it starts before that midnight
        // and ends after it; the hour within the day plays no part.
        const std::string key = DateKey(s.date);
        st.BindText(1, key);
        st.BindText(2, key);
        while (st.Step()) outages[st.GetInt64(0)] = true;
    }
    // An unset DCLineNumber or Ratio counts as 0: the RAW import leaves DCLineNumber
    // unset on every AC branch and the EPC import leaves both unset on its lines.
    db::Statement st = s.db.Prepare(
        std::string("SELECT Branch.BranchID, FromBus, ToBus, CKT, R, X, B, RateA, RateB, RateC, Ratio, Angle, Status, "
                    "PhaseShiftUB, PhaseShiftLB, PhaseShiftMWUB, PhaseShiftMWLB, Branch.GI, BI, GJ, BJ, Length, "
                    "NT_Branch.Owner_Fraction FROM Branch LEFT JOIN NT_Branch ON Branch.BranchID = NT_Branch.BranchID "
                    "WHERE COALESCE(Branch.DCLineNumber, 0) = 0") +
        (v30 ? " AND COALESCE(Branch.Ratio, 0) = 0" : "") + " ORDER BY FromBus, ToBus, CKT");
    long long count = 0;
    while (st.Step()) {
        // Ratio, Angle, GI, BI, GJ and BJ stay 0 when null: the EPC import leaves them unset.
        RequireValues(st, {1, 2, 3, 4, 5, 6, 7, 8, 9, 21});
        const std::int32_t from = static_cast<std::int32_t>(st.GetInt64(1));
        const std::int32_t to = static_cast<std::int32_t>(st.GetInt64(2));
        // Every branch counts, also one that is not written.
        const long long number = count++;
        if (!s.busArea.count(from) || !s.busArea.count(to)) continue;
        s.Progress("Exporting Branch ", number, 100);
        const int status = st.GetBool(12) && !outages.count(st.GetInt64(0)) ? 1 : 0;
        std::string owners = st.GetText(22);
        if (owners.empty()) owners = s.OwnerOfBus(from);
        const std::string ckt = st.GetText(3);
        Line line;
        line << RightW(from, 5) << RightW(to, 6) << QuotedLeftW(ckt, 2);
        for (int c = 4; c <= 6; ++c) line << FixedW(st.GetDouble(c), 5, 10);
        for (int c = 7; c <= 9; ++c) line << FixedW(st.GetDouble(c), 2, 8);
        if (!v30) {
            double angle = st.GetDouble(11);
            // Any non-zero shift or MW limit marks a phase shifter, whose angle depends on the
            // hour. It follows from the DC power flow relation, flow times reactance in radians,
            // turned into degrees: 0.5 per unit over a reactance of 0.1 gives 0.05 radians,
            // written as 2.865. A shifter without an hour flow gets 0, and other branches keep the
            // case angle.
            if (st.GetDouble(13) != 0 || st.GetDouble(14) != 0 || st.GetDouble(15) != 0 || st.GetDouble(16) != 0) {
                const auto f = s.shifterFlow.find(std::make_tuple(from, to, Trim(ckt)));
                angle = f == s.shifterFlow.end() ? 0.0 : f->second * st.GetDouble(5) * 180.0 / 3.14159265;
            }
            line << Fixed(st.GetDouble(10), 5) << FixedW(angle, 3, 8);
        }
        for (int c = 17; c <= 20; ++c) line << FixedW(st.GetDouble(c), 5, 10);
        line << std::to_string(status) << FixedW(st.GetDouble(21), 2, 7) << owners;
        s.Write(line.Text());
    }
}

// Writes the tap and phase control data that the V26 layout keeps apart from the branch records.
// The inner join leaves out transformers without an NT_Xfmr_RAW row.
void ExportXfmrAdjustment(State& s) {
    s.Write("0 / END OF BRANCH DATA, BEGIN TRANSFORMER ADJUSTMENT DATA");
    db::Statement st = s.db.Prepare(
        "SELECT Branch.FromBus, Branch.ToBus, Branch.CKT, Branch.PhaseShiftUB, Branch.PhaseShiftLB, "
        "Branch.PhaseShiftMWUB, Branch.PhaseShiftMWLB, NT_Xfmr_RAW.ICONT, RMA, RMI, VMA, VMI, STEP, \"TABLE\", "
        "CNTRL, CR, CX FROM Branch INNER JOIN NT_Xfmr_RAW ON Branch.BranchID = NT_Xfmr_RAW.BranchID "
        "WHERE Branch.Ratio <> 0 ORDER BY Branch.FromBus, Branch.ToBus, Branch.CKT");
    long long count = 0;
    while (st.Step()) {
        RequireValues(st, {0, 1, 2});
        const std::int32_t from = static_cast<std::int32_t>(st.GetInt64(0));
        const std::int32_t to = static_cast<std::int32_t>(st.GetInt64(1));
        const long long number = count++;
        if (!s.busArea.count(from) || !s.busArea.count(to)) continue;
        s.Progress("Exporting Xfmr Adjustment ", number, 100);
        // Written when ICONT is null; otherwise the other kept columns must all have a value.
        std::int64_t icont = 0, table = 0, cntrl = 1;
        float rma = 1.5f, rmi = 0.51f, vma = 1.5f, vmi = 0.51f, step = 0.00625f, cr = 0, cx = 0;
        if (!st.IsNull(7)) {
            RequireValues(st, {8, 9, 10, 11, 12, 13, 14, 15, 16});
            icont = st.GetInt64(7), rma = Single(st, 8), rmi = Single(st, 9), vma = Single(st, 10);
            vmi = Single(st, 11), step = Single(st, 12), table = st.GetInt64(13), cntrl = st.GetInt64(14);
            cr = Single(st, 15), cx = Single(st, 16);
        }
        const float ub = Single(st, 3), lb = Single(st, 4), mwub = Single(st, 5), mwlb = Single(st, 6);
        // For a phase shifter the first pair of limits is an angle range and the second a MW
        // range, so the case's own limits replace the kept or default ones. One non-zero limit is
        // enough, but then none of the four may be null.
        if (ub != 0 || lb != 0 || mwub != 0 || mwlb != 0) {
            RequireValues(st, {3, 4, 5, 6});
            rma = ub, rmi = lb, vma = mwub, vmi = mwlb;
        }
        Line line;
        line << RightW(from, 5) << RightW(to, 6) << QuotedLeftW(st.GetText(2), 2) << RightW(icont, 6) << Plain(rma)
             << Plain(rmi) << Plain(vma) << Plain(vmi) << FixedW(step, 5, 8) << RightW(table, 2)
             << std::to_string(cntrl) << FixedW(cr, 5, 8) << FixedW(cx, 5, 8);
        s.Write(line.Text());
    }
}

// Writes the kept transformer records back line by line. Two things change: the status in a first
// line, and the last field in the second line of a three-winding transformer.
void ExportTransformer(State& s) {
    s.Write("0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA");
    // Status of the first transformer branch joining two buses, either direction.
    std::map<std::pair<std::int32_t, std::int32_t>, int> status;
    {
        db::Statement st = s.db.Prepare("SELECT FromBus, ToBus, Status FROM Branch WHERE Ratio <> 0 ORDER BY BranchID");
        while (st.Step()) {
            std::int32_t a = static_cast<std::int32_t>(st.GetInt64(0)), b = static_cast<std::int32_t>(st.GetInt64(1));
            // The smaller bus number goes first, so a branch from 20 to 10 and a record from 10 to
            // 20 share the key (10, 20). statusOf orders its pair the same way.
            if (a > b) std::swap(a, b);
            status.emplace(std::make_pair(a, b), st.GetBool(2) ? 1 : 0);
        }
    }
    auto statusOf = [&](double i, double j) {
        std::int32_t a = static_cast<std::int32_t>(std::lround(i)), b = static_cast<std::int32_t>(std::lround(j));
        if (a > b) std::swap(a, b);
        const auto it = status.find(std::make_pair(a, b));
        // A transformer without a matching branch in the case is written out of service.
        return it == status.end() ? 0 : it->second;
    };
    db::Statement st = s.db.Prepare("SELECT SubID, I, K, Record FROM NT_Transformer ORDER BY ID, SubID");
    long long count = 0;
    while (st.Step()) {
        s.Progress("Exporting Transformer", count++, 10);
        const std::int64_t sub = st.GetInt64(0);
        const std::string record = st.GetText(3);
        if (sub == 2 && st.GetInt64(2) != 0) {
            std::vector<std::string> fields = SplitCommas(record);
            const auto a = s.angles.find(static_cast<std::int32_t>(st.GetInt64(1)));
            if (a != s.angles.end()) fields.back() = Plain(a->second.angle);
            s.Write(JoinCommas(fields));
        } else if (sub == 1) {
            std::vector<std::string> fields = SplitCommas(record);
            // STAT is the twelfth field: a shorter line ends the section.
            if (fields.size() < 12) throw std::runtime_error("Subscript out of range");
            double i = 0, j = 0;
            TryParseNumber(fields[0], i);
            TryParseNumber(fields[1], j);
            fields[11] = std::to_string(statusOf(i, j));
            s.Write(JoinCommas(fields));
        } else {
            s.Write(record);
        }
    }
}

// Needs the finished sums of AllocateLoads and ExportGenerator, so it must run after the generator
// section.
void ExportArea(State& s) {
    s.Write("0 / END OF TRANSFORMER ADJUSTMENT DATA, BEGIN AREA DATA");
    db::Statement st = s.db.Prepare(
        "SELECT PSSEArea.PSSEAreaID, PSSEArea.PSSEAreaName, NT_Area.ISW_swing, NT_Area.PTOL_pnettol "
        "FROM PSSEArea LEFT JOIN NT_Area ON PSSEArea.PSSEAreaID = NT_Area.ID");
    long long count = 0;
    while (st.Step()) {
        s.Progress("Exporting Area ", count++, 10);
        RequireValues(st, {0, 1});
        const std::int32_t id = static_cast<std::int32_t>(st.GetInt64(0));
        float pdes = 0;
        const auto a = s.areaSums.find(id);
        // The desired net interchange is the area's surplus: 500 MW generated against 420 MW of
        // load gives 80. Losses are not part of it.
        if (a != s.areaSums.end()) pdes = static_cast<float>(a->second.generation - a->second.load);
        // A null swing bus also stands for an area without an NT_Area row; the record then gets
        // swing bus 0 and a tolerance of 10 MW.
        const bool kept = !st.IsNull(2);
        if (kept) RequireValues(st, {3});
        Line line;
        line << RightW(id, 4) << RightW(kept ? st.GetInt64(2) : 0, 6) << FixedW(pdes, 3, 10)
             << FixedW(kept ? Single(st, 3) : 10.0f, 3, 10) << QuotedLeftW(st.GetText(1), 11);
        s.Write(line.Text());
    }
}

// A DC line takes three records: the line itself and one for each converter. When the source
// records were kept, only the line record is changed; otherwise all three are built from defaults.
void ExportTwoTerminalDC(State& s) {
    s.Write("0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA");
    s.Status("Exporting Two Terminal DC");
    db::Statement st = s.db.Prepare("SELECT FromBus, ToBus, DCLineNumber, DCLineMWLevel FROM Branch WHERE DCLineNumber <> 0");
    db::Statement kept = s.db.Prepare("SELECT FirstRecord, SecondRecord, ThirdRecord FROM NT_TwoTermDC_RAW WHERE I = ?");
    // Every DC line counts, also one that is not written.
    long long count = -1;
    while (st.Step()) {
        ++count;
        RequireValues(st, {3});
        const std::int32_t from = static_cast<std::int32_t>(st.GetInt64(0));
        const std::int32_t to = static_cast<std::int32_t>(st.GetInt64(1));
        const std::int64_t number = st.GetInt64(2);
        const double mw = st.GetDouble(3);
        // One prepared statement serves all lines, so it is reset before the next number is bound.
        kept.Reset();
        kept.BindInt64(1, number);
        if (kept.Step()) {
            // The number, control mode 1 (power) and the MW level are written anew; of the first
            // four fields only the third, the line resistance, comes from the kept record.
            FieldSet fields(4);
            // The rest starts at the fifth field, which may be empty (",..."):
            // it is written as it stands so the fields keep their places.
            const std::string rest = NetworkDataExIm::ParseRecordFields(kept.GetText(0), fields, 4, 0);
            double rdc = 0;
            TryParseNumber(fields[3].Text(), rdc);
            Line line;
            line << RightW(number, 3) << "1" << FixedW(rdc, 4, 10) << FixedW(mw, 2, 10);
            std::string text = line.Text();
            if (!rest.empty()) text += "," + rest;
            s.Write(text);
            s.Write(kept.GetText(1));
            s.Write(kept.GetText(2));
        } else {
            // A built record needs the base voltage of both ends, so a line with an unknown bus is
            // passed over before anything is logged or written.
            RequireValues(st, {0, 1});
            const auto f = s.buses.find(from), t = s.buses.find(to);
            if (f == s.buses.end() || t == s.buses.end()) continue;
            s.log.WriteLine("'" + std::to_string(number) +
                            "' DC line in database cannot be found in original data of power flow case. Tarvolen output "
                            "the DC line by taking default value of PSSE raw. Please verify.");
            const float kvFrom = f->second.baseKV, kvTo = t->second.baseKV;
            // The scheduled voltage is the higher base voltage of the two ends, for example 500.00
            // for ends at 500 and 230 kV.
            Line first;
            first << RightW(number, 3) << "1" << "    0.0000" << FixedW(mw, 2, 10)
                  << FixedW(std::max(kvFrom, kvTo), 2, 10) << "      0.00" << "      0.00" << "      0.00" << "'I'"
                  << "      0.00" << "  20" << "   1.00000";
            s.Write(first.Text());
            // The format puts the rectifier record first, here the from bus, and then the
            // inverter, the to bus.
            for (const auto& [bus, kv] : {std::make_pair(from, kvFrom), std::make_pair(to, kvTo)}) {
                Line converter;
                converter << RightW(bus, 5) << " 2" << "20.00" << "15.00" << " 0.0000" << " 0.1000" << FixedW(kv, 1, 6)
                          << "1.00000" << "1.00000" << "1.50000" << "0.51000" << "0.00625" << "    0" << "    0"
                          << "    0" << "'1 '" << " 0.0000";
                s.Write(converter.Text());
            }
        }
        s.Status("Exporting TWO-TERMINAL DC " + std::to_string(count) + "...");
    }
}

// The bus number of a kept line's field (1-based), or nullopt when it is none.
bool KeptLineBusExists(const State& s, const std::string& record, int field) {
    // Tokens are taken one after another until the wanted field is reached, each call handing on
    // the rest of the text, so field must be at least 1. A token that is no number counts as an
    // unknown bus, and the caller drops the line.
    std::string text = Trim(record), token, rest;
    for (int i = 0; i < field; ++i) {
        NetworkDataExIm::GetNextToken(text, token, rest);
        text = rest;
    }
    double number = 0;
    if (!TryParseNumber(token, number)) return false;
    return s.buses.count(static_cast<std::int32_t>(std::lround(number))) != 0;
}

// Kept lines of one NT_* table; busField 0 writes every line.
void ExportKept(State& s, const char* table, int busField, const char* status, long long interval) {
    db::Statement st = s.db.Prepare(std::string("SELECT Record FROM ") + table);
    const std::string name = table;
    long long count = 0;
    while (st.Step()) {
        // Every kept line counts, also one the bus filter drops.
        s.Progress(status, count++, interval);
        std::string record = st.GetText(0);
        if (busField != 0 && !KeptLineBusExists(s, record, busField)) continue;
        if (s.sourceV32 && (name == "NT_FACTS_RAW" || name == "NT_MultiSectionLine_RAW")) {
            // Their version-32 layout has no version-30 form.
            s.log.WriteLine(std::string(name == "NT_FACTS_RAW" ? "FACTS device" : "Multi-section line") +
                            " of a version-32 source left out: " + record);
            continue;
        }
        if (s.sourceV32 && name == "NT_SwitchedShunt_RAW") {
            // I, MODSW, ADJM, STAT, VSWHI, ... -> I, MODSW, VSWHI, ...; a shunt out of service is left out.
            std::vector<std::string> fields = SplitFields(record);
            if (fields.size() >= 4) {
                double stat = 1;
                // A status that cannot be read counts as in service.
                if (TryParseNumber(fields[3], stat) && stat == 0) continue;
                // Removes the third and fourth fields: 7,1,0,1,1.05 becomes 7,1,1.05. A line with
                // fewer than four fields is written unchanged.
                fields.erase(fields.begin() + 2, fields.begin() + 4);
                record = JoinCommas(fields);
            }
        }
        s.Write(record);
    }
}

// VSC DC lines: a name line and two converter lines, kept or dropped together
// by the converter buses.
void ExportVSCDC(State& s) {
    s.Write("0 / END OF TWO-TERMINAL DC DATA, BEGIN VSC DC LINE DATA");
    db::Statement st = s.db.Prepare("SELECT Record FROM NT_VoltageSourceConverter_RAW");
    std::vector<std::string> group;
    long long count = 0;
    // Writes the collected group or drops it whole, then empties it. The check starts at index 1
    // because the first line holds the name; one converter at an unknown bus is enough to drop
    // all. An empty group, as at the first name line, writes nothing.
    auto flush = [&] {
        bool keep = !group.empty();
        for (std::size_t i = 1; i < group.size(); ++i) keep = keep && KeptLineBusExists(s, group[i], 1);
        if (keep)
            for (const std::string& line : group) s.Write(line);
        group.clear();
    };
    while (st.Step()) {
        s.Progress("Exporting Switched Shunt ", count++, 100);
        const std::string record = st.GetText(0);
        // A line that begins with an apostrophe is a name line and opens a new group, so the group
        // before it is finished first. This relies on the rows arriving in the order of the
        // original lines.
        if (!Trim(record).empty() && Trim(record)[0] == '\'') flush();
        group.push_back(record);
    }
    // No name line follows the last group, so it is finished here.
    flush();
}

// Writes a zone or owner table. The query must give the number in column 0 and the name in column
// 1; zone 3 named NORTH becomes "   3,'NORTH   '".
void ExportNamed(State& s, const char* sql, const char* status) {
    db::Statement st = s.db.Prepare(sql);
    long long count = 0;
    while (st.Step()) {
        s.Progress(status, count++, 10);
        RequireValues(st, {0, 1});
        s.Write(RightW(st.GetInt64(0), 4) + "," + QuotedLeftW(st.GetText(1), 8));
    }
}

}  // namespace

ExportPSSE::ExportPSSE(ExchangeContext& context) : m_context(context) {
    // The last part of the folder path is the case name in the title line. A folder with a
    // trailing separator would give an empty name.
    m_caseName = std::filesystem::path(context.caseFolder).filename().string();
}

ExportPSSE::~ExportPSSE() = default;

// Returns 0, or 1 when the export failed or a lookup table could not be loaded completely. In the
// second case the file is still written and m_error stays empty, so 1 alone does not mean that
// there is no new file.
int ExportPSSE::OutputPSSERAW(const std::string& target, const SnapshotDate& date, int hourOfYear,
                              const std::string& version) {
    State s(m_context);
    m_error.clear();
    auto fail = [&](const std::string& description) {
        s.raw.Discard();  // a failed export keeps the earlier file
        s.log.Close();
        m_error = "OutputPSSERAW: " + description;
        m_context.host.ShowMessage(m_error);
        return 1;
    };
    try {
        // The system MVA base (parameter 101, written by the imports) and the
        // Monte Carlo flag (parameter 21).
        const db::Value base = s.db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101");
        if (base.IsNull()) return fail("SimulationControl has no System MVA Base row (parameter 101).");
        s.baseMVA = static_cast<float>(std::atof(base.AsText().c_str()));
        const db::Value mc = s.db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 21");
        if (mc.IsNull()) return fail("SimulationControl has no Monte Carlo Simulation row (parameter 21).");
        s.monteCarlo = std::atof(mc.AsText().c_str()) != 0;
        s.date = date;
        s.hour = hourOfYear;
        s.version = version;
        s.Status("Retrieving simulation results from binary files...");
        // Opened before the results are read, so a target that cannot be written is reported
        // early. Until Close the text stands under a temporary name and the earlier file is
        // untouched.
        s.raw.CreateOutput(target);
        // A control file that cannot be read is reported; the variable
        // positions stay unset and the generator results then fail.
        try {
            s.selection = ReadHourFileSelection(m_context.caseFolder);
        } catch (const std::exception& e) {
            m_context.host.ShowMessage(std::string("Error Occured. Err=") + e.what());
        }
        // The values set above are needed here: the year and the Monte Carlo flag choose the
        // result files, and the base scales the shifter flows.
        if (!ReadUnits(s) || !ReadShifters(s)) return fail("There is no record or record is corrupted for this hour.");
        int result = 0;
        for (const char* kind : {"Bus", "PSSEArea", "LoadArea"}) result |= LoadLookupTable(s, kind);
        // Has to stand between the load areas, which it fills by position, and AllocateLoads,
        // which shares out what it read.
        if (!ReadAreas(s)) return fail("There is no record for this hour.");
        s.log.Create(m_context.CaseFile(kExportPsseLogName));
        AllocateLoads(s);
        LoadBusList(s);

        const db::Value second =
            s.db.Scalar("SELECT Value FROM NT_GenInfo WHERE Name = ?", {std::string("SECONDRECORD")});
        if (second.IsNull())
            return fail("The case holds no second title line of a RAW file (NT_GenInfo 'SECONDRECORD'): its network "
                        "was not imported from a RAW file.");
        const db::Value revision =
            s.db.Scalar("SELECT Comments FROM NT_GenInfo WHERE Name = ?", {std::string("CaseType")});
        // A missing revision counts as 0, which leaves the kept lines as they are. From 31 to 33
        // ExportKept converts the switched shunts and leaves out FACTS devices and multi-section
        // lines.
        const double sourceRevision = revision.IsNull() ? 0 : std::atof(revision.AsText().c_str());
        s.sourceV32 = sourceRevision >= 31 && sourceRevision <= 33;
        // ExportBus and ExportTransformer need the angles, so they are read before the first
        // record.
        if (const std::string error = s.ReadAngles(); !error.empty()) return fail("Error Occured. Err=" + error);
        // With any other version text both flags stay false, and no branch or transformer section
        // is written.
        const bool v26 = version == "V26", v30 = version == "V30";
        // The three heading lines of a RAW file: the case identification with the base, for
        // example "0 100", then two title lines. The first title comes from the imported file, the
        // second names the hour.
        s.Write("0 " + Plain(s.baseMVA));
        s.Write(second.AsText());
        s.Write("Tarvolen Case '" + m_caseName + "' at " + std::to_string(hourOfYear) + "th hour of " +
                std::to_string(date.year) + " on " + ShortDate(date.year, date.month, date.day) + ".");

        // The order is that of the file. After the buses each body starts by closing the section
        // before it, so a section cannot be moved alone. The generators must also come before the
        // areas, which need their sums.
        s.Section("ExportBus: ", [&] { ExportBus(s); });
        s.Section("ExportBus: ", [&] { ExportLoad(s); });
        s.Section("ExportBus: ", [&] { ExportGenerator(s); });
        if (v26) {
            s.Section("ExportBranch: ", [&] { ExportBranch(s, false); });
            s.Section("ExportXfmrAdjustment: ", [&] { ExportXfmrAdjustment(s); });
        } else if (v30) {
            s.Section("ExportBranch: ", [&] { ExportBranch(s, true); });
            s.Section("ExportTransformer: ", [&] { ExportTransformer(s); });
        }
        s.Section("ExportArea: ", [&] { ExportArea(s); });
        s.Section("ExportTwoTerminalDC: ", [&] { ExportTwoTerminalDC(s); });
        if (v30) s.Section("ExportSwitchedShunt: ", [&] { ExportVSCDC(s); });
        // The sections after the DC lines: kept lines of the NT_* tables (bus
        // filter on a field, 0 for none) and the zone and owner tables.
        struct Tail {
            const char* prefix;
            const char* opening;
            const char* table;  // nullptr: a named-record query
            const char* query;
            int busField;
            const char* status;
            // Used only together with table, where it must not be 0; ExportNamed has its own step
            // of 10.
            long long interval;
        };
        // The entries stand in file order, and the opening text of each closes the one before. Bus
        // field 1 filters the switched shunts by their bus, and field 2 the FACTS devices, whose
        // records begin with the device number.
        static const Tail tail[] = {
            {"ExportSwitchedShunt: ", " 0 / END OF TWO-TERMINAL DC DATA, BEGIN SWITCHED SHUNT DATA",
             "NT_SwitchedShunt_RAW", nullptr, 1, "Exporting Switched Shunt ", 100},
            {"ExportXfmrZCorrection: ", "0 / END OF SWITCHED SHUNT DATA, BEGIN IMPEDANCE CORRECTION DATA",
             "NT_XfmrZCorrection", nullptr, 0, "Exporting Impedance Correction ", 100},
            {"", "0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA", nullptr, nullptr, 0,
             "Exporting Multi-terminal DC", 0},
            {"ExportMultisectionLine: ", "0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA",
             "NT_MultiSectionLine_RAW", nullptr, 0, "Exporting MULTI-SECTION LINE ", 100},
            {"ExportZone: ", "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA", nullptr,
             "SELECT PSSEZoneID, PSSEZoneName FROM PSSEZone", 0, "Exporting Zone ", 10},
            {"ExportZone: ", "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA", "NT_InterareaTransfer_RAW",
             nullptr, 0, "Exporting Interarea Transfer ", 10},
            {"ExportOwner: ", "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA", nullptr,
             "SELECT ID, Name FROM Owner", 0, "Exporting Owner ", 10},
            {"ExportFACTS: ", "0 / END OF OWNER DATA, BEGIN FACTS CONTROL DEVICE DATA", "NT_FACTS_RAW", nullptr, 2,
             "Exporting FACTS ", 10},
        };
        for (const Tail& t : tail) {
            s.Section(t.prefix, [&] {
                // Written before the table is queried, so a table that cannot be read still leaves
                // an opened, empty section.
                s.Write(t.opening);
                if (t.table) ExportKept(s, t.table, t.busField, t.status, t.interval);
                else if (t.query) ExportNamed(s, t.query, t.status);
                else s.Status(t.status);  // multi-terminal DC lines are kept but not written
            });
        }
        s.Write("0 / END OF FACTS CONTROL DEVICE DATA");
        // Only here does the finished text replace the earlier file; if that throws, the catch
        // below reports it and returns 1.
        s.raw.Close();
        s.log.Close();
        return result;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace tq::exchange
