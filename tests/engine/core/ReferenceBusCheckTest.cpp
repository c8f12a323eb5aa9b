/*
 * Checks the comparison of a stored ReferenceBuses.txt with the reference buses held in TQData.
 * Each case writes the file to a temporary folder, fills in both the swing bus and the distributed
 * set, and lets the distributed flag choose which one counts. A mismatch must appear in the result
 * and also raise three control flags, while an unreadable file raises only the loss matrix flag of
 * the two checked.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TempFolder.h"
#include "common/Log.h"
#include "engine/core/ReferenceBusCheck.h"
#include "engine/core/TQData.h"

namespace {

// The file's first line holds the bus count and, optionally, the injection bus count, which reads
// as 0 when left out. Each further line is a bus index and its weight.
struct CheckCase {
    const char* name;
    bool distributed;
    const char* file;
    bool mismatch;
    int storedInjectionCount;
};

TEST(ReferenceBusCheck, ComparesBusesAndWeightsWithinOneHundredth) {
    const CheckCase cases[] = {
        {"swing bus, exact", false, "1 , 40\n7 , 1.0\n", false, 40},
        {"swing bus, weight off by 0.0099", false, "1 , 40\n7 , 1.0099\n", false, 40},
        {"swing bus, weight off by 0.02", false, "1 , 40\n7 , 0.98\n", true, 40},
        {"swing bus, another bus", false, "1 , 40\n8 , 1.0\n", true, 40},
        {"swing bus, two buses", false, "2 , 40\n7 , 0.5\n8 , 0.5\n", true, 40},
        {"swing bus, line missing", false, "1 , 40\n", true, 40},
        {"no injection count", false, "1\r\n7 , 1\r\n", false, 0},
        {"distributed, exact", true, "2 , 30\n3 , 0.25\n9 , 0.75\n", false, 30},
        {"distributed, off by 0.0099", true, "2 , 30\n3 , 0.2599\n9 , 0.7401\n", false, 30},
        {"distributed, off by 0.02", true, "2 , 30\n3 , 0.25\n9 , 0.77\n", true, 30},
        {"distributed, other count", true, "1 , 30\n3 , 1.0\n", true, 30},
        {"distributed, other bus", true, "2 , 30\n3 , 0.25\n4 , 0.75\n", true, 30},
    };
    for (const CheckCase& c : cases) {
        TempFolder folder;
        folder.Write("ReferenceBuses.txt", c.file);
        TQData data;
        data.TQControl.m_caseFolder = folder.Path();
        data.TQControl.m_distributedReference = c.distributed;
        // These two flags start as true in a fresh control block, so they are cleared first;
        // otherwise a matching case could not show that they stay down.
        data.TQControl.m_flag1001 = false;
        data.TQControl.m_flag1011 = false;
        // The swing case expects bus 7 alone with weight 1, the distributed case buses 3 and 9
        // with 0.25 and 0.75. A weight of 0.7401 differs by 0.0099 and passes, while 0.77 differs
        // by 0.02 and does not.
        data.m_swingBusIndex = 7;
        data.m_distRefBusCount = 2;
        data.m_distRefBusIndex = {3, 9};
        data.m_distRefWeight = {0.25f, 0.75f};

        const ReferenceBusCheckResult result = CheckReferenceBuses(data);
        EXPECT_TRUE(result.m_fileRead) << c.name;
        EXPECT_EQ(result.m_mismatch, c.mismatch) << c.name;
        EXPECT_EQ(result.m_storedInjectionBusCount, c.storedInjectionCount) << c.name;
        EXPECT_EQ(data.TQControl.m_recalcLossMatrix, c.mismatch) << c.name;  // 404
        EXPECT_EQ(data.TQControl.m_flag1001, c.mismatch) << c.name;          // 1001
        EXPECT_EQ(data.TQControl.m_flag1011, c.mismatch) << c.name;          // 1011
    }
}

TEST(ReferenceBusCheck, AMissingFileAsksForANewLossMatrix) {
    TempFolder folder;
    TQData data;
    data.TQControl.m_caseFolder = folder.Path();
    data.TQControl.m_flag1001 = false;
    std::ostringstream console;
    // The log is captured in a local stream, so the console is set back before that stream goes
    // out of scope.
    SetLogConsole(&console);
    const ReferenceBusCheckResult result = CheckReferenceBuses(data);
    SetLogConsole(nullptr);
    EXPECT_FALSE(result.m_fileRead);
    EXPECT_TRUE(data.TQControl.m_recalcLossMatrix);
    EXPECT_FALSE(data.TQControl.m_flag1001);
    EXPECT_EQ(console.str(), "Error: Can't open file: ReferenceBuses.txt \n");
}

}  // namespace
