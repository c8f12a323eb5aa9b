/*
 * Builds the dialog that compares two databases by data, by table or as a diff, and registers the
 * openers of the scenario dialogs. Choosing a database fills that side's table list; clicking a
 * table finds its namesake on the other side and lists the columns both share, from which the keys
 * are picked. The three comparisons read the widgets and ask their questions on the GUI thread,
 * then hand copies to m_worker, whose task calls m_logic. Progress texts are posted back to
 * lblProcess, and the closing steps are passed to Start as a second function.
 */
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <memory>

#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/scenario/ScenarioForms.h"
#include "app/core/shell/Tarvolen.h"
#include "app/ui/shell/GuiThreadPrompt.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::ui {

namespace {

QListWidget* MakeNames(QWidget* parent, const char* name, bool multi) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    return list;
}

// Clears first, so a refill never mixes old and new names.
void FillNames(QListWidget* list, const std::vector<std::string>& names) {
    list->clear();
    for (const auto& n : names) list->addItem(QString::fromStdString(n));
}

}  // namespace

// m_logic gets a reference to *m_workerPrompt, so the class must declare m_workerPrompt ahead of
// m_logic: members are initialised in the order of declaration. The prompt has to be the
// GUI-thread one because the worker tasks call m_logic.
DbCompareForm::DbCompareForm(ScenarioFormEnv env)
    : QDialog(env.parent),
      m_env(env),
      m_workerPrompt(std::make_unique<GuiThreadPrompt>(env.prompt)),
      m_logic(env.context, *m_workerPrompt, env.files.openText) {
    setObjectName("frmDBCompare");
    setWindowTitle("Database Comparison");
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Builds one database column. The edit and list pointers are set through the reference
    // parameters, and the "..." button is returned so that its click can be connected below.
    const auto side = [&](int column, const char* caption, const char* text, const char* button, const char* listName,
                          QLineEdit*& edit, QListWidget*& list) {
        auto* box = new QGroupBox(caption, this);
        auto* v = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(this);
        edit->setObjectName(text);
        row->addWidget(edit);
        auto* b = AddNamedButton(this, row, button, "...");
        v->addLayout(row);
        list = MakeNames(this, listName, false);
        v->addWidget(list);
        grid->addWidget(box, 0, column);
        return b;
    };
    auto* chooseA = side(0, "Database A (NEW)", "txtDB_A", "cmdDB_A", "lstTable_A", m_txtA, m_tablesA);
    auto* chooseB = side(1, "Database B (OLD)", "txtDB_B", "cmdDB_B", "lstTable_B", m_txtB, m_tablesB);
    auto* columns = new QGroupBox(this);
    auto* cv = new QVBoxLayout(columns);
    m_common = MakeNames(this, "lstCommonCol", true);
    cv->addWidget(m_common);
    auto* selRow = new QHBoxLayout;
    auto* selAll = AddNamedButton(this, selRow, "cmdSelAllCol", "Select All");
    auto* unselAll = AddNamedButton(this, selRow, "cmdUnSelAllCol", "Unselect All");
    cv->addLayout(selRow);
    grid->addWidget(columns, 0, 2);
    auto* keys = new QGroupBox(this);
    auto* kv = new QVBoxLayout(keys);
    auto* keyRow = new QHBoxLayout;
    auto* addKey = AddNamedButton(this, keyRow, "cmdAddKey", ">");
    auto* removeKey = AddNamedButton(this, keyRow, "cmdRemoveKey", "<");
    kv->addLayout(keyRow);
    m_keys = MakeNames(this, "lstKey", false);
    kv->addWidget(m_keys);
    grid->addWidget(keys, 0, 3);
    layout->addLayout(grid);
    auto* resultRow = new QHBoxLayout;
    m_txtResult = new QLineEdit(QString::fromStdString(m_logic.DefaultResultFile()), this);
    m_txtResult->setObjectName("txtResultFile");
    resultRow->addWidget(m_txtResult);
    auto* chooseResult = AddNamedButton(this, resultRow, "cmdResultFile", "...");
    layout->addLayout(resultRow);
    m_lblProcess = new QLabel(this);
    m_lblProcess->setObjectName("lblProcess");
    m_lblProcess->setVisible(false);
    layout->addWidget(m_lblProcess);
    auto* buttons = new QHBoxLayout;
    auto* compare = AddNamedButton(this, buttons, "cmdCompare", "Data Comparison");
    auto* tables = AddNamedButton(this, buttons, "cmdIdentifyDiffTable", "Table Comparison");
    auto* diff = AddNamedButton(this, buttons, "cmdCreateDiff", "Create Diff");
    buttons->addStretch();
    auto* cancel = AddNamedButton(this, buttons, "cmdCancel", "Cancel");
    layout->addLayout(buttons);
    // Holds every button of the form, Cancel included, and is passed to m_worker.Start with each
    // of the three runs. A new button belongs in this list too.
    m_buttons = {chooseA, chooseB, selAll, unselAll, addKey, removeKey, chooseResult, compare, tables, diff, cancel};

    connect(chooseA, &QPushButton::clicked, this, [this] {
        // The other side's path goes along with the question. When no path comes back, the side
        // keeps its present database and lists.
        if (auto p = m_logic.ChooseDatabase(true, m_txtB->text().toStdString())) {
            const BusyPointer busy;  // while the table list is filled again
            SetDatabase(true, *p);
        }
    });
    connect(chooseB, &QPushButton::clicked, this, [this] {
        if (auto p = m_logic.ChooseDatabase(false, m_txtA->text().toStdString())) {
            const BusyPointer busy;  // while the table list is filled again
            SetDatabase(false, *p);
        }
    });
    // itemClicked fires on the user's click only. ChooseTable moves the current item of the other
    // list, and with a signal for current-item changes that would call it again from the other
    // side.
    connect(m_tablesA, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { ChooseTable(true, m_tablesA->row(i)); });
    connect(m_tablesB, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { ChooseTable(false, m_tablesB->row(i)); });
    const auto selectAll = [this](bool on) {
        for (int i = 0; i < m_common->count(); ++i) m_common->item(i)->setSelected(on);
        // Moves the current row to the last column without touching the selection, which NoUpdate
        // leaves alone. AddKey works on the current item, so with five columns listed, ">"
        // straight after Select All adds the one in row 4.
        if (m_common->count() > 0) m_common->setCurrentRow(m_common->count() - 1, QItemSelectionModel::NoUpdate);
    };
    connect(selAll, &QPushButton::clicked, this, [selectAll] { selectAll(true); });
    connect(unselAll, &QPushButton::clicked, this, [selectAll] { selectAll(false); });
    connect(addKey, &QPushButton::clicked, this, [this] { AddKey(); });
    // Deleting an item also takes it out of its list widget. With no current item the pointer is
    // null and the delete does nothing.
    connect(removeKey, &QPushButton::clicked, this, [this] { delete m_keys->currentItem(); });
    connect(chooseResult, &QPushButton::clicked, this, [this] {
        if (auto p = m_logic.ChooseResultFile()) m_txtResult->setText(QString::fromStdString(*p));
    });
    connect(compare, &QPushButton::clicked, this, [this] { DataComparison(); });
    connect(tables, &QPushButton::clicked, this, [this] { TableComparison(); });
    connect(diff, &QPushButton::clicked, this, [this] { CreateDiff(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Side A starts with the open case's database; without an open case both sides start empty.
    if (!m_env.context.CasePath.empty()) SetDatabase(true, m_env.context.CaseDatabasePath());
}

DbCompareForm::~DbCompareForm() = default;

// Shows the path, then reloads that side's tables. The common columns and keys depend on both
// databases, so a change on either side empties them. If reading fails, the table list is emptied
// and the error shown, while the path stays in its box to be corrected.
void DbCompareForm::SetDatabase(bool sideA, const std::string& path) {
    (sideA ? m_txtA : m_txtB)->setText(QString::fromStdString(path));
    m_common->clear();
    m_keys->clear();
    try {
        FillNames(sideA ? m_tablesA : m_tablesB, app::ComparisonTables(path));
    } catch (const std::exception& e) {
        (sideA ? m_tablesA : m_tablesB)->clear();
        m_env.prompt.MessageBox(std::string(sideA ? "cmdDB_A_Click: " : "cmdDB_B_Click: ") + app::ErrorDescription(e));
    }
}

void DbCompareForm::ChooseTable(bool sideA, int row) {
    // A table can be matched only when both sides have tables listed; otherwise the click changes
    // nothing, and columns and keys already shown remain.
    if (m_tablesA->count() == 0 || m_tablesB->count() == 0 || row < 0) return;
    m_common->clear();
    m_keys->clear();
    QListWidget* mine = sideA ? m_tablesA : m_tablesB;
    QListWidget* other = sideA ? m_tablesB : m_tablesA;
    // Kept as a member because DataComparison later takes the table name from here, not from the
    // lists.
    m_table = mine->item(row)->text().toStdString();
    // The match is exact and case-sensitive: "Bus" on one side does not pair with "BUS" on the
    // other.
    const auto found = other->findItems(QString::fromStdString(m_table), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty()) {
        m_env.prompt.MessageBox("There is no same name table in another database.", app::MsgButtons::OK,
                                app::MsgIcon::Exclamation);
        return;
    }
    other->setCurrentItem(found.front());
    try {
        // Scoped to the try block, so it is destroyed before the handler runs and does not last
        // into the error box.
        const BusyPointer busy;
        FillNames(m_common, app::CommonColumns(m_txtA->text().toStdString(), m_txtB->text().toStdString(), m_table));
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox("ShowColumn: " + app::ErrorDescription(e));
    }
}

// Adds the current column, which need not be the only selected one. Keys keep the order in which
// they were added, and a column already listed is skipped: adding ID, Year and ID again gives ID,
// Year.
void DbCompareForm::AddKey() {
    QListWidgetItem* current = m_common->currentItem();
    if (!current) return;
    if (m_keys->findItems(current->text(), Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        m_keys->addItem(current->text());
}

// Columns are gathered in list order, whatever order they were clicked in, and keys in the order
// of their list. Everything the task needs is copied here, since widgets may not be read from the
// worker.
void DbCompareForm::DataComparison() {
    std::vector<std::string> columns, keys;
    for (int i = 0; i < m_common->count(); ++i)
        if (m_common->item(i)->isSelected()) columns.push_back(m_common->item(i)->text().toStdString());
    for (int i = 0; i < m_keys->count(); ++i) keys.push_back(m_keys->item(i)->text().toStdString());
    const std::string a = m_txtA->text().toStdString(), b = m_txtB->text().toStdString();
    const std::string result = m_txtResult->text().toStdString();
    const std::string table = m_table;
    // The refusal and the question about an existing file come before the hourglass.
    if (!m_logic.DataComparisonAsked(columns, result)) return;
    // The captures are by value because this method returns while the comparison is still running.
    m_worker.Start(this, m_buttons, m_env.prompt, [this, a, b, table, columns, keys, result] {
        m_logic.CompareData(a, b, table, columns, keys, result);
    });
}

void DbCompareForm::TableComparison() {
    const std::string a = m_txtA->text().toStdString(), b = m_txtB->text().toStdString();
    // The label shows once both databases are given, then the table being
    // compared; a comparison that fails leaves it as it stands.
    if (app::DbCompare::TwoDatabasesGiven(a, b)) m_lblProcess->setVisible(true);
    // The task writes these two and the closing function reads them. They are shared pointers
    // because both functions outlive this method, whose own locals would be gone by then.
    auto done = std::make_shared<bool>(false);
    auto failure = std::make_shared<std::string>();
    m_worker.Start(
        this, m_buttons, m_env.prompt,
        [this, a, b, done, failure] {
            *done = m_logic.TableComparison(a, b, [this](const std::string& t) {
                // The callback is called from the worker's task, so the label is changed by a
                // queued call on its own thread. The text is converted and copied first, and does
                // not depend on t staying alive.
                QMetaObject::invokeMethod(
                    m_lblProcess,
                    [label = m_lblProcess, text = QString::fromStdString(t)] {
                        label->setText(text);
                        label->setVisible(true);
                    },
                    Qt::QueuedConnection);
            }, failure.get());
        },
        [this, a, b, done, failure] {
            // A failed comparison is told once the pointer is back.
            if (!failure->empty()) m_env.prompt.MessageBox(*failure);
            // Three endings: success hides the label and opens the report, a missing database
            // moves the focus to side A, and a failure with both databases given leaves the last
            // table name on show.
            if (*done) {
                // The report opens once the label is gone and the pointer is back.
                m_lblProcess->setVisible(false);
                if (m_env.files.openText) m_env.files.openText(m_logic.TableReport());
            }
            // Refused for a missing database: back to database A.
            else if (!app::DbCompare::TwoDatabasesGiven(a, b))
                m_txtA->setFocus();
        });
}

void DbCompareForm::CreateDiff() {
    const std::string a = m_txtA->text().toStdString(), b = m_txtB->text().toStdString();
    const auto path = m_logic.ChooseDiffFile();
    // A cancelled file choice leaves before the label is shown or a worker started.
    if (!path) return;
    // The progress label from the engine's start until the review is over.
    m_lblProcess->setVisible(true);
    // Stays 2 until RunDiff returns a value, so ReviewAsked is given 2 if none was ever stored.
    auto result = std::make_shared<int>(2);
    m_worker.Start(
        this, m_buttons, m_env.prompt,
        [this, a, b, path, result] {
            *result = m_logic.RunDiff(a, b, *path,
                                      app::MakeDiffEngine(m_env.context, *m_workerPrompt, OpenInNotepadOnGuiThread),
                                      [this](const std::string& t) { WorkerRun::Post(m_lblProcess, t); });
        },
        [this, path, result] {
            // ReviewAsked decides from the run's result whether the review form opens. That form
            // gets empty functions for closing and opening the case, and since exec returns only
            // when it is closed, the label below stays visible throughout the review.
            if (m_logic.ReviewAsked(*result)) {
                DiffReviewForm form({this, m_env.context, m_env.prompt, m_env.files, {}, {}}, *path);
                form.exec();
            }
            m_lblProcess->setVisible(false);
        });
}

// ---------------------------------------------------------------- registration

void RegisterScenarioDialogs(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                             app::FormOpeners& openers) {
    // Each opener keeps its own copy of this function and calls it on every opening, so a form
    // gets a fresh environment. context and prompt are held by reference and must outlive the
    // openers.
    auto env = [parent, &context, &prompt] {
        ScenarioFiles files{[](const std::string& p) { app::OpenInNotepad(p); },
                            [&prompt](const std::string& p) { app::OpenInExcel(p, prompt); }};
        ScenarioFormEnv e{parent, context, prompt, files, {}, {}};
        // Closing and opening the case work through the main window's logic. With any other
        // parent, or none, the cast gives null and both functions stay empty.
        if (auto* window = dynamic_cast<TarvolenWindow*>(parent)) {
            e.closeCase = [window] { window->Logic().CloseCase(); };
            e.openCase = [window] { window->Logic().OpenCase(); };
        }
        return e;
    };
    openers.Register("frmScenarioMngt", [env](const app::FormRequest&) {
        ScenarioMngtForm form(env());
        form.exec();
    });
    openers.Register("frmScenarioAppend", [env](const app::FormRequest& r) {
        const std::string whom = r.Member("AppendWhom");
        // Only the text "1" selects 1; any other value of AppendWhom gives 2.
        ScenarioAppendForm form(env(), whom == "1" ? 1 : 2, 1);
        form.exec();
    });
    openers.Register("frmScenarioHistory", [env](const app::FormRequest&) {
        ScenarioHistoryForm form(env());
        form.exec();
    });
    openers.Register("frmTrackChange", [env](const app::FormRequest&) {
        TrackChangeForm form(env());
        form.exec();
    });
    openers.Register("frmTrackChangeDetail", [env](const app::FormRequest& r) {
        DiffReviewForm form(env(), r.Member("ChangeFile"));
        form.exec();
    });
    openers.Register("frmDBCompare", [env](const app::FormRequest&) {
        DbCompareForm form(env());
        form.exec();
    });
    openers.Register("frmScenarioMerge", [env](const app::FormRequest&) {
        ScenarioMergeForm form(env());
        form.exec();
    });
    // Uses the append form as a picker: it gets the address of the caller's list, which stays
    // valid because exec blocks until the form closes. The return value tells the caller whether
    // the form reports a save.
    openers.services.selectScenarios = [env](std::vector<std::string>& selected) {
        ScenarioAppendForm form(env(), 2, 2, &selected);
        form.exec();
        return form.Saved();
    };
}

}  // namespace tq::ui
