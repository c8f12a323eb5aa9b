// Header-click sorting of report lists. A list starts sorted by its first
// column; a click on a column header sorts by that column, ascending at the
// first click on the list and then alternately descending and ascending (one
// direction per list). Cells compare as text without regard to letter case
// ("10" before "9"; columns that must sort as numbers are shown zero-padded).
#pragma once

#include <QStringList>

#include <functional>

class QString;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tq::ui {

// True when a sorts before b in ascending order.
bool SortLess(const QString& a, const QString& b);

// Turns header-click sorting on for list (its rows must be made by
// AddSortRow to compare through SortLess).
void EnableHeaderSort(QTreeWidget* list);

// A top-level row of list comparing its cells through SortLess.
QTreeWidgetItem* AddSortRow(QTreeWidget* list, const QStringList& texts);

// Runs redraw (a header click's sort and refill of form's lists) and selects
// again, in every list of form, the rows that were selected, known by their
// texts: sorting a list moves its rows and keeps their selection.
void KeepSelections(QWidget* form, const std::function<void()>& redraw);

}  // namespace tq::ui
