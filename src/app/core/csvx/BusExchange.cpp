// The buses of the case (Bus.csv) and their geographic coordinates
// (Bus_GIS.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/PublicText.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

constexpr std::size_t kBusFields = 14;
const char* kBusHeader =
    "BusID,Name,BaseKV,Type,VM,VA,Latitude,Longitude,Monitored,LoadArea,PSSEArea,PSSEZone,PricingZone,PZLMPWeight";

// The power-flow zone name as the bus file writes it: a comma would split
// the field, so it becomes a blank.
std::string ZoneText(std::string name) {
    std::replace(name.begin(), name.end(), ',', ' ');
    return name;
}

// A name lookup of the bus file: identifier to name for the writer (first
// row in table order), name to identifier for the reader (names as the file
// writes them, case aside).
struct Lookup {
    const char* table;
    const char* idColumn;
    const char* nameColumn;
    const char* reason;  // the log text of a name that names nothing
    long long notAssigned;  // the identifier "N/A" stands for
    bool zone;              // names written with commas as blanks
};

const Lookup kLookups[4] = {
    {"LoadArea", "LoadAreaID", "LoadAreaName", "Invalid LoadArea, ", 0, false},
    {"PSSEArea", "PSSEAreaID", "PSSEAreaName", "Invalid PSSEArea, ", 0, false},
    {"PSSEZone", "PSSEZoneID", "PSSEZoneName", "Invalid PSSEZone, ", 0, true},
    {"PricingZone", "PricingZoneID", "PricingZoneName", "Invalid PricingZone, ", 1, false},
};

NameMap ReaderMap(db::Connection& db, const Lookup& l) {
    NameMap map(NameMap::Match::AsWritten);
    db::Statement st = db.Prepare(std::string("SELECT ") + l.nameColumn + ", " + l.idColumn + " FROM " + l.table +
                                  " ORDER BY rowid");
    while (st.Step()) {
        const std::string name = st.GetText(0);
        map.Add(l.zone ? ZoneText(name) : name, st.GetValue(1));
    }
    return map;
}

bool IsNotAssigned(const std::string& field) { return Trim(field) == "N/A"; }

// The stored value of a name field: "N/A" is the kind's default, an empty
// field a null identifier (the writer writes a null identifier empty).
db::Value LookupValue(const Lookup& l, const NameMap& map, const std::string& field) {
    if (IsNotAssigned(field)) return db::Value(l.notAssigned);
    if (Trim(field).empty()) return db::Value();
    return *map.Find(field);
}

void NeedFields(const ImportSession& s, const Fields& f, std::size_t count) {
    if (f.size() < count)
        s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(count) + " expected");
}

Outcome ImportBusGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::FileChosen;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::Line;
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    spec.errorTitled = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        std::vector<NameMap> maps;
        for (const auto& l : kLookups) maps.push_back(ReaderMap(env.db, l));
        const int lines = static_cast<int>(std::max(1L, app::CountFileLines(s.file.Path())));
        // First pass: every name must be known before anything is stored.
        s.progress.Start(lines);
        Fields f;
        while (s.file.ReadPlain(f, true)) {
            s.progress.Step();
            NeedLine(s, f);
            // This pass reads the names (fields 9 to 12); a line short of
            // the weight in field 13 is found by the second pass.
            NeedFields(s, f, 13);
            std::string reasons;
            int column = -1;  // the first name at fault
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string& name = f[9 + i];
                if (!IsNotAssigned(name) && !Trim(name).empty() && !maps[i].Find(name)) {
                    reasons += kLookups[i].reason;
                    if (column < 0) column = static_cast<int>(9 + i);
                }
            }
            if (!reasons.empty()) s.log.Line(PlainLine(f) + ": " + reasons, column);
        }
        if (s.log.Lines() > 0) StopAfterCheckPass(s);

        // Second pass: update or add the buses.
        RowidsByKey rows;  // BusID → first rowid
        {
            db::Statement st = env.db.Prepare("SELECT BusID, rowid FROM Bus WHERE BusID IS NOT NULL ORDER BY rowid");
            while (st.Step()) rows.emplace(st.GetInt64(0), st.GetInt64(1));
        }
        db::Statement update = env.db.Prepare(
            "UPDATE Bus SET Name = ?2, BaseKV = ?3, Type = ?4, VM = ?5, VA = ?6, Latitude = ?7, Longitude = ?8, "
            "ClearingPriceMonitored = ?9, LoadAreaID = ?10, PSSEAreaID = ?11, PSSEZoneID = ?12, PricingZoneID = ?13, "
            "PZLMPWeight = ?14 WHERE rowid = ?1");
        db::Statement insert = env.db.Prepare(
            "INSERT INTO Bus (BusID, Name, BaseKV, Type, VM, VA, Latitude, Longitude, ClearingPriceMonitored, "
            "LoadAreaID, PSSEAreaID, PSSEZoneID, PricingZoneID, PZLMPWeight) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
            "?9, ?10, ?11, ?12, ?13, ?14)");
        s.Rewind();
        s.progress.Start(lines);
        while (s.file.ReadPlain(f, true)) {
            s.progress.Step();
            NeedLine(s, f);
            NeedFields(s, f, kBusFields);
            const db::Value id = NumberAt(s, f, 0, "BusID");
            if (id.IsNull()) s.Fail("BusID: the field is empty");
            // The bus whose number is the field's value: a number with a
            // fraction is none, and adds a bus under its nearest whole number.
            const auto it = FindKey(rows, id.AsDouble());
            db::Params v{it != rows.end() ? id : NewKeyAt(s, f, 0, "BusID", "Bus", rows), f[1]};
            static const char* columns[] = {"BaseKV", "Type", "VM", "VA", "Latitude", "Longitude"};
            for (std::size_t i = 2; i <= 7; ++i) v.push_back(NumberAt(s, f, i, columns[i - 2]));
            for (std::size_t i : {2, 4, 5}) v[i] = SingleGeneral(v[i]);  // BaseKV, VM and VA are singles
            v[3] = WholeColumnValue(v[3]);  // Type is an Integer column
            v.push_back(YesNoAnyField(f[8]));
            for (std::size_t i = 0; i < 4; ++i) v.push_back(LookupValue(kLookups[i], maps[i], f[9 + i]));
            v.push_back(SingleGeneral(NumberAt(s, f, 13, "PZLMPWeight")));
            if (it != rows.end()) {
                v[0] = db::Value(it->second);
                update.Reset();
                update.BindAll(v);
                update.Execute();
            } else {
                insert.Reset();
                insert.BindAll(v);
                insert.Execute();
                rows.emplace(v[0].AsInt64(), env.db.LastInsertId());
            }
        }
    });
}

// A column value as the plain form writes it ("1E-09"); Null empty.
std::string PlainOf(const db::Value& v) { return PlainValueText(v); }

Outcome ExportBusGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ExportSpec spec{e.ProposedFile(e.item, false), "", "Export error: "};
    spec.hourglass = true;
    return RunExport(env, spec, [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line(kBusHeader);
        std::vector<std::map<long long, std::string>> names(4);
        for (std::size_t i = 0; i < 4; ++i) {
            const Lookup& l = kLookups[i];
            db::Statement st = env.db.Prepare(std::string("SELECT ") + l.idColumn + ", " + l.nameColumn + " FROM " +
                                              l.table + " WHERE " + l.idColumn + " IS NOT NULL ORDER BY rowid");
            while (st.Step()) names[i].emplace(st.GetInt64(0), l.zone ? ZoneText(st.GetText(1)) : st.GetText(1));
        }
        const auto rows = QueryRows(env.db,
                                    "SELECT BusID, Name, BaseKV, Type, VM, VA, Latitude, Longitude, "
                                    "ClearingPriceMonitored, LoadAreaID, PSSEAreaID, PSSEZoneID, PricingZoneID, "
                                    "PZLMPWeight FROM Bus ORDER BY rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            Fields line;
            for (std::size_t i = 0; i <= 7; ++i) line.push_back(PlainOf(i == 2 || i == 4 || i == 5 ? SingleGeneral(r[i]) : r[i]));
            line.push_back(r[8].IsNull() ? std::string() : (r[8].AsBool() ? "True" : "False"));
            for (std::size_t i = 0; i < 4; ++i) {
                const db::Value& id = r[9 + i];
                if (id.IsNull()) {
                    line.emplace_back();
                    continue;
                }
                const auto it = names[i].find(id.AsInt64());
                line.push_back(it == names[i].end() ? std::string("N/A") : it->second);
            }
            line.push_back(PlainOf(SingleGeneral(r[13])));
            w.Plain(line);
            p.Step();
        }
    });
}

Outcome ImportBusCoordinate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Import will change the coordinate of buses in existing database.\r\nAre you sure to continue?";
    spec.confirmTitle = "Import Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.skipLines = 2;
    spec.systemErrorPrefix = "ImportBusCoordinate error:";
    spec.rejected = "Importing was partially complete. Please refer message in log file.\r\nDo you want to open log file?";
    spec.rejectedIcon = MsgIcon::Information;
    spec.closingFirst = true;
    spec.logAt = ImportSpec::LogAt::AfterFile;
    return RunImport(env, spec, [&](ImportSession& s) {
        std::unordered_map<long long, bool> buses;
        {
            db::Statement st = env.db.Prepare("SELECT BusID FROM Bus WHERE BusID IS NOT NULL");
            while (st.Step()) buses.emplace(st.GetInt64(0), true);
        }
        db::Statement update = env.db.Prepare("UPDATE Bus SET Latitude = ?2, Longitude = ?3 WHERE BusID = ?1");
        Fields f;
        while (s.file.ReadPlain(f, true)) {
            NeedLine(s, f);
            std::int32_t id = 0;
            try {
                id = ToLong(f[0]);
            } catch (const ExchangeError& x) {
                s.Fail(std::string("BusID: ") + x.what());
            }
            if (!buses.count(id)) {
                s.log.Quoted({}, "Bus " + std::to_string(id) + " cannot be found in exsiting database.");
                continue;
            }
            // Only a bus found needs its coordinates (fields 3 and 4).
            NeedFields(s, f, 5);
            // The coordinates are single-precision numbers; #NULL# (as the
            // writer writes a missing one) stays null.
            const db::Value lat = SingleGeneral(NumberAt(s, f, 3, "Latitude"));
            const db::Value lon = SingleGeneral(NumberAt(s, f, 4, "Longitude"));
            update.Reset();
            update.BindAll({db::Value(static_cast<long long>(id)), lat, lon});
            update.Execute();
        }
    });
}

Outcome ExportBusCoordinate(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ExportSpec spec{e.ProposedFile(e.item, false), ""};
    spec.opensOnlyWhenDone = true;  // an empty Bus table: the head lines, no spreadsheet
    return RunExport(env, spec, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"BusID", "BusName", "BasekV", "Latitude", "Longitude"});
        const auto rows = QueryRows(env.db, "SELECT BusID, Name, BaseKV, Latitude, Longitude FROM Bus ORDER BY BusID");
        // The bar shows each row's number (from 0) as it is written, then the row count.
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            if (i > 0) p.Step();
            w.Quoted({XValue::Of(r[0]), XValue::Of(r[1]), XValue::Of(SingleGeneral(r[2])), XValue::Of(r[3]),
                      XValue::Of(r[4])});
        }
        if (!rows.empty()) p.Step();
    });
}

}  // namespace

void RegisterBusKinds(Catalogue& c) {
    // A bus number is a whole number of a Long column.
    RecordRules buses;
    buses.fields = {{.column = 0, .name = "BusID", .check = FieldCheck::Rounded, .low = kLongLow, .high = kLongHigh}};
    RegisterRules("BusGeneralCsv", std::move(buses));
    AddFieldRules("BusCoordinateCsv", {{.column = 0, .name = "BusID", .check = FieldCheck::Rounded, .nullable = true,
                                        .low = kLongLow, .high = kLongHigh}});
    c.RegisterReader("BusGeneralCsv", ImportBusGeneral, 2);
    c.RegisterWriter("BusGeneralCsv", ExportBusGeneral);
    c.RegisterReader("BusCoordinateCsv", ImportBusCoordinate, 2);
    c.RegisterWriter("BusCoordinateCsv", ExportBusCoordinate);
}

}  // namespace tq::csvx
