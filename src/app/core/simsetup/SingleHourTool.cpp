/*
 * Analyses a single hour of a case: it combines the shift factors of a GSF file with prices or
 * injections from the hourly result files and writes comma-separated reports. GSFDirectory reads
 * the names in a GSF file and maps them to rows and columns; the factors themselves are fetched
 * later, per report. Open reads the settings and fills the two lists, and the report methods take
 * positions in those lists, so a list must not be refilled between ticking and writing. Flag texts
 * in the settings decide where a variable sits in an hourly record. A failing report section
 * leaves a message and the remaining sections still run.
 */
#include "app/core/simsetup/SingleHourTool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/core/simsetup/SimsetupText.h"
#include "app/schema/SimulationControlFile.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileReader.h"
#include "common/BinaryWriters.h"
#include "common/OpenForReading.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace fs = std::filesystem;
using results::DirectoryKind;
using results::ResultFile;

namespace {

std::string Text(const unsigned char* p, std::size_t width) { return results::FieldText(p, width); }

// Seconds and nanoseconds are joined in one number, so two writes within the same second can still
// be told apart. On failure both outputs stay unchanged.
bool FileStamp(const std::string& path, std::int64_t& mtime, std::int64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    size = static_cast<std::int64_t>(st.st_size);
    return true;
}

// clear() lifts the failed state that an earlier short read leaves, which would make this read
// fail too. On false, out has the full size but may be only partly filled.
bool ReadAt(std::istream& in, std::int64_t offset, std::size_t bytes, std::vector<unsigned char>& out) {
    out.resize(bytes);
    in.clear();
    in.seekg(offset);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(bytes)));
}

// Flag numbers start at 1 and both ends count; flags beyond the end of the text are off. With
// "10110", flags 2 to 4 give 2.
int CountOn(const std::string& flags, int from, int to) {
    int n = 0;
    for (int i = from; i <= to && static_cast<std::size_t>(i) <= flags.size(); ++i) n += flags[static_cast<std::size_t>(i - 1)] == '1';
    return n;
}

// Cuts at the first c only and returns the whole trimmed name when c does not occur:
// "DC:101_205_1" with ':' gives "101_205_1".
std::string After(const std::string& name, char c) {
    const auto p = name.find(c);
    return Trim(p == std::string::npos ? name : name.substr(p + 1));
}

struct KindFile {
    ResultFile file;
    DirectoryKind dir;
};
// Ties each kind name to its result file and directory layout, so the two cannot be paired wrongly
// by a caller. A misspelled kind throws before any path is built.
KindFile FileOfKind(const std::string& kind) {
    static const std::map<std::string, KindFile> kinds = {
        {"Bus", {ResultFile::HourlyBus, DirectoryKind::Bus}},
        {"Generator", {ResultFile::HourlyGenerator, DirectoryKind::Generator}},
        {"Area", {ResultFile::HourlyArea, DirectoryKind::Area}},
        {"Branch", {ResultFile::HourlyBranch, DirectoryKind::Branch}},
        {"Contingency", {ResultFile::HourlyContingency, DirectoryKind::Contingency}},
        {"Interface", {ResultFile::HourlyInterface, DirectoryKind::Interface}},
        {"Nomogram", {ResultFile::HourlyNomogram, DirectoryKind::Nomogram}},
        {"DCLine", {ResultFile::HourlyDCLine, DirectoryKind::DCLine}},
        {"Shifter", {ResultFile::HourlyShifter, DirectoryKind::Shifter}},
    };
    auto it = kinds.find(kind);
    if (it == kinds.end()) throw std::invalid_argument("Unknown result kind '" + kind + "'.");
    return it->second;
}

}  // namespace

// Returns 1 to 24, hour 1 being the one that starts at midnight. 12 AM goes 12, 0, 1; 11 AM gives
// 12; 12 PM goes 24, 12, 13; 11 PM gives 24.
int AnalysisHourOfDay(int clock, bool pm) {
    int h = clock + (pm ? 12 : 0);
    if (h == 12) h = 0;
    else if (h == 24) h = 12;
    return h + 1;
}

// Counts hours from 1: day 2 of the year at 1 PM gives 24 + 14 = 38.
long AnalysisHourOfYear(int month, int day, int year, int clock, bool pm) {
    return (GetDayOfYear(month, day, year) - 1) * 24L + AnalysisHourOfDay(clock, pm);
}

// Prefers a file made for this very hour, h being 1 to 24, and otherwise names GSF.bin without
// testing that it exists. Numbers are not padded: hour 7 of January 5, 2024 looks for
// GSF_2024-1-5-7.bin.
std::string SelectGSFFile(const std::string& casePath, int year, int month, int day, int h) {
    const std::string name = "GSF_" + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) +
                             "-" + std::to_string(h) + ".bin";
    std::error_code ec;
    return fs::is_regular_file(casePath + "/" + name, ec) ? name : "GSF.bin";
}

// Records run by trial, then day, then hour, counted from 0. In a period of 10 days, the third day
// of trial 2 at hour 5 is record 24 x 2 + 24 x 1 x 10 + 4 = 292.
std::optional<std::int64_t> HourRecordIndex(const results::DateHeader& hd, int month, int day, int year, int h,
                                            int trial) {
    const int d = GetDayOfYear(month, day, year);
    const int ds = GetDayOfYear(hd.startMonth, hd.startDay, hd.startYear);
    const int de = GetDayOfYear(hd.endMonth, hd.endDay, hd.endYear);
    // The year must equal the header's start year because d, ds and de are days of a year and can
    // be compared only within one.
    if (year != hd.startYear || d < ds || d > de || h < 1 || h > 24 || trial < 1) return std::nullopt;
    return 24LL * (d - ds) + 24LL * (trial - 1) * (de - ds + 1) + (h - 1);
}

// Shift-factor rows and columns are looked up by this exact text, so any code that searches for a
// branch has to build the same form, such as 101_205_1.
std::string BranchName(std::int32_t from, std::int32_t to, const std::string& circuit) {
    return std::to_string(from) + "_" + std::to_string(to) + "_" + circuit;
}

// ---- shift-factor directory ----

bool GSFDirectory::Load(const std::string& file, std::string& error) {
    namespace g = results::gsf;
    // The path is emptied together with the lists and set again only after every check has passed,
    // so IsCurrent is false after a failed load.
    rows.clear();
    columns.clear();
    path.clear();
    std::int64_t mtime = 0, bytes = 0;
    FileReader in(file);
    if (!in) {
        error = in.Error();
        return false;
    }
    if (!FileStamp(file, mtime, bytes)) {
        error = "Cannot open '" + file + "'.";
        return false;
    }
    std::vector<unsigned char> buf;
    if (!ReadAt(in, 0, g::kHeaderBytes, buf)) {
        error = "'" + file + "' is shorter than its header.";
        return false;
    }
    std::int32_t h[10];
    // The header is ten little-endian 32-bit integers; those from h[2] on are the eight counts.
    for (int i = 0; i < 10; ++i) h[i] = LoadInt32LE(buf.data() + 4 * i);
    counts = g::Counts{h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9]};
    // Negative counts are refused before file and buffer sizes are computed from them.
    for (int i = 2; i < 10; ++i)
        if (h[i] < 0) {
            error = "'" + file + "' has a negative count in its header.";
            return false;
        }
    // An exact match of the size shows that the counts describe this file, before they are used to
    // size the directory buffer and, later, to place reads of the factors.
    if (counts.FileBytes() != bytes) {
        error = "'" + file + "' holds " + std::to_string(bytes) + " bytes where its header gives " +
                std::to_string(counts.FileBytes()) + ".";
        return false;
    }
    if (!ReadAt(in, g::kHeaderBytes, static_cast<std::size_t>(counts.DirectoryBytes()), buf)) {
        error = "Cannot read the directory of '" + file + "'.";
        return false;
    }
    // The directory is walked twice: q collects the separate fields, p builds the joined names.
    // Both must pass the blocks in file order B, I, C, N, J, D, P, A with the same widths, or
    // everything after a wrong step is misread.
    const unsigned char* p = buf.data();
    // In a branch identity the from bus number is at byte 0, the to bus number at 24 and the
    // circuit at 48; the bus names lie between them.
    auto line = [&](const unsigned char* q) {
        return BranchName(LoadInt32LE(q), LoadInt32LE(q + 24), Text(q + 48, g::kCktBytes));
    };
    rowFields.clear();
    columnFields.clear();
    {
        const unsigned char* q = buf.data();
        auto branch = [&](const unsigned char* b) {
            return std::vector<std::string>{std::to_string(LoadInt32LE(b)), Text(b + 4, g::kBusNameBytes),
                                            std::to_string(LoadInt32LE(b + 24)), Text(b + 28, g::kBusNameBytes),
                                            Text(b + 48, g::kCktBytes)};
        };
        for (int i = 0; i < counts.B; ++i, q += g::kBranchIdentityBytes) rowFields.push_back(branch(q));
        for (int i = 0; i < counts.I; ++i, q += g::kNameBytes) rowFields.push_back({Text(q, g::kNameBytes)});
        for (int i = 0; i < counts.C; ++i, q += g::kCheckLineBytes) {
            // A checked line is a contingency name followed by a branch identity, so its row gets
            // six fields, the name first.
            std::vector<std::string> f{Text(q, g::kContingencyNameBytes)};
            for (std::string& v : branch(q + g::kContingencyNameBytes)) f.push_back(std::move(v));
            rowFields.push_back(std::move(f));
        }
        for (int i = 0; i < counts.N; ++i, q += g::kNameBytes) rowFields.push_back({Text(q, g::kNameBytes)});
        for (int i = 0; i < counts.J; ++i, q += g::kInjectionBusBytes)
            columnFields.push_back(
                {std::to_string(LoadInt32LE(q)), Text(q + 4, g::kBusNameBytes), GeneralSingle(LoadFloat32LE(q + 24))});
        // D and P entries share one layout, so a single loop takes both, the D entries first. The
        // second walk separates them because their prefixes differ.
        for (int i = 0; i < counts.D + counts.P; ++i, q += g::kBranchIdentityBytes) columnFields.push_back(branch(q));
        for (int i = 0; i < counts.A; ++i, q += g::kLoadAreaBytes)
            columnFields.push_back({Text(q, 20), Text(q + 20, 20)});
    }
    for (int i = 0; i < counts.B; ++i, p += g::kBranchIdentityBytes) rows.push_back(line(p));
    for (int i = 0; i < counts.I; ++i, p += g::kNameBytes) rows.push_back(Text(p, g::kNameBytes));
    // The reports search for this form, for example OUT1_101_205_1, with the contingency name
    // trimmed before it is joined.
    for (int i = 0; i < counts.C; ++i, p += g::kCheckLineBytes)
        rows.push_back(Trim(Text(p, g::kContingencyNameBytes)) + "_" + line(p + g::kContingencyNameBytes));
    for (int i = 0; i < counts.N; ++i, p += g::kNameBytes) rows.push_back(Text(p, g::kNameBytes));
    for (int i = 0; i < counts.J; ++i, p += g::kInjectionBusBytes)
        columns.push_back("Bus:" + std::to_string(LoadInt32LE(p)) + "      " + Text(p + 4, g::kBusNameBytes) + "  " +
                          GeneralSingle(LoadFloat32LE(p + 24)));
    for (int i = 0; i < counts.D; ++i, p += g::kBranchIdentityBytes) columns.push_back("DC:" + line(p));
    for (int i = 0; i < counts.P; ++i, p += g::kBranchIdentityBytes) columns.push_back("PAR:" + line(p));
    for (int i = 0; i < counts.A; ++i, p += g::kLoadAreaBytes) columns.push_back("Area:" + Text(p, 20));
    path = file;
    // This stamp was taken before the directory was read, so a file rewritten since then no longer
    // counts as current.
    stamp = mtime;
    size = bytes;
    rowIndex.clear();
    // The same name may occur on several rows, so each name keeps all its rows in ascending order
    // and FindRow chooses by range.
    for (std::size_t r = 0; r < rows.size(); ++r) rowIndex[Trim(rows[r])].push_back(static_cast<int>(r));
    columnBus.clear();
    for (int c = 0; c < counts.J; ++c) {
        // The number after "Bus:" (at most the digits that follow).
        const std::string t = After(columns[static_cast<std::size_t>(c)], ':');
        std::size_t n = 0;
        while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n]))) ++n;
        // One to nine digits are accepted, which fit a long on any platform. A ten-digit number,
        // or one with a minus sign, gives -1.
        columnBus.push_back(n > 0 && n < 10 ? std::stol(t.substr(0, n)) : -1);
    }
    return true;
}

// Path, modification time and size must all match, which saves reading an unchanged file again for
// each report. An empty path marks a directory that is not loaded.
bool GSFDirectory::IsCurrent(const std::string& file) const {
    std::int64_t mtime = 0, bytes = 0;
    return !path.empty() && path == file && FileStamp(file, mtime, bytes) && mtime == stamp && bytes == size;
}

// The range is half open, first included and last not. It decides between blocks, since an
// interface and a nomogram may carry the same name.
int GSFDirectory::FindRow(const std::string& name, std::int64_t first, std::int64_t last) const {
    auto it = rowIndex.find(Trim(name));
    if (it == rowIndex.end()) return -1;
    for (int r : it->second)
        if (r >= first && r < last) return r;
    return -1;
}

// Bus columns are the first block of the file, so a position in columnBus is the column number
// itself.
int GSFDirectory::BusColumn(long bus) const {
    const auto it = std::find(columnBus.begin(), columnBus.end(), bus);
    return it == columnBus.end() ? -1 : static_cast<int>(it - columnBus.begin());
}

// Compares the trimmed text after the first colon, case included. The prefix plays no part, so the
// caller's range has to select the block: a DC and a PAR column may have the same name.
int GSFDirectory::NamedColumn(const std::string& name, std::int64_t first, std::int64_t last) const {
    const std::string want = Trim(name);
    for (std::int64_t c = std::max<std::int64_t>(first, 0); c < last && c < static_cast<std::int64_t>(columns.size()); ++c)
        if (After(columns[static_cast<std::size_t>(c)], ':') == want) return static_cast<int>(c);
    return -1;
}

// ---- settings ----

RunSettings ReadRunSettings(const std::string& casePath) {
    // The settings come from the case folder's control file and not from the table, so a table
    // edited since that file was written does not change how the results are read. A missing name
    // reads as empty text.
    const auto v = schema::ReadSimulationControlFile(casePath + "/" + schema::kSimulationControlFileName);
    auto get = [&](const char* name) { return Trim(schema::LookupSimulationControlValue(v, name).value_or("")); };
    RunSettings s;
    s.monteCarlo = ParseNumber(get("Monte Carlo Simulation")).value_or(0) != 0;
    const long trials = static_cast<long>(ParseWholeNumber(get("Number of Monte Carlo Trials")).value_or(1));
    // Without Monte Carlo, or with a count below 1, there is exactly one trial.
    s.trials = !s.monteCarlo || trials < 1 ? 1 : static_cast<int>(trials);
    s.saveGeneratorKey = get("Save Generator Key for Output") == "1";
    s.busFlags = get("Hour Var Selection Bus");
    s.lineFlags = get("Hour Var Selection Line");
    s.conMonFlags = get("Hour Var Selection Con. Mon. Line");
    s.generatorFlags = get("Hour Var Selection Generator");
    s.areaFlags = get("Hour Var Selection ARZ");
    // With the emission model off the count is not read, and the emission flags then add no values
    // for the types listed in the file.
    if (ParseWholeNumber(get("Emission Model Option")).value_or(0) >= 1) {
        const std::string e = get("Emission Group Type Indices");
        s.emissionTypes = static_cast<int>(std::count(e.begin(), e.end(), '1'));
    }
    const std::string a = get("Ancillary Service Type Index");
    s.asTypes = static_cast<int>(std::count(a.begin(), a.end(), '1'));
    return s;
}

// Three trials give 1, 2, 3 and All; a single trial gives just 1.
std::vector<std::string> TrialChoices(const RunSettings& s) {
    std::vector<std::string> out;
    for (int i = 1; i <= s.trials; ++i) out.push_back(std::to_string(i));
    if (s.monteCarlo && s.trials > 1) out.push_back("All");
    return out;
}

// values is how many variables each element has in a record; position is the flag's place among
// them, counted from 1, or 0 when it is not selected. With "1101", flag 2 has position 2 of 3 and
// flag 3 has position 0.
VariablePosition LinePosition(const std::string& flags, int flagCount, int flag) {
    VariablePosition v;
    v.values = CountOn(flags, 1, flagCount);
    v.position = static_cast<std::size_t>(flag) <= flags.size() && flags[static_cast<std::size_t>(flag - 1)] == '1'
                     ? CountOn(flags, 1, flag)
                     : 0;
    return v;
}

namespace {
// Values per element and position of a flag when flags [a1,a2] count once,
// [e1,e2] E times and [s1,s2] S times.
VariablePosition Expanded(const std::string& f, int a2, int e2, int s2, int E, int S, int flag) {
    // Sums the values up to a flag, each range with its own weight. With a2 = 21, e2 = 23, s2 =
    // 26, E = 2, S = 3 and flags 1, 5, 22 and 24 on, an element has 2 + 2 + 3 = 7 values. Flag 5
    // is at position 2; flag 22 is at 4, the last of its two values.
    auto weighted = [&](int upto) {
        return CountOn(f, 1, std::min(upto, a2)) + E * CountOn(f, a2 + 1, std::min(upto, e2)) +
               S * CountOn(f, e2 + 1, std::min(upto, s2));
    };
    VariablePosition v;
    v.values = weighted(s2);
    v.position = static_cast<std::size_t>(flag) <= f.size() && f[static_cast<std::size_t>(flag - 1)] == '1' ? weighted(flag) : 0;
    return v;
}
}  // namespace

// Flags 1 to 21 hold one value each, 22 and 23 one for each emission type, 24 to 26 one for each
// ancillary service type.
VariablePosition GeneratorPosition(const RunSettings& s, int flag) {
    return Expanded(s.generatorFlags, 21, 23, 26, s.emissionTypes, s.asTypes, flag);
}
// The same scheme as for generators with other limits: single values up to flag 23, emission types
// for 24 and 25, ancillary service types for 26 to 28.
VariablePosition AreaPosition(const RunSettings& s, int flag) {
    return Expanded(s.areaFlags, 23, 25, 28, s.emissionTypes, s.asTypes, flag);
}

// ---- the tool ----

SingleHourTool::SingleHourTool(db::Connection& caseConnection, std::string casePath)
    : m_db(caseConnection), m_casePath(std::move(casePath)) {}

void SingleHourTool::Open() {
    if (m_db.Scalar("SELECT count(*) FROM SimulationControl").AsInt64() == 0)
        throw std::runtime_error("Simulation Control Table is empty.");
    const OleDateTime start = ParseDateText(
        m_db.Scalar("SELECT Value FROM SimulationControl WHERE Name = 'Simulation Start Date'").AsText());
    int h, mi, s;
    // A start date that is not valid leaves year, month and day as they were. The time of day is
    // read only because GetParts delivers it, and is not used.
    if (start.IsValid()) start.GetParts(year, month, day, h, mi, s);
    // HourlyPath depends on analysisYear and m_settings, so both are set before the lists are
    // filled.
    analysisYear = year;
    // 12 with pm false is midnight, which AnalysisHourOfDay turns into hour 1.
    clock = 12;
    pm = false;
    m_settings = ReadRunSettings(m_casePath);
    trial = 1;
    // The returned error texts are not used here, so a case without hourly results opens with
    // empty lists.
    FillLMPList("Bus");
    FillFlowList("Branch");
}

// Uses analysisYear, not year. The report methods copy year into it first, so that their files
// match the date being analysed.
std::string SingleHourTool::HourlyPath(const std::string& kind) const {
    return m_casePath + "/" + results::ResultFileName(FileOfKind(kind).file, analysisYear, m_settings.monteCarlo);
}

namespace {

// Generator key -> (name, bus) of the case's Generator table.
std::map<long, std::pair<std::string, long>> GeneratorKeys(db::Connection& db) {
    std::map<long, std::pair<std::string, long>> keys;
    // emplace keeps the first entry of a key, so if a key occurs twice the generator that sorts
    // first by name wins.
    db::Statement st = db.Prepare("SELECT GeneratorName, GeneratorKey, BusID FROM Generator ORDER BY GeneratorName");
    while (st.Step()) keys.emplace(static_cast<long>(st.GetInt64(1)), std::make_pair(st.GetText(0), static_cast<long>(st.GetInt64(2))));
    return keys;
}

}  // namespace

// The kind is stored and the list emptied before the file is read, so an error leaves an empty
// list of the new kind. WriteLMPReport relies on the layout used here: text holds the bus number
// or area position, cols[0] the name.
std::string SingleHourTool::FillLMPList(const std::string& kind) {
    lmpKind = kind;
    lmpList.clear();
    results::ResultDirectory dir;
    std::string error;
    if (!results::ReadResultDirectory(HourlyPath(kind), FileOfKind(kind).dir, dir, error)) return error;
    if (kind == "Bus") {
        for (const auto& b : dir.buses) {
            const std::string kv = GeneralSingle(b.baseKV);
            lmpList.push_back({std::to_string(b.busId), {b.name, kv, ""},
                               std::to_string(b.busId) + "      " + b.name + "  " + kv + " kV"});
        }
    } else if (kind == "Generator") {
        const auto keys = m_settings.saveGeneratorKey ? GeneratorKeys(m_db) : decltype(GeneratorKeys(m_db)){};
        for (const auto& g : dir.generators) {
            long bus = g.keyOrBus;
            // With this setting keyOrBus is a generator key and the bus comes from the case's
            // table. A key that is not in the table stays and is shown in place of the bus number.
            if (m_settings.saveGeneratorKey) {
                auto it = keys.find(g.keyOrBus);
                if (it != keys.end()) bus = it->second.second;
            }
            lmpList.push_back({std::to_string(bus), {g.name, g.id, ""},
                               std::to_string(bus) + "      " + g.id + "  " + g.name});
        }
    } else {
        for (const auto& a : dir.positioned)
            lmpList.push_back({std::to_string(a.position), {a.name, a.region, ""},
                               std::to_string(a.position) + "      " + a.name});
    }
    return {};
}

// WriteFlowReport joins text and cols into its search key, so their order matters. A branch keeps
// its from bus in text; a contingency keeps its name there and moves both buses and the circuit
// one place on.
std::string SingleHourTool::FillFlowList(const std::string& kind) {
    flowKind = kind;
    flowList.clear();
    results::ResultDirectory dir;
    std::string error;
    if (!results::ReadResultDirectory(HourlyPath(kind), FileOfKind(kind).dir, dir, error)) return error;
    if (kind == "Branch") {
        for (const auto& b : dir.branches) {
            const auto& id = b.branch;
            flowList.push_back({std::to_string(id.fromBus), {std::to_string(id.toBus), id.circuit, ""},
                                std::to_string(id.fromBus) + " _ " + std::to_string(id.toBus) + " _ " + id.circuit});
        }
    } else if (kind == "Contingency") {
        for (const auto& c : dir.contingencies)
            for (const auto& m : c.checked) {
                const auto& id = m.branch;
                flowList.push_back({c.name, {std::to_string(id.fromBus), std::to_string(id.toBus), id.circuit},
                                    c.name + ":  " + std::to_string(id.fromBus) + " _ " + std::to_string(id.toBus) +
                                        " _ " + id.circuit});
            }
    } else {
        for (const auto& n : dir.named) flowList.push_back({n.name, {"", "", ""}, n.name});
    }
    return {};
}

// Ten items pass and eleven do not; an empty selection passes as well.
std::optional<std::string> SingleHourTool::CheckTicks(std::size_t ticked, bool lmp) {
    if (ticked <= 10) return std::nullopt;
    return std::string("Please select ten or less items at a time for ") +
           (lmp ? "LMP congestion analysis." : "flow analysis.");
}

// A load that fails late may already have filled the counts, so m_gsf is replaced by an empty
// directory. The reports then see no rows or columns, only zero counts.
bool SingleHourTool::EnsureDirectory(const std::string& file, std::vector<Notice>& messages) {
    if (m_gsf.IsCurrent(file)) return true;
    std::string error;
    if (m_gsf.Load(file, error)) return true;
    m_gsf = GSFDirectory{};
    messages.push_back({"Error Occured. Err = " + error +
                        "\r\nThe GSF is from a previous version and you need to re-run the GSF calculation."});
    return false;
}

// The pair of column titles is repeated once for each entry. The callers' labels also fill two
// cells for each entry, which keeps both heading lines aligned with the data.
std::string SingleHourTool::Heading(const char* title, const char* note1, const char* note2, const char* lead,
                                    const std::string& labels, const char* columns, const char* pair,
                                    std::size_t entries) const {
    std::string out = std::string(title) + "on " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                      std::to_string(year) + " at " + std::to_string(clock) + ":00 " + (pm ? "PM" : "AM") + "\r\n";
    out += std::string(note1) + "\r\n" + note2 + "\r\n\r\n" + lead + labels + "\r\n" + columns;
    for (std::size_t j = 0; j < entries; ++j) out += pair;
    return out + "\r\n";
}

// The file is chosen again for each report, because a changed date or hour may have a file of its
// own.
bool SingleHourTool::PrepareDirectory(std::vector<Notice>& messages) {
    const std::string file =
        m_casePath + "/" + SelectGSFFile(m_casePath, year, month, day, AnalysisHourOfDay(clock, pm));
    return EnsureDirectory(file, messages);
}

namespace {

// An hourly file's directory and the values of the analysed hour.
struct HourData {
    results::ResultDirectory dir;
    std::vector<float> record;
};

// Reads the directory and the record of the hour; the record holds lead +
// count x K values. Throws std::runtime_error with the reason.
HourData ReadHour(const std::string& path, DirectoryKind kind, std::int64_t elements, int lead, int perElement,
                  int month, int day, int year, int hourOfDay, int trial, bool readRecord = true) {
    HourData d;
    std::string error;
    if (!results::ReadResultDirectory(path, kind, d.dir, error)) throw std::runtime_error(error);
    // Callers pass false when none of the file's variables was selected: a record would hold no
    // values, but they still walk the directory.
    if (!readRecord) return d;
    if (trial < 1) throw std::runtime_error("'All' names no single Monte Carlo trial; choose one trial to analyse the hour.");
    // -1 takes the count in the directory. Contingency files pass their own number, because a
    // record has one block for each checked line, not for each contingency.
    const std::int64_t n = elements >= 0 ? elements : d.dir.count;
    const auto index = HourRecordIndex(d.dir.header, month, day, year, hourOfDay, trial);
    if (!index) throw std::runtime_error("The hour lies outside the period of '" + path + "'.");
    // Values are 4-byte floats. With lead 1, 50 elements and 7 values each, a record has 351
    // values or 1404 bytes, and record 2 starts 2808 bytes after DataOffset().
    const std::uint64_t bytes = 4ULL * static_cast<std::uint64_t>(lead + n * perElement);
    const std::uint64_t offset = d.dir.DataOffset() + static_cast<std::uint64_t>(*index) * bytes;
    // Tested before the buffer is allocated, so a file that stops early is reported by record
    // number.
    if (offset + bytes > d.dir.fileBytes)
        throw std::runtime_error("'" + path + "' ends before record " + std::to_string(*index) + ".");
    FileReader in(path);
    std::vector<unsigned char> buf;
    if (!ReadAt(in, static_cast<std::int64_t>(offset), bytes, buf)) throw std::runtime_error("Cannot read '" + path + "'.");
    d.record.resize(bytes / 4);
    for (std::size_t i = 0; i < d.record.size(); ++i) d.record[i] = LoadFloat32LE(buf.data() + 4 * i);
    return d;
}

// Position counts from 1, and 0 means the variable was not selected, which reads as 0. With lead 1
// and 7 values per element, position 2 of element 3 is at index 1 + 21 + 1 = 23.
float Value(const HourData& d, int lead, int perElement, int position, std::size_t element) {
    if (position <= 0) return 0.0f;
    return d.record[static_cast<std::size_t>(lead) + element * static_cast<std::size_t>(perElement) +
                    static_cast<std::size_t>(position - 1)];
}

// Columns `cols` of every row, read in one pass over the value area.
std::vector<std::vector<float>> ReadColumns(const GSFDirectory& g, const std::vector<int>& cols) {
    // The file stores whole rows one after another, so a column is spread over the entire value
    // area. A column of -1 keeps its place and stays zero, so that out[j] belongs to cols[j].
    std::vector<std::vector<float>> out(cols.size(), std::vector<float>(static_cast<std::size_t>(g.counts.Rows()), 0.0f));
    const std::int64_t C = g.counts.Columns(), R = g.counts.Rows();
    if (R <= 0 || C <= 0) return out;
    FileReader in(g.path);
    const std::int64_t rowBytes = 4 * C;
    // Reads about 8 MiB at a time, but at least one row. With 1000 columns a row takes 4000 bytes
    // and a chunk holds 2097 rows.
    const std::int64_t rowsPerChunk = std::max<std::int64_t>(1, (8 << 20) / rowBytes);
    std::vector<unsigned char> buf;
    for (std::int64_t r0 = 0; r0 < R; r0 += rowsPerChunk) {
        const std::int64_t n = std::min(rowsPerChunk, R - r0);
        if (!ReadAt(in, g.counts.RowOffset(r0), static_cast<std::size_t>(n * rowBytes), buf))
            throw std::runtime_error("Cannot read the shift factors of '" + g.path + "'.");
        for (std::int64_t r = 0; r < n; ++r)
            for (std::size_t j = 0; j < cols.size(); ++j)
                if (cols[j] >= 0)
                    out[j][static_cast<std::size_t>(r0 + r)] = LoadFloat32LE(buf.data() + r * rowBytes + 4LL * cols[j]);
    }
    return out;
}

// A row is contiguous, so one read is enough. Row -1 returns zeros, not an empty list, so callers
// have to test the row number to tell "not found" from factors of 0.
std::vector<float> ReadRowValues(const GSFDirectory& g, int row) {
    std::vector<float> out(static_cast<std::size_t>(g.counts.Columns()), 0.0f);
    if (row < 0 || out.empty()) return out;
    FileReader in(g.path);
    std::vector<unsigned char> buf;
    if (!ReadAt(in, g.counts.RowOffset(row), out.size() * 4, buf))
        throw std::runtime_error("Cannot read the shift factors of '" + g.path + "'.");
    for (std::size_t c = 0; c < out.size(); ++c) out[c] = LoadFloat32LE(buf.data() + 4 * c);
    return out;
}

// Bus names by number, read once for a report.
class BusNames {
public:
    explicit BusNames(db::Connection& db) : m_db(db) {}
    // The table is read at the first call, so a report that names no bus never queries it. An
    // unknown bus gives an empty name. The returned reference is valid as long as this object
    // lives.
    const std::string& operator()(long bus) {
        if (!m_loaded) {
            db::Statement st = m_db.Prepare("SELECT BusID, Name FROM Bus ORDER BY BusID");
            while (st.Step()) m_names.emplace(static_cast<long>(st.GetInt64(0)), st.GetText(1));
            m_loaded = true;
        }
        auto it = m_names.find(bus);
        return it == m_names.end() ? m_empty : it->second;
    }

private:
    db::Connection& m_db;
    bool m_loaded = false;
    std::map<long, std::string> m_names;
    std::string m_empty;
};

// One report section: its error ends it with a message, the next one runs.
void RunSection(std::vector<SingleHourTool::Notice>& messages, const char* prefix, const std::function<void()>& body) {
    // Lines that a section added before it threw stay in the report.
    try {
        body();
    } catch (const std::exception& e) {
        messages.push_back({prefix + std::string(e.what())});
    }
}

// Turns the exception into false, so that each report can give a message of its own.
bool WriteText(const std::string& path, const std::string& text) {
    try {
        WriteOutputFile(path, text);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

// Writes a line for each constraint with a nonzero price, with the factor and factor x price for
// each ticked entry. The text is built in memory and written at the end. Without a usable GSF file
// the constraints are still listed, marked "not found". False means the file could not be written;
// other troubles are found in messages. A ticked position outside lmpList throws.
bool SingleHourTool::WriteLMPReport(const std::string& path, const std::vector<std::size_t>& ticked,
                                    std::vector<Notice>& messages) {
    const int h = AnalysisHourOfDay(clock, pm);
    analysisYear = year;
    const bool haveDirectory = PrepareDirectory(messages);
    const auto& g = m_gsf;
    // The row ranges come from the shift-factor file's own counts: the hourly
    // interface file also lists the ramp entries ("<name>_<hours>_Ramp"),
    // which have no rows of their own, so its count would push the
    // contingency and nomogram ranges past their rows.
    const std::int64_t L = g.counts.B, I = g.counts.I, Q = g.counts.C, R = g.counts.Rows();
    // Areas are the last block of columns. The cast makes the whole sum 64-bit.
    const std::int64_t areaFirst = static_cast<std::int64_t>(g.counts.J) + g.counts.D + g.counts.P;

    std::vector<int> cols;
    std::string labels;
    for (std::size_t t : ticked) {
        const Entry& e = lmpList.at(t);
        std::string label;
        // -1 marks an entry without a column. It keeps its two cells in heading and lines, so the
        // entries after it do not shift.
        int col = -1;
        if (lmpKind == "Area") {
            label = Trim(e.cols[0]);
            col = haveDirectory ? g.NamedColumn(label, areaFirst, areaFirst + g.counts.A) : -1;
        } else {
            label = Trim(e.cols[0]) + "(" + Trim(e.text) + ")";
            // Bus and generator entries both hold a bus number in text, so a generator is reported
            // with the factors of its bus.
            col = haveDirectory ? g.BusColumn(ParseWholeNumber(e.text).value_or(0)) : -1;
        }
        cols.push_back(col);
        labels += label + " ," + label + " ,";
    }
    std::string out = Heading("LMP Analysis     ", "Note 1: All Constaints with nonzero shadow price are listed here",
                              "Note 2: Except for wheeling for branches", ", , , ,", labels,
                              "Constraint Name,Type,Long Name,Shadow Price ($/MWh),", "GSF,LMP_Congestion,",
                              ticked.size());

    std::vector<std::vector<float>> gsf;
    if (haveDirectory) {
        if (R <= 0) messages.push_back({"There is no constraint to report.", MsgIcon::Exclamation});
        try {
            // If this throws, gsf stays empty and the lines below print "not found" for the
            // factors.
            gsf = ReadColumns(g, cols);
        } catch (const std::exception& e) {
            messages.push_back({std::string("Error Occured. Err = ") + e.what()});
        }
    }
    auto line = [&](int row, const char* kind, const std::string& search, const std::string& longName, float price) {
        if (row < 0) {
            // A constraint without a row in the GSF file is listed by the name searched for and
            // its price, with no cells for the entries.
            out += std::string("not found,") + kind + "," + search + "," + GeneralSingle(price) + "\r\n";
            return;
        }
        out += g.rows[static_cast<std::size_t>(row)] + "," + kind + "," + longName + "," + GeneralSingle(price);
        for (std::size_t j = 0; j < cols.size(); ++j) {
            if (cols[j] < 0 || gsf.empty()) {
                out += ",not found,";
                continue;
            }
            const float f = gsf[j][static_cast<std::size_t>(row)];
            // The congestion part is the factor times the shadow price: 0.25 at a price of 40
            // gives 10.
            out += "," + GeneralSingle(f) + "," + GeneralSingle(f * price);
        }
        out += "\r\n";
    };
    auto section = [&](const char*, const std::function<void()>& body) { RunSection(messages, "Error: ", body); };
    const int t = m_settings.monteCarlo ? trial : 1;
    BusNames busName(m_db);
    section("Branch", [&] {
        // The flags are read again from the control file, so they fit the result files even if a
        // run has ended since Open.
        const VariablePosition v = LinePosition(ReadRunSettings(m_casePath).lineFlags, 4, 2);
        const HourData d = ReadHour(HourlyPath("Branch"), DirectoryKind::Branch, -1, 0, v.values, month, day, year, h, t,
                                    v.values > 0);
        for (std::size_t e = 0; e < d.dir.branches.size(); ++e) {
            const float price = v.values > 0 ? Value(d, 0, v.values, v.position, e) : 0.0f;
            // Written as a negated comparison so that a NaN price is skipped as well.
            if (!(std::fabs(price) > 0)) continue;
            const auto& id = d.dir.branches[e].branch;
            const std::string search = BranchName(id.fromBus, id.toBus, id.circuit);
            const std::string longName = busName(id.fromBus) + "_" + std::to_string(id.fromBus) + " TO " +
                                         busName(id.toBus) + "_" + std::to_string(id.toBus) + " " + id.circuit;
            line(g.FindRow(search, 0, L), "Branch", search, longName, price);
        }
    });
    section("Interface", [&] {
        const HourData d = ReadHour(HourlyPath("Interface"), DirectoryKind::Interface, -1, 0,
                                    results::kInterfaceHourValues, month, day, year, h, t);
        for (std::size_t e = 0; e < d.dir.named.size(); ++e) {
            // Interface records have a fixed layout, so the price is at position 2 whatever the
            // flags are.
            const float price = Value(d, 0, results::kInterfaceHourValues, 2, e);
            if (!(std::fabs(price) > 0)) continue;
            const std::string& name = d.dir.named[e].name;
            // A ramp entry such as Path1_3_Ramp is searched as Path1, the interface whose row it
            // shares, while the line shows its full name.
            const std::string search = name.find("_Ramp") != std::string::npos ? name.substr(0, name.find('_')) : name;
            line(g.FindRow(search, L, L + I), "Interface", search, name, price);
        }
    });
    section("Contingency", [&] {
        const VariablePosition v = LinePosition(ReadRunSettings(m_casePath).conMonFlags, 3, 2);
        results::ResultDirectory probe;
        std::string error;
        // The record length depends on the number of checked lines over all contingencies, so the
        // directory is read once beforehand to learn it.
        if (!results::ReadResultDirectory(HourlyPath("Contingency"), DirectoryKind::Contingency, probe, error))
            throw std::runtime_error(error);
        if (probe.totalChecked < 1) return;
        const HourData d = ReadHour(HourlyPath("Contingency"), DirectoryKind::Contingency, probe.totalChecked, 0,
                                    v.values, month, day, year, h, t, v.values > 0);
        std::size_t e = 0;
        for (const auto& c : d.dir.contingencies)
            for (const auto& m : c.checked) {
                const float price = v.values > 0 ? Value(d, 0, v.values, v.position, e) : 0.0f;
                // e runs on across contingencies, because the record holds the checked lines in
                // one sequence. It advances before the skip below; otherwise each line after a
                // zero price would read a wrong value.
                ++e;
                if (!(std::fabs(price) > 0)) continue;
                const auto& id = m.branch;
                const std::string search = Trim(c.name) + "_" + BranchName(id.fromBus, id.toBus, id.circuit);
                const std::string longName = c.name + ": " + busName(id.fromBus) + "_" +
                                             std::to_string(id.fromBus) + " TO " + busName(id.toBus) + "_" +
                                             std::to_string(id.toBus) + " " + id.circuit;
                line(g.FindRow(search, L + I, L + I + Q), "Contingency", search, longName, price);
            }
    });
    section("Nomogram", [&] {
        const HourData d = ReadHour(HourlyPath("Nomogram"), DirectoryKind::Nomogram, -1, 0,
                                    results::kNomogramHourValues, month, day, year, h, t);
        for (std::size_t e = 0; e < d.dir.named.size(); ++e) {
            const float price = Value(d, 0, results::kNomogramHourValues, 2, e);
            if (!(std::fabs(price) > 0)) continue;
            const std::string& name = d.dir.named[e].name;
            line(g.FindRow(name, L + I + Q, R), "Nomogram", name, name, price);
        }
    });
    if (!WriteText(path, out)) {
        messages.push_back({"LMP Congestion Report Error: \r\nCannot write '" + path + "'.", MsgIcon::Critical});
        return false;
    }
    return true;
}

// Mirrors WriteLMPReport: ticked entries are rows of the GSF file and each line is a column with
// its injection, taken from generators, areas, DC lines and phase shifters in turn. An element
// whose column is not found gets no line. Errors and the return value work as in the other report.
bool SingleHourTool::WriteFlowReport(const std::string& path, const std::vector<std::size_t>& ticked,
                                     std::vector<Notice>& messages) {
    const int h = AnalysisHourOfDay(clock, pm);
    analysisYear = year;
    const bool haveDirectory = PrepareDirectory(messages);
    const auto& g = m_gsf;
    const std::int64_t L = g.counts.B, I = g.counts.I, Q = g.counts.C, R = g.counts.Rows();
    const std::int64_t J = g.counts.J, D = g.counts.D, P = g.counts.P, C = g.counts.Columns();

    std::vector<int> rows;
    std::string labels;
    for (std::size_t t : ticked) {
        const Entry& e = flowList.at(t);
        std::string search;
        std::int64_t first = 0, last = 0;
        if (flowKind == "Branch") {
            // The parts are joined to match the row names made by Load: 101_205_1 for a branch
            // and, further down, OUT1_101_205_1 for a contingency.
            search = Trim(e.text) + "_" + Trim(e.cols[0]) + "_" + e.cols[1];
            first = 0, last = L;
        } else if (flowKind == "Interface") {
            search = Trim(e.text);
            first = L, last = L + I;
        } else if (flowKind == "Contingency") {
            search = Trim(e.text) + "_" + Trim(e.cols[0]) + "_" + Trim(e.cols[1]) + "_" + e.cols[2];
            first = L + I, last = L + I + Q;
        } else {
            search = Trim(e.text);
            first = L + I + Q, last = R;
        }
        rows.push_back(haveDirectory ? g.FindRow(search, first, last) : -1);
        labels += search + " ," + search + " ,";
    }
    std::string out = Heading("Flow Analysis      ", "Note 1: All injection with nonzero MW are listed here",
                              "Note 2: Baseflow from baseflow.bin is required", ", , , , ", labels,
                              "Injection Name, Type, Name, Injection (MWh), ", "GSF, Flow,", ticked.size());

    // One list for each ticked entry exists even without a GSF file, so the lines can test
    // gsf[j].empty(). If a read fails, entries already read keep their factors and the later ones
    // print "not found".
    std::vector<std::vector<float>> gsf(rows.size());
    if (haveDirectory) {
        if (C <= 0) messages.push_back({"There is no injection to report. ", MsgIcon::Exclamation});
        try {
            for (std::size_t j = 0; j < rows.size(); ++j) gsf[j] = ReadRowValues(g, rows[j]);
        } catch (const std::exception& e) {
            messages.push_back({std::string("Error Occured. Err = ") + e.what()});
        }
    }
    auto line = [&](int col, const char* kind, const std::string& name, double injection, bool single) {
        auto num = [&](double v) { return single ? GeneralSingle(static_cast<float>(v)) : GeneralDouble(v); };
        out += g.columns[static_cast<std::size_t>(col)] + "," + kind + "," + name + "," + num(injection) + ",";
        for (std::size_t j = 0; j < rows.size(); ++j) {
            if (rows[j] < 0 || gsf[j].empty()) {
                out += "not found,,";
                continue;
            }
            const float f = gsf[j][static_cast<std::size_t>(col)];
            // single selects arithmetic as well as format: true multiplies and prints in float,
            // false, used for shifters, in double.
            const double flow = single ? static_cast<double>(f * static_cast<float>(injection)) : f * injection;
            out += GeneralSingle(f) + "," + num(flow) + ",";
        }
        out += "\r\n";
    };
    auto section = [&](const std::function<void()>& body) { RunSection(messages, "Export Dispatch Error: ", body); };
    const int t = m_settings.monteCarlo ? trial : 1;
    section([&] {
        // The selections and the generator keys as SimulationControl.txt
        // holds them now.
        const RunSettings run = ReadRunSettings(m_casePath);
        const VariablePosition v = GeneratorPosition(run, 5);
        // A variable that was not selected has no values in the file, so the section ends without
        // a message.
        if (v.position == 0) return;
        // A generator record starts with one value that belongs to no generator, hence the lead of
        // 1 here and in Value below.
        const HourData d = ReadHour(HourlyPath("Generator"), DirectoryKind::Generator, -1, 1, v.values, month, day,
                                    year, h, t);
        const auto keys = run.saveGeneratorKey ? GeneratorKeys(m_db) : decltype(GeneratorKeys(m_db)){};
        for (std::size_t e = 0; e < d.dir.generators.size(); ++e) {
            const auto& gen = d.dir.generators[e];
            std::string name = gen.name;
            long bus = gen.keyOrBus;
            if (run.saveGeneratorKey) {
                auto it = keys.find(gen.keyOrBus);
                if (it != keys.end()) {
                    name = it->second.first;
                    bus = it->second.second;
                } else {
                    messages.push_back({"Generator '" + gen.name + "' with GeneratorKey = " +
                                        std::to_string(gen.keyOrBus) + " doesn't exist in the database. Please check!"});
                }
            }
            const int col = haveDirectory ? g.BusColumn(bus) : -1;
            if (col >= 0) line(col, "Generator", name, Value(d, 1, v.values, v.position, e), true);
        }
    });
    section([&] {
        const VariablePosition v = AreaPosition(ReadRunSettings(m_casePath), 7);
        if (v.position == 0) return;
        const HourData d = ReadHour(HourlyPath("Area"), DirectoryKind::Area, -1, 0, v.values, month, day, year, h, t);
        for (std::size_t e = 0; e < d.dir.positioned.size(); ++e) {
            // The column is found by the whole trimmed name; the line shows
            // the part after its first ":".
            const std::string& area = d.dir.positioned[e].name;
            const std::string name = area.find(':') != std::string::npos ? After(area, ':') : Trim(area);
            const int col = haveDirectory ? g.NamedColumn(Trim(area), J + D + P, C) : -1;
            // The value is negated to serve as an injection: 500 in the file enters as -500, so a
            // positive factor gives a negative flow.
            if (col >= 0) line(col, "Area", name, -static_cast<double>(Value(d, 0, v.values, v.position, e)), true);
        }
    });
    section([&] {
        const HourData d = ReadHour(HourlyPath("DCLine"), DirectoryKind::DCLine, -1, 0, results::kDCLineHourValues,
                                    month, day, year, h, t);
        for (std::size_t e = 0; e < d.dir.dcLines.size(); ++e) {
            const auto& id = d.dir.dcLines[e];
            const std::string name = BranchName(id.fromBus, id.toBus, id.circuit);
            const int col = haveDirectory ? g.NamedColumn(name, J, J + D) : -1;
            if (col >= 0) line(col, "DCLine", name, Value(d, 0, results::kDCLineHourValues, 1, e), true);
        }
    });
    section([&] {
        struct Par {
            long from, to;
            std::string ckt;
            double x;
        };
        std::vector<Par> pars;
        {
            db::Statement st = m_db.Prepare(
                "SELECT FromBus, ToBus, CKT, X FROM Branch WHERE PhaseShiftUB <> 0 OR PhaseShiftLB <> 0");
            while (st.Step())
                pars.push_back({static_cast<long>(st.GetInt64(0)), static_cast<long>(st.GetInt64(1)), st.GetText(2),
                                st.GetDouble(3)});
        }
        // A case with no such branch ends here, so it gets no error for a shifter file it may not
        // have.
        if (pars.empty()) return;
        const HourData d = ReadHour(HourlyPath("Shifter"), DirectoryKind::Shifter, -1, 0, results::kShifterHourValues,
                                    month, day, year, h, t);
        // Circuits compared as fields of two characters.
        auto pad2 = [](std::string s) {
            // resize also cuts longer texts, so "1" equals "1 " and only the first two characters
            // count.
            s.resize(2, ' ');
            return s;
        };
        for (std::size_t e = 0; e < d.dir.shifters.size(); ++e) {
            const auto& id = d.dir.shifters[e].branch;
            const std::string name = BranchName(id.fromBus, id.toBus, id.circuit);
            double x = 0;
            for (const Par& p : pars)
                if (p.from == id.fromBus && p.to == id.toBus && pad2(p.ckt) == pad2(id.circuit)) {
                    x = p.x;
                    break;
                }
            // x is 0 when no branch matched or when the matching one has reactance 0; either would
            // divide by zero below. The exception ends this section, and shifters already listed
            // stay.
            if (x == 0) throw std::runtime_error("The phase shifter " + name + " has no reactance.");
            // A value of 10 with x = 0.05 gives 10 x 3.14159 / 1.8 / 0.05, about 349.07. The
            // constants make the calculation double, which is why line is called with single
            // false.
            const double injection = Value(d, 0, results::kShifterHourValues, 1, e) * 3.14159 / 1.8 / x;
            const int col = haveDirectory ? g.NamedColumn(name, J + D, J + D + P) : -1;
            if (col >= 0) line(col, "Shifter", name, injection, false);
        }
    });
    if (!WriteText(path, out)) {
        messages.push_back({"Flow Report Error: \r\nCannot write '" + path + "'.", MsgIcon::Critical});
        return false;
    }
    return true;
}

}  // namespace tq::app
