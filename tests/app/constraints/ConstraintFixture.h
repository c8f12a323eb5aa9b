// The network editors' six-bus case with the constraint data the editors
// work on: region South (buses 201, 202) external, unit "g1" (key 1) on bus
// 101, loads (101, "1") and (102, "1"), interfaces I1 {2}, I2 {6}, I3 {5}.
#pragma once

#include "app/network/NetworkFixture.h"
#include "common/db/Statement.h"

#include <string>
#include <vector>

namespace tq::test {

// The external region, the unit, the loads and the three interfaces.
inline void AddConstraintData(tq::db::Connection& db) {
    db.ExecuteScript(
        "UPDATE Region SET ExternalSys = -1 WHERE RegionID = 2;"
        "DELETE FROM Generator; DELETE FROM PSSELoad; DELETE FROM Interface; DELETE FROM InterfaceBranches;"
        "DELETE FROM Contingency; DELETE FROM ContingencyDefinition; DELETE FROM ContingencyCheckLines;"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorID, BusID, GeneratorType) "
        "VALUES (1, 'g1', '1', 101, 1);"
        "INSERT INTO PSSELoad (BusID, LoadID, Name, Status, PL, MWAdderNILA) VALUES (101, '1', 'L101', -1, 80, 0),"
        "(102, '1', NULL, -1, 10, 0);"
        "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (1, 'I1', -1, 1000),"
        "(2, 'I2', -1, 1000), (3, 'I3', 0, 1000);"
        "INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES "
        "(1, 2, -1, 1), (2, 6, -1, 1), (3, 5, -1, 1);");
}

class ConstraintCase : public NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        AddConstraintData(m_db);
    }

    // All rows of a query as "a|b|c" texts, for before/after comparisons.
    std::vector<std::string> Dump(const std::string& sql) {
        std::vector<std::string> rows;
        tq::db::Statement st = m_db.Prepare(sql);
        while (st.Step()) {
            std::string r;
            for (int c = 0; c < st.ColumnCount(); ++c) r += (c ? "|" : "") + st.GetValue(c).AsText();
            rows.push_back(r);
        }
        return rows;
    }

    void AddContingency(long long id, const std::string& name, std::vector<long long> out,
                        std::vector<long long> monitored, bool active = true) {
        m_db.Execute("INSERT INTO Contingency (ID, Name, Active) VALUES (?1, ?2, ?3)", {id, name, active});
        for (long long b : out)
            m_db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID) VALUES (?1, ?2)", {id, b});
        for (long long b : monitored)
            m_db.Execute("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID) VALUES (?1, ?2)", {id, b});
    }
};

}  // namespace tq::test
