/*
 * Edits one generator's rows in one of two option tables; an OptionTableSpec supplies the table
 * name, columns, widths and insert defaults, so the same code serves both. The constructor opens a
 * savepoint level and loads the rows. Add, EditCell and Delete then write straight to the database
 * inside that level, mark the change and load again. Update commits and Undo rolls back, each
 * opening a new level so that editing can go on, while Close ends the level for good. m_rows and
 * m_rowids run in parallel: a grid row's index finds the record to change.
 */
#include "app/core/units/PSOptionTables.h"

#include <cmath>

#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/units/UnitFieldText.h"
#include "app/prompt/Prompt.h"
#include "common/db/Catalog.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

using tq::db::QuoteIdentifier;
using unitfields::IsNumber;
using unitfields::Number;

// How the dialog's handlers word an error: its number, then the separator,
// then its description.
std::string NumberedError(const std::exception& e, const char* separator) {
    return std::to_string(ErrorNumber(e)) + separator + ErrorDescription(e);
}

// Runs a handler's step; an error is shown numbered and gives false.
template <class Step>
bool Numbered(Prompt& prompt, const char* separator, Step&& step) {
    // Whatever the step did before the throw stays done, so the handlers clear m_changed as their
    // last statement: an error on the way leaves the change still pending.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        prompt.MessageBox(NumberedError(e, separator));
        return false;
    }
}

// Both the SELECT in Reload and the INSERT in Add use this list, so values must be read and bound
// in the order of spec.columns.
std::string Columns(const OptionTableSpec& spec) {
    std::string out;
    for (const std::string& c : spec.columns) out += (out.empty() ? "" : ", ") + QuoteIdentifier(c);
    return out;
}

}  // namespace

const OptionTableSpec* FindOptionTable(int formType) {
    // Built on the first call and kept until the program ends; PSOptionTables holds only a
    // reference to its spec and relies on that lifetime.
    static const std::vector<OptionTableSpec> specs = [] {
        OptionTableSpec monthly{1, "PS Option2 Monthly Mode",
                                {"GeneratorKey", "Year", "Jan", "Feb", "Mar", "Apr", "May", "June", "July", "Aug",
                                 "Sept", "Oct", "Nov", "Dec"},
                                {1100, 800},
                                std::vector<double>(12, 1.0),
                                "Mode Code:1-Shoulder; 2-Summer; 3-Winter."};
        // Keeps the two key widths and fills up to one width per column: 2 + 12 months here, 2 +
        // 24 hours below.
        monthly.widths.resize(14, 600);
        OptionTableSpec hourly{2, "PS Option2 Hourly Cap", {"GeneratorKey", "Mode"}, {1100, 800}, {},
                               "Negative for pumping;Positive for generation."};
        for (int h = 1; h <= 24; ++h) {
            hourly.columns.push_back("Hour" + std::to_string(h));
            // A new row pumps in hours 1 to 6 (-1) and generates in hours 7 to 24 (1), by the sign
            // rule in the note.
            hourly.defaults.push_back(h <= 6 ? -1.0 : 1.0);
        }
        hourly.widths.resize(26, 650);
        return std::vector<OptionTableSpec>{monthly, hourly};
    }();
    return formType == 1 || formType == 2 ? &specs[static_cast<std::size_t>(formType - 1)] : nullptr;
}

PSOptionTables::PSOptionTables(tq::db::Connection& db, Prompt& prompt, long long key, const OptionTableSpec& spec)
    : m_db(db), m_prompt(prompt), m_key(key), m_spec(spec) {
    // The level opens before the first read and outside the try: an error here leaves the
    // constructor, and no editor exists without its level.
    m_level = m_db.BeginTrans();
    // Rows that cannot be read leave the grid empty; Close then rolls back.
    try {
        Reload();
    } catch (const std::exception& e) {
        // Reload may have stopped between storing a rowid and storing its row, so both lists are
        // emptied to keep them parallel.
        m_rows.clear();
        m_rowids.clear();
        m_prompt.MessageBox(ErrorDescription(e));
    }
}

PSOptionTables::~PSOptionTables() {
    try {
        // The false asks for a rollback, so edits that neither Update nor Close committed are
        // dropped. An exception leaving a destructor would end the program, hence the catch.
        unitfields::EndEditLevel(m_db, m_level, false);
    } catch (...) {
        // The connection is gone; nothing to undo.
    }
}

void PSOptionTables::Reload() {
    m_rows.clear();
    m_rowids.clear();
    tq::db::Recordset rs;
    rs.Open(m_db,
            "SELECT rowid, " + Columns(m_spec) + " FROM " + QuoteIdentifier(m_spec.table) +
                " WHERE GeneratorKey = ?1 ORDER BY rowid",
            {m_key});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        m_rowids.push_back(rs.GetLong(0));
        std::vector<tq::db::Value> row;
        // The rowid takes result column 0, which shifts spec column c to result column c + 1.
        for (std::size_t c = 0; c < m_spec.columns.size(); ++c) row.push_back(rs.GetValue(static_cast<int>(c) + 1));
        m_rows.push_back(std::move(row));
    }
}

bool PSOptionTables::ValidateCell(const std::string& text, int column, int row) {
    // Positions are shown counted from 1: row 0, column 2 reads "1-3".
    const std::string position = "at position: " + std::to_string(row + 1) + "-" + std::to_string(column + 1) + ".";
    m_focusGrid = false;
    // A text that is no number sends the focus to the grid; a number out of
    // range leaves it where it is.
    const auto say = [&](const std::string& message, bool focusGrid = false) {
        m_prompt.MessageBox(message, MsgButtons::OK, MsgIcon::Information);
        m_focusGrid = focusGrid;
        return false;
    };
    const int last = static_cast<int>(m_spec.columns.size()) - 1;
    if (column == 1) {
        if (!IsNumber(text)) return say("Please input numeric value.", true);
        if (m_spec.formType == 2) {
            // The range is tested on the rounded value, the one Add stores: "3.4" counts as 3 and
            // passes, "3.5" becomes 4 and is refused. For the monthly table column 1 is the year,
            // where being a number is enough.
            const double v = std::nearbyint(Number(text));
            if (v < 1 || v > 3) return say("Please an integer between 1 and 3.");
        }
        return true;
    }
    if (column >= 2 && column <= last) {
        if (!IsNumber(text)) return say("Please input numeric value " + position, true);
        // Only the monthly table holds mode codes in these columns; an hourly capacity may be any
        // number, negative ones included.
        if (m_spec.formType == 1) {
            const double v = std::nearbyint(Number(text));  // halves to the even one
            if (v < 1 || v > 3) return say("Please an integer between 1 and 3 " + position);
        }
    }
    return true;
}

bool PSOptionTables::Add() {
    m_focusGrid = false;
    std::string answer;
    InputRequest request;
    request.formIndex = 14;
    request.caption = "Add a row";
    request.prompt = m_spec.columns[1] + " :";
    if (!RunInput1(m_prompt, request, answer) || answer.empty()) return false;
    if (!ValidateCell(answer, 1, static_cast<int>(m_rows.size()))) return false;
    // Rounding comes before the duplicate check, so "1.6" is compared, and stored, as 2.
    const long long second = static_cast<long long>(std::nearbyint(Number(answer)));
    // The loaded rows all belong to m_key, so comparing the second column alone covers the whole
    // key pair. A row with a null there matches nothing.
    for (const auto& row : m_rows)
        if (!row[1].IsNull() && row[1].AsInt64() == second) {
            m_prompt.MessageBox("A record already exists with the same combination of keys '" + m_spec.columns[0] +
                                "' and '" + m_spec.columns[1] + "'.");
            return false;
        }
    return Numbered(m_prompt, " ", [&] {
        // The keys take ?1 and ?2. Each default is pushed first, so params.size() is already its
        // own mark number: the first gets ?3, the last hourly one ?26.
        std::string marks = "?1, ?2";
        tq::db::Params params{m_key, second};
        for (double d : m_spec.defaults) {
            params.push_back(d);
            marks += ", ?" + std::to_string(params.size());
        }
        m_db.Execute("INSERT INTO " + QuoteIdentifier(m_spec.table) + " (" + Columns(m_spec) + ") VALUES (" + marks +
                         ")",
                     params);
        // Set between the write and the reload: a failed insert marks nothing, while a failed
        // reload still leaves the written row marked as a change.
        m_changed = true;
        Reload();
    });
}

bool PSOptionTables::EditCell(int row, int column) {
    m_focusGrid = false;
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
    // The key columns are fixed once a row is added; another year or mode needs a new row.
    if (column == 0 || column == 1) {
        m_prompt.MessageBox("Column '" + m_spec.columns[static_cast<std::size_t>(column)] + "' is not editable.");
        return false;
    }
    if (column < 0 || column >= static_cast<int>(m_spec.columns.size())) return false;
    std::string answer;
    InputRequest request;
    request.formIndex = 14;
    request.caption = "Edit data";
    request.prompt = m_spec.columns[static_cast<std::size_t>(column)] + " :";
    // Cancel, an empty answer and one of blanks only all leave the cell as it was, without a
    // message.
    if (!RunInput1(m_prompt, request, answer) || answer.find_first_not_of(' ') == std::string::npos) return false;
    if (!ValidateCell(answer, column, row)) return false;
    return Numbered(m_prompt, " ", [&] {
        // A column name cannot be bound as a parameter, so it is quoted into the text. The rowid
        // picks out this one record. Monthly codes are stored rounded ("2.4" as 2), hourly
        // capacities as typed.
        m_db.Execute("UPDATE " + QuoteIdentifier(m_spec.table) + " SET " +
                         QuoteIdentifier(m_spec.columns[static_cast<std::size_t>(column)]) + " = ?1 WHERE rowid = ?2",
                     {m_spec.formType == 1 ? tq::db::Value(std::nearbyint(Number(answer))) : tq::db::Value(Number(answer)),
                      m_rowids[static_cast<std::size_t>(row)]});
        m_changed = true;
        Reload();
    });
}

bool PSOptionTables::Delete(int row) {
    if (m_rows.empty()) {
        m_prompt.MessageBox("There is no record to delete.");
        return false;
    }
    // With rows present but none selected, the call ends silently; only an empty grid gets the
    // message above.
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
    if (m_prompt.MessageBox("Are you sure to delete the selected row?", MsgButtons::YesNo, MsgIcon::Exclamation) !=
        MsgResult::Yes)
        return false;
    // Not run through Numbered: an error here is shown by its description alone, without the
    // number.
    try {
        m_db.Execute("DELETE FROM " + QuoteIdentifier(m_spec.table) + " WHERE rowid = ?1",
                     {m_rowids[static_cast<std::size_t>(row)]});
        m_changed = true;
        Reload();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

bool PSOptionTables::Update() {
    if (!m_changed) return true;
    return Numbered(m_prompt, " ", [&] {
        // Committing ends the level, so a new one must begin at once for later edits to be
        // undoable.
        unitfields::EndEditLevel(m_db, m_level, true);
        m_level = m_db.BeginTrans();
        m_changed = false;
    });
}

bool PSOptionTables::Undo() {
    if (!m_changed) return true;
    return Numbered(m_prompt, " ", [&] {
        // The rollback comes before the reload, so that the grid reads the restored rows.
        unitfields::EndEditLevel(m_db, m_level, false);
        Reload();
        m_level = m_db.BeginTrans();
        m_changed = false;
    });
}

bool PSOptionTables::Close() {
    // No level is open, so there is nothing left to ask about or to end.
    if (m_level == 0) return true;
    return Numbered(m_prompt, ": ", [&] {
        // The question comes only after a change; without one, keep is false and the level is
        // rolled back with nothing in it to lose. An error while ending it returns false and
        // m_changed stays set.
        const bool keep = m_changed && m_prompt.MessageBox("Update?", MsgButtons::YesNo) == MsgResult::Yes;
        unitfields::EndEditLevel(m_db, m_level, keep);
        m_changed = false;
    });
}

}  // namespace tq::app
