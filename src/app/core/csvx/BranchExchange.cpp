// The branches of the case: their electrical and commercial data
// (Branch.csv) and their ratings (Branch_Rating.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace tq::csvx {

namespace {

using app::MsgButtons;
using app::MsgIcon;
using app::MsgResult;
using Fields = std::vector<std::string>;

// The position in this list is the field's index everywhere: f[i] in BranchValues, column i of the
// select in ExportBranchXABC and the special cases there (2, 4, 5, 6, 14, 15, 20). A field
// inserted in the middle shifts all of them, and the export loop has its own literal 29.
constexpr int kBranchFields = 29;
const char* kBranchHeader[kBranchFields] = {
    "BranchID",       "FromBusID",     "FromBusName",   "ToBusID",    "ToBusName",   "CKT",
    "Status",         "R",             "X",             "RateA",      "RateB",       "RateC",
    "Ratio",          "Angle",         "FlowMonitored", "FlowRecorded", "PAR_Angle_Max", "PAR_Angle_Min",
    "PAR_MW_Max",     "PAR_MW_Min",    "DCLineNum",     "DCMWLevel",  "FromTariff",  "ToTariff",
    "Penalty($/MWh)", "Cost($/MWh)",   "DerateA",       "DerateB",    "DerateC"};

// The record's values of CKT and fields 6 to 28 in the order of the
// update and insert statements. The numbers but DCLineNumber go to
// single-precision columns.
db::Params BranchValues(const ImportSession& s, const Fields& f) {
    // Gives 24 values, one for each name in kBranchColumns and in that order: CKT and Status here,
    // five from the first loop, seventeen from the second. The caller puts its own leading
    // parameters in front. The bus names in fields 2 and 4 are not read.
    db::Params v{Trim(f[5]), YesNoAnyField(f[6])};
    // R, X and the three ratings are read leniently, without the session and column name that
    // NumberAt and WholeAt take for the later fields.
    for (std::size_t i = 7; i <= 11; ++i) v.push_back(SingleGeneral(LeadingNumberField(f[i])));
    for (std::size_t i = 12; i <= 28; ++i) {
        if (i == 14 || i == 15) v.push_back(YesNoAnyField(f[i]));
        else if (i == 20) v.push_back(WholeAt(s, f, i, kBranchHeader[i]));  // an Integer column
        else v.push_back(SingleGeneral(NumberAt(s, f, i, kBranchHeader[i])));
    }
    return v;
}

// The buses by BusID (the first row of an identifier), loaded once for a writer.
struct BusInfo {
    // Kept as database values rather than string and double, so that a null name or voltage stays
    // distinct when it is written.
    db::Value name, baseKV;
};
std::unordered_map<long long, BusInfo> LoadBuses(db::Connection& db) {
    std::unordered_map<long long, BusInfo> buses;
    // emplace leaves a key that is already there untouched, so the order by rowid decides which
    // duplicate wins: if rows 3 and 8 both hold BusID 101, the name and voltage of row 3 are kept.
    db::Statement st = db.Prepare("SELECT BusID, Name, BaseKV FROM Bus WHERE BusID IS NOT NULL ORDER BY rowid");
    while (st.Step()) buses.emplace(st.GetInt64(0), BusInfo{st.GetValue(1), st.GetValue(2)});
    return buses;
}

// Writes a line per branch whose buses both exist, in the writers' order
// (FromBus, ToBus, CKT, rowid). SQLite orders only the keys; the rows are
// read once in table order and each made into its line by `make` (columns
// of `select` from 0 on; from and to are its buses), then the bar counts
// the lines out as they are written.
void WriteBranchLines(db::Connection& db, ExchangeWriter& w, Progress& p, const std::string& select,
                      const std::function<void(const db::Statement&, const BusInfo& from, const BusInfo& to,
                                               std::string& lines)>& make) {
    const auto buses = LoadBuses(db);
    // Both queries below share this condition. The second can still return a branch that the first
    // pass dropped, because the condition tests for null buses and not for buses absent from the
    // Bus table.
    constexpr const char* kWhere = " FROM Branch b WHERE b.FromBus IS NOT NULL AND b.ToBus IS NOT NULL";
    std::string lines;
    // Maps a rowid to the begin and end offsets of its text in `lines`. Offsets stay valid when
    // the string grows and moves its storage, which pointers or views taken during the first pass
    // would not.
    std::unordered_map<long long, std::pair<std::size_t, std::size_t>> lineOfRow;
    {
        // The two buses and the rowid go after the caller's columns, so `make` can count its own
        // from 0. With the 29 columns of ExportBranchXABC, n is 32 and the three sit at 29, 30 and
        // 31.
        db::Statement st = db.Prepare("SELECT " + select + ", b.FromBus, b.ToBus, b.rowid" + kWhere);
        const int n = st.ColumnCount();
        while (st.Step()) {
            const auto from = buses.find(st.GetInt64(n - 3));
            const auto to = buses.find(st.GetInt64(n - 2));
            // Skipped before `make` runs, so a dropped branch leaves no text in the buffer and no
            // entry in the map, and is not counted by the bar.
            if (from == buses.end() || to == buses.end()) continue;
            const std::size_t begin = lines.size();
            make(st, from->second, to->second, lines);
            lineOfRow.emplace(st.GetInt64(n - 1), std::pair{begin, lines.size()});
        }
    }
    if (!lineOfRow.empty()) p.Start(static_cast<int>(lineOfRow.size()));
    // Rows that agree in both buses and circuit fall back to rowid, which keeps the order of
    // parallel duplicates the same from one export to the next.
    db::Statement order = db.Prepare(std::string("SELECT b.rowid") + kWhere + " ORDER BY b.FromBus, b.ToBus, b.CKT, b.rowid");
    while (order.Step()) {
        const auto found = lineOfRow.find(order.GetInt64(0));
        // This branch names a bus that is not in the Bus table, so no line was made for it.
        if (found == lineOfRow.end()) continue;
        // The view points into `lines` without copying the text, so the buffer must not change
        // once this loop has begun.
        w.Line(std::string_view(lines).substr(found->second.first, found->second.second - found->second.first));
        p.Step();
    }
}

// The order must match the values from BranchValues, since names and parameters are paired by
// position alone. The separator must stay exactly a comma and one blank, also where the literal is
// broken, because ImportBranchXABC splits the list on it.
constexpr const char* kBranchColumns =
    "CKT, Status, R, X, RateA, RateB, RateC, Ratio, Angle, LineFlowMonitored, LineFlowRecorded, PhaseShiftUB, "
    "PhaseShiftLB, PhaseShiftMWUB, PhaseShiftMWLB, DCLineNumber, DCLineMWLevel, TariffFrom, TariffTo, Penalty, Cost, "
    "DerateA, DerateB, DerateC";

// Each record updates the branch its BranchID names or, with an ID of 0, adds one; branches the
// file does not mention are left alone. An update writes the columns of kBranchColumns and nothing
// else, so the bus fields in the record of an existing branch have no effect.
Outcome ImportBranchXABC(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing branch data!\r\nAre you sure to continue?";
    spec.confirmTitle = "Import Branch Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.test = KeywordTest::Contains;
    spec.keyword = e.keyword;
    spec.formatTitle = "Import Branch Data";
    // The keyword line and the header line, as ExportBranchXABC writes them before the first
    // record.
    spec.skipLines = 2;
    spec.title = "Import BranchXABC Data";
    spec.rejectedTitle = "Import Branch XABC Data";
    return RunImport(env, spec, [&](ImportSession& s) {
        std::unordered_map<long long, long long> rows;  // BranchID → first rowid
        // Ends as the highest BranchID, because the query below is sorted by it, and new branches
        // count up from there. With no identifier in the table it stays 0 and the first new branch
        // becomes 1.
        long long last = 0;
        const auto branchRows = env.db.Scalar("SELECT count(*) FROM Branch").AsInt64();  // the bar's count
        {
            db::Statement st = env.db.Prepare("SELECT BranchID, rowid FROM Branch WHERE BranchID IS NOT NULL "
                                              "ORDER BY BranchID, rowid");
            while (st.Step()) {
                // Where several rows share a BranchID the lowest rowid is kept, so a record
                // changes that one row and not its duplicates.
                rows.emplace(st.GetInt64(0), st.GetInt64(1));
                last = st.GetInt64(0);
            }
        }
        std::string set;
        std::string cols = kBranchColumns;
        // ?1 is the rowid in the WHERE clause, so the columns start at ?2: the loop builds "CKT =
        // ?2, Status = ?3" and so on to "DerateC = ?25", and leaves n at 26.
        int n = 2;
        for (std::size_t start = 0; start < cols.size();) {
            // After the last name find returns npos; the min turns that into the end of the
            // string, so the last name is cut correctly and the next start lies past the end and
            // stops the loop.
            const std::size_t comma = std::min(cols.find(", ", start), cols.size());
            set += (set.empty() ? "" : ", ") + cols.substr(start, comma - start) + " = ?" + std::to_string(n++);
            start = comma + 2;
        }
        db::Statement update = env.db.Prepare("UPDATE Branch SET " + set + " WHERE rowid = ?1");
        std::string params;
        // The insert has three leading parameters where the update has one, so every column moves
        // up by two: ?4 to ?27, that is, up to but not including n + 2 = 28.
        for (int i = 4; i < n + 2; ++i) params += ", ?" + std::to_string(i);
        db::Statement insert = env.db.Prepare(std::string("INSERT INTO Branch (BranchID, FromBus, ToBus, ") +
                                              kBranchColumns + ") VALUES (?1, ?2, ?3" + params + ")");

        // The bar is sized from the branches in the table but stepped once per record of the file,
        // so the two counts need not agree.
        s.progress.StartFloor(static_cast<int>(branchRows), 2000);
        // Declared outside the try so that the handler can still pass on the record being worked
        // on when the exception came.
        Fields f;
        try {
            while (s.file.ReadRecord(kBranchFields, f)) {
                s.progress.Step();
                // 0 (as a Long takes it: a fraction to the nearest whole number,
                // a half to the even one) marks a new branch; any other number
                // names a branch by its value.
                if (ToLong(f[0]) != 0) {
                    // The rounded number decides between new and existing, but the search gets the
                    // number as written: 0.5 rounds to 0 and adds a branch, while 0.6 rounds to 1
                    // and is searched for as 0.6, not as 1.
                    const auto it = FindKey(rows, LeadingNumber(f[0]));
                    if (it == rows.end()) {
                        // An unknown branch does not end the loop; the records after it are still
                        // applied.
                        s.log.Quoted({}, "BranchID: " + f[0] + " not found in the Branch table");
                        continue;
                    }
                    db::Params v{db::Value(it->second)};
                    // Converted after the search, so the values of a record whose branch is
                    // unknown are never looked at.
                    const db::Params values = BranchValues(s, f);
                    v.insert(v.end(), values.begin(), values.end());
                    // The statement is prepared once and used for every record. SQLite refuses new
                    // bindings on a statement that has been stepped and not reset, so the reset
                    // has to come first.
                    update.Reset();
                    update.BindAll(v);
                    update.Execute();
                } else {
                    // The buses of a new branch are lenient numbers, taken as the
                    // Long columns take them; neither is looked up.
                    db::Params v{db::Value(++last), WholeColumnValue(LeadingNumberField(f[1])),
                                 WholeColumnValue(LeadingNumberField(f[3]))};
                    const db::Params values = BranchValues(s, f);
                    v.insert(v.end(), values.begin(), values.end());
                    insert.Reset();
                    insert.BindAll(v);
                    insert.Execute();
                    // Makes the new branch known to later records. If the highest identifier was
                    // 250, the first record with 0 becomes 251, and a later record with BranchID
                    // 251 updates it instead of being logged as not found.
                    rows.emplace(last, env.db.LastInsertId());
                }
            }
        } catch (const std::exception& x) {
            StopWithReexport(s, x, f, 27, "BranchXABC", spec.title, spec.rejectedTitle);
        }
    });
}

Outcome ExportBranchXABC(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Branch Data"}, [&](ExchangeWriter& w, Progress& p) {
        WriteTexts(w, {e.keyword});
        WriteTexts(w, Fields(std::begin(kBranchHeader), std::end(kBranchHeader)));
        // A branch whose bus is missing is not written.
        WriteBranchLines(
            env.db, w, p,
            "b.BranchID, b.FromBus, NULL, b.ToBus, NULL, b.CKT, b.Status, b.R, b.X, b.RateA, b.RateB, b.RateC, b.Ratio, "
            "b.Angle, b.LineFlowMonitored, b.LineFlowRecorded, b.PhaseShiftUB, b.PhaseShiftLB, b.PhaseShiftMWUB, "
            "b.PhaseShiftMWLB, b.DCLineNumber, b.DCLineMWLevel, b.TariffFrom, b.TariffTo, b.Penalty, b.Cost, b.DerateA, "
            "b.DerateB, b.DerateC",
            [](const db::Statement& st, const BusInfo& from, const BusInfo& to, std::string& lines) {
                // i is the select column and the header position at once. The two NULLs in the
                // select hold places 2 and 4 for the bus names, which come from the loaded buses,
                // so the numbering stays in step.
                for (int i = 0; i < 29; ++i) {
                    if (i > 0) lines += ',';
                    if (i == 2 || i == 4) {
                        const db::Value& name = (i == 2 ? from : to).name;
                        if (name.IsNull()) lines += "#NULL#";
                        else AppendQuotedText(lines, name.AsText());
                        continue;
                    }
                    const db::Value v = st.GetValue(i);
                    // The order of the tests matters. A null flag is marked as null instead of
                    // passing for false, and the circuit is taken as text before the null test, so
                    // a circuit stored as a number is quoted and a null one does not become
                    // #NULL#.
                    if (i == 6 || i == 14 || i == 15) lines += v.IsNull() ? "#NULL#" : v.AsBool() ? "#TRUE#" : "#FALSE#";
                    else if (i == 5 || v.Type() == db::ValueType::Text) AppendQuotedText(lines, v.AsText());
                    else if (v.IsNull()) lines += "#NULL#";
                    else AppendNumberText(lines, i == 20 ? v : SingleGeneral(v));  // singles but DCLineNum
                }
            });
    });
}

// ---- Ratings ----

const char* kRatingHeader =
    "Fr Bus ID, From Bus Name, From KV, To Bus ID, To Bus Name, To KV, CKT, Winter A, Winter B, Winter C, Summer A, "
    "Summer B, Summer C";

// A derated rating as written: factor times rating in single precision,
// empty when either is null.
std::string Summer(const db::Value& factor, const db::Value& rating) {
    if (factor.IsNull() || rating.IsNull()) return {};
    // Both factors are narrowed before multiplying, so 0.9 times 200 gives 180. ImportBranchRating
    // compares this text with the file's field to see whether a value changed, so the arithmetic
    // here must stay the same for both directions.
    const float derated = static_cast<float>(factor.AsDouble()) * static_cast<float>(rating.AsDouble());
    return SingleGeneralText(db::Value(static_cast<double>(derated)), "");
}

// Updates existing branches and never adds one. A line finds its branch by the two bus numbers and
// the circuit; the bus names and voltages in fields 1, 2, 4 and 5 are not compared. The file
// carries derated ratings, while the table stores derating factors, so the import has to work the
// factors back.
Outcome ImportBranchRating(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.proposedFile = e.ProposedFile(e.item, true);
    KeywordAnywhereInLine1(spec, e.keyword);
    spec.logAt = ImportSpec::LogAt::AfterKeyword;
    spec.skipLines = 2;
    spec.errorTitled = false;
    spec.rejected = "Error was found from import file.\r\nOpen log file?";
    spec.rejectedIcon = MsgIcon::Exclamation;
    spec.rejectedTitled = false;
    return RunImport(env, spec, [&](ImportSession& s) {
        struct Row {
            // The ratings and factors as they stood before the import. They are not refreshed
            // after an update, so a second line for the same branch is also compared with these
            // first values.
            long long rowid;
            db::Value rate[3], derate[3];
        };
        // The branches by key text "<from>_<to>_<ckt>", matched as the database compares text.
        std::unordered_map<std::string, std::vector<Row>> branches;
        {
            db::Statement st = env.db.Prepare(
                "SELECT FromBus || '_' || ToBus || '_' || CKT, rowid, RateA, RateB, RateC, DerateA, DerateB, DerateC "
                "FROM Branch ORDER BY FromBus, ToBus, CKT, rowid");
            while (st.Step()) {
                // Joining text with a null gives null in SQL, so this drops the branches that lack
                // a bus or a circuit.
                if (st.IsNull(0)) continue;
                Row r{st.GetInt64(1), {st.GetValue(2), st.GetValue(3), st.GetValue(4)},
                      {st.GetValue(5), st.GetValue(6), st.GetValue(7)}};
                // Rows with the same key are collected, not replaced: a line of the file later
                // updates all of them.
                branches[ToLowerAscii(st.GetText(0))].push_back(r);
            }
        }
        db::Statement update = env.db.Prepare(
            "UPDATE Branch SET RateA = ?2, RateB = ?3, RateC = ?4, DerateA = ?5, DerateB = ?6, DerateC = ?7 "
            "WHERE rowid = ?1");
        static const char* headers[] = {"Winter A", "Winter B", "Winter C", "Summer A", "Summer B", "Summer C"};
        Fields f;
        while (s.file.ReadPlain(f, true)) {
            NeedLine(s, f);
            // The key needs fields 0, 3 and 6; the ratings are read only for a branch found.
            if (f.size() < 7) s.Fail("the line has " + std::to_string(f.size()) + " fields, 7 expected");
            // The search of an empty branch table fails the import.
            if (branches.empty() && env.db.Scalar("SELECT count(*) FROM Branch").AsInt64() == 0)
                s.Fail("Branch: the table holds no branch to search");
            // Must build the key exactly as the query above does, lower case included. The bus
            // numbers are compared as text here, so 0101 does not find bus 101.
            const auto it = branches.find(ToLowerAscii(f[0] + "_" + f[3] + "_" + f[6]));
            if (it == branches.end()) {
                s.log.Line("Branch cannot be found: " + PlainLine(f));
                continue;
            }
            // Tested after the search, so a line of 7 to 12 fields for an unknown branch is logged
            // and skipped, while the same line for a known branch fails the import.
            if (f.size() < 13) s.Fail("the line has " + std::to_string(f.size()) + " fields, 13 expected");
            // Ratings as singles; an empty field is a null rating (the writer writes a null empty).
            db::Value read[3], rate[3], summer[3];
            // `rate` is the value that is stored and compared; `read` keeps the number as it came
            // from the file for the division further down.
            for (std::size_t k = 0; k < 3; ++k) rate[k] = SingleGeneral(read[k] = NumberAt(s, f, 7 + k, headers[k]));
            for (std::size_t k = 0; k < 3; ++k) summer[k] = NumberAt(s, f, 10 + k, headers[3 + k]);
            for (Row& row : it->second) {
                db::Params p{db::Value(row.rowid), rate[0], rate[1], rate[2]};
                // Chooses the factor for each of the three ratings, first match wins: unchanged
                // keeps the stored factor, an empty derated rating stores null, an empty or zero
                // winter rating stores 1 because there is nothing to divide by, and otherwise the
                // quotient is stored. Winter 200 and summer 180 give 0.9.
                for (std::size_t k = 0; k < 3; ++k) {
                    // A derated rating the file repeats unchanged keeps its stored factor.
                    const bool sameRate = row.rate[k].IsNull() ? rate[k].IsNull()
                                                               : !rate[k].IsNull() && row.rate[k].AsDouble() == rate[k].AsDouble();
                    // Without this case an untouched export could alter the table when read back.
                    // With a factor of 0.9 on a null rating, for instance, both fields are empty
                    // in the file; the next case would replace the 0.9 by null.
                    if (sameRate && Summer(row.derate[k], row.rate[k]) == Trim(f[10 + k])) p.push_back(row.derate[k]);
                    else if (summer[k].IsNull()) p.push_back(db::Value());
                    else if (read[k].IsNull() || static_cast<float>(read[k].AsDouble()) == 0) p.push_back(db::Value(1.0));
                    else
                        try {
                            // The derating factor, a single-precision quotient, is stored: it must
                            // be a number the engine takes.
                            const float factor = static_cast<float>(summer[k].AsDouble()) /
                                                 static_cast<float>(read[k].AsDouble());
                            p.push_back(db::Value(SingleGeneral(
                                CheckedResult(factor, std::string(headers[3 + k]) + " / " + headers[k]))));
                        } catch (const ExchangeError& err) {
                            // The refusal is reported against the derated field, 10 + k, although
                            // the winter rating takes part in the quotient too.
                            RefuseField(s, f, 10 + k, err.what());
                        }
                }
                update.Reset();
                update.BindAll(p);
                update.Execute();
            }
        }
    });
}

Outcome ExportBranchRating(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress& p) {
        w.Line(e.keyword);
        w.Line(kRatingHeader);
        WriteBranchLines(
            env.db, w, p, "b.FromBus, b.ToBus, b.CKT, b.RateA, b.RateB, b.RateC, b.DerateA, b.DerateB, b.DerateC",
            [](const db::Statement& st, const BusInfo& from, const BusInfo& to, std::string& lines) {
                const auto text = [&](const db::Value& v) {
                    if (v.Type() == db::ValueType::Text) lines += v.Text();
                    else AppendNumberText(lines, v);
                    // Every field brings its own comma, so a line also ends with one after Summer
                    // C. ImportBranchRating asks for at least 13 fields, not exactly 13.
                    lines += ',';
                };
                const auto single = [&](const db::Value& v) { text(SingleGeneral(v)); };  // BaseKV, ratings
                text(st.GetValue(0));
                text(from.name);
                single(from.baseKV);
                text(st.GetValue(1));
                text(to.name);
                single(to.baseKV);
                text(st.GetValue(2));
                db::Value rate[3];
                // The assignment keeps the stored rating for the loop below while its rounded form
                // is written here.
                for (int k = 0; k < 3; ++k) single(rate[k] = st.GetValue(3 + k));
                // The file gets the product, not the stored factor; ImportBranchRating turns it
                // back into a factor.
                for (int k = 0; k < 3; ++k) lines += Summer(st.GetValue(6 + k), rate[k]) + ",";
            });
    });
}

}  // namespace

// Reader and writer of a kind are registered under the same key, so a renamed key has to change in
// both calls.
void RegisterBranchKinds(Catalogue& c) {
    c.RegisterReader("BranchXABCCsv", ImportBranchXABC, 2);
    c.RegisterWriter("BranchXABCCsv", ExportBranchXABC);
    c.RegisterReader("BranchRatingCsv", ImportBranchRating, 2);
    c.RegisterWriter("BranchRatingCsv", ExportBranchRating);
}

}  // namespace tq::csvx
