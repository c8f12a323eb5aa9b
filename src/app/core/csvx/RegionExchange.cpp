// Regions: their settings (Region_General.csv) and the multi-market
// transactions between control areas (Multi-Market Transactions.csv).
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/Registry.h"

#include <algorithm>
#include <cmath>

namespace tq::csvx {

namespace {

using app::MsgIcon;
using Fields = std::vector<std::string>;

constexpr int kRegionFields = 16;
// Entry i heads the field that kRegionColumns[i - 1] describes, entry 0 being the region's name.
// The spellings differ from the table's columns in places: "Commitment" at 14 heads IfApplyUC.
const char* kRegionHeader[kRegionFields] = {
    "Region Name",       "EnforcedReserve", "CommitmentReservce (%)", "IfExternalSystem", "BaseLoad (%)",
    "MWReserve",         "ReserveSelect",   "Spin Portion (%)",       "ExtLossModeled",   "LargestOnLineUnit",
    "CapMultiplier",     "IfUseShapeAdder", "ShapeAdderMultiplier",   "ShapeAdderFile",   "Commitment",
    "Dispatch"};

// Fields 2 to 16 (0-based 1 to 15) but the shape's name: their columns and forms.
enum class Form { YesNo, Percent, Number, Reserve, Shape };
struct RegionColumn {
    const char* name;
    Form form;
};
// The order is the file's field order, and the import's SET list, its bound values and the
// export's SELECT all walk it. Entry i is field 1 + i, so ShapeAdderID at 12 is f[13]. Adding or
// moving an entry means changing kRegionHeader, kRegionFields and that f[13] along with it.
const RegionColumn kRegionColumns[] = {
    {"EnforceReserve", Form::YesNo},     {"CommitmentReserve", Form::Percent}, {"ExternalSys", Form::YesNo},
    {"BaseLoadPercent", Form::Percent},  {"MWReserve", Form::Number},          {"ReserveSelect", Form::Reserve},
    {"SpinPortion", Form::Percent},      {"ExtLossModeled", Form::YesNo},      {"LargestOnLineUnit", Form::YesNo},
    {"CapMultiplier", Form::Number},     {"ShapeAdderFlag", Form::YesNo},      {"ShapeAdderMultiplier", Form::Percent},
    {"ShapeAdderID", Form::Shape},       {"IfApplyUC", Form::YesNo},           {"IfApplyED", Form::YesNo}};

// Removes the quotes wherever they stand, not just at the ends, so No"rth becomes North. A region
// is looked up and stored under this form.
std::string DropQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

// Updates regions in place and adds the ones the table lacks; a region the file does not name
// keeps its row. Both cases end in the same UPDATE: a new region is first inserted with its ID and
// name, and its other columns come from that UPDATE.
Outcome ImportRegionGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmIcon = MsgIcon::Critical;
    spec.confirmTitle = spec.title = "Import Region General";
    spec.rejectedTitle = "Import Region General Data";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.keyword = e.keyword;
    // The export puts five lines before the first record: the keyword, two notes, an empty line
    // and the header. A line added there must be counted here.
    spec.skipLines = 5;
    return RunImport(env, spec, [&](ImportSession& s) {
        const NameMap shapes(env.db, "SELECT ShapeName, ID FROM AreaRegionReserveShape ORDER BY rowid",
                             NameMap::Match::AsWritten);
        // Maps the name to the rowid, not to RegionID, because the UPDATE selects by rowid. Not
        // const, as regions added below join it.
        NameMap regions(env.db, "SELECT RegionName, rowid FROM Region ORDER BY RegionID, rowid");
        long long lastId = env.db.Scalar("SELECT coalesce(max(RegionID), 0) FROM Region").AsInt64();
        std::string set;
        // Parameter 1 is the rowid in the WHERE, so the columns start at ?2: "EnforceReserve = ?2,
        // CommitmentReserve = ?3" and on to "IfApplyED = ?16".
        int n = 2;
        for (const auto& c : kRegionColumns) {
            set += std::string(set.empty() ? "" : ", ") + c.name + " = ";
            set += "?" + std::to_string(n++);
        }
        db::Statement update = env.db.Prepare("UPDATE Region SET " + set + " WHERE rowid = ?1");
        db::Statement insert = env.db.Prepare("INSERT INTO Region (RegionID, RegionName) VALUES (?1, ?2)");
        s.progress.StartFloor(static_cast<int>(env.db.Scalar("SELECT count(*) FROM Region").AsInt64()), 2000);
        // Declared outside the try so that the handler can pass on the record that was being
        // worked on when the exception came.
        Fields f;
        try {
            while (s.file.ReadRecord(kRegionFields, f)) {
                s.progress.Step();
                // The shape by its name; a name no shape has (the writer's "N/A"
                // included) gives 0 and an error line, and the region is still read.
                db::Value shape(0LL);
                if (const auto found = shapes.Find(f[13]))
                    shape = *found;
                else
                    s.log.Zoned({"Error for Shape file name--", f[13], "for Region", f[0]});
                const std::string name = DropQuotes(f[0]);
                db::Value row;
                if (const auto found = regions.Find(name)) {
                    row = *found;
                } else {
                    s.log.Head(QuotedLine({XValue::Text("Region: " + f[0] + " not found in the Region table")}));
                    insert.Reset();
                    insert.BindAll({db::Value(++lastId), db::Value(name)});
                    insert.Execute();
                    // The new row's rowid, the same kind of value the map returns for a known
                    // region, so the UPDATE needs no second case.
                    row = db::Value(env.db.LastInsertId());
                    // A later record with the same name finds this row and updates it; without the
                    // entry it would insert the region a second time.
                    regions.Add(name, row);
                }
                // Bound by position: the rowid first for ?1, then one value per entry of
                // kRegionColumns. A case that pushed nothing would shift the values after it.
                db::Params v{row};
                for (std::size_t i = 0; i < std::size(kRegionColumns); ++i) {
                    const std::string& x = f[1 + i];
                    switch (kRegionColumns[i].form) {
                        case Form::YesNo: v.push_back(db::Value(IsYesWordField(x, "YES", WordMatch::Exact))); break;
                        case Form::Percent: v.push_back(PercentField(x)); break;
                        case Form::Number: v.push_back(SingleGeneral(LenientField(x))); break;
                        // #NULL#: a region without a choice (written so by the export).
                        case Form::Reserve:
                            // "#NULL#" is matched without regard to case or surrounding blanks and
                            // stores null. "Capacity Reserve" must match exactly to store 0; other
                            // texts, an empty one included, store 1.
                            v.push_back(ToUpper(Trim(x)) == "#NULL#" ? db::Value() : db::Value(x == "Capacity Reserve" ? 0LL : 1LL));
                            break;
                        case Form::Shape: v.push_back(shape); break;
                    }
                }
                update.Reset();
                update.BindAll(v);
                update.Execute();
            }
        } catch (const std::exception& x) {
            StopWithReexport(s, x, f, kRegionFields, "Region General", spec.title, spec.rejectedTitle);
        }
    });
}

Outcome ExportRegionGeneral(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Region General"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Region Reserve Requirements, MWReserve: MW reserve"});
        WriteTexts(w, {"", "Do Not Change Name"});
        WriteTexts(w, {""});
        WriteTexts(w, Fields(std::begin(kRegionHeader), std::end(kRegionHeader)));
        std::string columns;
        for (const auto& c : kRegionColumns) {
            // The file carries the shape's name instead of its ID. An ID for which no shape exists
            // comes out as N/A, and LIMIT 1 keeps the subquery to a single name.
            if (c.form == Form::Shape)
                columns += ", coalesce((SELECT ShapeName FROM AreaRegionReserveShape WHERE ID = r.ShapeAdderID ORDER BY "
                           "rowid LIMIT 1), 'N/A')";
            else columns += std::string(", r.") + c.name;
        }
        const auto rows = QueryRows(env.db, "SELECT r.RegionName" + columns + " FROM Region r ORDER BY r.RegionID, r.rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        for (const auto& r : rows) {
            std::vector<XValue> line{TextOrNull(r[0])};
            for (std::size_t i = 0; i < std::size(kRegionColumns); ++i) {
                const db::Value& v = r[1 + i];
                switch (kRegionColumns[i].form) {
                    case Form::YesNo: line.push_back(YesNoWord(v)); break;
                    case Form::Percent: line.push_back(PercentValue(v)); break;
                    case Form::Number: line.push_back(XValue::Of(SingleGeneral(v))); break;
                    case Form::Reserve:
                        // Null is told apart before AsInt64 is asked. A value other than 0 is
                        // written as "Spinning Reserve", which the import stores as 1.
                        line.push_back(v.IsNull()          ? XValue::Null()
                                       : v.AsInt64() == 0 ? XValue::Text("Capacity Reserve")
                                                          : XValue::Text("Spinning Reserve"));
                        break;
                    case Form::Shape: line.push_back(XValue::Text(v.AsText())); break;
                }
            }
            w.Quoted(line);
            p.Step();
        }
    });
}

// ---- Multi-market transactions ----

OleDateTime DateAt(const ImportSession& s, const std::string& field, const char* column) {
    const OleDateTime d = app::ParseDateText(DropMarkers(Trim(field)));
    if (!d.IsValid()) s.Fail(std::string(column) + ": '" + field + "' is not a date");
    // The import compares begin and end by day first and looks at the hours just when the days are
    // equal. A leftover time of day would make two equal days differ and bypass the hour test.
    return OleDateTime(d.GetYear(), d.GetMonth(), d.GetDay());  // the time of day is dropped
}

// An hour "7", "07:30" or "13:00": the part before the colon, as an integer.
int HourAt(const ImportSession& s, const std::string& field, const char* column) {
    std::string text = Trim(field);
    // Up to two characters are taken whole, so "7" and "13" need no colon; "07:30" is cut to "07"
    // and gives 7, its minutes dropped.
    if (text.size() > 2) text = app::GetTextBeforeColon(text);
    try {
        return ToInt16(text);
    } catch (const ExchangeError& x) {
        s.Fail(std::string(column) + ": " + x.what());
    }
}

// Replaces the whole table with the file's records. An unreadable date or hour ends the import
// through Fail, whereas a reversed date range or reversed amounts cost just that record, with a
// line in the log.
Outcome ImportMultiMarketTransactions(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    ImportSpec spec;
    spec.confirm = "Continue to import may change all the existing data!\r\nAre you sure to continue?";
    spec.confirmTitle = spec.title = "Import Transactions";
    spec.proposedFile = e.ProposedFile(e.item, true);
    spec.logName = "Multi-Market Transactions.txt";
    spec.keyword = e.keyword;
    spec.skipLines = 4;
    return RunImport(env, spec, [&](ImportSession& s) {
        EmptyTable(env.db, "TransMultiControlArea");
        db::Statement insert = env.db.Prepare(
            "INSERT INTO TransMultiControlArea (TransID, TransName, Seller, Buyer, BeginDate, BeginHour, EndDate, "
            "EndHour, AmountMin, AmountMax, ContractPrice, WheelingCharge, Comments) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
            "?8, ?9, ?10, ?11, ?12, ?13)");
        // Transactions are numbered from 1 in file order. The number is raised when a record is
        // bound, so a skipped one leaves no gap: with the second of three records refused, the
        // others get 1 and 2.
        long long id = 0;
        Fields f;
        while (s.file.ReadRecord(12, f)) {
            const std::string name = Trim(f[0]);
            // A record with a blank name is passed over without a log line, before its other
            // fields are parsed.
            if (name.empty()) continue;
            const OleDateTime begin = DateAt(s, f[3], "Begin Date (mm/dd/yyyy)");
            const int beginHour = HourAt(s, f[4], "Begin Time(hr:mi)");
            const OleDateTime end = DateAt(s, f[5], "End Date (mm/dd/yyyy)");
            const int endHour = HourAt(s, f[6], "End Time(hr:min)");
            // The hours matter on equal days alone. From 1/5 hour 23 to 1/6 hour 1 is accepted; on
            // one day, 8 to 7 is refused and 8 to 8 is accepted.
            if (end.Value() < begin.Value() || (end.Value() == begin.Value() && endHour < beginHour)) {
                s.log.Line("Begin Date > End Date for Transaction Name = '" + f[0] + "'");
                continue;
            }
            const double minMW = SingleAt(s, f[7], "Min. MW"), maxMW = SingleAt(s, f[8], "Max. MW");
            // Compared in single precision, as the amounts are singles: two doubles that round to
            // the same float count as equal and pass.
            if (static_cast<float>(minMW) > static_cast<float>(maxMW)) {
                s.log.Line("Min Amount > Max Amount for Transaction Name = '" + f[0] + "'");
                continue;
            }
            // A text longer than its column does not fit it.
            const std::string comments = app::NullToNA(db::Value(f[11]));
            for (const auto& [column, text] : {std::pair<const char*, std::string>{"TransName", name},
                                               {"Seller", Trim(f[1])}, {"Buyer", Trim(f[2])}, {"Comments", comments}})
                CheckFieldWidth(s, "TransMultiControlArea", column, text);
            insert.Reset();
            // In the order of the INSERT's column list. Price and charge are parsed here, so a
            // record skipped above never has them read.
            insert.BindAll({db::Value(++id), db::Value(name), db::Value(Trim(f[1])), db::Value(Trim(f[2])),
                            db::Value(begin), db::Value(static_cast<long long>(beginHour)), db::Value(end),
                            db::Value(static_cast<long long>(endHour)), db::Value(minMW), db::Value(maxMW),
                            db::Value(SingleAt(s, f[9], "Contract Price")),
                            db::Value(SingleAt(s, f[10], "Wheeling Charge($/MW)")),
                            db::Value(comments)});
            insert.Execute();
        }
    });
}

// Writes the transactions in TransID order without the ID itself; a later import numbers the
// records by their place in the file, which keeps the order.
Outcome ExportMultiMarketTransactions(ExchangeEnv& env, const CatalogueEntry& e, const std::string&) {
    return RunExport(env, {e.ProposedFile(e.item, false), "Export Transactions"}, [&](ExchangeWriter& w, Progress& p) {
        WriteKeywordLine(w, e.keyword);
        WriteTexts(w, {"", "Hour Format may be hr:mi or just hr. The range of hr is 0~23."});
        WriteTexts(w, {""});
        WriteTexts(w, {"Transaction Name", "Point of Delivery (Seller)", "Point of Receiving (Buyer)",
                       "Begin Date (mm/dd/yyyy)", "Begin Time(hr:mi)", "End Date (mm/dd/yyyy)", "End Time(hr:min)",
                       "Min. MW", "Max. MW", "Contract Price", "Wheeling Charge($/MW)", "Comments"});
        const auto rows = QueryRows(env.db,
                                    "SELECT TransName, Seller, Buyer, BeginDate, BeginHour, EndDate, EndHour, AmountMin, "
                                    "AmountMax, ContractPrice, WheelingCharge, Comments FROM TransMultiControlArea "
                                    "ORDER BY TransID, rowid");
        if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
        const auto date = [](const db::Value& v) {
            if (v.IsNull()) throw ExchangeError("a transaction has no date");
            const OleDateTime d = v.AsDate();
            return XValue::Text(app::FormatDateMDY(OleDateTime(d.GetYear(), d.GetMonth(), d.GetDay())));
        };
        for (const auto& r : rows) {
            // The amounts, price and charge are singles.
            w.Quoted({TextOrNull(r[0]), TextOrNull(r[1]), TextOrNull(r[2]), date(r[3]),
                      XValue::Of(r[4]), date(r[5]), XValue::Of(r[6]), XValue::Of(SingleGeneral(r[7])),
                      XValue::Of(SingleGeneral(r[8])), XValue::Of(SingleGeneral(r[9])),
                      XValue::Of(SingleGeneral(r[10])), TextOrNull(r[11])});
            p.Step();
        }
    });
}

}  // namespace

// The line counts given with the readers, 5 and 4, repeat the skipLines of the two import specs
// and must stay equal to them.
void RegisterRegionKinds(Catalogue& c) {
    // A region not in the case is added under its name.
    AddNameColumns("RegionGeneralCsv", {{.column = 0, .what = "region", .existing = "SELECT RegionName FROM Region"}});
    c.RegisterReader("RegionGeneralCsv", ImportRegionGeneral, 5);
    c.RegisterWriter("RegionGeneralCsv", ExportRegionGeneral);
    c.RegisterReader("MultiMarketTransactionsCsv", ImportMultiMarketTransactions, 4);
    c.RegisterWriter("MultiMarketTransactionsCsv", ExportMultiMarketTransactions);
}

}  // namespace tq::csvx
