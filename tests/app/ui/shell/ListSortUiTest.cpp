// Header-click sorting of the editors' report lists: cells compare as text
// without regard to letter case, one direction per list, first click ascending.
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/ui/ColumnWidths.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/ListSort.h"

using namespace tq;

namespace {

QStringList Column(const QTreeWidget& list, int c) {
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i) out << list.topLevelItem(i)->text(c);
    return out;
}

}  // namespace

TEST(ListSortUi, CellsCompareAsTextWithoutRegardToLetterCase) {
    struct Case {
        const char *a, *b;
        bool less;
    } cases[] = {
        {"9", "10", false},       {"10", "9", true},      {"-2", "1", true},      {"0.5", "1", true},
        {"1.0", "1", false},      {"1", "1.0", true},     {"009", "010", true},   {"1e3", "999", true},
        {"Bus10", "Bus9", true},  {"10", "Bus", true},    {"Upper", "Lower", false}, {"", "1", true},
        {"apple", "Banana", true}, {"Banana", "apple", false}, {"ABC", "abc", true},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::SortLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(ListSortUi, HeaderClicksSortAscendingFirstThenAlternateOnePerList) {
    QTreeWidget list, other;
    for (QTreeWidget* l : {&list, &other}) {
        l->setHeaderLabels({"Name", "MW"});
        ui::EnableHeaderSort(l);
        for (const auto& [name, mw] : {std::pair{"B", "100"}, {"C", "9"}, {"A", "25.5"}})
            ui::AddSortRow(l, {name, mw});
    }
    EXPECT_EQ(Column(list, 0), (QStringList{"A", "B", "C"}));  // starts by the first column

    emit list.header()->sectionClicked(1);
    EXPECT_EQ(Column(list, 1), (QStringList{"100", "25.5", "9"}));  // as text
    emit list.header()->sectionClicked(1);
    EXPECT_EQ(Column(list, 1), (QStringList{"9", "25.5", "100"}));
    emit list.header()->sectionClicked(0);  // the list's direction flips whatever the column
    EXPECT_EQ(Column(list, 0), (QStringList{"A", "B", "C"}));

    emit other.header()->sectionClicked(0);  // the other list keeps its own direction
    EXPECT_EQ(Column(other, 0), (QStringList{"A", "B", "C"}));

    ui::AddSortRow(&list, {"D", "50"});  // a row added later takes its place
    EXPECT_EQ(Column(list, 0), (QStringList{"A", "B", "C", "D"}));
}

// Widths in twips, 15 to a pixel: the leading columns their own, every
// further column the rest (none given: left as they are).
TEST(FitColumnsUi, ColumnTwipsBecomePixels) {
    QTreeWidget list;
    list.setHeaderLabels({"ID", "Name", "Key"});
    list.setColumnWidth(2, 77);
    ui::SetColumnTwips(&list, {800, 1900});
    EXPECT_EQ(list.columnWidth(0), 53);
    EXPECT_EQ(list.columnWidth(1), 126);
    EXPECT_EQ(list.columnWidth(2), 77);

    QTableWidget grid(1, 4);
    ui::SetColumnTwips(&grid, {1500, 1000}, 800);
    EXPECT_EQ(ColumnPixels(&grid), (std::vector<int>{100, 66, 53, 53}));
}
