// Two copies of the small network case for the scenario engines: A (edited by
// a test) and B (the base), with the engines' environment and what they say.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/network/NetworkFixture.h"
#include "app/schema/DatabaseDump.h"
#include "common/db/Statement.h"

namespace tq::test {

// Prepares a folder with two databases that start out equal, and an environment whose callbacks
// collect messages and progress texts in vectors. A test changes A through the inherited
// connection, then calls Diff, which builds a third database from A and B and hands back the
// engine's return value. Log and Tables then let the test look at the log files and at the tables
// of a result.
class ScenarioCase : public NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        m_a = (m_folder / "TQ Case Template.mdb").string();
        m_b = (m_folder / "Base.mdb").string();
        m_diff = (m_folder / "Diff.mdb").string();
        Copy(m_a, m_b);
        m_env.logFolder = m_folder.string();
        m_env.user = "tester";
        m_env.message = [this](const std::string& s) { m_messages.push_back(s); };
        m_env.progress = [this](const std::string& s) { m_progress.push_back(s); };
    }
    void Copy(const std::string& from, const std::string& to) {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Log(const char* name) const { return Bytes((m_folder / name).string()); }
    // Runs the difference engine on A and B, checking that neither changed.
    int Diff() {
        // The connection to A is closed before its bytes are read, so the snapshot and the engine
        // see the file with the test's edits. It is opened again below, because tests go on using
        // m_db after the run.
        m_db.Close();
        const std::string a = Bytes(m_a), b = Bytes(m_b);
        const int r = app::CreateDifferenceDatabase(m_a, m_b, m_diff, "Scenario", m_env);
        EXPECT_EQ(Bytes(m_a), a) << "database A was written";
        EXPECT_EQ(Bytes(m_b), b) << "database B was written";
        m_db.Open(m_a);
        return r;
    }
    std::vector<std::string> Tables(const std::string& path) {
        // Opened read-only, so that listing the tables cannot alter the file under test.
        db::Connection c(path, db::OpenMode::ReadOnly);
        std::vector<std::string> names;
        db::Statement st = c.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                     "ORDER BY name");
        while (st.Step()) names.push_back(st.GetText(0));
        return names;
    }

    std::string m_a, m_b, m_diff;
    app::ScenarioEnv m_env;
    std::vector<std::string> m_messages, m_progress;
};

}  // namespace tq::test
