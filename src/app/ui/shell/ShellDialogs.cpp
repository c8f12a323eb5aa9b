/*
 * Builds the shell's modal dialogs and connects them to the application layer, which holds the
 * rules and the data. The Show functions create the widgets on a dialog that lives on the stack,
 * fill them and block in exec until it closes; widgets given to the dialog die with it. Handlers
 * can therefore capture local variables by reference. Where a form creates something, the
 * application call decides whether the dialog may close. The project and case definition dialogs
 * instead keep a logic object and redraw their lists from it after commands.
 */
#include "app/ui/shell/ShellDialogs.h"

#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/ListSort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseDefinition.h"
#include "app/core/shell/CaseNew.h"
#include "app/core/shell/CreateRT.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellForms.h"
#include "app/core/shell/Tarvolen.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

// A line edit that refuses the single quote with a message.
class NoQuoteEdit : public QLineEdit {
public:
    // The prompt is held by reference and must outlive the edit; the message is the edit's own
    // copy.
    NoQuoteEdit(QWidget* parent, app::Prompt& prompt, std::string message)
        : QLineEdit(parent), m_prompt(prompt), m_message(std::move(message)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Compares the text the key produces and not a key code, so the keyboard layout does not
        // matter.
        if (event->text() == "'") {
            m_prompt.MessageBox(m_message, app::MsgButtons::OK, app::MsgIcon::Information);
            // Returning without the base call keeps the character out of the field. The event
            // stays accepted, so the dialog does not get the key either.
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    app::Prompt& m_prompt;
    std::string m_message;
};

// Connects only the cancel button. The accepted signal is left to the caller, because OK may have
// to refuse and keep the dialog open; without a connection of the caller's own, the OK button does
// nothing.
QDialogButtonBox* OkCancel(QDialog* dialog, const char* ok, const char* cancel, const char* okName = "",
                           const char* cancelName = "") {
    auto* buttons = new QDialogButtonBox(dialog);
    // The role, not the label, decides which signal a button raises, so the labels can be chosen
    // freely.
    buttons->addButton(ok, QDialogButtonBox::AcceptRole)->setObjectName(okName);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName(cancelName);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// Asks for a workspace's name, creator and description and passes them to CreateWorkspace as
// typed; no field is tested here.
void ShowWorkspaceNew(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    QDialog dialog(parent);
    dialog.setObjectName("WorkspaceNew");
    dialog.setWindowTitle("New WorkSpace");
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    // The login name is only a proposal and can be overwritten.
    auto* creator = new QLineEdit(Q(app::LoginUserName()), &dialog);
    auto* description = new QLineEdit(&dialog);
    name->setObjectName("Text1");
    creator->setObjectName("Text3");
    description->setObjectName("Text4");
    form->addRow("Workspace name:", name);
    form->addRow("Workspace creator:", creator);
    form->addRow("Workspace description:", description);
    auto* buttons = OkCancel(&dialog, "OK", "Cancel", "Command1", "Command2");
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Closes only on success. After a refusal the dialog stays open with the entries as they
        // were, ready to be corrected.
        if (app::CreateWorkspace(context, prompt, S(name), S(creator), S(description))) dialog.accept();
    });
    dialog.exec();
}

// Shows the projects that the logic object holds and runs its load, unload and OK commands.
// Loading and OK redraw everything from the logic; unloading only takes rows out of the list. Of
// these handlers only Exit closes the dialog.
void ShowAssignProj(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    // Declared before the dialog, so the logic is still there while the dialog and its handlers
    // are taken down.
    app::AssignProj logic(context, prompt);
    QDialog dialog(parent);
    dialog.setObjectName("frmAssignProj");
    dialog.setWindowTitle(Q(logic.Caption()));
    auto* v = new QVBoxLayout(&dialog);
    auto* label = new QLabel(&dialog);
    label->setObjectName("Label1");
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("ListView1");
    list->setHeaderLabels({"ProjectName", "Author", "ProjectDescription"});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorted; a header click sorts by its column, ascending first and then in turn.
    EnableHeaderSort(list);
    // The quotients are the widths in pixels: 2400 / 15 is 160 and 1200 / 15 is 80.
    list->setColumnWidth(0, 2400 / 15);
    list->setColumnWidth(1, 1200 / 15);
    list->setColumnWidth(2, 2400 / 15);
    auto* row = new QHBoxLayout();
    auto* load = new QPushButton("Load Project", &dialog);
    auto* unload = new QPushButton("Unload Proj", &dialog);
    auto* ok = new QPushButton("Ok", &dialog);
    auto* exit = new QPushButton("Exit", &dialog);
    load->setObjectName("cmdLoad");
    unload->setObjectName("cmdUnloadProj");
    ok->setObjectName("cmdOk");
    exit->setObjectName("cmdCancel");
    for (auto* b : {load, unload, ok, exit}) row->addWidget(b);
    v->addWidget(label);
    v->addWidget(list, 1);
    v->addLayout(row);
    // Rebuilds the list, the label and the state of the unload button from the logic. Clearing
    // deletes the old items, so a selection is lost and item pointers taken before the call are no
    // longer valid.
    auto fill = [&] {
        list->clear();
        // The rows must come from AddSortRow, since plain items would not compare through
        // SortLess. Sorting is already on, so a row moves to its sorted place as it is added.
        for (const auto& r : logic.Rows()) AddSortRow(list, {Q(r.name), Q(r.author), Q(r.description)});
        label->setText(Q(logic.Label()));
        unload->setEnabled(logic.UnloadEnabled());
    };
    // The logic has to read its projects first, as fill only shows what Rows returns.
    logic.FillProjectList();
    fill();
    QObject::connect(load, &QPushButton::clicked, &dialog, [&] { logic.LoadProject(); fill(); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { logic.Ok(); fill(); });
    QObject::connect(unload, &QPushButton::clicked, &dialog, [&] {
        // The list of items is kept next to the names because both are needed: the names for the
        // logic, the items for removing the rows afterwards. Both have the same order, so index k
        // means the same project in each.
        const QList<QTreeWidgetItem*> selected = list->selectedItems();
        std::vector<std::string> names;
        for (QTreeWidgetItem* item : selected) names.push_back(item->text(0).toStdString());
        // The count is read as a number of projects from the front of names. With three selected
        // and a result of 2, the first two rows go and the third stays. UnloadProjects must
        // therefore work through the names in order and stop at the first one it keeps. Deleting
        // an item also takes it out of the tree.
        int removed = 0;
        WithHourglass([&] { removed = logic.UnloadProjects(names); });
        // The rows unloaded leave the list; the label and the button stay.
        for (int k = 0; k < removed && k < selected.size(); ++k) delete selected[k];
    });
    QObject::connect(exit, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.resize(560, 360);
    dialog.exec();
}

// Asks for the project's fields and its workspace and hands them to CreateProject. The directory
// can be typed or picked with the browse button, which writes into the same field.
void ShowProjectNew(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    QDialog dialog(parent);
    dialog.setObjectName("ProjectNew");
    dialog.setWindowTitle("New Project");
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    // HOME may be unset, and a std::string must not be built from a null pointer, so the root
    // directory stands in.
    auto* directory = new QLineEdit(Q(std::string(getenv("HOME") ? getenv("HOME") : "/")), &dialog);
    auto* browse = new QPushButton("Assign a project directory:", &dialog);
    auto* creator = new QLineEdit(Q(app::LoginUserName()), &dialog);
    auto* description = new QLineEdit(&dialog);
    auto* workspace = new QComboBox(&dialog);
    const auto choices = app::WorkspaceChoices(context);
    name->setObjectName("Text1");
    directory->setObjectName("Text2");
    creator->setObjectName("Text3");
    description->setObjectName("Text4");
    workspace->setObjectName("cmbWS");
    // The id travels with the entry as its data; the name is only shown. Two workspaces of the
    // same name therefore still give different ids.
    for (const auto& [id, wsName] : choices) workspace->addItem(Q(wsName), QVariant::fromValue(static_cast<qlonglong>(id)));
    form->addRow("Project name:", name);
    form->addRow(browse);
    form->addRow("Enter a project directory:", directory);
    form->addRow("Project creator:", creator);
    form->addRow("Project description:", description);
    auto* group = new QGroupBox("Assign a Workspace", &dialog);
    (new QVBoxLayout(group))->addWidget(workspace);
    form->addRow(group);
    auto* buttons = OkCancel(&dialog, "OK", "Cancel", "Command1", "Command2");
    form->addRow(buttons);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        // The folder dialog starts from what the field holds now. A cancel leaves the field as it
        // was.
        if (auto folder = prompt.FolderDialog("Assign a project directory:", S(directory))) directory->setText(Q(*folder));
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // An empty box has no current data, and converting that would give 0; the id 1 is passed
        // in that case.
        const long ws = workspace->count() ? static_cast<long>(workspace->currentData().toLongLong()) : 1;
        // As with a new workspace, a false result keeps the dialog and its entries.
        if (app::CreateProject(context, prompt, S(name), S(directory), S(creator), S(description), ws)) dialog.accept();
    });
    // Only the width is chosen here: the height of 0 is raised to the least that the layout needs.
    dialog.resize(480, 0);
    dialog.exec();
}

// Collects the input for a new case, optionally with a reference case and the kinds of files to
// copy from it. The project comes from the caller through projectKey and is not shown in the
// dialog.
void ShowCaseNew(QWidget* parent, app::Tarvolen& window, const std::string& projectKey) {
    // Taken from the window, so the messages of this dialog and those of the case creation go
    // through the same prompt.
    app::Prompt& prompt = window.GetPrompt();
    QDialog dialog(parent);
    dialog.setObjectName("CaseNew");
    dialog.setWindowTitle("Add New Case");
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    auto* author = new QLineEdit(Q(app::LoginUserName()), &dialog);
    // The refusal applies to this field alone; the other fields are plain line edits.
    auto* description = new NoQuoteEdit(&dialog, prompt, "Single quote cannot be used for case description.");
    auto* reference = new QLineEdit(&dialog);
    auto* browse = new QPushButton("Browse", &dialog);
    auto* refRow = new QHBoxLayout();
    refRow->addWidget(reference, 1);
    refRow->addWidget(browse);
    // The three boxes start unchecked, so nothing is asked to be copied unless the user ticks it.
    auto* chkCSV = new QCheckBox("Copy text files (txt, csv, raw, etc.)", &dialog);
    auto* chkInputBin = new QCheckBox("Copy input binary files (GSF, External System, Loss Matrix)", &dialog);
    auto* chkOutputBin = new QCheckBox("Copy hourly output/result binary files", &dialog);
    name->setObjectName("txtCaseName");
    author->setObjectName("txtAuthor");
    description->setObjectName("txtDescription");
    reference->setObjectName("TxtRefCase");
    browse->setObjectName("cmdBrowse");
    chkCSV->setObjectName("chkCSV");
    chkInputBin->setObjectName("chkInputBin");
    chkOutputBin->setObjectName("chkOutputBin");
    form->addRow("Case name:", name);
    form->addRow("Case creator:", author);
    form->addRow("Case description:", description);
    form->addRow("Reference Case Path:", refRow);
    form->addRow(chkCSV);
    form->addRow(chkInputBin);
    form->addRow(chkOutputBin);
    auto* buttons = OkCancel(&dialog, "&OK", "&Cancel", "cmdOK", "cmdCancel");
    form->addRow(buttons);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        // The user picks the case's database file, but the field takes its folder with a slash at
        // the end: choosing "/data/c1/x.mdb" gives "/data/c1/". The filter has the same text for
        // description and pattern, which QtNameFilters turns into "*.mdb (*.mdb)".
        if (auto path = prompt.OpenFileDialog("Open", "*.mdb|*.mdb", window.Context().ProjectLocation,
                                              app::kCaseDBName))
            reference->setText(Q(app::GetParentFolder(*path) + "/"));
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Built anew at each OK, so a second try after a refusal sends the fields as they stand
        // then.
        app::CaseNewInput in;
        in.name = S(name);
        in.creator = S(author);
        in.description = S(description);
        in.referenceFolder = S(reference);
        in.copyText = chkCSV->isChecked();
        in.copyInputBinaries = chkInputBin->isChecked();
        in.copyOutputBinaries = chkOutputBin->isChecked();
        in.projectKey = projectKey;
        // The dialog stays shown (and modal) while CreateCase asks or refuses;
        // it closes once the case is registered, before the case is opened.
        app::CreateCase(window, in, [&dialog] { dialog.accept(); });
    });
    dialog.resize(520, 0);
    dialog.exec();
}

// Offers the day-ahead cases and a real-time name and starts the creation. The lists and the
// proposed selections come from the logic, which must be initialised before they are read.
void ShowCreateRT(QWidget* parent, app::Tarvolen& window) {
    app::CreateRTDialog logic(window);
    // A failed Init ends the function before any window is made.
    if (!logic.Init()) return;
    QDialog dialog(parent);
    dialog.setObjectName("CreateRTDialog");
    dialog.setWindowTitle("Create real-time case:");
    auto* form = new QFormLayout(&dialog);
    auto* dayAhead = new QComboBox(&dialog);
    auto* realTime = new QComboBox(&dialog);
    dayAhead->setObjectName("DayAheadCombo");
    realTime->setObjectName("RealTimeCombo");
    // Editable, so that the name of a real-time case not in the list can be typed; the day-ahead
    // case has to be an existing entry.
    realTime->setEditable(true);
    for (const auto& c : logic.DayAheadCases()) dayAhead->addItem(Q(c));
    for (const auto& c : logic.RealTimeCases()) realTime->addItem(Q(c));
    // The selections are set after the entries, since an index means nothing to an empty box. An
    // index of -1 leaves a box without a choice.
    dayAhead->setCurrentIndex(logic.DayAheadSelection());
    realTime->setCurrentIndex(logic.RealTimeSelection());
    form->addRow("Day-Ahead Case Name:", dayAhead);
    form->addRow("Real-Time Case Name:", realTime);
    auto* buttons = OkCancel(&dialog, "Create RT Case", "Cancel", "CreateCommand", "CancelButton");
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The dialog goes before the tests: every stop leaves it closed.
        dialog.hide();
        // The hidden dialog still holds its widgets, so both texts can be read here. Because it is
        // no longer the active modal widget, QtPrompt does not use it as the owner of a message
        // shown during the creation.
        logic.Create(dayAhead->currentText().toStdString(), realTime->currentText().toStdString());
        dialog.accept();
    });
    // Centred on the screen.
    dialog.adjustSize();
    // With a parent, the dialog goes to the screen the parent is on, which matters with several
    // monitors.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // move sets the top left corner, so half the dialog's size is taken off the screen's centre.
    // On a free area of 1920 by 1080 a dialog of 400 by 200 goes to 959 - 199 = 760 and 539 - 99 =
    // 440. The size must be settled before this, hence adjustSize first.
    if (screen) dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
}

// Edits the reference case and the scenarios of a case through the form logic. The commands change
// the logic, and show then copies its state into the widgets, so the widgets hold nothing that
// must be saved from them.
void ShowCaseDefinition(QWidget* parent, app::Tarvolen& window) {
    app::CaseDefinitionForm logic(window);
    app::Prompt& prompt = window.GetPrompt();
    try {
        // Loading comes before the dialog is built: if it throws, the user gets the message and no
        // half-filled window.
        logic.Load();
    } catch (const std::exception& e) {
        prompt.MessageBox(app::ErrorDescription(e));
        return;
    }
    QDialog dialog(parent);
    dialog.setObjectName("frmCaseDefinition");
    dialog.setWindowTitle("Case Definition");
    auto* grid = new QGridLayout(&dialog);
    auto* refList = new QTreeWidget(&dialog);
    refList->setHeaderLabels({"Case", "Project", "Path"});
    refList->setRootIsDecorated(false);
    refList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    refList->setColumnWidth(0, 3000 / 15);
    refList->setColumnWidth(1, 2000 / 15);
    refList->setColumnWidth(2, 4000 / 15);
    auto* scenarioList = new QTreeWidget(&dialog);
    scenarioList->setHeaderLabels({"Name"});
    scenarioList->setRootIsDecorated(false);
    // Integer division drops the rest: 8200 / 15 gives a width of 546.
    scenarioList->setColumnWidth(0, 8200 / 15);
    auto* status = new QLabel(&dialog);
    auto* editRef = new QPushButton("Edit", &dialog);
    auto* deleteAll = new QPushButton("Delete All", &dialog);
    auto* editScenario = new QPushButton("Edit", &dialog);
    auto* import = new QPushButton("Import", &dialog);
    auto* exportButton = new QPushButton("Export", &dialog);
    auto* info = new QPushButton("?", &dialog);
    auto* create = new QPushButton("Create", &dialog);
    auto* close = new QPushButton("Close", &dialog);
    grid->addWidget(new QLabel("Reference Case: ", &dialog), 0, 0);
    grid->addWidget(editRef, 0, 1);
    grid->addWidget(deleteAll, 0, 2);
    grid->addWidget(refList, 1, 0, 1, 4);
    grid->addWidget(new QLabel("Scenarios: ", &dialog), 2, 0);
    grid->addWidget(editScenario, 2, 1);
    grid->addWidget(scenarioList, 3, 0, 1, 4);
    grid->addWidget(status, 4, 0, 1, 4);
    auto* row = new QHBoxLayout();
    refList->setObjectName("ListView1");
    scenarioList->setObjectName("ListView2");
    status->setObjectName("lblStatus");
    editRef->setObjectName("cmdEditRefCase");
    deleteAll->setObjectName("cmdDeleteAllRefCase");
    editScenario->setObjectName("cmdEditScenario");
    info->setObjectName("cmdInfo");
    for (auto* b : {import, exportButton, info, create, close}) row->addWidget(b);
    grid->addLayout(row, 5, 0, 1, 4);
    // Copies the whole state of the logic into the widgets. It runs once before the dialog opens
    // and again after the guarded commands, so it clears both lists first to keep rows from piling
    // up.
    auto show = [&] {
        refList->clear();
        // An empty path means there is no reference case and the list stays empty; otherwise it
        // has one row.
        if (!logic.ReferencePath().empty())
            new QTreeWidgetItem(refList, {Q(logic.ReferenceCase()), Q(logic.ReferenceProject()), Q(logic.ReferencePath())});
        scenarioList->clear();
        for (const auto& s : logic.Scenarios()) new QTreeWidgetItem(scenarioList, {Q(s)});
        status->setText(Q(logic.StatusText()));
        // The logic decides when the dialog may be closed with its button.
        close->setEnabled(logic.CloseEnabled());
    };
    show();
    // "Create" says what it is doing while it works.
    logic.statusChanged = [&] {
        status->setText(Q(logic.StatusText()));
        close->setEnabled(logic.CloseEnabled());
        // The command runs inside a click handler, so the event loop cannot paint until it
        // returns. repaint draws at once, where the update requested by setText would wait for the
        // end.
        status->repaint();
        close->repaint();
    };
    // Each command reports an error's description; the reference's "Edit" in
    // an error box.
    auto guarded = [&](auto&& action, app::MsgIcon icon = app::MsgIcon::None) {
        // action and icon are parameters of guarded and are gone when it returns, so the handler
        // keeps copies. The rest is captured by reference and lives until ShowCaseDefinition ends.
        return [&, action, icon] {
            try {
                action();
            } catch (const std::exception& e) {
                prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, icon);
            }
            // Runs after a failure too, so the lists show whatever part of the command took
            // effect.
            show();
        };
    };
    QObject::connect(editRef, &QPushButton::clicked, &dialog,
                     guarded([&] { logic.EditReference(); }, app::MsgIcon::Critical));
    QObject::connect(deleteAll, &QPushButton::clicked, &dialog, guarded([&] { logic.DeleteAllReference(); }));
    QObject::connect(editScenario, &QPushButton::clicked, &dialog, guarded([&] { logic.EditScenarios(); }));
    QObject::connect(import, &QPushButton::clicked, &dialog, guarded([&] { logic.Import(); }));
    QObject::connect(exportButton, &QPushButton::clicked, &dialog, guarded([&] { logic.Export(); }));
    // Only shows a fixed text and changes nothing in the logic, so it needs neither the guard nor
    // a redraw.
    QObject::connect(info, &QPushButton::clicked, &dialog, [&] {
        prompt.MessageBox(app::CaseDefinitionForm::InfoText(), app::MsgButtons::OK, app::MsgIcon::Information);
    });
    QObject::connect(create, &QPushButton::clicked, &dialog, guarded([&] { logic.Create(); }));
    // Closing needs no saving step here, as the commands have already acted on the logic.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(760, 460);
    dialog.exec();
}

// Shows the product name, the release of the user interface and the version of the engine. The
// engine's version is looked up from the programs folder each time the dialog opens.
void ShowAbout(QWidget* parent, app::AppContext& context) {
    QDialog dialog(parent);
    dialog.setObjectName("AboutTQ");
    dialog.setWindowTitle("About Tarvolen");
    auto* v = new QVBoxLayout(&dialog);
    auto* product = new QLabel("Tarvolen", &dialog);
    // font returns a copy, so the changed font has to be set again below to have an effect.
    // Starting from the label's own font keeps its family, and the size grows by 8 points from
    // whatever the desktop uses.
    QFont f = product->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    product->setFont(f);
    v->addWidget(product);
    v->addWidget(new QLabel("Production-cost and market simulation of power systems on a DC network.", &dialog));
    auto* version = new QLabel(Q("GUI " + app::ReleaseText()), &dialog);
    version->setObjectName("lblVer");
    v->addWidget(version);
    auto* engine = new QLabel(Q(app::EngineVersionLabel(app::EngineVersion(context.folders.programs))), &dialog);
    engine->setObjectName("lbEngine");
    v->addWidget(engine);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("Command1");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignRight);
    dialog.exec();
}

}  // namespace tq::ui
