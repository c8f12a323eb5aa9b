// What the scenario forms share: report-view lists, buttons by name, the
// worker thread an engine runs on while the form's buttons are off, and the
// way files are shown.
#pragma once

#include <initializer_list>
#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>

#include "app/ui/shell/FitColumns.h"

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/shell/FitColumns.h"

class QBoxLayout;
class QLineEdit;

namespace tq::app {
struct AppContext;
struct ScenarioRow;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

// How the forms show files: logs and macros in the text viewer, lists and
// workbooks in the spreadsheet program. Tests record them.
struct ScenarioFiles {
    std::function<void(const std::string&)> openText;
    std::function<void(const std::string&)> openSheet;
};

// A report-view list (one selectable row unless multi), labels not editable.
QTreeWidget* MakeScenarioList(QWidget* parent, const char* name, const QStringList& headers, bool multi = false);
// Replaces the rows of a list.
void FillScenarioList(QTreeWidget* list, const std::vector<std::vector<std::string>>& rows);
// Replaces the rows of a list by scenario rows, one column a field.
void FillScenarioList(QTreeWidget* list, const std::vector<app::ScenarioRow>& rows);
// The first selected row from the top; nullopt when none.
std::optional<std::size_t> FirstSelectedRow(const QTreeWidget* list);
std::vector<std::size_t> SelectedListRows(const QTreeWidget* list);
void SelectListRow(QTreeWidget* list, std::size_t row);
// The selected rows of a list, known by their first two texts, so that the
// same rows can be selected again once the list is shown anew: a list keeps
// its selection while rows are sorted, added or removed.
using ListRowKeys = std::vector<std::pair<QString, QString>>;
ListRowKeys SelectedRowKeys(const QTreeWidget* list);
void SelectRowsByKey(QTreeWidget* list, const ListRowKeys& keys);
// The Delete key released in the list runs onDelete.
void OnDeleteKey(QTreeWidget* list, std::function<void()> onDelete);
QPushButton* AddNamedButton(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption);
// The read-only progress line ("txtProg") a long run writes into.
QLineEdit* AddProgressLine(QWidget* parent, QBoxLayout* layout);

// The row editing of a list the logic keeps: the delete button and the Delete
// key delete the selected row, a double click edits the row's comment and
// keeps it selected, a click on a header sorts by that column. Each shows the
// rows again through show (given the row to select).
template <class Logic>
void ConnectRowEditing(QWidget* owner, QTreeWidget* list, QPushButton* del, Logic& logic,
                       std::function<void(std::optional<std::size_t>)> show) {
    const auto remove = [list, &logic, show] {
        logic.Delete(FirstSelectedRow(list));
        show(std::nullopt);
    };
    QObject::connect(del, &QPushButton::clicked, owner, remove);
    OnDeleteKey(list, remove);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, owner, [list, &logic, show] {
        const auto row = FirstSelectedRow(list);
        logic.EditComment(row);
        show(row);
    });
    QObject::connect(list->header(), &QHeaderView::sectionClicked, owner, [&logic, show](int column) {
        logic.Sort(column);
        show(std::nullopt);  // the selected row stays selected
    });
}

// Runs work on a worker thread while the given widgets are off, then done
// on the GUI thread. An exception of work is shown as its message. With
// busyPointer the owner shows the hourglass for the whole run; without, the
// work sets the pointer itself.
class WorkerRun {
public:
    ~WorkerRun();
    bool Running() const { return m_running; }
    void Start(QWidget* owner, std::vector<QWidget*> off, app::Prompt& prompt, std::function<void()> work,
               std::function<void()> done = {}, bool busyPointer = true);
    // Sets a label's or line edit's text from any thread.
    static void Post(QWidget* target, const std::string& text);

private:
    bool m_running = false;
    std::thread m_thread;
};

}  // namespace tq::ui
