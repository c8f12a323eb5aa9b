/*
 * Writes the same data twice, once float by float and once through the array call, and checks that
 * both ways pass it on to the files in the same portions. Two files take turns within each round,
 * so the shared buffer also meets changes of stream. The sizes recorded along the way expose a
 * different block split, which the final bytes alone would not show.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/core/TempFolder.h"
#include "engine/output/BinaryWriteBuffer.h"

namespace {

// Sizes on disk of both files after each step, for one way of writing.
std::vector<std::uintmax_t> Trace(const TempFolder& folder, bool batched) {
    const std::string a = folder.File(batched ? "a2.bin" : "a1.bin");
    const std::string b = folder.File(batched ? "b2.bin" : "b1.bin");
    std::FILE* fa = std::fopen(a.c_str(), "wb");
    std::FILE* fb = std::fopen(b.c_str(), "wb");
    std::vector<std::uintmax_t> sizes;
    // Flushing stdio first means a size on disk lags only by what the write buffer itself still
    // holds.
    const auto step = [&] {
        std::fflush(fa);
        std::fflush(fb);
        sizes.push_back(std::filesystem::file_size(a));
        sizes.push_back(std::filesystem::file_size(b));
    };
    std::vector<float> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.5f;
    const unsigned char odd[21] = {1, 2, 3};
    for (int round = 0; round < 3; ++round) {
        WriteBuffered(odd, sizeof odd, fa);  // leaves the buffer at an odd fill
        step();
        if (batched) {
            WriteFloat32Values(fa, values.data(), values.size());
        } else {
            for (float v : values) WriteFloat32(fa, v);
        }
        step();
        if (batched) {
            WriteFloat32Values(fb, values.data(), 7);
        } else {
            for (int k = 0; k < 7; ++k) WriteFloat32(fb, values[static_cast<std::size_t>(k)]);
        }
        step();
    }
    // Has to precede the closes, since held bytes still need their stream open. In the end a is
    // due 3 * (21 + 12000) = 36063 bytes and b 3 * 28 = 84.
    FlushWriteBuffer();
    step();
    std::fclose(fa);
    std::fclose(fb);
    return sizes;
}

}  // namespace

TEST(WriteBuffer, BatchedValuesGiveTheSameBytesAndBlocksAsSingleValues) {
    TempFolder folder;
    const std::vector<std::uintmax_t> single = Trace(folder, false);
    const std::vector<std::uintmax_t> batched = Trace(folder, true);
    EXPECT_EQ(batched, single);
    EXPECT_EQ(folder.Read("a2.bin"), folder.Read("a1.bin"));
    EXPECT_EQ(folder.Read("b2.bin"), folder.Read("b1.bin"));
}
