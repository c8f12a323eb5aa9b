/*
 * Runs an AC load flow in an outside program and carries its result back into a RAW file. CallACPF
 * writes the parameter file, starts the program and waits for the solution file. ExportACPSSE then
 * reads that file through ReadACSolution into the bus and generator lists, copies the RAW file
 * with the solved values put in, and renames the copy over the original. CallACPF has to come
 * first, and a solution that was read through is deleted, so each one serves a single export.
 * FindRecord links the solution to the RAW records and remembers its last hit between calls.
 */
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
#include "app/core/psse/PSSEReader.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/ShellErrors.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"

namespace tq::exchange {

namespace {

std::string Trim(const std::string& text) { return std::string(TrimWhitespace(text)); }

// The fields of a solution line, split at every comma.
std::vector<std::string> SolutionFields(const std::string& line) {
    // Starting with one empty field means that even a blank line yields one, so callers may read
    // the first field without a check. "Bus,3" gives two fields. A carriage return is dropped, so
    // files with Windows line ends read the same.
    std::vector<std::string> out(1);
    for (char ch : line) {
        if (ch == ',') out.emplace_back();
        else if (ch != '\r') out.back() += ch;
    }
    return out;
}

long long Whole(const RAWRecord& r, int k) { return RoundToLong(r.Num(k)); }

// Writes fields 1 to 11 in the order in which they were read. ExportACPSSE changes fields 9 and 10
// before calling this, and the others come out with their values in a fixed layout.
std::string BusLine(const RAWRecord& r) {
    return RightW(Whole(r, 1), 5) + "," + QuotedLeftW(r.Text(2), 8) + "," + FixedW(r.Num(3), 4, 9) + "," +
           RightW(Whole(r, 4), 2) + "," + FixedW(r.Num(5), 3, 10) + "," + FixedW(r.Num(6), 3, 10) + "," +
           RightW(Whole(r, 7), 4) + "," + RightW(Whole(r, 8), 4) + "," + Fixed(r.Num(9), 5) + "," +
           FixedW(r.Num(10), 4, 10) + "," + RightW(Whole(r, 11), 4);
}

std::string LoadLine(const RAWRecord& r) {
    std::string line = RightW(Whole(r, 1), 5) + "," + QuotedLeftW(r.Text(2), 2) + "," + PlainDouble(r.Num(3)) + "," +
                       RightW(Whole(r, 4), 4) + "," + RightW(Whole(r, 5), 4);
    for (int k = 6; k <= 11; ++k) line += "," + FixedW(r.Num(k), 3, 10);
    return line + "," + RightW(Whole(r, 12), 4);
}

std::string GeneratorLine(const RAWRecord& r) {
    std::string line = RightW(Whole(r, 1), 5) + "," + QuotedLeftW(r.Text(2), 2);
    for (int k = 3; k <= 6; ++k) line += "," + FixedW(r.Num(k), 3, 10);
    line += "," + Fixed(r.Num(7), 5) + "," + RightW(Whole(r, 8), 5) + "," + FixedW(r.Num(9), 3, 10);
    for (int k = 10; k <= 13; ++k) line += "," + FixedW(r.Num(k), 5, 10);
    line += "," + Fixed(r.Num(14), 5) + "," + PlainDouble(r.Num(15)) + "," + FixedW(r.Num(16), 1, 7) + "," +
            FixedW(r.Num(17), 3, 10) + "," + FixedW(r.Num(18), 3, 10);
    // The last eight fields are four pairs, a whole number followed by a decimal one: 19 with 20,
    // 21 with 22, 23 with 24 and 25 with 26.
    for (int k = 19; k <= 25; k += 2) line += "," + RightW(Whole(r, k), 5) + "," + Fixed(r.Num(k + 1), 4);
    return line;
}

}  // namespace

// Blocks until the program ends. False means that it could not be started; how it ended is left to
// the caller through exitCode.
bool ChildProcessRunner::Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) {
    app::ChildProcess child;
    if (!child.Start(argv, error)) return false;
    exitCode = child.Wait();
    return true;
}

// Writes one "key,value" line for each of the parameters 901 to 908, then five limit lines if
// contingency settings are given. With a null pointer, as from CallACPF, the file ends after the
// eight.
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
            // The file is closed before the exception leaves, and what was written up to the
            // missing parameter stays on disk.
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

// Returns true once the solution file exists. The exit code is fetched but not consulted, so the
// file alone decides. Errors are shown here and come back as false, while a solution that never
// appears gives false without a message.
bool ACLoadFlowStep::CallACPF(const std::string& rawPath) {
    const std::string parameterPath = m_context.CaseFile(kACParameterFile);
    const std::string solutionPath = m_context.CaseFile(kACSolutionFile);
    try {
        WriteACParameterFile(m_context.db, parameterPath);
        std::error_code ec;
        // A solution left by an earlier run would otherwise be found at once and taken for the new
        // one. The error code form keeps a missing file from raising an exception.
        std::filesystem::remove(solutionPath, ec);
        const std::string program = (std::filesystem::path(m_programFolder) / "Quarvin").string();
        int exitCode = 0;
        std::string error;
        if (!m_runner.Run({program, m_context.caseFolder, Trim(rawPath), "0"}, exitCode, error))
            throw std::runtime_error(error.empty() ? program + " cannot be started" : error);
        bool found = false;
        // Five looks, a pause after each miss.
        for (int look = 1; look <= 5 && !found; ++look) {
            found = std::filesystem::exists(solutionPath);
            if (!found) m_pause();
        }
        if (pointerBack) pointerBack();
        return found;
    } catch (const std::exception& e) {
        if (pointerBack) pointerBack();
        m_context.host.ShowMessage("CallACPF=" + app::ErrorNumberAndDescription(e));
        return false;
    }
}

// Looks for "Bus" and "Generator" head lines, whose second field tells how many lines follow:
// "Bus,3" makes the next three lines bus results. Lines outside such blocks are skipped. On an
// error the message is shown and the file stays on disk.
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
            // Inside a block the promised number of lines must be there, so the end of the file is
            // an error here, while in the outer loop it is the normal finish.
            if (!std::getline(in, line)) throw std::runtime_error(path + ": the file ends inside a block");
            ++lineNumber;
            return SolutionFields(line);
        };
        while (std::getline(in, line)) {
            ++lineNumber;
            const std::vector<std::string> head = SolutionFields(line);
            const bool busBlock = head[0] == "Bus";
            if (!busBlock && head[0] != "Generator") continue;
            const std::size_t count = head.size() > 1 ? static_cast<std::size_t>(RoundToLong(ParseNumber(head[1]))) : 0;
            // A block replaces what an earlier block of its kind gave.
            if (busBlock) m_buses.clear();
            else m_generators.clear();
            for (std::size_t i = 0; i < count; ++i) {
                const std::vector<std::string> f = next();
                auto at = [&](std::size_t k) {
                    // A short line is turned into an exception instead of a read past the end of
                    // the fields. The catch below adds the path and the line number to it.
                    if (k >= f.size()) throw std::runtime_error("a field is missing");
                    return f[k];
                };
                try {
                    // A bus line holds number, voltage magnitude and angle; a generator line holds
                    // bus, ID and the two outputs. The ID is trimmed because FindRecord compares
                    // it with a trimmed one.
                    if (busBlock)
                        m_buses.push_back({RoundToLong(ParseNumber(at(0))), ToSingle(ParseNumber(at(1))), ToSingle(ParseNumber(at(2)))});
                    else
                        m_generators.push_back({RoundToLong(ParseNumber(at(0))), Trim(at(1)), ToSingle(ParseNumber(at(2))),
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

// Returns the 1-based place of a record, or 0 if there is none. It starts just after the last hit
// and moves outwards in both directions, so a solution in the order of the RAW file is found at
// the first look.
long ACLoadFlowStep::FindRecord(const std::vector<RAWRecord>& records, bool generator, std::int32_t bus,
                                const std::string& id) {
    const long n = static_cast<long>(records.size());
    if (n == 0) return 0;
    auto matches = [&](long k) {
        const RAWRecord& r = records[static_cast<std::size_t>(k - 1)];
        return r.Num(1) == bus && (!generator || Trim(r.Text(2)) == id);
    };
    // Entry k steps away from start, the list taken as a ring (1-based).
    auto wrap = [n](long k) { return ((k - 1) % n + n) % n + 1; };
    // The last hit may stem from a longer list, such as the buses when the generators are searched
    // next. The limit to n keeps the start inside the present list.
    const long start = m_lastFound == 0 ? 1 : std::min(m_lastFound + 1, n);
    const long half = RoundToLong(n / 2.0);
    if (matches(start)) return m_lastFound = start;
    // Half the length is enough because each step looks both ways: with six records, steps 1 to 3
    // reach the five others.
    for (long step = 1; step <= half; ++step) {
        if (matches(wrap(start + step))) return m_lastFound = wrap(start + step);
        if (matches(wrap(start - step))) return m_lastFound = wrap(start - step);
    }
    return 0;
}

// Returns false without a message if the RAW file does not exist. The new text goes to a second
// file in the same folder, so until the final rename the original stays as it was, whatever fails.
bool ACLoadFlowStep::ExportACPSSE(const std::string& rawPath) {
    if (!std::filesystem::exists(rawPath)) return false;
    m_context.host.ShowStatus("Reading AC solution ...");
    ReadACSolution();
    const std::filesystem::path raw(rawPath);
    const std::string acPath = (raw.parent_path() / kACRawFile).string();
    LineSource in;
    TextWriter out;
    try {
        std::error_code ec;
        std::filesystem::remove(acPath, ec);
        m_context.host.ShowStatus("Writing AC solution to raw file ...");
        in.Open(rawPath);
        out.Create(acPath);
        // The three heading lines of a RAW file come before the bus section and are copied as they
        // stand.
        for (int i = 0; i < 3; ++i) out.WriteLine(in.ReadLine());
        std::vector<RAWRecord> records;
        // Every record of a section, re-written, then its closing line as read.
        auto writeSection = [&](std::string (*lineOf)(const RAWRecord&)) {
            // The last entry of the list is the line that closes the section, not an element. With
            // three buses the list has four entries: the loop writes three and the line after it
            // writes the fourth as it was read.
            for (std::size_t k = 0; k + 1 < records.size(); ++k) out.WriteLine(lineOf(records[k]));
            out.WriteLine(records.back().Rest);
        };
        ReadRAWRecords(in, records, RawRecordKind::Bus, 1, m_context.host);
        for (const ACBusSolution& b : m_buses) {
            const long k = FindRecord(records, false, b.bus, {});
            // A solved bus that the RAW file does not contain is passed over, and a record without
            // a solution keeps its values.
            if (k == 0) continue;
            records[static_cast<std::size_t>(k - 1)].numbers[9] = b.vm;
            records[static_cast<std::size_t>(k - 1)].numbers[10] = b.va;
        }
        writeSection(BusLine);
        // The load flow gives no results for loads, so their values pass through and just the
        // layout is renewed. The sections must be read in file order, since the source only moves
        // forward.
        ReadRAWRecords(in, records, RawRecordKind::Load, 1, m_context.host);
        writeSection(LoadLine);
        ReadRAWRecords(in, records, RawRecordKind::Generator, 1, m_context.host);
        for (const ACGeneratorSolution& g : m_generators) {
            const long k = FindRecord(records, true, g.bus, g.id);
            if (k == 0) continue;
            // Fields 3 and 4 are the active and reactive output, which GeneratorLine prints right
            // after the ID.
            records[static_cast<std::size_t>(k - 1)].numbers[3] = g.p;
            records[static_cast<std::size_t>(k - 1)].numbers[4] = g.q;
        }
        writeSection(GeneratorLine);
        while (!in.AtEnd()) out.WriteLine(in.ReadLine());
        // Both files are closed before the rename, as Windows refuses to replace a file that is
        // still open, and closing also brings the last lines to disk.
        in.Close();
        out.Close();
        // The AC file takes the RAW file's name in one step.
        std::filesystem::rename(acPath, rawPath);
        return true;
    } catch (const ReportedError&) {
        // The reader has shown what went wrong.
        in.Close();
        // The output may not have been created yet when the error came, hence the check before
        // closing.
        if (out.IsOpen()) out.Close();
        return false;
    } catch (const std::exception& e) {
        in.Close();
        if (out.IsOpen()) out.Close();
        m_context.host.ShowMessage(std::string("ExportACPSSE:") + e.what());
        return false;
    }
}

}  // namespace tq::exchange
