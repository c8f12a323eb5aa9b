/*
 * Moves the simulation settings between the SimulationControl table and the controls of a form.
 * Load decodes the rows into a map from control name to text, Change and Step edit that map,
 * Validate returns the first refusal, and Save encodes the map back into the rows. The kControls
 * table drives loading, the value check and saving, and each entry's codec picks the conversion,
 * so Load and EncodeControl must stay inverse to each other. Load has to come first, because
 * saving a development status looks up its identifier in the list Load reads.
 */
#include "app/core/simsetup/SimulationConfig.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/ParameterChecks.h"
#include "app/core/simsetup/SimsetupText.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Rows the form completes when missing, in the order it checks them.
struct RowDefault {
    long id;
    // Decides whether a row counts as present by its Name or by its ParameterID; DefaultValue
    // matches on the same key.
    bool byName;
    const char* name;
    const char* value;
    // A null pointer is inserted as SQL NULL, not as an empty text.
    const char* comments;
};
// A default is only ever inserted for a missing row, so changing one here leaves the values
// already stored in a case alone.
constexpr RowDefault kRowDefaults[] = {
    {11, true, "Simulation Start Date", "1/1/2001", "Date format"},
    {12, true, "Simulation End Date", "12/31/2001", "Date format"},
    {21, true, "Monte Carlo Simulation", "0", "0=No, 1=Yes"},
    {22, true, "Number of Monte Carlo Trials", "1", nullptr},
    {31, true, "Load Shedding Penalty", "2000", "in $/MWh; >=0"},
    {40, true, "Line Rating Multiplier", "0.9", "0.5 to 1.2"},
    {41, true, "N-0 Rating Of Lines", "0", "0=A,1=B,2=C"},
    {42, true, "N-1 Rating Of Lines", "1", "0=A,1=B,2=C"},
    {45, true, "N-0 Rating Of Lines (ED)", "0", "0=A,1=B,2=C"},
    {46, true, "N-1 Rating Of Lines (ED)", "1", "0=A,1=B,2=C"},
    {49, true, "Screen Contingency Constraints", "0", "0=No,1=Yes"},
    {50, true, "ODF Tolerance", "0.01", ">0.0 and < 1.0"},
    {51, true, "Summer Start", "601", "Coded date, from 101 to 1231"},
    {52, true, "Summer End", "930", "Coded date, from 101 to 1231"},
    {61, true, "Ramp Constraint", "0", "0=No, 1=Yes"},
    {65, true, "Enable Ramping Rate Penalty", "0", "Enable Ramping Rate Penalty, 0=No, 1=Yes"},
    {71, true, "CommitAll", "1", "0=No, 1=Yes"},
    {410, true, "Generator Exempt Flag", "0", "0-No exempt, 1-Use exempt"},
    {411, true, "Generator Reserve Distribution Flag", "0", "0-No reserve distribution, 1-Use reserve distribution"},
    {201, true, "Hour Var Selection Generator", "1111101111111111", nullptr},
    {202, true, "Hour Var Selection Bus", "11111", nullptr},
    {203, true, "Hour Var Selection Line", "1111", nullptr},
    {204, false, "Hour Var Selection Con. Mon. Line", "111", nullptr},
    {53, true, "Pumped Storage Option", "1", "1 or 2"},
    {301, false, "Look-Ahead Hours", "0", "0=No look-ahead; Must be non-negative"},
    {403, true, "Use Distributed Reference Buses", "0", "0(No Loss), 1(Use Loss)"},
    {407, true, "Remove Losses in Loads", "0", "0(No Remove Loss), 1(Remove Loss)"},
    {409, true, "Update GSF Hourly", "1", "0(No Update), 1(Update Hourly)"},
    {401, true, "Use Loss Model", "0", "0(No Loss), 1(Use Loss)"},
    {404, true, "Recalculate Loss Matrix", "0", "0(No Recalculation), 1(Recalculation)"},
    {67, false, "Enable Hydro Thermal Coordination", "0", "0=No, 1 =Yes"},
    {432, false, "Hydro Dispatch Flag", "0",
     "0 -> region load - wind - solar - hydro, 1 -> region load - wind - solar, 2 -> region load"},
    {430, false, "Enable Spillage", "0", "0-No Spillage, 1-Enable Spillage"},
    {501, false, "Use Multiple Control Areas", "0", "0(No), 1(Yes)"},
    {502, false, "Penalty for Multiple Control Area Transaction", "100", " ($/MWh) "},
    {611, false, "DC Line Flow Control Option", "0", "0-fixed flow, 1-Bounded"},
    {615, false, "PAR Start With Previous Hour Angle", "0", "0-fresh start, 1-Start with Previous Hour Angle"},
    {1101, false, "PELMA Bid Markup Model", "0", "0-No, 1-Bid Markup"},
    {1105, false, "Save All To Binary", "1", "0-Use Selection, 1-Save All"},
    {1106, false, "LookAhead Logic", "0", "0-Not Use LookAhead Logic, 1-Use LookAhead Logic"},
    {1107, false, "30 min Spin Reserve Enforced", "0", "0-No, 1-Yes"},
    {1108, false, "Look Ahead Days", "1", "0 to 7"},
    {1021, false, "Fuel Switching Logic", "0", "0-No, 1-Fuel Switching Logic"},
    {19, false, "Generator DevStatus Selection", "3",
     "0=Existing, 1=Under Construction, 2=Planned, 3=Future, 4=Canceled"},
};

// How a control shows its row and how the save encodes it.
enum class Codec {
    Text,         // text as stored
    Tick,         // "1" ticked
    TickNonZero,  // ticked unless the trimmed value is "0"; saved 1/0
    Index,        // list index
    IndexPlus1,   // list index = value - 1
    Date,         // m/d/yyyy
    Whole,        // shown and saved as a whole number
    TextWhole,    // shown as stored, saved rounded to a whole number
    Summer,       // month list <c>, its day list the next index; value month*100+day
    LookAhead,    // list index of 0/24/168, -1 none
    LossTick,     // a value above 1 rewritten "1" on loading
    // A list index under the LossTick rule: a stored 2 loads as 1.
    LossIndex,
    FileList,     // "0": unticked/empty; else ticked with the text
    // The control name is only a stem here: "AutoOutput" stands for the box chkAutoOutput and the
    // field txtAutoOutput.
    ASFlags,      // six boxes from the characters
    // Stored as 0 for neither box, 1 for day-ahead, 2 for real-time and 3 for both.
    Market,       // two boxes
    DevStatus,    // identifier of the selected entry
    BankSpill,    // 0 whenever spillage is off
};

// Ties one table row to one control, or to a group of controls for the codecs that spread a value
// over several.
struct ControlRow {
    long id;
    const char* name;  // located by name when set, else by id
    const char* control;
    Codec codec;
};

// In the save's order.
constexpr ControlRow kControls[] = {
    {11, "Simulation Start Date", "DTPickerStr", Codec::Date},
    {12, "Simulation End Date", "DTPickerEnd", Codec::Date},
    {21, "Monte Carlo Simulation", "chkMonte", Codec::Tick},
    {22, "Number of Monte Carlo Trials", "txtMontTrials", Codec::Text},
    {31, "Load Shedding Penalty", "txtLoadSheddingPenalty", Codec::Text},
    {32, nullptr, "txtLoadSheddingPenalty2", Codec::Text},
    {40, "Line Rating Multiplier", "txtLineRatingMultiplier", Codec::Text},
    {41, "N-0 Rating Of Lines", "cmbLineRating0", Codec::Index},
    {42, "N-1 Rating Of Lines", "cmbLineRating1", Codec::Index},
    {45, "N-0 Rating Of Lines (ED)", "cmbLineRating2", Codec::Index},
    {46, "N-1 Rating Of Lines (ED)", "cmbLineRating3", Codec::Index},
    {49, "Screen Contingency Constraints", "ChkContScreen", Codec::Tick},
    {50, "ODF Tolerance", "txtODFtol", Codec::Text},
    {51, "Summer Start", "cmbSummer0", Codec::Summer},
    {52, "Summer End", "cmbSummer2", Codec::Summer},
    {61, "Ramp Constraint", "chkRamp", Codec::Tick},
    {62, "Quick Start Unit Commitment", "chkQuickStartCommitment", Codec::Tick},
    {63, "Ramp Constraint in UC", "chkRampUC", Codec::Tick},
    {65, "Enable Ramping Rate Penalty", "chkRampingRatePenalty", Codec::Tick},
    {71, "CommitAll", "chkCommit", Codec::Tick},
    {410, "Generator Exempt Flag", "ChkExemptFlag", Codec::Tick},
    {411, "Generator Reserve Distribution Flag", "ChkGeneratorReserveDistributionFlag", Codec::Tick},
    {53, "Pumped Storage Option", "cmbPSOption", Codec::IndexPlus1},
    {54, nullptr, "chkEnableSPSinPumpingMode", Codec::Tick},
    {201, "Hour Var Selection Generator", "GeneratorSetting", Codec::Text},
    {202, "Hour Var Selection Bus", "BusSetting", Codec::Text},
    {203, "Hour Var Selection Line", "LineSetting", Codec::Text},
    {204, nullptr, "ConMonLineSetting", Codec::Text},
    {205, nullptr, "ARZSetting", Codec::Text},
    {301, "Look-Ahead Hours", "cmbLookAhead", Codec::LookAhead},
    {401, "Use Loss Model", "cmbLossOption", Codec::LossIndex},
    {403, "Use Distributed Reference Buses", "chkDistrRefBus", Codec::LossTick},
    {404, "Recalculate Loss Matrix", "chkLossMatrix", Codec::LossTick},
    {407, "Remove Losses in Loads", "ChkDeleLs", Codec::LossTick},
    {409, "Update GSF Hourly", "ChkGSFupdate", Codec::LossTick},
    {67, "Enable Hydro Thermal Coordination", "chkHTC", Codec::Tick},
    {430, "Enable Spillage", "chkSpill", Codec::Tick},
    {431, nullptr, "chkBankHydroSpill", Codec::BankSpill},
    {432, nullptr, "ComboHydroDispatchFlag", Codec::Index},
    {501, nullptr, "chkMultiMarketTrans", Codec::Tick},
    {502, nullptr, "txtPenaltyMCA", Codec::TextWhole},
    {611, nullptr, "cmbDCFlowOption", Codec::Index},
    {615, nullptr, "chkPARprevHrAng", Codec::Tick},
    {1021, nullptr, "chkFuelSwitch", Codec::Tick},
    {1101, nullptr, "chkMarkup", Codec::Tick},
    {1106, nullptr, "ChkLook", Codec::Tick},
    {1107, nullptr, "chkSpin30", Codec::Tick},
    {701, nullptr, "cmbUseEmOption", Codec::Index},
    {702, nullptr, "cmbEmissionGroup", Codec::Index},
    {703, nullptr, "txtEmissionMaxIter", Codec::Whole},
    {704, nullptr, "chkMarginalEmission", Codec::Tick},
    {801, nullptr, "chkAS", Codec::ASFlags},
    {802, nullptr, "txtASPenalty0", Codec::Text},
    {803, nullptr, "txtASPenalty1", Codec::Text},
    {804, nullptr, "txtASPenalty2", Codec::Text},
    {805, nullptr, "txtASPenalty3", Codec::Text},
    {806, nullptr, "txtASPenalty4", Codec::Text},
    {807, nullptr, "txtASPenalty5", Codec::Text},
    {1001, nullptr, "chkGSF", Codec::Tick},
    {1011, nullptr, "chkBaseFlow", Codec::Tick},
    {440, nullptr, "chkResetBaseFlow", Codec::Tick},
    {72, nullptr, "chkReadComt", Codec::TickNonZero},
    {77, nullptr, "chkSaveCommitment", Codec::TickNonZero},
    {78, nullptr, "txtReadCmtFile", Codec::Text},
    {75, nullptr, "AutoOutput", Codec::FileList},
    {56, nullptr, "PythonScript", Codec::FileList},
    {76, nullptr, "chkBusLoadDist", Codec::TickNonZero},
    {16, nullptr, "Market", Codec::Market},
    {19, nullptr, "GenDevCombo", Codec::DevStatus},
};

// The position is the list index, so index 1 means 24 hours. The loops and bounds in EncodeControl
// and Load count on three entries.
constexpr long kLookAheadHours[] = {0, 24, 168};

// RowWhere and RowKey must choose the same column, since the key of the one is bound to the ?1 of
// the other.
std::string RowWhere(const ControlRow& c) { return c.name ? "Name = ?1" : "ParameterID = ?1"; }
db::Value RowKey(const ControlRow& c) { return c.name ? db::Value(std::string(c.name)) : db::Value(c.id); }

// With several rows under one name the lowest ParameterID wins. Save picks its row by the same
// order, so a value is read back from the row it was written to.
std::optional<std::string> ReadRow(db::Connection& db, const ControlRow& c) {
    db::Statement st = db.Prepare("SELECT Value FROM SimulationControl WHERE " + RowWhere(c) + " ORDER BY ParameterID LIMIT 1");
    st.Bind(1, RowKey(c));
    if (!st.Step()) return std::nullopt;
    return st.GetText(0);
}

// The value a row the save adds when missing starts with ("" for the rows
// the case's schema always holds).
std::string DefaultValue(const ControlRow& c) {
    // A default matches only when both tables use the same kind of key: name against name, or id
    // against id. Control 204 has no name and its default is not by name, so it gets "111".
    for (const RowDefault& r : kRowDefaults)
        if (c.name ? (r.byName && std::string(r.name) == c.name) : (!r.byName && r.id == c.id)) return r.value;
    return {};
}

// The day list beside a summer month list: cmbSummer0 -> cmbSummer1,
// cmbSummer2 -> cmbSummer3.
std::string SummerDayList(const char* monthList) {
    std::string name(monthList);
    // Raises the last character by one, which works only for names ending in a digit below 9.
    ++name.back();
    return name;
}

// Reads through ParseWholeNumber, so " 2.5 " gives 2; text that is no number gives the fallback
// instead of an error.
long ToLong(const std::string& text, long fallback = 0) {
    const auto v = ParseWholeNumber(text);
    return v ? static_cast<long>(*v) : fallback;
}

// The row value a control's state is saved as. Throws std::runtime_error for
// a whole-number field that holds no number and for no development status.
std::string EncodeControl(const SimulationConfig& cfg, const ControlRow& c) {
    // For FileList, ASFlags and Market, Load stores nothing under the entry's own name; those
    // cases read their member controls instead.
    const std::string v = cfg.Get(c.control);
    switch (c.codec) {
    case Codec::Text: return v;
    case Codec::Date: return StoredDateText(v);
    case Codec::Whole: case Codec::TextWhole: {
        const auto w = ParseWholeNumber(v);
        // The field must not fall back to 0 as the lists do, because a mistyped amount would then
        // be saved as a real one. "99.6" is saved as "100".
        if (!w) throw std::runtime_error("SimulationControl row " + std::to_string(c.id) + ": '" + v +
                                         "' is not a number.");
        return std::to_string(*w);
    }
    case Codec::Tick: case Codec::LossTick: case Codec::TickNonZero: return v == "1" ? "1" : "0";
    // The stored flag depends on a second control, so clearing chkSpill saves 0 here even while
    // this box is still ticked.
    case Codec::BankSpill: return v == "1" && cfg.Ticked("chkSpill") ? "1" : "0";
    // A list without a selection holds -1 and is encoded as "-1"; Validate passes that text on to
    // CheckParameterValue.
    case Codec::Index: case Codec::LossIndex: return std::to_string(ToLong(v));
    // Undoes the subtraction in Load: index 0 is saved as 1, and no selection, -1, as 0.
    case Codec::IndexPlus1: return std::to_string(ToLong(v) + 1);
    case Codec::Summer:
        // Month 6 and day 1 give 6 * 100 + 1 = 601, the same coding as the Summer Start default.
        return std::to_string(ToLong(cfg.Get(c.control)) * 100 + ToLong(cfg.Get(SummerDayList(c.control))));
    case Codec::LookAhead: {
        const long i = ToLong(v, -1);
        // Index 2 saves 168; no selection and any index outside the list save 0.
        return std::to_string(i >= 0 && i < 3 ? kLookAheadHours[i] : 0);
    }
    case Codec::FileList:
        // An unticked box saves "0" and the text beside it is not stored, so it is gone after the
        // next Load.
        return cfg.Ticked(std::string("chk") + c.control) ? cfg.Get(std::string("txt") + c.control) : "0";
    case Codec::ASFlags: {
        std::string s;
        // One character for each box, in box order: ticks on boxes 0 and 2 give "101000".
        for (int i = 0; i < 6; ++i) s += cfg.Ticked("chkAS" + std::to_string(i)) ? '1' : '0';
        return s;
    }
    case Codec::Market: {
        const bool da = cfg.Ticked("chkDayAheadMarketSelection"), rt = cfg.Ticked("chkRealTimeMarketSelection");
        return std::to_string(da && rt ? 3 : rt ? 2 : da ? 1 : 0);
    }
    case Codec::DevStatus: {
        // The fallback of -1 makes an empty or unreadable state count as no selection instead of
        // as the first entry.
        const long i = ToLong(v, -1);
        if (i < 0 || static_cast<std::size_t>(i) >= cfg.devStatuses.size())
            throw std::runtime_error("SimulationControl row 19: no development status is selected.");
        // Saves the identifier, not the list position, as the two differ when the status table has
        // gaps in its identifiers.
        return std::to_string(cfg.devStatuses[static_cast<std::size_t>(i)].first);
    }
    }
    return v;
}

}  // namespace

// Two-digit years turn over at 30: 29 becomes 2029 and 30 becomes 1930, while 100 and above stay
// as given.
int ExpandYear(int year) {
    if (year >= 100) return year;
    return year <= 29 ? 2000 + year : 1900 + year;
}

// Passing each part through a number drops leading zeros: parts 01, 05 and 29 give "1/5/2029". A
// part that is no number turns into 0, and for the year that means 2000.
std::string StoredDateText(const std::string& dateText) {
    std::string m, d, y;
    SplitDate(Trim(dateText), m, d, y);
    return std::to_string(ToLong(m)) + "/" + std::to_string(ToLong(d)) + "/" + std::to_string(ExpandYear(ToLong(y)));
}

// An unknown control reads as empty text, which ToLong turns into 0 and ParseNumber into nullopt.
std::string SimulationConfig::Get(const std::string& control) const {
    auto it = values.find(control);
    return it == values.end() ? std::string() : it->second;
}

// The coded summer date carries no year, so February has 28 days in every case. A month outside 1
// to 12 gets 31.
int SimulationConfig::SummerDays(int month) {
    switch (month) {
    case 2: return 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
    }
}

// Finds the last entry whose identifier is not above the stored one. With identifiers 0, 2 and 3 a
// stored 1 gives index 0 and a stored 7 gives index 2; a value below the first gives -1. This
// relies on devStatuses being in ascending order, as Load reads it.
int SimulationConfig::DevStatusIndex(long stored) const {
    if (devStatuses.empty()) return -1;
    if (stored > devStatuses.back().first) stored = devStatuses.back().first;
    int found = -1;
    for (std::size_t i = 0; i < devStatuses.size(); ++i)
        if (devStatuses[i].first <= stored) found = static_cast<int>(i);
    return found;
}

// Adds the missing default rows and brings old values into range, all in one transaction. Save
// calls this with its own transaction already open, so db::Transaction has to allow nesting.
void CompleteSimulationControl(db::Connection& db) {
    db::Transaction tx(db);
    for (const RowDefault& r : kRowDefaults) {
        const db::Value key = r.byName ? db::Value(std::string(r.name)) : db::Value(r.id);
        // Selects the constant 1 and not the value, so a row whose Value is NULL still counts as
        // present and is left as it is.
        const bool exists = !db.Scalar(std::string("SELECT 1 FROM SimulationControl WHERE ") +
                                           (r.byName ? "Name = ?1" : "ParameterID = ?1"),
                                       {key})
                                 .IsNull();
        if (!exists)
            db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value, Comments) VALUES (?1, ?2, ?3, ?4)",
                       {r.id, std::string(r.name), std::string(r.value),
                        r.comments ? db::Value(std::string(r.comments)) : db::Value::Null()});
    }
    // No entry of kRowDefaults or kControls uses row 57, so nothing here reads it or adds it
    // again.
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 57");
    // These are the five rows with a loss codec in kControls; a row given such a codec belongs in
    // this list too. Text that is no number casts to 0 and so stays unchanged.
    for (long id : {401L, 403L, 404L, 407L, 409L})
        db.Execute("UPDATE SimulationControl SET Value = '1' WHERE ParameterID = ?1 AND CAST(Value AS REAL) > 1", {id});
    tx.Commit();
}

// Replaces the whole state from the database. The empty-table test comes before anything is
// cleared, so this failure leaves the earlier state intact.
void SimulationConfig::Load(db::Connection& db) {
    if (db.Scalar("SELECT count(*) FROM SimulationControl").AsInt64() == 0)
        throw std::runtime_error("Simulation Control Table is empty.");

    devStatuses.clear();
    {
        // The order matters: DevStatusIndex takes the last entry for the highest identifier.
        db::Statement st = db.Prepare("SELECT ID, DevDefinition FROM GenDevStatus ORDER BY ID");
        while (st.Step()) devStatuses.emplace_back(st.GetInt64(0), st.GetText(1));
    }
    // An empty status table falls back to this fixed list, so the combo box has entries and stored
    // identifiers 0 to 4 can still be found.
    if (devStatuses.empty())
        devStatuses = {{0, "0 - Existing"}, {1, "1 - Under Construction"}, {2, "2 - Planned"}, {3, "3 - Future"},
                       {4, "4 - Canceled"}};

    // Clearing first keeps states of an earlier case from showing through where this one stores
    // none.
    values.clear();
    dayAheadDisabled = false;
    for (const ControlRow& c : kControls) {
        std::string raw = ReadRow(db, c).value_or(DefaultValue(c));
        // Repeats in memory what CompleteSimulationControl does in the table, so a case that has
        // not been completed loads the same way. It must run before the decoding, where a 2 would
        // otherwise leave a box unticked.
        if (c.codec == Codec::LossTick || c.codec == Codec::LossIndex)
            if (const auto n = ParseNumber(raw); n && *n > 1) raw = "1";
        // The exact comparisons below use the trimmed text, while text fields keep the raw one
        // with its blanks.
        const std::string t = Trim(raw);
        switch (c.codec) {
        case Codec::Text: case Codec::Date: case Codec::TextWhole: values[c.control] = raw; break;
        case Codec::Whole: values[c.control] = std::to_string(ToLong(raw)); break;
        case Codec::Tick: case Codec::LossTick: case Codec::BankSpill:
            // Compares as a number, so " 1.0 " ticks the box; 0, 2 and text that is no number
            // leave it unticked.
            values[c.control] = ToLong(raw) == 1 ? "1" : "0";
            break;
        // Compares as text, so "0.0" ticks the box although its value is zero.
        case Codec::TickNonZero: values[c.control] = t == "0" ? "0" : "1"; break;
        case Codec::Index: case Codec::LossIndex: values[c.control] = std::to_string(ToLong(raw)); break;
        // A stored 1 selects index 0; a value that is no number gives -1, no selection.
        case Codec::IndexPlus1: values[c.control] = std::to_string(ToLong(raw) - 1); break;
        case Codec::Summer: {
            const long v = ToLong(raw);
            // 930 splits into month 930 / 100 = 9 and day 930 % 100 = 30.
            values[c.control] = std::to_string(v / 100);
            values[SummerDayList(c.control)] = std::to_string(v % 100);
            break;
        }
        case Codec::LookAhead: {
            // Stays -1 when the text equals none of the three entries, so "48" and even "24.0"
            // show no selection, and a later save then writes 0.
            int index = -1;
            for (int i = 0; i < 3; ++i)
                if (t == std::to_string(kLookAheadHours[i])) index = i;
            values[c.control] = std::to_string(index);
            break;
        }
        case Codec::FileList:
            // One row fills two controls, and both are set in either case so that the tick and the
            // text always agree after loading.
            values[std::string("chk") + c.control] = t == "0" ? "0" : "1";
            values[std::string("txt") + c.control] = t == "0" ? "" : raw;
            break;
        case Codec::ASFlags:
            // A value shorter than six characters leaves the remaining boxes unticked: "101" ticks
            // boxes 0 and 2 only.
            for (int i = 0; i < 6; ++i)
                values["chkAS" + std::to_string(i)] = (static_cast<std::size_t>(i) < t.size() && t[i] == '1') ? "1" : "0";
            break;
        case Codec::Market: {
            const long m = ToLong(t);
            values["chkDayAheadMarketSelection"] = (m == 1 || m == 3) ? "1" : "0";
            values["chkRealTimeMarketSelection"] = (m == 2 || m == 3) ? "1" : "0";
            // A case stored as real-time only locks the day-ahead box. Change does not touch this
            // flag, so the lock lasts until the next Load.
            dayAheadDisabled = m == 2;
            break;
        }
        // Turns the stored identifier into a list position, the reverse of EncodeControl.
        case Codec::DevStatus: values[c.control] = std::to_string(DevStatusIndex(ToLong(raw))); break;
        }
    }
    // The SPS box shows its row only under option 4; ramp boxes follow ramp.
    if (Get("cmbPSOption") != "3") values["chkEnableSPSinPumpingMode"] = "0";
    // Has to wait until the loop is done, because the rows of both boxes come after the ramp row
    // in kControls and would overwrite the reset.
    if (!Ticked("chkRamp")) values["chkSpin30"] = values["chkRampUC"] = "0";
}

// Tells whether a control may be used, given the states of the controls it depends on. It changes
// no value, and EncodeControl does not ask it, so the value of a disabled field is still checked
// and saved.
bool SimulationConfig::Enabled(const std::string& c) const {
    if (c == "txtMontTrials" || c == "cmdMonCarSetting") return Ticked("chkMonte");
    if (c == "chkSpin30" || c == "chkRampUC") return Ticked("chkRamp");
    if (c == "txtODFtol") return Ticked("ChkContScreen");
    if (c == "txtPenaltyMCA") return Ticked("chkMultiMarketTrans");
    if (c == "chkDistrRefBus" || c == "CmdDeleteLoss" || c == "chkLossMatrix" || c == "ChkDeleLs" || c == "ChkGSFupdate")
        return Get("cmbLossOption") != "0";
    // Needs both a loss option and the distributed reference box, which is itself enabled only
    // with a loss option.
    if (c == "cmdEditDistrRefBus") return Get("cmbLossOption") != "0" && Ticked("chkDistrRefBus");
    if (c == "chkResetBaseFlow") return Ticked("chkBaseFlow");
    // The prefix is 12 characters long, so what follows is the box number: txtASPenalty3 depends
    // on chkAS3.
    if (c.rfind("txtASPenalty", 0) == 0) return Ticked("chkAS" + c.substr(12));
    // Option 3 opens the emission group only; the iteration limit and the marginal box below need
    // option 2.
    if (c == "cmbEmissionGroup") return Get("cmbUseEmOption") == "2" || Get("cmbUseEmOption") == "3";
    if (c == "txtEmissionMaxIter" || c == "chkMarginalEmission") return Get("cmbUseEmOption") == "2";
    if (c == "cmdReadComt" || c == "txtReadCmtFile") return Ticked("chkReadComt");
    if (c == "cmdAutoOutput" || c == "txtAutoOutput") return Ticked("chkAutoOutput");
    if (c == "cmdPythonScript" || c == "txtPythonScript") return Ticked("chkPythonScript");
    if (c == "chkDayAheadMarketSelection") return !dayAheadDisabled;
    return true;
}

// Stores an edit and then adjusts the controls that hang on it. The adjustments come second so
// that they win over the value just stored.
void SimulationConfig::Change(const std::string& control, const std::string& value) {
    values[control] = value;
    // Ticking the ramp box again does not bring the two dependent boxes back; they have to be
    // ticked anew.
    if (control == "chkRamp" && value != "1") values["chkSpin30"] = values["chkRampUC"] = "0";
    // The new month may be shorter, as when 31 was chosen and June has 30 days, so the day goes
    // back to the first.
    if (control == "cmbSummer0") values["cmbSummer1"] = "1";
    if (control == "cmbSummer2") values["cmbSummer3"] = "1";
    // Whatever value comes in, the box ends up ticked.
    if (control == "chkDayAheadMarketSelection") values[control] = "1";
}

namespace {
constexpr const char* kMultiplier = "txtLineRatingMultiplier";

// A stepped value as the field shows it (15 significant digits, so that
// 0.95 + 0.01 reads 0.96).
std::string SteppedText(double value) {
    char text[32];
    // The test for zero turns a negative zero into a plain one, so the field never reads "-0".
    // Fifteen digits with sign, point and exponent fit well within 32 characters.
    std::snprintf(text, sizeof text, "%.15g", value == 0.0 ? 0.0 : value);
    return text;
}
}  // namespace

// Pulls the multiplier to the nearer limit and returns the message to show: 1.2 becomes "1" and
// 0.5 becomes "0.8". Both limits themselves are allowed. A value in range, or text that is no
// number, is left alone and gives nullopt.
std::optional<std::string> SimulationConfig::ForceLineRatingMultiplier() {
    const auto value = ParseNumber(Get(kMultiplier));
    if (!value || (*value <= 1.0 && *value >= 0.8)) return std::nullopt;
    values[kMultiplier] = *value > 1.0 ? "1" : "0.8";
    return std::string("Line rating multiplier is forced in the range from 1.0 to 0.8.");
}

// Moves the field that belongs to a spin button by one step. Empty or unreadable text counts as 0.
void SimulationConfig::Step(const std::string& stepper, bool up) {
    if (stepper == "UpDown1") {
        const double v = ParseNumber(Get(kMultiplier)).value_or(0.0);
        // Each direction tests only its own limit: up from 0.5 gives 0.51, while down from 0.5
        // gives 0.8.
        values[kMultiplier] = up ? (v >= 1.0 ? "1" : SteppedText(v + 0.01)) : (v <= 0.8 ? "0.8" : SteppedText(v - 0.01));
        return;
    }
    const char* field = stepper == "UpDownLSP1"   ? "txtLoadSheddingPenalty"
                        : stepper == "UpDownLSP2" ? "txtLoadSheddingPenalty2"
                                                  : nullptr;
    // Unknown stepper names are ignored.
    if (field == nullptr) return;
    const double v = ParseNumber(Get(field)).value_or(0.0);
    values[field] = up ? SteppedText(v + 100.0) : (v <= 0.0 ? "0" : SteppedText(v - 100.0));
}

// Puts each path in quotes with a blank between them, so paths may contain blanks. Validate takes
// the text apart again at the quotes.
std::string SimulationConfig::AutoOutputText(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) text += (text.empty() ? "\"" : " \"") + file + "\"";
    return text;
}

// A single file gives its bare name with no line break; with several, each name ends in one, the
// last included.
std::string SimulationConfig::PythonScriptText(const std::vector<std::string>& files) {
    if (files.size() == 1) return GetFileName(files.front());
    std::string text;
    for (const std::string& file : files) text += GetFileName(file) + "\n";
    return text;
}

// Day-ahead is tested first, so it names the run when both markets are ticked.
std::string SimulationConfig::Caption() const {
    if (Ticked("chkDayAheadMarketSelection")) return "Simulation Control - Running Day-Ahead Market Simulation...";
    if (Ticked("chkRealTimeMarketSelection")) return "Simulation Control - Running Real-Time Market Simulation...";
    return "Simulation Configuration";
}

// Runs the checks in a fixed order and returns the first that fails, or nullopt when the state may
// be saved. The form's own rules come first and the check of every encoded value last. Nothing is
// changed.
std::optional<ConfigError> SimulationConfig::Validate(const std::string& caseFolder) const {
    namespace fs = std::filesystem;
    // The field must hold a number even with Monte Carlo off, as its row is saved either way; the
    // minimum of 1 further down applies only when the box is ticked.
    const auto trials = ParseNumber(Get("txtMontTrials"));
    if (!trials)
        return ConfigError{"Number of Monte Carlo trials must be a positive integer!", MsgIcon::Information,
                           "txtMontTrials"};
    const OleDateTime start = ParseDateText(Get("DTPickerStr")), end = ParseDateText(Get("DTPickerEnd"));
    // Equal dates pass, for a run of one day. A date that cannot be read gets the same message as
    // a reversed pair.
    if (!start.IsValid() || !end.IsValid() || start.Value() > end.Value())
        return ConfigError{"Simulation end date cannot be earlier than simulation start date!", MsgIcon::None,
                           "DTPickerEnd"};
    // Month * 100 + day sorts like the calendar, so 601 against 930 compares correctly as plain
    // numbers. A summer that runs across the new year is refused.
    const long summerStart = ToLong(Get("cmbSummer0")) * 100 + ToLong(Get("cmbSummer1"));
    const long summerEnd = ToLong(Get("cmbSummer2")) * 100 + ToLong(Get("cmbSummer3"));
    if (summerEnd < summerStart) return ConfigError{"Summer end date cannot be earlier than summer start date!", {}, {}};
    // The count is rounded before the test, so 0.5 becomes 0 and is refused.
    if (Ticked("chkMonte") && ParseWholeNumber(Get("txtMontTrials")).value_or(0) < 1)
        return ConfigError{"The trials of Monte Carlo simulation must be >= 1!", {}, {}};
    if (Get("cmbUseEmOption") == "2" && Ticked("chkMonte"))
        return ConfigError{"Monte Carlo simulation and Emission cannot be both selected!", {}, {}};
    // Checked whether or not chkMultiMarketTrans is ticked, since the row is always saved.
    const auto penalty = ParseNumber(Get("txtPenaltyMCA"));
    if (!penalty) return ConfigError{"Penalty factor for Mulit-Market Transaction must be numeric!", {}, {}};
    if (*penalty < 0) return ConfigError{"Penalty factor for Mulit-Market Transaction must be non-negative!", {}, {}};
    if (Ticked("chkReadComt") && Ticked("chkSaveCommitment"))
        return ConfigError{"Save and read commitment cannot be chosen at the same time.", MsgIcon::Critical,
                           "chkReadComt"};
    if (Ticked("chkReadComt")) {
        const std::string name = Get("txtReadCmtFile");
        if (name.empty() || !fs::is_regular_file(caseFolder + "/" + name))
            return ConfigError{"The file '" + name +
                                   "' saving unit commitment status is not existing in present case folder.\r\n"
                                   "Please specify the commitment file.",
                               MsgIcon::Critical, "cmdReadComt"};
    }
    // Text with a slash is read as a list of quoted full paths, other text as one file name in the
    // case folder. Empty text takes the second way and is refused, because the folder itself is
    // not a regular file.
    if (Ticked("chkAutoOutput")) {
        const std::string text = Get("txtAutoOutput");
        if (text.find('/') != std::string::npos) {
            std::size_t pos = 0;
            // After a closing quote at the very end pos equals the size; substr still accepts that
            // and gives an empty piece.
            while (pos <= text.size()) {
                const auto q = text.find('"', pos);
                const std::string piece = Trim(text.substr(pos, q == std::string::npos ? std::string::npos : q - pos));
                // Cutting at each quote also yields the blanks between two paths; they trim to
                // nothing and are skipped.
                if (!piece.empty() && !fs::is_regular_file(piece))
                    return ConfigError{"The file for post-processing does not exist in present case folder.\r\n"
                                       "Please specify the file.",
                                       MsgIcon::Critical, "cmdAutoOutput"};
                if (q == std::string::npos) break;
                pos = q + 1;
            }
        } else if (!fs::is_regular_file(caseFolder + "/" + text)) {
            return ConfigError{"The file '" + text + "' for post-processing does not exist in present case folder.\r\n"
                                                      "Please specify the file.",
                               MsgIcon::Critical, "cmdAutoOutput"};
        }
    }
    // Every value as it would be saved against what its parameter allows, so
    // that nothing the engine would refuse or misread is saved (a typed text,
    // a list left without a selection).
    for (const ControlRow& c : kControls) {
        std::string value;
        try {
            // Uses the same encoding as Save, so what is checked is exactly the text that would be
            // written; an encoding error turns into a refusal for that control.
            value = EncodeControl(*this, c);
        } catch (const std::exception& e) {
            return ConfigError{e.what(), MsgIcon::Exclamation, c.control};
        }
        if (const auto refusal = CheckParameterValue(c.id, value))
            return ConfigError{*refusal, MsgIcon::Exclamation, c.control};
    }
    return std::nullopt;
}

// Counts the objects that CheckBinaryFileSizes multiplies up. Generators count only when in
// service, on a bus whose type is not 4 and in a region that is not external; the inner joins also
// drop those without a bus, area or region.
SizeCounts SimulationConfig::ReadSizeCounts(db::Connection& db) const {
    SizeCounts n;
    // Counts are kept as double so that the later products cannot overflow an integer.
    auto count = [&](const char* sql) { return static_cast<double>(db.Scalar(sql).AsInt64()); };
    n.monitoredEmissions = count("SELECT count(*) FROM EmissionType WHERE Monitor <> 0");
    n.generators = count(
        "SELECT count(*) FROM Region INNER JOIN LoadArea ON Region.RegionID = LoadArea.RegionID "
        "INNER JOIN Bus ON LoadArea.LoadAreaID = Bus.LoadAreaID INNER JOIN Generator ON Bus.BusID = Generator.BusID "
        "WHERE Bus.Type <> 4 AND Region.ExternalSys = 0 AND Generator.ServiceStatus <> 0");
    n.buses = count("SELECT count(*) FROM Bus WHERE Bus.Type <> 4 AND Bus.ClearingPriceMonitored <> 0");
    n.areas = count(
        "SELECT count(*) FROM Region INNER JOIN LoadArea ON Region.RegionID = LoadArea.RegionID "
        "WHERE Region.ExternalSys = 0");
    return n;
}

// Estimates the size of each binary file from object count, selected variables and trials, and
// returns the names of those above the limit, or empty text when none is. The names follow each
// other without a separator.
std::string SimulationConfig::CheckBinaryFileSizes(const SizeCounts& n) const {
    // Counts the ones at positions from to to, numbered from 1 and both included, stopping at the
    // end of a shorter text. The default "1111101111111111" gives 15 for positions 1 to 21 and 0
    // for 22 to 23.
    auto flags = [](const std::string& s, int from, int to) {
        double k = 0;
        for (int i = from; i <= to && static_cast<std::size_t>(i) <= s.size(); ++i) k += s[i - 1] == '1';
        return k;
    };
    const double t = Ticked("chkMonte") ? static_cast<double>(ParseWholeNumber(Get("txtMontTrials")).value_or(1)) : 1;
    // Multiplies only the emission variables; with the option at 0 they count once each.
    const double e = ToLong(Get("cmbUseEmOption")) > 0 ? n.monitoredEmissions : 1;
    double s = 0;
    for (int i = 0; i < 5; ++i) s += Ticked("chkAS" + std::to_string(i));
    // Without a ticked box the factor stays 1, so selected variables of that group still count.
    if (s == 0) s = 1;
    constexpr double kLimit = 1073741824.0;
    std::string list;
    const std::string g = Get("GeneratorSetting"), b = Get("BusSetting"), a = Get("ARZSetting");
    // With 20000 generators, 15 flags among the first 21, none beyond and 1000 trials, this is
    // 20000 * 15 * 1000 * 4 = 1.2e9, above the limit of 1073741824, so the file is listed.
    if (n.generators * (flags(g, 1, 21) + e * flags(g, 22, 23) + s * flags(g, 24, 26)) * t * 4 > kLimit)
        list += "' Generator '";
    if (n.buses * flags(b, 1, 8) * t * 4 > kLimit) list += "' Bus '";
    if (n.areas * (flags(a, 1, 23) + e * flags(a, 24, 25) + s * flags(a, 26, 28)) * t * 4 > kLimit) list += "' Area '";
    return list;
}

// The save finds these rows by their names, the others by the key the
// loading uses.
const char* SaveName(const ControlRow& c) {
    // Only row 431 is really looked up differently from loading, which finds it by its id; the
    // other three names repeat those in kControls.
    switch (c.id) {
    case 301: return "Look-Ahead Hours";
    case 67: return "Enable Hydro Thermal Coordination";
    case 430: return "Enable Spillage";
    case 431: return "Bank Hydro Spillage";
    default: return c.name;
    }
}

// Writes every control back in the order of kControls, inside one transaction that commits only
// after the last row. It does not call Validate; the caller has to do so first, as only the errors
// EncodeControl throws on are caught here.
void SimulationConfig::Save(db::Connection& db) const {
    db::Transaction tx(db);
    // Comes before the updates, because they change existing rows only and throw when one is
    // missing.
    CompleteSimulationControl(db);
    // The method is const but records two results in the object, so it must not be called on an
    // object that was itself declared const.
    auto* self = const_cast<SimulationConfig*>(this);
    for (const ControlRow& c : kControls) {
        // Row 17 has no control of its own; its stored value is picked up here and not changed by
        // the loop.
        if (c.id == 19) self->savedRtStatus = static_cast<int>(ToLong(Trim(db.Scalar(
                            "SELECT Value FROM SimulationControl WHERE ParameterID = 17").AsText())));
        const std::string value = EncodeControl(*this, c);
        const char* name = SaveName(c);
        // The inner query narrows the update to one row, so further rows under the same name keep
        // their values.
        const int changed = db.Execute("UPDATE SimulationControl SET Value = ?2 WHERE rowid = (SELECT rowid FROM "
                                       "SimulationControl WHERE " +
                                           std::string(name ? "Name = ?1" : "ParameterID = ?1") +
                                           " ORDER BY ParameterID LIMIT 1)",
                                       {name ? db::Value(std::string(name)) : db::Value(c.id), value});
        // The update counts a matched row even when its value stays the same, so 0 means that no
        // such row exists.
        if (changed == 0)
            throw std::runtime_error("SimulationControl row " + std::to_string(c.id) +
                                     (name ? std::string(" \"") + name + "\"" : std::string()) + " not found.");
        if (c.codec == Codec::Market) self->savedMarketType = static_cast<int>(ToLong(value));
    }
    tx.Commit();
}

// Writes today's date to the case in the system database and then in the project database. The two
// updates share no transaction, so the first stands even if the second fails.
void StampLastSimulation(db::Connection& systemConnection, long caseId, const std::string& projectDatabase,
                         const std::string& caseName, const std::function<void()>& systemStamped) {
    // Taken once so that both databases get the same date even around midnight.
    const db::Value today = Today();
    systemConnection.Execute("UPDATE Cases SET DateOfLastSimulation = ?1, DateOfLastAccess = ?1 WHERE CaseID = ?2",
                             {today, caseId});
    // Runs after the first update and before the project database is opened, so it is called even
    // when that opening then fails. An empty function is allowed.
    if (systemStamped) systemStamped();
    db::Connection project(projectDatabase, db::OpenMode::ReadWrite);
    // The project database is searched by case name, while the system database above uses the case
    // number.
    project.Execute("UPDATE Cases SET DateOfLastSimulation = ?1, DateOfLastAccess = ?1 WHERE CaseName = ?2",
                    {today, caseName});
}

}  // namespace tq::app
