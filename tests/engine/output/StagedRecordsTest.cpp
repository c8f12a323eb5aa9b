// Staged hour records: the bytes that reach a file, when whole blocks go to
// the stream, failures, and the bus prices the hour writer takes from the
// accumulator.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OutputFixture.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/core/TempFolder.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/output/StagedRecords.h"
#include "engine/output/writers/TQOutputAccumulator.h"

using namespace tq::results;

namespace {

// Builds the expected file content: 4 bytes per value, in the order given.
std::string LE(const std::vector<float>& values) {
    std::string bytes(4 * values.size(), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());  // the test runs on little-endian hosts
    return bytes;
}

// Reads the file by name, apart from the stream that is still open for writing, so it counts only
// the bytes that have really left that stream.
std::size_t FileBytes(const TempFolder& folder, const std::string& name) { return folder.Read(name).size(); }

// Opens a slot's stream as the file set does for staged files.
void OpenSlot(ResultFileSlot& slot, const TempFolder& folder, const std::string& name) {
    slot.path = folder.File(name);
    slot.file = std::fopen(slot.path.c_str(), "wb");
    // A fatal assertion ends only this helper; the calling test would go on with a null stream.
    ASSERT_NE(slot.file, nullptr);
    // Without stream buffering each write reaches the file at once, which lets a test measure the
    // file while it is open. The call has to come before any other operation on the stream.
    std::setvbuf(slot.file, nullptr, _IONBF, 0);
}

}  // namespace

TEST(StagedRecords, HourRecordsFollowTheHeaderAndReachTheFileInWholeBlocks) {
    // A value is a 4-byte float, so this many fill one block exactly.
    constexpr std::size_t kBlockValues = kStagedBlockBytes / 4;
    struct Case {
        const char* what;
        std::size_t recordValues;  // values per hour
        int hours;
    };
    // The first case stages 16 x 24 = 384 values in all and never fills a block. The others reach
    // the limit after several hours, exactly at each hour, and beyond it at each hour.
    const Case cases[] = {
        {"small records, less than a block in all", 16, 24},
        {"records that fill a block after some hours", 10000, 30},
        {"exactly one block per hour", kBlockValues, 3},
        {"a record larger than a block", kBlockValues + 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        ResultFileHandles files;
        ResultFileSlot& slot = files.Slot(ResultFile::HourlyBus);
        OpenSlot(slot, folder, "bus.bin");
        // A header through the shared buffer, still held there.
        WriteInt32(slot.file, 2021);
        WriteInt32(slot.file, -5);
        // The two zeros only make a string of 8 bytes, which the next step overwrites with the
        // header.
        std::string expected = LE({0.0f, 0.0f});
        // 2021 is 0x7E5, stored low byte first as e5 07 00 00, and -5 is fb ff ff ff. The explicit
        // length of 8 carries the copy past the zero bytes in the literal.
        std::memcpy(expected.data(), "\xe5\x07\x00\x00\xfb\xff\xff\xff", 8);
        // The test's own account, in values: those still waiting in the slot and those that should
        // be on disk.
        std::size_t staged = 0, handedOver = 0;
        for (int hour = 0; hour < c.hours; ++hour) {
            std::vector<float> record(c.recordValues);
            // Differs by hour and by position, so swapped or shifted records show: hour 2, k = 9
            // gives 2 + 0.25 x 2 = 2.5. Quarters are exact in a float.
            for (std::size_t k = 0; k < record.size(); ++k) record[k] = static_cast<float>(hour) + 0.25f * static_cast<float>(k % 7);
            // StageValues makes room in the slot and returns where the record goes; the values
            // must be filled in before the hand-over below.
            float* out = StageValues(slot, record.size());
            std::memcpy(out, record.data(), 4 * record.size());
            expected += LE(record);
            staged += record.size();
            WriteFullStagedBlocks(files);
            // Once a full block is reached, everything staged goes out, not just the part that
            // fills whole blocks. A record of a block plus 7 values therefore leaves nothing
            // waiting.
            if (4 * staged >= kStagedBlockBytes) {
                handedOver += staged;
                staged = 0;
            }
            // Handed-over records are on disk behind the header; the rest waits.
            EXPECT_EQ(slot.stagedCount, staged);
            // Up to the first hand-over the file is empty, since even the 8 header bytes are still
            // in the shared buffer. From then on it holds the header and all values handed over.
            EXPECT_EQ(FileBytes(folder, "bus.bin"), handedOver > 0 ? 8 + 4 * handedOver : 0u) << "hour " << hour;
        }
        // Brings out what never filled a block. For the small records this is the first time
        // anything is written, and the header must still land in front of them.
        WriteAllStagedValues(files);
        FlushWriteBuffer();
        EXPECT_FALSE(slot.stagedWriteFailed);
        EXPECT_EQ(std::fclose(slot.file), 0);
        slot.file = nullptr;
        // Compared inside EXPECT_TRUE so that a failure does not print both byte strings in full.
        EXPECT_TRUE(folder.Read("bus.bin") == expected);
    }
}

TEST(StagedRecords, HandingOverOneFileKeepsWhatTheSharedBufferHoldsForAnother) {
    TempFolder folder;
    ResultFileHandles files;
    ResultFileSlot& bus = files.Slot(ResultFile::HourlyBus);
    ResultFileSlot& unit = files.Slot(ResultFile::HourlyGenerator);
    OpenSlot(bus, folder, "bus.bin");
    OpenSlot(unit, folder, "unit.bin");
    WriteFloat32(bus.file, 1.0f);
    *StageValues(bus, 1) = 2.0f;
    WriteFloat32(unit.file, 7.0f);  // the buffer now holds the unit file's header
    *StageValues(unit, 1) = 8.0f;
    // Hands over the bus file while the shared buffer belongs to the unit file. The 7 waiting
    // there must be neither lost nor written to the bus file.
    WriteStagedValues(bus);
    WriteFloat32(unit.file, 9.0f);  // still a header byte of the unit file: before its records
    WriteAllStagedValues(files);
    FlushWriteBuffer();
    for (ResultFileSlot* slot : {&bus, &unit}) {
        EXPECT_FALSE(slot->stagedWriteFailed);
        std::fclose(slot->file);
        slot->file = nullptr;
    }
    EXPECT_TRUE(folder.Read("bus.bin") == LE({1.0f, 2.0f}));
    // The 8 was staged before the 9 was written, yet comes last: staged values go behind
    // everything written directly before their hand-over.
    EXPECT_TRUE(folder.Read("unit.bin") == LE({7.0f, 9.0f, 8.0f}));
}

TEST(StagedRecords, AFailedOrImpossibleHandOverMarksTheSlot) {
    TempFolder folder;
    // The file has to exist, because opening with "rb" does not create one.
    folder.Write("ro.bin", "");
    struct Case {
        const char* what;
        bool openReadOnly;
    };
    for (const Case& c : {Case{"stream that takes no bytes", true}, Case{"no stream", false}}) {
        SCOPED_TRACE(c.what);
        ResultFileHandles files;
        ResultFileSlot& slot = files.Slot(ResultFile::HourlyDCLine);
        // In the other case the slot keeps its null stream, so the hand-over has nowhere to write.
        if (c.openReadOnly) slot.file = std::fopen(folder.File("ro.bin").c_str(), "rb");
        *StageValues(slot, 1) = 3.0f;
        WriteAllStagedValues(files);
        EXPECT_TRUE(slot.stagedWriteFailed);
        // The values are dropped even though they were not written; only the flag tells of the
        // loss, and a later hand-over does not try them again.
        EXPECT_EQ(slot.stagedCount, 0u);
        // The null check is needed, as fclose must not be called with a null pointer.
        if (slot.file != nullptr) std::fclose(slot.file);
    }
}

TEST(StagedRecords, OnlyTheHourlyBinaryFilesOfTheHourWritersAreStaged) {
    for (int i = 0; i < kResultFileCount; ++i) {
        const ResultFileInfo& info = ResultFileInfoAt(i);
        // The rule runs over every result file, so a newly added hourly binary file must be staged
        // too, or be named here as an exception.
        const bool expected = info.kind == ResultFileKind::Hourly && info.file != ResultFile::HourlyTransInternalP2P;
        EXPECT_EQ(IsStagedResultFile(info.file), expected) << info.name;
    }
}

// Bus records of a block or more go to the file straight from the
// accumulator's record, behind the header and the records before them.
TEST(StagedRecords, LargeBusRecordsFollowTheHeaderAndEachOther) {
    OutputFixture f;
    TQData& d = f.Data();
    for (int v = 0; v < kBusVariables; ++v) d.TQControl.m_outputBus[v] = true;
    // The quotient is the number of buses whose variables fill one block; 100 more make up for the
    // rounding down and put each record clearly over a block.
    const std::size_t extra = kStagedBlockBytes / (4 * kBusVariables) + 100;
    for (std::size_t i = 0; i < extra; ++i) {
        Bus bus;
        // Numbers from 100 up stay clear of the fixture's own small bus numbers.
        bus.BusID = static_cast<int>(100 + i);
        bus.Name = "B" + std::to_string(i);
        // Marks the bus for recording; the record size computed below counts every added bus.
        bus.m_priceMonitored = 1;
        d.BusV.push_back(bus);
    }
    // The count is kept apart from the list and has to follow it before the accumulator is made
    // and the headers are written.
    d.m_busCount = static_cast<int>(d.BusV.size());
    TQOutputAccumulator acc(d);
    ASSERT_EQ(f.StartYear(acc, 2013), 0) << f.Log();
    for (int hour = 1; hour <= 3; ++hour) {
        d.m_month = 1;
        d.m_day = 1;
        d.m_hour = hour;
        for (std::size_t b = 0; b < d.BusV.size(); ++b) {
            d.BusV[b].m_lmp = static_cast<float>(hour) + 0.001f * static_cast<float>(b);
            d.BusV[b].m_deliveryFactor = 0.5f;
        }
        // Hour 2 is not accumulated, so the writer has to gather that hour's prices itself,
        // between two hours where the accumulator did it.
        if (hour != 2) ASSERT_EQ(acc.run(true), 0) << f.Log();
        // Becomes the first value of the hour's record, expected below as 31, 32 and 33.
        acc.m_systemEnergyPrice = 30.0f + static_cast<float>(hour);
        ASSERT_EQ(d.WriteHourlyOutput(), 0) << f.Log();
    }
    ASSERT_EQ(d.CloseOutputFiles(), 0) << f.Log();
    const std::string name = ResultFileName(ResultFile::HourlyBus, 2013, false);
    const std::string bytes = f.Read(name);
    ResultDirectory dir;
    std::string error;
    ASSERT_TRUE(ParseResultDirectory(bytes, DirectoryKind::Bus, name, dir, error)) << error;
    const std::size_t recorded = extra + 2;
    // 4 bytes for the system energy price, then 4 bytes for each variable of each recorded bus:
    // the added ones and the fixture's two.
    const std::uint64_t recordBytes = 4 + 4 * kBusVariables * recorded;
    // Makes sure the case is large enough to test what it is meant to: a record of at least one
    // block.
    ASSERT_GE(recordBytes, kStagedBlockBytes);
    ASSERT_EQ(RecordCount(dir, recordBytes), 3u);
    // The file must end exactly with the third record, so no bytes are lost, doubled or left over.
    ASSERT_EQ(dir.fileBytes, dir.DataOffset() + 3 * recordBytes);
    for (std::uint64_t i = 0; i < 3; ++i) {
        std::vector<float> values;
        ASSERT_TRUE(ReadRecord(bytes, dir, recordBytes, i, values, error)) << error;
        const float hour = static_cast<float>(i + 1);
        EXPECT_EQ(values[0], 30.0f + hour);
        // The last recorded bus: its price and delivery factor.
        const std::size_t b = d.BusV.size() - 1;
        // Counting back one bus's variables from the end gives the last bus's first value, its
        // price. The expected value uses the same float expression as the input, so exact equality
        // holds.
        EXPECT_EQ(values[values.size() - kBusVariables], hour + 0.001f * static_cast<float>(b)) << "hour " << i + 1;
        EXPECT_EQ(values.back(), 0.5f);
    }
}

// The bus record carries the prices the bus has when the hour is written:
// gathered by the yearly sums of an accumulated hour, or by the writer when
// the hour was not accumulated since.
TEST(StagedRecords, BusRecordsCarryThePricesOfTheWrittenHour) {
    OutputFixture f;
    TQData& d = f.Data();
    // Records only the first three variables, which are the price, its congestion part and its
    // loss part, as the expected values below show.
    for (int v = 0; v < kBusVariables; ++v) d.TQControl.m_outputBus[v] = v < 3;
    TQOutputAccumulator acc(d);
    ASSERT_EQ(f.StartYear(acc, 2013), 0) << f.Log();
    struct Hour {
        float lmp;
        bool accumulate;
    };
    // Accumulated and skipped hours alternate. A writer that reused the prices gathered in hour 1
    // would put 21 into hour 2 instead of 22.
    const Hour hours[] = {{21.0f, true}, {22.0f, false}, {23.0f, true}, {24.0f, false}};
    int hour = 0;
    for (const Hour& h : hours) {
        d.m_month = 1;
        d.m_day = 1;
        d.m_hour = ++hour;
        for (std::size_t b = 0; b < d.BusV.size(); ++b) {
            d.BusV[b].m_lmp = h.lmp + static_cast<float>(b);
            d.BusV[b].m_lmpCongestion = 0.5f * static_cast<float>(b);
            d.BusV[b].m_lmpLoss = -0.25f;
        }
        if (h.accumulate) ASSERT_EQ(acc.run(true), 0) << f.Log();
        ASSERT_EQ(d.WriteHourlyOutput(), 0);
    }
    // Recorded buses 1 and 3 (positions 0 and 2): the yearly sums count the
    // accumulated hours only.
    EXPECT_FLOAT_EQ(acc.m_busLmpSum[0], 21.0f + 23.0f);
    // Position 2 adds 2 to each hour's price, so hours 1 and 3 give 23 + 25; hours 2 and 4 must
    // not be in the sum.
    EXPECT_FLOAT_EQ(acc.m_busLmpSum[2], 23.0f + 25.0f);
    ASSERT_EQ(d.CloseOutputFiles(), 0) << f.Log();

    const std::string name = ResultFileName(ResultFile::HourlyBus, 2013, false);
    ResultDirectory dir;
    std::string error;
    ASSERT_TRUE(ParseResultDirectory(f.Read(name), DirectoryKind::Bus, name, dir, error)) << error;
    // The energy price plus 2 buses with 3 variables of 4 bytes each: 28 bytes.
    const std::uint64_t recordBytes = 4 + 2 * 3 * 4;
    ASSERT_EQ(RecordCount(dir, recordBytes), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        std::vector<float> values;
        ASSERT_TRUE(ReadRecord(f.Read(name), dir, recordBytes, i, values, error)) << error;
        const float lmp = hours[i].lmp;
        // The energy price is taken from the record itself and so is not checked. Hour 2 expects
        // 22, 0, -0.25 for bus 1 and 24, 1, -0.25 for bus 3, whose congestion part is 0.5 x 2.
        const std::vector<float> expected = {values[0], lmp, 0.0f, -0.25f, lmp + 2.0f, 1.0f, -0.25f};
        EXPECT_EQ(values, expected) << "hour " << i + 1;
    }
}
