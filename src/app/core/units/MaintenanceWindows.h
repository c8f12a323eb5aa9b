// A thermal unit's maintenance rows (GenMaint): 'TQ' requests that the
// scheduler places in their window and 'USER' rows with given dates. Rows
// are added, deleted and edited cell by cell at once on the connection; the
// two checks of the editor's save refuse overlapping request windows and
// inconsistent rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/OleDateTime.h"
#include "common/db/Connection.h"

namespace tq::app {

class Prompt;

struct MaintenanceRow {
    long long id = 0;
    OleDateTime windowStart, windowEnd;
    long long duration = 0;
    std::string option;
    OleDateTime maintStart;
    long long maintStartHour = 1;
    OleDateTime maintEnd;
    long long maintEndHour = 24;
    double deratedCap = 0.0;
};

// The grid's columns, in order.
enum class MaintColumn { WindowStart, WindowEnd, Duration, Option, MaintStart, MaintStartHour, MaintEnd,
                         MaintEndHour, DeratedCap };
const std::vector<std::string>& MaintenanceHeaders();  // "W Start", ...
// The read-only note beside the grid.
std::string MaintenanceNote();

class MaintenanceWindows {
public:
    // Reads the largest ID of the whole table (the next free id follows it).
    MaintenanceWindows(tq::db::Connection& db, Prompt& prompt, long long key);

    const std::vector<MaintenanceRow>& Rows() const { return m_rows; }
    // The row "&Add" made last, -1 when none is listed.
    int AddedRow() const;
    bool synchronize = false;  // "Synchronize Maintenance Schedule with Maintenance Window"

    // Reads the unit's rows in the grid's order (as the editor loads). The
    // grid keeps its rows in place afterwards: an added row goes to its end
    // and an edited row stays where it stands.
    void Reload();
    // "&Add": a 'TQ' row over the study start year.
    void Add();
    // "&Delete" of a grid row.
    void Delete(int row);
    // A double-click on a cell. A date cell opens the date dialog on its
    // date (the study start for an empty cell) and is written only when a
    // date is picked.
    void DoubleClick(int row, MaintColumn column);

    // The save's two checks; each shows its own message.
    bool CheckWindowOverlap();
    bool CheckMaintenanceRows();

private:
    void Set(const MaintenanceRow& row, const char* column, const tq::db::Value& value);
    // The stored row of that id, nullopt when it is gone.
    std::optional<MaintenanceRow> ReadRow(long long id);
    // Row `index` read again where it stands (dropped when it is gone).
    void RefreshRow(std::size_t index);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_key;
    long long m_lastId = 0;
    std::vector<MaintenanceRow> m_rows;
};

}  // namespace tq::app
