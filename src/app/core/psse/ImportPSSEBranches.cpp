// RAW sections of branches, transformer adjustments and transformers.
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/RawSections.h"
#include "app/core/psse/RowWriter.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

// RateA, RateB and RateC: a rating of 0 or less falls back to 9999, then to
// the rating before it.
struct Ratings {
    float a, b, c;
};
// Each fallback uses the result of the one before, so the order of the three lines matters.
// Ratings 0, 150, 0 become 9999, 150, 150, and 100, 0, 0 become 100, 100, 100.
Ratings RatingRule(float a, float b, float c) {
    Ratings r{};
    r.a = a > 0.0f ? a : 9999.0f;
    r.b = b > 0.0f ? b : r.a;
    r.c = c > 0.0f ? c : r.b;
    return r;
}

// A float division by zero would give infinity or NaN and let the run carry on, so it is turned
// into an error here.
float Divide(float a, float b) {
    if (b == 0.0f) throw ImportError("Division by zero");
    return a / b;
}

// A value a transformer's conversion divides by: 0 ends the run naming the
// field and its line.
float NonZero(float value, int field, std::int64_t line, const char* what) {
    // Just an exact 0 is refused; a negative value passes and keeps its sign in the conversion.
    if (value == 0.0f)
        throw FieldError(field, std::string(what) + " is 0; the transformer's conversion divides by it.", line);
    return value;
}

// The order is a contract with BranchRow::Values(), which supplies one value per name by position.
// A column added or moved here has to be added or moved there too.
const std::vector<std::string> kBranchColumns{
    "BranchID", "FromBus", "ToBus", "CKT", "R", "X", "B", "RateA", "RateB", "RateC", "Ratio", "Angle", "Status",
    "GI", "BI", "GJ", "BJ", "Length", "PhaseShiftUB", "PhaseShiftLB", "PhaseShiftMWUB", "PhaseShiftMWLB",
    "LineFlowMonitored", "LineFlowRecorded", "Cost", "DerateA", "DerateB", "DerateC"};

// One Branch row in the order of kBranchColumns.
struct BranchRow {
    std::int32_t id = 0, from = 0, to = 0;
    std::string ckt;
    // Held as db::Value rather than float so that a transformer with an unknown impedance code can
    // store null.
    db::Value r, x;
    float b = 0, ratio = 0, angle = 0;
    Ratings rate{};
    bool status = false;
    float gi = 0, bi = 0, gj = 0, bj = 0, length = 0;
    db::Value shiftUB = 0.0, shiftLB = 0.0;
    float shiftMWUB = 0, shiftMWLB = 0;
    bool monitored = false;
    float cost = 0;

    // The literals stand at fixed places: false is LineFlowRecorded and the three 1.0 are DerateA
    // to DerateC, so rows from these sections start out unrecorded and with no derating.
    db::Params Values() const {
        return {id, from, to, ckt, r, x, b, rate.a, rate.b, rate.c, ratio, angle, status, gi, bi, gj, bj, length,
                shiftUB, shiftLB, shiftMWUB, shiftMWLB, monitored, false, cost, 1.0, 1.0, 1.0};
    }
};

// What a transformer needs of its buses.
struct BusFacts {
    float baseKV = 0;
    // The order follows the SELECT in BusLookup and the tail of the star bus column list in
    // ImportTransformer. Index 0 must stay Type, because the star bus overwrites that entry.
    db::Params copy;  // Type, PSSEAreaID, PSSEZoneID, VM, VA, Owner, PricingZoneID, PZLMPWeight
};

// The buses of the case by number, read once per transformer section; star
// buses are added as they are made.
class BusLookup {
public:
    // If a bus number occurs in more than one row, emplace keeps the row with the lowest rowid and
    // ignores the later ones.
    explicit BusLookup(db::Connection& db) {
        db::Statement all = db.Prepare("SELECT BusID, BaseKV, Type, PSSEAreaID, PSSEZoneID, VM, VA, Owner, "
                                       "PricingZoneID, PZLMPWeight FROM Bus WHERE BusID IS NOT NULL ORDER BY rowid");
        while (all.Step()) {
            BusFacts facts;
            facts.baseKV = ToSingle(all.GetDouble(1));
            for (int c = 2; c <= 9; ++c) facts.copy.push_back(all.GetValue(c));
            m_buses.emplace(all.GetInt64(0), std::move(facts));
        }
    }
    // Keys are the positive numbers of the Bus table, so a caller that has not removed a
    // metered-end sign gets the error. The reference stays valid when star buses are added, since
    // an unordered_map does not move its elements.
    const BusFacts& Find(std::int32_t bus) const {
        const auto found = m_buses.find(bus);
        if (found == m_buses.end()) throw ImportError("Bus " + std::to_string(bus) + " is not in the Bus table.");
        return found->second;
    }
    void Add(std::int32_t bus, BusFacts facts) { m_buses.emplace(bus, std::move(facts)); }

private:
    std::unordered_map<std::int64_t, BusFacts> m_buses;
};

}  // namespace

void ImportPSSE::ImportBranchV26() { ImportLines(kBranchV26, "Importing branch data..."); }

void ImportPSSE::ImportNonTransformerBranch() {
    // Versions 30 and 32 differ here just in the layout chosen by m_version; the loop in
    // ImportLines is the same.
    ImportLines(BranchLayout(m_version), "Importing non-xfmr branch data...");
}

// One Branch row and its owner data per record: the version-26 branch
// section and the non-transformer branch sections of versions 30 and 32.
void ImportPSSE::ImportLines(const RawBranchLayout& l, const std::string& status) {
    m_context.host.ShowStatus(status);
    SectionTransaction tx(m_context.db);
    RowWriter rows(m_context.db, "Branch", kBranchColumns);
    RowWriter raw(m_context.db, "NT_Branch", {"BranchID", "Owner_Fraction"});
    // Needed before the first NextBranchID, which increments before it returns: the first row gets
    // one more than the number set up here.
    StartBranchNumbering();
    std::int64_t count = 0;
    std::string line;
    FieldSet f(l.fieldCount);
    // The row is reused for the whole section. The loop overwrites every member except the
    // phase-shift limits, monitored and cost, which keep their zero or false defaults because
    // lines have none.
    BranchRow row;
    while (ReadRecord(line)) {
        // The field set is reused as well, so it is cleared first to keep a short record from
        // showing values of the record before it.
        f.Clear();
        const std::string rest = ParseRecordFields(line, f, l.fieldCount, l.stringField);
        // A record that leaves out its circuit or status counts as circuit 1, in service. This has
        // to come before the fields are read below.
        ApplyRawDefaults(line, f, l.fieldCount, {{3, "1"}, {l.status, "1"}});
        CheckBus(f, 1, BusUse::End);
        CheckBus(f, 2, BusUse::End);
        // CheckBus accepts a negative end, so the sign is dropped here: -152 is stored as 152, and
        // the Branch row does not keep which end is metered.
        row.from = std::abs(FieldLong(f[1]));
        row.to = std::abs(FieldLong(f[2]));
        // The text stored here is what ImportXfmrAdj later compares circuits with, so the layout's
        // choice on blanks also affects that match.
        row.ckt = l.trimCircuit ? FieldTrimmed(f[3]) : f[3].Text();
        row.r = FieldSingle(f[4]);
        row.x = FieldSingle(f[5]);
        row.b = FieldSingle(f[6]);
        row.rate = RatingRule(FieldSingle(f[7]), FieldSingle(f[8]), FieldSingle(f[9]));
        // Index 0 in a layout means that the record has no such field; the row then gets 0.
        row.ratio = l.ratio != 0 ? FieldSingle(f[l.ratio]) : 0.0f;
        row.angle = l.angle != 0 ? FieldSingle(f[l.angle]) : 0.0f;
        row.gi = FieldSingle(f[l.gi]);
        // The layout gives just the position of GI; BI, GJ and BJ must follow it directly.
        row.bi = FieldSingle(f[l.gi + 1]);
        row.gj = FieldSingle(f[l.gi + 2]);
        row.bj = FieldSingle(f[l.gi + 3]);
        // Status 1 alone means in service; any other number stores the branch as out of service.
        row.status = FieldInt16(f[l.status]) == 1;
        row.length = FieldSingle(f[l.length]);
        // The section's first row takes 1 in a case the import has emptied.
        row.id = NextBranchID();
        rows.Insert(row.Values());
        // The text that ParseRecordFields returns goes to NT_Branch under the same BranchID, which
        // ties the owner data to its branch.
        raw.Insert({row.id, rest});
        Progress(status + " ", ++count);
    }
}

// Adds adjustment data to branches already in the Branch table, so it has to run after the branch
// section. Unlike the other sections here, it catches its own errors and shows them instead of
// passing them on.
void ImportPSSE::ImportXfmrAdj() {
    m_context.host.ShowStatus("Importing Xfmr adjustment data...");
    try {
        SectionTransaction tx(m_context.db);
        // Branches by end buses and circuit (compared as the case compares text).
        std::map<std::tuple<std::int64_t, std::int64_t, std::string>, std::int64_t> branches;
        {
            // Rows come in storage order and emplace keeps the first, so if several branches share
            // both ends and the circuit, the raw record is tied to the earliest one.
            db::Statement all = m_context.db.Prepare("SELECT BranchID, FromBus, ToBus, CKT FROM Branch ORDER BY rowid");
            while (all.Step())
                branches.emplace(std::make_tuple(all.GetInt64(1), all.GetInt64(2), ToLowerAscii(all.GetText(3))),
                                 all.GetInt64(0));
        }
        // The condition on Angle restricts the limits to branches imported with a phase angle. For
        // any other branch the statement changes no row, and that is not treated as an error.
        db::Statement shifter = m_context.db.Prepare(
            "UPDATE Branch SET PhaseShiftUB = ?1, PhaseShiftLB = ?2, LineFlowMonitored = -1, Cost = 0.001, "
            "PhaseShiftMWUB = ?3, PhaseShiftMWLB = ?4 WHERE FromBus = ?5 AND ToBus = ?6 AND CKT = ?7 AND Angle <> 0");
        RowWriter raw(m_context.db, "NT_Xfmr_RAW",
                      {"BranchID", "ICONT", "RMA", "RMI", "VMA", "VMI", "STEP", "TABLE", "CNTRL", "CR", "CX"});
        std::int64_t found = 0;
        std::string line;
        FieldSet f(13);
        while (ReadRecord(line)) {
            f.Clear();
            ParseRecordFields(line, f, 13, 0);
            const std::int32_t from = std::abs(FieldLong(f[1]));
            const std::int32_t to = std::abs(FieldLong(f[2]));
            const std::string ckt = FieldTrimmed(f[3]);
            // The direction counts: a record for 101 to 205 does not find a branch stored as 205
            // to 101. Only the letter case of the circuit is ignored.
            const auto hit = branches.find(std::make_tuple(std::int64_t{from}, std::int64_t{to}, ToLowerAscii(ckt)));
            // A record without a matching branch is dropped: it is neither stored nor counted, and
            // the loop goes on.
            if (hit == branches.end()) continue;
            const std::int64_t branch = hit->second;
            const float rma = FieldSingle(f[5]);
            const float rmi = FieldSingle(f[6]);
            const float vma = FieldSingle(f[7]);
            const float vmi = FieldSingle(f[8]);
            // Stored before the range test below, so NT_Xfmr_RAW also holds the matched records
            // that do not change their branch.
            raw.Insert({branch, FieldLong(f[4]), rma, rmi, vma, vmi, FieldSingle(f[9]), FieldLong(f[10]),
                        FieldLong(f[11]), FieldSingle(f[12]), FieldSingle(f[13])});
            // The width of the range decides whether the limits are taken as phase-shift angles.
            // RMA 30 and RMI -30 span 60 and are used; 1.1 and 0.9, typical of a tap ratio, span
            // 0.2 and are not. A span of exactly 1 is not used.
            if (rma - rmi > 1.0f) {
                // The prepared statement serves many records, so it is reset before new values are
                // bound.
                shifter.Reset();
                shifter.BindAll({rma, rmi, vma, vmi, from, to, ckt});
                shifter.Execute();
            }
            ++found;
            Progress("Importing Xfmr adjustment data...", found);
        }
    } catch (const std::exception& e) {
        // The rows stored before the error stay; the import goes on.
        m_context.host.ShowMessage("ImportXfmrAdj: " + WhereFailed(e));
    }
}

// Rows of one transformer share an ID, and SubID gives the line order: 1 is the first line and
// lines[n] gets n + 2, so three further lines end at SubID 4 and four at 5. The caller's array
// must hold at least lineCount lines.
void ImportPSSE::StoreTransformerLines(RowWriter& rows, const std::string& first, const FieldSet& f,
                                       std::string* lines, int lineCount) {
    // I, J and K are stored as written, so a metered-end sign lost in the Branch row can still be
    // found here.
    const std::int32_t i = FieldLong(f[1]);
    const std::int32_t j = FieldLong(f[2]);
    const std::int32_t k = FieldLong(f[3]);
    ++m_transformerNumber;
    rows.Insert({m_transformerNumber, 1, i, j, k, first});
    for (int n = 0; n < lineCount; ++n) rows.Insert({m_transformerNumber, n + 2, i, j, k, lines[n]});
}

// K decides the shape of each record. With K 0, three more lines are read and one Branch row
// results. Otherwise four more are read, a star bus is created, and each winding becomes a Branch
// row from its bus to the star bus. Both paths store the raw lines before converting them.
void ImportPSSE::ImportTransformer() {
    m_context.host.ShowStatus("Importing transformer data...");
    db::Connection& db = m_context.db;
    SectionTransaction tx(db);
    RowWriter rows(db, "Branch", kBranchColumns);
    RowWriter stars(db, "Bus", {"BusID", "Name", "GL", "BL", "BaseKV", "Type", "PSSEAreaID", "PSSEZoneID", "VM", "VA",
                                "Owner", "PricingZoneID", "PZLMPWeight"});
    RowWriter records(db, "NT_Transformer", {"ID", "SubID", "I", "J", "K", "Record"});
    // Reads the Bus table once, so the bus section must already be stored when this section
    // starts.
    BusLookup buses(db);
    StartBranchNumbering();
    const float s = m_systemMVABase;
    // Defaults are filled in as text, so the system base is needed in that form too.
    const std::string systemBase = NumberText(s);
    std::int64_t count = 0;
    std::string first;
    std::string lines[4];
    // All lines of a transformer are read before they are checked, so each line's number is kept
    // to let an error name the right one.
    std::int64_t lineNumbers[4] = {0, 0, 0, 0};
    FieldSet f1(20);
    FieldSet f2(11);
    FieldSet w[3] = {FieldSet(16), FieldSet(16), FieldSet(16)};
    while (ReadRecord(first)) {
        // Taken now because reading the further lines moves the source's line number on.
        const std::int64_t firstLine = m_source.LineNumber();
        f1.Clear();
        ParseRecordFields(first, f1, 20, 4);
        ApplyRawDefaults(first, f1, 20, {{4, "1"}, {5, "1"}, {6, "1"}, {7, "1"}, {12, "1"}});
        CheckBus(f1, 1, BusUse::End);
        CheckBus(f1, 2, BusUse::End);
        CheckBus(f1, 3, BusUse::Optional);
        // A negative bus number marks the metered end.
        const std::int32_t i = std::abs(FieldLong(f1[1]));
        const std::int32_t j = std::abs(FieldLong(f1[2]));
        const std::int32_t k = std::abs(FieldLong(f1[3]));
        const std::string ckt = f1[4].Text();
        const bool cw1 = FieldTrimmed(f1[5]) == "1";
        const std::int16_t cz = FieldInt16(f1[6]);
        const std::int16_t stat = FieldInt16(f1[12]);
        // A fresh row for each transformer, so that phase-shift limits and cost set for one do not
        // carry over to the next.
        BranchRow row;
        row.ckt = ckt;
        row.monitored = false;
        auto readLine = [&](int n) {
            // Read directly from the source, not through ReadRecord, which would test for the
            // section's end. A RAW section ends with a record starting with 0, and an impedance
            // line may start with a resistance of 0.
            lines[n] = m_source.ReadLine();
            lineNumbers[n] = m_source.LineNumber();
        };
        // The winding lines' controlled buses CONT, on the lines that hold them.
        auto checkControlled = [&](const FieldSet& winding, int line) {
            CheckBus(winding, 8, BusUse::Optional, lineNumbers[line]);
        };
        if (k == 0) {
            for (int n = 0; n < 3; ++n) readLine(n);
            StoreTransformerLines(records, first, f1, lines, 3);
            f2.Clear();
            ParseRecordFields(lines[0], f2, 3, 0);
            ApplyRawDefaults(lines[0], f2, 3, {{3, systemBase.c_str()}});
            w[0].Clear();
            ParseRecordFields(lines[1], w[0], 16, 0);
            ApplyRawDefaults(lines[1], w[0], 16, {{1, "1"}});
            checkControlled(w[0], 1);
            w[1].Clear();
            // The second winding line of a two-winding transformer is split into two fields only;
            // angle, ratings and control data come from the first winding's line.
            ParseRecordFields(lines[2], w[1], 2, 0);
            ApplyRawDefaults(lines[2], w[1], 2, {{1, "1"}});
            const float r12 = FieldSingle(f2[1]);
            const float x12 = FieldSingle(f2[2]);
            const float sbase12 = FieldSingle(f2[3]);
            const float windv1 = FieldSingle(w[0][1]);
            const float nomv1 = FieldSingle(w[0][2]);
            const float windv2 = FieldSingle(w[1][1]);
            row.from = std::abs(i);
            row.to = std::abs(j);
            row.status = stat == 1;
            const float kvi = buses.Find(i).baseKV;
            const float kvj = buses.Find(j).baseKV;
            float t = 1.0f;
            // With CW 1 both winding values are ratios, so 1.05 over 1.0 gives 1.05.
            if (cw1) t = windv1 / NonZero(windv2, 1, lineNumbers[2], "WINDV2");
            else if (nomv1 != 0.0f)
                t = Divide(kvj * windv1, NonZero(kvi, 1, firstLine, "the base voltage of bus I") * nomv1);
            row.ratio = t;
            // CZ 1 means the impedance is already on the system base, so just the turns ratio is
            // applied.
            if (cz == 1) {
                row.r = t * r12;
                row.x = t * x12;
            } else if (cz == 2) {
                // CZ 2 moves the impedance from the winding base to the system base: 0.01 on 50
                // MVA becomes 0.02 on 100 MVA, before the ratio t.
                row.r = t * (r12 * s / NonZero(sbase12, 3, lineNumbers[0], "SBASE1-2"));
                // Divides without a check of its own; it relies on the line above having refused
                // an SBASE1-2 of 0.
                row.x = t * (x12 * s / sbase12);
            } else if (cz == 3) {
                if (s == 0.0f) throw ImportError("Division by zero");
                row.r = ToSingle(t * (static_cast<double>(r12) / s / 1000000.0));
                row.x = t * (x12 * s / NonZero(sbase12, 3, lineNumbers[0], "SBASE1-2"));
            } else {
                // An unknown CZ leaves R and X null, which keeps the branch but does not pass it
                // off as having zero impedance.
                row.r = db::Value();
                row.x = db::Value();
            }
            const FieldSet& w1 = w[0];
            row.rate = RatingRule(FieldSingle(w1[4]), FieldSingle(w1[5]), FieldSingle(w1[6]));
            // The sign of the control code is ignored, so -3 counts as 3. For other codes fields 9
            // to 12 are not phase-shift limits, and the row keeps its zeros.
            if (std::abs(FieldInt16(w1[7])) == 3) {
                row.shiftUB = FieldSingle(w1[9]);
                row.shiftLB = FieldSingle(w1[10]);
                row.shiftMWUB = FieldSingle(w1[11]);
                row.shiftMWLB = FieldSingle(w1[12]);
                row.cost = 0.1f;
            }
            row.angle = FieldSingle(w1[3]);
            row.id = NextBranchID();
            rows.Insert(row.Values());
        } else {
            for (int n = 0; n < 4; ++n) readLine(n);
            StoreTransformerLines(records, first, f1, lines, 4);
            f2.Clear();
            ParseRecordFields(lines[0], f2, 11, 0);
            const char* base = systemBase.c_str();
            // The line holds R, X and SBASE for each of the three pairs, so the bases stand in
            // fields 3, 6 and 9.
            ApplyRawDefaults(lines[0], f2, 11, {{3, base}, {6, base}, {9, base}});
            for (int n = 0; n < 3; ++n) {
                w[n].Clear();
                ParseRecordFields(lines[n + 1], w[n], 16, 0);
                ApplyRawDefaults(lines[n + 1], w[n], 16, {{1, "1"}});
                checkControlled(w[n], n + 1);
            }
            // A three-winding transformer takes its bus numbers as written: a
            // negative number names no bus and ends the import.
            const std::int32_t wi = FieldLong(f1[1]), wj = FieldLong(f1[2]), wk = FieldLong(f1[3]);
            // The star bus copies bus I; in service unless bus I is isolated.
            BusFacts star = buses.Find(wi);
            // The insert both tests and reserves the number. A file whose own buses reach the star
            // range, which starts at 999999 and runs down, ends the run here instead of giving two
            // buses one number.
            if (!m_busIDs.insert(m_starBusNumber).second)
                throw ImportError("Star bus " + std::to_string(m_starBusNumber) + " is already in the Bus table.");
            // Type 4 is kept; every other type, null included, becomes 1, so a star bus never
            // takes over a generator or swing type from bus I.
            star.copy[0] = star.copy[0].IsNull() || star.copy[0].AsInt64() != 4 ? 1 : 4;
            // Five values for BusID to BaseKV; the eight copied ones appended next complete the
            // column order of stars.
            db::Params busValues{m_starBusNumber, std::to_string(m_starBusNumber), 0, 0, star.baseKV};
            busValues.insert(busValues.end(), star.copy.begin(), star.copy.end());
            stars.Insert(busValues);
            buses.Add(m_starBusNumber, star);
            const float kv[3] = {star.baseKV, buses.Find(wj).baseKV, buses.Find(wk).baseKV};
            const float nomv1 = FieldSingle(w[0][2]);
            float t[3] = {1.0f, 1.0f, 1.0f};
            for (int n = 0; n < 3; ++n) {
                const float windv = FieldSingle(w[n][1]);
                if (cw1) t[n] = windv;
                else if (nomv1 != 0.0f)
                    t[n] = windv / NonZero(kv[n], n + 1, firstLine, "the base voltage of a winding's bus");
            }
            // Pair impedances 1-2, 2-3, 3-1 on the system base.
            float pr[3] = {0, 0, 0};
            float px[3] = {0, 0, 0};
            const bool known = cz == 1 || cz == 2 || cz == 3;
            // With an unknown CZ the loop does not run, so no SBASE is checked and the windings
            // get null impedances below.
            for (int p = 0; p < 3 && known; ++p) {
                const float r = FieldSingle(f2[3 * p + 1]);
                const float x = FieldSingle(f2[3 * p + 2]);
                // CZ 1 needs no base, so the 1 stands in for it and an SBASE of 0 in the file is
                // not refused.
                const float sb =
                    cz == 1 ? 1.0f : NonZero(FieldSingle(f2[3 * p + 3]), 3 * p + 3, lineNumbers[0], "a pair's SBASE");
                if (cz == 1) {
                    pr[p] = r;
                    px[p] = x;
                } else if (cz == 2) {
                    pr[p] = r * s / sb;
                    px[p] = x * s / sb;
                } else {
                    pr[p] = Divide(r, s) / 1000000.0f;
                    px[p] = x * s / sb;
                }
            }
            const std::int32_t from[3] = {wi, wj, wk};
            // The STAT value that takes out one winding: 4 for the first, 2 for the second, 3 for
            // the third. STAT 2 leaves windings 1 and 3 in service, and STAT 0 takes out all
            // three.
            const std::int32_t outWhen[3] = {4, 2, 3};
            // Winding n: (pair n + pair before n - pair after n) / 2 with 1-2, 2-3, 3-1.
            const int plus[3][2] = {{0, 2}, {0, 1}, {2, 1}};
            // With pair reactances 0.10, 0.20 and 0.14, winding 1 gets (0.10 + 0.14 - 0.20) / 2 =
            // 0.02, winding 2 gets 0.08 and winding 3 gets 0.12. Any two windings add up to their
            // pair again. One winding can come out zero or negative, which is normal for this star
            // equivalent.
            const int minus[3] = {1, 2, 0};
            for (int n = 0; n < 3; ++n) {
                BranchRow wr;
                wr.ckt = ckt;
                wr.from = from[n];
                wr.to = m_starBusNumber;
                wr.status = !(stat == 0 || stat == outWhen[n]);
                if (known) {
                    wr.r = t[n] * (pr[plus[n][0]] + pr[plus[n][1]] - pr[minus[n]]) / 2.0f;
                    wr.x = t[n] * (px[plus[n][0]] + px[plus[n][1]] - px[minus[n]]) / 2.0f;
                } else {
                    wr.r = db::Value();
                    wr.x = db::Value();
                }
                const FieldSet& wn = w[n];
                if (std::abs(FieldInt16(wn[7])) == 3) {
                    wr.shiftUB = FieldSingle(wn[9]);
                    wr.shiftLB = FieldSingle(wn[10]);
                    wr.shiftMWUB = FieldSingle(wn[11]);
                    wr.shiftMWLB = FieldSingle(wn[12]);
                    wr.cost = 0.1f;
                }
                wr.ratio = t[n];
                wr.angle = FieldSingle(wn[3]);
                wr.rate = RatingRule(FieldSingle(wn[4]), FieldSingle(wn[5]), FieldSingle(wn[6]));
                wr.id = NextBranchID();
                rows.Insert(wr.Values());
            }
            // Moved only after the three rows are written, since they use the number as their
            // ToBus. The next three-winding transformer gets the number below.
            --m_starBusNumber;
        }
        // Counts transformers, not Branch rows: a three-winding one adds 1 although it stores
        // three.
        Progress("Importing Xfmr data... ", ++count);
    }
}

}  // namespace tq::exchange
