/*
 * Shows the case's generators in a list and opens the other unit forms by name through a registry
 * of openers. The list form keeps no unit data of its own: a button or row signal calls the unit
 * list object, and a redraw then rebuilds the view from that object's rows, current row and
 * captions. Row numbers in the view must therefore equal row numbers in the unit list. Editors run
 * as modal dialogs inside their openers, so the code after an open call runs once the editor has
 * closed. New and duplicated units are asked for through a callback that runs the add dialog.
 */
#include "app/ui/units/UnitForms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/core/network/RecordFilter.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/units/UnitTypes.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/network/RecordFilterDialog.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/units/MoreUnitForms.h"
#include "app/ui/units/UnitEditorForms.h"
#include "app/ui/units/UnitFormsImpl.h"
#include "common/ListViewOrder.h"
#include "common/db/Recordset.h"

namespace tq::ui {

namespace {

// A row of the bus list: compared by the sort column's text, as the unit
// list compares its rows.
class BusListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // An item outside any tree has no sort column, so column 0 is compared then.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return ListTextLess(text(c).toStdString(), other.text(c).toStdString());
    }
};


// Hides a window when the form of the given object name is about to be shown
// (it has loaded), for the life of this object.
class HideWhenShown : public QObject {
public:
    // The filter goes on the application object because the awaited form does not exist yet; it
    // can only be recognised by its object name when its show event passes.
    HideWhenShown(QWidget* window, const char* form) : m_window(window), m_form(form) {
        qApp->installEventFilter(this);
    }
    ~HideWhenShown() override { qApp->removeEventFilter(this); }
    // Returning false lets every event go on to its target, so the awaited form is still shown.
    // The visibility test makes later show events of that form do nothing once the window is
    // hidden.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->objectName() == m_form &&
            m_window && m_window->isVisible())
            // QWidget's own setVisible: QDialog's would end the window's modal loop.
            m_window->QWidget::setVisible(false);
        return false;
    }

private:
    // Becomes null if the window is destroyed while the form is open, and the filter tests it
    // before use.
    QPointer<QWidget> m_window;
    QString m_form;
};

// Opens a registered form with the given members as its arguments and hands back the result of
// Guarded, which Edit uses to decide whether to refresh the row.
bool OpenNamedForm(UnitsEnv& env, const std::string& form, const std::string& caption,
                   std::vector<std::pair<std::string, std::string>> members = {}) {
    return Guarded(env.prompt, app::MsgIcon::None,
                   [&] { env.openers.Open(app::FormRequest{form, caption, std::move(members)}, env.prompt); });
}

}  // namespace

// ---------------------------------------------------------------- AddGenerator

AddGeneratorDialog::AddGeneratorDialog(UnitsEnv& env, bool duplicating, int sourceType)
    : QDialog(env.parent), m_env(env) {
    setWindowTitle("Add Generator");
    setObjectName("AddGenerator");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit;
    m_name->setObjectName("textName");
    m_id = new QLineEdit;
    m_id->setObjectName("textGenID");
    m_type = new QComboBox;
    m_type->setObjectName("cmbType");
    for (const std::string& e : app::AddDialogTypeEntries()) m_type->addItem(Q(e));
    // A duplicate keeps the type of its source: the entry is preselected and locked, and Ok still
    // reads it from the disabled box.
    if (duplicating) {
        m_type->setCurrentIndex(app::AddDialogIndexOfType(sourceType));
        m_type->setEnabled(false);
    }
    form->addRow("Unit Name:", m_name);
    form->addRow("Unit ID:", m_id);
    form->addRow("Type:", m_type);
    layout->addLayout(form);
    auto* busLabel = new QLabel("Bus List:");
    busLabel->setObjectName("lblBus");
    layout->addWidget(busLabel);
    m_buses = MakeList({"ID", "Name", "BasekV", "Area", "Region"}, this);
    m_buses->setObjectName("lvwBus");
    m_buses->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows kept in the order of a column's text; a header click sorts by its
    // column, ascending at the first click, then alternately.
    m_buses->setSortingEnabled(false);
    // With built-in sorting off, the sections must be made clickable here, or the handler below
    // would not be called.
    m_buses->header()->setSectionsClickable(true);
    m_buses->header()->setSortIndicatorShown(true);
    connect(m_buses->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // One flag serves all columns. If the first click is on ID, it sorts ascending; a
        // following click on Name sorts descending, although Name was not sorted before.
        m_busesAscending = !m_busesAscending;
        // sortItems also moves the header's sort indicator, and the row comparison takes its
        // column from there.
        m_buses->sortItems(column, m_busesAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    SetColumnTwips(m_buses, {800, 1000, 800, 1000, 1000});
    const auto buses = app::AddDialogBuses(env.context.CaseConnection);
    // Without buses the label keeps its plain caption and nothing is selected, so Ok passes bus 0
    // to the check.
    if (!buses.empty()) {
        busLabel->setText(QString("Bus List: %1").arg(buses.size()));
        for (const app::AddDialogBus& b : buses) {
            // Column 0 must stay the plain bus number, since Ok converts its text back to the ID.
            auto* item = new BusListItem(m_buses, {QString::number(b.busId), Q(b.name), Q(b.baseKV), Q(b.area), Q(b.region)});
            item->setData(0, Qt::UserRole, b.busId);
        }
        // Sorted before the selection is made, so that the preselected bus is the first one in
        // display order.
        m_buses->sortItems(0, Qt::AscendingOrder);
        m_buses->setCurrentItem(m_buses->topLevelItem(0));
        // Selected explicitly as well as made current, because Ok looks at the selected items and
        // not at the current one.
        m_buses->topLevelItem(0)->setSelected(true);
    }
    layout->addWidget(m_buses, 1);
    // A bus drop-down the dialog keeps empty and never reads.
    auto* busBox = new QComboBox(this);
    busBox->setObjectName("cmbBus");
    busBox->hide();
    auto* row = new QHBoxLayout;
    row->addStretch();
    AddButton(row, this, "cmdOK", "OK", [this] { Ok(); });
    AddButton(row, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(row);
    resize(560, 420);
}

// Makes a box display-only while its text can still be selected and copied. It takes the window's
// background colour, and the Tab key skips it because only a click gives it the focus.
void ShowOnly(QLineEdit* box) {
    box->setReadOnly(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
    box->setFocusPolicy(Qt::ClickFocus);
}

// Settles which row is current after a grid was refilled. A row outside the grid falls back to the
// current row, and no current row falls back to the first. With 5 rows and row 2 current, asking
// for 7 leaves row 2; with none current, asking for -1 gives row 0. An empty grid is left alone.
void KeepCurrentRow(QTableWidget* grid, int row) {
    if (row < 0 || row >= grid->rowCount()) row = grid->currentRow();
    if (row < 0 && grid->rowCount() > 0) row = 0;
    // The current column is kept; it is -1 when no cell is current, which max turns into column 0.
    if (row >= 0 && row != grid->currentRow()) grid->setCurrentCell(row, std::max(grid->currentColumn(), 0));
}

// Gathers the entries and has them checked against the case. A refusal shows its message, puts the
// focus on the box it names and leaves the dialog open with the entries intact.
void AddGeneratorDialog::Ok() {
    app::NewUnit unit;
    unit.name = S(m_name->text());
    unit.unitId = S(m_id->text());
    unit.type = app::TypeCodeOfEntry(S(m_type->currentText()));
    const auto selected = m_buses->selectedItems();
    // No selected row gives bus 0, and atoll also gives 0 for text that does not begin with a
    // number.
    unit.busId = selected.isEmpty() ? 0 : std::atoll(S(selected.front()->text(0).trimmed()).c_str());
    if (const auto refusal = app::CheckNewUnit(m_env.context.CaseConnection, unit)) {
        m_env.prompt.MessageBox(refusal->text, app::MsgButtons::OK, refusal->icon, refusal->title);
        if (refusal->focus == "textName") m_name->setFocus();
        if (refusal->focus == "textGenID") m_id->setFocus();
        if (refusal->focus == "lvwBus") m_buses->setFocus();
        return;
    }
    // Stored only after the check has passed and before the dialog ends, since AskNewUnit reads
    // the result once exec returns.
    m_result = unit;
    accept();
}

// ---------------------------------------------------------------- Generator list

GeneratorListForm::GeneratorListForm(UnitsEnv& env, long long viewerBus, const std::string& viewerUnit)
    : QDialog(env.parent), m_env(env) {
    setWindowTitle("Generator Editor");
    setObjectName("Generator");
    m_list = std::make_unique<app::UnitList>(env.context, env.prompt);
    // Bus 0 means that no particular unit was asked for. The selection has to precede the first
    // Redraw, which marks the current row.
    if (viewerBus != 0) m_list->SelectViewerUnit(viewerBus, viewerUnit);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    QStringList headers;
    for (const std::string& h : app::UnitListHeaders()) headers << Q(h);
    m_view = new QTreeWidget;
    m_view->setObjectName("ListView1");
    m_view->setColumnCount(headers.size());
    m_view->setHeaderLabels(headers);
    m_view->setRootIsDecorated(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAllColumnsShowFocus(true);
    SetColumnTwips(m_view, {1800, 900, 500, 800, 1000, 1100, 1100});
    left->addWidget(m_view, 1);
    auto* labels = new QHBoxLayout;
    m_count = new QLabel("Total # of Generators:");
    m_count->setObjectName("lblTotalGen");
    labels->addWidget(m_count);
    labels->addStretch();
    auto* selectedCaption = new QLabel("Selected Generator:");
    selectedCaption->setObjectName("Label2");
    labels->addWidget(selectedCaption);
    m_selected = new QLabel("none");
    m_selected->setObjectName("Label3");
    QFont selectedFont = m_selected->font();
    selectedFont.setPointSize(10);
    m_selected->setFont(selectedFont);
    labels->addWidget(m_selected);
    left->addLayout(labels);
    layout->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    AddButton(buttons, this, "btnADD", "Add", [this] { Add(); });
    m_edit = AddButton(buttons, this, "btnEDIT", "Edit", [this] { Edit(); });
    m_delete = AddButton(buttons, this, "btnDELETE", "Delete", [this] { Delete(); });
    AddButton(buttons, this, "cmdDuplicate", "Duplicate", [this] { Duplicate(); });
    AddButton(buttons, this, "cmdType", "Change Type", [this] {
        // The unit list calls back for the new type, and an empty answer means none was chosen.
        // The redraw follows in either case.
        m_list->ChangeType([this](int oldType) { return AskUnitType(this, oldType); });
        Redraw();
    });
    AddButton(buttons, this, "CmdFilter", "Filter", [this] {
        std::function<bool(const tq::db::Recordset&)> filter;
        // The filter is handed over only when the dialog reports success, so a cancelled dialog
        // leaves the previous filter in force.
        if (AskRecordFilter(this, m_env.prompt, app::RecordKind::Generator, app::UnitListHeaders(),
                            [this](int column) { return m_list->FilterValues(column); }, filter))
            m_list->SetFilter(filter);
        Redraw();
    });
    m_showAll = AddButton(buttons, this, "cmdShowAll", "Show All", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_list->ToggleShowAll(); });
        Redraw();
    });
    AddButton(buttons, this, "cmdConnView", "Connectivity", [this] {
        const auto bus = m_list->ConnectivityBus();
        if (!bus) return;
        // The hourglass from the viewer's load until it has closed.
        const BusyPointer busy;
        OpenNamedForm(m_env, "frmConnViewer", "Connectivity", {{"ConnViewerBusID", std::to_string(*bus)}});
    });
    AddButton(buttons, this, "cmdBidPattern", "Bid Pattern", [this] {
        if (!m_list->BidPatternAllowed()) return;
        // The bid pattern form loads first; the list steps aside as it is
        // shown and comes back when it closes.
        const bool shown = isVisible();
        {
            const HideWhenShown aside(this, "frmBidPattern");
            OpenLoading(m_env.parent, false, [&] { OpenNamedForm(m_env, "frmBidPattern", "Bid Pattern"); });
        }
        // QWidget's own setVisible: QDialog's would end the list's modal loop.
        if (shown) QWidget::setVisible(true);
    });
    buttons->addStretch();
    AddButton(buttons, this, "btnCLOSE", "Close", [this] { accept(); });
    layout->addLayout(buttons);

    // The row made current by the mouse, the arrow keys or type-ahead is the
    // selected unit; the list is not rebuilt, so a double click reaches the
    // row it began on and opens its editor.
    connect(m_view, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The signal also comes with no item when the view loses its current row; the unit list
        // then keeps its selection.
        if (!item) return;
        m_list->Click(m_view->indexOfTopLevelItem(item));
        ShowSelection();
    });
    // A click on the row that is already current does not change the current item, so it needs
    // this second handler to reach the unit list.
    connect(m_view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_list->Click(m_view->indexOfTopLevelItem(item));
        ShowSelection();
    });
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Edit works on the unit list's current row, so that row is set first.
        m_list->Click(m_view->indexOfTopLevelItem(item));
        Edit();
    });
    // Enter in the list opens the current unit's editor, as "Edit" does.
    auto* enter = new QAction(m_view);
    enter->setObjectName("ListView1Enter");
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Limits the shortcut to the list having the focus, so Enter on a button still belongs to that
    // button.
    enter->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(enter);
    connect(enter, &QAction::triggered, this, [this] { Edit(); });
    connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_list->SortByColumn(column);
        Redraw();
    });
    Redraw();
    resize(1000, 560);
    // Loaded: the main window's "Please wait..." is over.
    if (auto* host = dynamic_cast<app::ShellHost*>(env.parent)) host->SetStatusPanel(3, "", false);
}

// Called after each change of the current row. Edit and Delete share one condition, so they are
// enabled and disabled together.
void GeneratorListForm::ShowSelection() {
    m_selected->setText(Q(m_list->SelectedLabel()));
    m_edit->setEnabled(m_list->EditEnabled());
    m_delete->setEnabled(m_list->EditEnabled());
}

// Rebuilds all rows in the unit list's order, which keeps view index and list index equal for
// Click. As the view's signals are blocked meanwhile, the selection label and buttons are updated
// by the direct call at the end.
void GeneratorListForm::Redraw() {
    const QSignalBlocker quiet(m_view);  // a redraw selects no other unit
    m_view->clear();
    for (const app::UnitListRow& r : m_list->Rows()) {
        QStringList cells;
        for (const std::string& c : r.cells) cells << Q(c);
        AddListRow(m_view, cells, r.key);
    }
    // A negative index means no current row, and then nothing is marked. Otherwise the index must
    // lie within the rows just added, since the item is used without a test.
    if (m_list->Current() >= 0) {
        QTreeWidgetItem* item = m_view->topLevelItem(m_list->Current());
        m_view->setCurrentItem(item);
        item->setSelected(true);
        m_view->scrollToItem(item);
    }
    m_count->setText(Q(m_list->CountLabel()));
    m_showAll->setText(Q(m_list->ShowAllCaption()));
    ShowSelection();
}

// The unit list names the form that edits the current unit; an empty name means there is nothing
// to open. The row is refreshed only after the modal editor has closed, so it can show what was
// changed there.
void GeneratorListForm::Edit() {
    const std::string form = m_list->EditTarget();
    if (form.empty()) return;
    // A failure to open the editor leaves the row as it was.
    bool opened = false;
    OpenLoading(m_env.parent, true, [&] { opened = OpenNamedForm(m_env, form, "Edit"); });
    if (opened) m_list->RefreshCurrentRow();
    Redraw();
}

// The callback behind Add and Duplicate. Any ending other than OK gives an empty value, which
// tells the unit list that no unit was entered.
std::optional<app::NewUnit> GeneratorListForm::AskNewUnit(bool duplicating, int sourceType) {
    AddGeneratorDialog dialog(m_env, duplicating, sourceType);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
}

// The view is redrawn before the outcome is acted on, so the new row is already visible when its
// editor opens. Without buses the whole list form closes.
void GeneratorListForm::Add() {
    const auto outcome = m_list->Add([this](bool d, int t) { return AskNewUnit(d, t); });
    Redraw();
    if (outcome == app::UnitList::AddOutcome::NoBuses) reject();
    if (outcome == app::UnitList::AddOutcome::AddedEditNow) Edit();
}

// Unlike Add, this ignores the outcome and does not go on to the editor.
void GeneratorListForm::Duplicate() {
    m_list->Duplicate([this](bool d, int t) { return AskNewUnit(d, t); });
    Redraw();
}

void GeneratorListForm::Delete() {
    m_list->Delete();
    Redraw();
}

// ---------------------------------------------------------------- DispatchLoadDR

DispatchLoadDRForm::DispatchLoadDRForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Dispatchable Load: Demand Response");
    setObjectName("DispatchLoadDR");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The input widgets are not stored anywhere; the dialog owns them through its layout and
    // deletes them when it closes.
    for (const char* caption : {"Generator Name:", "Generator ID:", "Bus ID:", "Long Name:", "Long ID:",
                                "Initial Dispatch:"})
        form->addRow(caption, new QLineEdit);
    for (const char* caption : {"Commission Date:", "Retirement Date:"}) {
        auto* date = new DateField;
        date->SetEmptyAllowed(true);
        form->addRow(caption, date);
    }
    for (const char* caption : {"Commitment Area:", "Schedule Mode:", "Schedule Area/Region:"})
        form->addRow(caption, new QComboBox);
    layout->addLayout(form);
    auto* checks = new QHBoxLayout;
    checks->addWidget(new QCheckBox("In service"));
    checks->addWidget(new QCheckBox("Save To Binary"));
    layout->addLayout(checks);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // The form keeps nothing: both buttons only close it.
    AddButton(row, this, "cmdOK", "OK", [this] { accept(); });
    AddButton(row, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(row);
}

// ---------------------------------------------------------------- registration

void RegisterUnitForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    // Each opener captures this shared pointer, so the environment lives as long as the registry
    // holds an opener, well after this function has returned.
    auto env = std::make_shared<UnitsEnv>(UnitsEnv{parent, context, prompt, openers});
    openers.Register("Generator", [env](const app::FormRequest& r) {
        // Tested before the form is built, so a second request ends with the message and
        // constructs no second list.
        if (env->context.GeneratorEditorOpen) {
            env->prompt.MessageBox("Generator window is already open.", app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        // The members arrive as text. A BusID that does not begin with a number becomes 0, which
        // opens the list without a preselected unit.
        GeneratorListForm form(*env, std::atoll(r.Member("BusID").c_str()), r.Member("GeneratorID"));
        form.exec();
    });
    openers.Register("ThermalGenerator", [env](const app::FormRequest&) {
        ThermalGeneratorForm form(*env);
        // A form that did not load is dropped without being shown, and the opener returns
        // normally.
        if (form.Loaded()) form.exec();
    });
    openers.Register("frmGenMultiFuel", [env](const app::FormRequest& r) {
        GenMultiFuelForm form(*env, std::atoll(r.Member("GeneratorKey").c_str()));
        form.exec();
    });
    openers.Register("frmIOTemplate", [env](const app::FormRequest&) {
        IOTemplateForm form(*env);
        form.exec();
    });
    openers.Register("frmMaintenance", [env](const app::FormRequest&) {
        MaintenanceForm form(*env);
        form.exec();
    });
    openers.Register("DispatchLoadDR", [env](const app::FormRequest&) {
        DispatchLoadDRForm form(env->parent);
        form.exec();
    });
    // The remaining unit editors are registered with the same shared environment.
    RegisterUnitEditorForms(env, openers);
}

}  // namespace tq::ui
