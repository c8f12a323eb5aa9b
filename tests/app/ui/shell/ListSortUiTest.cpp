// Header-click sorting of the editors' report lists: cells compare as text
// without regard to letter case, one direction per list, first click ascending.
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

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

// Values shown whole: a column grows to its longest cell or its header and
// never shrinks below the width the form gave it; hidden columns stay hidden.
TEST(FitColumnsUi, ColumnsGrowToTheirLongestValueOnly) {
    QTreeWidget list;
    list.setHeaderLabels({"ID", "Name", "Key"});
    list.setColumnWidth(0, 80);
    list.setColumnWidth(1, 20);
    list.setColumnHidden(2, true);
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"1", "A rather long unit name", "9"}));
    ui::WidenColumnsToContents(&list);
    EXPECT_EQ(list.columnWidth(0), 80);
    EXPECT_GE(list.columnWidth(1), list.fontMetrics().horizontalAdvance("A rather long unit name"));
    EXPECT_TRUE(list.isColumnHidden(2));

    QTableWidget grid(1, 2);
    grid.setHorizontalHeaderLabels({"Year", "Jan"});
    grid.setColumnWidth(1, 20);
    grid.setItem(0, 1, new QTableWidgetItem("2.345678"));
    ui::WidenColumnsToContents(&grid);
    EXPECT_GE(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance("2.345678"));
}
