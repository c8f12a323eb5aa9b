// Grids with a fixed first column, and scrolling a chosen column to the
// left edge of a grid.
#pragma once

class QTableView;

namespace tq::ui {

// Keeps the first column of view in place while the other columns scroll
// sideways: a second view over the same model and selection shows the first
// column over the left edge, follows its width and the rows' heights and
// scrolls up and down with the grid.
void FixFirstColumn(QTableView* view);

// Scrolls view sideways so that column is the first column shown after the
// fixed ones (the row labels, and the first column when fixed); as far as
// the scroll bar goes when the columns after it fit in the grid.
void ShowColumnFirst(QTableView* view, int column);

}  // namespace tq::ui
