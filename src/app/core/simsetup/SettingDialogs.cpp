/*
 * Loads, checks and stores the fields of small configuration dialogs, whose values are texts in
 * SimulationControl rows. Load turns rows into fields that the dialog edits, and Save turns the
 * fields back into row texts. Where a Save checks its fields, it does so before opening its
 * transaction, so a returned ConfigError means that nothing was written. Rows are reached by
 * ParameterID or by Name through the helpers at the top, which treat a missing row differently.
 * Holiday edits stay in memory until Save, while correlation edits go to MonCarCorrelation at
 * once.
 */
#include "app/core/simsetup/SettingDialogs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/SimsetupText.h"
#include "app/schema/ParameterCatalogue.h"
#include "common/ListViewOrder.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// An empty optional means that the row is missing, which differs from a row holding an empty text.
// Callers choose their own default for the missing case.
std::optional<std::string> RowById(db::Connection& db, long id) {
    db::Statement st = db.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = ?1 LIMIT 1");
    st.Bind(1, db::Value(id));
    if (!st.Step()) return std::nullopt;
    return st.GetText(0);
}

// When several rows share a name, the lowest ParameterID wins. UpdateByName picks its row by the
// same order, so a value is saved to the row it was loaded from.
std::optional<std::string> RowByName(db::Connection& db, const std::string& name) {
    db::Statement st = db.Prepare("SELECT Value FROM SimulationControl WHERE Name = ?1 ORDER BY ParameterID LIMIT 1");
    st.Bind(1, db::Value(name));
    if (!st.Step()) return std::nullopt;
    return st.GetText(0);
}

// A missing row changes nothing and raises nothing here, so dialogs that add their rows run Ensure
// first.
void UpdateById(db::Connection& db, long id, const std::string& value) {
    db.Execute("UPDATE SimulationControl SET Value = ?2 WHERE ParameterID = ?1", {id, value});
}

// The inner SELECT limits the update to a single row even when the name occurs more than once; a
// plain WHERE Name would overwrite the duplicates too.
void UpdateByName(db::Connection& db, const std::string& name, const std::string& value) {
    const int n = db.Execute(
        "UPDATE SimulationControl SET Value = ?2 WHERE rowid = (SELECT rowid FROM SimulationControl WHERE Name = ?1 "
        "ORDER BY ParameterID LIMIT 1)",
        {name, value});
    // Unlike UpdateById, a missing row is an error here. Inside a Save the exception leaves before
    // Commit is reached.
    if (n == 0) throw std::runtime_error("SimulationControl row \"" + name + "\" not found.");
}

// A row a dialog adds with its catalogue default when missing: the dialog
// shows the default and its save adds the row.
const schema::ParameterDef& DialogRow(long id) {
    // The ids passed in are constants of this file, so an id unknown to the catalogue is a
    // programming mistake and not bad user data, hence logic_error.
    const schema::ParameterDef* p = schema::FindParameter(id);
    if (!p) throw std::logic_error("SimulationControl row " + std::to_string(id) + " is not in the catalogue");
    return *p;
}
// Rows that the look-ahead save adds itself. Row 1108 is not listed because
// CompleteSimulationControl adds it.
constexpr long kLookAheadRows[] = {1110, 1111, 1113, 1114, 1115, 1116};

// The default replaces only a missing row; a stored empty text is returned as it is. The argument
// of value_or is evaluated first, so the id must be in the catalogue even when the row exists.
std::string Shown(db::Connection& db, long id) { return RowById(db, id).value_or(DialogRow(id).value); }

// An existing row keeps its value, so this can be repeated. The inserted default is normally
// overwritten by the UpdateById that follows.
void Ensure(db::Connection& db, long id) {
    if (RowById(db, id)) return;
    const schema::ParameterDef& r = DialogRow(id);
    db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value, Comments) VALUES (?1, ?2, ?3, ?4)",
               {id, r.name, r.value, r.comments});
}

// The fallback covers text that does not parse as a whole number. It is no range check: a parsed
// value is returned even when it makes no sense for the dialog, so callers test ranges themselves.
long Whole(const std::string& text, long fallback = 0) {
    const auto v = ParseWholeNumber(text);
    return v ? static_cast<long>(*v) : fallback;
}

ConfigError Error(std::string message, MsgIcon icon = MsgIcon::Exclamation, std::string focus = {}) {
    return ConfigError{std::move(message), icon, std::move(focus)};
}

}  // namespace

// ---- hourly output selection ----

void HourVarSetting::Show(const std::array<std::string, 5>& settings) {
    for (std::size_t g = 0; g < 5; ++g) {
        // The group is first reset to its fixed size with no ticks, so a short string leaves the
        // rest unticked. For the group of 4, "101" ticks boxes 1 and 3 and leaves 2 and 4 clear.
        // Characters other than '1' count as unticked.
        boxes[g].assign(static_cast<std::size_t>(kCounts[g]), false);
        for (std::size_t i = 0; i < boxes[g].size() && i < settings[g].size(); ++i) boxes[g][i] = settings[g][i] == '1';
    }
}

// Sizes come from kCounts and not from the current boxes, so this also works before Show has
// filled them.
void HourVarSetting::SelectAll(bool on) {
    for (std::size_t g = 0; g < 5; ++g) boxes[g].assign(static_cast<std::size_t>(kCounts[g]), on);
}

// The boxes are empty vectors until Show or SelectAll runs. The size test reads such missing boxes
// as '0', so the strings still come out 26, 8, 4, 3 and 28 characters long.
std::array<std::string, 5> HourVarSetting::Ok() const {
    std::array<std::string, 5> out;
    for (std::size_t g = 0; g < 5; ++g)
        for (int i = 0; i < kCounts[g]; ++i)
            out[g] += static_cast<std::size_t>(i) < boxes[g].size() && boxes[g][static_cast<std::size_t>(i)] ? '1' : '0';
    return out;
}

// ---- area loss ----

void AreaLossSettings::Load(db::Connection& db) {
    // Rounds a stored number to single precision and seven significant digits for display:
    // "0.123456789" is shown as "0.1234568". Text that is no number is shown unchanged, so the
    // user sees what must be corrected.
    auto shown = [](const std::string& v) {
        const auto n = ParseNumber(v);
        if (!n) return v;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(*n)));
        return std::string(buf);
    };
    quadratic = shown(Shown(db, 405));
    linear = shown(Shown(db, 406));
}

// Both boxes are tested before the transaction opens, and the first bad one is reported with its
// control name. The text is stored as typed, without the rounding that Load applies.
std::optional<ConfigError> AreaLossSettings::Save(db::Connection& db) const {
    if (!ParseNumber(quadratic)) return Error("The field should be numeric !", MsgIcon::Exclamation, "TextQuadFactor");
    if (!ParseNumber(linear)) return Error("The field should be numeric !", MsgIcon::Exclamation, "TextLinearFactor");
    db::Transaction tx(db);
    // The rows must exist before the updates, because UpdateById passes over a missing row without
    // notice.
    Ensure(db, 405);
    Ensure(db, 406);
    UpdateById(db, 405, quadratic);
    UpdateById(db, 406, linear);
    tx.Commit();
    return std::nullopt;
}

// ---- hydro-thermal coordination ----

void HTCSettings::Load(db::Connection& db) {
    const long method = Whole(RowById(db, 68).value_or("1"), 1);
    // The stored method counts from 1 and the index from 0, so "2" gives index 1. Another number,
    // such as "3", selects nothing, while a missing row or unreadable text counts as method 1.
    methodIndex = method == 1 || method == 2 ? static_cast<int>(method - 1) : -1;
    // The number is kept as read, because iterationIndex cannot represent values other than 1 and
    // 2 and Save needs the original.
    loadedIteration = Whole(RowById(db, 69).value_or("2"), 2);
    // The choices are listed in reverse: index 0 stands for 2 and index 1 for 1. Save must mirror
    // this mapping.
    iterationIndex = loadedIteration == 2 ? 0 : loadedIteration == 1 ? 1 : -1;
}

void HTCSettings::Save(db::Connection& db) const {
    // With no choice selected, the loaded number is written back. A stored "5" loads as index -1
    // and is saved as "5" again, so opening and saving the dialog does not alter it.
    const long iteration = iterationIndex == 0 ? 2 : iterationIndex == 1 ? 1 : loadedIteration;
    UpdateById(db, 68, std::to_string(methodIndex + 1));
    UpdateById(db, 69, std::to_string(iteration));
}

// ---- look-ahead ----

void LookAheadSettings::Load(db::Connection& db) {
    // The dialog opens from the configuration form, whose save adds row 1108
    // with "1" when it is missing; the dialog shows that value too.
    const long days = Whole(RowById(db, 1108).value_or("1"), 0);
    // Values outside the list fall back to index 0, so "12" shows as 0 days, while a missing row
    // shows as 1.
    daysIndex = days >= 0 && days <= 8 ? static_cast<int>(days) : 0;
    // Two defaults apply here: a missing row shows the catalogue value, and a row whose text is no
    // whole number shows the number given on the line.
    baseMUT = std::to_string(Whole(Shown(db, 1113), 24));
    baseMDT = std::to_string(Whole(Shown(db, 1114), 12));
    peakerMUT = std::to_string(Whole(Shown(db, 1115), 2));
    peakerMDT = std::to_string(Whole(Shown(db, 1116), 2));
}

std::optional<ConfigError> LookAheadSettings::Save(db::Connection& db) const {
    const std::pair<const std::string*, const char*> boxes[] = {
        {&baseMUT, "Baseload unit MUT"}, {&baseMDT, "Baseload unit MDT"},
        {&peakerMUT, "Peaker unit MUT"}, {&peakerMDT, "Peaker unit MDT"}};
    // The first failing box ends the check. Zero passes both tests; only negative numbers and text
    // that is no whole number are refused.
    for (const auto& [text, what] : boxes) {
        const auto v = ParseWholeNumber(*text);
        if (!v) return Error(std::string(what) + " must be a positive integer!", MsgIcon::Information, "TxtBaseLoadMUT");
        if (*v < 0) return Error(std::string(what) + " must be non-negative!", MsgIcon::None);
    }
    db::Transaction tx(db);
    // The configuration form's rows (1108 among them) and the dialog's own.
    CompleteSimulationControl(db);
    // Adding the rows comes before the updates and shares their transaction. Rows 1110 and 1111
    // are only added with their defaults; an existing value in them is left alone.
    for (long id : kLookAheadRows) Ensure(db, id);
    UpdateById(db, 1108, std::to_string(daysIndex));
    // Going through Whole rewrites the text in plain decimal form. The loop above has already
    // parsed all four boxes, so the fallback of 0 does not come into play.
    UpdateById(db, 1113, std::to_string(Whole(baseMUT)));
    UpdateById(db, 1114, std::to_string(Whole(baseMDT)));
    UpdateById(db, 1115, std::to_string(Whole(peakerMUT)));
    UpdateById(db, 1116, std::to_string(Whole(peakerMDT)));
    tx.Commit();
    return std::nullopt;
}

// ---- Monte Carlo ----

void MonteCarloSettings::Load(db::Connection& db) {
    // A missing row leaves the field as it was, which on a fresh object is the default from the
    // struct.
    if (auto v = RowById(db, 23)) randomStart = Whole(*v) == 1;
    if (auto v = RowById(db, 24)) seed = *v;
    areas.clear();
    fuelGroups.clear();
    {
        db::Statement st = db.Prepare("SELECT LoadAreaID, LoadAreaName FROM LoadArea");
        while (st.Step()) areas.emplace_back(Trim(st.GetText(1)), static_cast<long>(st.GetInt64(0)));
    }
    // Leaving here means that the options below keep their earlier values, while both name lists
    // have already been cleared.
    if (areas.empty()) throw std::runtime_error("There is no load area information. Please define load area.");
    {
        db::Statement st = db.Prepare("SELECT FuelGroupID, FuelGroupName FROM FuelGroup");
        while (st.Step()) fuelGroups.emplace_back(Trim(st.GetText(1)), static_cast<long>(st.GetInt64(0)));
    }
    std::string sel = Trim(RowById(db, 25).value_or(""));
    sel.resize(std::max<std::size_t>(sel.size(), 5), '0');  // a shorter selection reads as unticked boxes
    // Only the first five characters count. A stored "101" has been padded to "10100", which ticks
    // generator and load.
    for (std::size_t i = 0; i < 5; ++i) components[i] = sel[i] == '1';
    // One row holds both the check box and its number: 0 means unticked with an empty text box,
    // and "4" means ticked with "4" shown. The hourly limits have no check box of their own and
    // pass nullptr.
    auto limit = [&](long id, bool* box, std::string& text) {
        const long v = Whole(RowById(db, id).value_or("0"));
        if (box) *box = v != 0;
        text = v != 0 ? std::to_string(v) : std::string();
    };
    // The row ids do not pair up in sequence: 26 and 30 belong to transmission outages, 27 and 29
    // to generator outages.
    limit(26, &oneTransCont, maxTransOutage);
    limit(29, nullptr, maxGenOutageHourly);
    limit(27, &oneGenCont, maxGenOutage);
    limit(30, nullptr, maxTransOutageHourly);
    tqRating = true;
    ratingIndex = 0;
    if (auto v = RowById(db, 28)) {
        // A stored -1, or text that is no whole number, selects the TQ rating. 0 to 2 select an
        // entry of the list, and any other number gives index -1, which Save refuses until the
        // user picks one.
        const long r = Whole(*v, -1);
        tqRating = r == -1;
        if (!tqRating) ratingIndex = r >= 0 && r <= 2 ? static_cast<int>(r) : -1;
    }
    loadUncertainty = 0;
    // Only "1" gives the user pattern; any other stored text counts as the distribution. A missing
    // row leaves 0.
    if (auto v = RowById(db, 33)) loadUncertainty = Trim(*v) == "1" ? 1 : 2;
    // The choice has no meaning without the load component. Clearing it also makes Save leave row
    // 33 untouched.
    if (!components[2]) loadUncertainty = 0;
    tempDerate = Trim(RowById(db, 34).value_or("")) == "1";
    interfaceLimit = Trim(RowById(db, 35).value_or("")) == "1";
}

// Follows from the current fields, so the answers change as soon as a box is ticked. An outage
// limit needs both its component and its own check box. Names not listed here count as enabled.
bool MonteCarloSettings::Enabled(const std::string& c) const {
    if (c == "txtNumSeed") return !randomStart;
    if (c == "cmbRatingSelection") return !tqRating;
    if (c == "chkOneGenCont") return components[0];
    if (c == "txtMaxGenOutage" || c == "txtMaxGenOutageHourly") return components[0] && oneGenCont;
    if (c == "chkOneTransCont") return components[1];
    if (c == "txtMaxTransOutage" || c == "txtMaxTransOutageHourly") return components[1] && oneTransCont;
    if (c == "optLoadUncert") return components[2];
    return true;
}

std::optional<ConfigError> MonteCarloSettings::Save(db::Connection& db) const {
    // Checks one pair of limits and gives the first refusal. An unticked option skips its texts
    // entirely, and a blank hourly limit is accepted. With a total of 3, an hourly 5 passes its
    // range test but is refused for exceeding the total.
    auto limits = [](bool on, const std::string& total, const std::string& hourly, const char* totalMsg,
                     const char* hourlyMsg, const char* overMsg, const char* totalBox,
                     const char* hourlyBox) -> std::optional<ConfigError> {
        if (!on) return std::nullopt;
        const auto t = ParseWholeNumber(total);
        if (!t || *t < 1 || *t > 32767) return Error(totalMsg, MsgIcon::Exclamation, totalBox);
        if (!Trim(hourly).empty()) {
            const auto h = ParseWholeNumber(hourly);
            if (!h || *h < 1 || *h > 32767) return Error(hourlyMsg, MsgIcon::Exclamation, hourlyBox);
            if (*h > *t) return Error(overMsg, MsgIcon::Exclamation, hourlyBox);
        }
        return std::nullopt;
    };
    if (auto e = limits(oneGenCont, maxGenOutage, maxGenOutageHourly,
                        "The maximum number of generator random outage must be greater than zero.",
                        "The maximum number of generator random outage for each hour must be greater than zero.",
                        "The maximum number of generator random outage for each hour cannot be greater than the "
                        "number of system.",
                        "txtMaxGenOutage", "txtMaxGenOutageHourly"))
        return e;
    if (auto e = limits(oneTransCont, maxTransOutage, maxTransOutageHourly,
                        "The maximum number of transmission random outage must be greater than zero.",
                        "The maximum number of tranmission branch random outage for each hour must be greater than "
                        "zero.",
                        "The maximum number of tranmission random outage for each hour cannot be greater than the "
                        "number of system.",
                        "txtMaxTransOutage", "txtMaxTransOutageHourly"))
        return e;
    if (!tqRating && ratingIndex < 0) return Error("Please select a transmission rating.", MsgIcon::Exclamation, "cmbRatingSelection");
    // With a random start the seed box is disabled, so its text is neither checked here nor stored
    // below.
    if (!randomStart) {
        if (Trim(seed).empty()) return Error("Please input the seed number.", MsgIcon::Exclamation, "txtNumSeed");
        const auto s = ParseWholeNumber(seed);
        if (!s || *s < 1 || *s > 2147483647)
            return Error("The Seed of Random Number Generator must be >= 1. Please modify.", MsgIcon::Critical,
                         "txtNumSeed");
    }
    // An unticked option or a blank box is stored as "0", which Load reads back as unticked and
    // empty.
    auto whole = [](bool on, const std::string& text) {
        return on && !Trim(text).empty() ? std::to_string(Whole(text)) : std::string("0");
    };
    db::Transaction tx(db);
    std::string sel;
    for (bool b : components) sel += b ? '1' : '0';
    UpdateByName(db, "Monte Carlo Variable Selection", sel);
    UpdateByName(db, "Use Random Start", randomStart ? "1" : "0");
    UpdateByName(db, "One Transmission Contingency at a time", whole(oneTransCont, maxTransOutage));
    UpdateByName(db, "MaxNumHourlyTransOutage", whole(oneTransCont, maxTransOutageHourly));
    UpdateByName(db, "N-1 Generator Outage", whole(oneGenCont, maxGenOutage));
    UpdateByName(db, "MaxNumHourlyGenOutage", whole(oneGenCont, maxGenOutageHourly));
    // Skipping the row under a random start preserves the stored seed for when the user turns the
    // random start off again.
    if (!randomStart) UpdateByName(db, "Random Number Generator Seed", seed);
    UpdateByName(db, "Monte Carlo Transmission Contingency Rating", tqRating ? "-1" : std::to_string(ratingIndex));
    // 0 means that no choice applies, so the stored choice stays as it is.
    if (loadUncertainty != 0) UpdateById(db, 33, std::to_string(loadUncertainty));
    UpdateById(db, 34, tempDerate ? "1" : "0");
    UpdateById(db, 35, interfaceLimit ? "1" : "0");
    tx.Commit();
    return std::nullopt;
}

// Correlations filters the grid by the same two component flags, so the types offered here and the
// rows listed there stay in step.
std::vector<std::string> MonteCarloSettings::CorrelationTypes() const {
    std::vector<std::string> t;
    if (components[2]) t.push_back("AreaLoad");
    if (components[3]) t.push_back("FuelGroup");
    return t;
}

// Type 1 searches the load areas, any other type the fuel groups. The names were trimmed on
// loading, so a name passed with surrounding blanks is not found. The first match wins, and 0
// means no match.
long MonteCarloSettings::ItemID(const std::string& name, int type) const {
    for (const auto& [n, id] : type == 1 ? areas : fuelGroups)
        if (n == name) return id;
    return 0;
}

// Both bounds are accepted. Text that is no number passes, so leaving the box half filled is not
// refused here; CheckCorrelationValue and AddCorrelation test for that.
std::optional<std::string> CorrelationBoxRefusal(const std::string& text) {
    const auto v = ParseNumber(text);
    if (v && (*v < 0 || *v > 1)) return std::string("Please input number between 1 and 0.");
    return std::nullopt;
}

// An empty text inside the optional is a third outcome beside acceptance and refusal. Callers must
// therefore test the optional itself before looking at its text.
std::optional<std::string> CheckCorrelationValue(const std::string& text) {
    if (Trim(text).empty()) return std::string();
    if (!ParseNumber(text)) return std::string("Please input numerical value!");
    return CorrelationBoxRefusal(text);
}

std::optional<std::string> MonteCarloSettings::AddCorrelation(db::Connection& db, const std::string& typeA,
                                                              const std::string& nameA, const std::string& typeB,
                                                              const std::string& nameB, const std::string& value) const {
    // Any type text other than "AreaLoad" counts as type 2, the fuel groups.
    const int ta = Trim(typeA) == "AreaLoad" ? 1 : 2, tb = Trim(typeB) == "AreaLoad" ? 1 : 2;
    const std::string na = Trim(nameA), nb = Trim(nameB);
    // Both type and name must match for a refusal, so a load area and a fuel group that share a
    // name can be correlated.
    if (ta == tb && na == nb) return std::string("Please define correlation between different items.");
    // A correlation has no direction, so the pair is searched both ways round. If area North with
    // group Gas is stored, adding Gas with North is refused as well.
    const bool exists =
        !db.Scalar("SELECT 1 FROM MonCarCorrelation WHERE (ATypeID = ?1 AND AName = ?2 AND BTypeID = ?3 AND BName = ?4) "
                   "OR (ATypeID = ?3 AND AName = ?4 AND BTypeID = ?1 AND BName = ?2)",
                   {ta, na, tb, nb})
             .IsNull();
    if (exists) return std::string("The coorelation is already existing.");
    const auto v = ParseNumber(Trim(value));
    if (!v) throw std::runtime_error("Type mismatch");
    // A correlation outside 0..1 is never stored: the engine cannot draw it.
    if (*v < 0 || *v > 1) return std::string("Please input number between 1 and 0.");
    // The value passes through single precision, so 0.1 is stored as about 0.10000000149.
    // UpdateCorrelation narrows in the same way, which keeps added and edited values alike.
    db.Execute("INSERT INTO MonCarCorrelation (ATypeID, ATypeName, AID, AName, BTypeID, BTypeName, BID, BName, ColValue) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               {ta, Trim(typeA), ItemID(na, ta), na, tb, Trim(typeB), ItemID(nb, tb), nb,
                static_cast<double>(static_cast<float>(*v))});
    return std::nullopt;
}

std::vector<MonteCarloSettings::Correlation> MonteCarloSettings::Correlations(db::Connection& db) const {
    std::vector<Correlation> rows;
    const bool load = components[2], fuel = components[3];
    if (!load && !fuel) return rows;
    std::string sql =
        "SELECT rowid, ATypeID, ATypeName, AID, AName, BTypeID, BTypeName, BID, BName, ColValue FROM MonCarCorrelation";
    // With only one component ticked, pairs mixing a load area with a fuel group are hidden. They
    // appear only when both are ticked and no filter is added.
    if (!fuel) sql += " WHERE ATypeID = 1 AND BTypeID = 1";
    else if (!load) sql += " WHERE ATypeID = 2 AND BTypeID = 2";
    sql += " ORDER BY rowid";
    db::Statement st = db.Prepare(sql);
    while (st.Step()) {
        Correlation r;
        // The rowid is what DeleteCorrelation and UpdateCorrelation expect as key.
        r.key = st.GetInt64(0);
        r.aType = st.GetInt(1);
        r.aTypeName = st.GetText(2);
        r.aId = st.GetInt64(3);
        r.aName = st.GetText(4);
        r.bType = st.GetInt(5);
        r.bTypeName = st.GetText(6);
        r.bId = st.GetInt64(7);
        r.bName = st.GetText(8);
        r.value = st.GetDouble(9);
        rows.push_back(std::move(r));
    }
    return rows;
}

void MonteCarloSettings::DeleteCorrelation(db::Connection& db, long long key) {
    db.Execute("DELETE FROM MonCarCorrelation WHERE rowid = ?1", {key});
}

std::optional<std::string> MonteCarloSettings::UpdateCorrelation(db::Connection& db, long long key,
                                                                 const std::string& answer) {
    // This also returns for an empty answer, whose result is an empty text and not nullopt, so the
    // row stays unchanged.
    if (auto refused = CheckCorrelationValue(answer)) return refused;
    // The check above has already parsed the answer, so ParseNumber holds a value here.
    db.Execute("UPDATE MonCarCorrelation SET ColValue = ?2 WHERE rowid = ?1",
               {key, static_cast<double>(static_cast<float>(*ParseNumber(answer)))});
    return std::nullopt;
}

// ---- time of use ----

namespace {
// The order matches the hours array: starts at even positions, each followed by its end. Load and
// Save use the same index for both arrays, and the check in Save relies on this pairing.
const char* kTouRows[] = {"Week Day On-Peak Start Hour", "Week Day On-Peak End Hour", "Weekend On-Peak Start Hour",
                          "Weekend On-Peak End Hour",    "Holiday On-Peak Start Hour", "Holiday On-Peak End Hour"};

// The sort is stable, so holidays with equal names keep the order in which they arrived.
void SortHolidays(std::vector<TimeOfUseSettings::Holiday>& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return ListTextLess(a.name, b.name); });
}
}  // namespace

void TimeOfUseSettings::Load(db::Connection& db) {
    // Tested first, so an empty table leaves the holidays and the other fields untouched.
    if (db.Scalar("SELECT count(*) FROM SimulationControl").AsInt64() == 0)
        throw std::runtime_error("Simulation Control Table is empty.");
    holidays.clear();
    {
        db::Statement st = db.Prepare("SELECT Name, Date FROM Holiday ORDER BY Date");
        while (st.Step()) holidays.push_back({st.GetText(0), st.GetText(1)});
    }
    SortHolidays(holidays);
    // Only a stored "0" clears the option; a missing row or any other text sets it.
    satAndSun = Trim(RowByName(db, "Weekend Definition").value_or("")) != "0";
    pickerDate = Trim(RowByName(db, "Simulation Start Date").value_or("1/1/2001"));
    for (std::size_t i = 0; i < 6; ++i) hours[i] = static_cast<int>(Whole(RowByName(db, kTouRows[i]).value_or("1"), 1));
}

bool TimeOfUseSettings::Add(const std::string& rawName, int month, int day, int year,
                            std::vector<std::string>& messages) {
    const std::string name = Trim(rawName);
    if (name.empty()) {
        messages.push_back("Please give the holiday name.");
        return false;
    }
    OleDateTime picked;
    picked.SetDateTime(year, month, day);
    for (const Holiday& h : holidays) {
        const OleDateTime d = ParseDateText(h.date);
        // Either the same name or the same day is enough for a refusal. Days are compared as
        // dates, not as text, and an entry whose date cannot be read is compared by name alone.
        if (Trim(h.name) == name || (d.IsValid() && d == picked)) {
            messages.push_back("The new holiday is already in the holiday list.");
            return false;
        }
    }
    // This message goes with a successful add, so callers must judge by the return value and not
    // by whether messages is empty.
    if (month == 2 && day == 14) messages.push_back("Do not forget chocolate and roses, enjoy :)");
    holidays.push_back({name, std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year)});
    SortHolidays(holidays);
    return true;
}

std::optional<ConfigError> TimeOfUseSettings::Save(db::Connection& db) const {
    const char* starts[] = {"cmbWeekdayStart", "cmbWeekendStart", "cmbHolidayStart"};
    // Each pair sits at 2k and 2k+1: for the weekend, k is 1 and hours[3] is compared with
    // hours[2]. Equal hours are accepted.
    for (std::size_t k = 0; k < 3; ++k)
        if (hours[2 * k + 1] < hours[2 * k])
            return Error("Start hour cannot be later than end hour.", MsgIcon::Critical, starts[k]);
    // All dates are split before the transaction opens, because the table is emptied below. An
    // unreadable date thus returns an error while the stored holidays are still in place.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Holiday& h : holidays) {
        std::string m, d, y;
        try {
            SplitDate(Trim(h.date), m, d, y);
        } catch (const std::exception&) {
            return Error("Holiday '" + h.name + "': the date '" + h.date + "' is not month/day/year.",
                         MsgIcon::Critical);
        }
        rows.emplace_back(Trim(h.name), m + "/" + d + "/" + y);
    }
    db::Transaction tx(db);
    UpdateByName(db, "Weekend Definition", satAndSun ? "1" : "0");
    for (std::size_t i = 0; i < 6; ++i) UpdateByName(db, kTouRows[i], std::to_string(hours[i]));
    // The list replaces the whole table, which is how holidays removed from the list disappear.
    // Deleting and inserting share one transaction, so both are committed together.
    db.Execute("DELETE FROM Holiday");
    for (const auto& [name, date] : rows) db.Execute("INSERT INTO Holiday (Name, Date) VALUES (?1, ?2)", {name, date});
    tx.Commit();
    return std::nullopt;
}

// ---- ancillary-service ramping ----

namespace {
// Both arrays follow the row ids 810 to 815, and position i in them describes minutes[i]. A change
// of order must be made in both, and in the comparisons in Save.
constexpr const char* kRampDefaults[] = {"10", "20", "10", "10", "20", "20"};
constexpr const char* kRampNames[] = {"regulation down", "load following down", "regulation up",
                                      "spin reserve",    "non-spin reserve",    "load following up"};
}  // namespace

void ASRampingSettings::Load(db::Connection& db) {
    for (std::size_t i = 0; i < 6; ++i) minutes[i] = RowById(db, 810 + static_cast<long>(i)).value_or(kRampDefaults[i]);
}

std::optional<ConfigError> ASRampingSettings::Save(db::Connection& db) const {
    std::array<long long, 6> v{};
    // Every entry must pass its range test before any two are compared, so the first invalid one
    // is named.
    for (std::size_t i = 0; i < 6; ++i) {
        // A text that is no number is as invalid as one outside 1 to 60.
        const auto w = ParseWholeNumber(minutes[i]);
        if (!w || *w < 1 || *w > 60)
            return Error(std::string("The ramping minutes for ") + kRampNames[i] + " is not valid.");
        v[i] = *w;
    }
    // RD, FD, RU, SR, NS, FU
    if (v[1] < v[0]) return Error("The ramping minutes for regulation down should be less than or equla to load following down.");
    // From here the values form a chain in which equal neighbours pass: regulation up, spin,
    // non-spin, load following up. The defaults 10, 10, 20, 20 pass. Raising spin to 25 passes
    // this test, but the next one refuses it because non-spin is 20.
    if (v[3] < v[2]) return Error("The ramping minutes for regulation up should be less than or equla to spin reserve.");
    if (v[4] < v[3]) return Error("The ramping minutes for spin reserve should be less than or equla to non-spin reserve.");
    if (v[5] < v[4]) return Error("The ramping minutes for non-spin reserve should be less than or equla to load following up.");
    db::Transaction tx(db);
    for (std::size_t i = 0; i < 6; ++i) UpdateById(db, 810 + static_cast<long>(i), minutes[i]);
    tx.Commit();
    return std::nullopt;
}

}  // namespace tq::app
