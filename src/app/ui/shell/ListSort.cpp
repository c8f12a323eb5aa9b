#include "app/ui/shell/ListSort.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <optional>

namespace tq::ui {

namespace {

std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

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
    const auto x = Number(a), y = Number(b);
    if (x && y && *x != *y) return *x < *y;
    return a < b;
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
