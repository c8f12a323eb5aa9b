// Reads the date header and element directory of a binary result file, for
// the application's result forms and for tests of the engine's writers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/results/ResultFileLayout.h"

namespace tq::results {

struct BusDirectoryEntry {
    std::int32_t busId = 0;
    float baseKV = 0.0f;
    std::string name;
};

struct GeneratorDirectoryEntry {
    std::string name;
    std::int32_t keyOrBus = 0;  // GeneratorKey with parameter 1200, else BusID
    std::string id;
};

struct BranchIdentity {
    std::int32_t fromBus = 0;
    std::int32_t toBus = 0;
    std::string circuit;
};

struct BranchDirectoryEntry {
    BranchIdentity branch;
    float rating = 0.0f;  // MW
};

// Interfaces and nomograms (limit only for nomograms).
struct NamedIdEntry {
    std::int32_t id = 0;
    std::string name;
    float limit = 0.0f;
};

struct ContingencyDirectoryEntry {
    std::int32_t number = 0;
    std::string name;
    std::vector<BranchIdentity> outaged;
    std::vector<BranchDirectoryEntry> checked;  // identity and MW rating
};

// Areas, regions, combined areas/regions, pricing zones, owners, the system.
struct PositionedEntry {
    std::int32_t position = 0;
    std::string name;
    std::string region;  // areas only
};

struct ShifterDirectoryEntry {
    BranchIdentity branch;
    float limits[4] = {};
};

struct TransactionDirectoryEntry {
    std::int32_t transId = 0;
    std::string name;
    std::int32_t genGroupId = 0;
    std::string genGroupName;
    std::int32_t loadGroupId = 0;
    std::string loadGroupName;
    float amountMin = 0.0f;
    float amountMax = 0.0f;
};

// One file's header and directory. Only the vector of the file's directory
// kind is filled.
struct ResultDirectory {
    DirectoryKind kind = DirectoryKind::None;
    DateHeader header;
    std::int32_t count = 0;
    std::int32_t totalOutaged = 0;   // contingency directories
    std::int32_t totalChecked = 0;   // contingency directories
    std::vector<BusDirectoryEntry> buses;
    std::vector<GeneratorDirectoryEntry> generators;
    std::vector<BranchDirectoryEntry> branches;
    std::vector<NamedIdEntry> named;              // interfaces, nomograms
    std::vector<ContingencyDirectoryEntry> contingencies;
    std::vector<PositionedEntry> positioned;      // areas, regions, combined, zones, owners, system
    std::vector<ShifterDirectoryEntry> shifters;
    std::vector<BranchIdentity> dcLines;
    std::vector<TransactionDirectoryEntry> transactions;
    std::uint64_t directoryBytes = 0;  // after the date header, count included
    std::uint64_t fileBytes = 0;
    // Offset of the first hour record or summary block.
    std::uint64_t DataOffset() const { return kDateHeaderBytes + directoryBytes; }
};

// Text of a fixed-width field: up to the first zero byte or the field's end.
std::string FieldText(const unsigned char* field, std::size_t width);

// Reads the header and directory of `path` laid out as `kind`. False with
// `error` naming the file and what is wrong (missing, too short, a count
// that does not fit the file).
bool ReadResultDirectory(const std::filesystem::path& path, DirectoryKind kind, ResultDirectory& out,
                         std::string& error);
// The same from bytes already in memory (`what` names them in errors).
bool ParseResultDirectory(const std::string& bytes, DirectoryKind kind, const std::string& what,
                          ResultDirectory& out, std::string& error);

// Bytes of one hour record (hourly files) or one trial's block (summary
// files) of a file with directory `dir` under `selection`; 0 for files that
// carry neither (CSV reports, the transaction and combined summary files).
std::uint64_t RecordBytes(ResultFile file, const ResultDirectory& dir, const OutputSelection& selection);
// Records (hours, or trials' blocks) the file holds after its directory.
std::uint64_t RecordCount(const ResultDirectory& dir, std::uint64_t recordBytes);
// How the records of a file split into Monte Carlo trials: trial 1 writes
// the header, directory and its records, every later trial appends its own
// behind them (a run without Monte Carlo is one trial). An hourly file's
// trial holds 24 records per day its header covers; a summary file's trial
// is one block. Record r of trial t (both 0-based) is record
// t x recordsPerTrial + r.
struct TrialSplit {
    std::uint64_t trials = 0;
    std::uint64_t recordsPerTrial = 0;
};
// False with `error` naming `what` when the file's data are not whole trials
// (a record cut short, or an hourly file whose hours stop inside a trial).
// A file with no records is zero trials.
bool SplitTrials(ResultFile file, const ResultDirectory& dir, std::uint64_t recordBytes, const std::string& what,
                 TrialSplit& out, std::string& error);
// The float32 values of record `index` (0-based) of a file's bytes. False
// with `error` when the record is not complete in the file.
bool ReadRecord(const std::string& bytes, const ResultDirectory& dir, std::uint64_t recordBytes,
                std::uint64_t index, std::vector<float>& values, std::string& error);

}  // namespace tq::results
