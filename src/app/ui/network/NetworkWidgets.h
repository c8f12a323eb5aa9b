// Widgets the area, owner and schedule editors share: a sorted list view, the
// two lists of a membership editor over app::TwoListModel, and the reserve
// requirement boxes.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/core/network/ReserveCommands.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tq::db {
class Connection;
}
namespace tq::app {
class Prompt;
enum class MsgIcon;
class TwoListModel;
struct ListRow;
}  // namespace tq::app

namespace tq::ui {

// A push button named `name` added to row, running command when clicked.
QPushButton* AddButton(QBoxLayout* row, QWidget* owner, const char* name, const char* caption,
                       std::function<void()> command);
// Runs a command; an error is shown (prefix + its text) instead of ending the
// form, with the critical icon or the given one. False when it failed.
bool Guarded(app::Prompt& prompt, const std::function<void()>& command, const std::string& prefix = {});
bool Guarded(app::Prompt& prompt, app::MsgIcon icon, const std::function<void()>& command,
             const std::string& prefix = {});

// The model's rows shown in a list, and the list's selection marked on them.
// keepSelection: rows marked selected are shown selected.
void ShowRows(QTreeWidget* view, const std::vector<app::ListRow>& rows, bool keepSelection = false);
void MarkSelectedRows(const QTreeWidget* view, std::vector<app::ListRow>& rows);
// A list's header sort: the first click sorts ascending; with alternate,
// each further click (on any column) sorts the other way. The list is kept
// sorted by `column` in the direction last applied (the first column,
// ascending, until a header is clicked).
struct HeaderSortState {
    bool alternate = true;
    bool ascending = true;  // the direction of the next click
    int column = 0;
    bool sortedAscending = true;
};
// A click on a column header of view sets the sort of rows (the model behind
// it) to that column; then show draws the lists again, sorted (KeepSorted).
void SortOnHeaderClick(QTreeWidget* view, std::vector<app::ListRow>& rows, HeaderSortState& state,
                       std::function<void()> show);
// Sorts rows as state says, cells compared as the report lists compare them
// (SortLess), equal cells keeping their order: a sorted list puts rows moved
// into it in their place.
void KeepSorted(std::vector<app::ListRow>& rows, const HeaderSortState& state);

// A report view sorted by header clicks; each row keeps its key (UserRole).
QTreeWidget* MakeList(const QStringList& headers, QWidget* parent = nullptr);
QTreeWidgetItem* AddListRow(QTreeWidget* list, const QStringList& texts, long long key);
long long RowKey(const QTreeWidgetItem* item);
// Rows of an SQL query (fixed text, bound values): the first column is the
// key, the rest the texts shown.
void FillList(QTreeWidget* list, tq::db::Connection& db, const std::string& sql,
              const std::vector<std::pair<int, long long>>& params = {});
// The selected row's key, or 0.
long long SelectedKey(const QTreeWidget* list);
QString SelectedText(const QTreeWidget* list);

// Two lists with ">", ">>", "<", "<<" between them, over a TwoListModel:
// the widgets' selection is marked on the model's rows before each move.
class TwoListWidget : public QWidget {
public:
    TwoListWidget(app::TwoListModel& model, const QStringList& headers, const QString& leftCaption,
                  const QString& rightCaption, QWidget* parent = nullptr);
    void Show();
    void MarkSelection();
    QTreeWidget* Left() const { return m_left; }
    QTreeWidget* Right() const { return m_right; }
    QPushButton* Button(const char* caption) const;
    // Replaces what a button does (after MarkSelection, before Show).
    void SetMove(const char* caption, std::function<void()> move);
    // A header click sorts ascending; by default further clicks alternate,
    // without they sort ascending again.
    void SetHeaderSortAlternates(bool alternates);
    // Runs after every redraw (moves and header sorts).
    void SetAfterShow(std::function<void()> after) { m_afterShow = std::move(after); }
    // Rows that were selected stay selected through moves and header sorts
    // (a moved row arrives unselected).
    void SetKeepSelection(bool keep) { m_keepSelection = keep; }

private:
    app::TwoListModel& m_model;
    HeaderSortState m_leftSort, m_rightSort;
    std::function<void()> m_afterShow;
    bool m_keepSelection = false;
    QTreeWidget* m_left;
    QTreeWidget* m_right;
    QLabel* m_leftLabel;
    QLabel* m_rightLabel;
    QString m_leftCaption, m_rightCaption;
    std::vector<std::pair<QPushButton*, std::function<void()>>> m_moves;
};

// An up-down control named `name` beside a percent box: its arrows "up" and
// "down" step the box's number by one within 0 to 100.
QWidget* PercentUpDown(const std::string& name, QLineEdit* box);

// The reserve sharing group's requirement: "Enforce Reserve", "Base Load %:"
// and "Reserve %:" with their up-down controls, "MW Reserve:" with its "MW"
// button (and "Spin %:" withSpin).
class ReservePanel : public QGroupBox {
public:
    explicit ReservePanel(bool withSpin, QWidget* parent = nullptr);
    void Set(const app::ReserveFields& fields);
    // False after telling (message) which percent box is refused.
    bool Get(app::ReserveFields& fields, std::string& message) const;
    QPushButton* MWButton() const { return m_mwButton; }
    QLineEdit* MWBox() const { return m_mw; }

private:
    QCheckBox* m_enforce;
    QLineEdit* m_base;
    QLineEdit* m_reserve;
    QLineEdit* m_mw;
    QLineEdit* m_spin;
    QPushButton* m_mwButton;
};

}  // namespace tq::ui
