// Places in a grid: fixed leading columns, a chosen column brought to the
// left edge, the first row made the current one.
#pragma once

class QTableView;

namespace tq::ui {

// Keeps the first count columns of view in place while the other columns
// scroll sideways: a second view over the same model and selection shows
// them over the left edge, follows their widths and the rows' heights and
// scrolls up and down with the grid.
void FixColumns(QTableView* view, int count = 1);

// Scrolls view sideways so that column is the first column shown after the
// fixed ones (the row labels and the fixed columns); as far as
// the scroll bar goes when the columns after it fit in the grid.
void ShowColumnFirst(QTableView* view, int column);

// Selects every row of the columns first to last (those that exist) in place
// of the selection; the first row of column first becomes the current cell.
void SelectColumns(QTableView* view, int first, int last);

// The first row becomes the current row, in the current column (the first
// when none), and comes into view; the selection stays as it is.
void FirstRowCurrent(QTableView* view);

}  // namespace tq::ui
