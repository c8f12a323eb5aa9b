// The widths a list or grid shows its columns at: each column's pixels,
// first column first (a hidden column counts 0), and whether the last
// column stretches to the view's edge.
#pragma once

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

#include <vector>

inline std::vector<int> ColumnPixels(const QTreeView* view) {
    std::vector<int> out;
    for (int c = 0; c < view->header()->count(); ++c) out.push_back(view->isColumnHidden(c) ? 0 : view->columnWidth(c));
    return out;
}

inline std::vector<int> ColumnPixels(const QTableView* view) {
    std::vector<int> out;
    for (int c = 0; c < view->horizontalHeader()->count(); ++c)
        out.push_back(view->isColumnHidden(c) ? 0 : view->columnWidth(c));
    return out;
}

inline bool LastColumnStretches(const QTreeView* view) { return view->header()->stretchLastSection(); }
inline bool LastColumnStretches(const QTableView* view) { return view->horizontalHeader()->stretchLastSection(); }
