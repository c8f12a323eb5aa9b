#include "app/ui/shell/FitColumns.h"

#include <algorithm>

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

namespace tq::ui {

namespace {

template <class View>
void Widen(View* view, QHeaderView* header) {
    if (!view || !header) return;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        // Through the base class, where the size hint is public.
        const int cells = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c);
        const int want = std::max(cells, header->sectionSizeHint(c));
        if (want > view->columnWidth(c)) view->setColumnWidth(c, want);
    }
}

}  // namespace

void WidenColumnsToContents(QTreeView* view) { Widen(view, view ? view->header() : nullptr); }

void WidenColumnsToContents(QTableView* view) { Widen(view, view ? view->horizontalHeader() : nullptr); }

void SetColumnTwips(QTreeWidget* list, std::initializer_list<int> twips) {
    int column = 0;
    for (int width : twips) list->setColumnWidth(column++, width / 15);
}

}  // namespace tq::ui
