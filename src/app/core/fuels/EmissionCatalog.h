// The emission types (fuel or unit based, monitored or not) and the emission
// groups, edited on a copy: Save rewrites both tables and the monitor string
// of the simulation in one transaction level; Cancel writes nothing more.
// Deleting a type or group removes its dependent rows at once. A group keeps
// the emission type it accounts for.
#pragma once

#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

class EmissionCatalog {
public:
    struct TypeRow {
        long long id = 0;
        std::string name;
        bool unitBased = false;
        bool monitor = false;
    };
    struct GroupRow {
        long long id = 0;
        std::string name;
        long long emissionId = 0;
    };

    EmissionCatalog(tq::db::Connection& db, Prompt& prompt);

    // Both lists, each sorted by the text of its ID ("10" before "2").
    void Load();
    const std::vector<TypeRow>& Types() const { return m_types; }
    const std::vector<GroupRow>& Groups() const { return m_groups; }
    static std::string BasisText(const TypeRow& row) { return row.unitBased ? "Unit Based" : "Fuel Based"; }
    static std::string MonitorText(const TypeRow& row) { return row.monitor ? "Yes" : "No"; }

    void ToggleBasis(int row);
    void SetMonitor(int row, bool monitor);

    // Ask a name ("Enter a name:"); false when nothing was added. A new group
    // accounts for the first listed type.
    bool AddType();
    bool AddGroup();
    // Delete the first selected row (rows in list order); false when nothing
    // went. A type's older rates and allowances, a group's unit memberships,
    // are deleted at once; a later Cancel does not bring them back.
    bool DeleteType(const std::vector<int>& selected);
    bool DeleteGroup(const std::vector<int>& selected);

    // "1"/"0" per type row in list order.
    std::string MonitorString() const;
    void Save();

private:
    void SortTypes();
    void SortGroups();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::vector<TypeRow> m_types;
    std::vector<GroupRow> m_groups;
};

}  // namespace tq::app
