// Values shown whole where the list has room: after a list or grid is
// filled, each visible column grows to its longest cell and its header.
#pragma once

#include <initializer_list>
#include <vector>

class QTableView;
class QTreeView;
class QTreeWidget;

namespace tq::ui {

// Widens each visible column to fit its contents and its header; a column
// never becomes narrower than it is (the form's own widths stay the least).
void WidenColumnsToContents(QTreeView* view);
void WidenColumnsToContents(QTableView* view);
// Column widths given in twips (15 to a pixel), first column first; the
// last column is not stretched to the list's width.
void SetColumnTwips(QTreeWidget* list, std::initializer_list<int> twips);

// Columns sized as shares of the grid's width, less a fixed part (pixels),
// kept so whenever the grid is resized. A negative share leaves its column
// as it is.
void KeepColumnShares(QTableView* view, std::vector<double> shares, int lessPixels = 0);

}  // namespace tq::ui
