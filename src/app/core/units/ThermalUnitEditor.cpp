/*
 * Edits a thermal generator whose data is spread over the Generator, FuelSwitch, IOCurve,
 * BidCurve, FuelAssignment and GenStartupCost tables. Load opens a transaction level, fills f and
 * the pick lists and registers stored values in m_kept; the form then changes f directly or
 * through the template, bid and block methods. Ok validates, writes the rows inside that same
 * level and commits it, while Cancel, a failed Load and the destructor end it without keeping the
 * changes. Block numbers index the arrays directly: slot 1 stands for the minimum capacity, slots
 * 2 to 7 for the increments. Blocks above f.numBlock are inactive and reset by ApplyBlockStates.
 */
#include "app/core/units/ThermalUnitEditor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/PublicText.h"
#include "app/core/units/UnitFieldText.h"
#include "app/core/units/UnitTypes.h"
#include "app/prompt/Prompt.h"
#include "common/NumberText.h"
#include "common/TextCase.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

using tq::db::Recordset;
using tq::db::Value;

using unitfields::IsNumber;
using unitfields::Number;
using unitfields::NumberValue;
using unitfields::Shown;
using unitfields::Trim;

// The first `max` characters; an empty text (also one left empty as loaded
// from a Null) stored as "NA".
std::string Capped(const std::string& text, std::size_t max) {
    const std::string t = FirstChars(text, max);
    return t.empty() ? "NA" : t;
}

// Builds the name of a numbered column: Col("IncCap", 3) gives "IncCap3".
std::string Col(const char* stem, int i) { return stem + std::to_string(i); }

const char* kGenerator = "Error in database table Generator";
// This text and the FuelAssignment one serve twice: LoadUnit shows them directly, and WriteRows
// throws them for Save to show.
const char* kIOCurve = "Error in database table IOCurve";
const char* kFuelAssignment = "Error in database table FuelAssignment";

}  // namespace

const std::vector<std::string>& DispatchPatterns() {
    static const std::vector<std::string> p = {"Base Load", "Intermediate Load", "Peaking Load"};
    return p;
}

// Each text opens with its stored value, which is one more than its position. LoadUnit clamps
// ReserveTypeProvided to the same range, 1 to 3.
const std::vector<std::string>& ReserveTypes() {
    static const std::vector<std::string> r = {"1 - Only provides Spin Reserve", "2 - Only provides Non-Spin Reserve",
                                               "3 - Provides both Spin and Non-Spin Reserve"};
    return r;
}

// Help text for the user. With Cc = 100, F = 2 and Cf = 50, a unit restarted at t = 0 costs 50,
// and one cooled for very long approaches 250.
std::string StartupCostFormula() {
    return "Start-up Cost = Cc * [1 - exp(-t/alpha)] * F + Cf\r\n\r\nwhere,\r\nCc = cold-start cost (MMBtu)\r\n"
           "F  = fuel cost\r\nCf = fixed cost ($)\r\nalpha = thermal time constant\r\nt  = time the unit was cooled";
}

ThermalUnitEditor::ThermalUnitEditor(AppContext& context, Prompt& prompt) : m_context(context), m_prompt(prompt) {}

// Ends an edit that was dropped without Ok or Cancel. Ok sets m_level to 0 after its commit, so a
// saved edit is not undone here. An exception must not leave a destructor, as that would terminate
// the program.
ThermalUnitEditor::~ThermalUnitEditor() {
    try {
        unitfields::EndEditLevel(m_context.CaseConnection, m_level, false);
    } catch (...) {
        // The connection is gone; nothing to undo.
    }
}

namespace {

// The query gives the identifier first and the text second. Its row order becomes the list order
// that the indexes in f refer to.
std::vector<std::pair<long long, std::string>> ThermalListPairs(tq::db::Connection& db, const char* sql) {
    std::vector<std::pair<long long, std::string>> out;
    Recordset rs;
    rs.Open(db, sql);
    for (; !rs.IsEOF(); rs.MoveNext()) out.emplace_back(rs.GetLong(0), rs.GetText(1));
    return out;
}

}  // namespace

// Replacing the list can shift positions, so f.fuel has to be found again afterwards, as
// RefreshFuels does.
void ThermalUnitEditor::LoadFuels() {
    lists.fuels = ThermalListPairs(m_context.CaseConnection, "SELECT FuelID, FuelName FROM Fuel ORDER BY rowid");
}

void ThermalUnitEditor::LoadAreas() {
    lists.areas =
        ThermalListPairs(m_context.CaseConnection, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaName");
}

void ThermalUnitEditor::LoadLists() {
    tq::db::Connection& db = m_context.CaseConnection;
    const auto pairs = [&](const char* sql) { return ThermalListPairs(db, sql); };
    LoadAreas();
    lists.devStatus = pairs("SELECT ID, DevDefinition FROM GenDevStatus ORDER BY ID");
    LoadFuels();
    // Copied at load only. RefreshFuels rereads lists.fuels alone, so this list keeps its entries
    // and f.fuel2 its place among them.
    lists.fuels2 = lists.fuels;
    // Startup fuels are kept by name without their identifiers; WriteRows finds the identifier
    // again from the name.
    lists.startupFuels.clear();
    for (const auto& [id, name] : pairs("SELECT FuelID, FuelName FROM Fuel ORDER BY FuelName"))
        lists.startupFuels.push_back(name);
    lists.templates.clear();
    // Only the template identifiers are kept. NumBlock is selected because the pair reader expects
    // a second column.
    for (const auto& [id, name] : pairs("SELECT IOCurveTemplateID, NumBlock FROM IOTemplate ORDER BY IOCurveTemplateID"))
        lists.templates.push_back(id);
}

// Selects the fuel stored when the unit was loaded, so a choice made in the form since then is
// replaced. If that fuel has gone from the table, the index stays -1 and WriteRows leaves FuelID
// unchanged.
void ThermalUnitEditor::RefreshFuels() {
    LoadFuels();
    f.fuel = -1;
    for (std::size_t i = 0; i < lists.fuels.size(); ++i)
        if (lists.fuels[i].first == m_storedFuel) f.fuel = static_cast<int>(i);
}

// Works like RefreshFuels, with the area stored at load. The list is sorted by name, so a renamed
// area may move, and matching on the identifier still finds it.
void ThermalUnitEditor::RefreshAreas() {
    LoadAreas();
    f.area = -1;
    for (std::size_t i = 0; i < lists.areas.size(); ++i)
        if (lists.areas[i].first == m_storedArea) f.area = static_cast<int>(i);
}

// Returns a copy, so the result stays usable after the fuel list is reloaded.
std::optional<std::pair<long long, std::string>> ThermalUnitEditor::ShownFuel() const {
    if (f.fuel < 0 || f.fuel >= static_cast<int>(lists.fuels.size())) return std::nullopt;
    return lists.fuels[static_cast<std::size_t>(f.fuel)];
}

// The group is queried at the moment of the call, as the fuel list holds only identifiers and
// names. Without a chosen fuel the result is empty.
std::vector<std::pair<std::string, std::string>> ThermalUnitEditor::FuelCostMembers() const {
    const auto fuel = ShownFuel();
    if (!fuel) return {};
    const std::string group =
        m_context.CaseConnection.Scalar("SELECT FuelGroupID FROM Fuel WHERE FuelID = ?1", {fuel->first}).AsText();
    return {{"activeFuelID", std::to_string(fuel->first)},
            {"activeFuelName", fuel->second},
            {"activeFuelGroupID", group},
            {"newOrEdit", "0"}};
}

// Each refusal in LoadUnit passes through here, so the level it opened is ended in one place. An
// exception skips this step and leaves the level to the destructor.
bool ThermalUnitEditor::Load() {
    if (LoadUnit()) return true;
    unitfields::EndEditLevel(m_context.CaseConnection, m_level, false);
    return false;
}

// The steps depend on one another: the general row gives the stored identifiers, the lists turn
// them into indexes, and the block count must be known before blocks are reset. It returns false
// after a message when the Generator, IOCurve or FuelAssignment data is missing; BidCurve and
// GenStartupCost rows may be absent.
bool ThermalUnitEditor::LoadUnit() {
    tq::db::Connection& db = m_context.CaseConnection;
    m_key = m_context.CurrentGenerator[0].AsInt64();
    m_kept.Clear();
    // Rows the editor finds missing are added inside the edit's level, so
    // that Cancel takes them away again.
    if (m_level == 0) m_level = db.BeginTrans();
    // A number field from column `column` of `table`, read from rs.
    const auto keep = [&](std::string& field, const Recordset& rs, const char* table, const std::string& column,
                          const char* nullText = "") {
        // The shown text and the raw value are registered together, so an untouched field can
        // write back what was stored rather than its formatted text. nullText is what the box
        // shows for a Null.
        const Value stored = rs.GetValue(column);
        field = unitfields::ShownColumn(stored, table, column, nullText);
        m_kept.Keep(&field, stored);
    };
    // A Null shows as an empty text, but it is registered as Null, so the difference is not lost.
    const auto keepText = [&](std::string& field, const Value& stored) {
        field = stored.IsNull() ? std::string() : stored.AsText();
        m_kept.Keep(&field, stored);
    };
    Recordset g;
    // The inner join needs a FuelSwitch row as well. A generator without one gives no result and
    // is reported with the Generator message.
    g.Open(db,
           "SELECT Generator.*, FuelSwitch.SecondaryFuel, FuelSwitch.FSWEnabled, FuelSwitch.CAP_Multiplier, "
           "FuelSwitch.HR_Multiplier, FuelSwitch.FSW_TOL FROM Generator INNER JOIN FuelSwitch ON "
           "Generator.GeneratorKey = FuelSwitch.GeneratorKey WHERE Generator.GeneratorKey = ?1",
           {m_key});
    if (g.IsEOF()) {
        m_prompt.MessageBox(kGenerator);
        return false;
    }
    keepText(f.name, g.GetValue("GeneratorName"));
    // GenCapacityDeration and Temporal_Data refer to the unit by name, so WriteRows needs the old
    // name to find their rows after a rename.
    m_loadedName = f.name;
    keepText(f.subType, g.GetValue("SubType"));
    keepText(f.longId, g.GetValue("LongID"));
    keepText(f.longName, g.GetValue("LongName"));
    keepText(f.unitId, g.GetValue("GeneratorID"));
    keep(f.initialDispatch, g, "Generator", "InitialDispatch");
    keep(f.mdt, g, "Generator", "MinimumDownTime");
    keep(f.mut, g, "Generator", "MinimumUpTime");
    keep(f.forcedOutageRate, g, "Generator", "FOR");
    keep(f.outageDuration, g, "Generator", "OutageDuration");
    f.commission = g.GetDate("CommissionDate");
    f.retirement = g.GetDate("RetirementDate");
    m_kept.Keep(&f.commission, g.GetValue("CommissionDate"));
    m_kept.Keep(&f.retirement, g.GetValue("RetirementDate"));
    // Any nonzero value counts as true, which covers the -1 of a Yes/No column; Null reads as
    // false.
    const auto flag = [&](bool& field, const Value& stored) {
        field = !stored.IsNull() && stored.AsInt64() != 0;
        m_kept.Keep(&field, stored);
    };
    flag(f.inService, g.GetValue("ServiceStatus"));
    flag(f.mustRun, g.GetValue("MustRun"));
    flag(f.saveToBinary, g.GetValue("SaveToBinary"));
    flag(f.cogen, g.GetValue("Cogen"));
    keep(f.bus, g, "Generator", "BusID", "0");
    // The maximum as stored at load. ApplyTemplate scales the template's capacities by it.
    m_storedMaxCap = g.GetDouble("PSSEMaxCap");
    m_storedFuel = g.GetLong("FuelID");
    m_storedFuel2 = g.GetLong("SecondaryFuel");
    m_storedArea = g.GetLong("LoadAreaID");
    const long long devStatus = g.GetLong("DevStatus");

    // The stored identifiers above must be read before this point, because the two refresh calls
    // turn them into list positions.
    LoadLists();
    RefreshAreas();
    RefreshFuels();
    f.fuel2 = -1;
    for (std::size_t i = 0; i < lists.fuels2.size(); ++i)
        if (lists.fuels2[i].first == m_storedFuel2) f.fuel2 = static_cast<int>(i);
    f.devStatus = -1;
    for (std::size_t i = 0; i < lists.devStatus.size(); ++i)
        if (lists.devStatus[i].first == devStatus) f.devStatus = static_cast<int>(i);

    Recordset io;
    io.Open(db, "SELECT * FROM IOCurve WHERE GeneratorKey = ?1 ORDER BY rowid", {m_key});
    if (io.IsEOF()) {
        m_prompt.MessageBox(kIOCurve);
        return false;
    }
    f.commitType = io.IsNull("CommitmentType") ? 0 : io.GetInt("CommitmentType");
    // 0 means that no type is chosen. A stored 5 shows as 0, while the line below still registers
    // the 5.
    if (f.commitType < 1 || f.commitType > 3) f.commitType = 0;
    m_kept.Keep(&f.commitType, io.GetValue("CommitmentType"));
    keep(f.estimatedCF, io, "IOCurve", "Estimated CF");
    keep(f.rampRate, io, "IOCurve", "RampRate");
    keep(f.rampDownRate, io, "IOCurve", "RampDownRate");
    keep(f.stcap, io, "IOCurve", "STCAP");
    keep(f.spinMW, io, "IOCurve", "SpinMW");
    keep(f.summer, io, "IOCurve", "SummerCapMultiplier");
    flag(f.quickStart, io.GetValue("QuickStart"));
    // The count bounds loops over arrays whose last block is 7, so it is forced into range: Null
    // and 0 give 1, and 9 gives 7.
    f.numBlock = std::clamp(io.IsNull("NumBlock") ? 1 : io.GetInt("NumBlock"), 1, 7);
    m_kept.Keep(&f.numBlock, io.GetValue("NumBlock"));
    keep(f.minCap, io, "IOCurve", "MinCap", "0");
    keep(f.minFuel, io, "IOCurve", "MinInput", "0");
    // Numbered columns start at 2, because the first block is described by MinCap and MinInput.
    for (int i = 2; i <= 7; ++i) {
        keep(f.incCap[static_cast<std::size_t>(i)], io, "IOCurve", Col("IncCap", i), "0");
        keep(f.heatRate[static_cast<std::size_t>(i)], io, "IOCurve", Col("IncHR", i), "0");
    }
    flag(f.useBid, io.GetValue("UseBid"));
    f.reserveType = std::clamp(io.IsNull("ReserveTypeProvided") ? 3 : io.GetInt("ReserveTypeProvided"), 1, 3);
    m_kept.Keep(&f.reserveType, io.GetValue("ReserveTypeProvided"));
    // A template choice is not restored from the curve; each load starts without one.
    f.useTemplate = false;
    f.templateId = 0;

    Recordset bid;
    bid.Open(db, "SELECT * FROM BidCurve WHERE GeneratorKey = ?1 ORDER BY rowid", {m_key});
    // A missing bid curve is no error. The form starts from these defaults with bidding switched
    // off, even if IOCurve has UseBid set, and WriteRows adds the row when the unit is saved.
    if (bid.IsEOF()) {
        f.minInputBid = "0";
        for (int i = 2; i <= 7; ++i) f.baseBid[static_cast<std::size_t>(i)] = "0";
        f.mutBid = f.mdtBid = "1";
        f.startCostBid = "0";
        f.useBid = false;
    } else {
        keep(f.minInputBid, bid, "BidCurve", "MinInputBid", "0");
        for (int i = 2; i <= 7; ++i) keep(f.baseBid[static_cast<std::size_t>(i)], bid, "BidCurve", Col("Bid", i), "0");
        keep(f.mutBid, bid, "BidCurve", "MUTBid", "1");
        keep(f.mdtBid, bid, "BidCurve", "MDTBid", "1");
        keep(f.startCostBid, bid, "BidCurve", "StartupCostBid", "0");
    }
    // Copied before ApplyBlockStates puts "0" into the blocks above the count, so that
    // ShowLoadedCapacity can still sum them. Slot 1 is filled separately, since the loop above
    // loads only blocks 2 to 7.
    m_loadedBlocks = f.incCap;
    m_loadedBlocks[1] = f.minCap;
    UpdateAccrued();
    ApplyBlockStates();
    ShowLoadedCapacity();
    f.blockCap = m_loadedBlocks;

    flag(f.fuelSwitch, g.GetValue("FSWEnabled"));
    keep(f.fswCap, g, "FuelSwitch", "CAP_Multiplier");
    keep(f.fswHR, g, "FuelSwitch", "HR_Multiplier");
    keep(f.fswTol, g, "FuelSwitch", "FSW_TOL");

    m_schedules = std::make_unique<MonthlySchedules>(db, m_prompt, m_key, ThermalScheduleTypes());
    m_schedules->Select(0);
    // Validate calls through m_windows, so saving depends on a Load that has passed this line.
    m_windows = std::make_unique<MaintenanceWindows>(db, m_prompt, m_key);

    Recordset fa;
    fa.Open(db, "SELECT * FROM FuelAssignment WHERE GeneratorKey = ?1 ORDER BY rowid", {m_key});
    if (fa.IsEOF()) {
        m_prompt.MessageBox(kFuelAssignment);
        return false;
    }
    // Slot 1 of the shares belongs to the minimum capacity, which has its own pair of columns.
    keep(f.primShare[1], fa, "FuelAssignment", "PctPrim_MinCap", "0");
    keep(f.secdShare[1], fa, "FuelAssignment", "PctSecd_MinCap", "0");
    for (int i = 2; i <= 7; ++i) {
        keep(f.primShare[static_cast<std::size_t>(i)], fa, "FuelAssignment", Col("PctPrim_IncCap", i), "0");
        keep(f.secdShare[static_cast<std::size_t>(i)], fa, "FuelAssignment", Col("PctSecd_IncCap", i), "0");
    }
    // Run a second time because the shares of all blocks have just been loaded over the earlier
    // reset; those above the count go back to 100 and 0.
    ApplyBlockStates();

    Recordset su;
    su.Open(db, "SELECT * FROM GenStartupCost WHERE GeneratorKey = ?1 ORDER BY rowid", {m_key});
    if (su.IsEOF()) {
        // A unit without this row gets one from its general data: the fixed cost from
        // Generator.StartupCost, the fuel from its FuelID, no cold-start cost, and an alpha of
        // 1.0, which is a divisor in the start-up formula. The insert belongs to the edit's level.
        // The query is then opened again so that the fields below read the new row.
        db.Execute("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha) "
                   "VALUES (?1, ?2, 0, ?3, 1.0)",
                   {m_key, g.GetValue("StartupCost"), g.GetValue("FuelID")});
        su.Open(db, "SELECT * FROM GenStartupCost WHERE GeneratorKey = ?1 ORDER BY rowid", {m_key});
    }
    keep(f.coldStartCost, su, "GenStartupCost", "ColdStartCost", "0");
    keep(f.startupFixed, su, "GenStartupCost", "StartupCostFixed", "0");
    keep(f.alpha, su, "GenStartupCost", "Alpha", "0");
    // The first fuel by name stands in until the stored identifier is found to have a name; a Null
    // or unknown identifier leaves it selected.
    f.startupFuel = lists.startupFuels.empty() ? "" : lists.startupFuels.front();
    const Value startupName =
        db.Scalar("SELECT FuelName FROM Fuel WHERE FuelID = ?1", {su.GetValue("StartupFuelID")});
    if (!startupName.IsNull()) f.startupFuel = startupName.AsText();

    // Sealing follows the last change that loading itself makes to f, the block resets included.
    m_kept.Seal();
    return true;
}

// With a count of 4, blocks 5, 6 and 7 are reset. The old texts are overwritten, so raising the
// count again shows the reset values and not the earlier input.
void ThermalUnitEditor::ApplyBlockStates() {
    for (int i = f.numBlock + 1; i <= 7; ++i) {
        // The minimum block must never be reset; a count of 0 would make the loop start at it.
        if (i < 2) continue;
        const auto k = static_cast<std::size_t>(i);
        f.incCap[k] = f.heatRate[k] = f.baseBid[k] = f.blockCap[k] = f.accrued[k] = "0";
        f.primShare[k] = "100";
        f.secdShare[k] = "0";
    }
}

// A request for 0 blocks gives 1 and one for 9 gives 7. The accrued texts of active blocks are not
// recomputed here; UpdateAccrued does that.
void ThermalUnitEditor::SetBlockCount(int n) {
    f.numBlock = std::clamp(n, 1, 7);
    ApplyBlockStates();
}

// Slot i holds the minimum capacity plus blocks 2 to i; slots 0 and 1 stay empty. The first text
// that is not a number ends the sum, because later totals would depend on it. A minimum of 50 with
// blocks "20", "30" and "x" gives 70 in slot 2, 100 in slot 3 and nothing from slot 4 on.
std::array<std::optional<double>, 8> ThermalUnitEditor::AccruedCapacities() const {
    std::array<std::optional<double>, 8> out{};
    if (!IsNumber(f.minCap)) return out;
    // Summed in single precision, as the boxes hold singles.
    float sum = static_cast<float>(Number(f.minCap));
    for (int i = 2; i <= 7; ++i) {
        const std::string& c = f.incCap[static_cast<std::size_t>(i)];
        if (!IsNumber(c)) break;
        sum += static_cast<float>(Number(c));
        out[static_cast<std::size_t>(i)] = sum;
    }
    return out;
}

// A total that could not be formed shows as an empty box, which keeps it apart from a real 0.
void ThermalUnitEditor::UpdateAccrued() {
    const auto acc = AccruedCapacities();
    for (int i = 2; i <= 7; ++i) {
        const auto k = static_cast<std::size_t>(i);
        f.accrued[k] = acc[k] ? SingleText(static_cast<float>(*acc[k])) : std::string();
    }
}

void ThermalUnitEditor::ShowLoadedCapacity() {
    // The stored blocks as the load shows them, the blocks above the count too.
    double total = Number(m_loadedBlocks[1]);
    // Summed from m_loadedBlocks, since f.incCap already holds "0" above the count. With a count
    // of 2 and stored capacities 50, 20 and 30, the box shows 100 and not 70.
    for (int i = 2; i <= 7; ++i) total += Number(m_loadedBlocks[static_cast<std::size_t>(i)]);
    f.capacity = SingleText(total);
}

// Returns the number of blocks taken over, or 0 with f unchanged when the template does not exist.
// Capacities in a template are multipliers of the unit's maximum: 0.4 with a maximum of 250 gives
// 100. The fuel input and the heat rates are copied without scaling.
int ThermalUnitEditor::ApplyTemplate(long long id) {
    Recordset t;
    t.Open(m_context.CaseConnection, "SELECT * FROM IOTemplate WHERE IOCurveTemplateID = ?1 ORDER BY rowid", {id});
    if (t.IsEOF()) return 0;
    // The loaded maximum is used, not the current boxes, so trying several templates in turn does
    // not multiply one scaling by another.
    const float cap = static_cast<float>(m_storedMaxCap);
    const int n = std::clamp(t.GetInt("NumBlock"), 1, 7);
    f.minCap = SingleText(static_cast<float>(t.GetDouble("MinCap")) * cap);
    f.minFuel = unitfields::ShownColumn(t.GetValue("MinInput"), "IOTemplate", "MinInput", "0");
    for (int i = 2; i <= n; ++i) {
        f.incCap[static_cast<std::size_t>(i)] = SingleText(static_cast<float>(t.GetDouble(Col("IncCap", i))) * cap);
        f.heatRate[static_cast<std::size_t>(i)] = unitfields::ShownColumn(t.GetValue(Col("IncHR", i)), "IOTemplate", Col("IncHR", i), "0");
    }
    // Called after the copy, so that blocks left over from a longer curve are reset.
    SetBlockCount(n);
    f.templateId = id;
    return n;
}

// Drops only the choice of template. The numbers copied from it stay in the active blocks.
void ThermalUnitEditor::ClearTemplate() {
    f.useTemplate = false;
    f.templateId = 0;
    ApplyBlockStates();
}

// The flag is set whatever the answer to the question; "No" merely keeps the present bids. The
// question is asked only while the bid tab is shown.
void ThermalUnitEditor::UseBidChecked(bool checked, bool bidTabShown) {
    f.useBid = checked;
    if (checked && bidTabShown && m_prompt.MessageBox("Do you want to set default base bid?", MsgButtons::YesNo,
                                                      MsgIcon::Exclamation) == MsgResult::Yes)
        DefaultBaseBid();
}

// Derives each bid as heat rate times fuel price, in single precision. With a price of 4, a
// minimum fuel input of 200 gives a minimum input bid of 800, and a heat rate of 9.5 gives a block
// bid of 38.
void ThermalUnitEditor::DefaultBaseBid() {
    if (!ShownFuel()) {
        m_prompt.MessageBox("You must choose a fuel first to set the base bid!", MsgButtons::OK, MsgIcon::None,
                            "Set Base Bid");
        return;
    }
    // The price is V1 of the Year 0 row for the fuel stored in the Generator row. The fuel chosen
    // in the form is only checked for being present.
    const Value price = m_context.CaseConnection.Scalar(
        "SELECT FuelCostSchedule.V1 FROM FuelCostSchedule INNER JOIN Generator ON FuelCostSchedule.FuelID = "
        "Generator.FuelID WHERE FuelCostSchedule.Year = 0 AND Generator.GeneratorKey = ?1",
        {m_key});
    // Counting the rows separates a fuel that has no cost row from one whose price is zero or
    // Null, as the two get different messages.
    const bool found = m_context.CaseConnection
                            .Scalar("SELECT COUNT(*) FROM FuelCostSchedule INNER JOIN Generator ON "
                                    "FuelCostSchedule.FuelID = Generator.FuelID WHERE FuelCostSchedule.Year = 0 AND "
                                    "Generator.GeneratorKey = ?1",
                                    {m_key})
                            .AsInt64() > 0;
    if (found) {
        const float p = static_cast<float>(price.AsDouble());
        f.minInputBid = SingleText(static_cast<float>(Number(f.minFuel)) * p);
        for (int i = 2; i <= f.numBlock; ++i)
            f.baseBid[static_cast<std::size_t>(i)] =
                SingleText(static_cast<float>(Number(f.heatRate[static_cast<std::size_t>(i)])) * p);
        // The zero bids stay in the boxes. CheckBlocksAndBids accepts them, since it allows all
        // block bids to be zero together.
        if (p == 0.0f)
            m_prompt.MessageBox("The base fuel cost is zero! You may want to edit the fuel cost and try again.",
                                MsgButtons::OK, MsgIcon::None, "Set Base Bid");
    } else {
        m_prompt.MessageBox("Fuel cost not found! Please check your fuel definition!", MsgButtons::OK, MsgIcon::None,
                            "Set Base Bid");
    }
    // The start-up cost and the minimum times do not depend on the price, so they are copied even
    // when no fuel cost was found.
    f.startCostBid = f.startupFixed;
    f.mutBid = f.mut;
    f.mdtBid = f.mdt;
}

// Choosing a type overwrites the estimated capacity factor with that type's default: type 2 sets
// "0.6". A type outside 1 to 3 changes nothing.
void ThermalUnitEditor::SetCommitType(int type) {
    static const char* factors[] = {"0.85", "0.6", "0.2"};
    if (type < 1 || type > 3) return;
    f.commitType = type;
    f.estimatedCF = factors[type - 1];
}

// Stops at the first problem, shows its message and returns false. Validate calls it after its own
// number checks, so the minimum fields compared here are known to be numbers by then.
bool ThermalUnitEditor::CheckBlocksAndBids() {
    const auto warn = [&](const char* text) {
        m_prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    };
    const auto say = [&](const char* text) {
        m_prompt.MessageBox(text);
        return false;
    };
    const double minInputBid = Number(f.minInputBid);
    // Set before the test so that the refusal leaves the field marked. A bid of -1 is exempt from
    // the rule; a bid of 5 with zero capacity and zero fuel input is refused.
    m_failedField = &f.minInputBid;
    if (minInputBid != -1 && Number(f.minCap) == 0 && Number(f.minFuel) == 0 && minInputBid != 0)
        return warn("Min input bid must be zero, if Min capacity and Min fuel input are zero.");
    // Only the minimum input bid and the bids out of order take the focus.
    m_failedField = nullptr;
    const int n = f.numBlock;
    // Blocks above the count are skipped, as their reset capacity of 0 would fail the test for a
    // positive number. Bids need to be numbers only when bidding is in use.
    for (int i = 2; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!IsNumber(f.incCap[k])) return say("Capacity should be a number!");
        if (Number(f.incCap[k]) <= 0) return say("Capacity block should be a positive number!");
        if (!IsNumber(f.heatRate[k])) return say("Heat Rate should be a number!");
        if (f.useBid && !IsNumber(f.baseBid[k])) return say("Base Bid should be a number!");
    }
    // The bids of blocks 2 to n must be all zero or all nonzero. With n = 4 there are three bids,
    // so 0 or 3 zeros pass and 1 or 2 are refused.
    int zeros = 0;
    for (int i = 2; i <= n; ++i) zeros += Number(f.baseBid[static_cast<std::size_t>(i)]) == 0 ? 1 : 0;
    if (zeros > 0 && zeros < n - 1)
        return warn("No base bid can be zero. Please give small number instead of zero, if necessary.");
    // Order is checked only without zeros, because a row of zeros could not increase. The negated
    // comparison refuses equal values too: 20, 25, 25 fails at block 4, and block 3, the earlier
    // of the pair, is marked.
    if (zeros == 0)
        for (int i = 3; i <= n; ++i)
            if (!(Number(f.baseBid[static_cast<std::size_t>(i)]) > Number(f.baseBid[static_cast<std::size_t>(i - 1)]))) {
                m_failedField = &f.baseBid[static_cast<std::size_t>(i - 1)];
                return warn(" Base bid should be incremental.");
            }
    // The comparison starts at block 3 against block 2, since the minimum block has a fuel input
    // instead of an incremental rate. Equal rates are refused.
    for (int i = 3; i <= n; ++i)
        if (!(Number(f.heatRate[static_cast<std::size_t>(i)]) > Number(f.heatRate[static_cast<std::size_t>(i - 1)])))
            return say("Incremental Heat Rates should increase!");
    return true;
}

// Reports one problem at a time, in a fixed order. WriteRows relies on these checks, so it should
// run only after this returned true.
bool ThermalUnitEditor::Validate() {
    tq::db::Connection& db = m_context.CaseConnection;
    m_failedField = nullptr;
    // These refusals leave the focus where it was.
    const auto say = [&](const std::string& text, MsgIcon icon = MsgIcon::None, const std::string& title = {}) {
        m_prompt.MessageBox(text, MsgButtons::OK, icon, title);
        return false;
    };
    if (f.name.empty()) return say("Gernerator Name is blank!");
    if (CharacterCount(f.longId) > 254) return say("Gernerator Long ID should be less than 255 characters!");
    if (CharacterCount(f.subType) > 29) return say("Generator Type should be less than 30 characters!");
    if (CharacterCount(f.longName) > 254) return say("Generator Long Name should be less than 255 characters!");
    // An empty result means that the bus is acceptable. WriteRows passes the text to std::stoll,
    // which throws when it finds no number.
    if (const std::string bus = ValidateBusID(db, f.bus); !bus.empty())
        return say(bus, ValidateBusIDIcon(bus));
    if (f.unitId.empty()) return say("Gernerator ID is blank!");
    // The unit's own key is left out, or saving under an unchanged name would be refused. Other
    // tables refer to units by name, so two units sharing one could not be told apart there.
    if (!db.Scalar("SELECT GeneratorKey FROM Generator WHERE GeneratorName = ?1 AND GeneratorKey <> ?2",
                   {f.name, m_key})
             .IsNull())
        return say("The generator name was already assigned to another generator!", MsgIcon::None,
                   "Generator name duplication warning");
    // Both limits are allowed, so rates of exactly 0 and 1 pass.
    if (!IsNumber(f.forcedOutageRate) || Number(f.forcedOutageRate) > 1 || Number(f.forcedOutageRate) < 0)
        return say("Forced Outage Rate should be a number between 0 and 1!");
    // The order of the table is the order of the messages. The minimum capacity, fuel input and
    // input bid are listed here because CheckBlocksAndBids computes with them next.
    const std::pair<const std::string*, const char*> numbers[] = {
        {&f.outageDuration, "Outage Duration should be a number!"},
        {&f.initialDispatch, "Initial Dispatch should be a number!"},
        {&f.spinMW, "Spinning Reserve should be a number!"},
        {&f.mdt, "Minimum Down Time should be a number!"},
        {&f.mut, "Minimum Up Time should be a number!"},
        {&f.summer, "Summer Capacity Multiplier should be a number!"},
        {&f.rampRate, "Ramping Up Rate should be a number!"},
        {&f.rampDownRate, "Ramping Down Rate should be a number!"},
        {&f.estimatedCF, "Estimated Capacity Factor should be a number!"},
        {&f.stcap, "Startup Cost Allocation Time Period should be a number!"},
        {&f.mutBid, "Bid Minimum Up Time should be a number!"},
        {&f.mdtBid, "Bid Minimum Down Time should be a number!"},
        {&f.startCostBid, "Bid Startup Cost should be a number!"},
        {&f.minCap, "Min Capacity should be a number!"},
        {&f.minFuel, "Min Fuel Input should be a number!"},
        {&f.minInputBid, "Min Input Bid should be a number!"},
    };
    for (const auto& [text, message] : numbers)
        if (!IsNumber(*text)) return say(message);
    if (!CheckBlocksAndBids()) return false;
    if (!m_windows->CheckWindowOverlap()) return false;
    if (!m_windows->CheckMaintenanceRows()) return false;
    if (unitfields::DatesOutOfOrder(f.commission, f.retirement))
        return say("Commission Date cannot be later than Retirement Date!", MsgIcon::Critical);
    return true;
}

// Runs inside the level opened by LoadUnit and commits nothing itself. A missing IOCurve,
// FuelSwitch or FuelAssignment row throws, whereas missing BidCurve and GenStartupCost rows are
// added. After a throw, the statements already run stay in the open level until the edit is saved
// again or ended.
void ThermalUnitEditor::WriteRows() {
    tq::db::Connection& db = m_context.CaseConnection;
    // Fields left as loaded write their stored values back unchanged.
    const auto number = [&](const std::string& field, const char* column) { return m_kept.Number(field, column); };
    // Generator
    db.Execute("UPDATE Generator SET GeneratorName = ?1 WHERE GeneratorKey = ?2", {f.name, m_key});
    if (f.name != m_loadedName) {
        db.Execute("UPDATE GenCapacityDeration SET UnitName = ?1 WHERE UnitName = ?2", {f.name, m_loadedName});
        // Builds a quoted list such as 'A', 'B' from the unit types that have a keyword. It limits
        // the rename to those types, so an entry of another type that happens to share the name is
        // left alone.
        std::string types;
        for (const UnitType& t : UnitTypes())
            if (*t.temporalKeyword) types += std::string(types.empty() ? "'" : ", '") + t.temporalKeyword + "'";
        db.Execute("UPDATE Temporal_Data SET Name = ?1 WHERE Name = ?2 AND Type IN (" + types + ")",
                   {f.name, m_loadedName});
    }
    // FOR is a reserved word in SQL, so the column name is quoted.
    db.Execute(
        "UPDATE Generator SET SubType = ?1, LongID = ?2, LongName = ?3, BusID = ?4, GeneratorID = ?5, ServiceStatus = "
        "?6, InitialDispatch = ?7, MinimumDownTime = ?8, MinimumUpTime = ?9, MustRun = ?10, SaveToBinary = ?11, "
        "Cogen = ?12, \"FOR\" = ?13, OutageDuration = ?14, CommissionDate = ?15, RetirementDate = ?16 WHERE "
        "GeneratorKey = ?17",
        {Capped(f.subType, 29), Capped(f.longId, 29), Capped(f.longName, 255), m_kept.Text(f.bus, std::stoll(TrimCopy(f.bus))),
         m_kept.Text(f.unitId, f.unitId), m_kept.Flag(f.inService), number(f.initialDispatch, "InitialDispatch"),
         number(f.mdt, "MinimumDownTime"), number(f.mut, "MinimumUpTime"), m_kept.Flag(f.mustRun),
         m_kept.Flag(f.saveToBinary), m_kept.Flag(f.cogen), number(f.forcedOutageRate, "FOR"),
         number(f.outageDuration, "OutageDuration"), m_kept.Date(f.commission), m_kept.Date(f.retirement), m_key});
    // An index of -1 means that the stored fuel was not in the list; skipping the update keeps the
    // stored value. The status and the area below follow the same rule.
    if (f.fuel >= 0)
        db.Execute("UPDATE Generator SET FuelID = ?1 WHERE GeneratorKey = ?2",
                   {lists.fuels[static_cast<std::size_t>(f.fuel)].first, m_key});
    if (f.devStatus >= 0)
        db.Execute("UPDATE Generator SET DevStatus = ?1 WHERE GeneratorKey = ?2",
                   {lists.devStatus[static_cast<std::size_t>(f.devStatus)].first, m_key});
    if (f.area >= 0)
        db.Execute("UPDATE Generator SET LoadAreaID = ?1 WHERE GeneratorKey = ?2",
                   {lists.areas[static_cast<std::size_t>(f.area)].first, m_key});

    // A block above the count holds 0 (its boxes were reset).
    const auto block = [&](const std::string& field, int i, const char* column) {
        // Blocks above the count bypass m_kept, which can write stored values back; here the reset
        // "0" has to win.
        return i > f.numBlock ? NumberValue(field, column) : number(field, column);
    };

    // IOCurve
    if (db.Scalar("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = ?1", {m_key}).AsInt64() == 0)
        throw std::runtime_error(kIOCurve);
    {
        // The template a curve was copied from is never kept: the curve is
        // the unit's own once saved.
        const Value templateId(0);
        std::string sql = "UPDATE IOCurve SET NumBlock = ?1, IOCurveTemplateID = ?2, MinCap = ?3, MinInput = ?4";
        tq::db::Params p{m_kept.Int(f.numBlock, f.numBlock), templateId, number(f.minCap, "MinCap"),
                         number(f.minFuel, "MinInput")};
        // Each parameter is pushed first, so p.size() is its placeholder number. Four are already
        // there, so IncCap2 is ?5, IncHR2 is ?6 and IncHR7 is ?16.
        for (int i = 2; i <= 7; ++i) {
            p.push_back(block(f.incCap[static_cast<std::size_t>(i)], i, "IncCap"));
            sql += ", IncCap" + std::to_string(i) + " = ?" + std::to_string(p.size());
            p.push_back(block(f.heatRate[static_cast<std::size_t>(i)], i, "IncHR"));
            sql += ", IncHR" + std::to_string(i) + " = ?" + std::to_string(p.size());
        }
        // These continue the numbering at ?17. A commitment type of 0 goes out as Null, and
        // "Estimated CF" carries its quotes because of the space in the name.
        const std::pair<const char*, Value> rest[] = {
            {"UseBid", m_kept.Flag(f.useBid)},
            {"SummerCapMultiplier", number(f.summer, "SummerCapMultiplier")},
            {"CommitmentType", m_kept.Int(f.commitType, f.commitType > 0 ? Value(f.commitType) : Value())},
            {"\"Estimated CF\"", number(f.estimatedCF, "Estimated CF")},
            {"STCAP", number(f.stcap, "STCAP")},
            {"RampRate", number(f.rampRate, "RampRate")},
            {"RampDownRate", number(f.rampDownRate, "RampDownRate")},
            {"SpinMW", number(f.spinMW, "SpinMW")},
            {"QuickStart", m_kept.Flag(f.quickStart)},  // a Yes/No column: true is -1
            {"ReserveTypeProvided", m_kept.Int(f.reserveType, f.reserveType)},
        };
        for (const auto& [c, v] : rest) {
            p.push_back(v);
            sql += std::string(", ") + c + " = ?" + std::to_string(p.size());
        }
        // The key is pushed last, after every SET value, so that its number is the final size of
        // the list.
        p.push_back(m_key);
        db.Execute(sql + " WHERE GeneratorKey = ?" + std::to_string(p.size()), p);
    }

    // FuelSwitch
    if (db.Scalar("SELECT COUNT(*) FROM FuelSwitch WHERE GeneratorKey = ?1", {m_key}).AsInt64() == 0)
        throw std::runtime_error("");
    // The secondary list's entries take their ids from the fuel list as
    // "Default Fuel:" last read it.
    if (f.fuel2 >= 0 && f.fuel2 < static_cast<int>(lists.fuels.size()))
        db.Execute("UPDATE FuelSwitch SET SecondaryFuel = ?1 WHERE GeneratorKey = ?2",
                   {lists.fuels[static_cast<std::size_t>(f.fuel2)].first, m_key});
    db.Execute("UPDATE FuelSwitch SET FSWEnabled = ?1, CAP_Multiplier = ?2, HR_Multiplier = ?3, FSW_TOL = ?4 WHERE "
               "GeneratorKey = ?5",
               {m_kept.Flag(f.fuelSwitch), number(f.fswCap, "CAP_Multiplier"), number(f.fswHR, "HR_Multiplier"),
                number(f.fswTol, "FSW_TOL"), m_key});

    // FuelAssignment
    if (db.Scalar("SELECT COUNT(*) FROM FuelAssignment WHERE GeneratorKey = ?1", {m_key}).AsInt64() == 0)
        throw std::runtime_error(kFuelAssignment);
    {
        // Slot 1 goes to the two MinCap columns. Blocks 2 to 7 take ?3 to ?14, which leaves ?15
        // for the key.
        std::string sql = "UPDATE FuelAssignment SET PctPrim_MinCap = ?1, PctSecd_MinCap = ?2";
        tq::db::Params p{number(f.primShare[1], "PctPrim_MinCap"), number(f.secdShare[1], "PctSecd_MinCap")};
        for (int i = 2; i <= 7; ++i) {
            p.push_back(number(f.primShare[static_cast<std::size_t>(i)], "PctPrim_IncCap"));
            sql += ", PctPrim_IncCap" + std::to_string(i) + " = ?" + std::to_string(p.size());
            p.push_back(number(f.secdShare[static_cast<std::size_t>(i)], "PctSecd_IncCap"));
            sql += ", PctSecd_IncCap" + std::to_string(i) + " = ?" + std::to_string(p.size());
        }
        p.push_back(m_key);
        db.Execute(sql + " WHERE GeneratorKey = ?" + std::to_string(p.size()), p);
    }

    // BidCurve: the bids of blocks 2 to n; the others keep theirs.
    if (db.Scalar("SELECT COUNT(*) FROM BidCurve WHERE GeneratorKey = ?1", {m_key}).AsInt64() == 0)
        db.Execute("INSERT INTO BidCurve (GeneratorKey) VALUES (?1)", {m_key});
    {
        // A row inserted just above holds only its key, so the same statement fills new and
        // existing rows. With three blocks, Bid2 is ?5, Bid3 is ?6 and the key is ?7.
        std::string sql = "UPDATE BidCurve SET MinInputBid = ?1, MUTBid = ?2, MDTBid = ?3, StartupCostBid = ?4";
        tq::db::Params p{number(f.minInputBid, "MinInputBid"), number(f.mutBid, "MUTBid"), number(f.mdtBid, "MDTBid"),
                         number(f.startCostBid, "StartupCostBid")};
        for (int i = 2; i <= f.numBlock; ++i) {
            p.push_back(number(f.baseBid[static_cast<std::size_t>(i)], "Bid"));
            sql += ", Bid" + std::to_string(i) + " = ?" + std::to_string(p.size());
        }
        p.push_back(m_key);
        db.Execute(sql + " WHERE GeneratorKey = ?" + std::to_string(p.size()), p);
    }
    // The unit's capacities follow its blocks at every save: the maximum is
    // the single-precision sum of the block capacities as written above.
    {
        // The sum uses the values as written, not the texts, and a Null counts as 0. A minimum of
        // 50 with blocks of 20 and 30 gives a PSSEMaxCap of 100 and a PSSEMinCap of 50. The next
        // load takes that maximum as the base for templates.
        const Value stored = number(f.minCap, "MinCap");
        const double minCap = stored.IsNull() ? 0.0 : stored.AsDouble();
        float total = static_cast<float>(minCap);
        for (int i = 2; i <= 7; ++i)
            if (const Value cap = block(f.incCap[static_cast<std::size_t>(i)], i, "IncCap"); !cap.IsNull())
                total += static_cast<float>(cap.AsDouble());
        db.Execute("UPDATE [Generator] SET PSSEMaxCap = ?1 WHERE GeneratorKey = ?2", {SingleStored(total), m_key});
        db.Execute("UPDATE [Generator] SET PSSEMinCap = ?1 WHERE GeneratorKey = ?2", {minCap, m_key});
    }

    // GenStartupCost
    if (db.Scalar("SELECT COUNT(*) FROM GenStartupCost WHERE GeneratorKey = ?1", {m_key}).AsInt64() == 0)
        db.Execute("INSERT INTO GenStartupCost (GeneratorKey) VALUES (?1)", {m_key});
    db.Execute("UPDATE GenStartupCost SET ColdStartCost = ?1, Alpha = ?2, StartupCostFixed = ?3 WHERE GeneratorKey = ?4",
               {number(f.coldStartCost, "ColdStartCost"), number(f.alpha, "Alpha"),
                number(f.startupFixed, "StartupCostFixed"), m_key});
    // The form holds the startup fuel by name, so the identifier is looked up here. A name that is
    // not in the table leaves the stored StartupFuelID unchanged.
    const Value startupFuel = db.Scalar("SELECT FuelID FROM Fuel WHERE FuelName = ?1 ORDER BY rowid", {f.startupFuel});
    if (!startupFuel.IsNull())
        db.Execute("UPDATE GenStartupCost SET StartupFuelID = ?1 WHERE GeneratorKey = ?2", {startupFuel, m_key});
}

// True means written but not yet committed; Ok does the commit. False keeps the edit level open,
// so the user can correct the input and save again.
bool ThermalUnitEditor::Save() {
    if (!Validate()) return false;
    try {
        WriteRows();
    } catch (const std::exception& e) {
        // An exception with an empty text, such as the one thrown for a missing FuelSwitch row,
        // fails the save without a message.
        if (*e.what()) m_prompt.MessageBox(e.what());
        return false;
    }
    return true;
}

// Validates, writes, commits and then updates the context's copy of the current generator, in that
// order, so that copy never shows values that were not saved.
bool ThermalUnitEditor::Ok() {
    if (!Save()) return false;
    tq::db::Connection& db = m_context.CaseConnection;
    // Levels opened on top of this edit are committed first. With m_level 1 and a depth of 3, the
    // loop commits twice and the last call commits the edit itself. A depth below m_level means
    // that the level has already ended.
    if (m_level > 0 && db.TransDepth() >= m_level) {
        while (db.TransDepth() > m_level) db.CommitTrans();
        db.CommitTrans();
    }
    // Marks the edit as finished, so that the destructor has no level to undo.
    m_level = 0;
    auto& g = m_context.CurrentGenerator;
    g[1] = f.name;
    g[2] = f.bus;
    g[3] = f.unitId;
    // The edit is committed: an area without a region keeps the dialog
    // open, with nothing left to roll back.
    const long long areaId = f.area >= 0 ? lists.areas[static_cast<std::size_t>(f.area)].first : 0;
    // An area index of -1 is looked up as identifier 0. The area and region names in the context
    // change only when a place is found.
    const auto place = unitfields::FindAreaPlace(db, areaId, m_prompt, "Edit a Thermal");
    if (!place) return false;
    g[14] = place->areaName;
    g[15] = place->regionName;
    return true;
}

// Any answer but Yes returns false and leaves the level open, so editing goes on. Yes ends the
// level without keeping it, which also removes a start-up cost row that LoadUnit added.
bool ThermalUnitEditor::Cancel() {
    if (m_prompt.MessageBox("You will lose all the changes you have made. Are you sure to continue?",
                            MsgButtons::YesNo, MsgIcon::Exclamation, "Please confirm") != MsgResult::Yes)
        return false;
    unitfields::EndEditLevel(m_context.CaseConnection, m_level, false);
    return true;
}

}  // namespace tq::app
