/*
 * Builds the Qt dialogs that edit generating units, pumped-storage plants and their tables, and
 * registers an opener for each under a form name. A unit dialog loads an editor object in its
 * constructor and stops there if that fails; otherwise the editor's fields are copied into
 * widgets, and Ok() copies the widgets back before the editor saves. Text boxes are tied to fields
 * by pointers into the editor, and object names let an editor say which control gets the focus
 * after a refused save. Combo boxes carry positions in the editor's lists, not ids. The plant
 * list, the option tables and the mapping dialog work differently: they run a command on a backing
 * object and then redraw their rows from it.
 */
#include "app/ui/units/UnitEditorForms.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QTableView>
#include <QCloseEvent>
#include <QEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/units/UnitRows.h"
#include "app/core/units/UnitTypes.h"
#include "app/prompt/Prompt.h"
#include "common/ListViewOrder.h"
#include "common/NumberText.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/shell/FitColumns.h"

namespace tq::ui {

namespace {

// Only the texts go into the box. The ids are dropped, so `selected` and a later currentIndex()
// are positions in `items`, and -1 means no choice. Qt makes the first item added to an empty
// combo box current by itself, so the index has to be set after the loop, even when it is -1. The
// forms listen to activated(), which Qt sends for user choices only, so a refill does not run
// their handlers.
void Fill(QComboBox* box, const std::vector<std::pair<long long, std::string>>& items, int selected) {
    box->clear();
    for (const auto& [id, text] : items) box->addItem(Q(text));
    box->setCurrentIndex(selected);
}

// A unit's commission or retirement date: empty where the unit has none.
DateField* DateBox(const char* name) {
    auto* d = new DateField;
    d->setObjectName(name);
    d->SetEmptyAllowed(true);
    return d;
}

// The key filters of the editors' number boxes: only the characters of the
// set (besides the editing keys) get through.
void AcceptOnly(QLineEdit* box, const char* pattern) {
    // The pattern must match the whole text, but it limits the characters and not the form of the
    // number: with kDigitsAndPoint both "1.2.3" and an empty text get through. Code that reads
    // such a box still has to cope with them. The validator is a child of the box and is deleted
    // with it.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
}
const char* kDigitsAndPoint = "[0-9.]*";
// The minus sign is accepted at any place, so "-0.5" gets through and so does "5-".
const char* kSignedDigits = "[0-9.\\-]*";
const char* kDigits = "[0-9]*";

// Open runs inside Guarded because an opener may throw, as the one for "frmPSOption2" does when it
// finds no table for its setType. `members` are name and value pairs that the opener can read from
// the request, for instance setType with "1".
bool OpenNamed(UnitsEnv& env, const std::string& form, const std::string& caption,
               std::vector<std::pair<std::string, std::string>> members = {}) {
    return Guarded(env.prompt, app::MsgIcon::None,
                   [&] { env.openers.Open(app::FormRequest{form, caption, std::move(members)}, env.prompt); });
}

// The focus on the form's control of that name ("" none), its text selected
// when asked.
void FocusControl(QWidget* form, const std::string& name, bool select) {
    if (name.empty()) return;
    // findChild looks through all descendants for the exact, case-sensitive object name. The names
    // an editor puts into `focus` therefore have to match the setObjectName calls in these forms.
    // A name that matches no control leaves the focus where it is.
    auto* control = form->findChild<QWidget*>(Q(name));
    if (!control) return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* text = qobject_cast<QLineEdit*>(control); text && select) text->selectAll();
}

// Saves the form's editor; the form closes once the save went through.
template <class Editor>
void SaveAndClose(QDialog* form, app::Prompt& prompt, Editor& editor) {
    // `closed` becomes true only when Ok() returns true, so a refusal and an exception both leave
    // the dialog open with the user's input in it. Any editor type works here as long as it has an
    // Ok() that reports success.
    bool closed = false;
    Guarded(prompt, app::MsgIcon::None, [&] { closed = editor.Ok(); });
    if (closed) form->accept();
}

}  // namespace

// ---------------------------------------------------------------- GeneralUnitBox

void FillAreas(QComboBox* box, const std::vector<std::pair<long long, std::string>>& items, int selected) {
    // Fill is in the unnamed namespace and cannot be reached from elsewhere; this function gives
    // it external linkage for area lists.
    Fill(box, items, selected);
}

// The caller's list decides which text boxes appear and in what order. Each field pointer is kept
// and used by every later push and pull, so the strings must outlive this box and stay at the same
// address; the forms pass members of their own editor's fields. An empty `editArea` leaves out the
// Edit Area button.
GeneralUnitBox::GeneralUnitBox(const std::vector<Text>& texts, const char* serviceCaption,
                               std::function<void()> editArea, bool areaFrame)
    : QGroupBox() {
    m_form = new QFormLayout(this);
    for (const Text& t : texts) {
        auto* box = new QLineEdit;
        box->setObjectName(t.name);
        m_texts.emplace_back(t.field, box);
        m_form->addRow(t.caption, box);
    }
    m_area = new QComboBox;
    m_area->setObjectName("cmbArea");
    auto* areaRow = new QHBoxLayout;
    areaRow->addWidget(m_area, 1);
    if (editArea) AddButton(areaRow, this, "cmdArea", "Edit Area", std::move(editArea));
    if (areaFrame) {
        auto* frame = new QGroupBox("Commitment Area");
        frame->setLayout(areaRow);
        m_form->addRow(frame);
    } else {
        m_form->addRow("Commitment Area:", areaRow);
    }
    m_commission = DateBox("DTPicker1");
    m_retirement = DateBox("DTPicker2");
    m_form->addRow("Commission Date:", m_commission);
    m_form->addRow("Retirement Date:", m_retirement);
    m_service = new QCheckBox(serviceCaption);
    m_service->setObjectName("chkService");
    m_binary = new QCheckBox("Save To Binary");
    m_binary->setObjectName("chkSaveToBinary");
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_service);
    checks->addWidget(m_binary);
    m_form->addRow(checks);
}

// The name must be spelled as it was given to the constructor, case included: "TxtSubtype" does
// not find "TxtSubType". The result is null for a name that is not in the list, so a caller that
// uses it unchecked depends on that spelling.
QLineEdit* GeneralUnitBox::Box(const char* name) const {
    for (const auto& [field, box] : m_texts)
        if (box->objectName() == name) return box;
    return nullptr;
}

// The area combo box is not touched here, nor in PullCommon, so the code that moves a whole record
// has to handle the area itself.
void GeneralUnitBox::PushCommon(bool inService, bool saveToBinary, const OleDateTime& commission,
                                const OleDateTime& retirement) {
    for (const auto& [field, box] : m_texts) box->setText(Q(*field));
    m_service->setChecked(inService);
    m_binary->setChecked(saveToBinary);
    m_commission->SetOleDate(commission);
    m_retirement->SetOleDate(retirement);
}

// The method is const for the widgets only: it overwrites the editor's strings through the stored
// pointers. Texts are stored without any check or conversion to numbers, which leaves bad input
// for the editor to judge when it saves.
void GeneralUnitBox::PullCommon(bool& inService, bool& saveToBinary, OleDateTime& commission,
                                OleDateTime& retirement) const {
    for (const auto& [field, box] : m_texts) *field = S(box->text());
    inService = m_service->isChecked();
    saveToBinary = m_binary->isChecked();
    commission = m_commission->OleDate();
    retirement = m_retirement->OleDate();
}

// ---------------------------------------------------------------- ScheduleGridBox

ScheduleGridBox::ScheduleGridBox(app::MonthlySchedules& schedules, const std::vector<std::string>& monthNames,
                                 std::function<std::string()> title, app::Prompt& prompt)
    : m_schedules(schedules) {
    // The handlers below keep using `schedules` and `prompt` by reference, so both must outlive
    // this widget. The constructor leaves the grid without rows; the owner has to call Show() once
    // its data is ready, as HydroGeneratorForm does in Push().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    m_type = new QComboBox;
    m_type->setObjectName("cmbCostType");
    for (const app::ScheduleType& t : schedules.Types()) m_type->addItem(Q(t.text));
    top->addWidget(new QLabel("Data type:"));
    top->addWidget(m_type);
    top->addStretch();
    m_unit = new QLabel;
    top->addWidget(m_unit);
    layout->addLayout(top);
    m_grid = new QTableWidget(0, 13);
    m_grid->setObjectName("costDataGrid");
    // Column 0 is the year and columns 1 to 12 are the months. A shorter list of month names is
    // padded with blanks: with 10 names there are 11 headings and two empty ones follow, so no
    // column falls back to Qt's default number.
    QStringList heads{"Year"};
    for (const std::string& m : monthNames) heads << Q(m);
    while (heads.size() < 13) heads << QString();
    m_grid->setHorizontalHeaderLabels(heads);
    // Each month (grid width - 500 twips) / 13 wide.
    std::vector<double> monthShares(13, 1.0 / 13);
    monthShares[0] = -1;
    // Widths given in twips are divided by 15 to get pixels, since 1440 twips and 96 pixels both
    // make an inch. The integer division turns 500 twips into 33 pixels.
    KeepColumnShares(m_grid, monthShares, 500 / 15);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    // Show() stands outside the guard, so the grid is redrawn from the schedules even when the
    // command failed partway.
    AddButton(row, this, "costADD", "&Add", [this, &prompt] {
        Guarded(prompt, app::MsgIcon::None, [&] { m_schedules.Add(); });
        Show();
    });
    AddButton(row, this, "costDEL", "&Delete", [this, &prompt] {
        // currentRow() is -1 when the grid has no current cell, and Delete receives that value as
        // it is.
        Guarded(prompt, app::MsgIcon::None, [&] { m_schedules.Delete(m_grid->currentRow()); });
        Show();
    });
    row->addStretch();
    layout->addLayout(row);
    // Show() sets the combo box from Selected() again, so a choice that the schedules did not take
    // is also undone on screen.
    connect(m_type, qOverload<int>(&QComboBox::activated), this, [this, &prompt](int index) {
        Guarded(prompt, app::MsgIcon::None, [&] { m_schedules.Select(index); });
        Show();
    });
    // The title is a function and not a string because the name can be edited while the form is
    // open; calling it here picks up the name at the moment of the double-click.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this, title](int r, int c) {
        m_schedules.DoubleClick(r, c, title());
        Show();
    });
    // A row heading has no column, so -1 is passed to tell this case from a click on the year or
    // on a month.
    connect(m_grid->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this, title](int r) {
        m_schedules.DoubleClick(r, -1, title());
        Show();
    });
}

// The grid keeps no data of its own and is rebuilt in full from m_schedules, so each command has
// to be followed by this call. The row count must be set before the items, because an item outside
// the table's range is not shown. setItem deletes the item it replaces.
void ScheduleGridBox::Show() {
    m_type->setCurrentIndex(m_schedules.Selected());
    m_unit->setText(Q(m_schedules.Caption()));
    const auto& rows = m_schedules.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const app::ScheduleRow& row = rows[static_cast<std::size_t>(r)];
        m_grid->setItem(r, 0, new QTableWidgetItem(QString::number(row.year)));
        // Month 0 goes to column 1 and month 11 to column 12, because the year takes column 0.
        for (int m = 0; m < 12; ++m) m_grid->setItem(r, m + 1, new QTableWidgetItem(Q(row.MonthText(m))));
    }
}

// ---------------------------------------------------------------- HydroGenerator

HydroGeneratorForm::HydroGeneratorForm(UnitsEnv& env)
    : QDialog(env.parent), m_env(env), m_editor(env.context, env.prompt) {
    setObjectName("HydroGenerator");
    setWindowTitle("Hydro Generator Editor");
    // The form counts as loaded only when both Guarded and Load() report success. The left side of
    // && runs first, so the lambda has already stored Load()'s answer in m_loaded by the time the
    // right side reads it.
    m_loaded = Guarded(env.prompt, app::MsgIcon::None, [&] { m_loaded = m_editor.Load(); }) && m_loaded;
    // After a failed load the constructor leaves without creating any widget. The caller must
    // therefore test Loaded() before exec(), and Push(), Pull() and Ok() must not run on such a
    // form.
    if (!m_loaded) return;
    app::HydroFields& f = m_editor.f;
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    // General data.
    m_general = new GeneralUnitBox({{&f.name, "TxtGenName", "Generator Name:"},
                                    {&f.bus, "txtBus", "Bus ID:"},
                                    {&f.unitId, "TxtGenID", "Generator ID:"},
                                    {&f.longId, "TxtGenLongID", "Long ID:"},
                                    {&f.longName, "TxtGenLongName", "Long Name:"},
                                    {&f.subType, "TxtSubType", "Sub Type:"},
                                    {&f.initialDispatch, "txtInitialDispatch", "Initial Dispatch:"}},
                                   "In Service", [this] {
                                       // What the user has typed is stored in the fields before
                                       // the area form opens. Afterwards only the area list is
                                       // filled again, so the other widgets keep their contents
                                       // without a full Push().
                                       Pull();
                                       OpenNamed(m_env, "frmLoadArea", "Edit Area");
                                       m_editor.RefreshAreas();
                                       FillAreas(m_general->Area(), m_editor.areas, m_editor.f.area);
                                   });
    columns->addWidget(m_general, 2);

    // Dispatch mode, curve and regions.
    auto* right = new QVBoxLayout;
    auto* modeBox = new QGroupBox("Dispatch Mode");
    modeBox->setObjectName("fraDispatchMode");
    auto* modes = new QHBoxLayout(modeBox);
    auto* group = new QButtonGroup(this);
    // Each button's id in the group is the dispatch mode number, 0 to 3, so the id of a clicked
    // button can go straight into f.mode.
    for (int i = 0; i < 4; ++i) {
        m_modes[i] = new QRadioButton(Q(app::HydroDispatchModes()[static_cast<std::size_t>(i)]));
        m_modes[i]->setObjectName(QString("optDispatchMode%1").arg(i));
        group->addButton(m_modes[i], i);
        modes->addWidget(m_modes[i]);
    }
    // The fourth mode cannot be chosen by the user, but Push() still ticks it when the loaded unit
    // has mode 3.
    m_modes[3]->setEnabled(false);
    // idClicked comes from user clicks only and not from setChecked(). That is why Push() has to
    // call EnableForMode() itself, and why Pull() does not need to read the mode.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        m_editor.f.mode = id;
        EnableForMode();
    });
    m_spillage = new QCheckBox("Spillige");
    m_spillage->setObjectName("chkSpillage");
    modes->addWidget(m_spillage);
    right->addWidget(modeBox);

    m_curveBox = new QGroupBox;
    auto* curveForm = new QFormLayout(m_curveBox);
    m_curve = new QComboBox;
    m_curve->setObjectName("cmbShape");
    auto* curveRow = new QHBoxLayout;
    curveRow->addWidget(m_curve, 1);
    AddButton(curveRow, m_curveBox, "cmdEditShape", "Edit Curve", [this] {
        // The editor works on f.curve, which may be behind the combo box, so the choice is copied
        // first. The other fields are not needed here and are left as they are.
        m_editor.f.curve = m_curve->currentIndex();
        // Reading the curve and showing the data editor: an error shows
        // "Error: " and its description.
        Guarded(
            m_env.prompt, app::MsgIcon::None,
            [&] {
                auto members = m_editor.EditCurveMembers();
                // An empty result means there is nothing to edit and no form opens. Open is called
                // directly, because the guard inside OpenNamed would report a failure without the
                // "Error: " prefix.
                if (members)
                    m_env.openers.Open(app::FormRequest{"ShapeEditForm", "Edit Curve", std::move(*members)},
                                       m_env.prompt);
            },
            "Error: ");
    });
    AddButton(curveRow, m_curveBox, "CmdNewCurve", "New Curve", [this] {
        m_editor.f.curve = m_curve->currentIndex();
        // When NewCurve() answers false the combo box keeps its list and its choice. Otherwise
        // both are taken from the editor, since a new entry can shift the positions.
        if (m_editor.NewCurve()) Fill(m_curve, m_editor.curves, m_editor.f.curve);
    });
    curveForm->addRow("Curve Name:", curveRow);
    // The multiplier and capacity boxes have no member of their own. Their entry in m_texts is the
    // only way Push() and Pull() reach them, so a box left out of it would be neither filled nor
    // saved.
    auto* mult = new QLineEdit;
    mult->setObjectName("TxtMultiplier");
    AcceptOnly(mult, kDigitsAndPoint);
    m_texts.emplace_back(&f.multiplier, mult);
    curveForm->addRow("Multiplier:", mult);
    auto* cap = new QLineEdit;
    cap->setObjectName("txtCap");
    m_texts.emplace_back(&f.capacity, cap);
    curveForm->addRow("Capacity:", cap);
    right->addWidget(m_curveBox);

    auto* regionBox = new QGroupBox("Region Scheduling");
    auto* regionLayout = new QVBoxLayout(regionBox);
    m_regions = MakeList({"RegionName", "Weight"}, regionBox);
    m_regions->setObjectName("lvwRegionWeight");
    m_regions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_regions->header()->setStretchLastSection(false);
    // Twips again: 2000 / 15 gives 133 pixels and 1200 / 15 gives 80.
    m_regions->setColumnWidth(0, 2000 / 15);
    m_regions->setColumnWidth(1, 1200 / 15);
    regionLayout->addWidget(m_regions, 1);
    auto* pick = new QHBoxLayout;
    pick->addWidget(new QLabel("Region:"));
    m_region = new QComboBox;
    m_region->setObjectName("cmbRegion");
    // The regions are listed in the order of m_editor.regions, because AddRegion is handed the
    // position chosen here. With no regions at all that position is -1.
    for (const auto& r : m_editor.regions) m_region->addItem(Q(r.second));
    if (m_region->count() > 0) m_region->setCurrentIndex(0);
    pick->addWidget(m_region, 1);
    pick->addWidget(new QLabel("Weight:"));
    m_weight = new QLineEdit;
    m_weight->setObjectName("txtRegionWeight");
    AcceptOnly(m_weight, kDigitsAndPoint);
    pick->addWidget(m_weight);
    AddButton(pick, regionBox, "cmdAddRegion", "Add", [this] {
        // ShowRegions() clears the list and with it the selection, so the refill is wrapped in
        // KeepSelections. When AddRegion refuses the entry, the list is not touched.
        if (m_editor.AddRegion(m_region->currentIndex(), S(m_weight->text()))) KeepSelections(this, [this] { ShowRegions(); });
    });
    // Delete removes the first selected row in list order; the other
    // selected rows stay selected.
    AddButton(pick, regionBox, "cmdDeleteRegion", "Delete", [this] {
        // The handler must return after one deletion. ShowRegions() has replaced all items by
        // then, and with a restored selection a continued loop would go on to delete the other
        // selected rows as well.
        for (int i = 0; i < m_regions->topLevelItemCount(); ++i) {
            if (!m_regions->topLevelItem(i)->isSelected()) continue;
            KeepSelections(this, [&] {
                m_editor.DeleteRegion(i);
                ShowRegions();
            });
            return;
        }
    });
    regionLayout->addLayout(pick);
    // A double-click edits the weight of the first selected row; the rows
    // keep their places and their selection.
    connect(m_regions, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*) {
        // The selected positions are noted before the edit, because ShowRegions() deletes the
        // items that hold the selection. The list can be empty, for instance when a double-click
        // with Ctrl held has toggled the row off. The later test against the row count covers a
        // list that has become shorter.
        std::vector<int> selected;
        for (int i = 0; i < m_regions->topLevelItemCount(); ++i)
            if (m_regions->topLevelItem(i)->isSelected()) selected.push_back(i);
        if (selected.empty()) return;
        m_editor.EditRegionWeight(selected.front());
        ShowRegions();
        for (int i : selected)
            if (i < m_regions->topLevelItemCount()) m_regions->topLevelItem(i)->setSelected(true);
    });
    right->addWidget(regionBox, 1);
    columns->addLayout(right, 3);

    auto* costBox = new QGroupBox("Cost");
    auto* costLayout = new QVBoxLayout(costBox);
    // The grid's boxes are titled with the name as the name box holds it.
    m_schedules = new ScheduleGridBox(m_editor.Schedules(), env.context.MonthNames,
                                      [this] {
                                          // The whole general box is pulled, not just the name, so
                                          // a double-click in the cost grid also stores the other
                                          // general fields.
                                          m_general->Pull(m_editor.f);
                                          return "Unit: '" + m_editor.f.name + "'";
                                      },
                                      env.prompt);
    costLayout->addWidget(m_schedules);
    // This is a second handler on the same combo box. ScheduleGridBox connected its own one first,
    // and Qt calls them in the order of connection, so the data has been switched by the time the
    // frame gets its new title.
    connect(m_schedules->TypeBox(), qOverload<int>(&QComboBox::activated), this, [this, costBox](int index) {
        costBox->setTitle(m_schedules->TypeBox()->itemText(index));
    });
    // Loading chose the first data type, and the frame shows its name.
    costBox->setObjectName("frameCost");
    costBox->setTitle(m_schedules->TypeBox()->currentText());
    layout->addWidget(costBox, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddButton(buttons, this, "cmdOk", "&OK", [this] { Ok(); });
    AddButton(buttons, this, "cmdCancel", "&Cancel", [this] {
        m_editor.Cancel();
        reject();
    });
    layout->addLayout(buttons);
    // Push() writes to widgets created all over this constructor, so it has to come after the last
    // of them.
    Push();
    resize(1040, 700);
}

void HydroGeneratorForm::Push() {
    app::HydroFields& f = m_editor.f;
    m_general->Push(f, m_editor.areas);
    for (auto& [field, box] : m_texts) box->setText(Q(*field));
    m_spillage->setChecked(f.spillage);
    Fill(m_curve, m_editor.curves, f.curve);
    // A negative mode leaves all four buttons unticked. EnableForMode() must still run, because
    // setChecked() does not trigger the click handler.
    if (f.mode >= 0) m_modes[f.mode]->setChecked(true);
    EnableForMode();
    ShowRegions();
    m_schedules->Show();
}

// The dispatch mode and the region weights are missing here on purpose: their handlers change the
// editor at once. The remaining widgets have no such handler and are only read here, so an action
// that needs current values must call Pull() first.
void HydroGeneratorForm::Pull() {
    app::HydroFields& f = m_editor.f;
    m_general->Pull(f);
    for (auto& [field, box] : m_texts) *field = S(box->text());
    f.spillage = m_spillage->isChecked();
    f.curve = m_curve->currentIndex();
}

// The editor decides what the mode allows. Disabling the group box and the schedule box also
// disables the controls inside them, so the single controls need no calls of their own.
void HydroGeneratorForm::EnableForMode() {
    m_curveBox->setEnabled(m_editor.CurveControlsEnabled());
    m_schedules->setEnabled(m_editor.GridControlsEnabled());
}

// Rows are added in the order of regionWeights, and Delete and the double-click pass a row's
// position back to the editor. A different display order would make them act on the wrong region.
void HydroGeneratorForm::ShowRegions() {
    m_regions->clear();
    for (const auto& [name, weight] : m_editor.f.regionWeights) AddListRow(m_regions, {Q(name), Q(weight)}, 0);
}

void HydroGeneratorForm::Ok() {
    Pull();
    // A control name left from an earlier refused save must not move the focus this time, so it is
    // cleared before the editor runs.
    m_editor.focus.clear();
    SaveAndClose(this, m_env.prompt, m_editor);
    // result() is Accepted only after SaveAndClose has called accept(). In the other case the
    // dialog is still open and the control named by the editor gets the focus.
    if (result() != QDialog::Accepted) FocusControl(this, m_editor.focus, m_editor.selectText);
}

// ---------------------------------------------------------------- ChangeType

ChangeTypeDialog::ChangeTypeDialog(QWidget* parent, int oldType) : QDialog(parent) {
    setWindowTitle("Change Generator Type");
    setObjectName("ChangeType");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_type = new QComboBox;
    m_type->setObjectName("cmbType");
    for (const std::string& e : app::ChangeTypeEntries()) m_type->addItem(Q(e));
    // The position in the list is not the type code. ChangeTypeIndexOfCode and
    // ChangeTypeCodeOfIndex translate between the two, and both have to agree with the order of
    // ChangeTypeEntries().
    m_type->setCurrentIndex(app::ChangeTypeIndexOfCode(oldType));
    form->addRow("Type:", m_type);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addStretch();
    AddButton(row, this, "cmdOK", "OK", [this] { Ok(); });
    AddButton(row, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(row);
}

void ChangeTypeDialog::Ok() {
    // An entry whose code is 0 does not change m_chosen, so the value from before is kept. The
    // dialog is accepted all the same.
    const int code = app::ChangeTypeCodeOfIndex(m_type->currentIndex());
    if (code != 0) m_chosen = code;
    accept();
}

// Runs the dialog modally. Cancel, Escape and the window's close button give an empty result,
// which the caller must tell apart from a chosen code.
std::optional<int> AskUnitType(QWidget* parent, int oldType) {
    ChangeTypeDialog dialog(parent, oldType);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
}

// ---------------------------------------------------------------- frmHourlyResource

HourlyResourceForm::HourlyResourceForm(UnitsEnv& env)
    : QDialog(env.parent), m_env(env), m_editor(env.context, env.prompt) {
    setObjectName("frmHourlyResource");
    setWindowTitle("Hourly Resource");
    m_loaded = Guarded(env.prompt, app::MsgIcon::None, [&] { m_loaded = m_editor.Load(); }) && m_loaded;
    if (!m_loaded) return;
    app::HourlyFields& f = m_editor.f;
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    m_general = new GeneralUnitBox({{&f.name, "TxtGenName", "Generator Name:"},
                                    {&f.bus, "txtBus", "Bus ID:"},
                                    {&f.unitId, "TxtGenID", "Generator ID:"},
                                    {&f.longId, "TxtGenLongID", "Long ID:"},
                                    {&f.longName, "TxtGenLongName", "Long Name:"},
                                    {&f.initialDispatch, "TxtInitialDispatch", "Initial Dispatch:"},
                                    {&f.subType, "TxtSubType", "Sub Type:"}},
                                   "In service", [this] {
                                       Pull();
                                       OpenNamed(m_env, "frmLoadArea", "Edit Area");
                                       m_editor.RefreshAreas();
                                       FillAreas(m_general->Area(), m_editor.areas, m_editor.f.area);
                                   });
    columns->addWidget(m_general, 1);
    // Creates a text box, ties it to its field through m_texts and returns it, so that a key
    // filter can be put on it in the same statement. Boxes must be made before Push() at the end
    // of the constructor, or they stay empty.
    const auto text = [&](QFormLayout* into, std::string* field, const char* name) {
        auto* box = new QLineEdit;
        box->setObjectName(name);
        m_texts.emplace_back(field, box);
        into->addRow(box);
        return box;
    };

    auto* profile = new QGroupBox("Hourly Shape Profile");
    auto* right = new QVBoxLayout(profile);
    auto* top = new QFormLayout;
    m_type = new QComboBox;
    m_type->setObjectName("cmbType");
    for (const std::string& t : app::HourlyResourceTypes()) m_type->addItem(Q(t));
    top->addRow(m_type);
    text(top, &f.capacity, "TxtCAP");
    m_spillage = new QCheckBox("Spillage");
    m_spillage->setObjectName("chkSpillage");
    top->addRow(m_spillage);
    right->addLayout(top);
    // These tables run in step: index 0 is the unit commitment frame and index 1 the economic
    // dispatch frame. The same index is used for f.shape, f.multiplier, f.variation and f.pdf, so
    // a change of order here would swap the saved values.
    const char* frames[2] = {"Unit Commitment", "Economic Dispatch"};
    const char* shapeNames[2] = {"cmbShape", "cmbDispatchHrShape"};
    const char* multNames[2] = {"txtHrMult", "txtDispatchMlt"};
    const char* varNames[2] = {"CMTVariation", "DSPVariation"};
    const char* pdfNames[2] = {"cmbCMTpdf", "cmbDSPpdf"};
    const char* newNames[2] = {"cmdNewShape", "cmd_DispatchNewShap"};
    const char* editNames[2] = {"cmdEditShape", "cmd_DispatchEditShap"};
    for (int i = 0; i < 2; ++i) {
        auto* box = new QGroupBox(frames[i]);
        auto* boxForm = new QFormLayout(box);
        m_shape[i] = new QComboBox;
        m_shape[i]->setObjectName(shapeNames[i]);
        boxForm->addRow(m_shape[i]);
        // The multiplier may be negative, so it gets the filter with the minus sign; the variation
        // box below accepts free text.
        AcceptOnly(text(boxForm, &f.multiplier[i], multNames[i]), kSignedDigits);
        text(boxForm, &f.variation[i], varNames[i]);
        m_pdf[i] = new QComboBox;
        m_pdf[i]->setObjectName(pdfNames[i]);
        for (const std::string& d : app::ShapeDistributions()) m_pdf[i]->addItem(Q(d));
        boxForm->addRow(m_pdf[i]);
        auto* buttons = new QHBoxLayout;
        // Both frames choose from the same list of shapes. A new shape made from either button
        // therefore refills both combo boxes, each with its own selected position from the editor.
        AddButton(buttons, box, newNames[i], "New Shape", [this] {
            Pull();
            if (m_editor.NewShape()) {
                Fill(m_shape[0], m_editor.shapes, m_editor.f.shape[0]);
                Fill(m_shape[1], m_editor.shapes, m_editor.f.shape[1]);
            }
        });
        AddButton(buttons, box, editNames[i], "Edit Shape", [this, i] {
            // The editor looks up the shape through its fields, so the choice on screen has to be
            // stored first. `i` tells it which of the two frames was meant. An error or an empty
            // result ends the handler before a form opens.
            Pull();
            std::optional<std::vector<std::pair<std::string, std::string>>> members;
            if (!Guarded(m_env.prompt, app::MsgIcon::None, [&] { members = m_editor.EditShapeMembers(i); }) || !members) return;
            OpenNamed(m_env, "ShapeEditForm", "Edit Shape", *members);
        });
        buttons->addStretch();
        boxForm->addRow(buttons);
        right->addWidget(box);
    }
    columns->addWidget(profile, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddButton(buttons, this, "cmdOK", "OK", [this] { Ok(); });
    AddButton(buttons, this, "cmdCancel", "Cancel", [this] {
        m_editor.Cancel();
        reject();
    });
    layout->addLayout(buttons);
    Push();
    resize(900, 560);
}

void HourlyResourceForm::Push() {
    app::HourlyFields& f = m_editor.f;
    m_general->Push(f, m_editor.areas);
    for (auto& [field, box] : m_texts) box->setText(Q(*field));
    m_spillage->setChecked(f.spillage);
    m_type->setCurrentIndex(f.type);
    // The shape lists are refilled on each call because the editor's list can change, while the
    // distribution lists were filled once in the constructor and only get a new position.
    for (int i = 0; i < 2; ++i) {
        Fill(m_shape[i], m_editor.shapes, f.shape[i]);
        m_pdf[i]->setCurrentIndex(f.pdf[i]);
    }
}

void HourlyResourceForm::Pull() {
    app::HourlyFields& f = m_editor.f;
    m_general->Pull(f);
    for (auto& [field, box] : m_texts) *field = S(box->text());
    f.spillage = m_spillage->isChecked();
    // The type combo box has no handler, so this line is the only place where the user's choice
    // reaches the fields.
    f.type = m_type->currentIndex();
    for (int i = 0; i < 2; ++i) {
        f.shape[i] = m_shape[i]->currentIndex();
        f.pdf[i] = m_pdf[i]->currentIndex();
    }
}

void HourlyResourceForm::Ok() {
    Pull();
    m_editor.focus.clear();
    SaveAndClose(this, m_env.prompt, m_editor);
    if (result() != QDialog::Accepted) FocusControl(this, m_editor.focus, m_editor.selectText);
}

// ---------------------------------------------------------------- VirtualBid

VirtualBidForm::VirtualBidForm(UnitsEnv& env) : QDialog(env.parent), m_env(env), m_editor(env.context, env.prompt) {
    setObjectName("VirtualBid");
    setWindowTitle("Virtual Bid");
    m_loaded = Guarded(env.prompt, app::MsgIcon::None, [&] { m_loaded = m_editor.Load(); }) && m_loaded;
    if (!m_loaded) return;
    app::VirtualBidFields& f = m_editor.f;
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    // No handler for the area button is passed, so this form offers the area list without an Edit
    // Area button.
    m_general = new GeneralUnitBox({{&f.name, "TxtGenName", "Generator Name:"},
                                    {&f.bus, "txtBus", "Bus ID:"},
                                    {&f.unitId, "TxtGenID", "Generator ID:"},
                                    {&f.longId, "TxtGenLongID", "Long ID:"},
                                    {&f.longName, "TxtGenLongName", "Long Name:"},
                                    {&f.initialDispatch, "txtInitialDispatch", "Initial Dispatch:"}},
                                   "In service");
    columns->addWidget(m_general, 1);

    auto* bids = new QGroupBox;
    auto* grid = new QGridLayout(bids);
    // The two buttons end up with the same parent, and Qt then makes radio buttons exclude each
    // other. No button group is needed as long as both stay in this box.
    m_supply = new QRadioButton("Virtual Supply Bid");
    m_supply->setObjectName("optSupply");
    m_demand = new QRadioButton("Virtual Demand Bid");
    m_demand->setObjectName("optDemand");
    grid->addWidget(m_supply, 0, 0, 1, 2);
    grid->addWidget(m_demand, 0, 2);
    grid->addWidget(new QLabel("Capacity (MW)"), 1, 1);
    grid->addWidget(new QLabel("Price ($/MWh)"), 1, 2);
    // The index counts from 0 while the label counts from 1, and two grid rows are taken by the
    // headings. For i = 0 the label is "Block 1", the names are chkBlock0, txtCap0 and txtPrice0,
    // and the grid row is 2; the last block, i = 9, stands in row 11.
    for (int i = 0; i < 10; ++i) {
        m_block[i] = new QCheckBox(QString("Block %1").arg(i + 1));
        m_block[i]->setObjectName(QString("chkBlock%1").arg(i));
        m_cap[i] = new QLineEdit;
        m_cap[i]->setObjectName(QString("txtCap%1").arg(i));
        m_price[i] = new QLineEdit;
        m_price[i]->setObjectName(QString("txtPrice%1").arg(i));
        AcceptOnly(m_cap[i], kDigitsAndPoint);
        AcceptOnly(m_price[i], kDigitsAndPoint);
        grid->addWidget(m_block[i], i + 2, 0);
        grid->addWidget(m_cap[i], i + 2, 1);
        grid->addWidget(m_price[i], i + 2, 2);
        // The editor may refuse a tick, and the box is then unticked again; this does not call the
        // handler a second time, since clicked() is not sent by setChecked(). After either answer
        // the two text boxes follow boxesEnabled, so the rule for enabling them stays in the
        // editor.
        connect(m_block[i], &QCheckBox::clicked, this, [this, i](bool checked) {
            if (!m_editor.CheckBlock(i, checked)) m_block[i]->setChecked(false);
            m_cap[i]->setEnabled(m_editor.f.boxesEnabled[static_cast<std::size_t>(i)]);
            m_price[i]->setEnabled(m_editor.f.boxesEnabled[static_cast<std::size_t>(i)]);
        });
    }
    columns->addWidget(bids, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddButton(buttons, this, "cmdOk", "OK", [this] { Ok(); });
    AddButton(buttons, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(buttons);
    Push();
}

void VirtualBidForm::Push() {
    app::VirtualBidFields& f = m_editor.f;
    m_general->Push(f, m_editor.areas);
    // The kind is 1 for supply and 2 for demand. Any other value leaves both buttons unticked, and
    // Pull() then gives 0.
    m_supply->setChecked(f.kind == 1);
    m_demand->setChecked(f.kind == 2);
    for (int i = 0; i < 10; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        m_block[i]->setChecked(f.used[k]);
        m_cap[i]->setText(Q(f.cap[k]));
        m_price[i]->setText(Q(f.price[k]));
        m_cap[i]->setEnabled(f.boxesEnabled[k]);
        m_price[i]->setEnabled(f.boxesEnabled[k]);
    }
}

// The block ticks are not read here, because every click on one has already been handed to
// CheckBlock. Capacities and prices are taken from all ten rows, also from those whose boxes are
// disabled.
void VirtualBidForm::Pull() {
    app::VirtualBidFields& f = m_editor.f;
    m_general->Pull(f);
    f.kind = m_supply->isChecked() ? 1 : m_demand->isChecked() ? 2 : 0;
    for (int i = 0; i < 10; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        f.cap[k] = S(m_cap[i]->text());
        f.price[k] = S(m_price[i]->text());
    }
}

void VirtualBidForm::Ok() {
    Pull();
    SaveAndClose(this, m_env.prompt, m_editor);
}

// ---------------------------------------------------------------- storage frame

StorageUnitForm::StorageUnitForm(UnitsEnv& env, const app::StorageKind& kind)
    : QDialog(env.parent), m_env(env), m_editor(env.context, env.prompt, kind) {
    // One class serves several unit types. `kind` gives the form name, the caption, the number
    // fields and the optional rows, and the opener for this form is registered under the same
    // name.
    setObjectName(kind.form);
    setWindowTitle(kind.caption);
    m_loaded = Guarded(env.prompt, app::MsgIcon::None, [&] { m_loaded = m_editor.Load(); }) && m_loaded;
    if (!m_loaded) return;
    app::StorageFields& f = m_editor.f;
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    m_general = new GeneralUnitBox({{&f.name, "TxtGenName", "Generator Name:"},
                                    {&f.longName, "TxtGenLongName", "Long Name:"},
                                    {&f.longId, "TxtGenLongID", "Long ID:"},
                                    {&f.bus, "txtBus", "Bus ID:"},
                                    {&f.unitId, "TxtGenID", "Generator ID:"},
                                    {&f.initialDispatch, "txtInitialDispatch", "Initial Dispatch:"}},
                                   "In service");
    // This form has no Push(): the general box is filled here and the other widgets as they are
    // created. A later change of the fields is therefore not shown by itself, except for the
    // target list, which ShowTargets() can refill.
    m_general->Push(f, m_editor.areas);
    QFormLayout* form = m_general->Form();
    m_mode = new QComboBox;
    m_mode->setObjectName("cmbScheduleMode");
    for (const std::string& m : app::StorageScheduleModes()) m_mode->addItem(Q(m));
    m_mode->setCurrentIndex(f.scheduleMode);
    form->addRow("Schedule Mode:", m_mode);
    m_target = new QComboBox;
    m_target->setObjectName("cmbScheduleAR");
    form->addRow("Schedule Area/Region:", m_target);
    // The mode decides which targets can be chosen, so the second list is rebuilt at once.
    // SetScheduleMode has then stored the mode in the editor, and Pull() leaves it out.
    connect(m_mode, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_editor.SetScheduleMode(index);
        ShowTargets();
    });
    ShowTargets();
    columns->addWidget(m_general, 1);

    auto* storage = new QGroupBox;
    auto* sform = new QFormLayout(storage);
    // The profile and fuel rows exist only for kinds that ask for them. Pull() tests the pointers
    // before it reads them, so new optional rows need the same test.
    if (kind.profile) {
        m_profile = new QComboBox;
        m_profile->setObjectName("cmbInCurve");
        Fill(m_profile, m_editor.shapes, f.profile);
        auto* row = new QHBoxLayout;
        row->addWidget(m_profile, 1);
        AddButton(row, storage, "cmdEditShape", "Edit", [this] {
            // Only the profile choice is copied, as it is all that this button needs from the
            // screen. With nothing to edit, no form is opened.
            m_editor.f.profile = m_profile->currentIndex();
            const auto members = m_editor.EditProfileMembers();
            if (members) OpenNamed(m_env, "ShapeEditForm", "Edit", *members);
        });
        sform->addRow("Inflow Profile:", row);
    }
    if (kind.fuel) {
        m_fuel = new QComboBox;
        m_fuel->setObjectName("cmbFuel");
        Fill(m_fuel, m_editor.fuels, f.fuel);
        sform->addRow("Fuel Name:", m_fuel);
    }
    // The charging window stands between the minimum charging requirement
    // and the reserve contribution.
    const auto chargingHours = [&] {
        m_start = new QComboBox;
        m_start->setObjectName("cmbChargingStartTime");
        m_end = new QComboBox;
        m_end->setObjectName("cmbChargingEndTime");
        for (int h = 1; h <= 24; ++h) {
            m_start->addItem(QString::number(h));
            m_end->addItem(QString::number(h));
        }
        // The boxes must be editable before the text is set. setCurrentText puts any text into an
        // editable box, while in a fixed one it can only pick an entry that exists, so a stored
        // hour outside 1 to 24 would be lost.
        m_start->setEditable(true);
        m_end->setEditable(true);
        m_start->setCurrentText(Q(f.startHour));
        m_end->setCurrentText(Q(f.endHour));
        sform->addRow("Charging Start Time:", m_start);
        sform->addRow("Charging End Time:", m_end);
    };
    // The position ties kind.numbers, f.values and m_numbers together, and Pull() writes the boxes
    // back by that position. Each entry must therefore add exactly one box to m_numbers, and the
    // hour boxes are kept out of it.
    for (std::size_t i = 0; i < kind.numbers.size(); ++i) {
        // string_view makes this a comparison of the texts and not of addresses. The hours appear
        // only when the kind asks for them and also has a ReservePercent field to stand before.
        if (kind.chargingHours && std::string_view(kind.numbers[i].column) == "ReservePercent") chargingHours();
        auto* box = new QLineEdit(Q(f.values[i]));
        box->setObjectName(kind.numbers[i].control);
        m_numbers.push_back(box);
        sform->addRow(kind.numbers[i].label, box);
    }
    if (kind.fuel) {
        auto* emission = new QComboBox;
        emission->setObjectName("cmbEmissionGroup");
        auto* row = new QHBoxLayout;
        row->addWidget(emission, 1);
        AddButton(row, storage, "cmdEmission", "Rate and Group",
                  [this] { OpenNamed(m_env, "frmEmissionRate", "Rate and Group", {{"setType", "2"}}); });
        sform->addRow("Emission:", row);
    }
    columns->addWidget(storage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddButton(buttons, this, "cmdOk", "OK", [this] { Ok(); });
    AddButton(buttons, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(buttons);
}

// f.target is a position in the list for the current schedule mode, so the list and the position
// have to be set together.
void StorageUnitForm::ShowTargets() {
    Fill(m_target, m_editor.Targets(), m_editor.f.target);
}

// The editable hour boxes are read by their text and not by their index, because a typed hour need
// not be in the list. The other combo boxes give positions.
void StorageUnitForm::Pull() {
    app::StorageFields& f = m_editor.f;
    m_general->Pull(f);
    for (std::size_t i = 0; i < m_numbers.size(); ++i) f.values[i] = S(m_numbers[i]->text());
    f.target = m_target->currentIndex();
    if (m_profile) f.profile = m_profile->currentIndex();
    if (m_fuel) f.fuel = m_fuel->currentIndex();
    if (m_start) f.startHour = S(m_start->currentText());
    if (m_end) f.endHour = S(m_end->currentText());
}

void StorageUnitForm::Ok() {
    Pull();
    SaveAndClose(this, m_env.prompt, m_editor);
}

// ---------------------------------------------------------------- frmPumpedStorage

PumpedStorageForm::PumpedStorageForm(UnitsEnv& env)
    : QDialog(env.parent), m_env(env), m_editor(env.context, env.prompt) {
    setObjectName("frmPumpedStorage");
    setWindowTitle("Pumped Storage Generator");
    m_loaded = Guarded(env.prompt, app::MsgIcon::None, [&] { m_loaded = m_editor.Load(); }) && m_loaded;
    if (!m_loaded) return;
    app::PumpedStorageFields& f = m_editor.f;
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    const auto text = [&](QFormLayout* into, std::string* field, const char* name, const char* caption) {
        auto* box = new QLineEdit;
        box->setObjectName(name);
        m_texts.emplace_back(field, box);
        into->addRow(caption, box);
        return box;
    };
    m_general = new GeneralUnitBox({{&f.name, "TxtGenName", "Generator Name:"},
                                    {&f.unitId, "TxtGenID", "Generator ID:"},
                                    {&f.longId, "TxtGenLongID", "Long ID:"},
                                    {&f.longName, "TxtGenLongName", "Long Name:"},
                                    {&f.subType, "TxtSubtype", "Sub Type:"},
                                    {&f.initialDispatch, "TxtInit", "Initial Dispatch:"},
                                    {&f.bus, "txtBus", "Bus ID:"}},
                                   "In service",
                                   [this] {
                                       Pull();
                                       OpenNamed(m_env, "frmLoadArea", "Edit Area");
                                       m_editor.RefreshAreas();
                                       FillAreas(m_general->Area(), m_editor.areas, m_editor.f.area);
                                   },
                                   true);
    // Box() finds these by the names in the list above and returns null for an unknown one, so
    // renaming a box there means changing it here too.
    ShowOnly(m_general->Box("TxtSubtype"));
    AcceptOnly(m_general->Box("TxtGenLongID"), kDigits);
    AcceptOnly(m_general->Box("txtBus"), kDigits);
    columns->addWidget(m_general, 1);

    auto* right = new QVBoxLayout;
    auto* plantBox = new QGroupBox("Pumped Stroage Plant");
    auto* plantRow = new QHBoxLayout(plantBox);
    m_plant = new QComboBox;
    m_plant->setObjectName("CmbPSPlant");
    plantRow->addWidget(m_plant, 1);
    // The cycle efficiency comes with the plant. ChoosePlant updates it in the fields, and only
    // this one box has to be shown again.
    connect(m_plant, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_editor.ChoosePlant(index);
        m_cycle->setText(Q(m_editor.f.cycleEfficiency));
    });
    AddButton(plantRow, plantBox, "CmdEditPSPlant", "Edit Pumped Storage PLant", [this] {
        // The unit has to be stored before the plant list opens, so the fields are pulled and
        // handed to the editor first. `ready` stays false on an error as well as on a refusal, and
        // the list is then not opened.
        Pull();
        bool ready = false;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { ready = m_editor.SaveBeforePlantList(); });
        if (!ready) {
            FocusRefused();
            return;
        }
        OpenNamed(m_env, "frmPSPlant", "Pumped Storage Plant");
        // The plant list may have gained, lost or renamed plants. The choices are read again
        // before Push() redraws the form, and what the user typed survives because Pull() had put
        // it into the fields.
        m_editor.RefreshPlants();
        Push();
    });
    right->addWidget(plantBox);
    auto* flexible = new QGroupBox("Flexible Energy Pattern Setting");
    auto* fform = new QFormLayout(flexible);
    m_cycle = new QLineEdit;
    m_cycle->setObjectName("txtCycleEff");
    // The efficiency is shown but not typed. It is left out of m_texts, so Pull() does not write
    // the box's text back; the value changes only through the choice of a plant.
    ShowOnly(m_cycle);
    m_cycle->installEventFilter(this);
    fform->addRow("Cycle Efficiency:", m_cycle);
    AcceptOnly(text(fform, &f.pCap, "TxtPcap", "Pumping Maximum Capacity (MW):"), kDigitsAndPoint);
    AcceptOnly(text(fform, &f.pCapMin, "TxtPMinCap", "Pumping Minimum Capacity (MW):"), kDigitsAndPoint);
    AcceptOnly(text(fform, &f.gCap, "TxtGcap", "Generating Maximum Capacity (MW):"), kDigitsAndPoint);
    AcceptOnly(text(fform, &f.gCapMin, "TxtGMinCap", "Generating Minimum Capacity (MW):"), kDigitsAndPoint);
    text(fform, &f.pumpingPrice, "txtPumpingPrice", "Pumping Price ($/MWh):");
    text(fform, &f.generatingPrice, "txtGeneratingPrice", "Generating Price ($/MWh):");
    right->addWidget(flexible);
    auto* fixed = new QGroupBox("Fixed Energy Pattern Setting");
    auto* xform = new QFormLayout(fixed);
    AcceptOnly(text(xform, &f.weeklyEnergy, "TxtWeeklyEnergy", "Weekly Energy:"), kDigitsAndPoint);
    auto* optionRow = new QHBoxLayout;
    // The opener of "frmPSOption2" uses setType to pick the table: "1" here for the monthly one,
    // "2" below for the hourly one.
    AddButton(optionRow, fixed, "cmdMonthlyMode", "Monthly Mode",
              [this] { OpenNamed(m_env, "frmPSOption2", "Monthly Mode", {{"setType", "1"}}); });
    AddButton(optionRow, fixed, "cmdHourlyCap", "Hourly Capacity Distribution",
              [this] { OpenNamed(m_env, "frmPSOption2", "Hourly Capacity Distribution", {{"setType", "2"}}); });
    xform->addRow(optionRow);
    right->addWidget(fixed);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = AddButton(buttons, this, "cmdOk", "OK", [this] { Ok(); });
    AddButton(buttons, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(buttons);
    Push();
}

bool PumpedStorageForm::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed on m_cycle well before the OK button is built, hence the test of
    // m_ok. The focus is moved away first, so the efficiency box no longer has it when
    // CycleEfficiencyFocused() runs. The event itself still goes on to the base class.
    if (watched == m_cycle && event->type() == QEvent::FocusIn && m_ok) {
        m_ok->setFocus(Qt::OtherFocusReason);
        m_editor.CycleEfficiencyFocused();
    }
    return QDialog::eventFilter(watched, event);
}

void PumpedStorageForm::Push() {
    app::PumpedStorageFields& f = m_editor.f;
    m_general->Push(f, m_editor.areas);
    for (auto& [field, box] : m_texts) box->setText(Q(*field));
    // Fill cannot be used here, because the plants are PlantChoice records and not pairs of id and
    // text. The order is the same: clear, add, then set the position.
    m_plant->clear();
    for (const app::PlantChoice& p : m_editor.plants) m_plant->addItem(Q(p.name));
    m_plant->setCurrentIndex(f.plant);
    m_cycle->setText(Q(f.cycleEfficiency));
}

void PumpedStorageForm::Pull() {
    app::PumpedStorageFields& f = m_editor.f;
    m_general->Pull(f);
    for (auto& [field, box] : m_texts) *field = S(box->text());
    // The position goes through ChoosePlant instead of being stored directly, so that the plant
    // and the cycle efficiency that belongs to it stay together in the fields.
    m_editor.ChoosePlant(m_plant->currentIndex());
}

void PumpedStorageForm::Ok() {
    Pull();
    m_editor.focus.clear();
    SaveAndClose(this, m_env.prompt, m_editor);
    if (result() != QDialog::Accepted) FocusRefused();
}

// Shared by Ok() and the plant button, which both end with a save that the editor can refuse.
void PumpedStorageForm::FocusRefused() {
    FocusControl(this, m_editor.focus, m_editor.selectText);
}

// ---------------------------------------------------------------- frmPSPlant

PSPlantListForm::PSPlantListForm(UnitsEnv& env)
    : QDialog(env.parent), m_env(env), m_plants(env.context.CaseConnection, env.prompt, env.plantRecord) {
    setObjectName("frmPSPlant");
    setWindowTitle("Pumped Storage Plant");
    auto* layout = new QVBoxLayout(this);
    QStringList heads;
    for (const std::string& h : app::PSPlantHeaders()) heads << Q(h);
    m_grid = new QTableWidget(0, heads.size());
    m_grid->setObjectName("dgdPSPlant");
    m_grid->setHorizontalHeaderLabels(heads);
    // There must be a width for every heading, as the loop below runs over the headings and
    // indexes this array of twelve. The values are twips: 666.67 / 15 is 44.4, which is cut to 44
    // pixels.
    const double widths[] = {666.67,  916.67,  1250,    1166.67, 1083.33, 1000,
                             916.67,  1250,    1333.33, 1333.33, 1333.33, 1333.33};
    for (int c = 0; c < heads.size(); ++c) m_grid->setColumnWidth(c, static_cast<int>(widths[c] / 15));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_grid, 1);
    // Add and Edit have the same signature, so one lambda takes a pointer to either and runs it
    // with AskPlant as the dialog. Delete needs no dialog and repeats the other steps by itself.
    const auto run = [this](bool (app::PSPlants::*command)(const app::PSPlantDialogFn&)) {
        // The commands work on m_plants.current and not on the grid, so the grid's row is copied
        // before each of them. Show() afterwards selects the row that the command left as current.
        m_plants.current = m_grid->currentRow();
        Guarded(m_env.prompt, app::MsgIcon::None,
                [&] { (m_plants.*command)([this](const app::PSPlantRecord& r) { return AskPlant(r); }); });
        Show();
    };
    auto* buttons = new QHBoxLayout;
    AddButton(buttons, this, "cmdAdd", "Add", [run] { run(&app::PSPlants::Add); });
    AddButton(buttons, this, "cmdEdit", "Edit", [run] { run(&app::PSPlants::Edit); });
    AddButton(buttons, this, "cmdDelete", "Delete", [this] {
        m_plants.current = m_grid->currentRow();
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_plants.Delete(); });
        Show();
    });
    buttons->addStretch();
    AddButton(buttons, this, "cmdClose", "Close", [this] { accept(); });
    layout->addLayout(buttons);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [run](int, int) { run(&app::PSPlants::Edit); });
    // The first plant is selected at the start; -1 stands for an empty list and keeps Show() from
    // selecting a row.
    m_plants.current = m_plants.Rows().empty() ? -1 : 0;
    Show();
    resize(1000, 400);
}

// The answer of exec() is not passed on, so the command that asked has only the returned record to
// judge whether the user accepted. The record is fetched while the dialog still exists and is
// returned by value.
app::PSPlantRecord PSPlantListForm::AskPlant(const app::PSPlantRecord& record) {
    PSPlantEditForm dialog(m_env, record);
    dialog.exec();
    return dialog.Edit().Record();
}

void PSPlantListForm::Show() {
    const auto& rows = m_plants.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    const auto num = [](double v) { return Q(SingleText(v)); };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const app::PSPlantRecord& p = rows[static_cast<std::size_t>(r)];
        // The cells follow the order of PSPlantHeaders(), so a new column has to be added there,
        // here and in the widths array.
        const QStringList cells = {QString::number(p.PlantID), Q(p.PlantName), QString::number(p.NumUnits),
                                   num(p.MaxPondSize), num(p.MinPondSize), num(p.StartVolume), num(p.EndVolume),
                                   num(p.PlantEfficiency), num(p.PlantCapFactor), num(p.CostBenefitRatio),
                                   QString::number(p.ScheduleMode), p.FixedPumping ? "True" : "False"};
        for (int c = 0; c < cells.size(); ++c) m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (m_plants.current >= 0) m_grid->selectRow(m_plants.current);
}

// ---------------------------------------------------------------- frmPSPlantEdit

PSPlantEditForm::PSPlantEditForm(UnitsEnv& env, const app::PSPlantRecord& record)
    : QDialog(env.parent), m_edit(env.context.CaseConnection, env.prompt, record) {
    setObjectName("frmPSPlantEdit");
    setWindowTitle("Pumped Storage Plant");
    auto* layout = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    // Names, captions, m_edit.texts and m_boxes share one index from 0 to 7. m_edit also reports
    // the box to focus by this index, so the order cannot be changed in one place alone.
    const char* names[8] = {"txtPlantID", "txtPlantName", "txtMaxPondSize", "txtMinPondSize",
                            "txtStartVol", "txtPlantEff", "txtPlantCapFactor", "txtRatio"};
    const char* captions[8] = {"Plant ID:", "Plant Name:", "Maximum Pond Size (MWh):", "Minimum Pond Size (MWh):",
                               "Start Volume (End Volume):", "Plant Efficiency:", "Plant Capacity Factor:",
                               "Cost Benefit Ratio:"};
    for (int i = 0; i < 8; ++i) {
        auto* box = new QLineEdit(Q(m_edit.texts[static_cast<std::size_t>(i)]));
        box->setObjectName(names[i]);
        // The plant name at index 1 takes any text and the id at index 0 takes digits only. The
        // other six boxes also allow the decimal point.
        if (i != 1) AcceptOnly(box, i == 0 ? kDigits : kDigitsAndPoint);
        m_boxes.push_back(box);
        form->addRow(captions[i], box);
    }
    m_load = new QRadioButton("Load Curve");
    m_load->setObjectName("optLoadCurve");
    m_price = new QRadioButton("Price Curve");
    m_price->setObjectName("optPriceCurve");
    // Option 0 is the load curve and 1 the price curve. Any other value leaves both unticked, and
    // Ok() then hands back -1.
    m_load->setChecked(m_edit.scheduleOption == 0);
    m_price->setChecked(m_edit.scheduleOption == 1);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_load);
    modes->addWidget(m_price);
    form->addRow("Schedule Mode: ", modes);
    m_fixed = new QCheckBox("Pumping at Fixed Block");
    m_fixed->setObjectName("ChkPSFixedPump");
    m_fixed->setChecked(m_edit.fixedPumping);
    form->addRow(m_fixed);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddButton(buttons, this, "cmdOk", "Ok", [this] { Ok(); });
    AddButton(buttons, this, "cmdCancel", "Cancel", [this] { reject(); });
    left->addLayout(buttons);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Pumped Storage Generator:"));
    auto* units = new QListWidget;
    units->setObjectName("lstPSGen");
    for (const std::string& n : m_edit.unitNames) units->addItem(Q(n));
    right->addWidget(units, 1);
    layout->addLayout(right);
}

void PSPlantEditForm::Ok() {
    // Everything on screen is copied to m_edit before its Ok() runs, because that call judges and
    // stores its own copy and does not see the widgets.
    for (std::size_t i = 0; i < m_boxes.size(); ++i) m_edit.texts[i] = S(m_boxes[i]->text());
    m_edit.scheduleOption = m_load->isChecked() ? 0 : m_price->isChecked() ? 1 : -1;
    m_edit.fixedPumping = m_fixed->isChecked();
    if (m_edit.Ok()) {
        accept();
        return;
    }
    // The editor refused, and the dialog stays open. `focus` is the index of the box at fault, and
    // a negative value means that no single box is concerned.
    if (m_edit.focus >= 0) m_boxes[static_cast<std::size_t>(m_edit.focus)]->setFocus();
}

// ---------------------------------------------------------------- frmPSOption2

PSOptionForm::PSOptionForm(UnitsEnv& env, const app::OptionTableSpec& spec)
    : QDialog(env.parent),
      m_env(env),
      m_tables(env.context.CaseConnection, env.prompt, env.context.CurrentGenerator[0].AsInt64(), spec) {
    // The tables are bound to the value at index 0 of CurrentGenerator when the form is built. A
    // later change of the current unit does not affect an open form.
    setObjectName("frmPSOption2");
    setWindowTitle(Q(m_tables.Caption()));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(Q(spec.table));
    layout->addWidget(caption);
    m_grid = new QTableWidget(0, static_cast<int>(spec.columns.size()));
    m_grid->setObjectName("DataGrid1");
    QStringList heads;
    for (const std::string& c : spec.columns) heads << Q(c);
    m_grid->setHorizontalHeaderLabels(heads);
    SetWidths();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);
    auto* note = new QLabel(Q(spec.note));
    note->setObjectName(spec.formType == 1 ? "lblMonthlyNote" : "lblHourlyNote");
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    // Used where the current row should stay as it is: Show() runs without a row number, also
    // after an error, and redraws what m_tables holds by then.
    const auto guarded = [this](const std::function<void()>& command) {
        Guarded(m_env.prompt, app::MsgIcon::None, command);
        Show();
    };
    // The rows follow one recordset: a new row is appended at its end and
    // becomes the current one; Undo reads the rows again from the first.
    AddButton(buttons, this, "cmdAdd", "&Add", [this] {
        // The new row is at the end, so with three rows before, Rows() has four and row 3 becomes
        // current. When Add() refused or failed, -1 leaves the current row alone.
        bool added = false;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { added = m_tables.Add(); });
        Show(added ? static_cast<int>(m_tables.Rows().size()) - 1 : -1);
        if (m_tables.FocusGrid()) m_grid->setFocus(Qt::OtherFocusReason);
    });
    AddButton(buttons, this, "cmdDelete", "&Delete",
              [this, guarded] { guarded([this] { m_tables.Delete(m_grid->currentRow()); }); });
    AddButton(buttons, this, "cmdUpdate", "&Update", [this, guarded] { guarded([this] { m_tables.Update(); }); });
    AddButton(buttons, this, "cmdUndo", "U&ndo", [this] {
        bool undone = false;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            // && asks Undo() only when there are changes. After an undo the column widths are set
            // again and the first row becomes current; without one, -1 keeps the user's place.
            undone = m_tables.Changed() && m_tables.Undo();
            if (undone) SetWidths();
        });
        Show(undone ? 0 : -1);
    });
    buttons->addStretch();
    // close() is used and not accept(), because it goes through closeEvent(), where m_tables can
    // still keep the form open.
    AddButton(buttons, this, "cmdClose", "&Close", [this] { close(); });
    layout->addLayout(buttons);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this, guarded](int r, int c) {
        guarded([this, r, c] { m_tables.EditCell(r, c); });
    });
    Show();
    resize(spec.formType == 1 ? 760 : 1200, 360);
}

void PSOptionForm::SetWidths() {
    const auto& widths = m_tables.Spec().widths;
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        m_grid->setColumnWidth(c, widths[static_cast<std::size_t>(c)] / 15);
}

void PSOptionForm::closeEvent(QCloseEvent* event) {
    // m_tables.Close() may answer no, and ignoring the event then keeps the window open. This is
    // the way of the Close button and of the window's own close button.
    if (!m_tables.Close()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void PSOptionForm::reject() {
    // Escape calls reject() directly and would go past closeEvent(), so the same question has to
    // be asked here.
    if (m_tables.Close()) QDialog::reject();
}

// A `current` within the rows moves the current cell there. A negative one, or one past the end,
// keeps the grid's own current row, and only a grid without one gets row 0.
void PSOptionForm::Show(int current) {
    const auto& rows = m_tables.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++c) {
            const tq::db::Value& v = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // A null gives an empty cell instead of a zero. The first two columns hold whole
            // numbers; from the third on the values are shown as single-precision text.
            m_grid->setItem(r, c,
                            new QTableWidgetItem(v.IsNull() ? QString()
                                                 : c < 2    ? QString::number(v.AsInt64())
                                                            : Q(SingleText(v.AsDouble()))));
        }
    if (rows.empty()) return;
    // currentColumn() is -1 before any cell is current, which becomes column 0. Otherwise the user
    // stays in the same column when the row changes.
    const int column = std::max(m_grid->currentColumn(), 0);
    if (current >= 0 && current < static_cast<int>(rows.size()))
        m_grid->setCurrentCell(current, column);
    else if (m_grid->currentRow() < 0)
        m_grid->setCurrentCell(0, column);
}

// ---------------------------------------------------------------- frmPowerDat

// Rows drawn from the mapper's lists on demand, kept sorted by one column's
// texts (the first column, ascending, until a header is clicked); a header
// click sorts by that column, ascending first, then alternating. Each shown
// row keeps its source index.
class TextRowsModel : public QAbstractTableModel {
public:
    using CellFn = std::function<QString(int source, int column)>;
    // `cell` is called with an index into the source list, not with the shown row. It reads the
    // live list, so when that list changes its length, Reset() has to follow before the view draws
    // again, or m_order points past the end.
    TextRowsModel(QStringList headers, CellFn cell) : m_headers(std::move(headers)), m_cell(std::move(cell)) {}
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(m_order.size()); }
    int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(m_headers.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return m_cell(m_order[static_cast<std::size_t>(index.row())], index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        return m_headers[section];
    }
    // The source lists hold `count` rows now; they are shown in the list's
    // sort order.
    void Reset(int count) {
        // The order starts again from 0, 1, 2 and is then sorted, so rows with equal texts stand
        // in source order. The sort column and its direction survive the refill. The two model
        // calls around the change tell the views to drop their old indexes.
        beginResetModel();
        m_order.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) m_order[static_cast<std::size_t>(i)] = i;
        Sort();
        endResetModel();
    }
    // A header click: the list sorted by that column, ascending on the
    // list's first click and then the other way at every click.
    void SortBy(int column) {
        // The direction belongs to the list and not to the column: a first click on column 2 sorts
        // it ascending, and a click on column 4 after that sorts column 4 descending.
        m_column = column;
        m_ascending = m_nextAscending;
        m_nextAscending = !m_nextAscending;
        beginResetModel();
        Sort();
        endResetModel();
    }
    // Turns a shown row into its index in the mapper's list. Row numbers from a view must go
    // through this before they reach the mapper, since sorting moves them apart. A row outside the
    // list gives -1.
    int Source(int row) const { return row >= 0 && row < rowCount() ? m_order[static_cast<std::size_t>(row)] : -1; }
    // The rows' texts changed in place: shown again where they stand, their
    // selection kept.
    void Refresh() {
        // The rows are not sorted again, even if the changed texts belong to the sort column. The
        // test is needed because an empty model has no first or last cell to name.
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    QStringList m_headers;
    CellFn m_cell;
    // Rows kept sorted by a column's texts, the first column ascending
    // until a header is clicked.
    void Sort() {
        // The texts are fetched once per row instead of at every comparison, and keys is indexed
        // by source, just like the numbers in m_order. With the texts "b", "a", "b" the order 0,
        // 1, 2 becomes 1, 0, 2.
        std::vector<std::string> keys(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i) keys[i] = S(m_cell(static_cast<int>(i), m_column));
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const std::string& x = keys[static_cast<std::size_t>(a)];
            const std::string& y = keys[static_cast<std::size_t>(b)];
            // Descending swaps the two texts instead of negating the result. Equal texts then
            // still compare as not less both ways, which std::stable_sort requires, and they keep
            // their previous order.
            return m_ascending ? ListTextLess(x, y) : ListTextLess(y, x);
        });
    }

    // m_order[row] is the source index shown in that row. It always holds each number from 0 to
    // its size minus 1 once, which Sort() relies on when it uses the entries to index the keys.
    std::vector<int> m_order;
    int m_column = 0;
    bool m_ascending = true;
    // Kept apart from m_ascending, because the list is already ascending before any click, and the
    // first click must sort ascending too instead of reversing it.
    bool m_nextAscending = true;
};

namespace {

// The widths are in twips, one per column from the left, so 1500 becomes 100 pixels. The view is
// made without a parent and gets one when it is added to a layout.
QTableView* MakeView(TextRowsModel* model, const char* name, const std::vector<int>& twips) {
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    for (int c = 0; c < static_cast<int>(twips.size()); ++c) view->setColumnWidth(c, twips[static_cast<std::size_t>(c)] / 15);
    // Sorting moves the rows and keeps them selected.
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view, [model, view](int column) {
        // SortBy() resets the model, which clears the selection, and the same row number then
        // shows another record. The selected rows are therefore remembered by source index and
        // looked up again in the new order.
        std::set<int> sources;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) sources.insert(model->Source(i.row()));
        model->SortBy(column);
        for (int r = 0; r < model->rowCount(); ++r)
            if (sources.count(model->Source(r)))
                view->selectionModel()->select(model->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
    return view;
}

}  // namespace

PowerDatForm::PowerDatForm(UnitsEnv& env, const std::string& path)
    : QDialog(env.parent), m_env(env), m_mapper(env.context, env.prompt, path) {
    setObjectName("frmPowerDat");
    m_mapper.hourglass = BusyPointer::Hook;
    setWindowTitle("Mapping TQ Generators to Generation Plant in RDI PowerDat");
    // The case numbers follow the headings above them, with the last column, "Matched", as the
    // default. A column added to the headings needs its own case, or it would show that text too.
    m_busModel = new TextRowsModel(
        {"BusID", "Name", "Type", "BasekV", "Capacity", "PSSEArea", "PSSEZone", "Matched"}, [this](int i, int c) {
            const app::MapBusRow& b = m_mapper.buses[static_cast<std::size_t>(i)];
            switch (c) {
            case 0: return QString::number(b.busId);
            case 1: return Q(b.name);
            case 2: return Q(b.type);
            case 3: return Q(b.baseKV);
            case 4: return Q(SingleText(b.capacity));
            case 5: return Q(b.area);
            case 6: return Q(b.zone);
            default: return Q(b.matched);
            }
        });
    m_unitModel = new TextRowsModel(
        {"Name-TQ", "Status", "Dispatch", "Capacity", "Plant Name", "AllowUpdate", "Matched", "PM"},
        [this](int i, int c) {
            const app::MapUnitRow& u = m_mapper.units[static_cast<std::size_t>(i)];
            // One pointer per heading, in the same order, so the column number picks the text. The
            // array and the headings must have the same length.
            const std::string* cells[] = {&u.name,      &u.status,      &u.dispatch, &u.capacity,
                                          &u.plantName, &u.allowUpdate, &u.matched,  &u.pm};
            return Q(*cells[c]);
        });
    m_candidateModel = new TextRowsModel(
        {"ID", "Plant Name", "Plant Cap", "Plant PM", "State", "NERC-SubR", "Company", "Score"}, [this](int i, int c) {
            const app::CandidateRow& r = m_mapper.candidates[static_cast<std::size_t>(i)];
            switch (c) {
            case 0: return QString::number(r.id);
            case 1: return Q(r.plantName);
            case 2: return Q(r.capacity);
            case 3: return Q(r.pm);
            case 4: return Q(r.state);
            case 5: return Q(r.subNerc);
            case 6: return Q(r.company);
            default: return QString::number(r.score);
            }
        });
    // A view does not take ownership of the model set on it, so the form is made the parent and
    // deletes the models.
    for (TextRowsModel* m : {m_busModel, m_unitModel, m_candidateModel}) m->setParent(this);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Generation bus capacity range (MW):"));
    m_range = new QComboBox;
    m_range->setObjectName("cmbBusCap");
    for (const std::string& r : app::BusCapacityRanges()) m_range->addItem(Q(r));
    m_range->setCurrentIndex(m_mapper.Range());
    top->addWidget(m_range);
    top->addStretch();
    layout->addLayout(top);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Select a bus to process:"));
    m_buses = MakeView(m_busModel, "ListView1", {1000, 1500, 800, 800, 900, 1200, 1200, 1000});
    left->addWidget(m_buses, 1);
    lists->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Generators connect to the selected bus:"));
    m_units = MakeView(m_unitModel, "ListView2", {1300, 700, 900, 800, 2000, 1100, 1000, 600});
    right->addWidget(m_units, 1);
    lists->addLayout(right, 1);
    layout->addLayout(lists, 1);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel("Search PowerDat for candidate generators using this string:"));
    m_search = new QLineEdit;
    m_search->setObjectName("TxtSearchStr");
    searchRow->addWidget(m_search, 1);
    AddButton(searchRow, this, "cmdSearch", "Search", [this] {
        // The mapper searches with its own copy of the text, so the box is copied first. The
        // result list can have any length, which calls for Reset() and not Refresh().
        m_mapper.searchText = S(m_search->text());
        m_mapper.Search();
        m_candidateModel->Reset(static_cast<int>(m_mapper.candidates.size()));
    });
    layout->addLayout(searchRow);
    layout->addWidget(new QLabel("Found candidate generators to select:"));
    m_candidates = MakeView(m_candidateModel, "ListView3", {700, 2500, 900, 900, 600, 1100, 1100, 600});
    layout->addWidget(m_candidates, 1);
    auto* buttons = new QHBoxLayout;
    AddButton(buttons, this, "cmdApply", "Apply", [this] {
        // The bus row shows its new count; the unit list is emptied.
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_mapper.Apply(); });
        // The bus list keeps its length here, so Refresh() is enough and the user's selected bus
        // stays selected.
        m_busModel->Refresh();
        m_unitModel->Reset(static_cast<int>(m_mapper.units.size()));
    });
    AddButton(buttons, this, "cmdInit", "Restart", [this] {
        // Refilled unless the question was answered No (or a failure
        // left the lists half refilled).
        bool refill = true;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { refill = m_mapper.Restart(); });
        if (refill) ShowAll();
    });
    AddButton(buttons, this, "cmdExport", "Export", [this] { m_mapper.Export(); });
    buttons->addStretch();
    AddButton(buttons, this, "cmdCancel", "Exit", [this] { accept(); });
    layout->addLayout(buttons);
    connect(m_range, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The hourglass shows and the window repaints before the bus list is
        // built.
        const BusyPointer busy;
        QApplication::processEvents();
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_mapper.SetRange(index); });
        ShowAll();
    });
    connect(m_buses, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The view gives the shown row, and the mapper needs the source index. Choosing a bus also
        // changes the mapper's search text and unit list, so both are shown again; the candidates
        // stay until the next search.
        m_mapper.SelectBus(m_busModel->Source(index.row()));
        m_search->setText(Q(m_mapper.searchText));
        m_unitModel->Reset(static_cast<int>(m_mapper.units.size()));
    });
    // A double-click works on the first selected unit row.
    connect(m_units, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        // The first selected row is meant in the shown order, so it need not be the row under the
        // pointer when several are selected. The unit list keeps its length, and Refresh() keeps
        // the selection.
        for (int r = 0; r < m_unitModel->rowCount(); ++r) {
            if (!m_units->selectionModel()->isRowSelected(r, {})) continue;
            m_mapper.DoubleClickUnit(m_unitModel->Source(r));
            m_unitModel->Refresh();
            return;
        }
    });
    ShowAll();
    resize(1200, 700);
}

PowerDatForm::~PowerDatForm() = default;

// A new range or a restart can change the length of all three lists, so all three models have to
// build their order again. This also clears the selections.
void PowerDatForm::ShowAll() {
    m_busModel->Reset(static_cast<int>(m_mapper.buses.size()));
    m_unitModel->Reset(static_cast<int>(m_mapper.units.size()));
    m_candidateModel->Reset(static_cast<int>(m_mapper.candidates.size()));
}

// ---------------------------------------------------------------- registration

void RegisterUnitEditorForms(const std::shared_ptr<UnitsEnv>& env, app::FormOpeners& openers) {
    // Each opener keeps a copy of the shared pointer, so the environment lives at least as long as
    // the registration. The form is a local object run by exec(): it is loaded afresh each time
    // and destroyed when it closes.
    openers.Register("HydroGenerator", [env](const app::FormRequest&) {
        HydroGeneratorForm form(*env);
        // A form whose load failed has no widgets, so it is dropped without being shown.
        if (form.Loaded()) form.exec();
    });
    openers.Register("frmHourlyResource", [env](const app::FormRequest&) {
        HourlyResourceForm form(*env);
        if (form.Loaded()) form.exec();
    });
    openers.Register("VirtualBid", [env](const app::FormRequest&) {
        VirtualBidForm form(*env);
        if (form.Loaded()) form.exec();
    });
    // The storage form is registered once for each of these type codes, under the name its kind
    // gives. The pointer is used without a test and is kept by the opener, so each code must be
    // known to FindStorageKind and its entry must stay in place.
    for (int code : {5, 6, 8}) {
        const app::StorageKind* kind = app::FindStorageKind(code);
        openers.Register(kind->form, [env, kind](const app::FormRequest&) {
            StorageUnitForm form(*env, *kind);
            if (form.Loaded()) form.exec();
        });
    }
    openers.Register("frmPumpedStorage", [env](const app::FormRequest&) {
        PumpedStorageForm form(*env);
        if (form.Loaded()) form.exec();
    });
    openers.Register("frmPSPlant", [env](const app::FormRequest&) {
        PSPlantListForm form(*env);
        form.exec();
    });
    // Opened by name: a new plant, added when the dialog accepts it.
    openers.Register("frmPSPlantEdit", [env](const app::FormRequest&) {
        app::PSPlants plants(env->context.CaseConnection, env->prompt, env->plantRecord);
        // Add runs the dialog through this callback. As in the plant list, the returned record is
        // the only answer it gets.
        plants.Add([env](const app::PSPlantRecord& record) {
            PSPlantEditForm dialog(*env, record);
            dialog.exec();
            return dialog.Edit().Record();
        });
    });
    openers.Register("frmPSOption2", [env](const app::FormRequest& r) {
        // atoi gives 0 for a text that is not a number, so a wrong setType does not fail here but
        // in the lookup, where a null result is turned into the exception.
        const app::OptionTableSpec* spec = app::FindOptionTable(std::atoi(r.Member("setType").c_str()));
        if (!spec) throw std::invalid_argument("frmPSOption2 needs setType 1 or 2.");
        PSOptionForm form(*env, *spec);
        form.exec();
    });
    // The Edit menu's plant mapping: only with PowerDat.mdb in the case folder.
    openers.Register("frmPowerDat", [env](const app::FormRequest&) {
        const auto path = app::FindPowerDat(env->context.CasePath);
        if (!path) {
            env->prompt.MessageBox("PowerDat data not found!", app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        BusyPointer loading;  // while the dialog loads
        PowerDatForm form(*env, *path);
        // The form loads in its constructor, so the busy pointer covers that. It has to be
        // released before exec(), which does not return until the user closes the dialog.
        loading.Release();
        form.exec();
    });
    // Opened by name: the current unit's type is changed in place.
    openers.Register("ChangeType", [env](const app::FormRequest&) {
        auto& g = env->context.CurrentGenerator;
        // g[4] holds the unit's present type code and preselects the entry in the dialog. Without
        // a choice neither the database nor the record in memory is touched.
        const auto chosen = AskUnitType(env->parent, static_cast<int>(g[4].AsInt64()));
        if (!chosen) return;
        Guarded(env->prompt, app::MsgIcon::None, [&] {
            // The database comes first, and the record in memory follows only when the change went
            // through. If the call answers false or throws, g keeps the old type and still agrees
            // with what is stored.
            if (!app::ChangeUnitType(env->context.CaseConnection, g[0].AsInt64(), *chosen)) return;
            // The code stands in two places of the record and the sub type depends on it, so all
            // three are changed together.
            g[4] = *chosen;
            g[5] = *chosen;
            g[6] = std::string(app::FindUnitType(*chosen)->subType);
        });
    });
}

}  // namespace tq::ui
