/*
 * Keeps report lists sortable without losing the core rows behind them. FillRows stores each row's
 * index into the core vector under Qt::UserRole of column 0, and the selection and order helpers
 * read it back, so a header click does not disturb them. The indexes hold until the core vector
 * changes; then the list has to be filled again. The loading helpers drive the main window's
 * status panel and progress bar.
 */
#include "app/ui/constraints/ConstraintWidgets.h"

#include "app/ui/shell/ListSort.h"

#include "app/core/shell/ShellHost.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

namespace tq::ui {

QTreeWidget* NewList(const QStringList& headers, bool multi, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    // Sorted by the first column; a header click sorts by its column as text,
    // ascending at the first click and then reversing (one toggle per list).
    EnableHeaderSort(list);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    return list;
}

void FillRows(QTreeWidget* list, const std::vector<QStringList>& rows, const std::vector<bool>* checks) {
    const QSignalBlocker block(list);
    // With sorting on, rows would change places while they are added; switching it on at the end
    // sorts once.
    list->setSortingEnabled(false);
    list->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = AddSortRow(list, rows[i]);
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        // checks is indexed by row, so it needs at least as many entries as rows.
        if (checks) item->setCheckState(0, (*checks)[i] ? Qt::Checked : Qt::Unchecked);
    }
    list->setSortingEnabled(true);
}

std::vector<int> SelectedIndexes(const QTreeWidget* list) {
    std::vector<int> out;
    for (const QTreeWidgetItem* item : list->selectedItems()) out.push_back(item->data(0, Qt::UserRole).toInt());
    std::sort(out.begin(), out.end());
    return out;
}

int FirstSelected(const QTreeWidget* list) {
    const std::vector<int> s = SelectedIndexes(list);
    // This is the lowest core index, not the topmost row: core rows 4 and 1 selected give 1,
    // wherever they stand.
    return s.empty() ? -1 : s.front();
}

std::vector<int> ShownOrder(const QTreeWidget* list) {
    std::vector<int> order;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        order.push_back(list->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return order;
}

void SelectIndex(QTreeWidget* list, int index) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const bool hit = item->data(0, Qt::UserRole).toInt() == index;
        // Rows that do not match are deselected, so an index of -1 clears the selection.
        item->setSelected(hit);
        if (hit) list->scrollToItem(item);
    }
}

std::function<void(int)> ShowLoading(QWidget* window, const std::string& text, int maximum) {
    auto* host = dynamic_cast<app::ShellHost*>(window);
    // For another window the result is an empty function, which the caller has to test before
    // calling.
    if (!host) return {};
    host->SetStatusPanel(3, text, true);
    host->SetProgress(0, true);
    return [host, maximum](int step) { host->SetProgress(step * 100 / maximum, true); };
}

void HideLoading(QWidget* window) {
    if (auto* host = dynamic_cast<app::ShellHost*>(window)) {
        host->SetProgress(0, false);
        host->SetStatusPanel(3, "", false);
    }
}

}  // namespace tq::ui
