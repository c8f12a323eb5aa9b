/*
 * Compares the little-endian store and load helpers with literal byte patterns, then drives a
 * write buffer against temporary files to see when held bytes reach them. The write helpers append
 * encoded values to the buffer, which holds bytes for one file at a time. Contents() reads a file
 * back without flushing that buffer, so an empty or short result shows bytes still held.
 */
#include "common/BinaryWriters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so fclose is not reached when opening
    // failed.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File TempFile() {
    // tmpfile opens for both reading and writing, which Contents() needs, and the file vanishes on
    // close.
    File f(std::tmpfile());
    EXPECT_NE(f, nullptr);
    return f;
}

std::vector<unsigned char> Contents(std::FILE* f) {
    // Empties only the C library's own buffer; bytes still in a ResultWriteBuffer stay there.
    std::fflush(f);
    std::rewind(f);
    std::vector<unsigned char> bytes;
    // c is an int so that a 0xff byte stays distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    // Back to the end, so that later writes append after the bytes just read.
    std::fseek(f, 0, SEEK_END);
    return bytes;
}

TEST(BinaryWriters, LittleEndianEncodings) {
    struct Case { std::int32_t value; unsigned char bytes[4]; };
    // The minimum value has only the sign bit set, which must land in the last byte.
    const Case ints[] = {{1, {1, 0, 0, 0}}, {-1, {0xff, 0xff, 0xff, 0xff}}, {0x12345678, {0x78, 0x56, 0x34, 0x12}},
                         {std::numeric_limits<std::int32_t>::min(), {0, 0, 0, 0x80}}};
    for (const Case& c : ints) {
        unsigned char out[4];
        StoreInt32LE(out, c.value);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 4), std::vector<unsigned char>(c.bytes, c.bytes + 4));
        EXPECT_EQ(LoadInt32LE(out), c.value);
    }
    unsigned char out[4];
    StoreFloat32LE(out, 1.0f);  // 0x3f800000
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), (std::vector<unsigned char>{0, 0, 0x80, 0x3f}));
    StoreFloat32LE(out, -2.5f);  // 0xc0200000
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), (std::vector<unsigned char>{0, 0, 0x20, 0xc0}));
    EXPECT_EQ(LoadFloat32LE(out), -2.5f);
}

TEST(ResultWriteBuffer, HoldsBytesUntilFullOrAnotherFile) {
    File a = TempFile(), b = TempFile();
    ResultWriteBuffer buffer;
    WriteInt32(buffer, a.get(), 7);
    WriteFloat32(buffer, a.get(), 1.0f);
    EXPECT_EQ(buffer.HeldBytes(), 8u);
    EXPECT_TRUE(Contents(a.get()).empty());

    // Bytes for another file first write out what is held for the first.
    WriteInt32(buffer, b.get(), -1);
    EXPECT_EQ(Contents(a.get()), (std::vector<unsigned char>{7, 0, 0, 0, 0, 0, 0x80, 0x3f}));
    EXPECT_TRUE(Contents(b.get()).empty());
    buffer.FlushWriteBuffer();
    EXPECT_EQ(Contents(b.get()), (std::vector<unsigned char>{0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(buffer.HeldBytes(), 0u);

    // Filling the 4096 bytes exactly keeps them; one more value writes them out.
    for (int i = 0; i < 1024; ++i) WriteInt32(buffer, a.get(), i);
    // 1024 values of 4 bytes give 4096.
    EXPECT_EQ(buffer.HeldBytes(), 4096u);
    EXPECT_EQ(Contents(a.get()).size(), 8u);
    WriteInt32(buffer, a.get(), 1024);
    EXPECT_EQ(Contents(a.get()).size(), 8u + 4096u);
    EXPECT_EQ(buffer.HeldBytes(), 4u);
    buffer.FlushWriteBuffer();
    const std::vector<unsigned char> bytes = Contents(a.get());
    // 8 bytes from the first part plus 1025 * 4 = 4100.
    ASSERT_EQ(bytes.size(), 8u + 4100u);
    for (int i = 0; i <= 1024; ++i) ASSERT_EQ(LoadInt32LE(&bytes[8 + 4 * i]), i);
    EXPECT_FALSE(buffer.HasWriteError());
}

TEST(ResultWriteBuffer, FlushNowAndOversizedBlocks) {
    File a = TempFile();
    ResultWriteBuffer buffer;
    WriteInt32(buffer, a.get(), 1);
    const unsigned char tail[2] = {9, 8};
    // The final true asks for an immediate write; the held integer must still go out ahead of the
    // two tail bytes.
    buffer.WriteBuffered(tail, 2, a.get(), true);
    EXPECT_EQ(Contents(a.get()), (std::vector<unsigned char>{1, 0, 0, 0, 9, 8}));
    EXPECT_EQ(buffer.HeldBytes(), 0u);

    std::vector<unsigned char> big(5000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i);
    WriteInt32(buffer, a.get(), 2);
    // 5000 bytes exceed the 4096 the buffer holds, so they reach the file without a flush, after
    // the held 2.
    buffer.WriteBuffered(big.data(), big.size(), a.get(), false);
    const std::vector<unsigned char> bytes = Contents(a.get());
    ASSERT_EQ(bytes.size(), 6u + 4u + 5000u);
    EXPECT_EQ(LoadInt32LE(&bytes[6]), 2);
    // The block starts at 6 + 4 = 10.
    EXPECT_TRUE(std::equal(big.begin(), big.end(), bytes.begin() + 10));
}

TEST(ResultWriteBuffer, ShortWriteIsRecorded) {
    // A stream opened for reading refuses writes, but the failure shows only at the flush, since
    // the 4 bytes are merely held until then.
    File readOnly(std::fopen("/dev/null", "rb"));
    ASSERT_NE(readOnly, nullptr);
    ResultWriteBuffer buffer;
    WriteFloat32(buffer, readOnly.get(), 3.0f);
    EXPECT_FALSE(buffer.HasWriteError());
    buffer.FlushWriteBuffer();
    EXPECT_TRUE(buffer.HasWriteError());
    buffer.ClearWriteError();
    EXPECT_FALSE(buffer.HasWriteError());
}

}  // namespace
