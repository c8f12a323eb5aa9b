// Values shown whole where the list has room: after a list or grid is
// filled, each visible column grows to its longest cell and its header.
#pragma once

class QTableView;
class QTreeView;

namespace tq::ui {

// Widens each visible column to fit its contents and its header; a column
// never becomes narrower than it is (the form's own widths stay the least).
void WidenColumnsToContents(QTreeView* view);
void WidenColumnsToContents(QTableView* view);

}  // namespace tq::ui
