// The I/O curves of the thermal units with their operating parameters, fuels,
// fuel-switch settings and fuel shares (IOCurve.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/csvx/UnitKinds.h"
#include "common/db/Catalog.h"

#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

constexpr int kFields = 49;

const char* kHeader[kFields] = {
    "GeneratorKey", "Generator Name", "TemplateID", "NumBlock", "MaxCap", "MinCap", "MinInput", "IncCap2", "IncHR2",
    "IncCap3", "IncHR3", "IncCap4", "IncHR4", "IncCap5", "IncHR5", "IncCap6", "IncHR6", "IncCap7", "IncHR7",
    "DefaultFuelName", "SumCapMultiplier", "CommitmentType", "Estimated CF", "UseBid", "STCAP", "RampUpRate", "SpinMW",
    "SecondaryFuelName", "FSWEnabled", "CAP_Multiplier", "HR_Multiplier", "FSW_TOL", "PctPrim_MinCap",
    "PctSecd_MinCap", "PctPrim_IncCap2", "PctSecd_IncCap2", "PctPrim_IncCap3", "PctSecd_IncCap3", "PctPrim_IncCap4",
    "PctSecd_IncCap4", "PctPrim_IncCap5", "PctSecd_IncCap5", "PctPrim_IncCap6", "PctSecd_IncCap6", "PctPrim_IncCap7",
    "PctSecd_IncCap7", "RampDownRate", "QuickStart", "ReserveTypeProvided"};

// The staging table's columns, in file order.
const char* kStaging[kFields] = {
    "GeneratorKey", "GeneratorName", "IOCurveTemplateID", "NumBlock", "MaxCap", "MinCap", "MinInput", "IncCap2",
    "IncHR2", "IncCap3", "IncHR3", "IncCap4", "IncHR4", "IncCap5", "IncHR5", "IncCap6", "IncHR6", "IncCap7", "IncHR7",
    "FuelName", "SummerCapMultiplier", "CommitmentType", "Estimated CF", "UseBid", "STCAP", "RampRate", "SpinMW",
    "SecondaryFuelName", "FSWEnabled", "CAP_Multiplier", "HR_Multiplier", "FSW_TOL", "PctPrim_MinCAP",
    "PctSecd_MinCAP", "PctPrim_IncCAP2", "PctSecd_IncCAP2", "PctPrim_IncCAP3", "PctSecd_IncCAP3", "PctPrim_IncCAP4",
    "PctSecd_IncCAP4", "PctPrim_IncCAP5", "PctSecd_IncCAP5", "PctPrim_IncCAP6", "PctSecd_IncCAP6", "PctPrim_IncCAP7",
    "PctSecd_IncCAP7", "RampDownRate", "QuickStart", "ReserveTypeProvided"};

const char* kNote =
    "Reserve Type Provided: 1-> Only provides spin reserve 2-> Only provides Non-Spin Reserve 3-> Provides both spin "
    "and non-spin";

bool IsNullText(const std::string& f) {
    const std::string t = Trim(f);
    return t.empty() || ToUpper(t) == "#NULL#";
}

// The checks of an own-block curve (fields 3 to 19, 0-based 2 to 18); the
// reason of the first that fails, "" when the row passes.
std::string CheckOwnBlocks(const Fields& f) {
    // Numeric: the curve fields; blocks above NumBlock may be Null.
    for (int i = 3; i <= 6; ++i)
        if (!IsNumberText(f[i])) return ": Except for 'GeneratorKey' and 'Generator Name', all data fields should be a number";
    if (!IsNullText(f[2]) && !IsNumberText(f[2]))
        return ": Except for 'GeneratorKey' and 'Generator Name', all data fields should be a number";
    const double numBlock = ToNumber(f[3]);
    for (int k = 2; k <= 7; ++k)
        for (int j = 0; j < 2; ++j) {
            const std::string& v = f[static_cast<std::size_t>(7 + 2 * (k - 2) + j)];
            if (!(k > numBlock && IsNullText(v)) && !IsNumberText(v))
                return ": Except for 'GeneratorKey' and 'Generator Name', all data fields should be a number";
        }
    for (int i = 3; i <= 18; ++i)
        if (IsNumberText(f[static_cast<std::size_t>(i)]) && static_cast<float>(ToNumber(f[static_cast<std::size_t>(i)])) < 0)
            return ": Except for IOCurveID, all data should be positive";
    // The blocks run up to NumBlock as it stands (a loop to 3.5 ends at 3).
    const int blocks = static_cast<int>(std::floor(std::min(numBlock, 7.0)));
    const auto cap = [&](int k) { return ToNumber(f[static_cast<std::size_t>(7 + 2 * (k - 2))]); };
    const auto hr = [&](int k) { return ToNumber(f[static_cast<std::size_t>(8 + 2 * (k - 2))]); };
    for (int k = 2; k <= std::min(blocks, 7); ++k)
        if (!(cap(k) > 0)) return ": Inconsistence between NumBlock and actual number of blocks";
    for (int k = 3; k <= std::min(blocks, 7); ++k)
        if (hr(k) < hr(k - 1)) return ": Heat rate is not incremental";
    float sum = static_cast<float>(ToNumber(f[5]));
    for (int k = 2; k <= std::min(blocks, 7); ++k) sum += static_cast<float>(cap(k));
    if (!(std::fabs(sum - static_cast<float>(ToNumber(f[4]))) < 1.0f))
        return ": sum of capacity blocks does not match maximum capacity";
    return {};
}

Outcome ImportIOCurve(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    // The closing box comes over the full bar, which goes after it; the
    // pointer is back before it.
    spec.closingFirst = true;
    spec.pointerBeforeClosing = true;
    spec.confirm = "Continue to import may change all existing I/O curve data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Exclamation;
    spec.confirmTitle = spec.title = "Import I/O Curve";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    spec.formatMessage = "Selected file is not in proper format!";
    spec.skipLines = 3;
    spec.rejected = "Error in importing! Do you want to see what went wrong?";
    spec.systemErrorPrefix = "System error: ";
    return RunImport(env, spec, [&](ImportSession& s) {
        s.log.Head("If you use IO curve templates or fuels different than the DefaultFuel, you must define them first. "
                   "Otherwise this importing function will not work properly.");
        s.log.Head(std::string(166, '='));
        const NameMap fuels(env.db, "SELECT FuelName, FuelID FROM Fuel ORDER BY rowid");
        // The rows of each table by unit key, loaded once.
        std::map<std::string, std::map<long long, std::vector<long long>>> rowsOf;
        for (const char* table : {"Generator", "IOCurve", "FuelSwitch", "FuelAssignment"}) {
            auto& rows = rowsOf[table];
            db::Statement st = env.db.Prepare(std::string("SELECT GeneratorKey, rowid FROM ") + table +
                                              " WHERE GeneratorKey IS NOT NULL ORDER BY rowid");
            while (st.Step()) rows[st.GetInt64(0)].push_back(st.GetInt64(1));
        }
        // The lines of each unit in the file. A unit with several curve,
        // fuel-switch or fuel-share rows is exported as one line per
        // combination of its rows (curve, then switch, then share, each in
        // table order); when its lines match those combinations one by one,
        // each line goes to its own rows, else every row takes each line.
        std::map<long long, long long> linesOf, lineNo;
        Fields f;
        while (s.file.ReadRecord(kFields, f))
            if (const db::Value key = NumberAt(s, f, 0, "GeneratorKey"); !key.IsNull()) ++linesOf[key.AsInt64()];
        s.Rewind();
        // The rows of a table that the line takes: its own row, or all.
        std::map<std::string, std::vector<long long>> target;
        const auto rowsFor = [&](const char* table, long long k) {
            static const std::vector<long long> none;
            const auto it = rowsOf[table].find(k);
            return it == rowsOf[table].end() ? none : it->second;
        };
        const auto pickRows = [&](const db::Value& key) {
            const long long k = key.AsInt64(), line = lineNo[k]++;
            const auto c = rowsFor("IOCurve", k), sw = rowsFor("FuelSwitch", k), a = rowsFor("FuelAssignment", k);
            const long long combos = static_cast<long long>(c.size() * sw.size() * a.size());
            target["Generator"] = rowsFor("Generator", k);
            if (linesOf[k] != combos) {
                target["IOCurve"] = c, target["FuelSwitch"] = sw, target["FuelAssignment"] = a;
                return;
            }
            const auto n = [](const std::vector<long long>& rows) { return static_cast<long long>(rows.size()); };
            target["IOCurve"] = {c[static_cast<std::size_t>(line / (n(sw) * n(a)))]};
            target["FuelSwitch"] = {sw[static_cast<std::size_t>(line / n(a) % n(sw))]};
            target["FuelAssignment"] = {a[static_cast<std::size_t>(line % n(a))]};
        };
        // Runs an update of the line's rows of a table (?1 is the rowid).
        std::map<std::string, db::Statement> prepared;
        const auto update = [&](const char* table, const std::string& sql, db::Params values, const db::Value&) {
            auto it = prepared.find(sql);
            if (it == prepared.end()) it = prepared.emplace(sql, env.db.Prepare(sql)).first;
            db::Statement& st = it->second;
            for (long long row : target[table]) {
                values[0] = db::Value(row);
                st.Reset();
                st.BindAll(values);
                st.Execute();
            }
        };
        const auto count = env.db.Scalar("SELECT count(*) FROM IOCurve").AsInt64();
        s.progress.Start(count > 0 ? static_cast<int>(std::min<long long>(count, 1 << 30)) : 100);
        s.progress.RaiseBeforeStep();
        // The staging table holds the accepted rows of the last import.
        env.db.Execute("DELETE FROM zzzThermalIOImport");
        std::string stagingSql = "INSERT INTO zzzThermalIOImport (";
        for (int i = 0; i < kFields; ++i) stagingSql += std::string(i ? ", " : "") + db::QuoteIdentifier(kStaging[i]);
        stagingSql += ") VALUES (";
        for (int i = 1; i <= kFields; ++i) {
            const std::string p = "?" + std::to_string(i);
            // Two columns take no Null: a missing value leaves their default.
            stagingSql += std::string(i > 1 ? ", " : "") +
                          (i == 47 ? "coalesce(" + p + ", 5000)" : i == 49 ? "coalesce(" + p + ", 1)" : p);
        }
        stagingSql += ")";
        db::Statement staging = env.db.Prepare(stagingSql);
        while (s.file.ReadRecord(kFields, f)) {
            const Fields head(f.begin(), f.begin() + 27);
            const db::Value key = NumberAt(s, f, 0, "GeneratorKey");
            // Every line of the unit counts, a rejected one included.
            if (!key.IsNull()) pickRows(key);
            const bool ownBlocks = IsNullText(f[2]) || (IsNumberText(f[2]) && std::nearbyint(ToNumber(f[2])) == 0);
            if (ownBlocks) {
                if (const std::string reason = CheckOwnBlocks(f); !reason.empty()) {
                    s.log.Quoted(head, reason);
                    continue;
                }
            }
            // A unit's tables are found by its key alone and fuels by name: a
            // missing row or an unknown fuel leaves that part as it is.
            const auto fuel = fuels.Find(f[19]);
            const auto second = fuels.Find(f[27]);
            const auto num = [&](std::size_t i) { return NumberAt(s, f, i, kHeader[i]); };
            // A value of an Integer or Long column, rounded as the column takes it.
            const auto whole = [&](std::size_t i) { return WholeAt(s, f, i, kHeader[i]); };
            // A value of a single-precision column, stored as the column holds it.
            const auto single = [&](std::size_t i) { return SingleGeneral(num(i)); };
            const db::Value maxCap = single(4);
            // Staged as read: text columns take the field, the typed columns its value.
            {
                db::Params v;
                for (std::size_t i = 0; i < static_cast<std::size_t>(kFields); ++i) {
                    const std::string t = Trim(f[i]);
                    const bool null = ToUpper(t) == "#NULL#";
                    if (i == 28 || i == 47) v.push_back(YesNoAnyField(f[i]));
                    else if (i == 48) v.push_back(whole(i));
                    else if (i == 6 || i >= 29) v.push_back(IsNumberText(f[i]) ? single(i) : db::Value());
                    else v.push_back(null ? db::Value() : db::Value(f[i]));
                }
                staging.Reset();
                staging.BindAll(v);
                staging.Execute();
            }
            // The bar counts the staged rows.
            s.progress.Step();
            // Generator: default fuel and maximum capacity, both only with a known fuel.
            if (fuel)
                update("Generator", "UPDATE Generator SET FuelID = ?2, PSSEMaxCap = ?3 WHERE rowid = ?1",
                       {key, *fuel, maxCap}, key);
            // The curve: own blocks, or the template scaled by the maximum capacity.
            if (ownBlocks) {
                db::Params v{key, IsNullText(f[2]) ? db::Value() : whole(2), whole(3), single(5), single(6)};
                for (std::size_t i = 7; i <= 18; ++i) v.push_back(single(i));
                update("IOCurve",
                       "UPDATE IOCurve SET IOCurveTemplateID = ?2, NumBlock = ?3, MinCap = ?4, MinInput = ?5, "
                       "IncCap2 = ?6, IncHR2 = ?7, IncCap3 = ?8, IncHR3 = ?9, IncCap4 = ?10, IncHR4 = ?11, "
                       "IncCap5 = ?12, IncHR5 = ?13, IncCap6 = ?14, IncHR6 = ?15, IncCap7 = ?16, IncHR7 = ?17 "
                       "WHERE rowid = ?1",
                       v, key);
            } else {
                // The template's first row; its capacities scaled by the
                // maximum capacity into the single-precision columns.
                const auto templ = QueryRows(env.db,
                    "SELECT IOCurveTemplateID, NumBlock, MinInput, IncHR2, IncHR3, IncHR4, IncHR5, IncHR6, IncHR7, "
                    "MinCap, IncCap2, IncCap3, IncCap4, IncCap5, IncCap6, IncCap7 FROM IOTemplate "
                    "WHERE IOCurveTemplateID = ?1 ORDER BY rowid LIMIT 1", {whole(2)});
                if (!templ.empty()) {
                    db::Params v{key};
                    for (std::size_t i = 0; i < 16; ++i) {
                        const db::Value& t = templ[0][i];
                        v.push_back(i < 9 ? t
                                    : t.IsNull() || maxCap.IsNull()
                                        ? db::Value()
                                        : SingleGeneral(db::Value(maxCap.AsDouble() * t.AsDouble())));
                    }
                    update("IOCurve",
                        "UPDATE IOCurve SET IOCurveTemplateID = ?2, NumBlock = ?3, MinInput = ?4, IncHR2 = ?5, "
                        "IncHR3 = ?6, IncHR4 = ?7, IncHR5 = ?8, IncHR6 = ?9, IncHR7 = ?10, MinCap = ?11, IncCap2 = ?12, "
                        "IncCap3 = ?13, IncCap4 = ?14, IncCap5 = ?15, IncCap6 = ?16, IncCap7 = ?17 WHERE rowid = ?1",
                        v, key);
                }
            }
            update("IOCurve", "UPDATE IOCurve SET SummerCapMultiplier = ?2, CommitmentType = ?3, \"Estimated CF\" = ?4, "
                           "UseBid = ?5, STCAP = ?6, RampRate = ?7, SpinMW = ?8, RampDownRate = ?9, QuickStart = ?10, "
                           "ReserveTypeProvided = ?11 WHERE rowid = ?1",
                           {key, single(20), whole(21), single(22), YesNoAnyField(f[23]), whole(24), whole(25), whole(26), single(46),
                            YesNoAnyField(f[47]), whole(48)}, key);
            update("FuelSwitch", "UPDATE FuelSwitch SET SecondaryFuel = coalesce(?2, SecondaryFuel), FSWEnabled = ?3, "
                           "CAP_Multiplier = ?4, HR_Multiplier = ?5, FSW_TOL = ?6 WHERE rowid = ?1",
                   {key, second.value_or(db::Value()), YesNoAnyField(f[28]), single(29), single(30), single(31)}, key);
            db::Params shares{key};
            for (std::size_t i = 32; i <= 45; ++i) shares.push_back(single(i));
            update("FuelAssignment", "UPDATE FuelAssignment SET PctPrim_MinCap = ?2, PctSecd_MinCap = ?3, PctPrim_IncCap2 = ?4, "
                           "PctSecd_IncCap2 = ?5, PctPrim_IncCap3 = ?6, PctSecd_IncCap3 = ?7, PctPrim_IncCap4 = ?8, "
                           "PctSecd_IncCap4 = ?9, PctPrim_IncCap5 = ?10, PctSecd_IncCap5 = ?11, PctPrim_IncCap6 = ?12, "
                           "PctSecd_IncCap6 = ?13, PctPrim_IncCap7 = ?14, PctSecd_IncCap7 = ?15 WHERE rowid = ?1",
                   shares, key);
        }
        // The bar of the closing updates: a third, two thirds, full (the
        // rows were written as they were read).
        s.progress.Start(100);
        for (const int value : {33, 66, 100}) s.progress.SetValue(value);
    });
}

// The I/O curve rows as the joined query gives them, assembled from single
// reads of the unit, curve, fuel switch, fuel assignment and fuel tables.
// That is exact when every unit has at most one row in each of the three
// unit tables (the usual case); otherwise, or when a key or fuel ID is not a
// whole number, nothing is returned and the caller asks the database.
std::optional<std::vector<std::vector<db::Value>>> CurveRowsJoined(db::Connection& db, const std::string& shares) {
    KeyedRows curves, switches, shareRows;
    if (!RowsByKey(db, "SELECT GeneratorKey, IOCurveTemplateID, NumBlock, MinCap, MinInput, IncCap2, IncHR2, IncCap3, IncHR3, "
               "IncCap4, IncHR4, IncCap5, IncHR5, IncCap6, IncHR6, IncCap7, IncHR7, SummerCapMultiplier, "
               "CommitmentType, \"Estimated CF\", UseBid, STCAP, RampRate, SpinMW, RampDownRate, QuickStart, "
               "ReserveTypeProvided FROM IOCurve", curves) ||
        !RowsByKey(db, "SELECT GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, HR_Multiplier, FSW_TOL FROM FuelSwitch",
               switches) ||
        !RowsByKey(db, "SELECT a.GeneratorKey" + shares + " FROM FuelAssignment a", shareRows))
        return std::nullopt;
    std::unordered_map<std::int64_t, db::Value> fuels;  // FuelID → name
    {
        db::Statement st = db.Prepare("SELECT FuelID, FuelName FROM Fuel");
        while (st.Step()) fuels.emplace(st.GetInt64(0), st.GetValue(1));
    }
    // The name of a fuel ID; found tells whether the fuel exists. False when
    // the ID is no whole number.
    const auto fuelName = [&fuels](const db::Value& id, db::Value& name, bool& found) {
        found = false;
        name = db::Value();
        if (id.IsNull()) return true;
        if (id.Type() != db::ValueType::Integer) return false;
        const auto f = fuels.find(id.Integer());
        if (f != fuels.end()) found = true, name = f->second;
        return true;
    };
    std::vector<std::vector<db::Value>> rows;
    db::Statement st = db.Prepare(
        "SELECT GeneratorKey, GeneratorName, PSSEMaxCap, FuelID FROM Generator WHERE GeneratorType = 1 "
        "ORDER BY GeneratorKey");
    while (st.Step()) {
        if (st.ColumnType(0) != db::ValueType::Integer) return std::nullopt;
        const std::int64_t key = st.GetInt64(0);
        const auto c = curves.find(key), s = switches.find(key), a = shareRows.find(key);
        if (c == curves.end() || s == switches.end() || a == shareRows.end()) continue;
        const auto& cv = c->second;
        const auto& sv = s->second;
        db::Value primary, secondary;
        bool hasPrimary = false, hasSecondary = false;
        if (!fuelName(st.GetValue(3), primary, hasPrimary) || !fuelName(sv[0], secondary, hasSecondary))
            return std::nullopt;
        // A unit whose default or secondary fuel is not in Fuel has no line.
        if (!hasPrimary || !hasSecondary) continue;
        std::vector<db::Value> r;
        r.reserve(49);
        r.push_back(key);
        r.push_back(st.GetValue(1));
        r.push_back(cv[0]);  // IOCurveTemplateID
        r.push_back(cv[1]);  // NumBlock
        r.push_back(st.GetValue(2));
        for (int i = 2; i <= 15; ++i) r.push_back(cv[i]);  // MinCap ... IncHR7
        r.push_back(primary);
        for (int i = 16; i <= 22; ++i) r.push_back(cv[i]);  // SummerCapMultiplier ... SpinMW
        r.push_back(secondary);
        for (int i = 1; i <= 4; ++i) r.push_back(sv[i]);
        for (const auto& v : a->second) r.push_back(v);
        for (int i = 23; i <= 25; ++i) r.push_back(cv[i]);  // RampDownRate, QuickStart, ReserveTypeProvided
        rows.push_back(std::move(r));
    }
    return rows;
}

Outcome ExportIOCurve(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export I/O Curve"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {kNote});
        WriteTexts(w, Fields(std::begin(kHeader), std::end(kHeader)));
        std::string shares;
        for (const char* c : {"PctPrim_MinCap", "PctSecd_MinCap", "PctPrim_IncCap2", "PctSecd_IncCap2", "PctPrim_IncCap3",
                              "PctSecd_IncCap3", "PctPrim_IncCap4", "PctSecd_IncCap4", "PctPrim_IncCap5",
                              "PctSecd_IncCap5", "PctPrim_IncCap6", "PctSecd_IncCap6", "PctPrim_IncCap7",
                              "PctSecd_IncCap7"})
            shares += std::string(", a.") + c;
        // One query: a unit lacking its curve, fuel switch, fuel shares, default
        // fuel or secondary fuel has no line; a unit with several curve, switch
        // or share rows gets a line for each row the join returns.
        auto joined = CurveRowsJoined(env.db, shares);
        const auto rows = joined ? std::move(*joined) : QueryRows(
            env.db,
            "SELECT g.GeneratorKey, g.GeneratorName, c.IOCurveTemplateID, c.NumBlock, g.PSSEMaxCap, c.MinCap, "
            "c.MinInput, c.IncCap2, c.IncHR2, c.IncCap3, c.IncHR3, c.IncCap4, c.IncHR4, c.IncCap5, c.IncHR5, c.IncCap6, "
            "c.IncHR6, c.IncCap7, c.IncHR7, f.FuelName, c.SummerCapMultiplier, c.CommitmentType, c.\"Estimated CF\", "
            "c.UseBid, c.STCAP, c.RampRate, c.SpinMW, f1.FuelName, s.FSWEnabled, s.CAP_Multiplier, s.HR_Multiplier, "
            "s.FSW_TOL" + shares + ", c.RampDownRate, c.QuickStart, c.ReserveTypeProvided "
            "FROM Generator g INNER JOIN IOCurve c ON c.GeneratorKey = g.GeneratorKey "
            "INNER JOIN FuelSwitch s ON s.GeneratorKey = g.GeneratorKey "
            "INNER JOIN FuelAssignment a ON a.GeneratorKey = g.GeneratorKey "
            "INNER JOIN Fuel f ON f.FuelID = g.FuelID INNER JOIN Fuel f1 ON f1.FuelID = s.SecondaryFuel "
            "WHERE g.GeneratorType = 1 ORDER BY g.GeneratorKey, c.rowid, s.rowid, a.rowid");
        // The bar counts the thermal units; none, no bar.
        const long long units = env.db.Scalar("SELECT COUNT(*) FROM Generator WHERE GeneratorType = 1").AsInt64();
        if (units > 0) p.Start(static_cast<int>(std::min<long long>(units, 1 << 30)));
        for (const auto& r : rows) {
            std::vector<XValue> line;
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (i == 19 || i == 27) line.push_back(XValue::Text(r[i].IsNull() ? std::string() : r[i].AsText()));
                else if (i == 23 || i == 28 || i == 47)
                    line.push_back(r[i].IsNull() ? XValue::Null() : XValue::Bool(r[i].AsBool()));
                else if ((i >= 4 && i <= 18) || i == 20 || i == 22 || (i >= 29 && i <= 46))
                    line.push_back(XValue::Number(SingleGeneral(r[i])));  // the single-precision columns
                else line.push_back(XValue::Of(r[i]));
            }
            w.Quoted(line);
            p.Step();
        }
        if (units > 0) p.Fill();
    });
}

}  // namespace

void RegisterIOCurveKind(Catalogue& c) {
    AddWholeColumns("IOCurveCsv", {{0, "GeneratorKey"}});
    c.RegisterReader("IOCurveCsv", ImportIOCurve, 3);
    c.RegisterWriter("IOCurveCsv", ExportIOCurve);
}

}  // namespace tq::csvx
