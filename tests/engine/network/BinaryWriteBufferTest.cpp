/*
 * Checks through file sizes and error flags that the binary writers share one buffer, which holds
 * a single file's bytes until another file is written, a block fills or FlushWriteBuffer runs.
 */
#include <cstdio>
#include <filesystem>

#include "NetworkTestUtil.h"
#include "engine/output/BinaryWriteBuffer.h"

using namespace nettest;

TEST(BinaryWriteBuffer, HoldsOneFileAtATimeAndFlushesOnSwitch) {
    TempCaseFolder caseDir;
    const std::string folder = caseDir.Path();
    std::FILE* a = std::fopen((folder + "a.bin").c_str(), "wb");
    std::FILE* b = std::fopen((folder + "b.bin").c_str(), "wb");
    ASSERT_TRUE(a && b);
    WriteInt32(a, 0x01020304);
    WriteInt32(b, -1);
    // Empties only stdio's own buffering, so the sizes below show what the write buffer has handed
    // over.
    std::fflush(a);
    std::fflush(b);
    EXPECT_EQ(std::filesystem::file_size(folder + "a.bin"), 4u);
    EXPECT_EQ(std::filesystem::file_size(folder + "b.bin"), 0u);  // still in the buffer
    // More than fits goes out in blocks of at most 4096 bytes, in order.
    for (int i = 0; i < 1500; ++i) WriteFloat32(b, static_cast<float>(i));
    // 4 + 6000 bytes were written to b: one 4096-byte block is out, 1908 bytes still wait.
    std::fflush(b);
    EXPECT_EQ(std::filesystem::file_size(folder + "b.bin"), 4096u);
    FlushWriteBuffer();
    std::fflush(b);
    EXPECT_EQ(std::filesystem::file_size(folder + "b.bin"), 4u + 1500u * 4u);
    EXPECT_FALSE(TakeWriteBufferError(a));
    EXPECT_FALSE(TakeWriteBufferError(b));
    std::fclose(a);
    std::fclose(b);
    std::FILE* in = std::fopen((folder + "a.bin").c_str(), "rb");
    unsigned char bytes[4] = {};
    ASSERT_EQ(std::fread(bytes, 1, 4, in), 4u);
    std::fclose(in);
    // Least significant byte first.
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
}

TEST(BinaryWriteBuffer, AFailedWriteIsReported) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    // Without stdio buffering the write fails during the flush, not later at fclose.
    std::setvbuf(full, nullptr, _IONBF, 0);
    WriteInt32(full, 7);
    FlushWriteBuffer();
    EXPECT_TRUE(TakeWriteBufferError(full));
    // Taking the error clears it, so a second call reports none.
    EXPECT_FALSE(TakeWriteBufferError(full));
    std::fclose(full);
}
