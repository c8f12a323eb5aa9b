// tqresdump: prints a binary result file as text (header, directory, then
// one line per hour record or trial block, trial by trial for Monte Carlo
// files), for golden comparisons.
//
//   tqresdump <file> [<p201> <p202> <p203> <p204> <p205> <E> <A>]
//
// The file's kind comes from its name (HourlyBus_2012.bin ...). Without the
// selection every variable counts as selected, with E = A = 0.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/OpenForReading.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"

using namespace tq::results;

namespace {

// The kind is the text before the first underscore, so "HourlyBus_2012.bin" is looked up as
// "HourlyBus". Without an underscore the whole name, extension included, is compared. On false
// `file` is left unset, so callers must test the result before they use it.
bool KindOf(const std::string& fileName, ResultFile& file) {
    const std::size_t cut = fileName.find('_');
    const std::string name = fileName.substr(0, cut);
    for (int i = 0; i < kResultFileCount; ++i) {
        if (name == ResultFileInfoAt(i).name) {
            file = ResultFileInfoAt(i).file;
            return true;
        }
    }
    return false;
}

// Prints the lists in a fixed order; an empty list prints no line, so one function serves files of
// different kinds. Golden comparisons depend on this order and on the formats.
void PrintDirectory(const ResultDirectory& d) {
    std::printf("header %d-%d-%d %d-%d-%d\n", d.header.startYear, d.header.startMonth, d.header.startDay,
                d.header.endYear, d.header.endMonth, d.header.endDay);
    std::printf("count %d\n", d.count);
    for (const auto& b : d.buses) std::printf("bus %d %g \"%s\"\n", b.busId, static_cast<double>(b.baseKV), b.name.c_str());
    for (const auto& g : d.generators) std::printf("unit \"%s\" %d \"%s\"\n", g.name.c_str(), g.keyOrBus, g.id.c_str());
    for (const auto& l : d.branches)
        std::printf("line %d %d \"%s\" %g\n", l.branch.fromBus, l.branch.toBus, l.branch.circuit.c_str(),
                    static_cast<double>(l.rating));
    for (const auto& n : d.named) std::printf("entry %d \"%s\" %g\n", n.id, n.name.c_str(), static_cast<double>(n.limit));
    for (const auto& c : d.contingencies) {
        std::printf("contingency %d \"%s\"\n", c.number, c.name.c_str());
        for (const auto& o : c.outaged) std::printf("  out %d %d \"%s\"\n", o.fromBus, o.toBus, o.circuit.c_str());
        for (const auto& k : c.checked)
            std::printf("  check %d %d \"%s\" %g\n", k.branch.fromBus, k.branch.toBus, k.branch.circuit.c_str(),
                        static_cast<double>(k.rating));
    }
    for (const auto& p : d.positioned) std::printf("entity %d \"%s\" \"%s\"\n", p.position, p.name.c_str(), p.region.c_str());
    for (const auto& s : d.shifters)
        std::printf("shifter %d %d \"%s\" %g %g %g %g\n", s.branch.fromBus, s.branch.toBus, s.branch.circuit.c_str(),
                    static_cast<double>(s.limits[0]), static_cast<double>(s.limits[1]), static_cast<double>(s.limits[2]),
                    static_cast<double>(s.limits[3]));
    for (const auto& l : d.dcLines) std::printf("dcline %d %d \"%s\"\n", l.fromBus, l.toBus, l.circuit.c_str());
    for (const auto& t : d.transactions)
        std::printf("transaction %d \"%s\" %d \"%s\" %d \"%s\" %g %g\n", t.transId, t.name.c_str(), t.genGroupId,
                    t.genGroupName.c_str(), t.loadGroupId, t.loadGroupName.c_str(), static_cast<double>(t.amountMin),
                    static_cast<double>(t.amountMax));
}

}  // namespace

int main(int argc, char** argv) {
    // Either the file alone or the file with all seven selection values: argc counts the program
    // name too, which gives 2 or 9. A partly given selection is refused, not filled up.
    if (argc != 2 && argc != 9) {
        std::fprintf(stderr, "usage: tqresdump <file> [<p201> <p202> <p203> <p204> <p205> <E> <A>]\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    ResultFile file;
    // KindOf has to come first: `file` has no initial value, and || skips IsBinary when the name
    // is unknown.
    if (!KindOf(path.filename().string(), file) || !IsBinary(file)) {
        std::fprintf(stderr, "%s: not a binary result file name\n", argv[1]);
        return 2;
    }
    const std::string all(64, '1');
    const OutputSelection selection =
        argc == 9 ? OutputSelection::FromTexts(argv[2], argv[3], argv[4], argv[5], argv[6], std::atoi(argv[7]), std::atoi(argv[8]))
                  : OutputSelection::FromTexts(all, all, all, all, all, 0, 0);
    FileReader in(path.string());
    if (!in) {
        std::fprintf(stderr, "Can't open file: %s\n%s\n", argv[1], in.Error().c_str());
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ResultDirectory dir;
    std::string error;
    const DirectoryKind kind = ResultFileInfoOf(file).directory;
    // This kind has no directory or records to print, so just the size is shown, and exit code 0
    // means that the file is empty.
    if (kind == DirectoryKind::None) {
        std::printf("empty file of %zu bytes\n", bytes.size());
        return bytes.empty() ? 0 : 1;
    }
    if (!ParseResultDirectory(bytes, kind, argv[1], dir, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    PrintDirectory(dir);
    // The record size is worked out from the directory and the selection, so a selection other
    // than the run's would cut the values at the wrong places. The leftover check below catches
    // this when the data does not divide evenly.
    const std::uint64_t recordBytes = RecordBytes(file, dir, selection);
    const std::uint64_t records = RecordCount(dir, recordBytes);
    std::printf("records %llu of %llu bytes\n", static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(recordBytes));
    // A Monte Carlo file holds its trials one after another: with more than
    // one, each trial gets a "trial <t>" line and its records are numbered
    // from 0 again (hour of the file, or 0 for a summary block).
    TrialSplit split;
    std::string splitError;
    // `whole` is false both for a file without records and for a failed split. After a failed
    // split the records are still printed, numbered through the file, and the reason follows at
    // the end.
    const bool whole = records > 0 && SplitTrials(file, dir, recordBytes, argv[1], split, splitError);
    if (whole && split.trials > 1) {
        std::printf("trials %llu of %llu records\n", static_cast<unsigned long long>(split.trials),
                    static_cast<unsigned long long>(split.recordsPerTrial));
    }
    std::vector<float> values;
    for (std::uint64_t r = 0; r < records; ++r) {
        if (!ReadRecord(bytes, dir, recordBytes, r, values, error)) break;
        std::uint64_t shown = r;
        if (whole && split.trials > 1) {
            // With 24 records per trial, record 24 starts a new trial: 24 / 24 + 1 prints "trial
            // 2", and 24 % 24 shows the record as 0.
            if (r % split.recordsPerTrial == 0)
                std::printf("trial %llu\n", static_cast<unsigned long long>(r / split.recordsPerTrial + 1));
            shown = r % split.recordsPerTrial;
        }
        std::printf("%llu:", static_cast<unsigned long long>(shown));
        // Nine significant digits are enough to tell any two different 32-bit floats apart, so a
        // golden comparison sees even the smallest change.
        for (float v : values) std::printf(" %.9g", static_cast<double>(v));
        std::printf("\n");
    }
    // What is left after the directory and the whole records: with data from byte 100, 10 records
    // of 100 bytes and a file of 1130 bytes, 30 bytes remain.
    const std::uint64_t rest = bytes.size() - dir.DataOffset() - records * recordBytes;
    if (rest != 0) {
        std::fprintf(stderr,
                     "%s: %llu bytes after the last whole record (the record size follows the run's parameters 201 "
                     "to 205 and its emission and service type counts: pass them when they are not all on, 0 and 0)\n",
                     argv[1], static_cast<unsigned long long>(rest));
        return 1;
    }
    // A file without records had no split tried, so it must not count as a failure here.
    if (records > 0 && !whole) {
        std::fprintf(stderr, "%s\n", splitError.c_str());
        return 1;
    }
    return 0;
}
