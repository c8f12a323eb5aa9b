// RAW sections of two-terminal and multi-terminal DC lines.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/RawSections.h"
#include "app/core/psse/RowWriter.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

// The rectifier and inverter lines of DC line n: their bus numbers into ends
// and, when store is set, the lines (each followed by one blank) into the
// line's NT_TwoTermDC_RAW row. False when one of them is the section's end
// line, which ends the section.
// check looks at the buses each converter line names.
bool ReadConverterLines(LineSource& source, std::int32_t n, bool store, db::Statement& second, db::Statement& third,
                        std::int32_t ends[2], const std::function<void(const FieldSet&)>& check) {
    // Indexed by k in step with ends: 0 is the rectifier line and SecondRecord, 1 the inverter
    // line and ThirdRecord.
    db::Statement* updates[2] = {&second, &third};
    FieldSet g(17);
    for (int k = 0; k < 2; ++k) {
        const std::string next = source.ReadLine();
        g.Clear();
        ParseRecordFields(next, g, 17, 0);
        // Tested before the bus check and before storing, so the section's end line is never taken
        // for a converter at bus 0.
        if (FieldTrimmed(g[1]) == "0") return false;
        if (check) check(g);
        ends[k] = FieldLong(g[1]);
        // Both lines are read even when nothing is stored; otherwise the caller would take a
        // converter line for the next DC line's first record.
        if (!store) continue;
        // The width is checked on the text with its added blank, exactly as it is bound below.
        CheckTextWidth("NT_TwoTermDC_RAW", k == 0 ? "SecondRecord" : "ThirdRecord", next + " ");
        updates[k]->Reset();
        // The update finds its row by n, so the caller must have inserted the NT_TwoTermDC_RAW row
        // for this line first.
        updates[k]->BindAll({next + " ", n});
        updates[k]->Execute();
    }
    return true;
}

// NCONV, NDCBS and NDCLN of a multi-terminal DC line's first line: the
// format gives them no default, and none may be negative.
struct MultiTerminalCounts {
    int converters, buses, links;
};
MultiTerminalCounts ReadMultiTerminalCounts(const FieldSet& f) {
    RequireFields(f, {2, 3, 4});
    int counts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        // Counts sit in fields 2 to 4, hence k + 2 here and in the error, which names the
        // offending field.
        counts[k] = FieldInt16(f[k + 2]);
        // A negative count would quietly shorten the total of records to read: 4, -1 and 3 would
        // add up to 6, and the records left over would be read as new DC lines.
        if (counts[k] < 0) throw FieldError(k + 2, "a DC line cannot hold " + f[k + 2].Text() + " records of a kind.");
    }
    return {counts[0], counts[1], counts[2]};
}

}  // namespace

void ImportPSSE::ImportTwoTerminalDC() {
    m_context.host.ShowStatus("Importing two-terminal dc line data...");
    db::Connection& db = m_context.db;
    SectionTransaction tx(db);
    RowWriter raw(db, "NT_TwoTermDC_RAW", {"I", "FirstRecord", "SecondRecord", "ThirdRecord"});
    db::Statement second = db.Prepare("UPDATE NT_TwoTermDC_RAW SET SecondRecord = ?1 WHERE I = ?2");
    db::Statement third = db.Prepare("UPDATE NT_TwoTermDC_RAW SET ThirdRecord = ?1 WHERE I = ?2");
    RowWriter rows(db, "Branch",
                   {"BranchID", "FromBus", "ToBus", "CKT", "R", "Status", "DCLineNumber", "BusIDofRectifier",
                    "BusIDofInverter", "DCLineMWLevel", "RateA", "RateB", "RateC", "Cost", "LineFlowMonitored"});
    // Must come before the first NextBranchID call below.
    StartBranchNumbering();
    std::int32_t n = 0;
    std::int64_t lines = 0;
    std::string line;
    FieldSet f(12);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 12, 0);
        // For V32 the lines are numbered by their order in the section, from 1; other versions
        // take the number from field 1. SaveTwoTerminalDC follows the same rule, so its numbers
        // match the DCLineNumber stored here.
        n = m_version == RawVersion::V32 ? n + 1 : FieldLong(f[1]);
        // The blanks hold the places of the converter records, which ReadConverterLines fills in
        // by update.
        raw.Insert({n, line, " ", " "});
        float p = 0.0f;
        switch (FieldInt16(f[2])) {
        case 1: p = FieldSingle(f[4]); break;
        // Mode 2 gives the power as a product: 1000 in field 4 and 500 in field 5 make 1000 * 500
        // / 1000 = 500. Mode 1 takes field 4 as it is, and any other mode leaves 0.
        case 2: p = FieldSingle(f[4]) * FieldSingle(f[5]) / 1000.0f; break;
        default: break;
        }
        const float rdc = FieldSingle(f[3]);
        std::int32_t ends[2] = {0, 0};
        // The converter's bus, and the buses of its firing angle measurement
        // and its transformer's windings (0: none).
        auto check = [this](const FieldSet& g) {
            CheckBus(g, 1, BusUse::Own);
            for (int k = 13; k <= 15; ++k) CheckBus(g, k, BusUse::Optional);
        };
        // The end line has already been consumed when this is false, so the loop must not read on.
        // The DC line cut short gets no Branch row.
        if (!ReadConverterLines(m_source, n, true, second, third, ends, check)) return;
        // The sign of the schedule is dropped: -300 gives a level of 300, which also becomes all
        // three ratings. The branch runs from rectifier to inverter regardless.
        const float level = std::fabs(p);
        rows.Insert({NextBranchID(), ends[0], ends[1], std::to_string(n), rdc, true, n, ends[0], ends[1], level, level,
                     level, level, 0.001, true});
        ++lines;
        m_context.host.ShowStatus("Importing two-terminal DC line data... " + std::to_string(lines) + " lines.");
    }
}

void ImportPSSE::ImportMultiTerminalDC() {
    m_context.host.ShowStatus("Reading Multi-Terminal dc Line data...");
    SectionTransaction tx(m_context.db);
    RowWriter raw(m_context.db, "NT_MultiTermDC_RAW", {"ID", "LineNum", "Record"});
    bool any = false;
    std::string line;
    FieldSet f(8);
    while (ReadRecord(line)) {
        any = true;
        f.Clear();
        ParseRecordFields(line, f, 8, 0);
        // Counts and number are copied out before the loop below clears and reuses f for the
        // records that follow.
        const MultiTerminalCounts counts = ReadMultiTerminalCounts(f);
        const std::int32_t id = FieldLong(f[1]);
        const int m = counts.converters + counts.buses + counts.links;
        // Stores the first line as LineNum 1 and the record k after it as LineNum k + 1. With 4
        // converters, 5 buses and 4 links, m is 13 and 14 rows are written. Leaving at k > m,
        // before another read, keeps the next DC line's first record for ReadRecord.
        for (int k = 1; k <= m + 1; ++k) {
            raw.Insert({id, k, line});
            if (k > m) break;
            line = m_source.ReadLine();
            // The converters' buses, then the AC buses of the DC buses (0: none).
            if (k <= counts.converters + counts.buses) {
                f.Clear();
                ParseRecordFields(line, f, 2, 0);
                // The line just read is record k. In the example of 4 converters and 5 buses,
                // records 1 to 4 name their bus in field 1 and records 5 to 9 in field 2; link
                // records name no AC bus and are not checked.
                if (k <= counts.converters) CheckBus(f, 1, BusUse::Own);
                else CheckBus(f, 2, BusUse::Optional);
            }
        }
    }
    // The notice is given once for the section, however many lines were found.
    if (any) {
        m_log.Note(" ");
        m_log.Warn("Multi-Terminal DC line was found in RAW file.");
        m_log.Note("Please manually import into Tarvolen database or contact ZUQ Tarvolen consulting group to assist.");
        m_log.Note(" ");
    }
}

void ImportPSSE::ImportMultiTerminalDCV32() {
    m_context.host.ShowStatus("Reading Multi-Terminal dc Line data...");
    db::Connection& db = m_context.db;
    try {
        SectionTransaction tx(db);
        RowWriter dcBuses(db, "DC_Bus", {"BusID", "Name", "BaseKV", "LoadAreaID", "OwnerID", "Latitude", "Longitude"});
        RowWriter dcBranches(db, "DC_Branch", {"BranchID", "FromBus", "ToBus", "CKT", "Status", "R", "RateA", "Penalty",
                                               "Cost", "NumBlocks", "GISindex"});
        RowWriter converters(db, "DC_Converter", {"ID", "Name", "AC_BusID", "DC_BusID", "Status", "R", "Loss", "RateA",
                                                  "Penalty", "Cost", "NumBlocks"});
        // These three counters run on across all DC lines of the section, since the records number
        // their DC buses only within one line and the tables need distinct numbers.
        std::int32_t busNumber = 0;
        std::int32_t branchNumber = 0;
        std::int32_t converterNumber = 0;
        struct Converter {
            // The file line of the converter, kept because its EBAS is tested only after later
            // lines have been read.
            std::int64_t line = 0;
            std::int32_t acBus = 0, dcBus = 0;
            float ebas = 0, nrc = 0, xc = 0, setvl = 0;
        };
        struct DCBus {
            std::int32_t number = 0;
            std::string name;
            std::int32_t area = 0, owner = 0;
        };
        struct Link {
            std::int32_t from = 0, to = 0;
            std::string ckt;
            float rdc = 0, ldc = 0;
        };
        std::string line;
        FieldSet f(16);
        while (ReadRecord(line)) {
            // NAME, NCONV, NDCBS, NDCLN, MDC, VCONV, VCMOD, VCONVN.
            f.Clear();
            ParseRecordFields(line, f, 8, 0);
            // Taken now, as the source moves on through the converter, bus and link records before
            // an error about this line can be raised.
            const std::int64_t firstLine = m_source.LineNumber();
            const MultiTerminalCounts counts = ReadMultiTerminalCounts(f);
            // The sign of VCONV is dropped for the match with a converter's bus. Widening to 64
            // bits first keeps the absolute value of the lowest 32-bit number representable.
            const std::int64_t vconv = std::llabs(static_cast<std::int64_t>(FieldLong(f[6])));
            // The DC base voltage: VCMOD (blank: 0).
            float v = FieldSingle(f[7]);
            std::vector<Converter> convs;
            for (std::int32_t c = 0; c < counts.converters; ++c) {
                // IB, N, ANGMX, ANGMN, RC, XC, EBAS, TR, TAP, TPMX, TPMN, TSTP, SETVL, DCPF, MARG, CNVCOD.
                line = m_source.ReadLine();
                f.Clear();
                ParseRecordFields(line, f, 16, 0);
                CheckBus(f, 1, BusUse::Own);
                Converter cv;
                cv.line = m_source.LineNumber();
                cv.acBus = FieldLong(f[1]);
                cv.ebas = FieldSingle(f[7]);
                // The resistance of the whole converter: N times RC, so 2 and 5.29 give 10.58. It
                // is brought to per unit when the row is stored.
                cv.nrc = FieldSingle(f[2]) * FieldSingle(f[5]);
                cv.xc = FieldSingle(f[6]);
                cv.setvl = FieldSingle(f[13]);
                convs.push_back(cv);
            }
            // A line whose VCMOD is 0 (as the format allows) takes the scheduled
            // DC voltage of its voltage-controlling converter (VCONV; its SETVL
            // is in kV).
            if (v == 0.0f)
                for (const Converter& cv : convs)
                    if (cv.acBus == vconv) {
                        // The first matching converter decides. If none matches, v stays 0, which
                        // is an error only when the DC line has links.
                        v = std::fabs(cv.setvl);
                        break;
                    }
            // Every line of the DC line is read before its rows are stored:
            // a line that fails to read stores nothing of it.
            std::vector<DCBus> lineBuses;
            for (std::int32_t b = 0; b < counts.buses; ++b) {
                // IDC, IB, AREA, ZONE, DCNAME, IDC2, RGRND, OWNER.
                line = m_source.ReadLine();
                f.Clear();
                ParseRecordFields(line, f, 8, 0);
                ApplyRawDefaults(line, f, 8, {{3, "1"}, {4, "1"}, {8, "1"}});
                CheckBus(f, 2, BusUse::Optional);
                const std::int32_t ib = FieldLong(f[2]);
                ++busNumber;
                lineBuses.push_back({busNumber, f[5].Text(), FieldLong(f[3]), FieldLong(f[8])});
                // An IB of 0 means that the DC bus has no converter. Otherwise the first converter
                // at that AC bus takes this DC bus number; a converter that no bus record names
                // keeps 0.
                if (ib > 0)
                    for (Converter& cv : convs)
                        if (cv.acBus == ib) {
                            cv.dcBus = busNumber;
                            break;
                        }
            }
            std::vector<Link> links;
            for (std::int32_t k = 0; k < counts.links; ++k) {
                // IDC, JDC, DCCKT, MET, RDC, LDC.
                line = m_source.ReadLine();
                f.Clear();
                ParseRecordFields(line, f, 6, 0);
                ApplyRawDefaults(line, f, 6, {{3, "1"}, {4, "1"}});
                RequireFields(f, {1, 2});
                std::int32_t ends[2] = {0, 0};
                for (int e = 0; e < 2; ++e) {
                    ends[e] = FieldLong(f[e + 1]);
                    // Link ends count from 1 in the order of this line's bus records. The check
                    // keeps the index into lineBuses within its bounds.
                    if (ends[e] < 1 || ends[e] > counts.buses)
                        throw FieldError(e + 1, "DC bus " + f[e + 1].Text() + " is not one of the " +
                                                    std::to_string(counts.buses) + " DC buses of this DC line.");
                }
                // Turns the position within this DC line into the number given in DC_Bus. If an
                // earlier line had 5 buses, position 2 here becomes 7.
                links.push_back({lineBuses[static_cast<std::size_t>(ends[0] - 1)].number,
                                 lineBuses[static_cast<std::size_t>(ends[1] - 1)].number, f[3].Text(),
                                 FieldSingle(f[5]), FieldSingle(f[6])});
            }
            for (const DCBus& bus : lineBuses)
                dcBuses.Insert({bus.number, bus.name, RoundToLong(v), bus.area, bus.owner, 0.0, 0.0});
            // Resistance base for 100 MVA: 500 kV gives 500 * 500 / 100 = 2500, so a link of 5
            // ohms is stored as 0.002.
            const float base = v * v / 100.0f;
            for (const Link& link : links) {
                // Tested inside the loop, before the division, so a DC line without links may go
                // without a base voltage.
                if (base == 0.0f)
                    throw FieldError(7, "the DC line has no base voltage for its links' resistance: VCMOD is 0 and "
                                        "VCONV names no converter with a scheduled DC voltage.",
                                     firstLine);
                dcBranches.Insert({++branchNumber, link.from, link.to, link.ckt, true, link.rdc / base, link.ldc,
                                   1000.0, 0.0001, 20, 0.0});
            }
            for (const Converter& cv : convs) {
                // The converter's resistance is taken on its base voltage.
                if (cv.ebas * cv.ebas / 100.0f == 0.0f)
                    throw FieldError(7, "the converter's base voltage EBAS is 0; its resistance needs one.", cv.line);
                ++converterNumber;
                // The base comes from the converter's own EBAS, not from the DC voltage v: 230 kV
                // gives 529, so 10.58 is stored as 0.02.
                converters.Insert({converterNumber, std::to_string(converterNumber), cv.acBus, cv.dcBus, true,
                                   cv.nrc / (cv.ebas * cv.ebas / 100.0f), cv.xc, cv.setvl, 1000.0, 0.0001, 20});
            }
        }
    } catch (const std::exception& e) {
        // The rows stored before the error stay; the import goes on.
        m_context.host.ShowMessage("ImportMultiTerminalDC: " + WhereFailed(e));
    }
}

// Keeps only the raw records of DC lines already present in Branch; it adds no branches and, by
// passing no check to ReadConverterLines, does not look at the converters' buses.
void ImportPSSE::SaveTwoTerminalDC() {
    m_context.host.ShowStatus("Importing two-terminal dc line data...");
    db::Connection& db = m_context.db;
    SectionTransaction tx(db);
    db::Statement find = db.Prepare("SELECT 1 FROM Branch WHERE DCLineNumber = ?1 LIMIT 1");
    RowWriter raw(db, "NT_TwoTermDC_RAW", {"I", "FirstRecord", "SecondRecord", "ThirdRecord"});
    db::Statement second = db.Prepare("UPDATE NT_TwoTermDC_RAW SET SecondRecord = ?1 WHERE I = ?2");
    db::Statement third = db.Prepare("UPDATE NT_TwoTermDC_RAW SET ThirdRecord = ?1 WHERE I = ?2");
    std::int32_t n = 0;
    std::int64_t lines = 0;
    std::string line;
    FieldSet f(12);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 12, 0);
        // Counted for each record, known or not, so one DC line missing from Branch does not shift
        // the numbers of those after it.
        n = m_version == RawVersion::V32 ? n + 1 : FieldLong(f[1]);
        // The statement is reused for every record and must be reset before a new number is bound.
        find.Reset();
        find.BindInt64(1, n);
        const bool known = find.Step();
        if (known) {
            raw.Insert({n, line, " ", " "});
        } else {
            m_log.Warn("DC " + std::to_string(n) + " can not be found in Branch table.");
        }
        std::int32_t ends[2] = {0, 0};
        // Passing known as store means an unknown line's converter records are read past without
        // any update, since no row was inserted for them.
        if (!ReadConverterLines(m_source, n, known, second, third, ends, nullptr)) return;
        ++lines;
        m_context.host.ShowStatus("Importing two-terminal DC line data... " + std::to_string(lines) + " lines.");
    }
}

}  // namespace tq::exchange
