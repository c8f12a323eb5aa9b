/*
 * Edits the yearly emission rates and cost adder of one generator, sending each edit to the
 * EmissionRate table at once but inside one open transaction. Load begins the transaction and
 * builds the grid rows; AddYearRow, DeleteRow and Apply change the table first and m_rows after
 * it, so a failed statement leaves the grid as it was. Ok commits and CloseBox rolls back. m_open
 * records whether the transaction is pending, and since the destructor calls CloseBox, edits
 * without an Ok are lost.
 */
#include "app/core/fuels/OlderEmissionRates.h"

#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/NumberText.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <cstdlib>

namespace tq::app {

namespace {
constexpr const char* kTitle = "Emission Rate Editor";
}

// The order matches the Column values from kYear on, so Apply can use a column number as an index;
// kWholeRow is -1 and must not be used that way.
const std::vector<std::string>& OlderEmissionRates::Headers() {
    static const std::vector<std::string> h = {"Year", "Fuel Type", "So2", "Nox", "Co2", "CostAdder"};
    return h;
}

OlderEmissionRates::OlderEmissionRates(tq::db::Connection& db, Prompt& prompt, long long generatorKey)
    : m_db(db), m_prompt(prompt), m_key(generatorKey) {}

OlderEmissionRates::~OlderEmissionRates() { CloseBox(); }

void OlderEmissionRates::Load() {
    ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [&] {
        const auto name = m_db.Scalar("SELECT GeneratorName FROM Generator WHERE GeneratorKey = ?1", {m_key});
        m_unitName = name.IsNull() ? "" : name.AsText();
        // A null becomes fuel 0. Index 0 of m_fuels holds the primary fuel and index 1 the
        // secondary, as AddYearRow expects.
        const auto longOf = [](const tq::db::Value& v) { return v.IsNull() ? 0LL : v.AsInt64(); };
        m_fuels = {longOf(m_db.Scalar("SELECT FuelID FROM Generator WHERE GeneratorKey = ?1", {m_key})),
                   longOf(m_db.Scalar("SELECT SecondaryFuel FROM FuelSwitch WHERE GeneratorKey = ?1", {m_key}))};
        m_db.BeginTrans();
        // Set after BeginTrans: if that throws, CloseBox has nothing to roll back. If Reload
        // throws, the transaction is still pending and CloseBox ends it.
        m_open = true;
        Reload();
    });
}

// Folds the table's rows into grid rows by year and fuel: three rows for 2020 and fuel 3, of types
// 0, 1 and 2, become one grid row with three rates. A type without a table row shows 0. Grid rows
// stand in the order in which their first table row was met.
void OlderEmissionRates::Reload() {
    m_rows.clear();
    tq::db::Recordset rs;
    rs.Open(m_db,
            "SELECT Year, FuelID, EmissionType, EmissionRate, CostAdder FROM EmissionRate WHERE GeneratorKey = ?1 "
            "AND EmissionType BETWEEN 0 AND 2 ORDER BY rowid",
            {m_key});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int year = rs.IsNull(0) ? 0 : rs.GetInt(0);
        const long long fuel = rs.IsNull(1) ? 0 : rs.GetLong(1);
        Row* row = nullptr;
        for (Row& r : m_rows)
            if (r.year == year && r.fuelId == fuel) row = &r;
        if (!row) {
            m_rows.push_back({year, fuel, {}, 0.0f});
            row = &m_rows.back();
        }
        // The query limits the type to 0 to 2, which keeps this index inside `rates`. The cost
        // adder is read from each type's row, and the last one read stays.
        row->rates[static_cast<std::size_t>(rs.GetInt(2))] = rs.IsNull(3) ? 0.0f : static_cast<float>(rs.GetDouble(3));
        row->costAdder = rs.IsNull(4) ? 0.0f : static_cast<float>(rs.GetDouble(4));
    }
}

void OlderEmissionRates::Store(const Row& row, int column) {
    // Only the cells entered are written: the others keep their stored
    // values to the last bit. A value is stored as the single it is.
    const double costAdder = SingleStored(row.costAdder);
    for (int type = 0; type < 3; ++type) {
        const double rate = SingleStored(row.rates[static_cast<std::size_t>(type)]);
        // Type 0 belongs to column kSo2, so an edit in column 3, kNox, sets the rate of type 1
        // alone.
        const bool setRate = column == kWholeRow || column == kSo2 + type;
        const bool setAdder = column == kWholeRow || column == kCostAdder;
        // Runs for the three types even when neither flag is set, because the count also tells
        // whether the row exists. The insert that follows writes the full cell values: editing So2
        // for a unit without a Co2 row adds that row with the rate the grid holds.
        const int changed = m_db.Execute(
            "UPDATE EmissionRate SET EmissionRate = CASE WHEN ?7 THEN ?1 ELSE EmissionRate END, CostAdder = CASE "
            "WHEN ?8 THEN ?2 ELSE CostAdder END WHERE GeneratorKey = ?3 AND Year = ?4 AND FuelID = ?5 AND "
            "EmissionType = ?6",
            {rate, costAdder, m_key, row.year, row.fuelId, type, setRate, setAdder});
        if (changed == 0)  // a pollutant row the unit lacked; EmissionUnit keeps its default
            m_db.Execute(
                "INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, EmissionType, EmissionRate, CostAdder) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {m_key, row.year, row.fuelId, type, rate, costAdder});
    }
}

// Adds a year with zero rates and a zero cost adder for the fuel of the slot. A dismissed or blank
// input ends it silently.
void OlderEmissionRates::AddYearRow(int slot) {
    InputRequest request;
    request.formIndex = 18;
    request.prompt = "Year: ";
    std::string answer;
    if (!RunInput1(m_prompt, request, answer)) return;
    answer = std::string(TrimBlanks(answer));
    if (answer.empty()) return;
    if (!IsNumericText(answer)) {
        m_prompt.MessageBox("Please input proper data type!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    if (answer.size() != 4) {
        m_prompt.MessageBox("Please the length of year should be 4 !", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    const int year = std::atoi(answer.c_str());
    // Years are unique per unit, whatever the fuel.
    for (const Row& r : m_rows)
        if (r.year == year) {
            m_prompt.MessageBox("[" + answer + "] is duplicate, please select another year!", MsgButtons::OK,
                                MsgIcon::Information);
            return;
        }
    // A slot other than 1 falls back to the primary fuel.
    Row row{year, m_fuels[static_cast<std::size_t>(slot == 1 ? 1 : 0)], {}, 0.0f};
    ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [&] {
        Store(row, kWholeRow);
        m_rows.push_back(row);
    });
}

void OlderEmissionRates::DeleteRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    // A reference into m_rows: it serves the statement below and is invalid after the erase, which
    // therefore comes last.
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    // Table rows with a null year are shown as year 0 too, so this check also covers them.
    if (r.year == 0) {
        m_prompt.MessageBox("cannot delete the year 0 data!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    ShowingErrors(m_prompt, ErrorWording::Description, [&] {
        m_db.Execute("DELETE FROM EmissionRate WHERE GeneratorKey = ?1 AND Year = ?2 AND FuelID = ?3 AND "
                     "EmissionType BETWEEN 0 AND 2",
                     {m_key, r.year, r.fuelId});
        m_rows.erase(m_rows.begin() + row);
    });
}

void OlderEmissionRates::Apply(int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    if (column == kYear || column == kFuel) {
        m_prompt.MessageBox(column == kYear ? "You cannot change the Year!" : "You cannot change the Fuel Type!",
                            MsgButtons::OK, MsgIcon::None, kTitle);
        return;
    }
    Row& r = m_rows[static_cast<std::size_t>(row)];
    InputRequest request;
    request.formIndex = 19;
    request.caption = "'" + m_unitName + "' -- " + std::to_string(m_key);
    request.prompt = column == kWholeRow ? "Apply this number to the selected year:"
                                         : "Apply this number to " + Headers()[static_cast<std::size_t>(column)] + " :";
    std::string answer;
    RunInput1(m_prompt, request, answer);
    // An empty answer is the sign of a cancelled input here, as the result of RunInput1 is not
    // looked at.
    if (answer.empty()) return;
    if (!IsNumericText(answer)) {
        m_prompt.MessageBox("Please input proper data type!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    const float value = std::strtof(answer.c_str(), nullptr);
    // Zero is refused along with negative numbers.
    if (value <= 0) {
        m_prompt.MessageBox("emission rate cannot be negative!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    // The edit is made on a copy, so the grid row keeps its old values if Store fails.
    Row entered = r;
    if (column == kWholeRow) {
        entered.rates.fill(value);
        entered.costAdder = value;
    } else if (column == kCostAdder) {
        entered.costAdder = value;
    } else {
        // Columns 2 to 4 map to rates 0 to 2.
        entered.rates[static_cast<std::size_t>(column - kSo2)] = value;
    }
    // The grid shows the value once it is stored.
    if (ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [&] { Store(entered, column); })) r = entered;
}

void OlderEmissionRates::Ok() {
    if (!m_open) return;
    // If the commit throws, m_open stays true and CloseBox can still roll back.
    m_db.CommitTrans();
    m_open = false;
}

// Yes discards the edits, while No keeps them by committing through Ok. True means that the form
// may close.
bool OlderEmissionRates::Cancel() {
    const MsgResult answer = m_prompt.MessageBox("Discard all the changes?", MsgButtons::YesNo, MsgIcon::None, kTitle);
    if (answer == MsgResult::Yes) {
        CloseBox();
        return true;
    }
    if (answer != MsgResult::No) return false;  // closed unanswered: the form stays as it was
    m_prompt.MessageBox("Changes saved!", MsgButtons::OK, MsgIcon::None, kTitle);
    Ok();
    return true;
}

void OlderEmissionRates::CloseBox() {
    if (!m_open) return;
    // Cleared before the rollback, so a second call, such as the destructor's, does not roll back
    // again.
    m_open = false;
    m_db.RollbackTrans();
}

}  // namespace tq::app
