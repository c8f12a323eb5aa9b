/*
 * Sorts tree lists by header click and carries their selections across a refill. EnableHeaderSort
 * keeps the next direction as a property on the list itself, while rows from AddSortRow bring the
 * comparison, so a list needs both. KeepSelections notes the texts of the selected rows, runs the
 * redraw and then matches rows by those texts.
 */
#include "app/ui/shell/ListSort.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <set>
#include <vector>


namespace tq::ui {

namespace {

class SortItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // A row that is in no tree compares by its first cell.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return SortLess(text(c), other.text(c));
    }
};

constexpr const char* kDescendingNext = "tqSortDescendingNext";

}  // namespace

bool SortLess(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // Texts that differ only in letter case fall back to the exact comparison, so only identical
    // texts tie.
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

namespace {

QString RowTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c) texts << item->text(c);
    // The separator keeps the cells "a", "bc" and "ab", "c" from giving the same key.
    return texts.join(QChar(0x1f));
}

}  // namespace

void KeepSelections(QWidget* form, const std::function<void()>& redraw) {
    const QList<QTreeWidget*> lists = form->findChildren<QTreeWidget*>();
    std::vector<std::set<QString>> selected;
    for (const QTreeWidget* list : lists) {
        std::set<QString> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected()) rows.insert(RowTexts(list->topLevelItem(i)));
        selected.push_back(std::move(rows));
    }
    // The redraw may delete and remake rows, so no item pointer is kept across it; the list
    // widgets themselves must survive it.
    redraw();
    for (int l = 0; l < lists.size(); ++l) {
        QTreeWidget* list = lists[l];
        if (selected[static_cast<std::size_t>(l)].empty()) continue;
        // Selecting again must not reach listeners as a new choice. The blocked selection model
        // cannot tell the view to repaint either, hence the viewport update below.
        const QSignalBlocker block(list);
        const QSignalBlocker blockModel(list->selectionModel());
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (selected[static_cast<std::size_t>(l)].count(RowTexts(list->topLevelItem(i))))
                list->topLevelItem(i)->setSelected(true);
        list->viewport()->update();
    }
}

}  // namespace tq::ui
