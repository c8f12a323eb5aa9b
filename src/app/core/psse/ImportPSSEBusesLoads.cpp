// RAW sections of buses, loads, fixed shunts, generators, areas, zones and
// owners, and the sections kept line by line or read past.
#include <set>
#include <utility>

#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/RawSections.h"
#include "app/core/psse/RowWriter.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

// The order here must match the NT_Generator column list in ImportGenerator, because values are
// bound by position: the key, then fields 4 to 14, then 16 to 18. Field 3 (the dispatch) and field
// 15 (the status) are left out, as they are used only when the Generator row is built.
db::Params RawGeneratorValues(std::int64_t key, const FieldSet& f) {
    return {key, FieldSingle(f[4]), FieldSingle(f[5]), FieldSingle(f[6]), FieldSingle(f[7]), FieldLong(f[8]),
            FieldSingle(f[9]), FieldSingle(f[10]), FieldSingle(f[11]), FieldSingle(f[12]), FieldSingle(f[13]),
            FieldSingle(f[14]), FieldSingle(f[16]), FieldSingle(f[17]), FieldSingle(f[18])};
}

void ImportPSSE::ImportBus() {
    m_context.host.ShowStatus("Importing bus data...");
    // Field positions of area, zone, owner, voltage and shunt differ between RAW versions, so both
    // the defaults and the values below go through this layout instead of fixed indexes.
    const RawBusLayout& layout = BusLayout(m_version);
    SectionTransaction tx(m_context.db);
    std::vector<std::string> columns{"BusID", "Name", "BaseKV", "Type", "PSSEAreaID", "PSSEZoneID", "VM", "VA",
                                     "Owner", "PricingZoneID", "PZLMPWeight"};
    // A position of 0 means that this version's bus records carry no shunt. The same test guards
    // the two values added further down; columns and values must grow together and in the same
    // order, GL before BL.
    if (layout.gl != 0) {
        columns.push_back("GL");
        columns.push_back("BL");
    }
    RowWriter rows(m_context.db, "Bus", columns);
    std::int32_t largest = 0;
    std::int64_t count = 0;
    std::string line;
    FieldSet f(11);
    db::Params values;
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 11, 0);
        ApplyRawDefaults(line, f, 11,
                         {{4, "1"}, {layout.area, "1"}, {layout.zone, "1"}, {layout.owner, "1"}, {layout.vm, "1"}});
        const std::int32_t id = FieldLong(f[1]);
        // insert reports false when the number was already in the set, so the first record of a
        // bus is the one that counts as new.
        const bool repeated = !m_busIDs.insert(id).second;
        if (repeated && !m_keepRepeated)
            throw ImportError("Bus " + std::to_string(id) + " is already in the Bus table.");
        values = {id, f[2].Text(), FieldSingle(f[3]), FieldLong(f[4]), FieldLong(f[layout.area]),
                  FieldLong(f[layout.zone]), FieldSingle(f[layout.vm]), FieldSingle(f[layout.va]),
                  FieldLong(f[layout.owner]), 0, 0};
        if (layout.gl != 0) {
            values.push_back(FieldSingle(f[layout.gl]));
            values.push_back(FieldSingle(f[layout.bl]));
        }
        // A repeated bus that is tolerated never reaches the Bus table here; its complete row is
        // set aside in m_repeated, with values in the column order used above.
        if (repeated) m_repeated.push_back({id, values});
        else rows.Insert(values);
        if (id > largest) largest = id;
        Progress("Importing bus data... ", ++count);
    }
    // The result always lies above every bus number read. A largest bus of 959999 or less gives
    // 999999, while 960000 gives 1960000.
    m_starBusNumber = largest > 959999 ? largest + 1000000 : 999999;
}

void ImportPSSE::ImportLoad() {
    m_context.host.ShowStatus("Importing load data...");
    SectionTransaction tx(m_context.db);
    RowWriter rows(m_context.db, "PSSELoad",
                   {"BusID", "LoadID", "Status", "PSSELoadAreaID", "PSSELoadZoneID", "PL", "QL", "IP", "IQ", "YP",
                    "YQ", "Owner", "PercentNILA", "MWAdderNILA"});
    // A bus holds a load identifier once (compared as the case compares text).
    std::set<std::pair<std::int32_t, std::string>> seen;
    std::int64_t count = 0;
    std::string line;
    FieldSet f(12);
    while (ReadRecord(line)) {
        f.Clear();
        // The last argument is 2, the position of the load identifier, where sections without a
        // quoted identifier pass 0.
        ParseRecordFields(line, f, 12, 2);
        ApplyRawDefaults(line, f, 12, {{2, "1"}, {3, "1"}});
        CheckBus(f, 1, BusUse::Own);
        const std::int32_t bus = FieldLong(f[1]);
        // The identifier as written between its quotes, blanks included.
        const std::string id = f[2].Text();
        // Only the key is lowered in case; the row keeps the identifier as written. Loads "A" and
        // "a" at bus 5 therefore collide and stop the import, while the same identifier at another
        // bus is accepted.
        if (!seen.emplace(bus, ToLowerAscii(id)).second)
            throw ImportError("Duplicated load at Bus:" + f[1].Text() + " -- LoadID:" + id);
        const float pl = FieldSingle(f[6]);
        const float ip = FieldSingle(f[8]);
        const float yp = FieldSingle(f[10]);
        // The sign is judged on the sum of the three active parts, not on each one: 10, -4 and -7
        // give -1 and a warning, while 10, -4 and -5 give 1 and none. The row is stored unchanged
        // either way.
        if (pl + ip + yp < 0.0f) m_log.Warn("Negative load found at Bus:" + f[1].Text() + " -- Load:" + id);
        // Any status other than 1 is stored as false. The closing 100 and 0 are fixed values for
        // PercentNILA and MWAdderNILA, not read from the record.
        rows.Insert({bus, id, FieldInt16(f[3]) == 1, FieldLong(f[4]), FieldLong(f[5]), pl, FieldSingle(f[7]), ip,
                     FieldSingle(f[9]), yp, FieldSingle(f[11]), FieldLong(f[12]), 100, 0});
        Progress("Importing load data... ", ++count);
    }
}

void ImportPSSE::SkipFixedShunt() {
    // Nothing of the section reaches the case: its lines are counted only.
    ReadPast("Importing fixed shunt data...", "Importing fixed shunt data... ");
}

void ImportPSSE::ImportGenerator() {
    m_context.host.ShowStatus("Importing generator data...");
    SectionTransaction tx(m_context.db);
    RowWriter units(m_context.db, "Generator",
                    {"GeneratorKey", "BusID", "GeneratorName", "GeneratorID", "LongID", "LongName", "GeneratorType",
                     "SubType", "InitialDispatch", "ServiceStatus", "PSSEMaxCap", "PSSEMinCap"});
    RowWriter raw(m_context.db, "NT_Generator",
                  {"GeneratorKey", "QG_qgen", "QT_qmax", "QB_qmin", "VS", "IREG_igregbus", "MBASE_mbase", "ZR_zgenr",
                   "ZX_zgenx", "RT_rtr", "XT_xtr", "GTAP_gtap", "RMPCT", "PT_pmax", "PB_pmin"});
    // Counts the records from 1 and is written to both tables, so a Generator row and its
    // NT_Generator row can be joined by it.
    std::int32_t key = 0;
    std::string line;
    FieldSet f(18);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 18, 2);
        ApplyRawDefaults(line, f, 18,
                         {{2, "1"}, {5, "9999"}, {6, "-9999"}, {7, "1"}, {11, "1"}, {14, "1"}, {15, "1"}, {16, "100"},
                          {17, "9999"}, {18, "-9999"}});
        CheckBus(f, 1, BusUse::Own);
        ++key;
        const std::int32_t bus = FieldLong(f[1]);
        // The machine identifier as written between its quotes, blanks included.
        const std::string id = f[2].Text();
        // Built from the texts as read: bus 101 with identifier 1 becomes Gen@BUS_101_ID_1. The
        // warnings below use this name too.
        const std::string name = "Gen@BUS_" + f[1].Text() + "_ID_" + id;
        const float pg = FieldSingle(f[3]);
        const std::int16_t stat = FieldInt16(f[15]);
        const float pt = FieldSingle(f[17]);
        const float pb = FieldSingle(f[18]);
        float dispatch = pg >= 0.0f ? pg : 0.0f;
        // A unit with status 0 dispatches nothing whatever its PG is. The capacity below still
        // starts from pg, not from dispatch.
        if (stat == 0) dispatch = 0.0f;
        // A PT above 9000, which includes the default 9999, is taken as no real limit and replaced
        // by 1.1 times PG: PG 200 with PT 9999 gives 220. A negative PT gives 0, and anything else
        // is used as it stands.
        const double maxCap = pt > 9000.0f ? static_cast<double>(pg) * 1.1 : (pt < 0.0f ? 0.0 : pt);
        // The minimum is held at or below PT: PB 100 with PT 80 gives 80. A negative PB, such as
        // the default -9999, gives 0.
        const float minCap = pb < 0.0f ? 0.0f : (pt < pb ? pt : pb);
        // These four tests look at the values as read, not at the adjusted ones, and stop nothing.
        // A PB left at its default of -9999 therefore logs the MinCap warning too.
        if (pg < 0.0f) m_log.Warn("Negative Initial Dispatch for generator: '" + name + "'");
        if (pt < 0.0f) m_log.Warn("Negative MaxCap for generator: '" + name + "'");
        if (pb < 0.0f) m_log.Warn("Negative MinCap for generator: '" + name + "'");
        if (pt < pb) m_log.Warn("MaxCap < MinCap for generator: '" + name + "'");
        units.Insert({key, bus, name, id, "NA", "NA", 1, "Steam", dispatch, true, ToSingle(maxCap), minCap});
        raw.Insert(RawGeneratorValues(key, f));
        Progress("Importing generator data... ", key);
    }
}

void ImportPSSE::ImportArea() {
    m_context.host.ShowStatus("Importing area data...");
    SectionTransaction tx(m_context.db);
    RowWriter areas(m_context.db, "PSSEArea", {"PSSEAreaID", "PSSEAreaName"});
    RowWriter raw(m_context.db, "NT_Area", {"ID", "ISW_swing", "PDES_pneetdes", "PTOL_pnettol"});
    std::string line;
    FieldSet f(5);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 5, 0);
        ApplyRawDefaults(line, f, 5, {{4, "10"}});
        // The area number is the key of both rows and has no default, so it must be present.
        RequireFields(f, {1});
        CheckBus(f, 2, BusUse::Optional);
        const std::int32_t id = FieldLong(f[1]);
        const std::string name = FieldTrimmed(f[5]);
        // An area without a name is given one from its number, so area 7 becomes "Area 7". Zones
        // and owners get no such substitute.
        areas.Insert({id, name.empty() ? "Area " + f[1].Text() : name});
        raw.Insert({id, FieldLong(f[2]), FieldSingle(f[3]), FieldSingle(f[4])});
    }
}

void ImportPSSE::ImportZone() {
    m_context.host.ShowStatus("Importing zone data...");
    SectionTransaction tx(m_context.db);
    RowWriter zones(m_context.db, "PSSEZone", {"PSSEZoneID", "PSSEZoneName"});
    std::string line;
    FieldSet f(2);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 2, 0);
        RequireFields(f, {1});
        zones.Insert({FieldLong(f[1]), FieldTrimmed(f[2])});
    }
}

void ImportPSSE::ImportOwner() {
    m_context.host.ShowStatus("Importing owner data...");
    SectionTransaction tx(m_context.db);
    RowWriter owners(m_context.db, "Owner", {"ID", "Name", "Type"});
    std::string line;
    FieldSet f(2);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 2, 0);
        RequireFields(f, {1});
        owners.Insert({FieldLong(f[1]), FieldTrimmed(f[2]), 1});
    }
}

// Keeps each record as one trimmed text. ends and optional hold the field positions of bus numbers
// to check, and must stay within the 16 fields parsed here.
void ImportPSSE::StoreRawSection(const char* table, const char* status, std::initializer_list<int> ends,
                                 std::initializer_list<int> optional) {
    m_context.host.ShowStatus(status);
    SectionTransaction tx(m_context.db);
    RowWriter rows(m_context.db, table, {"Record"});
    std::string line;
    FieldSet f(16);
    while (ReadRecord(line)) {
        // With no positions to check there is no need to split the line into fields, so it goes
        // straight to the table.
        if (ends.size() + optional.size() > 0) {
            f.Clear();
            ParseRecordFields(line, f, 16, 0);
            for (const int k : ends) CheckBus(f, k, BusUse::End);
            for (const int k : optional) CheckBus(f, k, BusUse::Optional);
        }
        rows.Insert({Trim(line)});
    }
}

// Reads the section to its end so that the next one starts at the right line. An empty progress
// text turns the running count off.
void ImportPSSE::ReadPast(const std::string& status, const std::string& progress) {
    m_context.host.ShowStatus(status);
    std::int64_t count = 0;
    std::string line;
    while (ReadRecord(line)) {
        ++count;
        if (!progress.empty()) Progress(progress, count);
    }
}

void ImportPSSE::SkipSection() {
    std::string text;
    std::string token;
    std::string rest;
    // Nothing of the section reaches the case.
    for (;;) {
        text = m_source.ReadLine();
        GetNextToken(text, token, rest);
        // Compared as text after trimming, so only a first token of exactly 0 ends the section.
        // Lines come straight from the source here, without ReadRecord.
        if (Trim(token) == "0") return;
    }
}

}  // namespace tq::exchange
