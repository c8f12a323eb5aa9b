// The application's staging table of a scenario's changes against the whole
// staging view: the same columns, and for every change row's identity the
// same records in the same order, whatever the letter case, Nulls or
// records sharing an identity in the target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatabaseMngtFixture.h"
#include "app/core/scenario/DatabaseMngtDetail.h"
#include "common/TextCase.h"
#include "common/db/Statement.h"

namespace tq::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class ApplyStaging : public ScenarioCase {
protected:
    Rows Read(const std::string& sql, const db::Params& params = {}) {
        db::Statement st = m_db.Prepare(sql);
        st.BindAll(params);
        Rows rows;
        while (st.Step()) {
            std::vector<std::string> row;
            for (int i = 0; i < st.ColumnCount(); ++i) row.push_back(st.IsNull(i) ? "<null>" : st.GetText(i));
            rows.push_back(row);
        }
        return rows;
    }
    // The staging table of the changes, then the whole view's, compared
    // look-up by look-up. Returns the number of rows kept.
    std::size_t Compare(const std::string& table, const std::string& changeRows, std::string columns = {}) {
        const std::string scenario = (m_folder / ("S" + std::to_string(++m_scenarios) + ".mdb")).string();
        const app::ColumnCompareInfo cc = app::ScenarioMetadata::Declared().LoadColumnCompare(table);
        {
            db::Connection s(scenario, db::OpenMode::Create);
            if (columns.empty())
                for (const auto& c : cc.compareColumns) columns += (columns.empty() ? "" : ", ") + ("\"" + c + "\"");
            s.Execute("CREATE TABLE \"" + table + "_\" (" + columns + ", File_name TEXT)");
            s.ExecuteScript(changeRows);
        }
        app::scenario_detail::ReadOnlyAttachment attached(m_db, scenario, "scenario");
        const std::string staging = "temp.\"" + table + "_Temp_CM\"";
        app::scenario_detail::CreateStagingOfChanges(m_db, table, cc);
        const Rows declared = Read("SELECT name, type FROM pragma_table_info(?1, 'temp')", {table + "_Temp_CM"});
        const Rows kept = Read("SELECT * FROM " + staging);
        std::vector<std::vector<db::Value>> changes;
        {
            db::Statement st = m_db.Prepare("SELECT * FROM scenario.\"" + table + "_\"");
            // By name: a column the change table lacks reads as Null.
            while (st.Step()) {
                changes.emplace_back();
                for (const auto& c : cc.compareColumns) {
                    db::Value v;
                    for (int i = 0; i < st.ColumnCount(); ++i)
                        if (EqualsNoCase(st.ColumnName(i), c)) v = st.GetValue(i);
                    changes.back().push_back(v);
                }
            }
        }
        std::vector<Rows> found;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                app::CreateStagingTable(table, m_db, "main");
                EXPECT_EQ(Read("SELECT name, type FROM pragma_table_info(?1, 'temp')", {table + "_Temp_CM"}), declared);
            }
            // Each change row's look-up, every record it selects in stored order.
            for (std::size_t r = 0; r < changes.size(); ++r) {
                std::string where;
                db::Params params;
                for (std::size_t i = 0; i < cc.compareColumns.size(); ++i) {
                    where += (where.empty() ? "" : " AND ") + ("\"" + cc.compareColumns[i] + "\"");
                    const db::Value& v = changes[r][i];
                    if (v.IsNull()) {
                        where += " IS NULL";
                        continue;
                    }
                    params.push_back(v);
                    where += " = ?" + std::to_string(params.size()) + (cc.compareTypes[i] == "TEXT" ? " COLLATE NOCASE" : "");
                }
                const Rows rows = Read("SELECT * FROM " + staging + " WHERE " + where + " ORDER BY rowid", params);
                if (pass == 0) found.push_back(rows);
                else EXPECT_EQ(rows, found[r]) << table << " change row " << r;
            }
        }
        m_db.Execute("DROP TABLE " + staging);
        return kept.size();
    }
    int m_scenarios = 0;
};

TEST_F(ApplyStaging, ChangesSelectTheRecordsTheWholeViewGives) {
    // Records sharing an identity, in a stored order other than their keys'.
    m_db.ExecuteScript(
        "CREATE TEMP TABLE twin AS SELECT * FROM Branch WHERE BranchID = 3;"
        "UPDATE twin SET BranchID = 30, RateA = 333; INSERT INTO Branch SELECT * FROM twin;"
        "UPDATE twin SET BranchID = 0, RateA = 111; INSERT INTO Branch SELECT * FROM twin;"
        "UPDATE Branch SET CKT = 'a' WHERE BranchID = 6;"
        "INSERT INTO Holiday (Name, Date) VALUES ('Fair', '2020-09-01 00:00:00'), ('FAIR', '2020-09-01 00:00:00'),"
        " ('Show', '2020-10-01 00:00:00');"
        "INSERT INTO Bus (BusID, Name) VALUES (NULL, 'Loose'), (101, 'Second 101');");
    // A computed text identity: the twins, letter case, a branch not in the target.
    EXPECT_EQ(Compare("Branch", "INSERT INTO Branch_ VALUES ('103_101_1', 'A'), ('201_202_A', 'B'), ('9_9_9', 'A')"), 4u);
    // Two text identities, letter case and repeats.
    EXPECT_EQ(Compare("Holiday", "INSERT INTO Holiday_ VALUES ('2020-09-01 00:00:00', 'fair', 'A'),"
                                 " ('2020-10-01 00:00:00', 'Show', 'B'), ('2020-10-01 00:00:00', 'Gone', 'B')"),
              3u);
    // A number identity, a Null one and one not in the target.
    EXPECT_EQ(Compare("Bus", "INSERT INTO Bus_ VALUES (101, 'A'), (NULL, 'B'), (555, 'A')"), 3u);
    // A change table without rows keeps no rows; with more rows than are
    // worth selecting the whole view is kept.
    EXPECT_EQ(Compare("Bus", ""), 0u);
    std::string many = "INSERT INTO Bus_ VALUES (101, 'A')";
    for (int i = 0; i < 70; ++i) many += ", (" + std::to_string(1000 + i) + ", 'A')";
    EXPECT_EQ(Compare("Bus", many), Read("SELECT * FROM Bus").size());
    // A change table short of an identity column keeps every record too.
    EXPECT_EQ(Compare("Holiday", "INSERT INTO Holiday_ VALUES ('Fair', 'A')", "Name"),
              Read("SELECT * FROM Holiday").size());
}

}  // namespace
}  // namespace tq::test
