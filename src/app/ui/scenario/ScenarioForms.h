// The scenario dialogs: Scenario Management (frmScenarioMngt), Scenario
// Append (frmScenarioAppend), Scenario History (frmScenarioHistory), Track
// Change (frmTrackChange), Review Change/Scenario (frmTrackChangeDetail),
// Database Comparison (frmDBCompare) and Merge Scenarios
// (frmScenarioMerge). Each is a thin form over its logic class of
// app/core/scenario; the engines run on a worker thread with the buttons off.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/scenario/DbCompare.h"
#include "app/core/scenario/DiffReview.h"
#include "app/core/scenario/ScenarioAppend.h"
#include "app/core/scenario/ScenarioHistory.h"
#include "app/core/scenario/ScenarioMerge.h"
#include "app/core/scenario/ScenarioMngt.h"
#include "app/core/scenario/TrackChange.h"
#include "app/ui/scenario/ScenarioUi.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tq::ui {

// Declared only. A form that holds it in a unique_ptr needs its destructor defined in a source
// file that includes the full type.
class GuiThreadPrompt;

// What every scenario form is given.
struct ScenarioFormEnv {
    // Forms open one another with a brace list such as {this, context, prompt, files, {}, {}}, so
    // the order of these members matters.
    QWidget* parent = nullptr;
    // The context and the prompt are held by reference and not owned; both must outlive every form
    // that keeps a copy of this struct.
    app::AppContext& context;
    app::Prompt& prompt;
    ScenarioFiles files;
    // Closing and reopening the open case (the main window's routines when
    // the forms have one; empty: the context's connection).
    std::function<void()> closeCase, openCase;
};

// Opened modally on one difference file by Open in ScenarioAppendForm and by Review in
// ScenarioMngtForm.
class DiffReviewForm : public QDialog {
public:
    // changeFile: the difference database to open ("" for none).
    DiffReviewForm(ScenarioFormEnv env, const std::string& changeFile);
    ~DiffReviewForm() override;

    void ListRecords();
    void LoadFile();
    void Modify();
    void DeleteRecords();
    void DeleteTables();
    void DeleteTinyDiff();
    void Export();
    QListWidget* Tables() const { return m_tables; }
    QTreeWidget* Records() const { return m_records; }
    QLabel* RecordLabel() const { return m_lblRecord; }
    QLabel* TableLabel() const { return m_lblTable; }
    QComboBox* Column() const { return m_cmbCol; }
    QLineEdit* Value() const { return m_txtModify; }
    app::ReviewListing& Listing() { return m_listing; }

private:
    void OpenFile(const std::string& path);
    void ShowListing();
    void ShowStatus(const std::string& text);
    void PairSelection();

    ScenarioFormEnv m_env;
    app::DiffReview m_review;
    app::ReviewListing m_listing;
    QListWidget* m_tables = nullptr;
    QTreeWidget* m_records = nullptr;
    QCheckBox *m_chkNew = nullptr, *m_chkRemoved = nullptr, *m_chkModified = nullptr;
    QLabel *m_lblTable = nullptr, *m_lblRecord = nullptr;
    QLineEdit* m_txtStatus = nullptr;
    QComboBox* m_cmbCol = nullptr;
    QLineEdit* m_txtModify = nullptr;
};

// Edits the scenario list through m_logic and writes it back when the dialog closes, in done().
// The logic's row order is the list's row order, so a selected row number serves as an index into
// Rows().
class ScenarioMngtForm : public QDialog {
public:
    explicit ScenarioMngtForm(ScenarioFormEnv env);
    ~ScenarioMngtForm() override;

    // Gives direct access for changes; the list does not follow them until the next redraw, for
    // instance through Reload().
    app::ScenarioMngt& Logic() { return m_logic; }
    QTreeWidget* List() const { return m_list; }
    void Start();
    void End();
    void Review();
    void Merge();
    void Reload();
    bool Running() const { return m_worker.Running(); }
    // Overridden because Qt's accept(), reject() and the window's close button all end here, which
    // makes it the one place to hold the dialog open during a run and to save the list.
    void done(int result) override;

private:
    // With a row given, that row is selected after the redraw; without one, the earlier selection
    // is restored by key.
    void Show(std::optional<std::size_t> select = std::nullopt);
    void RowClicked();

    ScenarioFormEnv m_env;
    // Must stay declared before m_logic, which is constructed with a reference to it. Members are
    // built in this order and destroyed in reverse.
    std::unique_ptr<GuiThreadPrompt> m_workerPrompt;
    app::ScenarioMngt m_logic;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_txtProg = nullptr;
    std::vector<QWidget*> m_buttons;
    // Kept as members because RowClicked and End set them after construction; the other buttons
    // are local to the constructor.
    QPushButton *m_end = nullptr, *m_review = nullptr;
    // Declared last, so it is destroyed first, while the logic and the prompt that its job uses
    // still exist.
    WorkerRun m_worker;
};

// Moves scenarios between an available and a selected list, then applies the selection or hands it
// back to the caller.
class ScenarioAppendForm : public QDialog {
public:
    // appendWhom 1: the open case; 2: the ticked cases. formType 2 edits
    // the selection handed over (selected receives it on Save).
    ScenarioAppendForm(ScenarioFormEnv env, int appendWhom, int formType, std::vector<std::string>* selected = nullptr);
    ~ScenarioAppendForm() override;

    app::ScenarioAppend& Logic() { return m_logic; }
    QTreeWidget* Available() const { return m_available; }
    QTreeWidget* Selection() const { return m_selection; }
    QTreeWidget* Cases() const { return m_tree; }
    bool Running() const { return m_worker.Running(); }
    // Tells Save from Close after exec(): it stays false unless Save ran.
    bool Saved() const { return m_saved; }
    void Apply();
    void Append();
    void Save();

private:
    void Show();
    // ReadTicks copies the tree's ticks to the logic and WriteTicks builds the tree from the
    // logic. Both match cases by position, so the two must keep the same order.
    void ReadTicks();
    void WriteTicks();

    ScenarioFormEnv m_env;
    std::unique_ptr<GuiThreadPrompt> m_workerPrompt;
    // Built from *m_workerPrompt, so it has to stay below that member.
    app::ScenarioAppend m_logic;
    int m_formType;
    // Not owned, and null when the caller wants no selection back.
    std::vector<std::string>* m_handed;
    QTreeWidget *m_available = nullptr, *m_selection = nullptr, *m_tree = nullptr;
    QLabel* m_lblProg = nullptr;
    QLineEdit* m_txtProg = nullptr;
    std::vector<QWidget*> m_buttons;
    WorkerRun m_worker;
    bool m_saved = false;
};

// Has no worker: reading the rows, editing a comment and generating the macro run directly on the
// GUI thread.
class ScenarioHistoryForm : public QDialog {
public:
    explicit ScenarioHistoryForm(ScenarioFormEnv env);
    QTreeWidget* List() const { return m_list; }
    std::vector<app::HistoryRow>& Rows() { return m_rows; }
    void EditComment();
    void GenerateMacro();

private:
    void Show();
    ScenarioFormEnv m_env;
    // Index i here is row i of the list and entry i of m_marked, so rows must not be reordered or
    // removed without the marks.
    std::vector<app::HistoryRow> m_rows;
    // The rows shown in blue and bold: the reference rows as read.
    std::vector<bool> m_marked;
    QTreeWidget* m_list = nullptr;
};

// Follows the member order of ScenarioMngtForm for the same reasons: the worker's prompt comes
// before the logic and the run comes last.
class TrackChangeForm : public QDialog {
public:
    explicit TrackChangeForm(ScenarioFormEnv env);
    ~TrackChangeForm() override;
    app::TrackChange& Logic() { return m_logic; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* EndButton() const { return m_end; }
    bool Running() const { return m_worker.Running(); }
    void Start();
    void End();
    void Review();
    void done(int result) override;

private:
    void Show(std::optional<std::size_t> select = std::nullopt);
    ScenarioFormEnv m_env;
    std::unique_ptr<GuiThreadPrompt> m_workerPrompt;
    app::TrackChange m_logic;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_txtProg = nullptr;
    QPushButton *m_start = nullptr, *m_end = nullptr;
    std::vector<QWidget*> m_buttons;
    WorkerRun m_worker;
};

class DbCompareForm : public QDialog {
public:
    explicit DbCompareForm(ScenarioFormEnv env);
    ~DbCompareForm() override;
    QLineEdit* DatabaseA() const { return m_txtA; }
    QLineEdit* DatabaseB() const { return m_txtB; }
    QLineEdit* ResultFile() const { return m_txtResult; }
    QListWidget* TablesA() const { return m_tablesA; }
    QListWidget* TablesB() const { return m_tablesB; }
    QListWidget* CommonColumns() const { return m_common; }
    QListWidget* Keys() const { return m_keys; }
    bool Running() const { return m_worker.Running(); }
    // sideA picks which of the two databases is meant, here and in ChooseTable.
    void SetDatabase(bool sideA, const std::string& path);
    void ChooseTable(bool sideA, int row);
    void AddKey();
    void DataComparison();
    void TableComparison();
    void CreateDiff();

private:
    ScenarioFormEnv m_env;
    std::unique_ptr<GuiThreadPrompt> m_workerPrompt;
    app::DbCompare m_logic;
    std::string m_table;
    QLineEdit *m_txtA = nullptr, *m_txtB = nullptr, *m_txtResult = nullptr;
    QListWidget *m_tablesA = nullptr, *m_tablesB = nullptr, *m_common = nullptr, *m_keys = nullptr;
    QLabel* m_lblProcess = nullptr;
    std::vector<QWidget*> m_buttons;
    WorkerRun m_worker;
};

// Lets the user tick, order and merge scenarios. It has no worker, so its logic gets the plain
// prompt and needs no hand-over between threads.
class ScenarioMergeForm : public QDialog {
public:
    explicit ScenarioMergeForm(ScenarioFormEnv env);
    app::ScenarioMerge& Logic() { return m_logic; }
    QTreeWidget* List() const { return m_list; }
    QLineEdit* MergedName() const { return m_name; }
    QCheckBox* RemoveOld() const { return m_remove; }
    void Move(bool up);
    void Merge();

private:
    // Has to run before a Show that follows user input, because Show sets the ticks from the logic
    // and would undo those not yet read.
    void ReadChecks();
    void Show(std::optional<std::size_t> select = std::nullopt);
    ScenarioFormEnv m_env;
    app::ScenarioMerge m_logic;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_remove = nullptr;
};

// Registers the seven dialogs under their form names and the shell's
// selectScenarios service (frmScenarioAppend as the selection editor).
void RegisterScenarioDialogs(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                             app::FormOpeners& openers);

}  // namespace tq::ui
