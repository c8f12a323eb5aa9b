/*
 * The two dialogs here sit on logic objects: one picks scenarios and applies them to the open
 * case, to ticked cases or to a caller's list, the other shows the history of the open case. In
 * the first, the list buttons change m_logic and Show then redraws both lists from it, so the
 * widgets hold little beyond the selection and the case ticks. ReadTicks has to copy those ticks
 * into the logic before work that depends on them. Apply and Append run on a worker thread and
 * post their texts back to the widgets. The history dialog reads its rows once, when built, and
 * redraws them after a comment edit.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/scenario/ScenarioForms.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/GuiThreadPrompt.h"

namespace tq::ui {

namespace {

// Shared by both lists; the five widths passed to SetColumnTwips follow this order, so a new
// column needs a width in both calls.
const QStringList kColumns = {"Name", "Created Date", "Case Source", "Author", "Comment"};

}  // namespace

// Builds the widgets, connects them, loads the data and fills the lists last. All buttons exist in
// each mode and the mode numbers only hide some of them, so the connections and m_buttons need no
// null checks.
ScenarioAppendForm::ScenarioAppendForm(ScenarioFormEnv env, int appendWhom, int formType,
                                       std::vector<std::string>* selected)
    : QDialog(env.parent),
      m_env(env),
      m_workerPrompt(std::make_unique<GuiThreadPrompt>(env.prompt)),
      m_logic(env.context, *m_workerPrompt,
              app::MakeApplyScenario(env.context, *m_workerPrompt,
                                     [this](const std::string& text) {
                                         // m_txtProg is looked up when a text arrives, not when
                                         // the logic is built, because the line is created further
                                         // down in the constructor body. While it is null the text
                                         // is dropped.
                                         if (m_txtProg) WorkerRun::Post(m_txtProg, text);
                                     }),
              env.files.openText),
      m_formType(formType),
      m_handed(selected) {
    setObjectName("frmScenarioAppend");
    setWindowTitle("Scenario Append");
    auto* layout = new QHBoxLayout(this);
    auto* lists = new QVBoxLayout;
    lists->addWidget(new QLabel("Available Scenario: ", this));
    m_available = MakeScenarioList(this, "ListView1", kColumns, true);
    SetColumnTwips(m_available, {5000, 1000, 2500, 1000, 1000});
    lists->addWidget(m_available);
    auto* moves = new QHBoxLayout;
    auto* add = AddNamedButton(this, moves, "cmdAdd", ">");
    auto* addAll = AddNamedButton(this, moves, "cmdAddAll", ">>");
    auto* del = AddNamedButton(this, moves, "cmdDel", "<");
    auto* delAll = AddNamedButton(this, moves, "cmdDelAll", "<<");
    auto* up = AddNamedButton(this, moves, "cmdMoveUp", "Move Up");
    auto* down = AddNamedButton(this, moves, "cmdMoveDown", "Move Down");
    auto* open = AddNamedButton(this, moves, "cmdOpenScenario", "Open");
    lists->addLayout(moves);
    lists->addWidget(new QLabel("Selected Scenario: ", this));
    m_selection = MakeScenarioList(this, "ListView2", kColumns);
    SetColumnTwips(m_selection, {5000, 1000, 2500, 1000, 1000});
    lists->addWidget(m_selection);
    m_lblProg = new QLabel(this);
    m_lblProg->setObjectName("lblProg");
    QFont font = m_lblProg->font();
    font.setPointSize(10);
    m_lblProg->setFont(font);
    lists->addWidget(m_lblProg);
    m_txtProg = AddProgressLine(this, lists);
    auto* buttons = new QHBoxLayout;
    auto* generate = AddNamedButton(this, buttons, "cmdGenerateMacro", "Generate Macro");
    auto* appendSelf = AddNamedButton(this, buttons, "cmdAppendSelf", "Append");
    auto* apply = AddNamedButton(this, buttons, "cmdAppendChildren", "Apply");
    auto* save = AddNamedButton(this, buttons, "cmdOkSelection", "Save");
    // Applying to the project's cases, the form's close button is cmdClose1.
    auto* close = AddNamedButton(this, buttons, appendWhom == 2 && formType != 2 ? "cmdClose1" : "cmdClose", "Close");
    lists->addLayout(buttons);
    layout->addLayout(lists, 3);
    auto* treeBox = new QVBoxLayout;
    treeBox->addWidget(new QLabel("Cases in current project: ", this));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("TreeView1");
    m_tree->setHeaderHidden(true);
    treeBox->addWidget(m_tree);
    layout->addLayout(treeBox, 1);
    // These are switched off during a run. The tree is among them so that ticks cannot change
    // under the worker; the two lists are not, see the double clicks below.
    m_buttons = {add, addAll, del, delAll, up, down, open, generate, appendSelf, apply, save, close, m_tree};

    const auto changed = [this] { Show(); };
    connect(add, &QPushButton::clicked, this, [this, changed] {
        m_logic.Add(SelectedListRows(m_available));
        changed();
    });
    // Going through click() means a double click does nothing while the button is disabled, so the
    // list cannot change the logic during a run.
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [add] { add->click(); });
    connect(addAll, &QPushButton::clicked, this, [this, changed] {
        m_logic.AddAll();
        changed();
    });
    connect(del, &QPushButton::clicked, this, [this, changed] {
        m_logic.Remove(SelectedListRows(m_selection));
        changed();
    });
    connect(m_selection, &QTreeWidget::itemDoubleClicked, this, [del] { del->click(); });
    connect(delAll, &QPushButton::clicked, this, [this, changed] {
        m_logic.RemoveAll();
        changed();
    });
    // Shared by both move buttons. With four rows, moving up is refused when row 0 is selected and
    // moving down when row 3 is, even if other rows are selected too; otherwise the first selected
    // row moves.
    const auto move = [this](bool upwards) {
        // With an empty selection list, or its first (last) row selected, nothing happens.
        const int count = m_selection->topLevelItemCount();
        if (count == 0) return;
        if (m_selection->topLevelItem(upwards ? 0 : count - 1)->isSelected()) return;
        const auto row = FirstSelectedRow(m_selection);
        if (!row) return Show();
        // The logic returns the row's new place. The list has to be redrawn before that row is
        // selected, as the index refers to the new order.
        const std::size_t to = upwards ? m_logic.MoveUp(*row) : m_logic.MoveDown(*row);
        Show();
        SelectListRow(m_selection, to);
    };
    connect(up, &QPushButton::clicked, this, [move] { move(true); });
    connect(down, &QPushButton::clicked, this, [move] { move(false); });
    connect(open, &QPushButton::clicked, this, [this] {
        // An empty result opens nothing. The review gets no routines for closing and reopening the
        // case, and exec() holds this handler until the review is closed.
        if (const auto path = m_logic.OpenPath(FirstSelectedRow(m_available))) {
            DiffReviewForm review({this, m_env.context, m_env.prompt, m_env.files, {}, {}}, *path);
            review.exec();
        }
    });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // Ticking a node ticks (or unticks) every descendant.
        const QSignalBlocker block(m_tree);
        // A std::function, because the lambda calls itself. The blocker above keeps setCheckState
        // from raising itemChanged again for each child. The tick flows downwards only: unticking
        // one case leaves the project node as it was.
        std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                node->child(i)->setCheckState(0, item->checkState(0));
                down(node->child(i));
            }
        };
        down(item);
    });
    connect(generate, &QPushButton::clicked, this, [this] {
        // The logic knows only the ticks last copied to it, so they are read first here as in
        // Apply.
        ReadTicks();
        m_logic.GenerateMacro();
    });
    connect(appendSelf, &QPushButton::clicked, this, [this] { Append(); });
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });

    // For example, appendWhom 1 with formType 0 shows Append alone, appendWhom 2 with formType 0
    // shows Apply and the tree, and formType 2 shows none of the three whatever appendWhom is.
    appendSelf->setVisible(appendWhom == 1 && formType != 2);
    apply->setVisible(appendWhom == 2 && formType != 2);
    m_tree->setVisible(appendWhom == 2 && formType != 2);
    // The logic may call this from the worker thread, while the pointer belongs to the GUI thread,
    // hence the hand-over.
    m_logic.hourglass = [](bool on) { RunOnGuiThread([on] { BusyPointer::Hook(on); }); };
    try {
        // The case tree first, then the project's scenarios.
        if (appendWhom == 2 && formType != 2) {
            // An exception here also skips Load below. The message is shown and the dialog still
            // opens, with whatever the logic holds by then.
            m_logic.LoadCases();
            WriteTicks();
        }
        // Without a caller's list the logic starts from an empty selection. The caller's own
        // vector is written in Save and nowhere else in this class.
        m_logic.Load(formType, selected ? *selected : std::vector<std::string>{});
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    if (formType == 2) {
        // The element type is spelled out because the pointers are of different widget classes and
        // would not deduce to one type.
        for (QWidget* w : std::initializer_list<QWidget*>{m_lblProg, m_txtProg, generate, appendSelf})
            w->setVisible(false);
        // Integer division: 11500 / 15 gives a width of 766 pixels. Below, 16695 / 15 gives 1113,
        // the wider form that makes room for the case tree.
        resize(11500 / 15, 560);
    } else {
        // Has to follow Load, since it tests the list as loaded.
        save->setVisible(m_logic.Available().empty());
        resize((appendWhom == 2 ? 16695 : 11500) / 15, 560);
    }
    Show();
}

// Defined here and not in the header, because the unique_ptr needs the full GuiThreadPrompt type
// to delete it and the header only declares that class.
ScenarioAppendForm::~ScenarioAppendForm() = default;

// Redraws both lists from the logic. The selected keys are taken before the refill, since row
// numbers may mean other rows afterwards.
void ScenarioAppendForm::Show() {
    // Rows that stay in their list stay selected; moved rows arrive unselected.
    const ListRowKeys available = SelectedRowKeys(m_available), selection = SelectedRowKeys(m_selection);
    FillScenarioList(m_available, m_logic.Available());
    FillScenarioList(m_selection, m_logic.Selected());
    SelectRowsByKey(m_available, available);
    SelectRowsByKey(m_selection, selection);
}

void ScenarioAppendForm::WriteTicks() {
    // Without this, each setCheckState below would run the itemChanged handler while the tree is
    // still being built.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    auto* project = new QTreeWidgetItem(m_tree, {QString::fromStdString(m_env.context.ProjectName)});
    project->setCheckState(0, Qt::Unchecked);
    // Children are added in the order of Cases(), which ReadTicks relies on to match them by
    // index. The project node starts unticked even if all its cases are ticked.
    for (const auto& c : m_logic.Cases()) {
        auto* node = new QTreeWidgetItem(project, {QString::fromStdString(c.name)});
        node->setCheckState(0, c.ticked ? Qt::Checked : Qt::Unchecked);
    }
    project->setExpanded(true);
}

void ScenarioAppendForm::ReadTicks() {
    // The tree is empty when the form does not work on the project's cases, or when loading them
    // failed; the logic's ticks then stay as they are.
    if (m_tree->topLevelItemCount() == 0) return;
    QTreeWidgetItem* project = m_tree->topLevelItem(0);
    auto& cases = m_logic.Cases();
    // Child i belongs to case i, and the loop stops at the shorter of the two. The project node's
    // own tick is not stored, as it acts only through its children.
    for (int i = 0; i < project->childCount() && i < static_cast<int>(cases.size()); ++i)
        cases[static_cast<std::size_t>(i)].ticked = project->child(i)->checkState(0) == Qt::Checked;
}

void ScenarioAppendForm::Apply() {
    // Done on the GUI thread before the run starts, because the worker must not read widgets.
    ReadTicks();
    // The checks come before the hourglass; the logic sets it.
    m_worker.Start(
        this, m_buttons, m_env.prompt,
        [this] {
            app::ScenarioAppend& logic = m_logic;
            // Emptied together once the run has ended well; a failed run
            // leaves both as they were.
            logic.Apply([this](const std::string& text) {
                // An ordinary text changes the label alone, as the progress line gets its texts
                // through the callback given to MakeApplyScenario. An empty text clears both.
                WorkerRun::Post(m_lblProg, text);
                if (text.empty()) WorkerRun::Post(m_txtProg, text);
            });
        },
        {}, false);
}

void ScenarioAppendForm::Append() {
    // No ticks are read: the button is visible only for appendWhom 1, where the tree was not
    // filled.
    m_worker.Start(this, m_buttons, m_env.prompt, [this] { m_logic.Append(); }, {}, false);
}

void ScenarioAppendForm::Save() {
    // The caller's vector must outlive the dialog. It is replaced as a whole, and closing without
    // Save leaves it untouched.
    if (m_handed) *m_handed = m_logic.SelectedNames();
    m_saved = true;
    accept();
}

// ---------------------------------------------------------------- history

ScenarioHistoryForm::ScenarioHistoryForm(ScenarioFormEnv env) : QDialog(env.parent), m_env(env) {
    setObjectName("frmScenarioHistory");
    setWindowTitle("Scenario History");
    resize(900, 420);
    auto* layout = new QVBoxLayout(this);
    m_list = MakeScenarioList(this, "ListView1", {"Name", "Append Time", "Author", "Comment"});
    SetColumnTwips(m_list, {7000, 2500, 1500, 2000});
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* generate = AddNamedButton(this, buttons, "cmdGenerateMacro", "Generate Macro");
    auto* close = AddNamedButton(this, buttons, "cmdClose", "Close");
    layout->addLayout(buttons);
    connect(generate, &QPushButton::clicked, this, [this] { GenerateMacro(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditComment(); });
    try {
        // Without an open case the list simply stays empty and no message appears.
        if (m_env.context.CaseConnection.IsOpen()) m_rows = app::ReadScenarioHistory(m_env.context.CaseConnection);
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    // Marked once, as the rows are read: a comment edited later keeps the row's look.
    for (const auto& r : m_rows) m_marked.push_back(app::IsReferenceRow(r));
    Show();
}

void ScenarioHistoryForm::Show() {
    std::vector<std::vector<std::string>> rows;
    // The four values follow the column titles set in the constructor.
    for (const auto& r : m_rows) rows.push_back({r.name, r.appendTime, r.author, r.comment});
    FillScenarioList(m_list, rows);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Rows() hands out the vector for changing, so it may hold more rows than there are marks;
        // such rows are drawn plain.
        if (i >= m_marked.size() || !m_marked[i]) continue;
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i));
        for (int c = 0; c < 4; ++c) {
            QFont f = item->font(c);
            f.setBold(true);
            item->setFont(c, f);
            item->setForeground(c, QBrush(Qt::blue));
        }
    }
}

void ScenarioHistoryForm::EditComment() {
    const auto row = FirstSelectedRow(m_list);
    if (!row) return;
    // List row i is m_rows[i], because Show fills the list in that order. The row is edited in
    // place, and the list is then refilled, so the selection has to be set again.
    app::EditHistoryComment(m_rows[*row], m_env.prompt);
    Show();
    SelectListRow(m_list, *row);
}

void ScenarioHistoryForm::GenerateMacro() { app::GenerateHistoryMacro(m_rows, m_env.context, m_env.prompt, m_env.files.openText); }

}  // namespace tq::ui
