/*
 * Edits the emission data of one generator as grid texts and writes it back as numbers. Load reads
 * the group and type definitions and the unit's fuels first, because the curve and membership rows
 * are built from them; the callers then change the rows in place. Ok turns the texts back into
 * numbers through CheckGroups and CheckCurve and finds the ids again by comparing names, so it
 * depends on the lists a previous Load left behind. Memberships are committed before the curves
 * are checked, in a transaction of their own.
 */
#include "app/core/fuels/UnitEmissionData.h"

#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"

#include <cstdlib>

namespace tq::app {

namespace {

constexpr const char* kGroupGrid = " row of Emission Group Assignment!";

// Text that does not start with a number gives 0 here, so the checks ask IsNumericText as well
// before they rely on the value.
double NumberOf(const std::string& text) { return std::strtod(std::string(TrimBlanks(text)).c_str(), nullptr); }

// Columns of EmissionRateForSingleUnit in the order of the grid's cap and rate cells.
const char* const kCurveColumns[14] = {"MinCap",  "IncEmissionRate1", "IncCap2", "IncEmissionRate2", "IncCap3",
                                       "IncEmissionRate3", "IncCap4", "IncEmissionRate4", "IncCap5",
                                       "IncEmissionRate5", "IncCap6", "IncEmissionRate6", "IncCap7",
                                       "IncEmissionRate7"};

// Narrows to float first, the same precision Ok uses when it writes the values.
std::string CellOf(double value) { return GeneralSingle(static_cast<float>(value)); }

}  // namespace

std::vector<std::string> UnitEmissionData::CurveHeaders() {
    std::vector<std::string> h = {"Emission Type", "Fuel", "Year", "CostAdder"};
    // The pairs follow the order of CurveRow::values, so values[k] belongs under header 4 + k:
    // Cap1 is header 4 and Rate7 is header 17.
    for (int i = 1; i <= 7; ++i) {
        h.push_back("Cap" + std::to_string(i));
        h.push_back("Rate" + std::to_string(i));
    }
    return h;
}

UnitEmissionData::UnitEmissionData(tq::db::Connection& db, Prompt& prompt, long long generatorKey, int setType)
    : m_db(db), m_prompt(prompt), m_key(generatorKey), m_setType(setType) {}

// An unknown id gives an empty text. ChooseGroup turns that into "None", while Load shows it as a
// blank cell.
std::string UnitEmissionData::TypeName(long long id) const {
    for (const Type& t : m_types)
        if (t.id == id) return t.name;
    return {};
}

// The text is also a key: CheckCurve and Ok compare a row's fuel cell with it to find the slot.
// The prefix keeps the two slots apart even when both hold the same fuel, so a change of wording
// must be made here alone.
std::string UnitEmissionData::FuelText(int slot) const {
    return (slot == 0 ? "Primary - " : "Secondary - ") + m_fuelNames[static_cast<std::size_t>(slot)];
}

void UnitEmissionData::Load() {
    tq::db::Recordset rs;
    m_groups.clear();
    rs.Open(m_db, "SELECT EmGroupID, EmissionID, EmGroupName FROM EmissionGroupDef ORDER BY rowid");
    // A group without an emission type gets -1, which keeps it apart from a stored id of 0.
    for (; !rs.IsEOF(); rs.MoveNext()) m_groups.push_back({rs.GetLong(0), rs.IsNull(1) ? -1 : rs.GetLong(1), rs.GetText(2)});
    m_unitName = m_db.Scalar("SELECT GeneratorName FROM Generator WHERE GeneratorKey = ?1", {m_key}).AsText();
    // A null id becomes 0, so a unit without a secondary fuel still has a usable number in slot 1.
    const auto longOf = [](const tq::db::Value& v) { return v.IsNull() ? 0LL : v.AsInt64(); };
    if (m_setType == 2) {
        m_fuelIds = {longOf(m_db.Scalar("SELECT FuelID FROM CAEStorage WHERE GeneratorKey = ?1", {m_key})), 0};
    } else {
        m_fuelIds = {longOf(m_db.Scalar("SELECT FuelID FROM Generator WHERE GeneratorKey = ?1", {m_key})),
                     longOf(m_db.Scalar("SELECT SecondaryFuel FROM FuelSwitch WHERE GeneratorKey = ?1", {m_key}))};
    }
    for (int slot = 0; slot < 2; ++slot) {
        const auto name = m_db.Scalar("SELECT FuelName FROM Fuel WHERE FuelID = ?1", {m_fuelIds[slot]});
        // The second slot of a CAES unit stays nameless even if the Fuel table has an entry with
        // id 0.
        m_fuelNames[slot] = (m_setType == 2 && slot == 1) || name.IsNull() ? "" : name.AsText();
    }
    m_types.clear();
    rs.Open(m_db, "SELECT ID, Type, Name FROM EmissionType ORDER BY rowid");
    // Any nonzero Type marks the emission as unit-based, which gives it curve rows below; null or
    // 0 leaves it out of them.
    for (; !rs.IsEOF(); rs.MoveNext()) m_types.push_back({rs.GetLong(0), !rs.IsNull(1) && rs.GetLong(1) != 0, rs.GetText(2)});

    m_fuelRates.clear();
    for (int slot = 0; slot < (m_setType == 2 ? 1 : 2); ++slot) {
        rs.Open(m_db,
                "SELECT EmissionFuel.Year, EmissionFuel.EmissionRate, EmissionType.Name FROM EmissionFuel "
                "INNER JOIN EmissionType ON EmissionFuel.EmissionID = EmissionType.ID "
                "WHERE EmissionFuel.FuelID = ?1 AND EmissionType.Type = 0 ORDER BY EmissionFuel.EmissionID, EmissionFuel.rowid",
                {m_fuelIds[slot]});
        for (; !rs.IsEOF(); rs.MoveNext())
            m_fuelRates.push_back({FuelText(slot), rs.GetText(2), rs.GetLong(0), static_cast<float>(rs.GetDouble(1))});
    }

    m_curves.clear();
    // Year and CostAdder come first in the select, which is why the curve cells are read from
    // column 2 + v further down.
    std::string columns = "Year, CostAdder";
    for (const char* c : kCurveColumns) columns += std::string(", ") + c;
    for (const Type& t : m_types) {
        if (!t.unitBased) continue;
        for (int slot = 0; slot < 2; ++slot) {
            rs.Open(m_db,
                    "SELECT " + columns +
                        " FROM EmissionRateForSingleUnit WHERE EmissionID = ?1 AND FuelID = ?2 AND GeneratorKey = ?3 "
                        "ORDER BY rowid",
                    {t.id, m_fuelIds[slot], m_key});
            bool any = false;
            for (; !rs.IsEOF(); rs.MoveNext()) {
                CurveRow row;
                row.type = t.name;
                row.fuel = FuelText(slot);
                row.year = std::to_string(rs.GetLong(0));
                row.costAdder = CellOf(rs.GetDouble(1));
                for (int v = 0; v < 14; ++v) row.values[v] = CellOf(rs.GetDouble(2 + v));
                m_curves.push_back(row);
                any = true;
            }
            // A type and fuel without stored curves still gets one row of zeros, so that there is
            // something to type into. Ok leaves such a row out again if it stays at zero.
            if (!any) {
                CurveRow row;
                row.type = t.name;
                row.fuel = FuelText(slot);
                m_curves.push_back(row);
            }
        }
    }

    m_groupRows.clear();
    rs.Open(m_db, "SELECT EmGroupID, EmissionID, Percentage FROM EmissionGroup WHERE GeneratorKey = ?1 ORDER BY rowid",
            {m_key});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        GroupRow row;
        // GroupRow starts as "None", so the cell is cleared to show a blank rather than "None"
        // when the stored id has no definition.
        row.group.clear();
        for (const Group& g : m_groups)
            if (g.id == rs.GetLong(0)) {
                row.group = g.name;
                break;
            }
        row.type = TypeName(rs.IsNull(1) ? -1 : rs.GetLong(1));
        row.share = CellOf(rs.GetDouble(2));
        m_groupRows.push_back(row);
    }
    // An empty grid gets one "None" row to start from. CheckGroups refuses "None", so the row must
    // be given a group or be deleted before Ok can pass.
    if (m_groupRows.empty()) m_groupRows.emplace_back();
}

std::vector<std::string> UnitEmissionData::GroupChoices() const {
    std::vector<std::string> names = {"None"};
    for (const Group& g : m_groups) names.push_back(g.name);
    return names;
}

void UnitEmissionData::ChooseGroup(int row, const std::string& groupName) {
    if (row < 0 || row >= static_cast<int>(m_groupRows.size())) return;
    GroupRow& r = m_groupRows[static_cast<std::size_t>(row)];
    r.group = groupName;
    // "None" stands unless a group of that name is found. The first match decides, and a group
    // whose emission type is unknown ends as "None" too, which CheckGroups later reports.
    r.type = "None";
    for (const Group& g : m_groups)
        if (g.name == groupName) {
            const std::string type = TypeName(g.emissionId);
            r.type = type.empty() ? "None" : type;
            break;
        }
}

bool UnitEmissionData::AddGroupRow() {
    // Only the number of rows is compared with the number of groups; whether a group is already
    // chosen twice is not looked at. With no groups defined, no row can be added to the starting
    // one.
    if (m_groupRows.size() < m_groups.size()) {
        m_groupRows.emplace_back();
        return true;
    }
    m_prompt.MessageBox("The all emission group is already added!", MsgButtons::OK, MsgIcon::Information, "Add");
    return false;
}

bool UnitEmissionData::DeleteGroupRow(int row) {
    // The question comes before the row test, so it appears even when no valid row is chosen; the
    // answer then changes nothing.
    if (m_prompt.MessageBox("Are you sure you want to delete this record?", MsgButtons::YesNo, MsgIcon::Question,
                            "Delete") != MsgResult::Yes)
        return false;
    if (row < 0 || row >= static_cast<int>(m_groupRows.size())) return false;
    m_groupRows.erase(m_groupRows.begin() + row);
    return true;
}

// On success shares holds one number per row in row order, which lets Ok index it with the row's
// position. The first row that fails shows its message and ends the check, leaving shares
// incomplete.
bool UnitEmissionData::CheckGroups(std::vector<double>& shares) {
    shares.clear();
    for (std::size_t i = 0; i < m_groupRows.size(); ++i) {
        const GroupRow& r = m_groupRows[i];
        const std::string n = std::to_string(i + 1);
        if (r.group == "None") {
            m_prompt.MessageBox("Emission group is not assigned in the " + n + kGroupGrid, MsgButtons::OK,
                                MsgIcon::Information);
            return false;
        }
        const double share = NumberOf(r.share);
        // The numeric test is needed beside the range: a text such as "abc" reads as 0 and would
        // otherwise pass as a valid share. Both 0 and 1 are allowed.
        if (!IsNumericText(r.share) || share < 0.0 || share > 1.0) {
            m_prompt.MessageBox("Emission group percentage is not in the right range in the " + n + kGroupGrid,
                                MsgButtons::OK, MsgIcon::Information);
            return false;
        }
        bool typed = false;
        for (const Type& t : m_types) typed = typed || t.name == r.type;
        bool grouped = false;
        for (const Group& g : m_groups) grouped = grouped || g.name == r.group;
        // Catches rows that ChooseGroup left at "None" because the group's emission type has no
        // definition. Storing one would put 0 in as its emission id.
        if (grouped && !typed) {
            m_prompt.MessageBox("Emission type is not defined for the group in the " + n + kGroupGrid, MsgButtons::OK,
                                MsgIcon::Information);
            return false;
        }
        shares.push_back(share);
    }
    return true;
}

// Fills v with the 14 cells in grid order and stops at the first rule broken, so the user sees one
// message at a time. The number counts from 1 and serves the messages only.
bool UnitEmissionData::CheckCurve(const CurveRow& row, int number, std::vector<double>& v) {
    const std::string in = "in row " + std::to_string(number);
    // Always returns false, so that a check can show its message and leave in one statement.
    const auto fail = [&](const std::string& label, const char* ending) {
        m_prompt.MessageBox(label + in + ending, MsgButtons::OK, MsgIcon::Critical);
        return false;
    };
    constexpr const char* kAtLeast = " should bigger than  or equal to 0.0!";
    constexpr const char* kAbove = " should bigger than 0.0!";
    // Names the missing cap below a filled one. For Cap4 without Cap3 in row 2 the text is "The
    // Cap3 in row 2 should bigger than 0.0!", without the word "data" the other caps have.
    const auto capLabel = [](int i) {
        return i == 3 ? std::string("The Cap3 ") : "The Cap" + std::to_string(i) + " data ";
    };
    // Cells that are no number are refused with the label of their column.
    if (!IsNumericText(row.year)) return fail("The Year data ", " should be a number!");
    if (!IsNumericText(row.costAdder)) return fail("The CostAdder data ", " should be a number!");
    v.assign(14, 0.0);
    for (int k = 0; k < 14; ++k) {
        // Even positions are caps and odd ones rates: k = 5 is odd and 5 / 2 + 1 = 3, so the
        // message names Rate3.
        if (!IsNumericText(row.values[k]))
            return fail((k % 2 == 0 ? "The Cap" : "The Rate") + std::to_string(k / 2 + 1) + " data ",
                        " should be a number!");
        v[k] = NumberOf(row.values[k]);
    }
    // Caps and rates are numbered from 1 here: cap(3) is v[4] and rate(3) is v[5].
    const auto cap = [&](int i) { return v[static_cast<std::size_t>(2 * (i - 1))]; };
    const auto rate = [&](int i) { return v[static_cast<std::size_t>(2 * (i - 1) + 1)]; };
    if (NumberOf(row.year) < 0) return fail("The Year data ", " should bigger than  or equal to 0!");
    if (cap(1) < 0) return fail("The Cap1 data ", kAtLeast);
    if (cap(2) < 0) return fail("The Cap2 data ", kAtLeast);
    for (int i = 3; i <= 7; ++i) {
        if (cap(i) < 0) return fail("The Cap" + std::to_string(i) + " data ", kAtLeast);
        // Caps must be filled without a gap from Cap2 on: Cap4 = 50 with Cap3 = 0 is refused and
        // the message names Cap3. Ok counts the filled caps to get the number of blocks, which is
        // right only without gaps. Cap1 may be 0 while Cap2 is set.
        if (cap(i) > 0 && !(cap(i - 1) > 0)) return fail(capLabel(i - 1), kAbove);
    }
    if (rate(1) < 0) return fail("The Rate1 data ", kAtLeast);
    for (int i = 2; i <= 7; ++i) {
        if (rate(i) < 0) return fail("The Rate" + std::to_string(i) + " data ", kAtLeast);
        // A rate needs a cap of its own block. Rate1 is exempt, so a single rate can stand without
        // any cap.
        if (rate(i) > 0 && !(cap(i) > 0)) return fail("The Cap" + std::to_string(i) + " data ", kAbove);
    }
    // Ok takes any text other than the primary one as the secondary fuel, so an unknown text has
    // to be stopped here.
    if (row.fuel != FuelText(0) && row.fuel != FuelText(1))
        return fail("The Fuel data ", " should name a fuel of the unit!");
    return true;
}

bool UnitEmissionData::Ok() {
    // The group assignments are checked and stored first; a refused curve
    // row afterwards keeps them stored and the curves as they were.
    std::vector<double> shares;
    if (!m_groupRows.empty() && !CheckGroups(shares)) return false;

    // Scales the shares of each emission type to a sum of 1: rows of 0.2 and 0.6 add up to 0.8 and
    // become 0.25 and 0.75. The grid cells change as well, and they stay changed if a curve row is
    // refused afterwards.
    for (const Type& t : m_types) {
        double sum = 0;
        for (std::size_t i = 0; i < m_groupRows.size(); ++i)
            if (m_groupRows[i].type == t.name) sum += shares[i];
        // Shares that are all 0 stay 0; dividing by their sum would fail.
        if (sum <= 0) continue;
        for (std::size_t i = 0; i < m_groupRows.size(); ++i)
            if (m_groupRows[i].type == t.name) {
                shares[i] = static_cast<float>(shares[i] / sum);
                m_groupRows[i].share = CellOf(shares[i]);
            }
    }
    const auto typeId = [&](const std::string& name) {
        for (const Type& t : m_types)
            if (t.name == name) return t.id;
        return 0LL;
    };

    if (!m_groupRows.empty()) {
        // The old memberships are deleted and the new ones inserted inside one transaction, so the
        // set is replaced as a whole.
        tq::db::Transaction t(m_db);
        m_db.Execute("DELETE FROM EmissionGroup WHERE GeneratorKey = ?1", {m_key});
        for (std::size_t i = 0; i < m_groupRows.size(); ++i)
            for (const Group& g : m_groups)
                if (g.name == m_groupRows[i].group)
                    m_db.Execute(
                        "INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) "
                        "VALUES (?1, ?2, ?3, ?4)",
                        {g.id, typeId(m_groupRows[i].type), m_key, static_cast<float>(shares[i])});
        t.Commit();
    }
    // Every row is checked before the delete below, so a refused row cannot cost the unit its
    // stored curves. The parsed numbers are kept by row position and used again for the insert.
    std::vector<std::vector<double>> curveValues(m_curves.size());
    for (std::size_t i = 0; i < m_curves.size(); ++i)
        if (!CheckCurve(m_curves[i], static_cast<int>(i) + 1, curveValues[i])) return false;
    if (!m_curves.empty()) {
        tq::db::Transaction t(m_db);
        m_db.Execute("DELETE FROM EmissionRateForSingleUnit WHERE GeneratorKey = ?1", {m_key});
        std::string sql = "INSERT INTO EmissionRateForSingleUnit (GeneratorKey, EmissionID, FuelID, Year, CostAdder, NumBlock";
        // Six fixed parameters are followed by the 14 curve values as ?7 to ?20. The bound list
        // further down must keep this order.
        std::string marks = "?1, ?2, ?3, ?4, ?5, ?6";
        for (int k = 0; k < 14; ++k) {
            sql += std::string(", ") + kCurveColumns[k];
            marks += ", ?" + std::to_string(7 + k);
        }
        auto insert = m_db.Prepare(sql + ") VALUES (" + marks + ")");
        for (std::size_t i = 0; i < m_curves.size(); ++i) {
            const CurveRow& row = m_curves[i];
            const std::vector<double>& v = curveValues[i];
            // The cast drops a fraction, so "2030.7" is stored as 2030.
            const long long year = static_cast<long long>(NumberOf(row.year));
            const double adder = NumberOf(row.costAdder);
            // Rows with nothing but zeros are skipped, among them the untouched ones Load added. A
            // test for above 0 is enough for the curve values because CheckCurve refused negative
            // ones, but the cost adder may be negative and is compared with 0.
            bool touched = year != 0 || adder != 0;
            for (double x : v) touched = touched || x > 0;
            if (!touched) continue;
            // The first block counts even when Cap1 is 0, and each later cap above 0 adds one:
            // caps of 100, 50, 50 and then zeros give 3.
            int blocks = 1;
            for (int c = 2; c <= 7; ++c) blocks += v[static_cast<std::size_t>(2 * (c - 1))] > 0 ? 1 : 0;
            tq::db::Params p{m_key, typeId(row.type), row.fuel == FuelText(0) ? m_fuelIds[0] : m_fuelIds[1], year,
                             static_cast<float>(adder), blocks};
            for (double x : v) p.emplace_back(static_cast<float>(x));
            // One prepared statement serves all rows, so it is reset before the next values are
            // bound.
            insert.Reset();
            insert.BindAll(p);
            insert.Execute();
        }
        t.Commit();
    }
    return true;
}

}  // namespace tq::app
