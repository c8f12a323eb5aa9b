/*
 * Checks how a binary result file is taken apart: a date header, a directory of elements, then
 * records of floats. The tests compose file images in memory, field by field, and give them to
 * ParseResultDirectory, or write them to disk for ReadResultDirectory. The parsed directory tells
 * where the records begin, and SplitTrials uses it with the record size to divide the rest of the
 * file into trials. Broken input is expected to return false with a message that names the file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/BinaryWriters.h"
#include "common/results/ResultFileReader.h"

using namespace tq::results;

namespace {

// Composes a file image by appending fields. The order of the calls is the order in the file and
// no padding is added, so a test spells out the layout byte by byte. Numbers are stored
// little-endian whatever the host's byte order.
struct Bytes {
    std::string s;
    void Int(std::int32_t v) {
        unsigned char b[4];
        StoreInt32LE(b, v);
        s.append(reinterpret_cast<char*>(b), 4);
    }
    void Float(float v) {
        unsigned char b[4];
        StoreFloat32LE(b, v);
        s.append(reinterpret_cast<char*>(b), 4);
    }
    // Writes a fixed-width field: short text is filled up with zero bytes and long text is cut.
    // Text of exactly the width leaves no zero byte behind it.
    void Text(const std::string& t, std::size_t width) {
        std::string f(width, '\0');
        std::memcpy(f.data(), t.data(), std::min(width, t.size()));
        s += f;
    }
    // Six 4-byte integers, 24 bytes in all: year, month and day of the first and of the last day
    // covered.
    void Header() {
        for (int v : {2012, 1, 1, 2012, 12, 31}) Int(v);
    }
};

}  // namespace

TEST(ResultFileReader, ReadsABusDirectoryAndFindsTheFirstRecord) {
    Bytes b;
    b.Header();
    b.Int(2);
    b.Int(101);
    b.Float(138.0f);
    b.Text("North", 20);
    b.Int(102);
    b.Float(230.0f);
    b.Text("ABCDEFGHIJKLMNOPQRST", 20);  // a full field, no zero byte
    b.Float(25.0f);                       // first hour record
    ResultDirectory d;
    std::string error;
    ASSERT_TRUE(ParseResultDirectory(b.s, DirectoryKind::Bus, "bus", d, error)) << error;
    EXPECT_EQ(d.header, (DateHeader{2012, 1, 1, 2012, 12, 31}));
    ASSERT_EQ(d.buses.size(), 2u);
    EXPECT_EQ(d.buses[0].busId, 101);
    EXPECT_EQ(d.buses[0].name, "North");
    // The name fills its 20 bytes, so the reader has to stop at the field's width instead of
    // looking for a zero byte.
    EXPECT_EQ(d.buses[1].name, "ABCDEFGHIJKLMNOPQRST");
    // 24 bytes of header, 4 of bus count and 28 per bus (4 + 4 + 20) put the first record at byte
    // 84.
    EXPECT_EQ(d.DataOffset(), 24u + 4u + 2u * 28u);
}

TEST(ResultFileReader, ReadsAContingencyDirectory) {
    Bytes b;
    b.Header();
    b.Int(1);
    b.Int(1);
    // The total of checked branches over the whole file, following the total of outaged ones; it
    // comes back as totalChecked.
    b.Int(2);
    b.Int(1);
    b.Text("Loss of 1-2", 255);
    // The entry's outaged branches follow, count first, each with two bus numbers and a 2-byte
    // circuit. The checked branches come next in the same form, with a float after each.
    b.Int(1);
    b.Int(1);
    b.Int(2);
    b.Text("1", 2);
    b.Int(2);
    b.Int(2);
    b.Int(3);
    b.Text("1", 2);
    b.Float(120.0f);
    // A negative bus number, a zero and the circuit "-1" are ordinary data here and must not end
    // the list.
    b.Int(-7);
    b.Int(0);
    b.Text("-1", 2);
    b.Float(80.0f);
    ResultDirectory d;
    std::string error;
    ASSERT_TRUE(ParseResultDirectory(b.s, DirectoryKind::Contingency, "c", d, error)) << error;
    ASSERT_EQ(d.contingencies.size(), 1u);
    EXPECT_EQ(d.totalChecked, 2);
    EXPECT_EQ(d.contingencies[0].name, "Loss of 1-2");
    ASSERT_EQ(d.contingencies[0].checked.size(), 2u);
    EXPECT_EQ(d.contingencies[0].checked[1].branch.fromBus, -7);
    EXPECT_EQ(d.contingencies[0].checked[1].branch.circuit, "-1");
    // No records follow the directory, so the offset equals the size of the image, 341 bytes.
    EXPECT_EQ(d.DataOffset(), b.s.size());
}

TEST(ResultFileReader, ShortOrOversizedFilesGiveAnError) {
    Bytes b;
    b.Header();
    b.Int(3);  // three buses promised, none there
    ResultDirectory d;
    std::string error;
    // Three buses would need 84 more bytes; the count must be checked against the size before
    // entries are read.
    EXPECT_FALSE(ParseResultDirectory(b.s, DirectoryKind::Bus, "HourlyBus_2012.bin", d, error));
    EXPECT_NE(error.find("HourlyBus_2012.bin"), std::string::npos);
    // 10 bytes do not even hold the 24-byte date header, which gives a different message.
    EXPECT_FALSE(ParseResultDirectory(b.s.substr(0, 10), DirectoryKind::Bus, "x", d, error));
    EXPECT_NE(error.find("date header"), std::string::npos);
    EXPECT_FALSE(ReadResultDirectory("/nonexistent/HourlyBus_2012.bin", DirectoryKind::Bus, d, error));
    EXPECT_EQ(error, "Can't open file: /nonexistent/HourlyBus_2012.bin: No such file or directory");
}

// From disk: the directory as parsed from the whole file, the file's size,
// and the errors of a short file, whatever the counts after the date header say.
TEST(ResultFileReader, ReadsTheDirectoryFromDisk) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tq_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of its statement, so the bytes are on disk before
    // the path is returned.
    const auto save = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    // The two totals can be set apart from the entries, which stay at one outaged and one checked
    // branch. The 500 floats behind them stand for records and take 2000 bytes.
    const auto contingency = [](std::int32_t totalOutaged, std::int32_t totalChecked) {
        Bytes b;
        b.Header();
        for (std::int32_t v : {1, totalOutaged, totalChecked, 1}) b.Int(v);
        b.Text("Loss of 1-2", 255);
        b.Int(1), b.Int(1), b.Int(2), b.Text("1", 2);
        b.Int(1), b.Int(2), b.Int(3), b.Text("1", 2), b.Float(120.0f);
        for (int h = 0; h < 500; ++h) b.Float(static_cast<float>(h));  // values
        return b.s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        DirectoryKind kind;
        bool ok;
        const char* errorPart;
    };
    Bytes shortBus;
    shortBus.Header();
    shortBus.Int(3);
    shortBus.Int(101);
    const Case cases[] = {
        {"HourlyContingency_2012.bin", contingency(1, 1), DirectoryKind::Contingency, true, ""},
        // Totals that understate the entries still give the entries.
        {"WrongTotals.bin", contingency(0, 0), DirectoryKind::Contingency, true, ""},
        {"HourlyBus_2012.bin", shortBus.s, DirectoryKind::Bus, false, "does not fit the file"},
        {"Tiny.bin", std::string(10, '\0'), DirectoryKind::Bus, false, "date header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = save(c.name, c.bytes);
        ResultDirectory fromDisk, fromMemory;
        std::string error, memoryError;
        // Parsing the same bytes in memory gives the reference that the result from disk is
        // compared with.
        const bool memoryOk = ParseResultDirectory(c.bytes, c.kind, path.string(), fromMemory, memoryError);
        ASSERT_EQ(ReadResultDirectory(path, c.kind, fromDisk, error), c.ok) << error;
        EXPECT_EQ(memoryOk, c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find(path.string()), std::string::npos) << error;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            // A refused file has no directory worth comparing.
            continue;
        }
        EXPECT_EQ(fromDisk.fileBytes, c.bytes.size());
        EXPECT_EQ(fromDisk.directoryBytes, fromMemory.directoryBytes);
        EXPECT_EQ(fromDisk.totalOutaged, fromMemory.totalOutaged);
        ASSERT_EQ(fromDisk.contingencies.size(), 1u);
        EXPECT_EQ(fromDisk.contingencies[0].checked.size(), 1u);
        EXPECT_EQ(fromDisk.DataOffset(), c.bytes.size() - 500u * 4);
    }
    std::filesystem::remove_all(dir);
}

// Monte Carlo files hold their trials one after another behind one header and
// directory: an hourly file's trial is 24 records per day the header covers,
// a summary file's trial is one block; data that stop inside a record or a
// trial are an error naming the file.
TEST(ResultFileReader, SplitsTheRecordsIntoTrials) {
    const OutputSelection none = OutputSelection::FromTexts("", "", "", "", "", 0, 0);
    const auto busFile = [](int days, std::size_t values) {
        Bytes b;
        // The range ends on 31 December and reaches back by the number of days: 2 days start at 31
        // - 2 + 1 = 30 December.
        for (int v : {2012, 12, 31 - days + 1, 2012, 12, 31}) b.Int(v);
        b.Int(1), b.Int(101), b.Float(138.0f), b.Text("North", 20);
        for (std::size_t k = 0; k < values; ++k) b.Float(static_cast<float>(k));
        return b.s;
    };
    struct Case {
        const char* name;
        ResultFile file;
        std::string bytes;
        bool ok;
        std::uint64_t trials, recordsPerTrial;
        const char* errorPart;
    };
    Bytes summary;  // two trials' blocks of one bus
    summary.Header();
    summary.Int(1), summary.Int(101), summary.Float(138.0f), summary.Text("North", 20);
    // One float per trial for the single bus. The header covers a whole year, but a summary file's
    // trial is one block whatever the dates say.
    summary.Float(1.0f), summary.Float(2.0f);
    const Case cases[] = {
        {"one trial of two days", ResultFile::HourlyBus, busFile(2, 48), true, 1, 48, ""},
        {"three trials of one day", ResultFile::HourlyBus, busFile(1, 72), true, 3, 24, ""},
        {"no records", ResultFile::HourlyBus, busFile(1, 0), true, 0, 24, ""},
        {"a trial cut short", ResultFile::HourlyBus, busFile(1, 30), false, 0, 0, "30 records are not whole trials of 24"},
        {"summary blocks", ResultFile::SummaryBus, summary.s, true, 2, 1, ""},
        {"half a record", ResultFile::SummaryBus, summary.s + "ab", false, 0, 0, "2 bytes after the last whole record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultDirectory d;
        std::string error;
        // Parsing succeeds for the failing cases too, because their directory is whole and only
        // the data behind it are cut.
        ASSERT_TRUE(ParseResultDirectory(c.bytes, DirectoryKind::Bus, "HourlyBus_2012_MonteCarlo.bin", d, error)) << error;
        TrialSplit split;
        // With this selection a bus record is one float. One day makes 24 records a trial, so 72
        // records are 3 trials, while 30 leave 6 over and fail.
        const bool ok = SplitTrials(c.file, d, RecordBytes(c.file, d, none), "HourlyBus_2012_MonteCarlo.bin", split, error);
        EXPECT_EQ(ok, c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(split.trials, c.trials);
            EXPECT_EQ(split.recordsPerTrial, c.recordsPerTrial);
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            EXPECT_NE(error.find("HourlyBus_2012_MonteCarlo.bin"), std::string::npos) << error;
        }
    }
}
