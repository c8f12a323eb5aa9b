#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "engine/network/GSFMatrix.h"

namespace {

// rows x columns, value r * 1000 + c.
GSFMatrix Numbered(int rows, int columns) {
    GSFMatrix t;
    t.Resize(rows, columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) t[r][static_cast<size_t>(c)] = static_cast<float>(r * 1000 + c);
    }
    return t;
}

}  // namespace

// A copy holds the same rows, not copies of them; a write through either
// table copies the row it writes, and only that row, and the other table
// keeps its values. Reads never copy.
TEST(GSFMatrixShare, CopiesShareRowsUntilOneIsWritten) {
    struct Case {
        const char* what;
        void (*write)(GSFMatrix& t);  // writes row 1 only
        bool writesSource;            // through the table copied from
    };
    const Case cases[] = {
        {"Row, copy written", [](GSFMatrix& t) { t.Row(1)[2] = -1.0f; }, false},
        {"operator[], source written", [](GSFMatrix& t) { t[1][2] = -1.0f; }, true},
        {"RowToOverwrite, copy written", [](GSFMatrix& t) { t.RowToOverwrite(1).assign(4, -1.0f); }, false},
        {"RowToOverwrite, source written", [](GSFMatrix& t) { t.RowToOverwrite(1).assign(4, -1.0f); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GSFMatrix source = Numbered(3, 4);
        const GSFMatrix original = Numbered(3, 4);
        GSFMatrix copy = source;
        for (int r = 0; r < 3; ++r) EXPECT_TRUE(copy.SharesRow(r, source, r)) << r;
        (void)std::as_const(copy)[1][2];
        EXPECT_TRUE(copy.SharesRow(1, source, 1)) << "a const read";

        GSFMatrix& written = k.writesSource ? source : copy;
        const GSFMatrix& kept = k.writesSource ? copy : source;
        k.write(written);
        EXPECT_FALSE(copy.SharesRow(1, source, 1));
        EXPECT_TRUE(copy.SharesRow(0, source, 0));
        EXPECT_TRUE(copy.SharesRow(2, source, 2));
        EXPECT_EQ(kept, original) << "the other table keeps its values";
        EXPECT_EQ(written[1][2], -1.0f);
        EXPECT_EQ(std::as_const(written)[0], std::as_const(original)[0]);

        // Once its own, a row is written in place: a second write copies nothing.
        const float* before = std::as_const(written)[1].data();
        written[1][3] = -2.0f;
        EXPECT_EQ(std::as_const(written)[1].data(), before);
    }
}

// A row shared into another table, a row overwritten where it was shared (no
// copy of the old values: it starts empty), a table moved out of its rows,
// and the comparison of values, shared or not.
TEST(GSFMatrixShare, ShareOverwriteTakeAndCompare) {
    GSFMatrix a = Numbered(2, 3);
    GSFMatrix b;
    b.ResizeRows(2);
    EXPECT_TRUE(std::as_const(b)[0].empty());
    b.ShareRow(0, a, 1);
    b.ShareRow(1, a, 1);
    EXPECT_TRUE(b.SharesRow(0, a, 1));
    EXPECT_EQ(std::as_const(b)[1][2], 1002.0f);
    EXPECT_TRUE(b.RowToOverwrite(0).empty()) << "shared: nothing copied";
    EXPECT_EQ(std::as_const(a)[1][2], 1002.0f);
    EXPECT_EQ(std::as_const(b)[1][2], 1002.0f);

    GSFMatrix c = a;
    std::vector<std::vector<float>> rows = c.TakeRows();
    EXPECT_EQ(c.RowCount(), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][2], 1002.0f);
    EXPECT_EQ(a, Numbered(2, 3)) << "taking a copy's rows leaves the source whole";
    GSFMatrix d(std::move(rows));
    EXPECT_EQ(d, a);
    d[0][0] = 7.0f;
    EXPECT_FALSE(d == a);
}

// Threads writing different columns of the same shared rows (as the column
// solves do) and threads writing tables that share rows (as stage copies
// do): every write lands in its own table, the shared source stays as it was.
TEST(GSFMatrixShare, ThreadsWritingSharedRows) {
    constexpr int kRows = 64, kColumns = 32, kThreads = 8;
    const GSFMatrix source = Numbered(kRows, kColumns);
    for (int round = 0; round < 20; ++round) {
        GSFMatrix columns = source;
        std::vector<GSFMatrix> copies(kThreads, source);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int r = 0; r < kRows; ++r) {
                    for (int c = t; c < kColumns; c += kThreads) columns[r][static_cast<size_t>(c)] = -1.0f;
                    copies[static_cast<size_t>(t)][r][0] = static_cast<float>(-t);
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) ASSERT_EQ(std::as_const(columns)[r][static_cast<size_t>(c)], -1.0f) << r << "," << c;
            for (int t = 0; t < kThreads; ++t) {
                ASSERT_EQ(std::as_const(copies[static_cast<size_t>(t)])[r][0], static_cast<float>(-t));
                ASSERT_EQ(std::as_const(copies[static_cast<size_t>(t)])[r][1], source[r][1]);
            }
        }
        ASSERT_EQ(source, Numbered(kRows, kColumns));
    }
}
