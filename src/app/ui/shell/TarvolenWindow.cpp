/*
 * Builds the main window and acts as the view of app::Tarvolen, which holds the tree, panel,
 * revision and menu state. User actions go from widget signals into m_logic; the Refresh methods
 * then copy the logic's state back into the widgets. Tree items carry the addresses of model
 * nodes, so a rebuild replaces both the items and the m_items map, and m_rebuilding keeps the
 * handlers quiet meanwhile. The constructor creates the logic first, then the widgets, menus and
 * form openers; LoadWindow starts the logic afterwards. m_runningOffGuiThread blocks commands and
 * closing while work runs on another thread.
 */
#include "app/ui/shell/TarvolenWindow.h"

#include "app/ui/shell/GuiThreadPrompt.h"

#include <exception>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/MenuTable.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/RevisionHistory.h"
#include "app/core/shell/Tarvolen.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/shell/ModalSign.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

using PanelField = std::string app::InfoPanel::*;

// The panel's text fields by name.
PanelField FieldOf(const std::string& name) {
    // Built once, at the first call. The keys are also the object names of the edit boxes, so a
    // box added in BuildInfoPanel needs an entry here.
    static const std::map<std::string, PanelField> fields = {
        {"txtWorkspaceName", &app::InfoPanel::txtWorkspaceName},
        {"txtWorkspaceAuthor", &app::InfoPanel::txtWorkspaceAuthor},
        {"txtWorkspaceDate", &app::InfoPanel::txtWorkspaceDate},
        {"txtWorkspaceDescription", &app::InfoPanel::txtWorkspaceDescription},
        {"txtProjectName", &app::InfoPanel::txtProjectName},
        {"txtProjectAuthor", &app::InfoPanel::txtProjectAuthor},
        {"txtProjectLocation", &app::InfoPanel::txtProjectLocation},
        {"txtProjectDate", &app::InfoPanel::txtProjectDate},
        {"txtProjectDescripation", &app::InfoPanel::txtProjectDescripation},
        {"txtCaseName", &app::InfoPanel::txtCaseName},
        {"txtCaseAuthor", &app::InfoPanel::txtCaseAuthor},
        {"txtCaseCreation", &app::InfoPanel::txtCaseCreation},
        {"txtLastSimulation", &app::InfoPanel::txtLastSimulation},
    };
    // An unknown name throws std::out_of_range instead of adding an entry.
    return fields.at(name);
}

}  // namespace

TarvolenWindow::TarvolenWindow(app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers)
    : m_context(context), m_prompt(prompt), m_openers(openers) {
    // Comes before the widgets because the signal handlers and RegisterForms below go through
    // m_logic. The logic gets this window as its view, so calls run in both directions.
    m_logic = std::make_unique<app::Tarvolen>(context, prompt, *this, openers);
    m_logic->SetWindowShownWatch([this](std::function<void()> shown) { WhenAWindowShows(std::move(shown)); });
    // This pointer shape applies to the main window alone, whereas SetBusy overrides the cursor
    // for the whole application.
    m_logic->SetMainWindowPointer([this](bool busy) {
        if (busy) setCursor(Qt::WaitCursor);
        else unsetCursor();
    });
    ModalClickSign::Install();
    setObjectName("Tarvolen");
    setWindowTitle("ZUQ Tarvolen");
    resize(1000, 680);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    // Needs the layout already set on central, because it adds the bar through parent->layout().
    // Called before the splitter is added, it puts the bar on top.
    BuildShortcutBar(central);
    auto* split = new QSplitter(Qt::Horizontal, central);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName("TreeView1");
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setMinimumWidth(240);
    auto* right = new QWidget(split);
    right->setObjectName("picContainer_0");
    BuildInfoPanel(right);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 700});
    outer->addWidget(split, 1);
    setCentralWidget(central);

    // The third panel is wider and takes the spare room through its stretch of 1. The panels stay
    // hidden until SetStatusPanel shows them.
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setMinimumWidth(i == 2 ? 300 : 150);
        m_status[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(m_status[i], i == 2 ? 1 : 0);
        m_status[i]->hide();
    }
    statusBar()->setObjectName("StatusBar1");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar2");
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
    BuildMenus();
    RegisterForms();

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // RebuildTree changes items while this flag is set, and the signals that causes must not
        // reach the logic as user actions.
        if (m_rebuilding) return;
        // The item stores the node's address as an integer, put there by RebuildTree. It is valid
        // as long as the model keeps that node.
        auto* node = reinterpret_cast<app::TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
        m_logic->NodeClick(node);
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (m_rebuilding) return;
        auto* node = reinterpret_cast<app::TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
        // Every kind runs its selection sequence; the tree is rebuilt, so
        // items held across an expansion are looked up again.
        m_logic->NodeExpand(node);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (m_rebuilding) return;
        // Collapsing just records the state in the model, so the next RebuildTree leaves the node
        // closed. No command runs and no rebuild is needed.
        reinterpret_cast<app::TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>())->expanded = false;
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) { TreeContextMenu(p); });
}

TarvolenWindow::~TarvolenWindow() {
    while (m_busyDepth > 0) SetBusy(false);
}

// Kept apart from the constructor, so the logic loads when the widgets, menus and form openers it
// may call on are in place.
void TarvolenWindow::LoadWindow() { m_logic->Load(); }

void TarvolenWindow::BuildMenus() {
    // Keyed by menu and submenu together, for example "A/B", so equal submenu captions under two
    // menus stay two submenus.
    std::map<std::string, QMenu*> submenus;
    for (const std::string& top : app::TopMenus()) {
        m_menus[top] = menuBar()->addMenu(Q(top));
        m_menus[top]->setObjectName(Q(app::MenuObjectName(top)));
    }
    for (const app::MenuEntry& e : app::MenuEntries()) {
        // Throws if an entry names a menu that TopMenus does not list, so a new top menu must be
        // added there too.
        QMenu* menu = m_menus.at(e.menu);
        if (!e.submenu.empty()) {
            const std::string key = e.menu + "/" + e.submenu;
            if (!submenus.count(key)) {
                submenus[key] = menu->addMenu(Q(e.submenu));
                submenus[key]->setObjectName(Q(app::MenuObjectName(e.submenu)));
            }
            menu = submenus[key];
            // Remembers the submenu holding this item, because ShowMenuStates switches it with its
            // own flag, caseMenuEnabled, and not through the maps.
            if (e.id == "mnuCaseNewItem") m_caseMenu = menu;
        }
        // Added to the submenu when the entry has one, since menu was redirected above.
        if (e.separatorBefore) menu->addSeparator();
        QAction* action = menu->addAction(Q(e.caption));
        action->setObjectName(Q(e.id));
        // Qt flips the tick before it emits triggered; ShowMenuStates later sets it again from
        // accessExclusively, so the logic's state decides.
        if (e.id == "mnuCaseOpenExclusively") action->setCheckable(true);
        // The handler outlives this loop, so it captures its own copy of the id.
        const std::string id = e.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_runningOffGuiThread) return;  // the run ends first
            m_logic->RunCommand(id);
        });
        m_actions[id] = action;
    }
}

// Creates the category boxes and the row of buttons with fixed indexes; captions, visibility and
// enabling of the buttons come later from ShowMenuStates. The parent must already have a
// QVBoxLayout.
void TarvolenWindow::BuildShortcutBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto& captions = app::ShortcutCategoryCaptions();
    for (int i = 0; i < app::kShortcutCategories; ++i) {
        m_categories[i] = new QCheckBox(captions[static_cast<std::size_t>(i)], bar);
        m_categories[i]->setObjectName(QString("chkShortcutMain_%1").arg(i));
        // Listens to clicked, which setChecked does not emit, so ShowMenuStates can set the ticks
        // without starting CategoryClick. When the user clears a box, Qt has already removed the
        // tick, and ShowMenuStates puts it back from the state.
        connect(m_categories[i], &QCheckBox::clicked, this, [this, i](bool checked) {
            if (checked) m_logic->CategoryClick(i);
            else ShowMenuStates();  // unchecking does nothing
        });
        row->addWidget(m_categories[i]);
    }
    row->addSpacing(12);
    for (int i = 0; i < app::kShortcutButtons; ++i) {
        m_buttons[i] = new QPushButton(bar);
        m_buttons[i]->setObjectName(QString("cmdShortcutSub_%1").arg(i));
        m_buttons[i]->setMinimumWidth(56);
        m_buttons[i]->hide();
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { m_logic->ShortcutClick(i); });
        row->addWidget(m_buttons[i]);
    }
    row->addStretch(1);
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(bar);
}

// Adds four pages in an order ShowPanel relies on: 0 the title page, 1 workspace, 2 project, 3
// case. A page inserted between them would shift those indexes.
void TarvolenWindow::BuildInfoPanel(QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    m_pages = new QStackedWidget(parent);
    layout->addWidget(m_pages, 1);

    auto* rootPage = new QWidget(m_pages);
    auto* rootLayout = new QVBoxLayout(rootPage);
    auto* title = new QLabel("Tarvolen", rootPage);
    title->setObjectName("lblTarvolen");
    QFont big("Times New Roman", 62);
    big.setItalic(true);
    title->setFont(big);
    title->setStyleSheet("color: blue");
    auto* zuq = new QLabel("ZUQ", rootPage);
    zuq->setObjectName("lblZUQ");
    rootLayout->addStretch(1);
    rootLayout->addWidget(title);
    rootLayout->addWidget(zuq);
    rootLayout->addStretch(2);
    m_pages->addWidget(rootPage);
    // The version label belongs to the window, not to a page: it shows with every node kind.
    m_version = new QLabel(parent);
    m_version->setObjectName("lblVersion");
    layout->addWidget(m_version);

    struct Field { const char* name; const char* label; bool editable; const char* labelName; };
    // Makes one page of labelled boxes and connects each box to the panel field of the same name.
    // With withGrid set, it also creates the revision grid; m_grid holds a single table, so one
    // page asks for it.
    auto addPage = [&](std::initializer_list<Field> fields, bool withGrid) {
        auto* page = new QWidget(m_pages);
        auto* v = new QVBoxLayout(page);
        auto* form = new QFormLayout();
        for (const Field& f : fields) {
            auto* box = new QLineEdit(page);
            box->setObjectName(f.name);
            box->setReadOnly(!f.editable);
            QFont boxFont = box->font();
            boxFont.setPointSize(9);
            box->setFont(boxFont);
            // The date of a project is shown, never typed.
            if (std::string(f.name) == "txtProjectDate") box->setEnabled(false);
            // Copied for the handler below, because the list of fields is gone once addPage
            // returns.
            const std::string name = f.name;
            // textEdited fires for typing but not for setText, so ShowPanel can fill the boxes
            // without writing back into the panel.
            connect(box, &QLineEdit::textEdited, this,
                    [this, name](const QString& t) { m_logic->Panel().*FieldOf(name) = t.toStdString(); });
            if (name == "txtProjectName" || name == "txtCaseName")
                connect(box, &QLineEdit::editingFinished, this, [this, box] {
                    // editingFinished comes on Enter and again when focus leaves. setText clears
                    // the modified mark, so text filled in by the program, or a box merely
                    // visited, stops here.
                    if (!box->isModified()) return;
                    // Cleared before the call: if the logic moves the focus, for instance by
                    // opening a dialog, a second editingFinished finds nothing modified.
                    box->setModified(false);
                    m_logic->NameBoxLostFocus();
                });
            m_boxes[name] = box;
            auto* label = new QLabel(f.label, page);
            // These names repeat across the pages, for example lblName on three of them, so a
            // search by name must start from the page.
            label->setObjectName(f.labelName);
            QFont labelFont = label->font();
            labelFont.setPointSize(10);
            label->setFont(labelFont);
            form->addRow(label, box);
        }
        v->addLayout(form);
        if (withGrid) {
            m_grid = new QTableWidget(page);
            m_grid->setObjectName("bncDataGrid");
            // Must agree with the seven columns that ShowGrid fills and with the headers from
            // RevisionHistory::Columns.
            m_grid->setColumnCount(7);
            QStringList headers;
            for (const auto& c : app::RevisionHistory::Columns()) headers << Q(c);
            m_grid->setHorizontalHeaderLabels(headers);
            // Column 0 is hidden but still filled, so the column numbers passed to the logic match
            // those of RevisionHistory::Cell.
            m_grid->setColumnHidden(0, true);
            // Integer division: the four widths come out as 66, 66, 80 and 173 pixels.
            m_grid->setColumnWidth(1, 1000 / 15);
            m_grid->setColumnWidth(2, 1000 / 15);
            m_grid->setColumnWidth(3, 1200 / 15);
            m_grid->setColumnWidth(4, 2600 / 15);
            m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
            m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
            m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
            // Lets eventFilter see the grid's key presses before the table handles them.
            m_grid->installEventFilter(this);
            connect(m_grid, &QTableWidget::cellDoubleClicked, this,
                    [this](int row, int column) { m_logic->RevisionDoubleClick(static_cast<std::size_t>(row), column); });
            connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                    [this](int column) { m_logic->RevisionHeaderClick(column); });
            connect(m_grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) { GridContextMenu(p); });
            v->addWidget(m_grid, 1);
        } else {
            v->addStretch(1);
        }
        m_pages->addWidget(page);
    };
    addPage({{"txtWorkspaceName", "Workspace Name:", true, "lblName"},
             {"txtWorkspaceAuthor", "Workspace Creator:", false, "lblCreator"},
             {"txtWorkspaceDate", "Date Created:", false, "lblDateCreated"},
             {"txtWorkspaceDescription", "Description:", true, "lblDescription"}},
            false);
    addPage({{"txtProjectName", "Project Name:", true, "lblName"},
             {"txtProjectAuthor", "Project Creator:", false, "lblCreator"},
             {"txtProjectDate", "Date Created:", false, "lblDateCreated"},
             {"txtProjectLocation", "Project Location:", false, "lblSimOrLocation"},
             {"txtProjectDescripation", "Description:", true, "lblDescription"}},
            false);
    addPage({{"txtCaseName", "Case Name:", true, "lblName"},
             {"txtCaseAuthor", "Case Creator:", false, "lblCreator"},
             {"txtCaseCreation", "Date Created:", false, "lblDateCreated"},
             {"txtLastSimulation", "Last Simulation:", false, "lblSimOrLocation"}},
            true);
}

// Ties form names to the dialogs, so the logic can open them by name without knowing the widgets.
// The handlers hold this window and its logic by address and are valid as long as the window
// lives.
void TarvolenWindow::RegisterForms() {
    app::Tarvolen& logic = *m_logic;
    m_openers.Register("WorkspaceNew", [this](const app::FormRequest&) { ShowWorkspaceNew(this, m_context, m_prompt); });
    m_openers.Register("frmAssignProj", [this](const app::FormRequest&) { ShowAssignProj(this, m_context, m_prompt); });
    m_openers.Register("ProjectNew", [this](const app::FormRequest&) { ShowProjectNew(this, m_context, m_prompt); });
    // The request's "key" member is passed on as the project key for the new case.
    m_openers.Register("CaseNew", [this, &logic](const app::FormRequest& r) { ShowCaseNew(this, logic, r.Member("key")); });
    m_openers.Register("CreateRTDialog", [this, &logic](const app::FormRequest&) { ShowCreateRT(this, logic); });
    m_openers.Register("frmCaseDefinition", [this, &logic](const app::FormRequest&) { ShowCaseDefinition(this, logic); });
    m_openers.Register("AboutTQ", [this](const app::FormRequest&) { ShowAbout(this, m_context); });
}

// Gives null for a node without an item. The pointer is good until the next RebuildTree, which
// deletes the items.
QTreeWidgetItem* TarvolenWindow::ItemOf(const app::TreeNode* node) const {
    auto it = m_items.find(node);
    return it == m_items.end() ? nullptr : it->second;
}

QAction* TarvolenWindow::Action(const std::string& id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Panels count from 1: panel 3 is m_status[2]. The caller must pass 1 to 3, as there is no range
// check here.
QLabel* TarvolenWindow::StatusLabel(int panel) const { return m_status[panel - 1]; }
QPushButton* TarvolenWindow::ShortcutButton(int i) const { return m_buttons[i]; }
QCheckBox* TarvolenWindow::ShortcutCategory(int i) const { return m_categories[i]; }

void TarvolenWindow::SetStatusPanel(int panel, const std::string& text, bool visible) {
    // Other panel numbers are ignored, which keeps the index below within the three labels.
    if (panel < 1 || panel > 3) return;
    m_status[panel - 1]->setText(Q(text));
    m_status[panel - 1]->setVisible(visible);
}

void TarvolenWindow::SetProgress(int percent, bool visible) {
    m_progress->setValue(percent);
    m_progress->setVisible(visible);
}

// Override cursors form a stack in Qt, so m_busyDepth counts those pushed here. A single false
// pops them all: after two calls with true, one false brings the depth from 2 to 0. A false
// without a true does nothing.
void TarvolenWindow::SetBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busyDepth;
    } else {
        while (m_busyDepth > 0) {
            QApplication::restoreOverrideCursor();
            --m_busyDepth;
        }
    }
}

// The logic is told first, because ShowMenuStates at the end draws from the logic's menu state.
void TarvolenWindow::SetRunBusy(bool busy) {
    m_logic->SetRunBusy(busy);
    menuBar()->setEnabled(!busy);
    m_tree->setEnabled(!busy);
    ShowMenuStates();
}

// Copies the whole state of the logic into the widgets. The tree is built anew, so QTreeWidgetItem
// pointers taken before this call are no longer valid.
void TarvolenWindow::Refresh() {
    RebuildTree();
    ShowPanel();
    ShowGrid();
    ShowMenuStates();
}

void TarvolenWindow::Quit(int exitCode) {
    // closeEvent reads this flag, so a close event that still arrives skips Unload.
    m_unloaded = true;  // Exit ends the program without the window's unload
    QApplication::exit(exitCode);
}

// Waits while the window keeps painting and reacting. The loop is needed because processEvents
// returns as soon as the queue is empty. Handlers can run during the wait, so callers must expect
// the state to change.
void TarvolenWindow::Pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, ms);
}

// Runs work through RunOnWorkerThread with the menu bar and central widget disabled, and returns
// true after it ends. It returns false without running work if another run is under way, so
// callers must check the result.
bool TarvolenWindow::RunOffGuiThread(const std::function<void()>& work) {
    if (m_runningOffGuiThread) return false;
    m_runningOffGuiThread = true;
    // Turning the parents off keeps each command's own state for the end.
    menuBar()->setEnabled(false);
    centralWidget()->setEnabled(false);
    // Holds an exception until the widgets are enabled and the flag is cleared; otherwise a failed
    // run would leave the window locked.
    std::exception_ptr failure;
    try {
        RunOnWorkerThread(work);
    } catch (...) {
        failure = std::current_exception();
    }
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    m_runningOffGuiThread = false;
    if (failure) std::rethrow_exception(failure);
    return true;
}

// Deletes the tree items and creates them again from the model, then restores expansion and
// selection from it.
void TarvolenWindow::RebuildTree() {
    m_rebuilding = true;
    m_tree->clear();
    // clear above has deleted the items, so the pointers in this map must go as well.
    m_items.clear();
    const app::ShellTree& model = m_logic->Tree();
    // A std::function, because the lambda calls itself for the children; a null parent makes a
    // top-level item.
    std::function<void(app::TreeNode*, QTreeWidgetItem*)> add = [&](app::TreeNode* node, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, Q(node->text));
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
        static const QStyle::StandardPixmap icons[5] = {QStyle::SP_FileIcon, QStyle::SP_ComputerIcon,
                                                        QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon,
                                                        QStyle::SP_FileDialogDetailedView};
        // Images 1 to 4 pick the icon at that index, for example 3 gives SP_DirIcon. Other values
        // leave the item without an icon, so entry 0 is just a filler.
        if (node->image >= 1 && node->image <= 4) item->setIcon(0, style()->standardIcon(icons[node->image]));
        m_items[node] = item;
        for (const auto& child : node->children) add(child.get(), item);
    };
    if (model.Root()) add(model.Root(), nullptr);
    // Done once the items are in the tree. setExpanded emits itemExpanded, which would run
    // NodeExpand if m_rebuilding were not set.
    for (const auto& [node, item] : m_items) item->setExpanded(node->expanded);
    if (QTreeWidgetItem* selected = ItemOf(model.Selected())) m_tree->setCurrentItem(selected);
    m_rebuilding = false;
}

void TarvolenWindow::ShowPanel() {
    const app::InfoPanel& panel = m_logic->Panel();
    // Follows the page order of BuildInfoPanel; a kind that is none of the three shows the title
    // page.
    const int page = panel.kind == "Workspace" ? 1 : panel.kind == "Project" ? 2 : panel.kind == "Case" ? 3 : 0;
    m_pages->setCurrentIndex(page);
    m_version->setText(Q(m_logic->VersionText()));
    // Fills the boxes of every page, not just the visible one, so hidden pages hold no old text.
    for (auto& [name, box] : m_boxes) {
        const QString text = Q(panel.*FieldOf(name));
        // Setting equal text would still move the cursor and clear the modified mark, which the
        // editingFinished handler needs to notice a typed name.
        if (box->text() != text) box->setText(text);
    }
}

void TarvolenWindow::ShowGrid() {
    app::RevisionHistory& history = m_logic->History();
    // setRowCount drops surplus rows, and setItem replaces and deletes the old cell item, so
    // repeated calls do not pile up items.
    const int rows = static_cast<int>(history.RowCount());
    m_grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 7; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(Q(history.Cell(static_cast<std::size_t>(r), c))));
}

// Copies the logic's menu state into menus, actions, categories and buttons. A menu or item
// missing from the state's maps counts as enabled, so the maps need to list just the exceptions.
void TarvolenWindow::ShowMenuStates() {
    const app::MenuState& state = m_logic->Menus();
    // While the engine runs every menu, category and button stays off.
    const bool idle = !state.runBusy;
    for (const auto& [caption, menu] : m_menus) {
        auto it = state.menuEnabled.find(caption);
        menu->menuAction()->setEnabled(idle && (it == state.menuEnabled.end() || it->second));
    }
    for (const auto& [id, action] : m_actions) {
        auto it = state.itemEnabled.find(id);
        action->setEnabled(idle && (it == state.itemEnabled.end() || it->second));
    }
    // Comes after the loops, as this submenu is in neither map and depends on its own flag.
    if (m_caseMenu) m_caseMenu->menuAction()->setEnabled(idle && state.caseMenuEnabled);
    if (QAction* a = Action("mnuCaseOpenExclusively")) a->setChecked(state.accessExclusively);
    for (int i = 0; i < app::kShortcutCategories; ++i) {
        m_categories[i]->setChecked(state.checkedCategory == i);
        m_categories[i]->setEnabled(state.CategoryShownEnabled(i));
    }
    for (int i = 0; i < app::kShortcutButtons; ++i) {
        const app::ShortcutButton& b = state.buttons[static_cast<std::size_t>(i)];
        m_buttons[i]->setText(Q(b.caption));
        m_buttons[i]->setToolTip(Q(b.toolTip));
        // An empty caption means the slot is unused, so its button disappears from the bar.
        m_buttons[i]->setVisible(!b.caption.empty());
        m_buttons[i]->setEnabled(state.ButtonShownEnabled(i));
    }
}

// Asks the logic which pop-up fits the clicked node, builds it, and runs the chosen item through
// the same RunCommand as the menu bar.
void TarvolenWindow::TreeContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    // A click on empty space gives a null node, which is passed on to RightClick as it is.
    app::TreeNode* node = item ? reinterpret_cast<app::TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
    // Called before the menu is filled, so the enabled and checked states copied below are those
    // that hold after the logic has handled the click. Neither item nor node is used after this
    // call.
    const std::string kind = m_logic->RightClick(node);
    QMenu menu(this);
    menu.setObjectName(Q(app::PopupMenuName(kind)));
    // The workspace pop-up's own items by their names; the others are the
    // menu bar's items, enabled and checked as there.
    static const std::map<std::string, QString> popupNames = {{"pop.ws.edit", "mnuLoadProj"},
                                                              {"pop.ws.unload", "mnuDeleteWS"}};
    for (const app::PopupItem& p : app::PopupMenuItems(kind)) {
        QAction* a = menu.addAction(Q(p.caption));
        a->setData(Q(p.id));
        if (auto name = popupNames.find(p.id); name != popupNames.end()) a->setObjectName(name->second);
        // Finds the menu bar action with the same id; an item without one keeps its default,
        // enabled state.
        if (QAction* main = Action(p.id)) {
            a->setObjectName(main->objectName());
            a->setEnabled(main->isEnabled());
            a->setCheckable(main->isCheckable());
            a->setChecked(main->isChecked());
        }
    }
    if (menu.isEmpty()) return;
    // exec blocks until the menu closes and gives null when it is dismissed. The position is
    // relative to the viewport, so it is mapped from there.
    if (QAction* chosen = menu.exec(m_tree->viewport()->mapToGlobal(pos)))
        m_logic->RunCommand(chosen->data().toString().toStdString());
}

void TarvolenWindow::GridContextMenu(const QPoint& pos) {
    QMenu menu(this);
    menu.setObjectName(Q(app::PopupMenuName("Info")));
    QAction* add = menu.addAction("Add Record");
    QAction* del = menu.addAction("Delete Record");
    // A dismissed menu gives null, which equals neither action, so nothing happens.
    QAction* chosen = menu.exec(m_grid->viewport()->mapToGlobal(pos));
    if (chosen == add) {
        m_logic->RevisionAddRecord();
    } else if (chosen == del) {
        // Collects the row numbers before calling the logic, which may change the grid. With no
        // row selected, the list is passed on empty.
        std::vector<std::size_t> rows;
        for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
            rows.push_back(static_cast<std::size_t>(index.row()));
        m_logic->RevisionDeleteRecords(rows);
    }
}

// Keeps one callback for the next window to show; an empty function cancels the watch. The
// application filter is installed when the watch goes from empty to set and removed on the way
// back, so replacing one callback by another leaves it in place.
void TarvolenWindow::WhenAWindowShows(std::function<void()> shown) {
    if (!m_whenShown && shown) qApp->installEventFilter(this);
    if (m_whenShown && !shown) qApp->removeEventFilter(this);
    m_whenShown = std::move(shown);
}

bool TarvolenWindow::eventFilter(QObject* watched, QEvent* event) {
    // Reacts to other widgets than the main window, and below just to real windows: a tooltip or
    // pop-up menu leaves the watch armed.
    if (m_whenShown && event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !(widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)) {
            std::function<void()> shown;
            // Emptied and unhooked before the call, so the callback runs once and may itself set a
            // new watch.
            shown.swap(m_whenShown);
            qApp->removeEventFilter(this);
            shown();
        }
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows an apostrophe that AcceptKey refuses; other keys go on to the
        // table.
        if (key->text() == "'" && !app::RevisionHistory::AcceptKey('\'', m_prompt)) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TarvolenWindow::closeEvent(QCloseEvent* event) {
    if (m_runningOffGuiThread) {  // the run ends first
        // Without ignoring the event, the window would close under the running work.
        event->ignore();
        return;
    }
    if (!m_unloaded) {
        // Set before Unload, so another close event arriving meanwhile does not unload twice; it
        // is simply accepted.
        m_unloaded = true;
        m_logic->Unload();
        Refresh();
    }
    event->accept();
}

}  // namespace tq::ui
