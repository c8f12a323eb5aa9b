// Reading the engine's hourly and summary result files of one study year by
// byte offset, as every result view of network elements does: file names of
// a kind and year, record addressing (hours, trials, summary blocks), and
// the values of one element read straight from the file. Every offset is
// 64-bit: a Monte Carlo bus file passes 4 GiB easily.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"

namespace tq::app {

// The element kinds of the network-element result views.
// Generator: the unit view; Aggregate: the area .. combined area/region view
// (the kind's files come with its AggregateKind).
enum class ElementKind { Bus, Line, Contingency, Interface, Nomogram, Shifter, DCLine, Generator, Aggregate };

struct ElementKindInfo {
    ElementKind kind;
    results::ResultFile hourly;
    bool hasSummary;
    results::ResultFile summary;  // meaningful when hasSummary
    results::DirectoryKind directory;
    int fixedValues;     // values per element and hour; 0: from the run's flags
    int summaryValues;   // float32 per element in a summary block
    int leadingValues;   // values ahead of the elements in an hour record
};
const ElementKindInfo& KindInfo(ElementKind kind);

// "HourlyBus_2012.bin", "HourlyBus_2012_MonteCarlo.bin"; "" for a kind
// without summary file.
std::string HourlyFileName(ElementKind kind, int year, bool monteCarlo);
std::string SummaryFileName(ElementKind kind, int year, bool monteCarlo);

// Hour index of the first hour of a plot start date in a file whose header
// starts the year's part: (day of year of the date - of the file start) x 24.
std::int64_t StartHourIndex(const results::DateHeader& file, int month, int day, int year);
// Records of the trials before `trial` (1-based): (t - 1) x 24 x days of the file.
std::int64_t TrialHourOffset(const results::DateHeader& file, int trial);

// Sizes of a file's parts. `count` is N (C for contingencies), `outaged` O
// and `monitored` M (contingencies only), `values` K.
std::int64_t HeaderBytes(ElementKind kind);  // 28, 36 for contingencies
std::int64_t DirectoryBytes(ElementKind kind, std::int64_t count, std::int64_t outaged, std::int64_t monitored);
std::int64_t HourRecordBytes(ElementKind kind, std::int64_t count, std::int64_t monitored, int values);
// Byte offset H + G + i x R of hour record i.
std::int64_t HourRecordOffset(ElementKind kind, std::int64_t count, std::int64_t outaged, std::int64_t monitored,
                              int values, std::int64_t record);
// Byte offset of summary value j (1-based) of element e (1-based) of trial t.
std::int64_t SummaryValueOffset(ElementKind kind, std::int64_t count, std::int64_t outaged, std::int64_t monitored,
                                int trial, std::int64_t element, int value);

// An open hourly or summary file of one kind: its header and directory,
// and positioned reads of its values. Not copyable; closes on destruction.
class ResultFileAccess {
public:
    ResultFileAccess() = default;
    ~ResultFileAccess();
    ResultFileAccess(const ResultFileAccess&) = delete;
    ResultFileAccess& operator=(const ResultFileAccess&) = delete;

    // Opens `path` laid out as kind's directory with `values` (K) values per
    // element and hour (ignored for kinds with a fixed count and for summary
    // files). False with `error` naming the file.
    bool OpenHourly(const std::string& path, ElementKind kind, int values, std::string& error);
    bool OpenSummary(const std::string& path, ElementKind kind, std::string& error);
    // Opens `path` with a directory of any kind for positioned reads
    // (ReadBytes) only: the generator and aggregate files, whose records
    // the callers address themselves.
    bool OpenLayout(const std::string& path, results::DirectoryKind directory, std::string& error);
    // `bytes` bytes at `offset`. False with `error` naming the file when the
    // file ends before them.
    bool ReadBytes(std::int64_t offset, void* into, std::size_t bytes, std::string& error) const {
        return ReadAt(offset, into, bytes, error);
    }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    const results::ResultDirectory& Directory() const { return m_dir; }
    const results::DateHeader& Header() const { return m_dir.header; }
    // N, or C for contingencies.
    std::int64_t Count() const { return m_dir.count; }
    // Elements whose values a record holds: N, or M for contingencies.
    std::int64_t ValueElements() const;
    int ValuesPerElement() const { return m_values; }
    std::int64_t RecordBytes() const;
    std::int64_t RecordOffset(std::int64_t record) const;
    const std::string& Path() const { return m_path; }
    ElementKind Kind() const { return m_kind; }

    // The K values of element e (0-based, directory order; for
    // contingencies the monitored line over all contingencies) in hour
    // record `record`. False with `error` when the bytes are not in the file.
    bool ReadElement(std::int64_t record, std::int64_t element, std::vector<float>& values,
                     std::string& error) const;
    // Value `position` (1-based among the K) of element e over `hours`
    // consecutive records from `first`, one read per record.
    bool ReadSeries(std::int64_t element, int position, std::int64_t first, std::int64_t hours,
                    std::vector<float>& out, std::string& error) const;
    // A whole hour record (leading value included).
    bool ReadRecord(std::int64_t record, std::vector<float>& values, std::string& error) const;
    // Summary value j (1-based) of element e (0-based) of trial t (1-based).
    bool ReadSummary(int trial, std::int64_t element, int value, float& out, std::string& error) const;
    // All N summary values j of trial t.
    bool ReadSummaryBlock(int trial, int value, std::vector<float>& out, std::string& error) const;

private:
    bool Open(const std::string& path, ElementKind kind, std::string& error);
    bool ReadAt(std::int64_t offset, void* into, std::size_t bytes, std::string& error) const;

    int m_fd = -1;
    ElementKind m_kind = ElementKind::Bus;
    int m_values = 0;
    bool m_summary = false;
    std::string m_path;
    results::ResultDirectory m_dir;
};

// Summary values j (1-based) of every element of trial t from a summary
// file laid out as the open hourly file `like` (same header and
// directory), without reading its directory again. False with `error`
// naming the file.
bool ReadSummaryBlockLike(const std::string& path, const ResultFileAccess& like, int trial, int value,
                          std::vector<float>& out, std::string& error);

// The value of variable v of an element from its K values, by the
// variable's 1-based position (-1 or 0 when the run did not record it: 0).
float RecordValue(const std::vector<float>& values, int position);
// "NA" for an unrecorded variable, else the value as text.
std::string RecordValueText(float value, int position);

}  // namespace tq::app
