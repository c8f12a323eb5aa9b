#include <gtest/gtest.h>

#include <utility>

#include "engine/network/GSFMatrix.h"

namespace {

GSFMatrix Table(float value) {
    GSFMatrix t;
    t.Resize(2, 3);
    t.Row(1)[2] = value;
    return t;
}

}  // namespace

// A stamp names one content: copies and moves carry it, reading keeps it,
// anything that may write gives the table a new one, never handed out before.
TEST(GSFMatrixStamp, NamesTheContents) {
    GSFMatrix a = Table(0.5f);
    const std::uint64_t first = a.Stamp();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(a.Stamp(), first);
    const GSFMatrix& view = a;
    EXPECT_EQ(view.Row(1)[2], 0.5f);
    EXPECT_EQ(view.Rows().size(), 2u);
    EXPECT_EQ(a.Stamp(), first) << "const reads keep the stamp";

    GSFMatrix copy = a;
    EXPECT_EQ(copy.Stamp(), first);
    EXPECT_EQ(copy, a);
    GSFMatrix assigned = Table(0.5f);
    EXPECT_EQ(assigned, a) << "equal values compare equal whatever their stamps";
    EXPECT_NE(assigned.Stamp(), first);
    assigned = a;
    EXPECT_EQ(assigned.Stamp(), first);

    GSFMatrix moved = std::move(copy);
    EXPECT_EQ(moved.Stamp(), first);
    EXPECT_NE(copy.Stamp(), first) << "what is left of a moved table is another table";

    GSFMatrix other = Table(0.25f);
    const std::uint64_t second = other.Stamp();
    std::swap(moved, other);
    EXPECT_EQ(moved.Stamp(), second);
    EXPECT_EQ(other.Stamp(), first);

    // Every writing access, even one that writes nothing.
    struct Write {
        const char* what;
        void (*write)(GSFMatrix&);
    };
    const Write writes[] = {
        {"Row", [](GSFMatrix& t) { t.Row(0)[0] = 1.0f; }},
        {"operator[]", [](GSFMatrix& t) { (void)t[1]; }},
        {"RowToOverwrite", [](GSFMatrix& t) { (void)t.RowToOverwrite(1); }},
        {"ShareRow", [](GSFMatrix& t) { t.ShareRow(0, t, 1); }},
        {"ResizeRows", [](GSFMatrix& t) { t.ResizeRows(2); }},
        {"Assign", [](GSFMatrix& t) { t.Assign({{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}}); }},
        {"AppendRow", [](GSFMatrix& t) { t.AppendRow({1.0f, 2.0f, 3.0f}); }},
        {"Resize", [](GSFMatrix& t) { t.Resize(2, 3); }},
        {"Clear", [](GSFMatrix& t) { t.Clear(); }},
    };
    std::uint64_t last = a.Stamp();
    for (const Write& w : writes) {
        w.write(a);
        const std::uint64_t now = a.Stamp();
        EXPECT_GT(now, last) << w.what;
        EXPECT_NE(now, second) << w.what;
        last = now;
    }
}

// Copies taken before anything read the source's stamp (the stage copies of
// a data object made at the start of a run) share one stamp with it, so what
// is derived from the table serves all of them; a write still gives the
// writer a stamp of its own.
TEST(GSFMatrixStamp, CopiesOfATableNeverStampedShareItsStamp) {
    GSFMatrix source = Table(0.5f);
    const GSFMatrix copy = source;
    GSFMatrix assigned;
    assigned = source;
    GSFMatrix copyOfCopy = assigned;
    EXPECT_EQ(copy.Stamp(), source.Stamp());
    EXPECT_EQ(assigned.Stamp(), source.Stamp());
    EXPECT_EQ(copyOfCopy.Stamp(), source.Stamp());
    copyOfCopy.Row(0)[1] = 2.0f;
    EXPECT_NE(copyOfCopy.Stamp(), source.Stamp());
    EXPECT_EQ(assigned.Stamp(), source.Stamp());
    // Each empty table is a table of its own.
    const GSFMatrix empty, otherEmpty;
    EXPECT_NE(GSFMatrix(empty).Stamp(), GSFMatrix(otherEmpty).Stamp());
}
