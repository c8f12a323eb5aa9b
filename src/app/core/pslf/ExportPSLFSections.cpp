// The line, transformer, generator and load sections of the EPC export.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "app/core/pslf/ExportPSLFState.h"
#include "app/core/psse/ExportFormat.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/ShellErrors.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

namespace {

using State = ExportPSLF::State;
using NetworkDataExIm::Trim;

// Bus numbers key the maps of these sections as 32-bit integers, while the database hands out
// 64-bit ones.
std::int32_t Int32(const db::Statement& st, int column) { return static_cast<std::int32_t>(st.GetInt64(column)); }
// Rounds to single precision on reading, so that the shares and limits computed below start from
// the same precision as the fields written with SetSingle.
float Single(const db::Statement& st, int column) { return static_cast<float>(st.GetDouble(column)); }

// The line key of a branch: from, to and circuit joined by underscores.
std::string BranchKey(long long from, long long to, const std::string& ckt) {
    // The direction counts: from 101, to 202 and circuit "1 " give "101_202_1", while the same
    // line stored from 202 gives another key. Trimming the circuit lets a padded id match an
    // unpadded one. Transformer records are found by comparing their stored BrName with this text,
    // so the format must not change alone.
    return std::to_string(from) + "_" + std::to_string(to) + "_" + Trim(ckt);
}

struct BusText {
    std::string name;  // cut or padded to 8 characters
    float baseKV = 0;
    bool null = false;  // a null name or base kV: the bus cannot be written
};

// A bus with a null name or base kV is kept and flagged rather than refused here, so that it stops
// the export only when a branch being written ends at it.
std::map<std::int32_t, BusText> BusNames(db::Connection& db) {
    std::map<std::int32_t, BusText> buses;
    db::Statement st = db.Prepare("SELECT BusID, Name, BaseKV FROM Bus ORDER BY BusID");
    while (st.Step())
        buses.emplace(Int32(st, 0),
                      BusText{FitName(TextOrEmpty(st, 1), 8), Single(st, 2), st.IsNull(1) || st.IsNull(2)});
    return buses;
}

// The reference points into the map, so the map must outlive whatever keeps it. A missing bus and
// a flagged one both throw, which ends the section.
const BusText& BusOf(const std::map<std::int32_t, BusText>& buses, std::int32_t bus) {
    const auto it = buses.find(bus);
    if (it == buses.end()) throw std::runtime_error("Bus " + std::to_string(bus) + " of a branch is not in Bus.");
    if (it->second.null) throw std::runtime_error("Invalid use of Null");
    return it->second;
}

// A Branch row of a section's query (FromBus, ToBus, CKT, Status first) with
// its end buses.
struct CaseBranch {
    std::int32_t from = 0, to = 0;
    std::string ckt, status;
    // Both pointers lead into the section's bus map; the row is usable only while that map lives.
    const BusText* fromBus = nullptr;
    const BusText* toBus = nullptr;
};

// Expects FromBus, ToBus, CKT and Status as columns 0 to 3 of the query. Both ends are resolved at
// once, so a row with an unusable bus throws before a record is started for it.
CaseBranch ReadCaseBranch(const db::Statement& st, const std::map<std::int32_t, BusText>& buses) {
    CaseBranch b;
    b.from = Int32(st, 0), b.to = Int32(st, 1);
    b.ckt = TextOrEmpty(st, 2);
    b.fromBus = &BusOf(buses, b.from);
    b.toBus = &BusOf(buses, b.to);
    // A null status counts as out of service.
    b.status = !st.IsNull(3) && st.GetBool(3) ? "1" : "0";
    return b;
}

// The template of a section: its first stored record, split once.
void SplitTemplate(bool& have, const std::string& first, bool anyStored, const char* what, ExportFields& templ, int count) {
    // Called for each case row but works on the first one only. A case without rows therefore
    // never fails for lack of a reference record, and later calls leave alone the template that
    // the section has moved on since.
    if (have) return;
    if (!anyStored) throw std::runtime_error(std::string("The reference case holds no ") + what + ".");
    SplitRecord(first, templ, count);
    have = true;
}

// Sets names and voltages but not the bus numbers at 1 and 4: a stored record was found by its
// ends, and StartNewRecord sets the numbers itself.
void SetEnds(ExportFields& f, const BusText& from, const BusText& to) {
    f.SetText(2, from.name);
    f.SetSingle(3, from.baseKV);
    f.SetText(5, to.name);
    f.SetSingle(6, to.baseKV);
}

// A record of a line or transformer new since the reference case: the
// template with the case's ends, names, voltages and circuit.
void StartNewRecord(ExportFields& f, const ExportFields& templ, const CaseBranch& row) {
    // The copy comes first; positions not overwritten afterwards keep the template's values.
    f = templ;
    f.SetText(1, std::to_string(row.from));
    f.SetText(4, std::to_string(row.to));
    SetEnds(f, *row.fromBus, *row.toBus);
    f.SetText(7, row.ckt);
}

}  // namespace

// ---- lines ----

void WriteBranchSection(State& s) {
    // Records are formatted into a list before anything is written, because the header carries
    // their number and a line with several sections adds more than one. An error in a row thus
    // leaves no half-written section behind.
    const auto buses = BusNames(s.db);
    struct Stored {
        std::string key, record;
    };
    std::vector<Stored> stored;
    // Index of the first stored record of a key; the sections of one line follow it directly
    // because of the query's order, and the loop over sections relies on that.
    std::map<std::string, std::size_t> firstOf;
    // The sum of the section numbers, not a count. A line stored as section 1 gives 1, one stored
    // as sections 1 and 2 gives 3, and a sum above 1 selects the treatment by section.
    std::map<std::string, long long> sections;
    {
        db::Statement st = s.db.Prepare(
            "SELECT FromBus, ToBus, CKT, Section, Record FROM EPC_Branch ORDER BY FromBus, ToBus, CKT, Section, rowid");
        while (st.Step()) {
            const std::string key = BranchKey(st.GetInt64(0), st.GetInt64(1), TextOrEmpty(st, 2));
            firstOf.emplace(key, stored.size());
            sections[key] += st.GetInt64(3);
            stored.push_back({key, TextOrEmpty(st, 4)});
        }
    }
    // A null Ratio or DCLineNumber counts as 0. Rows with a nonzero Ratio belong to the
    // transformer section; a row with Ratio 0 and a DCLineNumber goes to neither.
    db::Statement st = s.db.Prepare(
        "SELECT FromBus, ToBus, CKT, Status, R, X, B, RateA, RateB, RateC, Length FROM Branch "
        "WHERE COALESCE(Ratio, 0) = 0 AND COALESCE(DCLineNumber, 0) = 0 ORDER BY FromBus, ToBus, CKT");
    std::vector<std::string> lines;
    ExportFields templ;
    bool haveTemplate = false;
    long long count = 0;
    while (st.Step()) {
        SplitTemplate(haveTemplate, stored.empty() ? std::string() : stored.front().record, !stored.empty(),
                      "line record (EPC_Branch is empty)", templ, s.counts.branch);
        s.Progress(count, "branch");
        const CaseBranch row = ReadCaseBranch(st, buses);
        const auto& [from, to, ckt, status, fromBus, toBus] = row;
        const std::string key = BranchKey(from, to, ckt);
        // The scratch record is shared through the state, so it is cleared before each use to keep
        // the previous row's positions out.
        ExportFields& f = s.fields;
        f.Clear();
        // Counts the record of this case row; further sections of the same line are added in their
        // own loop.
        ++count;
        const auto found = firstOf.find(key);
        if (found == firstOf.end()) {
            // The positions set from here to 20 replace what the template holds of its own line:
            // status, impedances, ratings and length.
            StartNewRecord(f, templ, row);
            f.SetText(8, "1");
            f.SetText(9, "        ");
            f.SetText(10, ":");
            f.SetText(11, status);
            SetSingleColumn(f, 12, st, 4);
            SetSingleColumn(f, 13, st, 5);
            SetSingleColumn(f, 14, st, 6);
            SetSingleColumn(f, 15, st, 7);
            SetSingleColumn(f, 16, st, 8);
            SetSingleColumn(f, 17, st, 9);
            // RateC fills both 17 and 18 of a new line. A line with a stored record gets 17
            // refreshed and keeps its stored 18.
            SetSingleColumn(f, 18, st, 9);
            f.SetText(19, "0.000");
            SetSingleColumn(f, 20, st, 10);
            lines.push_back(FormatEpcRecord(f, "branch", s.counts));
            // Leaves before the template is moved on, so a new line never serves as the pattern
            // for the next one.
            continue;
        }
        // The case has one row for the whole line and no values by section, so the impedances,
        // ratings and lengths of the sections stay as stored.
        if (sections[key] > 1) {
            // Every stored section with the case's names, voltages and status
            // (a section stored with status 2 keeps it).
            for (std::size_t r = found->second; r < stored.size() && stored[r].key == key; ++r) {
                // The first section was counted with the case row: a line of two sections adds 2
                // in all.
                if (r != found->second) ++count;
                f.Clear();
                SplitRecord(stored[r].record, f, s.counts.branch);
                SetEnds(f, *fromBus, *toBus);
                if (FieldTrim(f, 11) != "2") f.SetText(11, status);
                lines.push_back(FormatEpcRecord(f, "branch", s.counts));
            }
        } else {
            // A single stored section takes the case's status, R, X, three ratings and length.
            // Positions not set here, such as 14, which a new line fills from B, keep the
            // reference value.
            SplitRecord(stored[found->second].record, f, s.counts.branch);
            SetEnds(f, *fromBus, *toBus);
            f.SetText(11, status);
            SetSingleColumn(f, 12, st, 4);
            SetSingleColumn(f, 13, st, 5);
            SetSingleColumn(f, 15, st, 7);
            SetSingleColumn(f, 16, st, 8);
            SetSingleColumn(f, 17, st, 9);
            SetSingleColumn(f, 20, st, 10);
            lines.push_back(FormatEpcRecord(f, "branch", s.counts));
        }
        // The next new line copies this record, so its unset positions come from the last matched
        // line before it in bus order. After a line with several sections that is its last
        // section.
        templ = f;
    }
    // With no line to export even the header is left out.
    if (count == 0) return;
    s.Write("branch data  [" + std::to_string(count) + "]");
    for (const std::string& l : lines) s.Write(l);
}

// ---- transformers ----

void WriteTransformerSection(State& s) {
    // Case rows with a Ratio are matched to stored records by branch key. A record with winding 0
    // stands for one case row, while records with windings 1 to 3 sharing an XfrmID are written
    // together as one. As with lines, the output is collected first because the header needs the
    // count.
    const auto buses = BusNames(s.db);
    struct Stored {
        std::string key, record;
        long long xfrm = 0, winding = 0;
    };
    std::vector<Stored> stored;
    std::map<std::string, std::size_t> firstOf;
    {
        db::Statement st =
            s.db.Prepare("SELECT BrName, XfrmID, WindingID, Record FROM EPC_Transformer ORDER BY XfrmID, WindingID, rowid");
        while (st.Step()) {
            Stored r{Trim(TextOrEmpty(st, 0)), TextOrEmpty(st, 3), st.GetInt64(1), st.GetInt64(2)};
            // A record without a branch name cannot be matched by key, but stays in the list,
            // where it can still be the template. For a repeated name the lowest XfrmID and
            // winding wins.
            if (!r.key.empty()) firstOf.emplace(r.key, stored.size());
            stored.push_back(std::move(r));
        }
    }
    // Covers the whole Branch table, not just rows with a Ratio, so that a winding's status is
    // found whatever its Ratio is.
    std::map<std::string, bool> branchStatus;  // first row of a key
    {
        db::Statement st = s.db.Prepare("SELECT FromBus, ToBus, CKT, Status FROM Branch ORDER BY FromBus, ToBus, CKT");
        while (st.Step())
            branchStatus.emplace(BranchKey(st.GetInt64(0), st.GetInt64(1), TextOrEmpty(st, 2)),
                                 !st.IsNull(3) && st.GetBool(3));
    }
    db::Statement st = s.db.Prepare(
        "SELECT FromBus, ToBus, CKT, Status FROM Branch WHERE COALESCE(Ratio, 0) <> 0 ORDER BY FromBus, ToBus, CKT");
    std::vector<std::string> lines;
    // Holds the XfrmID values already written. The case rows of up to three windings lead to the
    // same transformer; the first one met writes the record and the others write nothing.
    std::set<long long> written;
    ExportFields templ;
    bool haveTemplate = false;
    long long count = 0;
    while (st.Step()) {
        SplitTemplate(haveTemplate, stored.empty() ? std::string() : stored.front().record, !stored.empty(),
                      "transformer record (EPC_Transformer is empty)", templ, s.counts.transformer);
        s.Progress(count, "transformer");
        const CaseBranch row = ReadCaseBranch(st, buses);
        const auto& [from, to, ckt, status, fromBus, toBus] = row;
        ExportFields& f = s.fields;
        f.Clear();
        const auto found = firstOf.find(BranchKey(from, to, ckt));
        if (found == firstOf.end()) {
            StartNewRecord(f, templ, row);
            f.SetText(10, status);
            // Without this the new transformer would carry the template's values at these
            // positions.
            for (int k : {16, 18, 19, 21}) f.SetText(k, "0");
            lines.push_back(FormatEpcRecord(f, "transformer", s.counts));
            ++count;
            continue;
        }
        const Stored& rec = stored[found->second];
        SplitRecord(rec.record, f, s.counts.transformer);
        // A record with winding 0 is written for each case row that matches it. Its position 46
        // loses its sign: -1.05 is written as 1.05.
        if (rec.winding == 0) {
            f.SetText(10, status);
            // A position 46 that is not a number (or is missing) ends the section.
            f.SetText(46, NumberText(std::fabs(ParseNumber(FieldTrim(f, 46)))));
            lines.push_back(FormatEpcRecord(f, "transformer", s.counts));
            ++count;
        } else if (written.insert(rec.xfrm).second) {
            // Flags of the three windings: 1 in service, 0 out, -1 no case row.
            int flag[4] = {-1, -1, -1, -1};
            // The flags are indexed by winding number, so slot 0 stays unused, and the range check
            // keeps a winding outside 1 to 3 from writing past the array. The whole list is
            // scanned because the case row may have matched any of the windings.
            for (const Stored& w : stored) {
                if (w.xfrm != rec.xfrm || w.winding < 1 || w.winding > 3) continue;
                const auto b = branchStatus.find(w.key);
                if (b != branchStatus.end()) flag[w.winding] = b->second ? 1 : 0;
            }
            // Reads the flags as decimal digits. All in service gives 111 and status 1; winding 2
            // out gives 101 and status 2; winding 3 out gives 110 and status 3; winding 1 out
            // gives 011, that is 11, and status 4. With fewer than two windings in service the
            // status is 0.
            const int code = flag[1] * 100 + flag[2] * 10 + flag[3];
            const char* combined = code == 111 ? "1" : code == 101 ? "2" : code == 110 ? "3" : code == 11 ? "4" : "0";
            // One winding without a case row takes the whole transformer out: flags 1, 1 and -1
            // give 109, written as status 0.
            if (flag[1] < 0 || flag[2] < 0 || flag[3] < 0) combined = "0";
            f.SetText(10, combined);
            lines.push_back(FormatEpcRecord(f, "transformer", s.counts));
            ++count;
        }
        // Also reached by the later windings of a transformer already written; the template is
        // then the stored record as it was read.
        templ = f;
    }
    if (count == 0 && !haveTemplate) return;
    s.Write("transformer data  [" + std::to_string(count) + "]");
    for (const std::string& l : lines) s.Write(l);
}

// ---- generators ----

namespace {

// Tells a condenser by its numbers: maximum power (16) exactly 0, output (15) zero or slightly
// negative, and a wide enough span between 19 and 20. With limits of 3 and -3 the span is 6: an
// output of -0.05 passes, since 6 is above 5, but an output of -1 does not, since it needs 10. A
// positive output never passes.
bool IsCondenser(const ExportFields& f) {
    const double p = FieldValue(f, 15), pmax = FieldValue(f, 16), range = FieldValue(f, 19) - FieldValue(f, 20);
    if (pmax != 0) return false;
    return (p >= -0.1 && p <= 0 && range > 5) || (p > -2 && p < -0.1 && range >= 10);
}

struct WorkRow {
    // The id to print in the record: the unit's own, or the distribution entry's when the unit is
    // spread over buses. The genID below keeps the unit's own id in both cases.
    std::string generatorName, generatorID;
    std::int32_t bus = 0;
    std::string busName;
    float busKV = 0;
    std::string genID, longID;
    // The part of the unit at this bus; 1 when the unit has no distribution. Output and capacities
    // are multiplied by it.
    float maxCap = 0, minCap = 0, coeff = 1;
};

}  // namespace

// Works in two stages. Units in service are first spread over their buses into GeneratorEPCExport,
// one row per record to write; the rows are then read back and each is laid over a stored record
// or the template. The reference case's condensers are written ahead of them. Each row's output is
// also added to its bus in the state.
void WriteGeneratorSection(State& s) {
    // The case's in-service units at their buses.
    struct Unit {
        std::string name, longID, busName, genID;
        std::int32_t bus = 0;
        float busKV = 0, maxCap = 0, minCap = 0;
        bool nullNumber = false;  // a null base kV or capacity
    };
    std::vector<Unit> units;
    // The hour's results are looked up by a unit's own bus and id, which a work row at a
    // distribution bus no longer shows; this map leads back from the name. The first row of a
    // repeated name wins.
    std::map<std::string, std::pair<std::int32_t, std::string>> ownOf;  // name -> first (bus, id)
    {
        // The inner join leaves out units whose bus is not in Bus.
        db::Statement st = s.db.Prepare(
            "SELECT Generator.GeneratorName, Generator.LongID, Bus.BusID, Bus.Name, Bus.BaseKV, Generator.GeneratorID, "
            "Generator.PSSEMaxCap, Generator.PSSEMinCap FROM Generator INNER JOIN Bus ON Generator.BusID = Bus.BusID "
            "WHERE Generator.ServiceStatus <> 0 ORDER BY Bus.BusID, Generator.GeneratorID");
        while (st.Step())
            units.push_back({TextOrEmpty(st, 0), TextOrEmpty(st, 1), TextOrEmpty(st, 3), TextOrEmpty(st, 5), Int32(st, 2),
                             Single(st, 4), Single(st, 6), Single(st, 7), st.IsNull(4) || st.IsNull(6) || st.IsNull(7)});
        db::Statement own = s.db.Prepare("SELECT GeneratorName, BusID, GeneratorID FROM Generator ORDER BY rowid");
        while (own.Step()) ownOf.emplace(TextOrEmpty(own, 0), std::make_pair(Int32(own, 1), Trim(TextOrEmpty(own, 2))));
    }
    // Returns before the work table is touched and before a header or condenser is written.
    if (units.empty()) {
        s.ctx.host.ShowMessage("There is no generator record in the database!");
        return;
    }
    // The work table is rebuilt in one transaction.
    db::Transaction tx(s.db);
    s.db.Execute("DROP TABLE IF EXISTS [GeneratorEPCExport]");
    s.db.Execute(
        "CREATE TABLE [GeneratorEPCExport] ([GeneratorName] TEXT(255),[GeneratorID] TEXT(2), [BusID] LONG, [BusName] "
        "TEXT(255), [BusKV] SINGLE, [GenID] TEXT(2), [LongID] TEXT(255), [PSSEMaxCap] SINGLE, [PSSEMinCap] SINGLE, "
        "[Coeff] SINGLE)");
    // Distribution entries and their sums by generator name.
    struct Share {
        std::string type, name, unitID;
        double percentage = 0;
    };
    std::map<std::string, std::vector<Share>> shares;
    // Adds up the entries of every type, although only BUS entries become rows. Percentages need
    // not total 100: two BUS entries of 30 and 10 give shares of 0.75 and 0.25.
    std::map<std::string, double> sums;
    {
        db::Statement st = s.db.Prepare(
            "SELECT Generator.GeneratorName, GenerationDistribution.GeneratorID, GenerationDistribution.Type, "
            "GenerationDistribution.Name, GenerationDistribution.Percentage FROM GenerationDistribution LEFT JOIN "
            "Generator ON GenerationDistribution.GeneratorKey = Generator.GeneratorKey ORDER BY Generator.GeneratorName, "
            "Generator.GeneratorID, GenerationDistribution.Type, GenerationDistribution.Name, "
            "GenerationDistribution.Percentage");
        while (st.Step()) {
            const std::string name = TextOrEmpty(st, 0);
            shares[name].push_back({TextOrEmpty(st, 2), TextOrEmpty(st, 3), TextOrEmpty(st, 1), st.GetDouble(4)});
            sums[name] += st.GetDouble(4);
        }
    }
    // Names are kept at full length here, unlike in BusNames, and only a null base kV raises the
    // flag. The names are read before the loop below changes Bus, which is why they are cleaned
    // again when a row is added.
    std::map<std::int32_t, BusText> busText;
    std::map<std::int32_t, long long> busZone;
    {
        db::Statement st = s.db.Prepare("SELECT BusID, Name, BaseKV, PSSEZoneID FROM Bus ORDER BY BusID");
        while (st.Step()) {
            busText.emplace(Int32(st, 0), BusText{TextOrEmpty(st, 1), Single(st, 2), st.IsNull(2)});
            busZone.emplace(Int32(st, 0), st.GetInt64(3));
        }
    }
    // Replaces character for character, so the name keeps its length: "O'Hill" becomes "O Hill".
    auto noApostrophes = [](std::string t) {
        std::replace(t.begin(), t.end(), '\'', ' ');
        return t;
    };
    {
        db::Statement insert = s.db.Prepare(
            "INSERT INTO GeneratorEPCExport (GeneratorName, GeneratorID, BusID, BusName, BusKV, GenID, LongID, "
            "PSSEMaxCap, PSSEMinCap, Coeff) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // A null number leaves a gap in the row's values: the row is refused as
        // a statement the database cannot read, told with the generator's name,
        // and the generator is skipped (its rows added before stay).
        struct RefusedRow {};
        // Adds one work row or throws RefusedRow, which the loop over the units catches to go on
        // with the next unit. Other errors pass through and end the section before the commit.
        auto add = [&](const Unit& u, const std::string& id, std::int32_t bus, const std::string& busName, float kv,
                       bool nullKV, double coeff) {
            if (u.nullNumber || nullKV) {
                s.ctx.host.ShowMessage("Export Generator Error: \nSyntax error in INSERT INTO statement.3134");
                s.ctx.host.ShowMessage("Export Generator Error: Please check the name for generator '" + u.name +
                                       " for potential single quotation. It's not allowed for SQL");
                throw RefusedRow{};
            }
            // The statement is reused for each row and must be reset before new values are bound.
            insert.Reset();
            // The share is cut to single precision before it is stored, matching the SINGLE column
            // it goes to and the float it is read back into.
            insert.BindAll({u.name, id, static_cast<long long>(bus), noApostrophes(busName), static_cast<double>(kv),
                            u.genID, u.longID, static_cast<double>(u.maxCap), static_cast<double>(u.minCap),
                            static_cast<double>(static_cast<float>(coeff))});
            insert.Execute();
        };
        // The try covers the whole treatment of one unit, so a refused row drops the unit's
        // remaining shares but not the units after it.
        for (const Unit& u : units) try {
            // An apostrophe in the name of the unit's bus becomes a blank, in
            // the case's bus row too.
            if (u.busName.find('\'') != std::string::npos)
                s.db.Execute("UPDATE Bus SET Name = ?1 WHERE BusID = ?2",
                             {noApostrophes(u.busName), static_cast<long long>(u.bus)});
            const auto sh = shares.find(u.name);
            // Without distribution entries the unit stands whole at its own bus under its own id.
            if (sh == shares.end()) {
                add(u, u.genID, u.bus, u.busName, u.busKV, false, 1.0);
                continue;
            }
            const double sum = sums[u.name];
            for (const Share& e : sh->second) {
                // Entries of other types give no row, so a unit whose entries hold no BUS type is
                // not exported.
                if (e.type != "BUS") continue;
                // A share of percentages that add up to 0 cannot be taken: the
                // section ends there.
                if (sum == 0)
                    throw std::runtime_error(std::string(e.percentage == 0 ? "Overflow" : "Division by zero") +
                                             ": the distribution percentages of '" + u.name + "' add up to 0.");
                // The name of a BUS entry is read as the bus number.
                const std::int32_t bus = RoundToLong(LeadingNumber(e.name));
                const auto b = busText.find(bus);
                if (b == busText.end())
                    throw std::runtime_error("Bus " + e.name + " of the distribution of '" + u.name + "' is not in Bus.");
                // The row takes the bus name, the voltage and the unit id from the distribution
                // side, while the capacities remain those of the whole unit.
                add(u, e.unitID, bus, b->second.name, b->second.baseKV, b->second.null,
                    e.percentage / sum);
            }
        } catch (const RefusedRow&) {
        }
        tx.Commit();
    }
    // Stored records: condensers, the template, the records of each bus.
    std::vector<std::string> stored;  // in Name order
    // Positions in the stored list, in Name order within a bus; this order decides between equally
    // good records below.
    std::map<std::int32_t, std::vector<std::size_t>> byBus;
    {
        db::Statement st = s.db.Prepare("SELECT BusID, Record FROM EPC_Generator ORDER BY Name, rowid");
        while (st.Step()) {
            byBus[Int32(st, 0)].push_back(stored.size());
            stored.push_back(TextOrEmpty(st, 1));
        }
    }
    // Collected before writing because their number is part of the header. They come from the
    // reference case alone and are not compared with the case's units.
    std::vector<std::string> condensers;
    {
        db::Statement st = s.db.Prepare("SELECT Record FROM EPC_Generator ORDER BY BusID, rowid");
        while (st.Step()) {
            ExportFields f;
            SplitRecord(TextOrEmpty(st, 0), f, s.counts.generator);
            if (IsCondenser(f)) condensers.push_back(FormatEpcRecord(f, "generator", s.counts));
        }
    }
    std::vector<WorkRow> work;
    {
        db::Statement st = s.db.Prepare(
            "SELECT GeneratorName, GeneratorID, BusID, BusName, BusKV, GenID, LongID, PSSEMaxCap, PSSEMinCap, Coeff "
            "FROM GeneratorEPCExport ORDER BY GeneratorName, rowid");
        while (st.Step())
            work.push_back({TextOrEmpty(st, 0), TextOrEmpty(st, 1), Int32(st, 2), TextOrEmpty(st, 3), Single(st, 4),
                            TextOrEmpty(st, 5), TextOrEmpty(st, 6), Single(st, 7), Single(st, 8), Single(st, 9)});
    }
    // The count is written ahead of the records, so the loop below must write exactly one record
    // for each work row; skipping a row there would make the header wrong.
    s.Write("generator data  [" + std::to_string(condensers.size() + work.size()) + "]");
    for (const std::string& line : condensers) s.Write(line);
    if (stored.empty()) throw std::runtime_error("The reference case holds no generator record (EPC_Generator is empty).");
    ExportFields templ;
    // Unlike the line section, this one keeps the same template throughout: the first stored
    // record in Name order.
    SplitRecord(stored.front(), templ, s.counts.generator);
    long long count = 0;
    for (const WorkRow& w : work) {
        if (++count % 100 == 0) s.Progress(count, "generator");
        const auto own = ownOf.find(w.generatorName);
        // The unit's home bus, which differs from the work row's bus when the unit is distributed.
        const std::int32_t ownBus = own == ownOf.end() ? 0 : own->second.first;
        const std::string ownID = own == ownOf.end() ? std::string() : own->second.second;
        ExportFields& f = s.fields;
        f.Clear();
        const auto atBus = byBus.find(w.bus);
        const bool onStored = atBus != byBus.end();
        if (onStored) {
            // The record with the unit's id, else the one whose maximum power
            // is relatively closest to the unit's (first such in Name order).
            const std::vector<std::size_t>& candidates = atBus->second;
            std::size_t chosen = candidates.front();
            bool match = false;
            std::vector<std::pair<double, std::string>> keyed;
            for (std::size_t r : candidates) {
                ExportFields c;
                SplitRecord(stored[r], c, s.counts.generator);
                if (FieldTrim(c, 4) == Trim(w.generatorID)) {
                    chosen = r;
                    match = true;
                    break;
                }
                const double pmax = FieldValue(c, 16);
                // Relative distance in maximum power. For a unit of 100 a stored 80 gives 0.2 and
                // a stored 130 gives 0.3, so the 80 is taken. A unit of 0 would divide by zero, so
                // the stored size alone is compared.
                keyed.emplace_back(w.maxCap == 0 ? std::fabs(pmax) : std::fabs((w.maxCap - pmax) / w.maxCap), FieldTrim(c, 4));
            }
            // Reached only when no id matched, so the distances line up one to one with the
            // candidates. The strict comparison keeps the first of equal distances. The choice is
            // then made by id: the first candidate bearing the best one's id is taken.
            if (!match) {
                std::size_t best = 0;
                for (std::size_t k = 1; k < keyed.size(); ++k)
                    if (keyed[k].first < keyed[best].first) best = k;
                for (std::size_t k = 0; k < candidates.size(); ++k) {
                    ExportFields c;
                    SplitRecord(stored[candidates[k]], c, s.counts.generator);
                    if (FieldTrim(c, 4) == keyed[best].second) {
                        chosen = candidates[k];
                        break;
                    }
                }
            }
            SplitRecord(stored[chosen], f, s.counts.generator);
        } else {
            f = templ;
            f.SetText(6, ":");
            // Positions 8 to 10 repeat the bus number, name and voltage of 1 to 3; otherwise the
            // record would still name the template's bus there.
            f.SetText(8, std::to_string(w.bus));
            f.SetText(9, noApostrophes(w.busName));
            f.SetSingle(10, w.busKV);
            const auto area = s.busArea.find(w.bus);
            f.SetText(13, std::to_string(area == s.busArea.end() ? 0 : area->second));
            const auto zone = busZone.find(w.bus);
            f.SetText(14, std::to_string(zone == busZone.end() ? 0 : zone->second));
            f.SetText(18, "0");
            // A new record gets limits as wide as its share of the capacity: a share of 0.25 of
            // 200 gives 50 and -50.
            f.SetSingle(19, w.coeff * w.maxCap);
            f.SetSingle(20, -(w.coeff * w.maxCap));
        }
        f.SetText(1, std::to_string(w.bus));
        f.SetText(2, noApostrophes(w.busName));
        f.SetSingle(3, w.busKV);
        f.SetText(4, w.generatorID);
        f.SetText(5, w.generatorName);
        // The hour's status and output of the unit itself.
        const auto u = s.unitIndex.find(std::make_pair(ownBus, ownID));
        // The commitment is a floating number and is rounded first, so 0.9 counts as running and
        // 0.4 does not. The search result is used only when the unit was found, because committed
        // implies it.
        const bool committed = u != s.unitIndex.end() && std::nearbyint(s.units[u->second].commitment) >= 1;
        f.SetText(7, committed ? "1" : "0");
        // The bus gets its share of the unit's output, for example 30 of 120 at a share of 0.25,
        // and 0 when the unit is not running.
        const float mw = committed ? w.coeff * s.units[u->second].generation : 0.0f;
        f.SetSingle(15, mw);
        f.SetSingle(16, w.coeff * w.maxCap);
        f.SetSingle(17, w.coeff * w.minCap);
        // A stored record with 1 at position 61 has its limits replaced by the capacity share, and
        // the 1 is then cleared. Other stored records keep their own limits.
        if (onStored && FieldValue(f, 61) == 1 && !FieldTrim(f, 61).empty()) {
            f.SetSingle(19, w.coeff * w.maxCap);
            f.SetSingle(20, -(w.coeff * w.maxCap));
            f.SetText(61, "0");
        }
        // Booked at the bus of the record, not at the unit's home bus, so a distributed unit's
        // output is spread in the state as it is in the file.
        if (committed) s.AddGeneration(w.bus, mw);
        s.Write(FormatEpcRecord(f, "generator", s.counts));
    }
}

// ---- loads ----

int PopulateLoadArray(State& s) {
    // Finds each load's MW for the hour in two passes: the first sums what can be scaled in each
    // load area, the second shares the area's load out by those sums. It needs the areas and their
    // areaLoad in the state beforehand, and must run before WriteLoadSection, which reads loads,
    // loadIndex and hourMW.
    try {
        s.loads.clear();
        s.loadIndex.clear();
        // The inner joins drop a load whose bus has no load area, or whose area has no region.
        // WriteLoadSection then finds no entry for it and writes it with status 0 and zero powers.
        db::Statement st = s.db.Prepare(
            "SELECT Bus.LoadAreaID, Bus.Type, PSSELoad.BusID, PSSELoad.LoadID, PSSELoad.Status, PSSELoad.PL, "
            "PSSELoad.QL, PSSELoad.IP, PSSELoad.IQ, PSSELoad.YP, PSSELoad.YQ, PSSELoad.MWAdderNILA, Region.ExternalSys "
            "FROM (PSSELoad INNER JOIN Bus ON PSSELoad.BusID = Bus.BusID) "
            "INNER JOIN (LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) "
            "ON Bus.LoadAreaID = LoadArea.LoadAreaID ORDER BY PSSELoad.rowid");  // the load table's own order
        while (st.Step()) {
            State::LoadEntry e;
            e.loadArea = Int32(st, 0);
            e.bus = Int32(st, 2);
            e.id = Trim(TextOrEmpty(st, 3));
            // In service needs both the load's own status and a bus type of at most 3.
            e.inService = !st.IsNull(4) && st.GetBool(4) && st.GetInt64(1) <= 3;
            if (e.inService) {
                // The powers go into single-precision fields: a null one fails.
                for (int c = 5; c <= 11; ++c)
                    if (st.IsNull(c)) throw std::runtime_error("Invalid use of Null");
                e.pl = Single(st, 5), e.ql = Single(st, 6), e.ip = Single(st, 7), e.iq = Single(st, 8);
                e.yp = Single(st, 9), e.yq = Single(st, 10), e.adder = Single(st, 11);
            }
            e.external = !st.IsNull(12) && st.GetBool(12);
            // The real power of the three parts together. The distribution may replace pTotal
            // later; basePTotal keeps the sum, since the parts are scaled against it when the load
            // is written.
            e.pTotal = e.basePTotal = e.pl + e.ip + e.yp;
            // Registered before the entry is appended, so the current size is its index. The first
            // of two loads with the same bus and id stays the indexed one.
            s.loadIndex.emplace(std::make_pair(e.bus, e.id), s.loads.size());
            s.loads.push_back(e);
        }
        if (s.loads.empty()) return 0;
        const db::Value dist = s.db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 76");
        const bool distribution = !dist.IsNull() && Trim(dist.AsText()) == "1";
        const int month = app::GetMonthOfDay(app::GetDayOfHour(s.hour), s.date.year);
        // Only the sums are reset. areaLoad is an input that the first pass changes in place, so a
        // second run on the same state would change it again.
        for (auto* table : {&s.loadAreas, &s.distLoadAreas})
            for (State::LoadAreaEntry& a : *table) a.scalable = a.adder = 0;
        std::optional<db::Statement> byLoad, byBus;
        if (distribution) {
            const std::string base =
                "SELECT BusLoadDist.PTotal FROM BusLoadDist INNER JOIN BusLoadDistDef ON BusLoadDistDef.Name = "
                "BusLoadDist.Name WHERE BusLoadDistDef.Month = ? AND BusLoadDist.Status <> 0 AND BusLoadDist.BusID = ?";
            // Load ids compare as the column does, without regard to case (a
            // trimmed id would compare letter for letter).
            byLoad = s.db.Prepare(base + " AND TRIM(BusLoadDist.LoadID) = ? COLLATE NOCASE ORDER BY BusLoadDist.rowid");
            byBus = s.db.Prepare(base + " ORDER BY BusLoadDist.rowid");
        }
        for (State::LoadEntry& e : s.loads) {
            if (!e.inService) continue;
            const auto ai = s.loadAreaIndex.find(e.loadArea);
            if (ai == s.loadAreaIndex.end()) continue;
            State::LoadAreaEntry& area = s.loadAreas[ai->second];
            if (!distribution) {
                if (e.pTotal > 0) {
                    // The adder is a fixed part within the total and is not scaled: a load of 60
                    // with an adder of 10 brings 50 to the scalable sum.
                    area.scalable += e.pTotal - e.adder;
                    area.adder += e.adder;
                } else {
                    // Subtracting a negative load raises what the others must cover. With an area
                    // load of 200 and a load of -10, the others share 210 and the net is 200
                    // again.
                    area.areaLoad -= e.pTotal;
                }
                continue;
            }
            // A row for this very load in the month is preferred; failing that, the first row for
            // its bus is taken, whatever load id that row has.
            byLoad->Reset();
            byLoad->BindAll({static_cast<long long>(month), static_cast<long long>(e.bus), e.id});
            bool have = byLoad->Step();
            db::Statement* row = &*byLoad;
            if (!have) {
                byBus->Reset();
                byBus->BindAll({static_cast<long long>(month), static_cast<long long>(e.bus)});
                have = byBus->Step();
                row = &*byBus;
            }
            if (!have) {
                // No distribution row for the month means the load draws nothing in this hour.
                e.pTotal = 0;
                continue;
            }
            if (row->IsNull(0)) throw std::runtime_error("Invalid use of Null");
            e.pTotal = Single(*row, 0);
            if (e.pTotal >= 0) {
                // Both area tables share one index. The sums go to the distribution table, but
                // areaLoad is adjusted and later read in the plain one.
                State::LoadAreaEntry& d = s.distLoadAreas[ai->second];
                d.scalable += e.pTotal - e.adder;
                d.adder += e.adder;
            } else {
                area.areaLoad -= e.pTotal;
            }
        }
        // Rounding can leave a tiny remainder where the sum should be zero; dividing by it would
        // blow the shares up, so it is set to 0, which the share below tests for.
        for (auto* table : {&s.loadAreas, &s.distLoadAreas})
            for (State::LoadAreaEntry& a : *table)
                if (std::fabs(a.scalable) < 0.001f) a.scalable = 0;
        // A separate pass, because the shares need the finished sums of the whole area. Negative
        // loads and those of external regions keep their total unscaled.
        for (State::LoadEntry& e : s.loads) {
            if (!e.inService) e.hourMW = 0;
            else if (e.pTotal <= 0 || e.external) e.hourMW = e.pTotal;
            else {
                const auto ai = s.loadAreaIndex.find(e.loadArea);
                if (ai == s.loadAreaIndex.end()) {
                    e.hourMW = 0;
                } else {
                    const State::LoadAreaEntry& shares = (distribution ? s.distLoadAreas : s.loadAreas)[ai->second];
                    const float L = s.loadAreas[ai->second].areaLoad;
                    const float share = shares.scalable == 0 ? 0.0f : (e.pTotal - e.adder) / shares.scalable;
                    // With 210 to cover, a load of 60 with an adder of 10 and one of 50 without
                    // give a scalable sum of 100 and an adder sum of 10. The first gets (210 - 10)
                    // * 0.5 + 10 = 110, the second 100, together 210.
                    e.hourMW = (L - shares.adder) * share + e.adder;
                }
            }
            s.AddLoad(e.bus, e.hourMW);
        }
        return 0;
    } catch (const std::exception& ex) {
        // Nothing thrown above leaves this function: the caller learns of a failure from the
        // return value, the user from the message.
        s.ctx.host.ShowMessage("PopulateLoadArray: " + std::to_string(app::ErrorNumber(ex)) + " " + ex.what());
        return 1;
    }
}

// Writes one record for each load with a nonzero status, built on the stored record of the same
// bus and id or on the template, with the hour's powers from PopulateLoadArray.
void WriteLoadSection(State& s) {
    // The case's values of a load; a null one stays null, and a typed field
    // of the record refuses it when the load is written (a null long ID is
    // written empty).
    struct Load {
        std::int32_t bus = 0;
        std::string id, name;
        ExportField busName, busKV, area, zone, owner;
    };
    std::vector<Load> loads;
    {
        db::Statement st = s.db.Prepare(
            "SELECT PSSELoad.BusID, PSSELoad.LoadID, PSSELoad.Name, Bus.Name, Bus.BaseKV, PSSELoad.PSSELoadAreaID, "
            "PSSELoad.PSSELoadZoneID, PSSELoad.Owner FROM PSSELoad INNER JOIN Bus ON PSSELoad.BusID = Bus.BusID "
            "WHERE PSSELoad.Status <> 0 ORDER BY PSSELoad.BusID, PSSELoad.LoadID");
        while (st.Step())
            loads.push_back({Int32(st, 0), TextOrEmpty(st, 1), TextOrEmpty(st, 2), TextField(st, 3), SingleField(st, 4),
                             WholeField(st, 5), WholeField(st, 6), WholeField(st, 7)});
    }
    // The header is written even for zero loads, and the check for stored records comes after it.
    s.Write("load data  [" + std::to_string(loads.size()) + "]");
    if (loads.empty()) return;
    std::vector<std::string> stored;
    std::map<std::pair<std::int32_t, std::string>, std::size_t> storedOf;
    {
        db::Statement st = s.db.Prepare("SELECT BusID, LoadID, Record FROM EPC_Load ORDER BY BusID, LoadID, rowid");
        while (st.Step()) {
            storedOf.emplace(std::make_pair(Int32(st, 0), Trim(TextOrEmpty(st, 1))), stored.size());
            stored.push_back(TextOrEmpty(st, 2));
        }
    }
    if (stored.empty()) throw std::runtime_error("The reference case holds no load record (EPC_Load is empty).");
    ExportFields templ;
    SplitRecord(stored.front(), templ, s.counts.load);
    long long count = 0;
    for (const Load& l : loads) {
        if (++count % 100 == 0) s.Progress(count, "load");
        ExportFields& f = s.fields;
        f.Clear();
        const std::string id = Trim(l.id);
        const auto rec = storedOf.find(std::make_pair(l.bus, id));
        if (rec != storedOf.end()) {
            SplitRecord(stored[rec->second], f, s.counts.load);
        } else {
            f = templ;
            f.SetText(1, std::to_string(l.bus));
            f.SetText(4, l.id);
            f.SetText(6, ": ");
        }
        // Assigned as whole fields rather than through SetText or SetSingle, so that a null of the
        // case survives until the record is formatted.
        f[2] = l.busName;
        f[3] = l.busKV;
        f.SetText(5, l.name);
        f[14] = l.area;
        f[15] = l.zone;
        f[20] = l.owner;
        f.SetText(22, "0");
        const auto e = s.loadIndex.find(std::make_pair(l.bus, id));
        if (e != s.loadIndex.end()) {
            const State::LoadEntry& x = s.loads[e->second];
            f.SetText(7, "1");
            if (x.basePTotal != 0) {
                // One factor for all six parts, so the mix of the load and its ratio of reactive
                // to real power stay the same. A base of 50 made of 40 and 10, with 60 for the
                // hour, gives 1.2 and parts of 48 and 12.
                const float k = x.hourMW / x.basePTotal;
                const float v[6] = {x.pl, x.ql, x.ip, x.iq, x.yp, x.yq};
                for (int j = 0; j < 6; ++j) f.SetSingle(8 + j, v[j] * k);
            } else {
                // The stored parts add up to 0, so there is nothing to scale, yet the distribution
                // may still give the load power. It all goes to position 8, with reactive power in
                // a fixed ratio: 100 MW gives 43.59.
                f.SetSingle(8, x.hourMW);
                f.SetSingle(9, 0.4359f * x.hourMW);
                for (int j = 10; j <= 13; ++j) f.SetText(j, "0");
            }
            if (x.adder != 0) f.SetText(22, "1");
        } else {
            f.SetText(7, "0");
            for (int j = 8; j <= 13; ++j) f.SetText(j, "0");
        }
        // A load without a stored record copies the last matched one before it, or the first
        // stored record when none has matched yet.
        if (rec != storedOf.end()) templ = f;
        s.Write(FormatEpcRecord(f, "load", s.counts));
    }
}

}  // namespace tq::exchange
