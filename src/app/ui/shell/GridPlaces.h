// Places in a grid: a fixed first column, a chosen column brought to the
// left edge, the first row made the current one.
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

// The first row becomes the current row, in the current column (the first
// when none), and comes into view; the selection stays as it is.
void FirstRowCurrent(QTableView* view);

}  // namespace tq::ui
