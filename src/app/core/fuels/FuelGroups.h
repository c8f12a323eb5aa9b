// The fuel groups: each carries the Monte Carlo variation of its fuels'
// prices. Add, Update and Delete write at once (no transaction level).
#pragma once

#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

class FuelGroups {
public:
    struct Row {
        long long id = 0;
        std::string name;
        float variation = 0;
        float percentile = 50;
        int distribution = 0;
    };
    static const std::vector<std::string>& DistributionNames();

    FuelGroups(tq::db::Connection& db, Prompt& prompt);
    // All groups by id; the first named activeName is current.
    void Load(const std::string& activeName = {});
    const std::vector<Row>& Rows() const { return m_rows; }
    int Current() const { return m_current; }
    // Makes the row current and lists its fuels.
    void SetCurrent(int row);
    const std::vector<std::string>& Fuels() const { return m_fuels; }

    // A new group max(id) + 1 named "FuelGroup<id>" (0, 50, uniform); current.
    // Throws std::overflow_error, writing nothing, when that passes 32767.
    void Add();
    // The frame's fields on the current group; false (after the message)
    // when refused, nothing written.
    bool Update(const std::string& name, const std::string& variation, const std::string& percentile,
                int distribution);
    // Refused while the group has fuels; asks first. True when deleted.
    bool Delete();

private:
    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::vector<Row> m_rows;
    std::vector<std::string> m_fuels;
    int m_current = -1;
};

}  // namespace tq::app
