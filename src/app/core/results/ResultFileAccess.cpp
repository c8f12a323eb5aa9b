/*
 * Works out where each value lies in the binary result files and reads it from there as 4-byte
 * floats. A file is taken as a header, a directory of elements, then equal-sized records: one per
 * hour, or one block per trial in a summary file. The free functions compute offsets from counts
 * alone; ResultFileAccess feeds them the counts of the directory it reads on opening, so a
 * successful open must come before any read. Its methods count elements from 0 and value positions
 * from 1.
 */
#include "app/core/results/ResultFileAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/OpenForReading.h"

namespace tq::app {

namespace {

using results::DirectoryKind;
using results::ResultFile;

// KindInfo indexes this table by the enum's number, so the rows must stand in the order of
// ElementKind. Kinds without a summary repeat their hourly file in the summary column; the false
// flag keeps SummaryFileName from using it. A fixed value count of 0 means that the caller
// supplies the number of values per element.
const std::array<ElementKindInfo, 9> kKinds = {{
    {ElementKind::Bus, ResultFile::HourlyBus, true, ResultFile::SummaryBus, DirectoryKind::Bus, 0, 1, 1},
    {ElementKind::Line, ResultFile::HourlyBranch, true, ResultFile::SummaryBranch, DirectoryKind::Branch, 0, 5, 0},
    {ElementKind::Contingency, ResultFile::HourlyContingency, true, ResultFile::SummaryContingency,
     DirectoryKind::Contingency, 0, 5, 0},
    {ElementKind::Interface, ResultFile::HourlyInterface, true, ResultFile::SummaryInterface,
     DirectoryKind::Interface, results::kInterfaceHourValues, 5, 0},
    {ElementKind::Nomogram, ResultFile::HourlyNomogram, true, ResultFile::SummaryNomogram, DirectoryKind::Nomogram,
     results::kNomogramHourValues, 5, 0},
    {ElementKind::Shifter, ResultFile::HourlyShifter, false, ResultFile::HourlyShifter, DirectoryKind::Shifter,
     results::kShifterHourValues, 0, 0},
    {ElementKind::DCLine, ResultFile::HourlyDCLine, false, ResultFile::HourlyDCLine, DirectoryKind::DCLine,
     results::kDCLineHourValues, 0, 0},
    {ElementKind::Generator, ResultFile::HourlyGenerator, true, ResultFile::SummaryGenerator,
     DirectoryKind::Generator, 0, 12, 1},
    // Aggregates: the area files stand in; each view takes its kind's files.
    {ElementKind::Aggregate, ResultFile::HourlyArea, false, ResultFile::HourlyArea, DirectoryKind::Area, 0, 0, 0},
}};

// Size of one directory entry. For a contingency this is only the fixed part; DirectoryBytes adds
// its branch and element lists.
std::int64_t EntryBytes(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return results::kBusEntryBytes;
        case ElementKind::Line: return results::kBranchEntryBytes;
        case ElementKind::Interface: return results::kInterfaceEntryBytes;
        case ElementKind::Nomogram: return results::kNomogramEntryBytes;
        case ElementKind::Shifter: return results::kShifterEntryBytes;
        case ElementKind::DCLine: return results::kDCLineEntryBytes;
        case ElementKind::Contingency: return results::kContingencyFixedBytes;
        case ElementKind::Generator: return results::kGeneratorEntryBytes;
        case ElementKind::Aggregate: return results::kAreaEntryBytes;
    }
    return 0;
}

// Both end dates count: day 1 to day 31 gives 31 - 1 + 1 = 31 days. The subtraction of days of the
// year needs both dates in the same year.
int DaysOfFile(const results::DateHeader& h) {
    return GetDayOfYear(h.endMonth, h.endDay, h.endYear) - GetDayOfYear(h.startMonth, h.startDay, h.startYear) + 1;
}

}  // namespace

// A number outside the table, negative ones included since the cast makes them huge, falls back to
// the first row, Bus.
const ElementKindInfo& KindInfo(ElementKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kKinds.size() ? kKinds[i] : kKinds[0];
}

std::string HourlyFileName(ElementKind kind, int year, bool monteCarlo) {
    return results::ResultFileName(KindInfo(kind).hourly, year, monteCarlo);
}

// An empty name tells the caller that the kind has no summary file.
std::string SummaryFileName(ElementKind kind, int year, bool monteCarlo) {
    const ElementKindInfo& k = KindInfo(kind);
    return k.hasSummary ? results::ResultFileName(k.summary, year, monteCarlo) : std::string();
}

// Hours from the file's first day to the start of the given day: two days after the start gives 2
// x 24 = 48. A date before the file's start gives a negative index.
std::int64_t StartHourIndex(const results::DateHeader& file, int month, int day, int year) {
    return static_cast<std::int64_t>(GetDayOfYear(month, day, year) -
                                     GetDayOfYear(file.startMonth, file.startDay, file.startYear)) *
           24;
}

// Hours taken up by the trials before this one, with trials counted from 1. Trial 3 of a 31-day
// file: (72 - 24) x 31 = 1488, two trials of 744 hours; trial 1 gives 0.
std::int64_t TrialHourOffset(const results::DateHeader& file, int trial) {
    return (static_cast<std::int64_t>(trial) * 24 - 24) * DaysOfFile(file);
}

std::int64_t HeaderBytes(ElementKind kind) {
    return static_cast<std::int64_t>(results::kDateHeaderBytes) + (kind == ElementKind::Contingency ? 12 : 4);
}

// For contingencies, outaged and monitored are the totals over the whole file, not those of one
// contingency. Other kinds ignore both.
std::int64_t DirectoryBytes(ElementKind kind, std::int64_t count, std::int64_t outaged, std::int64_t monitored) {
    std::int64_t g = count * EntryBytes(kind);
    if (kind == ElementKind::Contingency)
        g += outaged * static_cast<std::int64_t>(results::kOutagedBranchBytes) +
             monitored * static_cast<std::int64_t>(results::kCheckedElementBytes);
    return g;
}

// A record is its leading values followed by the same number of values for each element. With one
// leading value, 3 elements and 10 values each it takes 4 x (10 x 3 + 1) = 124 bytes. Contingency
// records hold values per monitored element, not per contingency, and a kind's fixed value count
// overrides the argument.
std::int64_t HourRecordBytes(ElementKind kind, std::int64_t count, std::int64_t monitored, int values) {
    const ElementKindInfo& k = KindInfo(kind);
    const std::int64_t perElement = k.fixedValues > 0 ? k.fixedValues : values;
    const std::int64_t elements = kind == ElementKind::Contingency ? monitored : count;
    return 4 * (perElement * elements + k.leadingValues);
}

std::int64_t HourRecordOffset(ElementKind kind, std::int64_t count, std::int64_t outaged, std::int64_t monitored,
                              int values, std::int64_t record) {
    return HeaderBytes(kind) + DirectoryBytes(kind, count, outaged, monitored) +
           record * HourRecordBytes(kind, count, monitored, values);
}

// Trial, element and value all count from 1 here, while the class methods count elements from 0
// and add 1 before calling. With 5 values per element and 10 elements, value 4 of element 3 in
// trial 2 lies ((1 x 10) + 2) x 5 x 4 + 3 x 4 = 252 bytes past the directory.
std::int64_t SummaryValueOffset(ElementKind kind, std::int64_t count, std::int64_t outaged, std::int64_t monitored,
                                int trial, std::int64_t element, int value) {
    const std::int64_t s = KindInfo(kind).summaryValues;
    const std::int64_t elements = kind == ElementKind::Contingency ? monitored : count;
    return HeaderBytes(kind) + DirectoryBytes(kind, count, outaged, monitored) +
           ((static_cast<std::int64_t>(trial) - 1) * elements + (element - 1)) * s * 4 +
           (static_cast<std::int64_t>(value) - 1) * 4;
}

ResultFileAccess::~ResultFileAccess() { Close(); }

// Resetting the descriptor makes a second Close harmless and lets ReadAt refuse to read. The
// directory stays as it was.
void ResultFileAccess::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// The old file is closed first, so a failed open cannot leave reads going to the previous one.
// m_values is not touched here: OpenHourly and OpenSummary must set it before they call this.
bool ResultFileAccess::Open(const std::string& path, ElementKind kind, std::string& error) {
    Close();
    m_kind = kind;
    m_path = path;
    m_dir = {};
    if (!results::ReadResultDirectory(path, KindInfo(kind).directory, m_dir, error)) return false;
    m_fd = TryOpenForReading(path, error);
    return m_fd >= 0;
}

// Opens a file for its directory alone. The kind is not set and there are no values per element,
// so ReadSeries gives zeros for every position and the record offsets do not describe this file.
bool ResultFileAccess::OpenLayout(const std::string& path, results::DirectoryKind directory, std::string& error) {
    Close();
    m_path = path;
    m_dir = {};
    m_values = 0;
    m_summary = false;
    if (!results::ReadResultDirectory(path, directory, m_dir, error)) return false;
    m_fd = TryOpenForReading(path, error);
    return m_fd >= 0;
}

bool ResultFileAccess::OpenHourly(const std::string& path, ElementKind kind, int values, std::string& error) {
    m_summary = false;
    const int fixed = KindInfo(kind).fixedValues;
    m_values = fixed > 0 ? fixed : values;
    return Open(path, kind, error);
}

bool ResultFileAccess::OpenSummary(const std::string& path, ElementKind kind, std::string& error) {
    m_summary = true;
    m_values = KindInfo(kind).summaryValues;
    // Refused before the path is looked at: with no values per element there would be nothing to
    // locate.
    if (m_values == 0) {
        error = "No summary file for this kind: " + path;
        return false;
    }
    return Open(path, kind, error);
}

// The number of value slots in a record, which bounds the element index in the reads below.
// Contingency files store one slot per monitored element over all contingencies.
std::int64_t ResultFileAccess::ValueElements() const {
    return m_kind == ElementKind::Contingency ? m_dir.totalChecked : m_dir.count;
}

std::int64_t ResultFileAccess::RecordBytes() const {
    return HourRecordBytes(m_kind, m_dir.count, m_dir.totalChecked, m_values);
}

std::int64_t ResultFileAccess::RecordOffset(std::int64_t record) const {
    return HourRecordOffset(m_kind, m_dir.count, m_dir.totalOutaged, m_dir.totalChecked, m_values, record);
}

bool ResultFileAccess::ReadAt(std::int64_t offset, void* into, std::size_t bytes, std::string& error) const {
    if (m_fd < 0) {
        error = "The result file is not open.";
        return false;
    }
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
        // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped, and
        // an interrupted call is repeated. It takes its own offset and leaves the file position
        // alone. After a failure the buffer may be partly filled.
        const ssize_t n = ::pread(m_fd, p + done, bytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "Can't read " + std::to_string(bytes) + " bytes at offset " + std::to_string(offset) + " of " +
                    m_path + ": the file ends before them.";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;  // the files are little-endian, as this host
}

bool ResultFileAccess::ReadElement(std::int64_t record, std::int64_t element, std::vector<float>& values,
                                   std::string& error) const {
    // Zeros are set before the range check, so a refused element still leaves a vector of the
    // expected size.
    values.assign(static_cast<std::size_t>(m_values), 0.0f);
    if (element < 0 || element >= ValueElements() || record < 0) {
        error = "No element " + std::to_string(element + 1) + " in hour record " + std::to_string(record) + " of " +
                m_path;
        return false;
    }
    // Skips the record's leading values and the elements before this one: with one leading value
    // and 10 values each, element 2 starts 4 x (1 + 20) = 84 bytes into the record.
    const std::int64_t at = RecordOffset(record) + 4 * (KindInfo(m_kind).leadingValues + element * m_values);
    return values.empty() || ReadAt(at, values.data(), values.size() * 4, error);
}

// Follows one value of one element through consecutive hour records. A position outside the
// recorded values is no error but a series of zeros, and this is decided before the element is
// checked. If a read fails, the hours already read stay in the result and the rest are 0.
bool ResultFileAccess::ReadSeries(std::int64_t element, int position, std::int64_t first, std::int64_t hours,
                                  std::vector<float>& out, std::string& error) const {
    out.assign(static_cast<std::size_t>(std::max<std::int64_t>(hours, 0)), 0.0f);
    if (position < 1 || position > m_values) return true;  // not recorded: zeros
    if (element < 0 || element >= ValueElements()) {
        error = "No element " + std::to_string(element + 1) + " in " + m_path;
        return false;
    }
    // The value's place is the same in every record, so the loop only adds the record size for
    // each hour. With no leading values, 6 values per element, element 4 and position 3 it is 4 x
    // (24 + 2) = 104 bytes.
    const std::int64_t within = 4 * (KindInfo(m_kind).leadingValues + element * m_values + position - 1);
    const std::int64_t step = RecordBytes();
    std::int64_t at = RecordOffset(first) + within;
    for (std::int64_t h = 0; h < hours; ++h, at += step)
        if (!ReadAt(at, &out[static_cast<std::size_t>(h)], 4, error)) return false;
    return true;
}

// Reads the whole record, leading values included, so the first element's values start after them.
// After a failed read the vector may still hold numbers of an earlier record.
bool ResultFileAccess::ReadRecord(std::int64_t record, std::vector<float>& values, std::string& error) const {
    // Every value is read over: a vector of the right size is not filled first.
    values.resize(static_cast<std::size_t>(RecordBytes() / 4));
    return values.empty() || ReadAt(RecordOffset(record), values.data(), values.size() * 4, error);
}

bool ResultFileAccess::ReadSummary(int trial, std::int64_t element, int value, float& out, std::string& error) const {
    out = 0.0f;
    if (value < 1 || value > m_values || element < 0 || element >= ValueElements()) {
        error = "No summary value " + std::to_string(value) + " of element " + std::to_string(element + 1) + " in " +
                m_path;
        return false;
    }
    return ReadAt(SummaryValueOffset(m_kind, m_dir.count, m_dir.totalOutaged, m_dir.totalChecked, trial, element + 1,
                                     value),
                  &out, 4, error);
}

// Reads the trial's values of all elements in one go and picks out the wanted one, instead of one
// read per element.
bool ResultFileAccess::ReadSummaryBlock(int trial, int value, std::vector<float>& out, std::string& error) const {
    const std::int64_t n = ValueElements();
    out.assign(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0f);
    if (n <= 0) return true;
    std::vector<float> block(static_cast<std::size_t>(n * m_values));
    if (!ReadAt(SummaryValueOffset(m_kind, m_dir.count, m_dir.totalOutaged, m_dir.totalChecked, trial, 1, 1),
                block.data(), block.size() * 4, error))
        return false;
    // The wanted value recurs every m_values floats: with 5 per element and value 2 the indices
    // are 1, 6, 11 and so on.
    for (std::int64_t e = 0; e < n; ++e)
        out[static_cast<std::size_t>(e)] = block[static_cast<std::size_t>(e * m_values + value - 1)];
    return true;
}

// Reads from another file using the kind and counts of one already opened, which spares reading
// its directory. Both files must therefore have the same kind, element count and directory size.
// The values per element come from the kind's table row, so the opened file may just as well be an
// hourly one.
bool ReadSummaryBlockLike(const std::string& path, const ResultFileAccess& like, int trial, int value,
                          std::vector<float>& out, std::string& error) {
    const ElementKind kind = like.Kind();
    const int s = KindInfo(kind).summaryValues;
    const std::int64_t n = like.ValueElements();
    out.assign(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0f);
    if (n <= 0) return true;
    if (s == 0 || value < 1 || value > s) {
        error = "No summary value " + std::to_string(value) + " in " + path;
        return false;
    }
    const results::ResultDirectory& d = like.Directory();
    const std::int64_t at = SummaryValueOffset(kind, d.count, d.totalOutaged, d.totalChecked, trial, 1, 1);
    // Allocated before the file is opened, so that a failed allocation cannot leave a descriptor
    // open.
    std::vector<float> block(static_cast<std::size_t>(n * s));
    const int fd = TryOpenForReading(path, error);
    if (fd < 0) return false;
    const std::size_t bytes = block.size() * 4;
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t r = ::pread(fd, reinterpret_cast<char*>(block.data()) + done, bytes - done,
                                  static_cast<off_t>(at) + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        // Leaves the loop rather than the function, so that the descriptor is closed on this path
        // too; the byte count then tells a short read from a full one.
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    ::close(fd);
    if (done < bytes) {
        error = "Can't read the summary values of trial " + std::to_string(trial) + " of " + path +
                ": the file ends before them.";
        return false;
    }
    for (std::int64_t e = 0; e < n; ++e)
        out[static_cast<std::size_t>(e)] = block[static_cast<std::size_t>(e * s + value - 1)];
    return true;
}

// Positions count from 1 over the whole record, leading values included. One outside the record
// reads as 0, as an unrecorded position does in ReadSeries.
float RecordValue(const std::vector<float>& values, int position) {
    if (position < 1 || static_cast<std::size_t>(position) > values.size()) return 0.0f;
    return values[static_cast<std::size_t>(position - 1)];
}

// Shows "NA" for a position below 1, where RecordValue gives 0, so that a value with no place in
// the record is not taken for a real zero.
std::string RecordValueText(float value, int position) {
    if (position < 1) return "NA";
    return GeneralSingle(value);
}

}  // namespace tq::app
