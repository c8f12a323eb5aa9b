// The two option tables of a pumped storage unit with a fixed energy
// pattern: the monthly mode of each year and the hourly capacity of each
// mode. One editor works on either table inside its own savepoint level:
// Update commits, Undo rolls back, Close asks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/db/Connection.h"
#include "common/db/Value.h"

namespace tq::app {

class Prompt;

struct OptionTableSpec {
    int formType = 1;
    std::string table;
    std::vector<std::string> columns;
    std::vector<int> widths;  // twips
    std::vector<double> defaults;  // columns 2 on
    std::string note;
};

// 1 "PS Option2 Monthly Mode", 2 "PS Option2 Hourly Cap"; nullptr otherwise.
const OptionTableSpec* FindOptionTable(int formType);

class PSOptionTables {
public:
    PSOptionTables(tq::db::Connection& db, Prompt& prompt, long long key, const OptionTableSpec& spec);
    // A level still open is rolled back.
    ~PSOptionTables();
    PSOptionTables(const PSOptionTables&) = delete;
    PSOptionTables& operator=(const PSOptionTables&) = delete;

    const OptionTableSpec& Spec() const { return m_spec; }
    std::string Caption() const { return "Pumped Storage Generator Data : Table [" + m_spec.table + "]"; }
    const std::vector<std::vector<tq::db::Value>>& Rows() const { return m_rows; }
    bool Changed() const { return m_changed; }

    // The cell check; false after its message.
    bool ValidateCell(const std::string& text, int column, int row);
    // The last failed cell check puts the focus on the grid.
    bool FocusGrid() const { return m_focusGrid; }
    bool Add();
    bool EditCell(int row, int column);
    bool Delete(int row);
    // Each handler shows its own error and gives false (nothing else done).
    bool Update();
    bool Undo();
    // Ends the level (commits only when asked Yes about a change); false
    // after an error, the dialog then stays.
    bool Close();

private:
    void Reload();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_key;
    const OptionTableSpec& m_spec;
    std::vector<std::vector<tq::db::Value>> m_rows;
    std::vector<long long> m_rowids;
    int m_level = 0;
    bool m_changed = false;
    bool m_focusGrid = false;
};

}  // namespace tq::app
