/*
 * Follows a year's set of result files on disk through its opening, header writing and closing.
 * The year picks the file names, and the trial decides whether an opening starts the files afresh
 * or appends to them. Other tests make an opening or a write fail, then check the return code, the
 * logged file name and the files left in the folder. Values written pass through a shared write
 * buffer, so a test that looks at a file or swaps its stream before the closing has to flush
 * first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "OutputFixture.h"
#include "common/BinaryWriters.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/output/BinaryWriteBuffer.h"

using namespace tq::results;

namespace {

// The true asks for the _MonteCarlo names, which match the files only when the test has switched
// m_monteCarlo on.
std::string FileNameOf(ResultFile file, int year) { return ResultFileName(file, year, true); }

// Takes six little-endian integers at offsets 0 to 20: year, month and day of the start, then of
// the end. The bytes are read without a length check, so the caller must pass at least 24.
DateHeader HeaderOf(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return {LoadInt32LE(p), LoadInt32LE(p + 4), LoadInt32LE(p + 8),
            LoadInt32LE(p + 12), LoadInt32LE(p + 16), LoadInt32LE(p + 20)};
}

int CountFilesIn(const std::string& folder) {
    int n = 0;
    // Folders are not counted and not entered, which the test with a folder in a file's place
    // relies on.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

}  // namespace

TEST(ResultFileSet, EachYearGetsItsFilesWithTheYearsPartOfTheStudy) {
    OutputFixture f;
    f.Data().TQControl.m_monteCarlo = true;
    const struct {
        int year;
        // The study runs from 15 March 2012 to 10 February 2014, so the first year starts late,
        // the last ends early and the middle one is whole.
        DateHeader header;
    } years[] = {{2012, {2012, 3, 15, 2012, 12, 31}}, {2013, {2013, 1, 1, 2013, 12, 31}}, {2014, {2014, 1, 1, 2014, 2, 10}}};
    for (const auto& y : years) ASSERT_EQ(f.WriteYear(y.year), 0) << f.Log();
    // Counted after all three years are written: a later year must neither replace an earlier
    // year's files nor leave extra ones.
    EXPECT_EQ(CountFilesIn(f.Folder().Path()), 3 * kResultFileCount);
    for (const auto& y : years) {
        for (int i = 0; i < kResultFileCount; ++i) {
            const ResultFileInfo& info = ResultFileInfoAt(i);
            const std::string name = FileNameOf(info.file, y.year);
            // Checked before reading, because Read gives "" for an absent file as well as for an
            // empty one.
            ASSERT_TRUE(f.Exists(name)) << name;
            const std::string bytes = f.Read(name);
            // A file without a directory carries no date header either, so only its existence is
            // checked.
            if (info.directory == DirectoryKind::None) continue;
            ASSERT_GE(bytes.size(), kDateHeaderBytes) << name;
            EXPECT_EQ(HeaderOf(bytes), y.header) << name;
        }
        EXPECT_EQ(f.Read(FileNameOf(ResultFile::SummaryCombinedAreaRegion, y.year)), "");
    }
    // A literal name, so that the naming is also checked without the help of ResultFileName.
    EXPECT_TRUE(f.Exists("HourlyBus_2012_MonteCarlo.bin"));
}

TEST(ResultFileSet, ALaterTrialAppendsWithoutASecondHeader) {
    OutputFixture f;
    TQData& d = f.Data();
    ASSERT_EQ(f.WriteYear(2013), 0);
    const std::string trial1 = f.Read("HourlyBus_2013.bin");
    d.m_trial = 2;
    // Opening for trial 2 keeps the bytes of trial 1. One float is then written, so the file must
    // grow by exactly 4 bytes with the old content unchanged in front.
    ASSERT_EQ(d.OpenOutputFiles(), 0);
    WriteFloat32(d.m_outputFiles[ResultFile::HourlyBus], 25.0f);
    ASSERT_EQ(d.CloseOutputFiles(), 0) << f.Log();
    const std::string trial2 = f.Read("HourlyBus_2013.bin");
    ASSERT_EQ(trial2.size(), trial1.size() + 4);
    EXPECT_EQ(trial2.substr(0, trial1.size()), trial1);
    EXPECT_EQ(LoadFloat32LE(reinterpret_cast<const unsigned char*>(trial2.data()) + trial1.size()), 25.0f);
}

TEST(ResultFileSet, EmissionModeTwoRewritesTheYearAtEveryOpening) {
    OutputFixture f;
    TQData& d = f.Data();
    d.TQControl.m_modelEmission = 2;
    ASSERT_EQ(f.WriteYear(2013), 0);
    const std::string first = f.Read("HourlyBus_2013.bin");
    d.m_trial = 2;
    ASSERT_EQ(f.WriteYear(2013), 0);
    // The same bytes after two writings: the second replaced the first, and the header stands
    // there once.
    EXPECT_EQ(f.Read("HourlyBus_2013.bin"), first);
}

TEST(ResultFileSet, AFolderThatCannotTakeFilesFailsAtHourlyBusAndLeavesNothing) {
    OutputFixture f;
    TQData& d = f.Data();
    // A plain file where the case folder should be: nothing can be created in it.
    f.Folder().Write("case", "");
    // The trailing slash is needed because the file name is joined straight onto the case folder,
    // as the path in the expected message shows.
    d.TQControl.m_caseFolder = f.Folder().File("case/");
    d.m_year = 2013;
    EXPECT_EQ(d.OpenOutputFiles(), 1);
    EXPECT_NE(f.Log().find("Error: Can't open file: " + f.Folder().File("case/HourlyBus_2013.bin")),
              std::string::npos)
        << f.Log();
    // The one file counted is "case" itself.
    EXPECT_EQ(CountFilesIn(f.Folder().Path()), 1);
    EXPECT_EQ(d.CloseOutputFiles(), 0);  // nothing left open
}

TEST(ResultFileSet, AFailedOpenHalfwayStopsThereAndKeepsWhatItOpened) {
    OutputFixture f;
    TQData& d = f.Data();
    d.m_year = 2013;
    // A folder in the way of the seventh file.
    std::filesystem::create_directory(f.Folder().File("SummaryBranch_2013.bin"));
    EXPECT_EQ(d.OpenOutputFiles(), 1);
    EXPECT_NE(f.Log().find("Error: Can't open file: " + f.Folder().File("SummaryBranch_2013.bin")), std::string::npos);
    // The six files opened before it stay open; nothing after it is opened.
    EXPECT_NE(d.m_outputFiles[ResultFile::HourlyNomogram], nullptr);
    EXPECT_EQ(d.m_outputFiles[ResultFile::SummaryInterface], nullptr);
    // Closing a half-opened set succeeds: slots without a stream are no error, and the failure was
    // already reported by the opening.
    EXPECT_EQ(d.CloseOutputFiles(), 0);
    // The folder standing in for the seventh file is not a regular file, so six remain.
    EXPECT_EQ(CountFilesIn(f.Folder().Path()), 6);
}

// A write error is not lost: the closing names the file and fails, in the
// first trial and in a later one that appends.
TEST(ResultFileSet, AFailedWriteNamesTheFileAtTheClosing) {
    for (const int trial : {1, 2}) {
        OutputFixture f;
        TQData& d = f.Data();
        d.TQControl.m_monteCarlo = true;
        // A second trial needs the files of a first one to append to; trial 1 instead opens afresh
        // and writes its headers below.
        if (trial == 2) ASSERT_EQ(f.WriteYear(2013), 0);
        d.m_trial = trial;
        d.m_year = 2013;
        ASSERT_EQ(d.OpenOutputFiles(), 0);
        if (trial == 1) ASSERT_EQ(d.WriteOutputHeaders(), 0);
        // Swap the branch file's stream for one that cannot be written.
        ResultFileSlot& slot = d.m_outputFiles.Slot(ResultFile::HourlyBranch);
        // Must come before the fclose: the shared buffer may still hold bytes for this stream and
        // would otherwise write them to a closed one.
        FlushWriteBuffer();
        std::fclose(slot.file);
        // Opened for reading only, so the stream is valid but every write to it fails.
        slot.file = std::fopen(slot.path.c_str(), "rb");
        ASSERT_NE(slot.file, nullptr);
        // The 8000 bytes are written with no result checked here; the failure has to surface at
        // the closing.
        for (int i = 0; i < 2000; ++i) WriteFloat32(slot.file, 1.0f);
        EXPECT_EQ(d.CloseOutputFiles(), 1) << trial;
        EXPECT_NE(f.Log().find("Error: Can't write file: " + f.Folder().File("HourlyBranch_2013_MonteCarlo.bin")),
                  std::string::npos)
            << f.Log();
        // The files stand under their names; the failed run says it failed.
        EXPECT_EQ(CountFilesIn(f.Folder().Path()), kResultFileCount) << trial;
    }
}

TEST(ResultFileSet, ReopeningAYearStartsLastRunsFilesAfresh) {
    OutputFixture f;
    TQData& d = f.Data();
    f.Folder().Write("HourlyBus_2013.bin", "stale");
    d.m_year = 2013;
    ASSERT_EQ(d.OpenOutputFiles(), 0);
    // Opened for writing under its own name: last run's bytes are gone.
    FlushWriteBuffer();
    // The opening alone empties the file, before any header is written.
    EXPECT_EQ(f.Read("HourlyBus_2013.bin"), "");
    ASSERT_EQ(d.WriteOutputHeaders(), 0);
    ASSERT_EQ(d.CloseOutputFiles(), 0);
    EXPECT_EQ(HeaderOf(f.Read("HourlyBus_2013.bin")), (DateHeader{2013, 1, 1, 2013, 12, 31}));
    EXPECT_EQ(CountFilesIn(f.Folder().Path()), kResultFileCount);
}
