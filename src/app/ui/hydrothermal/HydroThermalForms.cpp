/*
 * Builds the Qt dialogs for hydro-thermal coordination and registers them, each under its form
 * name, so that a request for a name creates the dialog, runs it modally and destroys it. The menu
 * dialog opens the others through the same registry, by name. In each editing dialog the data sits
 * in shared objects held by the signal handlers: a handler passes the entered texts to them and
 * then refills the list or grid from them. The two relation editors write their case file in the
 * close check, the stage dialog on its Close button, and the plant dialog stores through its
 * editor. The context, prompt and registry are held by reference, so they must outlive the
 * dialogs.
 */
#include "common/ListViewOrder.h"
#include "app/ui/hydrothermal/HydroThermalForms.h"
#include "app/ui/hydrothermal/HydroUi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/hydrothermal/HydroPlantEditor.h"
#include "app/core/hydrothermal/RelationEditors.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/shell/ListSort.h"

#include <algorithm>
#include <array>
#include <set>

namespace tq::ui {

namespace {

namespace hy = app::hydro;
using namespace hydroui;


// A dialog that asks before it closes, whichever way it is closed.
class HydroDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Asked at each attempt to close; returning false keeps the dialog open. The forms also do
    // their saving in it, so it has side effects and can run more than once when a close is
    // refused. Left empty, the dialog closes freely.
    std::function<bool()> canClose;
    // QDialog sends accept(), reject(), Escape and the close box of a shown dialog through done(),
    // so this one override covers them all. Returning early leaves the dialog shown and its exec()
    // loop running.
    void done(int r) override {
        if (canClose && !canClose()) return;
        QDialog::done(r);
    }
};


// Returns the widget in its own type, so that a new expression can be wrapped and its result still
// used as a combo box or line edit. The object name is what findChild looks a widget up by.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Makes the flat, single-selection list that the forms share; a form that needs several rows
// selected changes the mode afterwards. The last column is not stretched, so it keeps the width
// the form sets for it.
QTreeWidget* List(QWidget* parent, const char* name, const QStringList& headers) {
    auto* l = Named(new QTreeWidget(parent), name);
    l->setHeaderLabels(headers);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->header()->setStretchLastSection(false);
    return l;
}

// A row of an editor's list, which sorts on header clicks by the clicked
// column's text (the list control's own order): the row keeps its position
// in the editor's rows.
void AddEditorRow(QTreeWidget* list, const QStringList& texts) {
    // Taken before the row is added, so the first row gets 0 and the fourth gets 3. This matches
    // the editor's positions only if the list was empty at the start and the rows are added in
    // editor order, as the refill functions do.
    const int index = list->topLevelItemCount();
    AddSortRow(list, texts)->setData(0, Qt::UserRole, index);
}

// The position in the editor's rows, which differs from the position on screen once a header has
// been clicked. Use this, not the item's place in the list, to address the editor.
size_t RowIndex(const QTreeWidgetItem* item) { return static_cast<size_t>(item->data(0, Qt::UserRole).toInt()); }

// Rebuilds the list from its editor and selects again the rows that were
// selected (a row is known by its pair of names, which Add keeps unique).
template <class Refill>
void RefillKeepingSelection(QTreeWidget* list, const Refill& refill) {
    // The names are copied because refill() clears the list and so deletes its items; kept item
    // pointers would dangle.
    std::set<std::pair<QString, QString>> selected;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (const auto* item = list->topLevelItem(i); item->isSelected()) selected.emplace(item->text(0), item->text(1));
    refill();
    // A row whose pair of names is gone after the refill, such as a deleted one, is simply not
    // selected again.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto* item = list->topLevelItem(i);
        if (selected.count({item->text(0), item->text(1)})) item->setSelected(true);
    }
}

// The editor's rows in the list's display order (the order its files are
// written in); each shown row then keeps its new position.
template <class Editor>
void TakeDisplayOrder(QTreeWidget* list, Editor& editor) {
    // Place k holds the editor position of the row shown at k. If the editor has A, B, C and the
    // list shows C, A, B, the order passed on is 2, 0, 1.
    std::vector<size_t> order;
    for (int i = 0; i < list->topLevelItemCount(); ++i) order.push_back(RowIndex(list->topLevelItem(i)));
    editor.Reorder(order);
    // The old positions no longer fit the reordered editor. In the example above, C would still
    // carry 2, which is now B's place, and a later Delete would remove the wrong row.
    for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setData(0, Qt::UserRole, i);
}

// Writes the case file at close; a failed write offers another try.
bool WriteOnClose(app::Prompt& prompt, const std::function<std::string()>& save) {
    // Both ways out return true, so a failed write never holds the dialog open: the user either
    // retries until it works or gives up with Cancel. The loop goes round again only on OK.
    for (;;) {
        std::string error = save();
        if (error.empty()) return true;
        // The error text from save() is not empty here and becomes the first line of the question.
        if (prompt.MessageBox(error + "\r\nPress OK to try again, Cancel to close without saving.",
                              app::MsgButtons::OKCancel) != app::MsgResult::OK)
            return true;
    }
}

// The Save and Load buttons of a relation editor (cascade, exchange): its
// file proposed in the case folder; a file of another layout is refused. A
// chosen file that cannot be read shows its error when showReadError is set
// and otherwise leaves the list as it was without a word. onLoaded runs
// after a file has replaced the list.
template <class Editor, class Refill>
void ConnectSaveLoad(QWidget* self, QTreeWidget* list, QPushButton* save, QPushButton* load, app::Prompt& prompt,
                     const std::string& folder, const char* file, std::shared_ptr<Editor> editor, Refill refill,
                     bool showReadError, std::function<void()> onLoaded = {}) {
    // Save and Load share the open dialog, which takes any name.
    QObject::connect(save, &QPushButton::clicked, self, [=, &prompt] {
        // A cancelled dialog, an empty name or a target that is reported as open ends the save
        // before the editor's rows are touched.
        auto path = prompt.PickFileDialog("Open", "(*.csv)|*.csv", folder, file);
        if (!path || path->empty() || app::IsFileOpen(*path)) return;
        // Has to come before Save, which writes the editor's rows and knows nothing of the list's
        // sorting. The new order stays in the editor afterwards.
        TakeDisplayOrder(list, *editor);
        std::string error = editor->Save(*path);
        if (!error.empty()) prompt.MessageBox(error);
    });
    QObject::connect(load, &QPushButton::clicked, self, [=, &prompt] {
        auto path = prompt.OpenFileDialog("Open", "(*.csv)|*.csv", folder, file);
        if (!path || path->empty()) return;
        std::string text;
        try {
            // Reading comes before anything is handed to the editor, so a file that cannot be read
            // leaves both the rows and the list alone.
            text = hy::ReadCaseFile(*path);
        } catch (const std::exception& e) {
            if (showReadError) prompt.MessageBox(std::string(hy::kWriteErrorPrefix) + e.what());
            return;
        }
        // The editor itself judges the layout and takes over the rows. On a refusal neither refill
        // nor onLoaded runs.
        if (!editor->LoadFile(text)) {
            prompt.MessageBox("Selected file is not in the proper format!", app::MsgButtons::OK,
                              app::MsgIcon::Exclamation);
            return;
        }
        // A plain refill: the rows come from another file, so the earlier selection is not carried
        // over.
        refill();
        if (onLoaded) onLoaded();
    });
}

}  // namespace

// Gives 0 when the case folder holds a stage definition file, and 1 after telling the user that it
// does not. Only the file's presence is tested, not its contents.
int CheckStageFile(app::AppContext& context, app::Prompt& prompt) {
    if (std::filesystem::exists(CaseFolderOf(context) + hy::kStageDefFile)) return 0;
    prompt.MessageBox(hy::kStageDefMissing, app::MsgButtons::OK, app::MsgIcon::Exclamation);
    return 1;
}

// The menu dialog. It holds no data of its own: each button turns a table entry into a request to
// the openers, so the target names must match the names under which the forms are registered.
std::unique_ptr<QDialog> MakeHydroThermalCoodForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                                  app::FormOpeners& openers) {
    auto form = std::make_unique<QDialog>(parent);
    form->setObjectName("frmHydroThermalCood");
    form->setWindowTitle("Hydro Thermal Coordination");
    auto* grid = new QGridLayout(form.get());
    auto* data = new QVBoxLayout;
    auto* runs = new QVBoxLayout;
    // Nothing but buttons: the data editors on the left, the scheduling
    // forms and Close on the right.
    grid->addLayout(data, 0, 0);
    grid->addLayout(runs, 0, 1, Qt::AlignTop);
    QDialog* self = form.get();
    // Copied into each button's handler, since this local is gone when the function returns. The
    // openers and the prompt stay references and have to outlive the dialog.
    auto open = [&openers, &prompt](const char* target, const char* caption) {
        openers.Open(app::FormRequest{target, caption, {}}, prompt);
    };
    // The scheduling flag decides two things: the column the button goes into and whether a stage
    // definition file is demanded before the form opens.
    struct Entry { const char* name; const char* caption; const char* target; bool scheduling; };
    static const Entry entries[] = {
        {"cmdHydroPlant", "Hydro Plant", "frmHYPlant", false},
        {"cmdHydroCascading", "Hydraulic Cascading System", "frmHydroCascadingSystem", false},
        {"cmdAreaEnergyTransfer", "Area Energy Transfer", "frmHydroThermal_AreaEnergyExchange", false},
        {"Command1", "Hydro Inflow Profile", "frmHydroInflowProfile", false},
        {"cmdAreaLoad", "Area Load Profile", "frmLoadArea", false},
        {"cmdLongTerm", "Long-term Scheduling", "frmHydroThermal_LT", true},
        {"cmdMidTerm", "Daily Scheduling", "frmHydroThermal_MT", true},
        {"cmdShortTerm", "Hourly Scheduling", "frmHydroThermal_ST", true},
    };
    for (const auto& e : entries) {
        auto* b = Button(self, e.scheduling ? static_cast<QLayout*>(runs) : static_cast<QLayout*>(data), e.name,
                         e.caption);
        b->setMinimumWidth(220);
        // The stage file is looked for at each click, not when the menu is built, so one created
        // while the menu is open counts at once. The data editors open without this check.
        QObject::connect(b, &QPushButton::clicked, self, [&context, &prompt, open, e] {
            if (e.scheduling && CheckStageFile(context, prompt) != 0) return;
            open(e.target, e.caption);
        });
    }
    auto* close = Button(self, runs, "cmdClose", "Close");
    QObject::connect(close, &QPushButton::clicked, self, &QDialog::accept);
    return form;
}

// Editor for the links between plants on a river. The list mirrors the CascadeEditor's rows, the
// fields below supply the values for Add and Update, and the case file is written by canClose when
// the dialog closes. Loading can throw, which the caller must handle; no dialog results then.
std::unique_ptr<QDialog> MakeHydroCascadingSystemForm(QWidget* parent, app::AppContext& context,
                                                      app::Prompt& prompt) {
    auto form = std::make_unique<HydroDialog>(parent);
    form->setObjectName("frmHydroCascadingSystem");
    form->setWindowTitle("Hydraulic Relationship");
    // Shared because the handlers go on using it after this function has returned; each holds its
    // own copy of the pointer, and all work on the same rows.
    auto editor = std::make_shared<hy::CascadeEditor>();
    const std::string folder = CaseFolderOf(context);
    editor->Load(context.CaseConnection, folder);
    HydroDialog* self = form.get();
    auto* v = new QVBoxLayout(self);
    // Without plants the list gets no columns.
    auto* list = List(self, "lvwHydroRelation",
                      editor->Plants().empty()
                          ? QStringList{}
                          : QStringList{"Present Plant", "Upstream Plant", "Water Flow Ratio", "Cascading Delay"});
    // A QTreeWidget starts with one column, and an empty set of header labels does not take it
    // away.
    if (editor->Plants().empty()) list->setColumnCount(0);
    // Several rows can be selected here, unlike in the other lists, so the handlers below must
    // settle which one they mean; they take the topmost.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EnableHeaderSort(list);
    SetColumnTwips(list, {}, 2000);
    v->addWidget(list);
    auto* g = new QGridLayout;
    auto* present = Named(new QComboBox(self), "cmbCurrRes");
    auto* upstream = Named(new QComboBox(self), "cmbUpStreamRes");
    auto* ratio = Named(new QLineEdit("1", self), "txtWaterRatio");
    auto* delay = Named(new QLineEdit("1", self), "txtCascadingDelay");
    // The plant names in name order (the file's IDs come from PlantID order).
    std::vector<std::string> byName;
    for (const auto& [id, name] : editor->Plants()) byName.push_back(name);
    // Sorts a copy of the names, so the editor's own plant order, on which the IDs rest, is not
    // disturbed. Names that compare equal stay in that order.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const std::string& a, const std::string& b) { return ListTextLess(a, b); });
    for (const std::string& name : byName) {
        present->addItem(Q(name));
        upstream->addItem(Q(name));
    }
    g->addWidget(new QLabel("Present Plant: ", self), 0, 0);
    g->addWidget(present, 0, 1);
    g->addWidget(new QLabel(" Upstream Plant: ", self), 0, 2);
    g->addWidget(upstream, 0, 3);
    g->addWidget(new QLabel("Flow Amount Ratio: ", self), 1, 0);
    g->addWidget(ratio, 1, 1);
    g->addWidget(new QLabel("Cascading Delay: ", self), 1, 2);
    g->addWidget(delay, 1, 3);
    v->addLayout(g);
    auto* buttons = new QHBoxLayout;
    auto* add = Button(self, buttons, "cmdAddHYRela", "Add");
    auto* update = Button(self, buttons, "cmdUpdateHYRela", "Update");
    auto* del = Button(self, buttons, "cmdDelHYRela", "Delete");
    auto* load = Button(self, buttons, "cmdLoadHydroRelation", "Load");
    auto* save = Button(self, buttons, "cmdSaveHydroRelation", "Save");
    auto* notes = Button(self, buttons, "cmdNotes", "?");
    auto* close = Button(self, buttons, "cmdClose", "Close");
    v->addLayout(buttons);

    // Clearing deletes the items, so no item pointer may be kept across a call. Starting from an
    // empty list also makes the stored positions run from 0 in step with Rows().
    auto refill = [list, editor] {
        list->clear();
        for (const auto& r : editor->Rows())
            AddEditorRow(list, {Q(r.PresentName), Q(r.UpstreamName), Q(r.Ratio), Q(r.Delay)});
    };
    refill();
    // Shown while the form is still being built, so the user reads it before the dialog appears.
    if (editor->Plants().empty())
        prompt.MessageBox("There is no hydro plant information in current case.", app::MsgButtons::OK,
                          app::MsgIcon::Exclamation);
    // The texts go to the editor as typed; it answers with an error text, empty on success. The
    // list is rebuilt in both cases.
    QObject::connect(add, &QPushButton::clicked, self, [=, &prompt] {
        std::string error = editor->Add(S(present->currentText()), S(upstream->currentText()), S(ratio->text()),
                                        S(delay->text()));
        if (!error.empty()) prompt.MessageBox(error, app::MsgButtons::OK, app::MsgIcon::Critical);
        RefillKeepingSelection(list, refill);
    });
    // The row to change is not given by its position: the editor gets the two plant names from the
    // boxes along with the new ratio and delay. Nothing is reported back to the user.
    QObject::connect(update, &QPushButton::clicked, self, [=] {
        editor->Update(S(present->currentText()), S(upstream->currentText()), S(ratio->text()), S(delay->text()));
        RefillKeepingSelection(list, refill);
    });
    // Delete removes the first selected row in display order; the other
    // selected rows stay.
    const auto firstSelected = [list]() -> QTreeWidgetItem* {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected()) return list->topLevelItem(i);
        return nullptr;
    };
    QObject::connect(del, &QPushButton::clicked, self, [=] {
        auto* item = firstSelected();
        if (!item) return;
        // The item's stored position is needed here because the list may be sorted. With three
        // rows selected, one click deletes the topmost and the refill selects the other two again,
        // so a second click deletes the next.
        editor->Delete(RowIndex(item));
        RefillKeepingSelection(list, refill);
    });
    // Fills the fields from the topmost selected row, which need not be the clicked one when
    // several are selected. A Ctrl+click that clears the last selection leaves nothing to show.
    QObject::connect(list, &QTreeWidget::itemClicked, self, [=, &prompt] {
        auto* item = firstSelected();
        if (!item) return;
        int a = present->findText(item->text(0)), b = upstream->findText(item->text(1));
        // findText gives -1 for a name the box does not offer. The row is refused only if both
        // names are unknown; if one is known, its box is set, the other box keeps its choice, and
        // the ratio and delay are still filled in.
        if (a < 0 && b < 0) {
            prompt.MessageBox("Area name is wrong in the selected item.\r\nPlease delete it and add again.",
                              app::MsgButtons::OK, app::MsgIcon::Critical);
            return;
        }
        if (a >= 0) present->setCurrentIndex(a);
        if (b >= 0) upstream->setCurrentIndex(b);
        ratio->setText(item->text(2));
        delay->setText(item->text(3));
    });
    // Without plants the case file was not read: closing leaves it as it is
    // unless a file has been loaded into the list.
    auto keepCaseFile = std::make_shared<bool>(editor->Plants().empty());
    // A read error stays silent here. The flag is held through a shared pointer, so the change
    // made after a load is seen by canClose, which has its own copy of the pointer.
    ConnectSaveLoad(self, list, save, load, prompt, folder, hy::kCascadeFile, editor, refill, false,
                    [keepCaseFile] { *keepCaseFile = false; });
    QObject::connect(notes, &QPushButton::clicked, self, [&prompt] {
        prompt.MessageBox(
            "The hydro cascading system data will be used for hydro thermal coordination.\r\n"
            " - Any two immediate connected hydro plants on the same river system need to be listed in the table.\r\n"
            " - Flow Amount Ratio is the ratio of the flow amount from upstream hydro plant to downstream hydro "
            "plant.\r\n"
            " - Cascading Delay is the flowing duration from upstream hydro plant to downstream hydro plant.\r\n"
            "    - It is measured by Hour.\r\n"
            "    - It may be only used for short-term scheduling.\r\n"
            " - As default, the hydro cascading system data will be saved in "
            "'Selvane_HydrualicCascadingSystem.csv' in present case folder.",
            app::MsgButtons::OK, app::MsgIcon::Information);
    });
    const std::string casePath = folder + hy::kCascadeFile;
    // accept() leads through done() to canClose, where the file is written, so an open case file
    // is noticed here before any writing starts and the dialog stays up.
    QObject::connect(close, &QPushButton::clicked, self, [self, casePath] {
        if (app::IsFileOpen(casePath)) return;
        self->accept();
    });
    // Captures the list as a plain pointer, which is sound because the list is a child of the
    // dialog that holds this function. The early return skips both the reordering and the write.
    self->canClose = [list, editor, casePath, keepCaseFile, &prompt] {
        if (*keepCaseFile) return true;
        TakeDisplayOrder(list, *editor);
        // The inner function may capture by reference, since WriteOnClose calls it only before
        // returning.
        return WriteOnClose(prompt, [&] { return editor->Save(casePath); });
    };
    self->resize(760, 420);
    return form;
}

// Editor for the transfers between areas, built like the cascade editor: the ExchangeEditor holds
// the rows, each change is followed by a refill, and the case file is written as the dialog
// closes. It differs in that one row at most is selected and that the close writes without any
// condition.
std::unique_ptr<QDialog> MakeAreaEnergyExchangeForm(QWidget* parent, app::AppContext& context,
                                                    app::Prompt& prompt) {
    auto form = std::make_unique<HydroDialog>(parent);
    form->setObjectName("frmHydroThermal_AreaEnergyExchange");
    form->setWindowTitle("Area Energy Transfer");
    auto editor = std::make_shared<hy::ExchangeEditor>();
    const std::string folder = CaseFolderOf(context);
    editor->Load(context.CaseConnection, folder);
    HydroDialog* self = form.get();
    auto* v = new QVBoxLayout(self);
    auto* list = List(self, "lvwEnergyTrans",
                      {"From Area", "To Area", "Wheeling Cost", "Upper Limit", "Long-term CF", "Mid-term CF",
                       "Short-term CF"});
    EnableHeaderSort(list);
    SetColumnTwips(list, {1500, 1500, 1500, 1500}, 1200);
    v->addWidget(list);
    auto* g = new QGridLayout;
    auto* from = Named(new QComboBox(self), "cmbFromArea");
    auto* to = Named(new QComboBox(self), "cmbToArea");
    // The areas keep the editor's order in both boxes; they are not sorted by name as the plants
    // of the cascade form are.
    for (const auto& [id, name] : editor->Areas()) {
        from->addItem(Q(name));
        to->addItem(Q(name));
    }
    auto* wheeling = Named(new QLineEdit("0", self), "txtWheelingCost");
    auto* upper = Named(new QLineEdit("99999", self), "txtEnergyUpperLimit");
    auto* ltcf = Named(new QLineEdit("1", self), "txtLTCF");
    auto* mtcf = Named(new QLineEdit("1", self), "txtMTCF");
    auto* stcf = Named(new QLineEdit("1", self), "txtSTCF");
    g->addWidget(new QLabel("From Area:", self), 0, 0);
    g->addWidget(from, 0, 1);
    g->addWidget(new QLabel("To Area:", self), 0, 2);
    g->addWidget(to, 0, 3);
    g->addWidget(new QLabel("Wheeling Cost ($/MWh): ", self), 1, 0);
    g->addWidget(wheeling, 1, 1);
    g->addWidget(new QLabel("Upper Limit (MWh):", self), 1, 2);
    g->addWidget(upper, 1, 3);
    g->addWidget(new QLabel("Long-term CF:", self), 2, 0);
    g->addWidget(ltcf, 2, 1);
    g->addWidget(new QLabel("Mid-term CF:", self), 2, 2);
    g->addWidget(mtcf, 2, 3);
    g->addWidget(new QLabel("Short-term CF:", self), 3, 0);
    g->addWidget(stcf, 3, 1);
    v->addLayout(g);
    auto* buttons = new QHBoxLayout;
    auto* add = Button(self, buttons, "cmdAddEnergyTrans", "Add");
    auto* update = Button(self, buttons, "cmdUpdateEnergyTrans", "Update");
    auto* del = Button(self, buttons, "cmdDelEnergyTrans", "Delete");
    auto* load = Button(self, buttons, "cmdLoadEnergyTrans", "Load");
    auto* save = Button(self, buttons, "cmdSaveEnergyTrans", "Save");
    auto* notes = Button(self, buttons, "cmdNotes", "?");
    auto* close = Button(self, buttons, "cmdClose", "Close");
    QObject::connect(notes, &QPushButton::clicked, self, [&prompt] {
        prompt.MessageBox(
            "The area energy exchange data will be used for hydro thermal coordination.\r\n"
            " - Any two areas with connection by tie lines should be listed in the table.\r\n"
            " - Flow directions should be specified. For example, flow from Area_1 to Area_2 and flow from Area_2 to "
            "Area_1 are different.\r\n"
            " - Wheeling Cost in $/MWh and upper limit in MWh will be applied for each direction.\r\n"
            " - Long-term, Mid-term and Short-term CF will be applied for derating options for each period.",
            app::MsgButtons::OK, app::MsgIcon::Information);
    });
    v->addLayout(buttons);
    auto refill = [list, editor] {
        list->clear();
        for (const auto& r : editor->Rows())
            AddEditorRow(list, {Q(r.FromName), Q(r.ToName), Q(r.WheelingCost), Q(r.UpperLimit), Q(r.LongTermCF),
                              Q(r.MidTermCF), Q(r.ShortTermCF)});
    };
    refill();
    // Collects the fields into one record for Add and Update. The values are given by position, so
    // they must follow the member order of AreaExchange; the two zeros fill the members after each
    // name. The numbers stay as typed text and are not checked here.
    auto current = [=] {
        return hy::AreaExchange{S(from->currentText()), 0, S(to->currentText()), 0, S(wheeling->text()),
                                S(upper->text()), S(ltcf->text()), S(mtcf->text()), S(stcf->text())};
    };
    QObject::connect(add, &QPushButton::clicked, self, [=, &prompt] {
        std::string error = editor->Add(current());
        if (!error.empty()) prompt.MessageBox(error, app::MsgButtons::OK, app::MsgIcon::Critical);
        RefillKeepingSelection(list, refill);
    });
    // Like the cascade form's Update, this hands over the names in the boxes and not the selected
    // row, and shows no message.
    QObject::connect(update, &QPushButton::clicked, self, [=] {
        editor->Update(current());
        RefillKeepingSelection(list, refill);
    });
    // Delete and a click take the selected row (one at most).
    const auto selected = [list]() -> QTreeWidgetItem* {
        const auto items = list->selectedItems();
        return items.isEmpty() ? nullptr : items.first();
    };
    QObject::connect(del, &QPushButton::clicked, self, [=] {
        auto* item = selected();
        if (!item) return;
        editor->Delete(RowIndex(item));
        // The only row that could be selected has just been deleted, so there is no selection to
        // keep.
        refill();
    });
    QObject::connect(list, &QTreeWidget::itemClicked, self, [=, &prompt] {
        auto* item = selected();
        if (!item) return;
        int a = from->findText(item->text(0)), b = to->findText(item->text(1));
        // As in the cascade form, a row is refused only when neither name is offered by its box;
        // one unknown name leaves that box as it was.
        if (a < 0 && b < 0) {
            prompt.MessageBox("Area name is wrong in the selected item.\r\nPlease delete it and add again.",
                              app::MsgButtons::OK, app::MsgIcon::Critical);
            return;
        }
        if (a >= 0) from->setCurrentIndex(a);
        if (b >= 0) to->setCurrentIndex(b);
        QLineEdit* edits[] = {wheeling, upper, ltcf, mtcf, stcf};
        // The first two columns are the area names, so box i takes column i + 2: the wheeling cost
        // comes from column 2 and the short-term factor from column 6. The array must keep the
        // order of the columns.
        for (int i = 0; i < 5; ++i) edits[i]->setText(item->text(i + 2));
    });
    // Read errors are shown here, and no onLoaded is needed because this form has no flag that
    // holds back the write at close.
    ConnectSaveLoad(self, list, save, load, prompt, folder, hy::kExchangeFile, editor, refill, true);
    const std::string casePath = folder + hy::kExchangeFile;
    QObject::connect(close, &QPushButton::clicked, self, [self, casePath] {
        if (app::IsFileOpen(casePath)) return;
        self->accept();
    });
    // The display order is taken over first, so the case file lists the rows as the user last
    // sorted them.
    self->canClose = [list, editor, casePath, &prompt] {
        TakeDisplayOrder(list, *editor);
        return WriteOnClose(prompt, [&] { return editor->Save(casePath); });
    };
    self->resize(860, 440);
    return form;
}

// Shows the stages of the case's definition file and lets the user move their start dates. This is
// a plain QDialog without a close check: only the Close button writes the file, while Escape and
// the close box drop the changes.
std::unique_ptr<QDialog> MakeStageDefForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    auto form = std::make_unique<QDialog>(parent);
    form->setObjectName("frmHydroThermal_StageDef");
    form->setWindowTitle("Stage Definition of Hydro Long-term Scheduling");
    QDialog* self = form.get();
    const std::string path = CaseFolderOf(context) + hy::kStageDefFile;
    // The rows keep the file's date and day count texts until Set changes
    // them.
    auto stages = std::make_shared<std::vector<hy::StageRecord>>();
    // Runs parallel to the stage records: entry i holds the start date, end date and day count of
    // stage i as text. Both vectors must keep the same length and order, since the list and the
    // file are made from the two together.
    auto texts = std::make_shared<std::vector<std::array<std::string, 3>>>();
    std::string lastStage = "0";
    // Without a file both vectors stay empty, the stage count reads 0 and Set does nothing.
    if (std::filesystem::exists(path)) {
        hy::StageRead read = hy::ParseStageDef(hy::ReadCaseFile(path));
        *stages = std::move(read.Stages);
        *texts = std::move(read.Texts);
        if (read.KeywordOk) lastStage = read.LastStageField;
    }
    auto* v = new QVBoxLayout(self);
    auto* count = Named(new QLabel(self), "lblNumOfStage");
    QFont f = count->font();
    f.setPointSize(10);
    count->setFont(f);
    // The stage field of the file's last stage line.
    count->setText(Q("Number of Stage for hydro scheduling: " + lastStage));
    v->addWidget(count);
    auto* list = List(self, "lvwStageDef", {"Stage", "Start Date", "End Date", "# of Days"});
    SetColumnTwips(list, {}, 1150);
    v->addWidget(list);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Start Date:", self));
    auto* picker = Named(new DateField(self), "DTPickerStr");
    row->addWidget(picker);
    auto* set = Button(self, row, "cmdSetStartDate", "Set");
    auto* close = Button(self, row, "cmdClose", "Close");
    v->addLayout(row);
    auto toQDate = [](const OleDateTime& d) { return QDate(d.GetYear(), d.GetMonth(), d.GetDay()); };
    auto refill = [=] {
        // The position is noted before clear() deletes the items. With no current item, as on the
        // first call, it falls back to the first row.
        int selected = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : 0;
        list->clear();
        for (size_t i = 0; i < stages->size(); ++i) {
            const auto& t = (*texts)[i];
            list->addTopLevelItem(new QTreeWidgetItem(
                QStringList{QString::number((*stages)[i].StageNo), Q(t[0]), Q(t[1]), Q(t[2])}));
        }
        // The lower bound covers an index of -1, which indexOfTopLevelItem gives for an item that
        // is not at the top level.
        if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(std::max(0, selected)));
    };
    refill();
    if (!stages->empty()) picker->setDate(toQDate((*stages)[0].StartDate));
    // This list has no header sorting, so an item's place in it is also its index in the stage
    // vectors. Turning sorting on would break this and the Set handler.
    QObject::connect(list, &QTreeWidget::itemClicked, self, [=](QTreeWidgetItem* item) {
        picker->setDate(toQDate((*stages)[static_cast<size_t>(list->indexOfTopLevelItem(item))].StartDate));
    });
    QObject::connect(set, &QPushButton::clicked, self, [=, &prompt] {
        if (stages->empty() || !list->currentItem() || !list->currentItem()->isSelected()) return;
        size_t i = static_cast<size_t>(list->indexOfTopLevelItem(list->currentItem()));
        QDate d = picker->date();
        // An empty answer means the date was accepted. Otherwise the warning is shown and the
        // texts keep what they had.
        std::string warning = hy::SetStageStart(*stages, i, OleDateTime(d.year(), d.month(), d.day()));
        if (!warning.empty()) {
            prompt.MessageBox(warning, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        } else {
            (*texts)[i] = hy::StageTexts((*stages)[i]);
            // A new start can also move the end of the stage before it, so both texts are made
            // anew. Setting the third stage (i = 2) renews entries 2 and 1, and the others keep
            // the wording of the file; the first stage has none before it.
            if (i > 0) (*texts)[i - 1] = hy::StageTexts((*stages)[i - 1]);
        }
        refill();
    });
    // A write error is shown, but the dialog closes all the same. If the file is reported as open,
    // the click does nothing and the dialog stays.
    QObject::connect(close, &QPushButton::clicked, self, [=, &prompt] {
        if (app::IsFileOpen(path)) return;
        try {
            hy::WriteCaseFile(path, hy::StageDefText(*stages, *texts));
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string(hy::kWriteErrorPrefix) + e.what());
        }
        self->accept();
    });
    self->resize(560, 380);
    return form;
}

// Editor for the hydro plants of the case. The grid lists the plants read-only, and the frame
// below shows one of them for editing. The index of the shown plant ties the parts together:
// show() sets it, and Update, Delete and the close check act on it.
std::unique_ptr<QDialog> MakeHydroPlantForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    auto form = std::make_unique<HydroDialog>(parent);
    form->setObjectName("frmHYPlant");
    form->setWindowTitle("Hydro Plant");
    HydroDialog* self = form.get();
    auto editor = std::make_shared<hy::HydroPlantEditor>(context.CaseConnection);
    // A database error while opening shows its description; the form opens
    // with what was read, without plants.
    try {
        editor->Load();
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
    }
    auto* v = new QVBoxLayout(self);
    auto* grid = Named(new QTableWidget(self), "dgdHYPlant");
    grid->setColumnCount(8);
    grid->setHorizontalHeaderLabels(
        {"PlantName", "NumUnits", "MaxHYCap", "MinHYCap", "StartVolume", "EndVolume", "Coeff", "Ramping"});
    // Cells cannot be edited in place; changes go through the boxes and Update, so that the editor
    // sees a whole plant at once.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    SetColumnTwips(grid, {1200, 1000, 1200, 1200, 1200, 1000, 833, 833});
    v->addWidget(grid);
    auto* frame = Named(new QGroupBox("Hydro Plant:", self), "Frame1");
    v->addWidget(frame);
    auto* g = new QGridLayout(frame);
    const char* names[7] = {"txtPlantName", "txtMaxHYCap", "txtMinHYCap", "txtStartVol", "txtEndVol", "txtCoeff",
                            "txtRampingRate"};
    const char* labels[7] = {"Plant Name:", "Max Hydraulic Cap:", "Min Hydraulic Cap:", "Start Volume:",
                             "End Volume:", "Efficiency:", "Ramping Rate:"};
    const char* units[7] = {"", "(kcfs)", "(kcfs)", "(kaf)", "(kaf)", "", "(kcfs/hr)"};
    std::array<QLineEdit*, 7> edits{};
    // The six numeric boxes take digits and the decimal point only.
    const QRegularExpression numeric("[0-9.]*");
    for (int i = 0; i < 7; ++i) {
        edits[static_cast<size_t>(i)] = Named(new QLineEdit(self), names[i]);
        // Box 0 is the plant name and takes any text. For the others the pattern limits the
        // characters, not the form: 12.5 passes and a minus sign is refused, but an empty box and
        // 1.2.3 match too.
        if (i > 0) edits[static_cast<size_t>(i)]->setValidator(new QRegularExpressionValidator(numeric, self));
        g->addWidget(new QLabel(labels[i], self), i, 0);
        g->addWidget(edits[static_cast<size_t>(i)], i, 1);
        g->addWidget(new QLabel(units[i], self), i, 2);
    }
    auto* area = Named(new QComboBox(self), "cmbLoadArea");
    for (const auto& [id, name] : editor->Areas()) area->addItem(Q(name));
    g->addWidget(new QLabel("Commitment Area: ", self), 7, 0);
    g->addWidget(area, 7, 1);
    auto* unitsList = Named(new QListWidget(self), "lstHYUnits");
    g->addWidget(new QLabel("Hydro Generators:", self), 0, 3);
    g->addWidget(unitsList, 1, 3, 7, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = Button(self, buttons, "cmdADD", "Add");
    auto* update = Button(self, buttons, "cmdUpdate", "Update");
    auto* del = Button(self, buttons, "cmdDelete", "Delete");
    auto* help = Button(self, buttons, "cmdEfficiencyHelp", "?");
    auto* close = Button(self, buttons, "cmdClose", "Close");
    v->addLayout(buttons);

    // Index of the plant in the detail frame, or -1 for none. It is shared so that all handlers
    // see the same value, and it must be tested before it is used as an index.
    auto current = std::make_shared<int>(-1);
    // Reads the frame back into a PlantDetail. Each pointer is paired with the box at the same
    // index, so this array, the one in show() and the box names must stay in the same order. With
    // no area selected the area name is empty.
    auto detail = [=] {
        hy::PlantDetail d;
        std::string* fields[7] = {&d.name, &d.maxCap, &d.minCap, &d.startVol, &d.endVol, &d.efficiency, &d.ramping};
        for (size_t i = 0; i < 7; ++i) *fields[i] = S(edits[i]->text());
        d.areaName = area->currentIndex() >= 0 ? S(area->currentText()) : "";
        return d;
    };
    auto show = [=](int row) {
        *current = row;
        // An index outside the plants is still recorded, but the frame keeps its last contents.
        // The handlers see -1 and do nothing.
        if (row < 0 || row >= static_cast<int>(editor->Plants().size())) return;
        auto d = editor->Detail(static_cast<size_t>(row));
        const std::string* fields[7] = {&d.name, &d.maxCap, &d.minCap, &d.startVol, &d.endVol, &d.efficiency,
                                        &d.ramping};
        for (size_t i = 0; i < 7; ++i) edits[i]->setText(Q(*fields[i]));
        frame->setTitle(Q("Hydro Plant: " + d.name));
        // A plant without an area ID leaves the combo box without selection.
        const bool hasArea = editor->Plants()[static_cast<size_t>(row)].LoadAreaID.has_value();
        // An area name that the box does not offer gives -1 from findText, which likewise clears
        // the selection.
        area->setCurrentIndex(hasArea ? area->findText(Q(d.areaName)) : -1);
        unitsList->clear();
        for (const auto& u : editor->Units(editor->Plants()[static_cast<size_t>(row)].PlantID))
            unitsList->addItem(Q(u));
    };
    // showDetail false: the detail frame keeps what it shows (after Update).
    auto refill = [=](int select, bool showDetail = true) {
        // Resizing the grid and selecting a row would otherwise emit currentCellChanged and call
        // show(), which would overwrite the typed values that Update wants to keep. The block
        // lasts to the end of this function, so show() is called directly below.
        QSignalBlocker block(grid);
        const auto& plants = editor->Plants();
        grid->setRowCount(static_cast<int>(plants.size()));
        for (size_t r = 0; r < plants.size(); ++r) {
            const auto& p = plants[r];
            // The cells must follow the order of the column headers. The ramping rate is narrowed
            // to float before it is formatted; the other decimals are formatted as doubles.
            QStringList cells{Q(p.PlantName), QString::number(p.NumUnits), Q(app::GeneralDouble(p.MaxHydroCap)),
                              Q(app::GeneralDouble(p.MinHydroCap)), Q(app::GeneralDouble(p.StartVolume)),
                              Q(app::GeneralDouble(p.EndVolume)), Q(app::GeneralDouble(p.Efficiency)),
                              Q(app::GeneralSingle(static_cast<float>(p.RampingRate)))};
            // setItem takes ownership of the new item and deletes the one it replaces, so repeated
            // refills do not pile up items.
            for (int c = 0; c < cells.size(); ++c)
                grid->setItem(static_cast<int>(r), c, new QTableWidgetItem(cells[c]));
        }
        if (select >= 0 && select < grid->rowCount()) grid->selectRow(select);
        // A selection of -1, or one past the last row, ends as show(-1): no plant is current.
        if (showDetail) show(select < grid->rowCount() ? select : -1);
    };
    refill(editor->Plants().empty() ? -1 : 0);
    // Only the new row is taken from the signal. Moving to another cell loads that row's stored
    // values over whatever the boxes hold.
    QObject::connect(grid, &QTableWidget::currentCellChanged, self, [=](int row) { show(row); });
    QObject::connect(add, &QPushButton::clicked, self, [=, &prompt] {
        try {
            // Add returns the new plant's index, so the refill selects it and shows its values for
            // editing. If it throws, the grid is not refilled.
            refill(static_cast<int>(editor->Add()));
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what());
        }
    });
    QObject::connect(update, &QPushButton::clicked, self, [=, &prompt] {
        if (*current < 0) return;
        std::string error = editor->Update(static_cast<size_t>(*current), detail());
        if (!error.empty()) {
            // The icon follows the wording: a text that begins with "Please select" counts as a
            // request to the user, any other as an error. Changing those words in the editor would
            // change the icon here.
            prompt.MessageBox(error, app::MsgButtons::OK,
                              error.rfind("Please select", 0) == 0 ? app::MsgIcon::Exclamation
                                                                   : app::MsgIcon::Critical);
            return;
        }
        // The grid shows the stored row; the detail frame stays as typed.
        refill(*current, false);
    });
    QObject::connect(del, &QPushButton::clicked, self, [=, &prompt] {
        if (*current < 0) return;
        // A database error shows its description; the form stays as it was.
        try {
            // The editor gets the prompt and answers whether the plant was deleted; on false
            // nothing is refilled. Afterwards the first plant is shown, or none if the last one
            // has gone.
            if (editor->Delete(static_cast<size_t>(*current), prompt)) refill(editor->Plants().empty() ? -1 : 0);
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what());
        }
    });
    QObject::connect(help, &QPushButton::clicked, self, [&prompt] {
        prompt.MessageBox(
            "Hydro plant data is mainly used for hydro-thermal coordination.\r\n"
            "The plant level parameters are described as following:\r\n"
            "  - Hydraulic Cap is the capability of discharge flow through hydro turbine.\r\n"
            "  - Start and End Volunm are set point volume at the beginning and ending of study period.\r\n"
            "  - Generation Efficiency is a combined efficiency of both\r\n"
            "    a) Turbine efficiency (Generally, Mean: 90%, Max: 95%)\r\n"
            "    b) Generator efficiency (Generally, Min: 94%, Max: 98%)\r\n"
            "  - Ramping Rate is measured by the rate of flow speed.",
            app::MsgButtons::OK, app::MsgIcon::Information);
    });
    // "Close" offers to save the shown plant as it stands; then every way of
    // closing (the close box and Escape too) checks every plant's area.
    auto closeButton = std::make_shared<bool>(false);
    // accept() runs canClose before it returns, so the flag is true just for a close that starts
    // at this button. It has to be cleared again because canClose may refuse, and a later Escape
    // would otherwise bring up the question about saving.
    QObject::connect(close, &QPushButton::clicked, self, [self, closeButton] {
        *closeButton = true;
        self->accept();
        *closeButton = false;
    });
    self->canClose = [=, &prompt] {
        // The tests run from left to right, so the question appears only for the button, with a
        // plant shown whose boxes differ from the stored values. Answering No goes on without
        // storing the typed values.
        if (*closeButton && *current >= 0 && editor->Differs(static_cast<size_t>(*current), detail()) &&
            prompt.MessageBox("Current hydro plant data is modified.\r\nDo you want to save it?",
                              app::MsgButtons::YesNo, app::MsgIcon::Question) == app::MsgResult::Yes) {
            // A store that fails keeps the dialog open with the typed values still in the boxes.
            std::string error = editor->StoreShown(static_cast<size_t>(*current), detail());
            if (!error.empty()) {
                prompt.MessageBox(error, app::MsgButtons::OK, app::MsgIcon::Critical);
                return false;
            }
        }
        // Runs after the store, so an area just chosen and saved already counts. The result is
        // tested for being present, not for its value, because index 0 is a valid plant.
        auto bad = editor->FirstWithoutArea();
        if (!bad) return true;
        prompt.MessageBox("Please assign a load area for present hydro plant.", app::MsgButtons::OK,
                          app::MsgIcon::Exclamation);
        // Brings up the plant that blocks the close, so the user can give it an area directly.
        refill(static_cast<int>(*bad));
        return false;
    };
    self->resize(820, 600);
    return form;
}

// Ties each form name to a function that builds the dialog anew for every request. exec() returns
// once the dialog is closed, and the unique_ptr then destroys it with its editor, so nothing
// carries over between openings except what was stored.
void RegisterHydroThermalForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                               app::FormOpeners& openers) {
    openers.Register("frmHydroThermalCood", [=, &context, &prompt, &openers](const app::FormRequest&) {
        MakeHydroThermalCoodForm(parent, context, prompt, openers)->exec();
    });
    openers.Register("frmHYPlant", [=, &context, &prompt](const app::FormRequest&) {
        MakeHydroPlantForm(parent, context, prompt)->exec();
    });
    openers.Register("frmHydroCascadingSystem", [=, &context, &prompt](const app::FormRequest&) {
        // A case file that cannot be read is told and the form not opened:
        // its close would write the empty list over the relations.
        std::unique_ptr<QDialog> form;
        try {
            // The try covers only the building of the form; exec() stays outside it, so an error
            // raised while the dialog runs is not reported as a failure to read the file.
            form = MakeHydroCascadingSystemForm(parent, context, prompt);
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string(hy::kWriteErrorPrefix) + e.what());
            return;
        }
        form->exec();
    });
    openers.Register("frmHydroThermal_AreaEnergyExchange", [=, &context, &prompt](const app::FormRequest&) {
        MakeAreaEnergyExchangeForm(parent, context, prompt)->exec();
    });
    openers.Register("frmHydroInflowProfile", [=, &context, &prompt](const app::FormRequest&) {
        MakeHydroInflowProfileForm(parent, context, prompt)->exec();
    });
    // Besides the menu, only this form is handed the openers.
    openers.Register("frmHydroThermal_LT", [=, &context, &prompt, &openers](const app::FormRequest&) {
        MakeLongTermForm(parent, context, prompt, openers)->exec();
    });
    openers.Register("frmHydroThermal_MT", [=, &context, &prompt](const app::FormRequest&) {
        MakeDailyForm(parent, context, prompt)->exec();
    });
    openers.Register("frmHydroThermal_ST", [=, &context, &prompt](const app::FormRequest&) {
        MakeHourlyForm(parent, context, prompt)->exec();
    });
    // The menu dialog has no button for this form; it is opened by a request for its name.
    openers.Register("frmHydroThermal_StageDef", [=, &context, &prompt](const app::FormRequest&) {
        MakeStageDefForm(parent, context, prompt)->exec();
    });
}

}  // namespace tq::ui
