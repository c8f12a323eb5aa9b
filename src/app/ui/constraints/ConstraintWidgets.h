// Small helpers of the constraint forms: report lists whose rows carry the
// index of the core row they show (the lists sort by header clicks), with
// optional check boxes.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QTreeWidget;
class QWidget;

namespace tq::ui {

inline QString Qs(const std::string& s) { return QString::fromStdString(s); }

// The choice boxes of the branch selection methods, by index: area, region,
// kV, from and to area, from and to region, and the penalty's interface.
inline constexpr const char* kBranchChoiceNames[8] = {"cmbArea",     "cmbRegion",     "cmbKV",       "cmbFromArea",
                                                      "cmbToArea",   "cmbFromRegion", "cmbToRegion", "cmbInterface"};

// A sorted report list; multi: several rows can be selected.
QTreeWidget* NewList(const QStringList& headers, bool multi = true, QWidget* parent = nullptr);
// Refills the list; checks (when given) sets a check box per row. Signals
// are blocked while filling.
void FillRows(QTreeWidget* list, const std::vector<QStringList>& rows, const std::vector<bool>* checks = nullptr);
// Core indexes of the selected rows, in core order; the first one or -1.
std::vector<int> SelectedIndexes(const QTreeWidget* list);
int FirstSelected(const QTreeWidget* list);
// Core indexes of all rows, in the list's order as shown.
std::vector<int> ShownOrder(const QTreeWidget* list);
void SelectIndex(QTreeWidget* list, int index);

// A form loading over the main window (window, when it is the main window):
// ShowLoading writes text into status panel 3, shows the progress bar and
// gives the steps (step of maximum) that move it; HideLoading hides both.
std::function<void(int)> ShowLoading(QWidget* window, const std::string& text, int maximum);
void HideLoading(QWidget* window);
// Marks each core row's `selected` from the list.
template <class Row>
void MarkRows(const QTreeWidget* list, std::vector<Row>& rows) {
    for (Row& r : rows) r.selected = false;
    for (int i : SelectedIndexes(list))
        if (i >= 0 && i < static_cast<int>(rows.size())) rows[static_cast<std::size_t>(i)].selected = true;
}

}  // namespace tq::ui
