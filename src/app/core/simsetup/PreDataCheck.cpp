/*
 * Runs a fixed series of table checks on a case database and writes the outcome to a text log in
 * the case folder. One CheckLog lives for the whole call and holds both the file and the verdict;
 * a finding writes its line and turns the verdict to false. Each section runs inside Guarded, so a
 * table that fails to read does not stop the sections after it. The order of the sections matters,
 * because some detailed checks run only while nothing has been found so far.
 */
#include "app/core/simsetup/PreDataCheck.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include "app/core/simsetup/ParameterChecks.h"
#include "common/OpenForWriting.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// passed starts true and Finding only ever clears it, so one finding anywhere decides the result
// of the run.
class CheckLog {
public:
    explicit CheckLog(const std::string& path) : m_path(path), m_out(path) {}
    void Line(const std::string& text) { m_out << '"' << text << "\"\r\n"; }
    void Finding(const std::string& text) {
        Line(text);
        passed = false;
    }
    void Close() {
        m_out.close();
        // The stream is tested after closing, since text still buffered may fail only when it is
        // flushed. The exception then replaces the verdict.
        if (!m_out) throw std::runtime_error("Cannot write '" + m_path + "'.");
    }
    bool passed = true;

private:
    std::string m_path;
    FileWriter m_out;
};

// Runs one section's reads; a failed read is reported as a finding.
void Guarded(CheckLog& log, const char* table, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        log.Finding(std::string("Error reading table '") + table + "': " + e.what());
    }
}

long long Count(db::Connection& c, const std::string& sql) { return c.Scalar(sql).AsInt64(); }

// The first row (in table order) whose column is 0, not Null; its text
// columns, or false.
bool FirstUnassigned(db::Connection& c, const std::string& sql, std::string& a, std::string& b) {
    // When no row matches, a and b keep their former contents, so they may be used only after a
    // true result. b is filled only by a query with two columns.
    db::Statement st = c.Prepare(sql);
    if (!st.Step()) return false;
    a = st.GetText(0);
    if (st.ColumnCount() > 1) b = st.GetText(1);
    return true;
}

}  // namespace

bool CheckInputData(db::Connection& c, const std::string& casePath) {
    CheckLog log(casePath + "/PreDataCheck.txt");
    std::string a, b;

    log.Line("Check generators......");
    Guarded(log, "Generator", [&] {
        if (Count(c, "SELECT count(*) FROM Generator") == 0) {
            log.Finding("Generators not defined!");
            // Leaving here avoids a second finding, as an empty table would also have no generator
            // in service.
            return;
        }
        if (Count(c, "SELECT count(*) FROM Generator WHERE ServiceStatus <> 0") == 0)
            log.Finding("No generator is in service!");
        // In this first section the condition can only be cleared by the service finding just
        // above. In the later sections it also covers what earlier tables found.
        if (log.passed &&
            FirstUnassigned(c, "SELECT GeneratorID, BusID FROM Generator WHERE LoadAreaID = 0 ORDER BY rowid LIMIT 1",
                            a, b))
            log.Finding("Load Area for Generator '" + a + "' on Bus#" + b + " not assigned!");
    });

    log.Line("Check branches......");
    Guarded(log, "Branch", [&] {
        if (Count(c, "SELECT count(*) FROM Branch") == 0)
            log.Finding("Branches not defined!");
        else if (Count(c, "SELECT count(*) FROM Branch WHERE Status <> 0") == 0)
            log.Finding("No branch is in service!");
    });

    log.Line("Check buses......");
    Guarded(log, "Bus", [&] {
        if (Count(c, "SELECT count(*) FROM Bus") == 0)
            log.Finding("Buses not defined!");
        else if (log.passed &&
                 FirstUnassigned(c, "SELECT BusID FROM Bus WHERE LoadAreaID = 0 ORDER BY rowid LIMIT 1", a, b))
            log.Finding("Load Area for Bus #" + a + " not assigned!");
    });

    log.Line("Check loads......");
    Guarded(log, "PSSELoad", [&] {
        // A zero count covers both an empty table and one where no load is in service, so one
        // message serves for both.
        if (Count(c, "SELECT count(*) FROM PSSELoad WHERE Status <> 0") == 0) log.Finding("No PSSE load is in service!");
    });

    log.Line("Check fuels......");
    Guarded(log, "Fuel", [&] {
        if (Count(c, "SELECT count(*) FROM Fuel") == 0) log.Finding("Fuels not defined!");
    });

    log.Line("Check load areas......");
    Guarded(log, "LoadArea", [&] {
        if (Count(c, "SELECT count(*) FROM LoadArea") == 0)
            log.Finding("Load areas not defined!");
        else if (log.passed &&
                 FirstUnassigned(c, "SELECT LoadAreaName FROM LoadArea WHERE RegionID = 0 ORDER BY rowid LIMIT 1", a, b))
            log.Finding("LoadArea '" + a + "' not assigned to a region!");
    });

    log.Line("Check regions......");
    Guarded(log, "Region", [&] {
        if (Count(c, "SELECT count(*) FROM Region") == 0) log.Finding("Regions not defined!");
    });

    // The simulation parameters the engine would refuse or misread: a
    // section of its own, written only when it has findings, so that a clean
    // case keeps the seven header lines.
    Guarded(log, "SimulationControl", [&] {
        // The refusals are collected before the header is written, because the header may appear
        // only if there are any.
        const std::vector<std::string> refusals = CheckStoredParameters(c);
        if (refusals.empty()) return;
        log.Line("Check simulation parameters......");
        for (const std::string& refusal : refusals) log.Finding(refusal);
    });

    // Closing comes before the verdict is returned, so a caller gets true or false only once the
    // log has been written out.
    log.Close();
    return log.passed;
}

}  // namespace tq::app
