/*
 * Manages the list of scenarios, and merges several of them in a second dialog. The management
 * dialog passes each command to m_logic and redraws with Show, while RowClicked alone decides
 * which of End Creation and Review suits the selected row. Ending a creation runs on a worker
 * thread, and the dialog refuses to close until that is over; closing then writes the list back.
 * The merge dialog works on the GUI thread, keeps ticks, name and options in its widgets, and
 * copies them to its logic before each move or merge.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/scenario/ScenarioForms.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/GuiThreadPrompt.h"

namespace tq::ui {

// The logic is built first, with openers that work without the form. Widgets and connections
// follow, and Reload comes last because it needs the list and the logic's hooks.
ScenarioMngtForm::ScenarioMngtForm(ScenarioFormEnv env)
    : QDialog(env.parent),
      m_env(env),
      m_workerPrompt(std::make_unique<GuiThreadPrompt>(env.prompt)),
      m_logic(env.context, *m_workerPrompt, [files = env.files](const std::string& path) {
          // The test is case sensitive and wants at least one character before the ending: "a.csv"
          // has five characters and opens as a sheet, while ".csv" alone, with four, and "a.CSV"
          // open as text.
          const bool sheet = path.size() > 4 && path.substr(path.size() - 4) == ".csv";
          const auto& open = sheet ? files.openSheet : files.openText;
          // Either opener may be unset, and calling an empty std::function would throw.
          if (open) open(path);
      }) {
    // Used only as a pair: with one of them missing, neither is set. Both are handed to the GUI
    // thread because EndCreation, which may need them, runs on the worker.
    if (env.closeCase && env.openCase)
        m_logic.SetCaseReopen([close = env.closeCase] { RunOnGuiThread(close); },
                              [open = env.openCase] { RunOnGuiThread(open); });
    setObjectName("frmScenarioMngt");
    setWindowTitle("Scenario Management");
    resize(1000, 480);
    auto* layout = new QVBoxLayout(this);
    m_list = MakeScenarioList(this, "ListView1", {"Name", "Created Date", "Source Information", "Author", "Comment"});
    SetColumnTwips(m_list, {7500, 1200, 2500, 1000, 1000});
    // Row numbers are used as indexes into m_logic.Rows(), so the widget must not sort the rows by
    // itself.
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(true);
    layout->addWidget(m_list);
    m_txtProg = AddProgressLine(this, layout);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    auto* start = AddNamedButton(this, row1, "cmdStart", "Start Creation");
    m_end = AddNamedButton(this, row1, "cmdEnd", "End Creation");
    m_review = AddNamedButton(this, row1, "cmdReview", "Review");
    auto* del = AddNamedButton(this, row1, "cmdDelete", "Delete");
    auto* comment = AddNamedButton(this, row1, "cmdComment", "Comment");
    auto* refresh = AddNamedButton(this, row1, "CmdRefresh", "Refresh");
    auto* import = AddNamedButton(this, row2, "cmdImport", "Import One");
    auto* importList = AddNamedButton(this, row2, "cmdImportList", "Import List");
    auto* exportList = AddNamedButton(this, row2, "cmdExportList", "Export List");
    auto* merge = AddNamedButton(this, row2, "cmdMerge", "Merge");
    auto* close = AddNamedButton(this, row2, "cmdClose", "Close");
    layout->addLayout(row1);
    layout->addLayout(row2);
    // The list is switched off with the buttons during a run, so the selection that End captured
    // cannot be changed meanwhile.
    m_buttons = {start, m_end, m_review, del, comment, refresh, import, importList, exportList, merge, close, m_list};
    // "Comment" does nothing: comments are edited by double click.
    m_end->setEnabled(false);
    m_review->setEnabled(false);
    // Calls can come from the worker thread during EndCreation, so the pointer is changed on the
    // GUI thread.
    m_logic.hourglass = [](bool on) { RunOnGuiThread([on] { BusyPointer::Hook(on); }); };
    m_logic.focusStart = [start] { start->setFocus(); };
    m_logic.openSheet = [open = env.files.openSheet](const std::string& path) {
        if (open) open(path);
    };

    connect(start, &QPushButton::clicked, this, [this] { Start(); });
    connect(m_end, &QPushButton::clicked, this, [this] { End(); });
    connect(m_review, &QPushButton::clicked, this, [this] { Review(); });
    // Deleting and row editing are wired by this helper, which redraws through the callback and
    // may name the row to select.
    ConnectRowEditing(this, m_list, del, m_logic, [this](std::optional<std::size_t> row) { Show(row); });
    connect(refresh, &QPushButton::clicked, this, [this] {
        m_logic.Refresh();
        Show();
    });
    connect(import, &QPushButton::clicked, this, [this] {
        m_logic.ImportOne();
        Show();
    });
    connect(importList, &QPushButton::clicked, this, [this] {
        m_logic.ImportList();
        Show();
    });
    connect(exportList, &QPushButton::clicked, this, [this] { m_logic.ExportList(); });
    connect(merge, &QPushButton::clicked, this, [this] { Merge(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { RowClicked(); });
    // A click on the row already selected sets the buttons again, as the row
    // may have changed its state since (End Creation).
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { RowClicked(); });
    Reload();
}

ScenarioMngtForm::~ScenarioMngtForm() = default;

// Reads the list again from its source. If that fails, the message is shown and the list is still
// redrawn from what the logic holds.
void ScenarioMngtForm::Reload() {
    try {
        m_logic.Load();
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    // The list is read afresh: nothing stays selected.
    m_list->clearSelection();
    Show();
}

void ScenarioMngtForm::Show(std::optional<std::size_t> select) {
    // Only a click on a row sets End Creation and Review; the commands leave
    // them as they are.
    const QSignalBlocker quiet(m_list);
    // Taken before the refill, which replaces the rows the selection refers to.
    const ListRowKeys kept = SelectedRowKeys(m_list);
    FillScenarioList(m_list, m_logic.Rows());
    if (select)
        SelectListRow(m_list, *select);
    else
        SelectRowsByKey(m_list, kept);
}

void ScenarioMngtForm::RowClicked() {
    const auto row = FirstSelectedRow(m_list);
    // With no row selected, as after Reload clears the selection, both buttons keep their state.
    if (!row || *row >= m_logic.Rows().size()) return;
    const bool creating = app::ScenarioMngt::IsCreating(m_logic.Rows()[*row]);
    // One of the two is on for a valid row: End Creation while the scenario is being created,
    // Review once it is finished.
    m_end->setEnabled(creating);
    m_review->setEnabled(!creating);
}

void ScenarioMngtForm::Start() {
    // The count tells the two outcomes apart. With five rows before and five after, the creation
    // was refused and the returned row is selected; with six after, a row was added and the
    // selection is kept.
    const std::size_t before = m_logic.Rows().size();
    const auto row = m_logic.StartCreation();
    // A refusal selects the row being created in this case; a new row is
    // appended without changing the selection.
    Show(m_logic.Rows().size() == before ? row : std::nullopt);
}

// Row and button states are read here on the GUI thread, before the run disables the buttons, and
// are captured by value for the two steps below.
void ScenarioMngtForm::End() {
    const auto row = FirstSelectedRow(m_list);
    const bool endOn = m_end->isEnabled(), reviewOn = m_review->isEnabled();
    m_worker.Start(
        this, m_buttons, m_env.prompt,
        [this, row] {
            // The engine is made inside the job, on the worker thread, with the prompt that takes
            // its questions to the GUI thread.
            m_logic.EndCreation(row, app::MakeDiffEngine(m_env.context, *m_workerPrompt, OpenInNotepadOnGuiThread),
                                [this](const std::string& text) { WorkerRun::Post(m_txtProg, text); });
        },
        [this, row, endOn, reviewOn] {
            // Runs after the job. Show blocks the list's signals, so the saved button states are
            // put back by hand. For a row that was being created, End Creation is still on until
            // the row is clicked again, when RowClicked switches to Review.
            Show(row);
            m_end->setEnabled(endOn);
            m_review->setEnabled(reviewOn);
        },
        false);
}

void ScenarioMngtForm::Review() {
    const auto path = m_logic.ReviewPath(FirstSelectedRow(m_list));
    // No path means there is nothing to review for this selection, so no dialog opens.
    if (!path) return;
    DiffReviewForm review({this, m_env.context, m_env.prompt, m_env.files, {}, {}}, *path);
    review.exec();
}

void ScenarioMngtForm::Merge() {
    {
        // The inner block destroys the merge dialog before the list is read again.
        ScenarioMergeForm merge({this, m_env.context, m_env.prompt, m_env.files, {}, {}});
        merge.exec();
    }
    // Done however the dialog ended, so a merge that was carried out shows up and a cancelled one
    // just rereads the list.
    Reload();
}

void ScenarioMngtForm::done(int result) {
    // Returning without QDialog::done keeps the dialog open, so the worker does not lose the form
    // and the logic it uses.
    if (m_worker.Running()) return;  // the engine ends first
    try {
        // Saved before the dialog ends. A failure is reported but does not hold the dialog open,
        // so the user can still leave when the list cannot be written.
        m_logic.WriteBack();
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox("The scenario list could not be saved: " + app::ErrorDescription(e), app::MsgButtons::OK,
                                app::MsgIcon::Critical);
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------- merge

ScenarioMergeForm::ScenarioMergeForm(ScenarioFormEnv env)
    : QDialog(env.parent), m_env(env), m_logic(env.context, env.prompt, app::MakeCompareLoader(env.context)) {
    setObjectName("frmScenarioMerge");
    // Called directly, without RunOnGuiThread, since the merge runs on the GUI thread.
    m_logic.hourglass = BusyPointer::Hook;
    setWindowTitle("Merge Scenarios");
    resize(900, 420);
    auto* layout = new QVBoxLayout(this);
    m_list = MakeScenarioList(this, "ListView1", {"Name", "Created Date", "Source Information", "Author", "Comment"});
    SetColumnTwips(m_list, {5500, 2000, 4500, 2000, 2000});
    layout->addWidget(m_list);
    auto* nameRow = new QHBoxLayout;
    // The logic supplies the first name; from then on the text field counts, and ReadChecks copies
    // it back.
    m_name = new QLineEdit(QString::fromStdString(m_logic.mergedName), this);
    m_name->setObjectName("txtMergedName");
    nameRow->addWidget(m_name);
    // The "?" beside the merged name does nothing.
    AddNamedButton(this, nameRow, "cmdNameHelp", "?");
    m_remove = new QCheckBox("Remove the individual ones after merge", this);
    m_remove->setObjectName("chkRemoveOldOnes");
    nameRow->addWidget(m_remove);
    layout->addLayout(nameRow);
    auto* buttons = new QHBoxLayout;
    auto* up = AddNamedButton(this, buttons, "cmdMoveUp", "Move Up");
    auto* down = AddNamedButton(this, buttons, "cmdMoveDown", "Move Down");
    buttons->addStretch();
    auto* merge = AddNamedButton(this, buttons, "cmdMerge", "Merge");
    auto* close = AddNamedButton(this, buttons, "cmdClose", "Close");
    layout->addLayout(buttons);
    connect(up, &QPushButton::clicked, this, [this] { Move(true); });
    connect(down, &QPushButton::clicked, this, [this] { Move(false); });
    connect(merge, &QPushButton::clicked, this, [this] { Merge(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    try {
        m_logic.Load();
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    Show();
}

void ScenarioMergeForm::ReadChecks() {
    auto& entries = m_logic.Entries();
    // List row i is entry i, as Show fills the list in that order, and the loop stops at the
    // shorter of the two.
    for (int i = 0; i < m_list->topLevelItemCount() && i < static_cast<int>(entries.size()); ++i)
        entries[static_cast<std::size_t>(i)].checked = m_list->topLevelItem(i)->checkState(0) == Qt::Checked;
    m_logic.mergedName = m_name->text().toStdString();
    m_logic.removeOld = m_remove->isChecked();
}

// Sets the tick boxes in a second pass, as FillScenarioList is given only the texts.
void ScenarioMergeForm::Show(std::optional<std::size_t> select) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& e : m_logic.Entries())
        rows.push_back({e.row.name, e.row.createdDate, e.row.caseSource, e.row.author, e.row.comment});
    FillScenarioList(m_list, rows);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(
            0, m_logic.Entries()[static_cast<std::size_t>(i)].checked ? Qt::Checked : Qt::Unchecked);
    if (select) SelectListRow(m_list, *select);
}

void ScenarioMergeForm::Move(bool up) {
    // Ticks made since the last redraw exist only in the list. They go to the logic first, so that
    // they travel with their entries when the order changes.
    ReadChecks();
    const auto row = FirstSelectedRow(m_list);
    if (!row) return Show();
    // The logic returns where the row ended up, and that row is selected, so pressing the button
    // again moves the same scenario on.
    Show(up ? m_logic.MoveUp(*row) : m_logic.MoveDown(*row));
}

void ScenarioMergeForm::Merge() {
    ReadChecks();
    // Only a successful merge closes the dialog; otherwise it stays open with the user's ticks and
    // name in place.
    if (m_logic.Merge()) accept();
}

}  // namespace tq::ui
