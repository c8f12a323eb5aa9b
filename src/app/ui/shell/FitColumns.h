// Column widths of lists and grids: fixed widths given in twips, and
// widths kept as shares of the grid's width.
#pragma once

#include <initializer_list>
#include <vector>

class QTableView;
class QTreeView;

namespace tq::ui {

// Column widths given in twips (15 to a pixel): the leading columns take
// their own widths in order, every further column `rest` (a negative rest
// leaves the further columns as they are). The last column does not
// stretch to the view's edge.
void SetColumnTwips(QTreeView* view, std::initializer_list<int> leading, int rest = -1);
void SetColumnTwips(QTableView* view, std::initializer_list<int> leading, int rest = -1);

// Columns sized as shares of the grid's width, less a fixed part (pixels),
// kept so whenever the grid is resized. A negative share leaves its column
// as it is.
void KeepColumnShares(QTableView* view, std::vector<double> shares, int lessPixels = 0);

}  // namespace tq::ui
