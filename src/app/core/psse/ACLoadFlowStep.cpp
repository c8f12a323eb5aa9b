#include "app/core/psse/ACLoadFlowStep.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ExportFormat.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/ShellErrors.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"

namespace tq::exchange {

namespace {

std::string Trim(const std::string& text) { return std::string(TrimWhitespace(text)); }

// Fields at commas outside apostrophes, quotes removed from quoted fields.
std::vector<std::string> RecordFields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char ch : line) {
        if (ch == '\'') {
            quoted = !quoted;
            continue;
        }
        if (ch == ',' && !quoted) out.emplace_back();
        else out.back() += ch;
    }
    for (std::string& f : out) f = Trim(f);
    return out;
}

bool IsTerminator(const std::string& line) {
    const std::string t = Trim(line);
    return t == "0" || t.rfind("0 ", 0) == 0 || t.rfind("0,", 0) == 0 || t.rfind("0/", 0) == 0 || t == "Q";
}

// A record of the bus, load or generator section with the defaults of the
// RAW reader for fields it leaves out.
class RawRecord {
public:
    RawRecord(const std::string& line, std::vector<std::string> defaults) : m_fields(RecordFields(line)) {
        if (m_fields.size() < defaults.size()) m_fields.resize(defaults.size());
        for (std::size_t i = 0; i < defaults.size(); ++i)
            if (m_fields[i].empty()) m_fields[i] = defaults[i];
    }
    const std::string& Text(std::size_t k) const { return m_fields.at(k - 1); }
    double Num(std::size_t k) const { return ParseNumber(m_fields.at(k - 1)); }
    long long Whole(std::size_t k) const { return RoundToLong(Num(k)); }
    void Set(std::size_t k, const std::string& text) { m_fields.at(k - 1) = text; }

private:
    std::vector<std::string> m_fields;
};

const std::vector<std::string> kBusDefaults = {"", "", "0", "1", "0", "0", "1", "1", "1", "0", "1"};
const std::vector<std::string> kLoadDefaults = {"", "1", "1", "1", "1", "0", "0", "0", "0", "0", "0", "1"};
const std::vector<std::string> kGeneratorDefaults = {"",  "1",    "0",   "0", "9999", "-9999", "1",   "0", "100",
                                                     "0", "1",    "0",   "0", "1",    "1",     "100", "9999", "-9999",
                                                     "1", "1.0",  "0",   "1.0", "0",  "1.0",   "0",   "1.0"};

std::string BusLine(const RawRecord& r) {
    return RightW(r.Whole(1), 5) + "," + QuotedLeftW(r.Text(2), 8) + "," + FixedW(r.Num(3), 4, 9) + "," +
           RightW(r.Whole(4), 2) + "," + FixedW(r.Num(5), 3, 10) + "," + FixedW(r.Num(6), 3, 10) + "," +
           RightW(r.Whole(7), 4) + "," + RightW(r.Whole(8), 4) + "," + Fixed(r.Num(9), 5) + "," +
           FixedW(r.Num(10), 4, 10) + "," + RightW(r.Whole(11), 4);
}

std::string LoadLine(const RawRecord& r) {
    std::string line = RightW(r.Whole(1), 5) + "," + QuotedLeftW(r.Text(2), 2) + "," + r.Text(3) + "," +
                       RightW(r.Whole(4), 4) + "," + RightW(r.Whole(5), 4);
    for (std::size_t k = 6; k <= 11; ++k) line += "," + FixedW(r.Num(k), 3, 10);
    return line + "," + RightW(r.Whole(12), 4);
}

std::string GeneratorLine(const RawRecord& r) {
    std::string line = RightW(r.Whole(1), 5) + "," + QuotedLeftW(r.Text(2), 2);
    for (std::size_t k = 3; k <= 6; ++k) line += "," + FixedW(r.Num(k), 3, 10);
    line += "," + Fixed(r.Num(7), 5) + "," + RightW(r.Whole(8), 5) + "," + FixedW(r.Num(9), 3, 10);
    for (std::size_t k = 10; k <= 13; ++k) line += "," + FixedW(r.Num(k), 5, 10);
    line += "," + Fixed(r.Num(14), 5) + "," + r.Text(15) + "," + FixedW(r.Num(16), 1, 7) + "," +
            FixedW(r.Num(17), 3, 10) + "," + FixedW(r.Num(18), 3, 10);
    for (std::size_t k = 19; k <= 25; k += 2) line += "," + RightW(r.Whole(k), 5) + "," + Fixed(r.Num(k + 1), 4);
    return line;
}

}  // namespace

bool ChildProcessRunner::Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) {
    app::ChildProcess child;
    if (!child.Start(argv, error)) return false;
    exitCode = child.Wait();
    return true;
}

void WriteACParameterFile(db::Connection& db, const std::string& path, const ACContingencyParameters* contingency) {
    static const struct {
        int id;
        const char* key;
    } rows[] = {{901, "MaxIteration,"},       {902, "TapAdjustment,"},
                {903, "PhaseShifterAdjustment,"}, {904, "VarLimits,"},
                {905, "SwitchedShuntAdjustment,"}, {906, "VAcc,"},
                {907, "AAcc,"},               {908, "Tolerance,"}};
    TextWriter out;
    out.Create(path);
    for (const auto& row : rows) {
        const db::Value v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?", {row.id});
        if (v.IsNull()) {
            out.Close();
            throw std::runtime_error("SimulationControl has no row of parameter " + std::to_string(row.id));
        }
        out.WriteLine(row.key + (row.id == 901 ? v.AsText() : Trim(v.AsText())));
    }
    if (contingency) {
        out.WriteLine("Rating," + std::to_string(contingency->rating));
        out.WriteLine("LineRatingMultiplier," + Trim(contingency->multiplier));
        out.WriteLine("OverloadThreshold," + Trim(contingency->threshold));
        out.WriteLine("Vmax," + Trim(contingency->vmax));
        out.WriteLine("Vmin," + Trim(contingency->vmin));
    }
    out.Close();
}

ACLoadFlowStep::ACLoadFlowStep(ExchangeContext& context, ProgramRunner& runner, std::string programFolder)
    : m_context(context), m_runner(runner), m_programFolder(std::move(programFolder)),
      m_pause([] { std::this_thread::sleep_for(std::chrono::seconds(1)); }) {}

bool ACLoadFlowStep::CallACPF(const std::string& rawPath) {
    const std::string parameterPath = m_context.CaseFile(kACParameterFile);
    const std::string solutionPath = m_context.CaseFile(kACSolutionFile);
    try {
        WriteACParameterFile(m_context.db, parameterPath);
        std::error_code ec;
        std::filesystem::remove(solutionPath, ec);
        const std::string program = (std::filesystem::path(m_programFolder) / "Quarvin").string();
        int exitCode = 0;
        std::string error;
        if (!m_runner.Run({program, m_context.caseFolder, Trim(rawPath), "0"}, exitCode, error))
            throw std::runtime_error(error.empty() ? program + " cannot be started" : error);
        bool found = false;
        for (int look = 1; look <= 5 && !found; ++look) {
            found = std::filesystem::exists(solutionPath);
            if (!found && look < 5) m_pause();
        }
        if (pointerBack) pointerBack();
        return found;
    } catch (const std::exception& e) {
        if (pointerBack) pointerBack();
        m_context.host.ShowMessage("CallACPF=" + app::ErrorNumberAndDescription(e));
        return false;
    }
}

void ACLoadFlowStep::ReadACSolution() {
    m_buses.clear();
    m_generators.clear();
    const std::string path = m_context.CaseFile(kACSolutionFile);
    FileReader in(path);
    long long lineNumber = 0;
    try {
        if (!in) throw std::runtime_error("Can't open file: " + path);
        std::string line;
        auto next = [&]() -> std::vector<std::string> {
            if (!std::getline(in, line)) throw std::runtime_error(path + ": the file ends inside a block");
            ++lineNumber;
            return RecordFields(line);
        };
        while (std::getline(in, line)) {
            ++lineNumber;
            const std::vector<std::string> head = RecordFields(line);
            if (head[0] != "Bus" && head[0] != "Generator") continue;
            const std::size_t count = head.size() > 1 ? static_cast<std::size_t>(RoundToLong(ParseNumber(head[1]))) : 0;
            for (std::size_t i = 0; i < count; ++i) {
                const std::vector<std::string> f = next();
                auto at = [&](std::size_t k) {
                    if (k >= f.size()) throw std::runtime_error("a field is missing");
                    return f[k];
                };
                try {
                    if (head[0] == "Bus")
                        m_buses.push_back({RoundToLong(ParseNumber(at(0))), ToSingle(ParseNumber(at(1))), ToSingle(ParseNumber(at(2)))});
                    else
                        m_generators.push_back({RoundToLong(ParseNumber(at(0))), at(1), ToSingle(ParseNumber(at(2))),
                                                ToSingle(ParseNumber(at(3)))});
                } catch (const std::exception& e) {
                    throw std::runtime_error(path + ", line " + std::to_string(lineNumber) + ": " + e.what());
                }
            }
        }
    } catch (const std::exception& e) {
        in.close();
        m_context.host.ShowMessage(std::string("ReadACSolution:") + e.what());
        return;
    }
    // Read through: the solution serves once.
    in.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool ACLoadFlowStep::ExportACPSSE(const std::string& rawPath) {
    if (!std::filesystem::exists(rawPath)) return false;
    m_context.host.ShowStatus("Reading AC solution ...");
    ReadACSolution();
    const std::filesystem::path raw(rawPath);
    const std::string acPath = (raw.parent_path() / kACRawFile).string();
    FileReader in;
    TextWriter out;
    try {
        std::error_code ec;
        std::filesystem::remove(acPath, ec);
        m_context.host.ShowStatus("Writing AC solution to raw file ...");
        in.open(rawPath);
        if (!in) throw std::runtime_error("Can't open file: " + rawPath);
        out.Create(acPath);
        long long lineNumber = 0;
        std::string line;
        auto read = [&]() {
            if (!std::getline(in, line)) throw std::runtime_error(rawPath + ": the file ends before its generator data");
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        };
        for (int i = 0; i < 3; ++i) out.WriteLine(read());
        auto where = [&] { return rawPath + ", line " + std::to_string(lineNumber) + ": "; };
        // The solution entries apply in file order (the last of a bus or
        // unit wins) to the first record of that bus or unit.
        std::map<std::int32_t, const ACBusSolution*> lastBus;
        for (const ACBusSolution& b : m_buses) lastBus[b.bus] = &b;
        std::map<std::pair<std::int32_t, std::string>, const ACGeneratorSolution*> lastUnit;
        for (const ACGeneratorSolution& g : m_generators) lastUnit[{g.bus, Trim(g.id)}] = &g;
        for (int section = 0; section < 3; ++section) {
            std::map<std::int32_t, bool> busSeen;
            std::map<std::pair<std::int32_t, std::string>, bool> unitSeen;
            for (;;) {
                read();
                if (IsTerminator(line)) {
                    out.WriteLine(line);
                    break;
                }
                try {
                    if (section == 0) {
                        RawRecord r(line, kBusDefaults);
                        const auto s = lastBus.find(static_cast<std::int32_t>(r.Whole(1)));
                        if (s != lastBus.end() && !busSeen[s->first]) {
                            busSeen[s->first] = true;  // the first record of the bus takes the solution
                            r.Set(9, Plain(s->second->vm));
                            r.Set(10, Plain(s->second->va));
                        }
                        out.WriteLine(BusLine(r));
                    } else if (section == 1) {
                        out.WriteLine(LoadLine(RawRecord(line, kLoadDefaults)));
                    } else {
                        RawRecord r(line, kGeneratorDefaults);
                        const std::pair<std::int32_t, std::string> key{static_cast<std::int32_t>(r.Whole(1)), Trim(r.Text(2))};
                        const auto s = lastUnit.find(key);
                        if (s != lastUnit.end() && !unitSeen[key]) {
                            unitSeen[key] = true;
                            r.Set(3, Plain(s->second->p));
                            r.Set(4, Plain(s->second->q));
                        }
                        out.WriteLine(GeneratorLine(r));
                    }
                } catch (const std::exception& e) {
                    throw std::runtime_error(where() + e.what());
                }
            }
        }
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.WriteLine(line);
        }
        in.close();
        out.Close();
        // The AC file takes the RAW file's name in one step.
        std::filesystem::rename(acPath, rawPath);
        return true;
    } catch (const std::exception& e) {
        if (in.is_open()) in.close();
        if (out.IsOpen()) out.Close();
        m_context.host.ShowMessage(std::string("ExportACPSSE:") + e.what());
        return false;
    }
}

}  // namespace tq::exchange
