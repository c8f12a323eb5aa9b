/*
 * Prices thermal units and has an external program group them into blocks, one load area after the
 * other. AggrgThermal collects an area's units, gets their costs from CalcProdCost, writes the
 * input file, runs the program through the starter it was given, waits for the output file and
 * appends the pairs read to the block list. The areas share the same two file names in the case
 * folder, so they cannot run side by side. Helpers throw on missing or Null data; AggrgThermal and
 * CalcProdCost turn that into a message and a failure result.
 */
#include "app/core/hydrothermal/Aggregation.h"

#include "app/core/shell/ChildProcess.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/db/Statement.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tq::app::hydro {

namespace {

// Throws on a missing column or a Null instead of handing back 0, which would pass as a real
// capacity or price.
double Column(const db::Statement& st, const std::string& name) {
    int c = st.ColumnIndex(name);
    if (c < 0) throw std::runtime_error("column " + name + " is missing");
    if (st.IsNull(c)) throw std::runtime_error(name + " is Null");
    return st.GetDouble(c);
}

// Plain mean of V1 to V12, with no weight for a month's length; one Null month throws, so no mean
// is formed from fewer.
double MonthlyMean(const db::Statement& st) {
    double sum = 0;
    for (int m = 1; m <= 12; ++m) sum += Column(st, "V" + std::to_string(m));
    return sum / 12;
}

// Index k is the same segment in both lists. Entry 0 is the minimum block, whose MinInput is a
// total; the later heat entries are rates to be multiplied by their capacity.
const char* kCapCols[7] = {"MinCap", "IncCap2", "IncCap3", "IncCap4", "IncCap5", "IncCap6", "IncCap7"};
const char* kHrCols[7] = {"MinInput", "IncHR2", "IncHR3", "IncHR4", "IncHR5", "IncHR6", "IncHR7"};

// Segments beyond NumBlock do not count (a stale IncCap there is no output).
int Segments(const db::Statement& st) {
    // Without a count all seven segments are taken, and each must then hold a value. Other counts
    // are held to 1 to 7: 0 becomes 1, 9 becomes 7.
    int c = st.ColumnIndex("NumBlock");
    if (c < 0 || st.IsNull(c)) return 7;
    int n = st.GetInt(c);
    return n < 1 ? 1 : (n > 7 ? 7 : n);
}

}  // namespace

ProgramEnd StartAndWait(const std::vector<std::string>& argv) {
    ChildProcess child;
    ProgramEnd end;
    if (!child.Start(argv, end.error, true)) return end;
    end.started = true;
    end.exitCode = child.Wait();
    end.output = child.Output();
    return end;
}

long BlockCount(const std::string& text) {
    const size_t b = text.find_first_not_of(' ');
    const size_t e = text.find_last_not_of(' ');
    const std::string t = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    char* end = nullptr;
    const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0' || !std::isfinite(v))
        throw std::runtime_error("Type mismatch: the number of blocks \"" + text + "\" is no number");
    // A half goes to even in the default rounding mode: 2.5 gives 2, 3.5 gives 4. The range is
    // tested on the rounded number, so 32767.4 passes and 32767.5 does not.
    const double whole = std::nearbyint(v);
    if (whole < -32768 || whole > 32767)
        throw std::runtime_error("Overflow: the number of blocks " + t + " does not fit");
    return static_cast<long>(whole);
}

// Heat at full output times fuel price over capacity, plus the variable cost. With MinInput 600,
// one increment of 100 at rate 9, price 2 and capacity 150, heat is 600 + 900 = 1500 and 1500 * 2
// / 150 = 20; a variable mean of 1.5 makes it 21.5.
float CalcProdCost(db::Connection& caseDb, long generatorKey, long fuelID, float capacity, int year,
                   Prompt& prompt, bool* failed) {
    float result = 0;
    try {
        float price = 0;
        {
            db::Statement st(caseDb, "SELECT * FROM FuelCostSchedule WHERE FuelID=? AND (Year=0 OR Year=?) "
                                     "ORDER BY Year DESC");
            st.BindInt64(1, fuelID);
            st.BindInt64(2, year);
            // Only the first row counts, and the sort puts the year's own ahead of year 0. No row
            // leaves the price at 0 without a failure.
            if (st.Step()) price = static_cast<float>(MonthlyMean(st));
        }
        float heat = 0;
        {
            db::Statement st(caseDb, "SELECT * FROM IOCurve WHERE GeneratorKey=?");
            st.BindInt64(1, generatorKey);
            if (st.Step()) {
                int n = Segments(st);
                double h = Column(st, kHrCols[0]);
                for (int k = 1; k < n; ++k) h += Column(st, kHrCols[k]) * Column(st, kCapCols[k]);
                heat = static_cast<float>(h);
            }
        }
        // Set before the last query, so a failure there still returns the fuel part. A capacity of
        // 0 gives 0 instead of a division.
        result = capacity != 0 ? heat * price / capacity : 0.0f;
        db::Statement st(caseDb, "SELECT * FROM MonthlyVariableSchedule WHERE GeneratorKey=? AND DataTypeID=1 "
                                 "AND (Year=0 OR Year=?) ORDER BY Year DESC");
        st.BindInt64(1, generatorKey);
        st.BindInt64(2, year);
        if (st.Step()) result += static_cast<float>(MonthlyMean(st));
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("CalcProdCost: ") + e.what(), MsgButtons::OK);
        // Set here but never cleared; the caller has to start it at false.
        if (failed) *failed = true;
    }
    return result;
}

bool AggrgThermal(db::Connection& caseDb, const AggregationSettings& settings,
                  const ProgramStarter& start, Prompt& prompt, std::vector<ThermalBlock>& blocks) {
    blocks.clear();
    try {
        const long maxBlocks = BlockCount(settings.numBlocksText);
        std::vector<long> areas;
        {
            db::Statement st(caseDb, "SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
            while (st.Step()) areas.push_back(static_cast<long>(st.GetInt64(0)));
        }
        // Runs on across the areas, so each block of the run has its own number.
        int counter = 1;
        const std::string input = settings.caseFolder + "AggragThermal_HYLT.DAT";
        const std::string output = settings.caseFolder + "AggrgedTH_HYST.DAT";
        for (long area : areas) {
            struct Unit { long key, fuel; float cap, cf; };
            std::vector<Unit> units;
            {
                db::Statement st(caseDb,
                                 "SELECT IOCurve.*, Generator.FuelID AS GenFuelID FROM IOCurve INNER JOIN Generator "
                                 "ON Generator.GeneratorKey=IOCurve.GeneratorKey WHERE Generator.LoadAreaID=? "
                                 "AND Generator.PSSEMaxCap<>0 AND Generator.ServiceStatus=-1 "
                                 "ORDER BY Generator.GeneratorKey");
                st.BindInt64(1, area);
                while (st.Step()) {
                    int n = Segments(st);
                    double cap = 0;
                    // A Null among the unit's segments ends the aggregation.
                    for (int k = 0; k < n; ++k) cap += Column(st, kCapCols[k]);
                    // A unit with output needs its capacity factor: a Null
                    // one ends the aggregation.
                    float cf = cap == 0 ? 0.0f : static_cast<float>(100 * Column(st, "Estimated CF"));
                    // The fuel prices the cost of a unit with output: a
                    // Null one ends the aggregation too.
                    int fc = st.ColumnIndex("GenFuelID");
                    if (cap != 0 && st.IsNull(fc)) throw std::runtime_error("FuelID is Null");
                    units.push_back({static_cast<long>(st.GetInt64(st.ColumnIndex("GeneratorKey"))),
                                     st.IsNull(fc) ? 0 : static_cast<long>(st.GetInt64(fc)),
                                     static_cast<float>(cap), cf});
                }
            }
            if (units.empty()) continue;
            std::ostringstream lines;
            for (const auto& u : units) {
                if (u.cap == 0) continue;
                bool failed = false;
                // Priced before the factor is looked at: a unit with factor 0 can show a pricing
                // message, yet it does not stop the run.
                const float cost = CalcProdCost(caseDb, u.key, u.fuel, u.cap, settings.costYear, prompt, &failed);
                // A unit without a capacity factor is not handed on; one
                // handed on without its cost would be scheduled as free: the
                // run stops.
                if (u.cf == 0) continue;
                if (failed) return false;
                lines << GeneralSingle(u.cap) << ',' << GeneralSingle(u.cf) << ',' << GeneralSingle(cost) << "\r\n";
            }
            // An area with units forms its blocks even when none of them is
            // handed on (the file is then empty).
            WriteCaseFile(input, lines.str());
            // Without this, the file of the area before could be found below and its blocks read
            // again for this area.
            std::filesystem::remove(output);
            // The folder goes without its last character, the '/' that the file names above rely
            // on.
            auto end = start({settings.programPath, settings.caseFolder.substr(0, settings.caseFolder.size() - 1),
                              "1", std::to_string(maxBlocks), "1"});
            if (settings.log) settings.log(end.output);
            if (!end.started) throw std::runtime_error(settings.programPath + " cannot be started: " + end.error);
            if (end.exitCode != 0)
                throw std::runtime_error("Selvane ended with exit code " + std::to_string(end.exitCode) +
                                         " forming the blocks of area " + std::to_string(area));
            bool found = false;
            // Each failed look is followed by a wait, the fifth too: at 1000 ms a file that never
            // comes costs 5 seconds.
            for (int look = 0; look < 5 && !found; ++look) {
                found = std::filesystem::exists(output);
                if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(settings.lookWaitMs));
            }
            if (!found) {
                // No error: the run goes on with the blocks read so far.
                prompt.MessageBox("cannot find AggrgedTH_HYST.", MsgButtons::OK, MsgIcon::Critical);
                return true;
            }
            std::string text = ReadCaseFile(output);
            // Commas and line ends all become blanks, so the pairs may be spread over lines in any
            // way. An empty file adds no block and is no error.
            for (char& c : text)
                if (c == ',' || c == '\r' || c == '\n' || c == '\t') c = ' ';
            std::istringstream in(text);
            std::string a, b;
            while (in >> a) {
                if (!(in >> b)) throw std::runtime_error("AggrgedTH_HYST.DAT ends inside a pair");
                char* ea = nullptr;
                char* eb = nullptr;
                float cap = std::strtof(a.c_str(), &ea), cost = std::strtof(b.c_str(), &eb);
                if (*ea != '\0' || *eb != '\0')
                    throw std::runtime_error("AggrgedTH_HYST.DAT holds \"" + (*ea ? a : b) + "\", no number");
                blocks.push_back({counter++, static_cast<int>(area), cap, cost});
            }
        }
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("AggrgThermal: ") + e.what(), MsgButtons::OK);
        return false;
    }
    return true;
}

}  // namespace tq::app::hydro
