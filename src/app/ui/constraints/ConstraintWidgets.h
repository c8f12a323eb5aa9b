// Small helpers of the constraint forms: report lists whose rows carry the
// index of the core row they show (the lists sort by header clicks), with
// optional check boxes.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QTreeWidget;
class QWidget;

namespace tq::ui {

inline QString Qs(const std::string& s) { return QString::fromStdString(s); }

// A sorted report list; multi: several rows can be selected.
QTreeWidget* NewList(const QStringList& headers, bool multi = true, QWidget* parent = nullptr);
// Refills the list; checks (when given) sets a check box per row. Signals
// are blocked while filling.
void FillRows(QTreeWidget* list, const std::vector<QStringList>& rows, const std::vector<bool>* checks = nullptr);
// Core indexes of the selected rows, in core order; the first one or -1.
std::vector<int> SelectedIndexes(const QTreeWidget* list);
int FirstSelected(const QTreeWidget* list);
void SelectIndex(QTreeWidget* list, int index);
// Marks each core row's `selected` from the list.
template <class Row>
void MarkRows(const QTreeWidget* list, std::vector<Row>& rows) {
    for (Row& r : rows) r.selected = false;
    for (int i : SelectedIndexes(list))
        if (i >= 0 && i < static_cast<int>(rows.size())) rows[static_cast<std::size_t>(i)].selected = true;
}

}  // namespace tq::ui
