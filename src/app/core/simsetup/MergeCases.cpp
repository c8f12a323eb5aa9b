/*
 * Joins the hourly and summary result files of several finished cases into the folder of the open
 * case. Rows come in through Add or Import, which both use ReadCaseParameters; that call also sets
 * the monteCarlo flag on which the rules, the block counts and the range of years depend. Merge
 * logs the list, checks the rules, removes TQStatus.txt and calls MergeFiles, then writes
 * SimulationControl.txt and, last, TQStatus.txt. The first row stands for the rest: its settings,
 * element directory and status file are the ones used.
 */
#include "app/core/simsetup/MergeCases.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/simsetup/SimsetupText.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/schema/SimulationControlFile.h"
#include "common/OpenForReading.h"
#include "common/OpenForWriting.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileReader.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace fs = std::filesystem;
using results::DirectoryKind;
using results::ResultFile;

namespace {

// One selectable kind. The word is written to list files and matched when they are read, so a
// changed word makes existing lists lose the kind. A kind without a summary file is passed over in
// the summary merge.
struct KindBox {
    const char* word;
    const char* caption;
    std::vector<ResultFile> hourly;
    std::optional<ResultFile> summary;
};

// The position of an entry is the box number used by kinds and kProcessingOrder, so an entry added
// or moved needs the order list below to follow. The table is built once, on the first call.
const std::array<KindBox, kMergeKinds>& Boxes() {
    static const std::array<KindBox, kMergeKinds> boxes = {{
        {"Bus", "Bus", {ResultFile::HourlyBus}, ResultFile::SummaryBus},
        {"Branch", "Branch", {ResultFile::HourlyBranch}, ResultFile::SummaryBranch},
        {"Generator", "Generator", {ResultFile::HourlyGenerator}, ResultFile::SummaryGenerator},
        {"Interface", "Interface", {ResultFile::HourlyInterface}, ResultFile::SummaryInterface},
        {"Contingency", "Contingency", {ResultFile::HourlyContingency}, ResultFile::SummaryContingency},
        {"Nomogram", "Nomogram", {ResultFile::HourlyNomogram}, ResultFile::SummaryNomogram},
        {"DCLine", "DC Line", {ResultFile::HourlyDCLine}, std::nullopt},
        {"PhaseShifter", "Phase Shifter", {ResultFile::HourlyShifter}, std::nullopt},
        {"LoadArea", "Load Area", {ResultFile::HourlyArea}, ResultFile::SummaryArea},
        // The engine's combined area/region file goes with the regions.
        {"Region", "Region", {ResultFile::HourlyRegion, ResultFile::HourlyCombinedAreaRegion}, ResultFile::SummaryRegion},
        {"Owner", "Owner", {ResultFile::HourlyOwner}, std::nullopt},
        {"PricingZone", "Pricing Zone", {ResultFile::HourlyPricingZone}, std::nullopt},
        {"System", "System", {ResultFile::HourlySystem}, std::nullopt},
    }};
    return boxes;
}

// Processing order of the kinds (boxes by index).
constexpr int kProcessingOrder[] = {2, 0, 1, 3, 4, 5, 6, 7, 8, 11, 9, 12, 10};

OleDateTime DateOf(const std::string& text) { return ParseDateText(Trim(text)); }
// Gives 0 for text that is no date, since the parts are read only from a valid one.
int YearOf(const std::string& text) {
    int y = 0, m, d, h, mi, s;
    const OleDateTime dt = DateOf(text);
    if (dt.IsValid()) dt.GetParts(y, m, d, h, mi, s);
    return y;
}

// Copies bytes between two files at the given offsets.
void CopyRange(int in, std::uint64_t inOffset, int out, std::uint64_t outOffset, std::uint64_t bytes,
               const std::string& what) {
    // Both ways of copying work on these explicit offsets and leave the descriptors' own positions
    // alone. copy_file_range moves a and b forward by what it copied, so the fallback carries on
    // exactly where it stopped.
    loff_t a = static_cast<loff_t>(inOffset), b = static_cast<loff_t>(outOffset);
    while (bytes > 0) {
        // A call may copy less than asked, and at most 1 GiB (1 << 30) is asked at a time, so the
        // loop goes on until nothing is left.
        const ssize_t n = ::copy_file_range(in, &a, out, &b, std::min<std::uint64_t>(bytes, 1u << 30), 0);
        if (n > 0) {
            bytes -= static_cast<std::uint64_t>(n);
            continue;
        }
        // Zero means the source ended with bytes still owed; a negative result leads to the
        // buffered copy below.
        if (n == 0) throw std::runtime_error("'" + what + "' ends early.");
        // Not supported between these files: copy through a buffer.
        std::vector<char> buf(1 << 20);
        while (bytes > 0) {
            const ssize_t r = ::pread(in, buf.data(), std::min<std::uint64_t>(bytes, buf.size()), a);
            if (r <= 0) throw std::runtime_error("Cannot read '" + what + "'.");
            // pwrite may take only part of the buffer, so the rest is offered again from done; the
            // source offset moves on only when all r bytes are out.
            for (ssize_t done = 0; done < r;) {
                const ssize_t w = ::pwrite(out, buf.data() + done, static_cast<std::size_t>(r - done), b);
                if (w <= 0) throw std::runtime_error("Cannot write the merged file.");
                done += w;
                b += w;
            }
            a += r;
            bytes -= static_cast<std::uint64_t>(r);
        }
    }
}

// A descriptor owned: a source opened for reading, or the merged file as
// every written file is opened.
class Fd {
public:
    // A failed open throws from the constructor, so the destructor does not run and there is
    // nothing to close.
    explicit Fd(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (m_fd < 0) throw std::runtime_error("Cannot open '" + path + "'.");
    }
    // Takes over an open descriptor, which the object closes from then on.
    explicit Fd(int fd) : m_fd(fd) {}
    // The result of close is dropped here because a destructor must not throw. A finished output
    // therefore goes through Close; this path serves the sources and an output given up after an
    // error.
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Closes and reports a failed close (a write the system could not complete).
    void Close(const std::string& what) {
        const int fd = m_fd;
        // Cleared before the close, so that the destructor does not close the same number again
        // when the throw below unwinds.
        m_fd = -1;
        if (::close(fd) != 0) throw std::runtime_error("Cannot write '" + what + "'.");
    }
    // Two copies would close one descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Returns exactly the bytes asked for: pread may give fewer, so it is repeated, and meeting the
// end of the file early is an error like a failed read.
std::string ReadBytes(int fd, std::uint64_t offset, std::size_t bytes, const std::string& what) {
    std::string out(bytes, '\0');
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t r = ::pread(fd, out.data() + done, bytes - done, static_cast<off_t>(offset + done));
        if (r <= 0) throw std::runtime_error("Cannot read '" + what + "'.");
        done += static_cast<std::size_t>(r);
    }
    return out;
}

// Repeats pwrite until the whole text is out, since one call may write only a part.
void WriteBytes(int fd, std::uint64_t offset, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (w <= 0) throw std::runtime_error("Cannot write the merged file.");
        done += static_cast<std::size_t>(w);
    }
}

// Builds the number from bytes stored lowest first, whatever the byte order of the machine: 00 00
// 80 3F gives 0x3F800000, which is 1.0. memcpy carries the bits over without converting the value.
float LoadF(const std::string& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// The reverse of LoadF: 1.0 is stored as 00 00 80 3F. The four bytes from at must already exist in
// b.
void StoreF(std::string& b, std::size_t at, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xff);
}

// Which values of a summary block are averages over the hours (weighted by
// them when merged); the others are sums.
bool IsHourAverage(ResultFile file, std::size_t valueInElement) {
    switch (file) {
        case ResultFile::SummaryBus: return true;
        case ResultFile::SummaryGenerator:
            // Positions count from 0 within one element, so these are its first three values and
            // the twelfth.
            return valueInElement <= 2 || valueInElement == 11;
        case ResultFile::SummaryArea:
        case ResultFile::SummaryRegion:
            return valueInElement <= 2;  // load-weighted price and its congestion and loss parts
        default: return valueInElement == 2 || valueInElement == 3;  // average flow and shadow price
    }
}

// Must agree with IsHourAverage, which gets a value's index modulo this number: if an element had
// 4 values, index 6 would be position 2 of the second element. Branches, interfaces, contingencies
// and nomograms share the default in both functions.
std::size_t ValuesPerElement(ResultFile file) {
    switch (file) {
        case ResultFile::SummaryBus: return results::kBusSummaryValues;
        case ResultFile::SummaryGenerator: return results::kGeneratorSummaryValues;
        case ResultFile::SummaryArea:
        case ResultFile::SummaryRegion: return results::kAreaSummaryValues;
        default: return results::kBranchSummaryValues;
    }
}

// The recorded variables of a case, from its SimulationControl.txt; where a
// name occurs on several lines the last one counts.
results::OutputSelection RecordedSelection(const std::string& folder) {
    const auto v =
        schema::ReadSimulationControlFile(folder + "/" + schema::kSimulationControlFileName, /*laterLinesOverride=*/true);
    // A name the file lacks reads as empty text, which holds no ones to count.
    auto get = [&](const char* name) { return schema::LookupSimulationControlValue(v, name).value_or(""); };
    // Counts the flags that are on: "10110" gives 3.
    auto ones = [](const std::string& t) { return static_cast<int>(std::count(t.begin(), t.end(), '1')); };
    // Emission types count only when the option is a whole number of 1 or more; otherwise there
    // are 0, whatever the index text says. The selection built from this decides the record size
    // in MergeFiles.
    const int emissionTypes =
        ParseWholeNumber(Trim(get("Emission Model Option"))).value_or(0) >= 1 ? ones(get("Emission Group Type Indices")) : 0;
    return results::OutputSelection::FromTexts(get("Hour Var Selection Generator"), get("Hour Var Selection Bus"),
                                               get("Hour Var Selection Line"), get("Hour Var Selection Con. Mon. Line"),
                                               get("Hour Var Selection ARZ"), emissionTypes,
                                               ones(get("Ancillary Service Type Index")));
}

// One input of a merged file. The directory is read from the file itself and the blocks are worked
// out from it before a byte is copied; blocks times the record size is what is taken.
struct Source {
    std::string path;
    results::ResultDirectory dir;
    std::uint64_t blocks = 0;  // hour records or summary blocks taken
};

}  // namespace

// A box number outside the table makes at throw std::out_of_range.
const char* MergeKindWord(int box) { return Boxes().at(static_cast<std::size_t>(box)).word; }
const char* MergeKindCaption(int box) { return Boxes().at(static_cast<std::size_t>(box)).caption; }

// Each kind starts selected, so a merge without further choice covers them all.
MergeCases::MergeCases(AppContext& context, Prompt& prompt) : m_context(context), m_prompt(prompt) { kinds.fill(true); }

// Fills the row from the case's database. A case that did not finish is told to the user here and
// gives false; a database error throws, and the callers differ on that: Add stays silent, Import
// shows it.
bool MergeCases::ReadCaseParameters(const std::string& databasePath, MergeRow& row) {
    const std::string folder = fs::path(databasePath).parent_path().string();
    bool ok = false;
    try {
        // A check that throws counts as not successful, so the user gets the same message either
        // way.
        ok = IsSimulationSuccessfulIn(folder);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        m_prompt.MessageBox("The simulation of the seleced case is not successfully completed.\r\n"
                            "Merge cannot be processed for the case.",
                            MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    db::Connection c(databasePath, db::OpenMode::ReadOnly);
    // A parameter row the case lacks is an error (Add then lists nothing).
    auto value = [&](long id) {
        // Where a ParameterID occurs more than once, the row with the lowest rowid counts, so the
        // answer does not vary between reads.
        db::Statement st = c.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = ?1 ORDER BY rowid LIMIT 1");
        st.Bind(1, db::Value(id));
        if (!st.Step())
            throw std::runtime_error("'" + databasePath + "' has no SimulationControl row " + std::to_string(id) + ".");
        return st.GetValue(0).AsText();
    };
    row.folder = folder;
    row.startDate = value(11);
    row.endDate = value(12);
    // The flag belongs to the whole list, not to the row, so the case read last decides it. Text
    // other than 1 or 0 leaves the earlier setting, and the trials and seed of this row follow
    // that.
    const std::string mc = Trim(value(21));
    if (mc == "1") monteCarlo = true;
    else if (mc == "0") monteCarlo = false;
    if (monteCarlo) {
        row.trials = value(22);
        // R.S. and N/A are not whole numbers: CheckMergingRules does not compare such a seed, and
        // Merge counts N/A trials as 0.
        row.seed = Trim(value(23)) == "1" ? "R.S." : value(24);
    } else {
        row.trials = row.seed = "N/A";
    }
    return true;
}

bool MergeCases::Add(const std::string& databasePath) {
    if (databasePath.empty()) return false;
    const std::string folder = fs::path(databasePath).parent_path().string();
    // The merged files go into CasePath under the names the sources have, so a case merged into
    // itself would replace its own input. Folders are compared as text.
    if (folder == m_context.CasePath) {
        m_prompt.MessageBox("Program does not allow to merge the case self.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    for (const MergeRow& r : rows)
        if (r.folder == folder) {
            m_prompt.MessageBox("The selected case exists in the list.", MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
    // The row joins the list only after a complete read, so a refused case leaves no half-filled
    // entry.
    MergeRow row;
    try {
        if (!ReadCaseParameters(databasePath, row)) return false;
    } catch (const std::exception&) {
        return false;  // Add ends without a message; the list stays as it was
    }
    rows.push_back(row);
    return true;
}

void MergeCases::Delete(const std::vector<std::size_t>& selectedRows) {
    std::vector<std::size_t> sorted = selectedRows;
    // Sorting through reverse iterators gives descending order, so an erase does not shift the
    // rows still to go: for 1 and 3, row 3 goes first and row 1 keeps its place. An index must be
    // given once only; one past the end is passed over.
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i : sorted)
        if (i < rows.size()) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
}

bool MergeCases::Move(std::size_t row, bool up) {
    // The first test also covers an empty list. The top row cannot go up nor the last one down;
    // both give false and change nothing.
    if (row >= rows.size() || (up && row == 0) || (!up && row + 1 >= rows.size())) return false;
    std::swap(rows[row], rows[up ? row - 1 : row + 1]);
    return true;
}

std::string MergeCases::RulesText() {
    return "Case Merging Rules:\r\n"
           " - All the simulation parameters of distributed cases must be the same.\r\n"
           " - For deterministic simulation, the simulation date of distributed cases must be descensively "
           "consecutive.\r\n"
           " - For Monte Carlo simulation, the simulation date of distributed cases must be exactly same.\r\n"
           " - For Monte Carlo simulation, the random seed of distributed cases must be different.\r\n"
           " - The sizes of combined binary files must be less than 2 gigabyte.";
}

std::string MergeCases::Caption() const {
    return "Combine results from the following " + std::to_string(rows.size()) + " case(s) in the sequence of appearance:";
}

// The same text serves Export and Merge_Log.txt, and Import reads it back by the two section
// titles and the text before the first comma. The titles, the folder's first place and the comma
// must therefore change together with Import.
std::string MergeCases::ListFileText() const {
    std::string t = "Time & Date: " + FormatGeneralDate(Now()) + "\r\n\r\nMerged Case: " + m_context.CasePath +
        "\r\n\r\nDistributed Cases:\r\n";
    for (const MergeRow& r : rows) {
        for (const std::string* f : {&r.folder, &r.startDate, &r.endDate, &r.trials, &r.seed}) t += *f + ",\t";
        t += "\r\n";
    }
    t += "\r\n\r\nSelected Binary Files:\r\n";
    for (int b = 0; b < kMergeKinds; ++b)
        if (kinds[static_cast<std::size_t>(b)]) t += std::string(MergeKindWord(b)) + "\r\n";
    return t;
}

void MergeCases::Export(const std::string& path) const {
    WriteOutputFile(path, ListFileText());
}

// Replaces the list by the one in a file. A file that cannot be opened changes nothing; once it is
// open the list and kinds are emptied, so a bad case ends the import with only the rows before it
// listed. Dates, trials and seed are read anew from each database, so editing them in the file has
// no effect.
void MergeCases::Import(const std::string& path) {
    FileReader in(path);
    if (!in) {
        m_prompt.MessageBox("Error:" + VbDescribedText(in.Error()), MsgButtons::OK, MsgIcon::Information);
        return;
    }
    rows.clear();
    kinds.fill(false);
    // Lines before the first title, such as the time and the merged case, belong to no section and
    // are passed over.
    enum { None, Cases, Kinds } section = None;
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.empty()) continue;
        std::string lower = t;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // A title is found anywhere in its line and in any letter case.
        if (lower.find("distributed cases") != std::string::npos) {
            section = Cases;
            continue;
        }
        if (lower.find("selected binary files") != std::string::npos) {
            section = Kinds;
            continue;
        }
        if (section == Cases) {
            // Without a comma find gives npos and substr keeps the whole line, so a bare folder
            // path works as well.
            const std::string folder = Trim(t.substr(0, t.find(',')));
            // The database is looked for under the file name of the open case, so each listed case
            // must use that name; Merge opens the first case's database the same way.
            const std::string db = folder + "/" + m_context.CaseDBName;
            if (!fs::is_regular_file(db)) {
                m_prompt.MessageBox("Invalid case path: " + folder, MsgButtons::OK, MsgIcon::Critical);
                return;
            }
            MergeRow row;
            try {
                if (!ReadCaseParameters(db, row)) return;
            } catch (const std::exception& e) {
                m_prompt.MessageBox("Error:" + VbDescribedText(ErrorDescription(e)), MsgButtons::OK,
                                    MsgIcon::Information);
                return;
            }
            rows.push_back(row);
        } else if (section == Kinds) {
            // The whole line (blanks included) names the kind.
            std::string whole = line;
            // getline leaves the carriage return of a CR LF line end, and with it no word would
            // match.
            if (!whole.empty() && whole.back() == '\r') whole.pop_back();
            std::transform(whole.begin(), whole.end(), whole.begin(), [](unsigned char c) { return std::tolower(c); });
            for (int b = 0; b < kMergeKinds; ++b) {
                std::string w = MergeKindWord(b);
                std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
                // A word of no known kind is passed over without a message.
                if (whole == w) kinds[static_cast<std::size_t>(b)] = true;
            }
        }
    }
}

// Gives the first broken rule as text, or nullopt when none is broken. Both branches compare pairs
// of rows, so a single row passes.
std::optional<std::string> MergeCases::CheckMergingRules() const {
    if (!monteCarlo) {
        // Written as i + 1 < size because size is unsigned and size - 1 would wrap for an empty
        // list.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            const OleDateTime end = DateOf(rows[i].endDate), next = DateOf(rows[i + 1].startDate);
            // The value counts days, so a case ending on 31 January needs the next to start on 1
            // February; a gap, an overlap or an unreadable date breaks the rule. Hourly records
            // are later joined in row order, so this keeps them in time order.
            if (!end.IsValid() || !next.IsValid() || end.Value() + 1 != next.Value())
                return std::string("For deterministic simulation, the simulation dates of distributed cases from top "
                                   "to bottom must be descensively consecutive.");
        }
        return std::nullopt;
    }
    // Every pair is compared, not just neighbours, because equal seeds may stand anywhere in the
    // list.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            const OleDateTime si = DateOf(rows[i].startDate), sj = DateOf(rows[j].startDate);
            const OleDateTime ei = DateOf(rows[i].endDate), ej = DateOf(rows[j].endDate);
            if (!(si == sj) || !(ei == ej))
                return rows[i].folder + " and " + rows[j].folder + " have different simulation peroids.";
            const auto a = ParseWholeNumber(rows[i].seed), b = ParseWholeNumber(rows[j].seed);
            // Only two numeric seeds can clash; a seed such as R.S. passes.
            if (a && b && *a == *b)
                return rows[i].folder + " and " + rows[j].folder + " have the same random seeds.";
        }
    return std::nullopt;
}

// Builds the files of the selected kinds for each year, first the hourly ones, then the summaries.
// The list must not be empty, as the first row is read at once; Merge sees to that. The errors
// list must come in empty, since the result is whether it still is.
bool MergeCases::MergeFiles(std::vector<std::string>& errors) {
    // What every source file holds, from the first case's settings.
    const results::OutputSelection selection = RecordedSelection(rows.front().folder);
    // Only a Monte Carlo merge counts the trials of each case.
    std::vector<long long> trials(monteCarlo ? 0 : rows.size(), 0);
    // Either way trials ends up with one entry per row, so trials[i] belongs to rows[i]: zeros for
    // a deterministic merge, the counts pushed here for Monte Carlo.
    for (const MergeRow& r : rows) {
        if (!monteCarlo) break;
        long long t = 0;
        try {
            const auto v = schema::ReadSimulationControlFile(r.folder + "/" + schema::kSimulationControlFileName);
            // A count that is absent or not a whole number is 0, so no blocks are taken from that
            // case.
            t = ParseWholeNumber(schema::LookupSimulationControlValue(v, "Number of Monte Carlo Trials").value_or("0"))
                    .value_or(0);
        } catch (const std::exception& e) {
            errors.push_back("Error occured. Err=" + VbDescribedText(ErrorDescription(e)));
            m_prompt.MessageBox(errors.back());
            return false;
        }
        // The count is later turned into an unsigned block number, where a negative one would
        // become huge.
        trials.push_back(std::max(0LL, t));
    }
    const int firstYear = YearOf(rows.front().startDate);
    // Monte Carlo cases must cover the same dates, so the first row gives both years;
    // deterministic rows follow each other in time, so the last one ends the range.
    const int lastYear = YearOf(monteCarlo ? rows.front().endDate : rows.back().endDate);

    // A file that fails is told at once and ends the merge it belongs to
    // (hourly or summary); the other merge still runs.
    auto mergeFile = [&](ResultFile file, bool summary, int year) -> bool {
        const std::string name = results::ResultFileName(file, year, monteCarlo);
        const results::ResultFileInfo& info = results::ResultFileInfoOf(file);
        std::vector<Source> sources;
        std::vector<std::size_t> rowOf;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A deterministic case takes part in each year its dates touch: one from July 2020 to
            // March 2021 counts for 2020 and for 2021. Monte Carlo cases are all taken.
            if (!monteCarlo && (YearOf(rows[i].startDate) > year || YearOf(rows[i].endDate) < year)) continue;
            sources.push_back({rows[i].folder + "/" + name, {}, 0});
            // Rows may have been left out above, so source s need not be row s; the trials are
            // looked up through this list.
            rowOf.push_back(i);
        }
        // A year that no case touches is not a failure.
        if (sources.empty()) return true;
        if (status) status(std::string("Creating ") + name + " file...");
        if (!summary && !monteCarlo && yield) yield();
        const std::string target = m_context.CasePath + "/" + name;
        // The file is built under this name and renamed when complete, so a failed merge leaves no
        // cut-off file under the real name.
        const std::string part = target + ".merging";
        try {
            for (std::size_t s = 0; s < sources.size(); ++s) {
                std::string error;
                if (!results::ReadResultDirectory(sources[s].path, info.directory, sources[s].dir, error))
                    throw std::runtime_error(error);
                const auto& a = sources[s].dir;
                const auto& b = sources.front().dir;
                // One head and one record size serve all sources, so their counts and directory
                // size must agree with the first.
                if (a.count != b.count || a.totalOutaged != b.totalOutaged || a.totalChecked != b.totalChecked ||
                    a.directoryBytes != b.directoryBytes)
                    throw std::runtime_error("'" + sources[s].path + "' does not hold the elements of '" +
                                             sources.front().path + "'.");
            }
            const std::uint64_t R = results::RecordBytes(file, sources.front().dir, selection);
            for (std::size_t s = 0; s < sources.size(); ++s) {
                Source& src = sources[s];
                const std::uint64_t hours = 24ULL * static_cast<std::uint64_t>(results::DaysCovered(src.dir.header));
                const std::uint64_t t = static_cast<std::uint64_t>(trials[rowOf[s]]);
                // For 7 days (168 hours) and 10 trials, a Monte Carlo case gives 1680 hourly
                // records or 10 summary blocks; a deterministic case of that length gives 168 or
                // 1.
                src.blocks = summary ? (monteCarlo ? t : 1) : (monteCarlo ? t * hours : hours);
                // A short file fails here, before the output is created. A longer one passes, and
                // its extra bytes are not copied.
                if (src.dir.fileBytes < src.dir.DataOffset() + src.blocks * R)
                    throw std::runtime_error("'" + src.path + "' holds " + std::to_string(src.dir.fileBytes) +
                                             " bytes, fewer than its header and records need (" +
                                             std::to_string(src.dir.DataOffset() + src.blocks * R) + ").");
            }
            {
                Fd out(OpenForWriting(part, WriteMode::Truncate));
                const Source& first = sources.front();
                std::string head;
                {
                    Fd in(first.path);
                    head = ReadBytes(in.get(), 0, static_cast<std::size_t>(first.dir.DataOffset()), first.path);
                }
                // The head is the first case's except for bytes 12 to 23, which come from the last
                // case. A Monte Carlo merge keeps the first head unchanged.
                if (!monteCarlo && sources.size() > 1) {
                    Fd last(sources.back().path);
                    head.replace(12, 12, ReadBytes(last.get(), 12, 12, sources.back().path));
                }
                WriteBytes(out.get(), 0, head);
                std::uint64_t pos = head.size();
                // Only a deterministic summary is calculated; Monte Carlo summaries hold one block
                // per trial and are joined below like hourly records.
                if (summary && !monteCarlo) {
                    // One block per case: sums added, hour averages weighted by the
                    // hours. The accumulators are single precision: a sum is added
                    // in single, value x hours in double and kept in single.
                    const std::size_t values = static_cast<std::size_t>(R / 4);
                    const std::size_t per = ValuesPerElement(file);
                    std::vector<float> acc(values, 0.0f);
                    std::int64_t totalHours = 0;
                    for (const Source& src : sources) {
                        Fd in(src.path);
                        const std::string block =
                            ReadBytes(in.get(), src.dir.DataOffset(), static_cast<std::size_t>(R), src.path);
                        // The days come from each source's own header, so a longer case weighs
                        // more in the averages.
                        const std::int64_t hours = 24LL * results::DaysCovered(src.dir.header);
                        for (std::size_t v = 0; v < values; ++v) {
                            const float x = LoadF(block, 4 * v);
                            // Averages of 20 over 24 hours and 30 over 72 hours gather 20 x 24 +
                            // 30 x 72 = 2640, which divided by 96 hours gives 27.5 below; taken as
                            // sums, the same two values would give 50.
                            if (IsHourAverage(file, v % per))
                                acc[v] = static_cast<float>(static_cast<double>(acc[v]) +
                                                            static_cast<double>(x) * static_cast<double>(hours));
                            else
                                acc[v] = acc[v] + x;
                        }
                        totalHours += hours;
                    }
                    std::string block(static_cast<std::size_t>(R), '\0');
                    // With no hours in total the division is left out, and the gathered value is
                    // stored as it stands.
                    for (std::size_t v = 0; v < values; ++v)
                        StoreF(block, 4 * v,
                               IsHourAverage(file, v % per) && totalHours > 0
                                   ? static_cast<float>(static_cast<double>(acc[v]) / static_cast<double>(totalHours))
                                   : acc[v]);
                    WriteBytes(out.get(), pos, block);
                } else {
                    // Blocks are appended in the order of the list. pos starts behind the head and
                    // advances by exactly the bytes copied, so the sources neither overlap nor
                    // leave a gap.
                    for (const Source& src : sources) {
                        Fd in(src.path);
                        CopyRange(in.get(), src.dir.DataOffset(), out.get(), pos, src.blocks * R, src.path);
                        pos += src.blocks * R;
                    }
                }
                out.Close(part);
            }
            // Within one folder the rename replaces an existing target in one step. It comes after
            // Close, so a write that failed late does not reach the target.
            fs::rename(part, target);
            return true;
        } catch (const std::exception& e) {
            // The error_code form does not throw, so a part file that cannot be removed does not
            // hide the error being reported.
            std::error_code ec;
            fs::remove(part, ec);
            errors.push_back("Error occured. Err=" + VbDescribedText(ErrorDescription(e)));
            m_prompt.MessageBox(errors.back());
            return false;
        }
    };

    // Called on the spot, so that return leaves both loops but not MergeFiles, and the hourglass
    // object ends before the summaries start.
    [&] {
        const HourglassOn busy(hourglass);
        for (int year = firstYear; year <= lastYear; ++year)
            for (int box : kProcessingOrder) {
                if (!kinds[static_cast<std::size_t>(box)]) continue;
                for (ResultFile f : Boxes()[static_cast<std::size_t>(box)].hourly)
                    if (!mergeFile(f, false, year)) return;
            }
    }();
    // Runs even when the hourly merge has stopped early, with its own hourglass object.
    [&] {
        const HourglassOn busy(hourglass);
        for (int year = firstYear; year <= lastYear; ++year)
            for (int box : kProcessingOrder) {
                const KindBox& k = Boxes()[static_cast<std::size_t>(box)];
                if (kinds[static_cast<std::size_t>(box)] && k.summary && !mergeFile(*k.summary, true, year)) return;
            }
    }();
    return errors.empty();
}

// Runs the whole merge and returns true only when each step has succeeded. A refusal before
// TQStatus.txt is removed leaves the target's results as they were; only Merge_Log.txt is
// rewritten, from the moment it opens.
bool MergeCases::Merge() {
    if (rows.empty()) {
        m_prompt.MessageBox("Please select cases first.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // The log is opened first: one that cannot be opened ends the merge
    // before anything of the case changes.
    const std::string logPath = m_context.CasePath + "/Merge_Log.txt";
    FileWriter log;
    std::string logError;
    if (!log.TryOpen(logPath, WriteMode::Truncate, logError)) {
        m_prompt.MessageBox("Error Occured. Err=" + VbDescribedText(logError));
        return false;
    }
    auto writeLog = [&](const std::string& text) {
        log << text;
        log.flush();
    };
    if (auto broken = CheckMergingRules()) {
        writeLog(*broken + "\r\n");
        // Closed before the question, so that the whole text is in the file if the user opens it.
        log.close();
        if (m_prompt.MessageBox("Merge cannot be processed.\r\nOpen the log file?", MsgButtons::YesNo,
                                MsgIcon::Exclamation) == MsgResult::Yes)
            OpenInNotepad(logPath);
        return false;
    }
    writeLog(ListFileText());
    // Text still held in a buffer can fail to reach the disk at the close, so its result is
    // checked.
    if (!log.close()) {
        m_prompt.MessageBox("Error Occured. Err=" + VbDescribedText("Cannot write '" + logPath + "'."));
        return false;
    }
    if (std::none_of(kinds.begin(), kinds.end(), [](bool b) { return b; })) {
        m_prompt.MessageBox("No component is selected for output.\r\nMerge ends.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // The target no longer passes the success test until the merge is complete.
    std::error_code ec;
    fs::remove(m_context.CasePath + "/TQStatus.txt", ec);
    std::vector<std::string> errors;
    bool ok = false;
    try {
        ok = MergeFiles(errors);
        if (ok) {
            if (status) status("Creating TQStatus.txt file...");
            if (yield) yield();
            // The first case's status text becomes that of the merged case. It is read before
            // SimulationControl.txt is written but put in place after it.
            const std::string statusPath = rows.front().folder + "/TQStatus.txt";
            FileReader statusIn(statusPath);
            const std::string statusBytes((std::istreambuf_iterator<char>(statusIn)), std::istreambuf_iterator<char>());
            if (!statusIn && !statusIn.eof()) throw std::runtime_error("Cannot read '" + statusPath + "'.");
            if (status) status("Creating SimulationControl.txt file...");
            if (yield) yield();
            db::Connection first(rows.front().folder + "/" + m_context.CaseDBName, db::OpenMode::ReadOnly);
            std::vector<schema::ParameterDef> params;
            db::Statement st = first.Prepare("SELECT ParameterID, Name, Value, Comments FROM SimulationControl ORDER BY ParameterID");
            long long total = 0;
            // Trials that are not a number count as 0. In a Monte Carlo merge, cases of 100 and
            // 150 trials are written as 250; otherwise the total goes unused.
            for (const MergeRow& r : rows) total += ParseWholeNumber(r.trials).value_or(0);
            while (st.Step()) {
                schema::ParameterDef p{st.GetInt64(0), st.GetText(1), st.GetText(2), st.GetText(3)};
                // Parameters are matched by their exact names; the others keep the first case's
                // value. The dates run from the start of the first row to the end of the last.
                if (p.name == "Simulation Start Date") p.value = FormatShortDate(DateOf(rows.front().startDate));
                else if (p.name == "Simulation End Date") p.value = FormatShortDate(DateOf(rows.back().endDate));
                else if (p.name == "Number of Monte Carlo Trials" && monteCarlo) p.value = std::to_string(total);
                // The control file is read by lines, so a line break inside a value would split
                // it.
                for (char& c : p.value)
                    if (c == '\r' || c == '\n') c = ' ';
                params.push_back(std::move(p));
            }
            schema::WriteSimulationControlFile(m_context.CasePath + "/" + schema::kSimulationControlFileName, params);
            // Written last because this file is part of the success test: a failure in any earlier
            // step leaves the target without it.
            ReplaceFileContents(m_context.CasePath + "/TQStatus.txt", statusBytes);
        }
    } catch (const std::exception& e) {
        // Reached by failures in the steps above and by what MergeFiles lets through, such as one
        // while reading the first case's settings; errors of single result files were already told
        // there.
        errors.push_back("Error Occured. Err=" + VbDescribedText(ErrorDescription(e)));
        m_prompt.MessageBox(errors.back());
        ok = false;
    }
    if (!ok) {
        if (status) status("");
        // Each error was told when it happened; the merge is not told as done.
        fs::remove(m_context.CasePath + "/TQStatus.txt", ec);
        m_prompt.MessageBox("Merge failed; the merged case has no valid results.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    m_prompt.MessageBox("Merge successfully completed.", MsgButtons::OK, MsgIcon::Information);
    if (status) status("");
    return true;
}

}  // namespace tq::app
