#include "app/ui/shell/ListSort.h"

#include <QHeaderView>
#include <QTreeWidget>


namespace tq::ui {

namespace {

class SortItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return SortLess(text(c), other.text(c));
    }
};

constexpr const char* kDescendingNext = "tqSortDescendingNext";

}  // namespace

bool SortLess(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void EnableHeaderSort(QTreeWidget* list) {
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->setProperty(kDescendingNext, false);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
        const bool descending = list->property(kDescendingNext).toBool();
        list->setProperty(kDescendingNext, !descending);
        list->sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

QTreeWidgetItem* AddSortRow(QTreeWidget* list, const QStringList& texts) { return new SortItem(list, texts); }

}  // namespace tq::ui
