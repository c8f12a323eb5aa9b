// RAW sections of two-terminal and multi-terminal DC lines.
#include <cmath>
#include <cstdlib>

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
bool ReadConverterLines(LineSource& source, std::int32_t n, bool store, db::Statement& second, db::Statement& third,
                        std::int32_t ends[2]) {
    db::Statement* updates[2] = {&second, &third};
    FieldSet g(17);
    for (int k = 0; k < 2; ++k) {
        const std::string next = source.ReadLine();
        g.Clear();
        ParseRecordFields(next, g, 17, 0);
        if (FieldTrimmed(g[1]) == "0") return false;
        ends[k] = FieldLong(g[1]);
        if (!store) continue;
        updates[k]->Reset();
        updates[k]->BindAll({next + " ", n});
        updates[k]->Execute();
    }
    return true;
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
    StartBranchNumbering();
    std::int32_t n = 0;
    std::int64_t lines = 0;
    std::string line;
    FieldSet f(12);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 12, 0);
        n = m_version == RawVersion::V32 ? n + 1 : FieldLong(f[1]);
        raw.Insert({n, line, " ", " "});
        float p = 0.0f;
        switch (FieldLong(f[2])) {
        case 1: p = FieldSingle(f[4]); break;
        case 2: p = FieldSingle(f[4]) * FieldSingle(f[5]) / 1000.0f; break;
        default: break;
        }
        const float rdc = FieldSingle(f[3]);
        std::int32_t ends[2] = {0, 0};
        if (!ReadConverterLines(m_source, n, true, second, third, ends)) return;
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
        const std::int32_t id = FieldLong(f[1]);
        const int m = FieldInt16(f[2]) + FieldInt16(f[3]) + FieldInt16(f[4]);
        for (int k = 1; k <= m + 1; ++k) {
            raw.Insert({id, k, line});
            if (k <= m) line = m_source.ReadLine();
        }
    }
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
        std::int32_t busNumber = 0;
        std::int32_t branchNumber = 0;
        std::int32_t converterNumber = 0;
        struct Converter {
            std::int32_t acBus = 0, dcBus = 0;
            float ebas = 0, nrc = 0, xc = 0, setvl = 0;
        };
        std::string line;
        FieldSet f(16);
        while (ReadRecord(line)) {
            f.Clear();
            ParseRecordFields(line, f, 8, 0);
            const std::int32_t nconv = FieldInt16(f[2]);
            const std::int32_t ndcbs = FieldInt16(f[3]);
            const std::int32_t ndcln = FieldInt16(f[4]);
            if (nconv < 0 || ndcbs < 0 || ndcln < 0) throw ImportError("Subscript out of range");
            const float v = FieldSingle(f[7]);
            std::vector<Converter> convs;
            for (std::int32_t c = 0; c < nconv; ++c) {
                f.Clear();
                ParseRecordFields(m_source.ReadLine(), f, 16, 0);
                Converter cv;
                cv.acBus = FieldLong(f[1]);
                cv.ebas = FieldSingle(f[7]);
                cv.nrc = FieldSingle(f[2]) * FieldSingle(f[5]);
                cv.xc = FieldSingle(f[6]);
                cv.setvl = FieldSingle(f[13]);
                convs.push_back(cv);
            }
            std::vector<std::int32_t> lineBuses;
            for (std::int32_t b = 0; b < ndcbs; ++b) {
                f.Clear();
                ParseRecordFields(m_source.ReadLine(), f, 8, 0);
                const std::int32_t ib = FieldLong(f[2]);
                ++busNumber;
                lineBuses.push_back(busNumber);
                if (ib > 0)
                    for (Converter& cv : convs)
                        if (cv.acBus == ib) {
                            cv.dcBus = busNumber;
                            break;
                        }
                dcBuses.Insert({busNumber, f[5].Text(), RoundToLong(v), FieldLong(f[3]), FieldLong(f[8]), 0.0, 0.0});
            }
            for (std::int32_t k = 0; k < ndcln; ++k) {
                f.Clear();
                ParseRecordFields(m_source.ReadLine(), f, 6, 0);
                const std::int32_t idc = FieldLong(f[1]);
                const std::int32_t jdc = FieldLong(f[2]);
                if (idc < 1 || idc > ndcbs || jdc < 1 || jdc > ndcbs) throw ImportError("Subscript out of range");
                const float base = v * v / 100.0f;
                if (base == 0.0f) throw ImportError("Division by zero");
                dcBranches.Insert({++branchNumber, lineBuses[static_cast<std::size_t>(idc - 1)],
                                   lineBuses[static_cast<std::size_t>(jdc - 1)], f[3].Text(), true,
                                   FieldSingle(f[5]) / base, FieldSingle(f[6]), 1000.0, 0.0001, 20, 0.0});
            }
            for (const Converter& cv : convs) {
                const float base = cv.ebas * cv.ebas / 100.0f;
                if (base == 0.0f) throw ImportError("Division by zero");
                ++converterNumber;
                converters.Insert({converterNumber, std::to_string(converterNumber), cv.acBus, cv.dcBus, true,
                                   cv.nrc / base, cv.xc, cv.setvl, 1000.0, 0.0001, 20});
            }
        }
    } catch (const std::exception& e) {
        const std::string text = "ImportMultiTerminalDC: " + m_source.Where() + e.what();
        m_log.Error(text);
        m_context.host.ShowMessage(text);
    }
}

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
        n = m_version == RawVersion::V32 ? n + 1 : FieldLong(f[1]);
        find.Reset();
        find.BindInt64(1, n);
        const bool known = find.Step();
        if (known) {
            raw.Insert({n, line, " ", " "});
        } else {
            m_log.Warn("DC " + std::to_string(n) + " can not be found in Branch table.");
        }
        std::int32_t ends[2] = {0, 0};
        if (!ReadConverterLines(m_source, n, known, second, third, ends)) return;
        ++lines;
        m_context.host.ShowStatus("Importing two-terminal DC line data... " + std::to_string(lines) + " lines.");
    }
}

}  // namespace tq::exchange
