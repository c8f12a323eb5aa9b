// Temporal data (Temporal_Data-<item>.csv): the dated changes of element
// attributes, row by row (list form) or, for areas, as runs of equal values
// over consecutive hours (range form).
#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/schema/UpgradeSteps.h"
#include "common/TextCase.h"
#include "app/core/simsetup/GeneralNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>
#include <optional>

namespace tq::csvx {

namespace {

using Fields = std::vector<std::string>;

const char* kLine1 = "TEMPORAL_DATA, For Interface Ramping ralated need assign hour reference in Date (for example "
                     "'1/1/2002  1:00:00 AM' means hour reference is 1 hour)";

// The types an item exchanges (none: every row).
std::vector<std::string> ItemTypes(const std::string& item) {
    static const std::map<std::string, std::vector<std::string>> types = {
        {"Generator",
         {"THERMAL", "HYDRO", "HOURLY_RESOURCE", "PUMPED_STORAGE", "ENERGY_STORAGE", "CAES", "DISPATCH_LOAD_PHEV",
          "VIRTUAL_BIDS"}},
        {"Branch", {"BRANCH"}},
        {"Interface", {"INTERFACE"}},
        {"Contingency", {"CONTINGENCY"}},
        {"Nomogram", {"NOMOGRAM"}},
        {"Area", {"AREA"}},
        {"Region", {"REGION"}},
        {"Combined Areas and Regions", {"COMBINED"}},
        {"Fuel", {"FUEL"}},
        {"Wheeling Charge", {"WHEELING"}},
    };
    const auto it = types.find(item);
    return it == types.end() ? std::vector<std::string>{} : it->second;
}

// " WHERE Type IN (?1, ...)" with the types bound, or "" for every row.
std::string TypeCondition(const std::vector<std::string>& types, db::Params& params) {
    if (types.empty()) return {};
    std::string sql = " WHERE Type IN (";
    for (std::size_t i = 0; i < types.size(); ++i) {
        params.push_back(types[i]);
        sql += (i ? ", ?" : "?") + std::to_string(params.size());
    }
    return sql + ")";
}

// The default of an area attribute; other attributes keep the one before.
double AttributeDefault(const std::string& attribute, double before) {
    if (attribute == "RESERVE_PROFILE" || attribute == "SPIN_RESERVE_PERCENT_PROFILE" || attribute == "AREA_LOAD_ADDER")
        return 0;
    if (attribute == "AREA_LOAD_MULTIPLIER") return 1;
    return before;
}

// Clock times as hour numbers: day serial * 24 + hour (hour 24 of a day is
// hour 0 of the next).
long long HourNumber(const OleDateTime& date, long long hour) {
    return static_cast<long long>(std::floor(date.Value())) * 24 + hour;
}
// The stored row of an hour number: the date and the hour 1 to 24.
std::pair<OleDateTime, long long> RowOf(long long number) {
    const long long day = (number - 1 >= 0 ? (number - 1) / 24 : -((-(number - 1) + 23) / 24));
    return {OleDateTime(static_cast<double>(day)), number - day * 24};
}
// The clock time of an hour number: its calendar date and hour of the day 0 to 23.
std::pair<OleDateTime, long long> ClockHour(long long number) {
    const long long day = number >= 0 ? number / 24 : -((-number + 23) / 24);
    return {OleDateTime(static_cast<double>(day)), number - day * 24};
}

Outcome ExportTemporalData(ExchangeEnv& env, const CatalogueEntry& e, const std::string& item) {
    return RunExport(env, {e.ProposedFile(item, false), "", "Export error: "}, [&](ExchangeWriter& w, Progress&) {
        const bool range = item == "Area";
        w.Line(kLine1);
        w.Line(range ? "Name,Type,Attribute,FromDate,FromHour,ToDate,ToHour,Value"
                     : "Name,Type,Attribute,AttributeParameter,Date,Hour,Value");
        db::Params params;
        const std::string where = TypeCondition(ItemTypes(item), params);
        const auto rows = QueryRows(env.db,
                                    "SELECT Name, Type, Attribute, AttParameter, Date, Hour, Value FROM Temporal_Data" +
                                        where + " ORDER BY Name, Type, Attribute, AttParameter, Date, Hour, rowid",
                                    params);
        if (!range) {
            for (const auto& r : rows)
                w.Plain({r[0].AsText(), r[1].AsText(), r[2].AsText(), r[3].AsText(),
                         r[4].IsNull() ? std::string() : app::FormatGeneralDate(r[4].AsDate()), r[5].AsText(),
                         r[6].IsNull() ? std::string() : app::RoundTripDouble(r[6].AsDouble())});
            return;
        }
        struct Run {
            std::string name, type, attribute;
            OleDateTime fromDate;
            long long fromHour = 0;
            OleDateTime toDate;
            long long toHour = 0;
            long long last = 0;  // hour number of the last row
            float value = 0;
            double byDefault = 0;
        };
        std::optional<Run> run;
        double before = 0;
        const auto write = [&](const Run& r) {
            w.Plain({r.name, r.type, r.attribute, app::FormatDateMDY(r.fromDate), std::to_string(r.fromHour),
                     app::FormatDateMDY(r.toDate), std::to_string(r.toHour), app::RoundTripSingle(r.value)});
        };
        for (const auto& r : rows) {
            if (r[4].IsNull() || r[5].IsNull() || r[6].IsNull()) throw ExchangeError("a row of " + r[0].AsText() +
                                                                                     " has no date, hour or value");
            const OleDateTime date(std::floor(r[4].AsDate().Value()));
            const long long hour = r[5].AsInt64(), number = HourNumber(date, hour);
            const double value = r[6].AsDouble();
            const std::string name = r[0].AsText(), type = r[1].AsText(), attribute = r[2].AsText();
            const double byDefault = AttributeDefault(attribute, before);
            before = byDefault;
            const auto open = [&] {
                run = Run{name, type, attribute, date, hour, date, hour, number, static_cast<float>(value), byDefault};
            };
            if (!run) {
                open();
                continue;
            }
            const bool sameSeries = run->name == name && run->type == type && run->attribute == attribute;
            const bool runDefault = static_cast<double>(run->value) == run->byDefault;
            if (sameSeries && value == static_cast<double>(run->value)) {
                if (number == run->last + 1) {
                    run->toDate = date;
                    run->toHour = hour;
                    run->last = number;
                } else {
                    write(*run);
                    open();
                }
            } else if (sameSeries) {
                if (!runDefault) {
                    if (value == run->byDefault) {
                        // The run ends one hour before the new row: its
                        // calendar date and hour of the day (0 to 23).
                        const auto [day, hourOfDay] = ClockHour(number - 1);
                        run->toDate = day;
                        run->toHour = hourOfDay;
                    }
                    write(*run);
                }
                open();
            } else {
                if (!runDefault) write(*run);
                open();
            }
        }
        if (run && static_cast<double>(run->value) != run->byDefault) write(*run);
    });
}

OleDateTime DateAt(const ImportSession& s, const std::string& field, const char* column) {
    const OleDateTime d = app::ParseDateText(DropMarkers(Trim(field)));
    if (!d.IsValid()) s.Fail(std::string(column) + ": '" + field + "' is not a date");
    return d;
}

db::Value NumberOf(const ImportSession& s, const std::string& field, const char* column) {
    try {
        return db::Value(ToNumber(field));
    } catch (const ExchangeError& x) {
        s.Fail(std::string(column) + ": " + x.what());
    }
}

void NeedFields(const ImportSession& s, const Fields& f, std::size_t count) {
    if (f.size() == 1 && Trim(f[0]).empty()) s.Fail("the line is empty");
    if (f.size() < count)
        s.Fail("the line has " + std::to_string(f.size()) + " fields, " + std::to_string(count) + " expected");
}

// The most hours a range line may expand to (ten years of hours) and the
// lines of an import may cover in all (ten such lines). Each line also writes
// the reset row after its range, which these counts leave out.
long long g_rangeHoursPerLine = 10 * 8784;

// The rules of a range line's fields. A template year (above 9900) stands
// only in the from date, and in the to date of a line whose from date has one.
std::vector<FieldRule> RangeRules(bool templateLine) {
    return {{.column = 3, .name = "FromDate", .check = FieldCheck::Date, .templateYears = true},
            {.column = 4, .name = "FromHour", .check = FieldCheck::Rounded, .low = 0, .high = 25},
            {.column = 5, .name = "ToDate", .check = FieldCheck::Date, .templateYears = templateLine},
            {.column = 6, .name = "ToHour", .check = FieldCheck::Rounded, .low = 0, .high = 25},
            {.column = 7, .name = "Value"}};
}

// Checks every range line before a row is written: its fields, the hours it
// expands to, one line and all lines together within their limits, and the
// hour after its range, where its reset row goes, a date a row can hold.
void CheckRanges(ImportSession& s) {
    Fields f;
    long long total = 0;
    while (s.file.ReadPlain(f, true)) {
        NeedFields(s, f, 8);
        s.file.CheckFields(f, {RangeRules(true).front()});  // the from date says which rules the line follows
        const OleDateTime fromDate(std::floor(DateAt(s, f[3], "FromDate").Value()));
        const bool templateLine = fromDate.GetYear() > 9900;
        s.file.CheckFields(f, RangeRules(templateLine));
        const OleDateTime toDate(std::floor(DateAt(s, f[5], "ToDate").Value()));
        const long long from = HourNumber(fromDate, std::llround(RoundHalfEven(LeadingNumber(f[4]))));
        const long long to = HourNumber(toDate, std::llround(RoundHalfEven(LeadingNumber(f[6]))));
        if (templateLine) {
            // A date beyond 12/31/9999 has no year.
            if (RowOf(to + 1).first.GetYear() < 0)
                s.file.Refuse(s.file.ColumnText(5, "ToDate") + ": '" + Trim(f[5]) + "' hour " + Trim(f[6]) +
                              " ends the range where no hour follows, so its reset row has no date (the last date "
                              "is 12/31/9999)");
            total += 1;
            continue;
        }
        // A range given again writes its hours again: the later line's value stands.
        if (to < from) continue;
        const long long hours = to - from + 1;
        if (hours > g_rangeHoursPerLine)
            s.file.Refuse("the range from " + Trim(f[3]) + " hour " + Trim(f[4]) + " to " + Trim(f[5]) + " hour " +
                          Trim(f[6]) + " holds " + std::to_string(hours) + " hours, more than a line may hold (" +
                          std::to_string(g_rangeHoursPerLine) + ", ten years of hours)");
        total += hours;
        if (total > 10 * g_rangeHoursPerLine)
            s.file.Refuse("the ranges up to this line hold " + std::to_string(total) +
                          " hours, more than an import may write (" + std::to_string(10 * g_rangeHoursPerLine) + ")");
    }
}

Outcome ImportTemporalData(ExchangeEnv& env, const CatalogueEntry& e, const std::string& item) {
    ImportSpec spec;
    spec.hourglass = MainHourglass::Records;
    spec.confirm = "Continue to import may change all the existing data!\r\nContinue?";
    spec.proposedFile = e.ProposedFile(item, true);
    spec.test = KeywordTest::Contains;
    spec.keyword = e.keyword;
    spec.formatMessage = "The selected import file is not in proper format.";
    spec.formatIcon = app::MsgIcon::Exclamation;
    spec.formatTitled = false;
    spec.skipLines = 2;
    spec.errorTitled = false;
    spec.pointerBeforeErrorBox = true;
    return RunImport(env, spec, [&](ImportSession& s) {
        if (item == "Area") {
            CheckRanges(s);
            s.Rewind();
        }
        const std::vector<std::string> types = ItemTypes(item);
        {
            db::Params params;
            const std::string where = TypeCondition(types, params);
            env.db.Execute("DELETE FROM Temporal_Data" + where, params);
        }
        const char* columns = "INSERT INTO Temporal_Data (Name, Type, Attribute, AttParameter, Date, Hour, Value) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
        db::Statement insert = env.db.Prepare(columns);
        Fields f;
        if (item != "Area") {
            // Hours 0 and 25 are a date's off-peak and peak hours; years above 9900 are template years.
            const std::vector<FieldRule> rules{
                {.column = 4, .name = "Date", .check = FieldCheck::Date, .templateYears = true},
                {.column = 5, .name = "Hour", .check = FieldCheck::Rounded, .low = 0, .high = 25},
                {.column = 6, .name = "Value"}};
            while (s.file.ReadPlain(f, true)) {
                NeedFields(s, f, 7);
                s.file.CheckFields(f, rules);
                // A line of any type is added, whatever the item replaced.
                const OleDateTime date = DateAt(s, f[4], "Date");
                const db::Value hour = WholeColumnValue(NumberOf(s, f[5], "Hour"));  // an Integer column
                // A line given again is stored again: no key lies on the rows.
                insert.Reset();
                insert.BindAll({f[0], f[1], f[2], f[3], db::Value(date), hour, NumberOf(s, f[6], "Value")});
                insert.Execute();
            }
        } else {
            // The series by name and attribute (as written in the file), each
            // with the identifier of the area of its name.
            struct Series {
                std::string name, attribute;
                std::optional<long long> areaId;
                int lookup = 0;  // the name and attribute without regard to case
            };
            std::vector<Series> series;
            std::map<std::pair<std::string, std::string>, int> seriesOf;
            std::map<std::pair<std::string, std::string>, int> lookupOf;
            // The areas' identifiers by name (the first area of a name), so
            // that the rows are written with them and the fill below finds
            // nothing left to change.
            std::unordered_map<std::string, long long> areaIds;
            {
                db::Statement st = env.db.Prepare("SELECT LoadAreaName, LoadAreaID FROM LoadArea WHERE LoadAreaName IS "
                                                  "NOT NULL AND LoadAreaID IS NOT NULL ORDER BY rowid");
                while (st.Step()) areaIds.emplace(ToLowerAscii(st.GetText(0)), st.GetInt64(1));
            }
            const auto seriesAt = [&](const std::string& name, const std::string& attribute) {
                const auto [it, added] = seriesOf.try_emplace({name, attribute}, static_cast<int>(series.size()));
                if (added) {
                    const auto id = areaIds.find(ToLowerAscii(name));
                    const int lookup =
                        lookupOf.try_emplace({ToUpperAscii(name), ToUpperAscii(attribute)}, static_cast<int>(lookupOf.size()))
                            .first->second;
                    series.push_back({name, attribute,
                                      id == areaIds.end() ? std::nullopt : std::optional<long long>(id->second), lookup});
                }
                return it->second;
            };
            // The AREA rows this import wrote, by name and attribute (without
            // regard to case) and hour number: a later line overwrites the
            // hours of an earlier one; rows of other types are never looked up.
            struct SeriesHour {
                int series;
                long long number;
                bool operator==(const SeriesHour&) const = default;
            };
            struct SeriesHourHash {
                std::size_t operator()(const SeriesHour& k) const {
                    return std::hash<long long>()(k.number * 1000003 + k.series);
                }
            };
            std::unordered_map<SeriesHour, long long, SeriesHourHash> written;
            db::Statement setValue = env.db.Prepare("UPDATE Temporal_Data SET Value = ?2 WHERE rowid = ?1");
            db::Statement insertWithId = env.db.Prepare(
                "INSERT INTO Temporal_Data (Name, Type, Attribute, AttParameter, Date, Hour, Value, ID) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
            // A row of a series with a type (isArea: the type is "AREA", any case).
            const auto put = [&](int at, const std::string& type, bool isArea, long long number, const db::Value& value) {
                const Series& one = series[static_cast<std::size_t>(at)];
                const auto [date, hour] = RowOf(number);
                const bool area = isArea && one.areaId;
                db::Statement& st = area ? insertWithId : insert;
                st.Reset();
                st.BindText(1, one.name);
                st.BindText(2, type);
                st.BindText(3, one.attribute);
                st.BindNull(4);
                st.Bind(5, db::Value(date));
                st.Bind(6, db::Value(hour));
                st.Bind(7, value);
                if (area) st.BindInt64(8, *one.areaId);
                st.Execute();
                if (isArea) written[{one.lookup, number}] = env.db.LastInsertId();
            };
            const auto lookupOfSeries = [&](int at) { return series[static_cast<std::size_t>(at)].lookup; };
            struct Open {
                int series;
                std::string type;
                bool isArea;
                double byDefault;
                long long next;  // hour number after the range's end
            };
            std::optional<Open> open;
            double before = 0;
            while (s.file.ReadPlain(f, true)) {
                NeedFields(s, f, 8);
                const OleDateTime fromDate(std::floor(DateAt(s, f[3], "FromDate").Value()));
                const long long fromHour = std::llround(RoundHalfEven(LeadingNumber(f[4])));
                const OleDateTime toDate(std::floor(DateAt(s, f[5], "ToDate").Value()));
                const long long toHour = std::llround(RoundHalfEven(LeadingNumber(f[6])));
                if (fromDate.Value() > toDate.Value() || (fromDate.Value() == toDate.Value() && fromHour > toHour))
                    continue;
                const db::Value value = NumberOf(s, f[7], "Value");
                const double byDefault = AttributeDefault(f[2], before);
                before = byDefault;
                const long long from = HourNumber(fromDate, fromHour), to = HourNumber(toDate, toHour);
                const int at = seriesAt(f[0], f[2]);
                const bool isArea = ToUpperAscii(f[1]) == "AREA";
                if (fromDate.GetYear() > 9900) {
                    insert.Reset();
                    insert.BindAll({f[0], f[1], f[2], db::Value("NA"), db::Value(fromDate), db::Value(fromHour), value});
                    insert.Execute();
                    if (isArea) written[{lookupOfSeries(at), from}] = env.db.LastInsertId();
                    put(at, f[1], isArea, to + 1, db::Value(byDefault));
                    continue;
                }
                if (open && (from != open->next || at != open->series || f[1] != open->type) &&
                    !written.contains({lookupOfSeries(open->series), open->next}))
                    put(open->series, open->type, open->isArea, open->next, db::Value(open->byDefault));
                for (long long n = from; n <= to; ++n) {
                    const auto it = isArea ? written.find({lookupOfSeries(at), n}) : written.end();
                    if (it == written.end()) {
                        put(at, f[1], isArea, n, value);
                    } else {
                        setValue.Reset();
                        setValue.BindInt64(1, it->second);
                        setValue.Bind(2, value);
                        setValue.Execute();
                    }
                }
                open = Open{at, f[1], isArea, byDefault, to + 1};
            }
            if (open) put(open->series, open->type, open->isArea, open->next, db::Value(open->byDefault));
        }
        // The element identifiers of the new rows, as the case's opening fills them.
        schema::upgrade::FillTemporalDataIds(env.db);
    });
}

}  // namespace

void RegisterTemporalDataKinds(Catalogue& c) {
    c.RegisterReader("TemporalDataCsv", ImportTemporalData, 2);
    c.RegisterWriter("TemporalDataCsv", ExportTemporalData);
}

void SetRangeHoursPerLine(long long hours) { g_rangeHoursPerLine = hours; }

}  // namespace tq::csvx
