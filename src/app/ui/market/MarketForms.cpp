/*
 * Builds the market dialogs in code and ties their widgets to the models in app::market, which do
 * the work on the case. A form makes its own model from the case connection, copies its inputs
 * into the model before an action and refills its lists from the model afterwards. The lists are
 * filled in the order of the model's vectors, so a row number read from a widget serves as an
 * index into the vector; a sort must therefore reorder the vector and then refill the list.
 * RegisterMarketForms is the way in: it registers openers by name, and most of them build a fresh
 * form and run it modally inside Guarded.
 */
#include "app/ui/market/MarketForms.h"

#include "app/core/simsetup/GeneralNumber.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/market/BidPatternForm.h"
#include "app/ui/market/CrrForms.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/GridPlaces.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/core/market/VirtualBidModule.h"

namespace tq::ui {

namespace {

// Q and S convert through UTF-8 in both directions, so model strings are taken to be UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Makes a flat list with no expanders. It has no parent yet; the layout it is added to gives it
// one.
QTreeWidget* PlainList(const QStringList& headers, const char* name, bool multi = true) {
    auto* list = new QTreeWidget;
    list->setObjectName(name);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // The header emits sectionClicked only while its sections are clickable, and the forms here
    // sort on that signal.
    list->header()->setSectionsClickable(true);
    return list;
}

void FillRows(QTreeWidget* list, const std::vector<app::market::ListRow>& rows) {
    // clear() deletes the items, so the selection is lost and item pointers kept from before are
    // no longer valid.
    list->clear();
    for (const auto& r : rows) {
        QStringList texts;
        for (const auto& c : r.cells) texts << Q(c);
        // Passing the list to the constructor appends the item, so list row i shows rows[i].
        new QTreeWidgetItem(list, texts);
    }
}

// A sorted list shows its rows in its sort order: rows read or added since
// the last fill take their place first.
void FillRows(QTreeWidget* list, const app::market::SortFlag& flag, std::vector<app::market::ListRow>& rows) {
    // Keep gets the caller's own vector, not a copy. List and vector thus end up in one order, and
    // a row number taken from the list still finds its entry in the vector.
    flag.Keep(rows);
    FillRows(list, rows);
}

// Gives the selected row numbers in ascending order, whatever order they were clicked in. With
// rows 5 and 2 selected the result is {2, 5}. It looks at top-level items alone, which is enough
// for flat lists.
std::vector<int> RowsSelected(const QTreeWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

// This goes by the selection and not by Qt's current item, which can be a row that is not
// selected. With rows 2 and 5 selected it gives 2; with nothing selected it gives -1, which
// callers pass on to the model.
int CurrentIndex(const QTreeWidget* list) {
    const auto rows = RowsSelected(list);
    return rows.empty() ? -1 : rows.front();
}

QComboBox* Combo(const char* name, const std::vector<std::string>& items) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    // The first entry added to an empty box becomes the current one. A box built from an empty
    // vector stays at index -1 and its currentText() is empty.
    for (const auto& i : items) box->addItem(Q(i));
    return box;
}

// In MultiSelection mode a click toggles one row and leaves the others alone. The first row starts
// selected, so a filter taken straight after opening names one entry unless the list is empty.
QListWidget* MultiList(const char* name, const std::vector<std::string>& items) {
    auto* list = new QListWidget;
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const auto& i : items) list->addItem(Q(i));
    if (list->count() > 0) list->item(0)->setSelected(true);
    return list;
}

// The rows selected in a list, in list order.
std::vector<std::size_t> ChosenRows(const QListWidget* list) {
    std::vector<std::size_t> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(static_cast<std::size_t>(i));
    return out;
}

// Returns the texts in list order, for models that filter by name; ChosenRows serves those that
// want indexes. No selection gives an empty vector.
std::vector<std::string> ChosenTexts(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(S(list->item(i)->text()));
    return out;
}

// The cast gives null for a null parent and for a parent that is not a ShellHost, so callers must
// test the result before using it.
app::ShellHost* HostOf(QWidget* parent) { return dynamic_cast<app::ShellHost*>(parent); }

// The in-place editor of an exemption percentage takes digits, letters, the
// minus sign, the full stop and the slash; other keys are dropped.
class PercentageCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base class picks the editor for the cell's data type, so the result may be something
        // other than a line edit; the cast below then skips the restriction.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setObjectName("GridText");
            // The validator matches the whole text, and the final minus in the brackets is a
            // literal one. "12.5" and "N/A" pass, "12 %" does not because of the space and the
            // percent sign, and an empty text passes. The line edit owns the validator and deletes
            // it along with itself.
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Za-z./-]*"), line));
        }
        return editor;
    }
};

}  // namespace

// ---- pricing zones ----

PricingZoneForm::PricingZoneForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Edit Pricing Zone");
    setObjectName("frmEditPricingZone");
    // The model has to exist before the widgets are filled, because ShowList() at the end of the
    // constructor reads the zones from it.
    m_model = std::make_unique<app::market::EditPricingZone>(env.context.CaseConnection, env.prompt);
    auto* layout = new QHBoxLayout(this);
    m_list = PlainList({"Pricing Zone Name"}, "ListView1", false);
    SetColumnTwips(m_list, {1850});
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    AddButton(buttons, this, "cmdAdd", "Add ", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            // Add() reports whether there is something new to show; on false the list and its
            // selection stay untouched.
            if (m_model->Add()) ShowList();
        });
    });
    AddButton(buttons, this, "cmdRename", "Rename", [this] {
        // Rename() takes no row and works on the selection stored in the model. Without this call
        // it would act on the row that was selected at the last hand-over.
        TakeSelection();
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            if (m_model->Rename()) ShowList();
        });
    });
    // The button is kept in a member because ShowList() turns it off when no zones are left, which
    // can happen right after this delete.
    m_delete = AddButton(buttons, this, "cmdDel", "Delete ", [this] {
        TakeSelection();
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            m_model->Delete();
            ShowList();
        });
    });
    m_edit = AddButton(buttons, this, "cmdEdit", "Edit Bus", [this] {
        TakeSelection();
        // An empty result means there is no zone to edit, and no filter window is opened.
        const auto zone = m_model->ZoneForBusEdit();
        if (!zone) return;
        // The hourglass while the filter loads, and over this form until it closes.
        const WindowBusy open(this);
        OpenLoading(nullptr, false, [&] {
            Guarded(m_env.prompt, app::MsgIcon::None, [&] {
                // Arguments travel to the opener as text: for a zone id of 17, setArg is "17",
                // sent together with setType "4".
                m_env.openers.Open(app::FormRequest{"frmFilter", "Edit Bus",
                                                    {{"setArg", std::to_string(*zone)}, {"setType", "4"}}},
                                   m_env.prompt);
            });
        });
    });
    AddButton(buttons, this, "cmdImport", "Import", [this] {
        m_env.openers.Open(app::FormRequest{"TQImport.ImportPricingZoneLMPWeight", "Import Pricing Zone", {}},
                           m_env.prompt);
    });
    AddButton(buttons, this, "cmdExport", "Export", [this] {
        m_env.openers.Open(app::FormRequest{"TQExport.ExportPricingZoneLMPWeight", "Export Pricing Zone", {}},
                           m_env.prompt);
    });
    buttons->addStretch(1);
    AddButton(buttons, this, "cmdExit", "Close", [this] { accept(); });
    layout->addLayout(buttons);
    // The first press of a double click has already selected the row, so TakeSelection() picks up
    // the row that was double-clicked.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        TakeSelection();
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            if (m_model->Rename()) ShowList();
        });
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int) {
        // The selection is handed over before the sort, since ShowList() throws the rows away and
        // selects again from the model's Selected() alone.
        TakeSelection();
        m_model->SortList();
        ShowList();
    });
    ShowList();
    resize(360, 320);
}

// With no row selected this stores -1, which ShowList() reads as no selection.
void PricingZoneForm::TakeSelection() { m_model->Select(CurrentIndex(m_list)); }

void PricingZoneForm::ShowList() {
    m_list->clear();
    for (const auto& z : m_model->Zones()) {
        auto* item = new QTreeWidgetItem(m_list, {Q(z.name)});
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(z.id));
    }
    // Selected() must be negative or an index into Zones(). topLevelItem() gives null past the
    // end, and the result is used at once.
    if (m_model->Selected() >= 0) m_list->topLevelItem(m_model->Selected())->setSelected(true);
    // Both buttons follow the list: they turn off with an empty list and come back on with the
    // first zone added.
    m_delete->setEnabled(m_model->HasZones());
    m_edit->setEnabled(m_model->HasZones());
}

// ---- distributed reference buses ----

DistrRefBusForm::DistrRefBusForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Edit Distributed Reference Bus");
    setObjectName("frmEditDistrRefBus");
    m_model = std::make_unique<app::market::EditDistrRefBus>(env.context.CaseConnection, env.prompt);
    m_model->hourglass = BusyPointer::Hook;
    auto* layout = new QVBoxLayout(this);

    auto* filter = new QGroupBox;
    auto* grid = new QGridLayout(filter);
    m_empty = new QCheckBox("Empty Bus");
    m_empty->setObjectName("chkEmptyBus");
    m_gen = new QCheckBox("Gen Bus");
    m_gen->setObjectName("chkGenBus");
    m_load = new QCheckBox("Load Bus");
    m_load->setObjectName("chkLoadBus");
    // The ticks are set before the toggled handlers are connected, so no handler runs here. The
    // relation and value boxes start enabled, which agrees with the ticks.
    for (QCheckBox* c : {m_empty, m_gen, m_load}) c->setChecked(true);
    m_kv = Combo("cmbKV", m_model->Voltages());
    m_kvRelation = Combo("cmbVoltageRelation", app::market::EditDistrRefBus::VoltageRelations());
    m_genRelation = Combo("cmbGenRelation", app::market::EditDistrRefBus::ValueRelations());
    m_loadRelation = Combo("cmbLoadRelation", app::market::EditDistrRefBus::ValueRelations());
    // Index 5 is the sixth entry, so the relation lists need at least six entries for this default
    // to exist.
    for (QComboBox* c : {m_kvRelation, m_genRelation, m_loadRelation}) c->setCurrentIndex(5);
    m_genCap = new QLineEdit("0");
    m_genCap->setObjectName("txtGenCap");
    m_loadValue = new QLineEdit("0");
    m_loadValue->setObjectName("txtLoad");
    const QRegularExpression digits("[0-9.]*");
    // The pattern limits which characters can be typed, and an empty box passes too. Search()
    // sends the text on as it stands, without turning it into a number.
    for (QLineEdit* e : {m_genCap, m_loadValue}) e->setValidator(new QRegularExpressionValidator(digits, e));
    grid->addWidget(m_kvRelation, 0, 1);
    grid->addWidget(m_kv, 0, 2);
    grid->addWidget(m_empty, 1, 0);
    grid->addWidget(m_gen, 2, 0);
    grid->addWidget(m_genRelation, 2, 1);
    grid->addWidget(m_genCap, 2, 2);
    grid->addWidget(m_load, 3, 0);
    grid->addWidget(m_loadRelation, 3, 1);
    grid->addWidget(m_loadValue, 3, 2);
    m_areas = MultiList("lstArea", m_model->AreaNames());
    m_regions = MultiList("lstRegion", m_model->RegionNames());
    m_areas->setMaximumHeight(110);
    m_regions->setMaximumHeight(110);
    // The two lists span grid rows 0 to 3 beside the filter lines; row 4, across the five columns,
    // holds the search button.
    grid->addWidget(m_areas, 0, 3, 4, 1);
    grid->addWidget(m_regions, 0, 4, 4, 1);
    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch(1);
    AddButton(searchRow, this, "cmdSearch", "Refresh Available Bus List", [this] { Search(); });
    grid->addLayout(searchRow, 4, 0, 1, 5);
    layout->addWidget(filter);
    // Clearing the tick only greys out the relation and the value. Search() still copies their
    // texts into the filter, along with genBus set to false.
    connect(m_gen, &QCheckBox::toggled, this, [this](bool on) {
        m_genRelation->setEnabled(on);
        m_genCap->setEnabled(on);
    });
    connect(m_load, &QCheckBox::toggled, this, [this](bool on) {
        m_loadRelation->setEnabled(on);
        m_loadValue->setEnabled(on);
    });

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_availableLabel = new QLabel;
    m_availableLabel->setObjectName("labAvailableBus");
    m_available = PlainList({"BusID", "BusName", "BaseKV"}, "lvwAvailableBus");
    SetColumnTwips(m_available, {1000, 1200, 1000});
    m_available->header()->setStretchLastSection(false);
    left->addWidget(m_availableLabel);
    left->addWidget(m_available);
    lists->addLayout(left, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    AddButton(moves, this, "cmdAdd", ">", [this] {
        // A move leaves the rows that stay selected as they were.
        KeepSelections(this, [&] {
            m_model->AddCandidates(SelectedRows(m_available));
            ShowLists();
        });
    });
    AddButton(moves, this, "cmdAddAll", ">>", [this] {
        // Refilling the lists deletes their items, so the refill has to run inside KeepSelections
        // for the selection to survive.
        KeepSelections(this, [&] {
            m_model->AddAll();
            ShowLists();
        });
    });
    AddButton(moves, this, "cmdDelete", "<", [this] {
        KeepSelections(this, [&] {
            // This list is in single-selection mode, so one row goes per click. With nothing
            // selected the model receives -1.
            m_model->RemoveReference(CurrentIndex(m_selected));
            ShowLists();
        });
    });
    AddButton(moves, this, "cmdDeleteAll", "<<", [this] {
        KeepSelections(this, [&] {
            m_model->RemoveAll();
            ShowLists();
        });
    });
    moves->addStretch(1);
    lists->addLayout(moves);
    auto* right = new QVBoxLayout;
    m_selectedLabel = new QLabel;
    m_selectedLabel->setObjectName("labSelectedBus");
    m_selected = PlainList({"BusID", "BusName", "BaseKV", "Weight"}, "lvwSelectedBus", false);
    SetColumnTwips(m_selected, {800, 1000, 800, 800});
    m_selected->header()->setStretchLastSection(false);
    right->addWidget(m_selectedLabel);
    right->addWidget(m_selected);
    lists->addLayout(right, 1);
    layout->addLayout(lists, 1);
    // Does the same as the ">" button: it moves the whole selection, which after a plain double
    // click is the one row clicked.
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [this] {
        KeepSelections(this, [&] {
            m_model->AddCandidates(SelectedRows(m_available));
            ShowLists();
        });
    });
    connect(m_selected, &QTreeWidget::itemDoubleClicked, this, [this] {
        // The lists are refilled only when a weight was changed. A cancelled edit leaves the rows
        // and the selection as they are.
        if (m_model->EditWeight(CurrentIndex(m_selected))) ShowLists();
    });
    connect(m_available->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        KeepSelections(this, [&] {
            // Sorting changes the model's vector and records the order in candidateSort.
            // ShowLists() passes the same flag to FillRows, so rows added later are sorted in as
            // well.
            m_model->candidateSort.Sort(m_model->candidates, c);
            ShowLists();
        });
    });
    connect(m_selected->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        KeepSelections(this, [&] {
            m_model->referenceSort.Sort(m_model->reference, c);
            ShowLists();
        });
    });

    auto* bottom = new QHBoxLayout;
    AddButton(bottom, this, "cmdImport", "Import Selection", [this] {
        // On false the lists stay as they were; on true both are rebuilt from what the model now
        // holds.
        if (m_model->Import()) ShowLists();
    });
    AddButton(bottom, this, "cmdExport", "Export Selection", [this] { m_model->Export(); });
    bottom->addStretch(1);
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        BusyPointer busy;
        const bool saved = m_model->Save();
        // The pointer is given back before the dialog closes, and also when Save() returns false
        // and the dialog stays open for another try.
        busy.Release();
        if (saved) accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(bottom);
    ShowLists();
    resize(820, 640);
}

std::vector<int> DistrRefBusForm::SelectedRows(QTreeWidget* list) const { return RowsSelected(list); }

// Copies the filter widgets into a RefBusFilter, lets the model search and shows the result. The
// numbers go over as text, so judging them is left to the model.
void DistrRefBusForm::Search() {
    app::market::RefBusFilter f;
    f.emptyBus = m_empty->isChecked();
    f.genBus = m_gen->isChecked();
    f.loadBus = m_load->isChecked();
    f.voltageRelation = S(m_kvRelation->currentText());
    f.kv = S(m_kv->currentText());
    f.genRelation = S(m_genRelation->currentText());
    f.genCap = S(m_genCap->text());
    f.loadRelation = S(m_loadRelation->currentText());
    f.load = S(m_loadValue->text());
    // Areas and regions are passed by name. With every row cleared the vector is empty, and the
    // model decides what that means.
    f.areas = ChosenTexts(m_areas);
    f.regions = ChosenTexts(m_regions);
    m_model->Search(f);
    // After a search the model can name the box that needs attention; the name is the widget's
    // object name. Any other value leaves the focus where it is. The lists are refilled in either
    // case.
    if (m_model->focus == "txtLoad") m_loadValue->setFocus();
    if (m_model->focus == "txtGenCap") m_genCap->setFocus();
    ShowLists();
}

// Both lists are refilled together because a move takes buses from one to the other, and the
// labels are read again from the model to match.
void DistrRefBusForm::ShowLists() {
    FillRows(m_available, m_model->candidateSort, m_model->candidates);
    FillRows(m_selected, m_model->referenceSort, m_model->reference);
    m_availableLabel->setText(Q(m_model->AvailableLabel()));
    m_selectedLabel->setText(Q(m_model->SelectedLabel()));
}

// ---- tariffs ----

TariffForm::TariffForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Assign Tariffs");
    setObjectName("frmTariff");
    // The host may be null when the parent is not the main shell. The progress callback and the
    // reset further down both test for that.
    app::ShellHost* host = HostOf(env.parent);
    m_model = std::make_unique<app::market::Tariff>(
        env.context.CaseConnection, env.prompt, [host](int step, const std::string& text) {
            if (!host) return;
            host->SetStatusPanel(3, text, true);
            // Step numbers are scaled by ten for the progress bar, so step 3 sends 30.
            host->SetProgress(step * 10, true);
        });
    // The normal pointer a step gives back is the normal pointer: the
    // menu's hourglass goes with it.
    m_model->hourglass = [this](bool on) {
        BusyPointer::Hook(on);
        // m_menuPointer can still be empty here: the opener calls HoldMenuPointer() after the
        // constructor has returned, while the model may already use this hook during construction.
        // Hence the test before Release().
        if (!on && m_menuPointer) m_menuPointer->Release();
    };
    if (host) {
        // Starts from a cleared progress bar and status text, so nothing from an earlier operation
        // shows while this dialog is open.
        host->SetProgress(0, false);
        host->SetStatusPanel(3, "", false);
    }
    auto* layout = new QVBoxLayout(this);
    auto* selection = new QGroupBox("Branch Selection");
    auto* sl = new QGridLayout(selection);
    m_method = Combo("cmbSelect", app::market::Tariff::Methods());
    sl->addWidget(new QLabel("Please choose a selection method:"), 0, 0);
    sl->addWidget(m_method, 0, 1);
    m_panels = new QStackedWidget;
    m_area = Combo("cmbArea", m_model->Areas());
    m_region = Combo("cmbRegion", m_model->Regions());
    m_kv = Combo("cmbKV", m_model->Voltages());
    m_fromArea = Combo("cmbFromArea", m_model->Areas());
    m_toArea = Combo("cmbToArea", m_model->Areas());
    m_fromRegion = Combo("cmbFromRegion", m_model->Regions());
    m_toRegion = Combo("cmbToRegion", m_model->Regions());
    // Adds one page to m_panels from pairs of label and combo box. Pages get their index from the
    // order of the calls, so that order carries meaning.
    const auto panel = [this](std::vector<std::pair<const char*, QComboBox*>> items) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        for (auto& [label, box] : items) {
            row->addWidget(new QLabel(label));
            row->addWidget(box);
        }
        row->addStretch(1);
        m_panels->addWidget(w);
    };
    // The page index has to equal the index in Methods(), because the method box selects the page
    // by its own index. Page 0 is empty as that method needs no input; 4 and 5 are the pages with
    // two boxes.
    panel({});
    panel({{"Please select an area:", m_area}});
    panel({{"Please select a region:", m_region}});
    panel({{"Please select a basekV:", m_kv}});
    panel({{"Area 1:", m_fromArea}, {"Area 2:", m_toArea}});
    panel({{"Region 1:", m_fromRegion}, {"Region 2:", m_toRegion}});
    sl->addWidget(m_panels, 1, 0, 1, 2);
    m_uni = new QCheckBox("Show Uni-direction lines only");
    m_uni->setObjectName("chkUniDirection");
    sl->addWidget(m_uni, 2, 0);
    auto* showRow = new QHBoxLayout;
    showRow->addStretch(1);
    AddButton(showRow, this, "cmdShowList", "Show", [this] { ShowGrid(); });
    sl->addLayout(showRow, 2, 1);
    layout->addWidget(selection);

    // DataGrid1 shows every branch (the first method), DataGrid2 the
    // branches of the other methods; one of them is visible.
    QStringList headers;
    for (const auto& c : app::market::Tariff::Columns()) headers << Q(c);
    for (int g = 0; g < 2; ++g) {
        auto* grid = new QTableWidget;
        grid->setObjectName(g == 0 ? "DataGrid1" : "DataGrid2");
        grid->setColumnCount(headers.size());
        grid->setHorizontalHeaderLabels(headers);
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(22);
        // SetGridColumnWidths() works on m_grid, so m_grid points at the grid being built for the
        // moment. After the loop it is set back to the first grid.
        m_grids[g] = m_grid = grid;
        SetGridColumnWidths();
        layout->addWidget(grid, 1);
    }
    m_grid = m_grids[0];
    m_grids[1]->hide();

    auto* apply = new QGroupBox("Apply Tariffs");
    auto* al = new QHBoxLayout(apply);
    m_t1 = new QLineEdit;
    m_t1->setObjectName("txtTariff1");
    m_t2 = new QLineEdit;
    m_t2->setObjectName("txtTariff2");
    al->addWidget(new QLabel("Normal flow tariff:"));
    al->addWidget(m_t1);
    al->addWidget(new QLabel("$/MWh"));
    al->addWidget(new QLabel("Reverse flow tariff:"));
    al->addWidget(m_t2);
    al->addWidget(new QLabel("$/MWh"));
    // Runs on the rows held by the model. If Apply() returns false, or never gets to return, done
    // stays false: the grid is left alone and the button stays on for another try. After a success
    // the button goes off until the next Show.
    m_apply = AddButton(al, this, "cmdApply", "Apply", [this] {
        bool done = false;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { done = m_model->Apply(S(m_t1->text()), S(m_t2->text())); });
        if (!done) return;
        FillGrid();
        FirstRowCurrent(m_grid);  // back on the first row, as after the walk over the rows
        SetGridColumnWidths();
        EnableApply(false);
    });
    layout->addWidget(apply);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        BusyPointer busy;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Ok(); });
        busy.Release();
        accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(bottom);

    connect(m_method, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model->method = i;
        // Swaps the input page to the one built for this method; the two indexes agree by
        // construction.
        m_panels->setCurrentIndex(i);
        // The one-direction tick is offered only for the methods with two ends: 4, between two
        // areas, and 5, between two regions.
        m_uni->setVisible(i == 4 || i == 5);
        Reset();
    });
    // Picking an entry again, the one already shown, empties the grid too.
    connect(m_method, &QComboBox::activated, this, [this] { Reset(); });
    // A change made by the user emits currentIndexChanged and then activated, so Reset() runs
    // twice; picking the same entry again emits activated alone. Both signals are needed, since a
    // change made from code emits only the first.
    for (QComboBox* c : {m_area, m_region, m_kv, m_fromArea, m_toArea, m_fromRegion, m_toRegion}) {
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Reset(); });
        connect(c, &QComboBox::activated, this, [this] { Reset(); });
    }
    for (QTableWidget* grid : m_grids) {
        connect(grid, &QTableWidget::cellChanged, this, [this, grid](int row, int column) {
            // cellChanged also fires when the code itself writes a cell. Without the m_filling
            // test, FillGrid() would send each cell it writes back to EditCell(). The second test
            // ignores the grid that is not in use.
            if (m_filling || grid != m_grid) return;
            const bool ok = m_model->EditCell(row, column, S(grid->item(row, column)->text()));
            // Grid row and model row are the same index, because FillGrid() writes the rows in
            // model order and a sort refills the grid.
            const auto& r = m_model->Rows()[static_cast<std::size_t>(row)];
            m_filling = true;
            // A refused entry is replaced by the value the model still holds. Only columns 9 and
            // 10 can be edited, so column 9 takes frTariff and the other case is column 10 with
            // toTariff. Writing the text fires cellChanged again, which m_filling stops.
            if (!ok)
                grid->item(row, column)->setText(
                    Q(app::GeneralSingle(static_cast<float>(column == 9 ? r.frTariff : r.toTariff))));
            m_filling = false;
        });
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, grid](int c) {
            if (grid != m_grid) return;
            // The model sorts its rows and the grid is written again from them. Sorting the widget
            // alone would leave the row numbers used by EditCell() pointing at other branches.
            m_model->SortBy(c);
            FillGrid();
            FirstRowCurrent(m_grid);  // the re-sorted rows stand on their first row
        });
    }
    // The box already stands on its first entry, so this call emits no signal. That is why the
    // tick is hidden and Reset() is called by hand in the next lines.
    m_method->setCurrentIndex(0);
    m_uni->setVisible(false);
    Reset();
    resize(1000, 620);
}

// Brings the model in line with the selection widgets, empties the branch rows and shows the grid
// that belongs to the method. Tariffs cannot be applied again until Show has filled the grid.
void TariffForm::Reset() {
    m_model->method = m_method->currentIndex();
    m_model->area = S(m_area->currentText());
    m_model->region = S(m_region->currentText());
    m_model->kv = S(m_kv->currentText());
    m_model->fromArea = S(m_fromArea->currentText());
    m_model->toArea = S(m_toArea->currentText());
    m_model->fromRegion = S(m_fromRegion->currentText());
    m_model->toRegion = S(m_toRegion->currentText());
    m_model->uniDirection = m_uni->isChecked();
    m_model->ResetBranchGrid();
    // Method 0 uses the first grid and the others share the second; method 3, for example, shows
    // m_grids[1] and hides m_grids[0]. m_grid must be switched before FillGrid(), which writes to
    // m_grid.
    m_grid = m_grids[m_model->method == 0 ? 0 : 1];
    m_grids[m_model->method == 0 ? 1 : 0]->hide();
    m_grid->show();
    FillGrid();
    EnableApply(false);
}

// The two tariff boxes and the button go on and off together, so a tariff can be typed only while
// there are rows to apply it to.
void TariffForm::EnableApply(bool on) {
    m_t1->setEnabled(on);
    m_t2->setEnabled(on);
    m_apply->setEnabled(on);
}

void TariffForm::ShowGrid() {
    // The tick counts at the next Show; ticking it alone changes nothing shown.
    m_model->uniDirection = m_uni->isChecked();
    // On false the grid keeps its present rows, and Apply stays as it was.
    if (!m_model->Show()) return;
    FillGrid();
    FirstRowCurrent(m_grid);  // the rows shown stand on their first row
    SetGridColumnWidths();
    EnableApply(true);
}

void TariffForm::SetGridColumnWidths() {
    // The eleven widths belong to columns 0 to 10, in twips of 1440 to the inch: 900 is 0.625
    // inch.
    SetColumnTwips(m_grid, {900, 900, 500, 600, 600, 1000, 1000, 1000, 1000, 700, 700});
    // Column 11 still gets its text in FillGrid(); hiding it keeps the id in the row without
    // showing it.
    m_grid->setColumnHidden(11, true);  // BranchID, width 0
}

// Writes the model's rows into the grid now in use, one to one and in the same order. Zero rows
// empty the grid, because setRowCount() removes the surplus.
void TariffForm::FillGrid() {
    // Holds back the cellChanged handler while cells are written; it has to be cleared again at
    // the end or edits by the user would be ignored.
    m_filling = true;
    const auto& rows = m_model->Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& x = rows[static_cast<std::size_t>(r)];
        const QStringList cells{QString::number(x.fromBus),
                                QString::number(x.toBus),
                                Q(x.ckt),
                                Q(app::GeneralSingle(static_cast<float>(x.frKV))),
                                Q(app::GeneralSingle(static_cast<float>(x.toKV))),
                                Q(x.frArea),
                                Q(x.toArea),
                                Q(x.frRegion),
                                Q(x.toRegion),
                                Q(app::GeneralSingle(static_cast<float>(x.frTariff))),
                                Q(app::GeneralSingle(static_cast<float>(x.toTariff))),
                                QString::number(x.branchId)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Columns 9 and 10 hold the two tariffs and stay editable. The others lose the
            // editable flag, so EditCell() is only called for a tariff.
            if (c != 9 && c != 10) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The grid takes ownership of the item and deletes the one that was in the cell.
            m_grid->setItem(r, c, item);
        }
    }
    m_filling = false;
}

void TariffForm::reject() {
    // Cancel and the close box ask the same question; No keeps the dialog.
    if (m_model->Cancel()) QDialog::reject();
}

void TariffForm::closeEvent(QCloseEvent* event) {
    // Ignoring the event is what keeps the window open after a No. After a Yes the base class
    // calls reject() on a visible dialog, which goes through Cancel() once more, so Cancel() must
    // answer true when it is called again.
    if (m_model->IsOpen() && !m_model->Cancel()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- wheeling charge editor ----

namespace {

void FillEntries(QTreeWidget* list, const std::vector<app::market::AreaRegionEntry>& entries, int kind) {
    // kind 0: side list, 1: areas, 2: regions.
    list->clear();
    for (const auto& e : entries) {
        // Name and id come first for all three kinds, so the id is in column 1 everywhere and the
        // form can hide that column the same way in its four lists.
        QStringList texts{Q(e.name), QString::number(e.id)};
        // A side list mixes areas and regions, so it needs the extra column saying which an entry
        // is. A region with id 7 gives its name, "7", "Region" and its assigned region.
        if (kind == 0) texts << (e.region ? "Region" : "Area") << Q(e.assignedRegion);
        if (kind == 1) texts << Q(e.assignedRegion);
        if (kind == 2) texts << (e.external ? "Yes" : "No");
        new QTreeWidgetItem(list, texts);
    }
}

void FillBranches(QTreeWidget* list, const std::vector<app::market::WheelingBranch>& rows) {
    list->clear();
    for (const auto& b : rows) {
        // The texts go in before the tick because the handler from KeepTicks compares the tick
        // with the text in column 5. Set the other way round, the handler would find no direction
        // text.
        auto* item = new QTreeWidgetItem(list, {QString::number(b.fromBus), Q(b.fromName), QString::number(b.toBus),
                                                Q(b.toName), Q(b.ckt), b.forward ? "Positive" : "Negative"});
        item->setCheckState(0, b.forward ? Qt::Checked : Qt::Unchecked);
        // The branch id travels with the row as hidden data, since none of the columns shows it.
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(b.branchId));
    }
}

// The ticks only show the direction: a click puts them back.
void KeepTicks(QTreeWidget* list) {
    // A click flips the tick, which emits itemChanged; the handler then restores the state that
    // the direction text calls for. For "Positive" a cleared tick is set again. That emits the
    // signal a second time, but now tick and text agree, so it stops there.
    QObject::connect(list, &QTreeWidget::itemChanged, list, [](QTreeWidgetItem* item, int column) {
        if (column != 0) return;
        const Qt::CheckState want = item->text(5) == "Positive" ? Qt::Checked : Qt::Unchecked;
        if (item->checkState(0) != want) item->setCheckState(0, want);
    });
}

// The headers must keep the order in which FillBranches() writes its texts. "Direction" has to
// stay column 5, where KeepTicks reads it.
QTreeWidget* BranchList(const char* name) {
    auto* list = PlainList({"From Bus ID", "From Bus Name", "To Bus ID", "To Bus Name", "CKT", "Direction"}, name);
    KeepTicks(list);
    return list;
}

}  // namespace

// The model loads the charge by name while it is constructed, and the widgets are filled from its
// fields. A caller should ask Loaded() before running the dialog, as
// MonitoredWheelChargeForm::Edit() does.
WheelingChargeEditForm::WheelingChargeEditForm(MarketEnv env, const std::string& wheelingName, bool ifWarning)
    : QDialog(env.parent), m_env(env) {
    setWindowTitle("Wheeling Charge Edit");
    setObjectName("FrmWheelingChargeEdit");
    m_model = std::make_unique<app::market::WheelingChargeEdit>(env.context.CaseConnection, env.prompt, wheelingName,
                                                                 ifWarning);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_name = new QLineEdit(Q(m_model->nameText));
    m_name->setObjectName("TxtWheelingChargeName");
    m_type = new QLineEdit(Q(m_model->typeText));
    m_type->setObjectName("txtCat");
    m_exempt = new QCheckBox("Exempt");
    m_exempt->setObjectName("ChkIfExempt");
    m_commitment = new QCheckBox("Commitment");
    m_commitment->setObjectName("ChkCommitment");
    m_dispatch = new QCheckBox("Dispatch");
    m_dispatch->setObjectName("ChkDispatch");
    m_exempt->setChecked(m_model->ifExempt);
    m_commitment->setChecked(m_model->commitment);
    m_dispatch->setChecked(m_model->dispatch);
    auto* nameLabel = new QLabel("Wheeling Charge Name: W");
    nameLabel->setObjectName("Label1");
    top->addWidget(nameLabel, 0, 0);
    top->addWidget(m_name, 0, 1);
    top->addWidget(new QLabel("Type of Wheeling Interface:"), 0, 2);
    top->addWidget(m_type, 0, 3);
    top->addWidget(m_exempt, 0, 4);
    top->addWidget(m_commitment, 0, 5);
    top->addWidget(m_dispatch, 0, 6);
    // The order is that of the model's numbers array and alternates forward and backward. The text
    // boxes are matched to the array by position alone, so a name moved here would label the wrong
    // number.
    const char* names[10] = {"TxtForwardTariff",  "TxtBackwardTariff",  "TxtForwardMW2",  "TxtBackwardMW2",
                             "TxtForwardTariff2", "TxtBackwardTariff2", "TxtForwardMW3",  "TxtBackwardMW3",
                             "TxtForwardTariff3", "TxtBackwardTariff3"};
    auto* steps = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        auto* e = new QLineEdit(Q(m_model->numbers[static_cast<std::size_t>(i)]));
        e->setObjectName(names[i]);
        m_numbers.push_back(e);
        // Forward values land in row 0 and backward values in row 1, one column per pair. Index 5,
        // "TxtBackwardTariff2", goes to row 1, column 2.
        steps->addWidget(e, i % 2, i / 2);
    }
    layout->addLayout(top);
    layout->addLayout(steps);

    m_from = PlainList({"Name", "ID", "Area/Region", "Assigned Region"}, "ListFromAreaRegion");
    m_to = PlainList({"Name", "ID", "Area/Region", "Assigned Region"}, "ListToAreaRegion");
    m_areas = PlainList({"Name", "ID", "Assigned Region"}, "ListAreas");
    m_regions = PlainList({"Name", "ID", "External"}, "ListRegions");
    // Column 1 holds the id in these four lists; it stays in the items but is not shown.
    for (QTreeWidget* l : {m_from, m_to, m_areas, m_regions}) l->setColumnHidden(1, true);
    auto* sides = new QGridLayout;
    sides->addWidget(new QLabel("From Areas/Regions:"), 0, 0);
    sides->addWidget(m_from, 1, 0, 2, 1);
    auto* areaBox = new QVBoxLayout;
    areaBox->addWidget(new QLabel("Areas:"));
    areaBox->addWidget(m_areas);
    auto* regionBox = new QVBoxLayout;
    regionBox->addWidget(new QLabel("Regions:"));
    regionBox->addWidget(m_regions);
    sides->addLayout(areaBox, 1, 2);
    sides->addLayout(regionBox, 2, 2);
    sides->addWidget(new QLabel("To Areas/Regions:"), 0, 4);
    sides->addWidget(m_to, 1, 4, 2, 1);
    const auto moveColumn = [this](const char* n1, const char* c1, std::function<void()> f1, const char* n2,
                                   const char* c2, std::function<void()> f2) {
        auto* col = new QVBoxLayout;
        col->addStretch(1);
        AddButton(col, this, n1, c1, std::move(f1));
        AddButton(col, this, n2, c2, std::move(f2));
        col->addStretch(1);
        return col;
    };
    // Wraps a model call into a button handler: take the widgets' state, run the call, rebuild the
    // four lists. Take() has to come first, because the model learns from it which rows are
    // selected. The inner lambda holds f by value since it outlives this constructor.
    const auto run = [this](std::function<void()> f) {
        return [this, f] {
            Take();
            Guarded(m_env.prompt, app::MsgIcon::None, f);
            ShowLists();
        };
    };
    // The handlers keep this plain pointer for the life of the form, so m_model must not be given
    // another object later.
    auto* m = m_model.get();
    // The argument picks the side: false is the From list on the left, true the To list on the
    // right. The arrows show the way an entry moves, which is why "<" adds on this side and ">"
    // adds on the other.
    sides->addLayout(moveColumn("CmdAddAreaToFrom", "<", run([m] { m->AddAreas(false); }), "CmdDeleteAreaFrom", ">",
                                run([m] { m->RemoveAreas(false); })),
                     1, 1);
    sides->addLayout(moveColumn("CmdAddRegionToFrom", "<", run([m] { m->AddRegions(false); }), "CmdDeleteRegionFrom",
                                ">", run([m] { m->RemoveRegions(false); })),
                     2, 1);
    sides->addLayout(moveColumn("CmdAddAreaToTo", ">", run([m] { m->AddAreas(true); }), "CmdDeleteAreaTo", "<",
                                run([m] { m->RemoveAreas(true); })),
                     1, 3);
    sides->addLayout(moveColumn("CmdAddRegionToTo", ">", run([m] { m->AddRegions(true); }), "CmdDeleteRegionTo", "<",
                                run([m] { m->RemoveRegions(true); })),
                     2, 3);
    layout->addLayout(sides, 1);

    m_label = new QLabel;
    m_label->setObjectName("Label9");
    m_branches = BranchList("ListViewBranches");
    layout->addWidget(m_label);
    layout->addWidget(m_branches, 1);
    auto* bottom = new QHBoxLayout;
    AddButton(bottom, this, "CmdUpdate", "Update Branches", [this] {
        Take();
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->UpdateBranches(); });
        // Only the branch list is rebuilt, so the selections in the four lists survive an update.
        ShowBranches();
    });
    bottom->addStretch(1);
    AddButton(bottom, this, "CmdOK", "OK", [this] {
        Take();
        // There are three outcomes. A successful save closes the dialog as accepted; a save that
        // failed closes it as rejected; when neither holds, the dialog stays open with the entries
        // in place.
        if (m_model->Save())
            accept();
        else if (m_model->SaveFailed())
            reject();
    });
    AddButton(bottom, this, "CmdExit", "Exit", [this] { reject(); });
    layout->addLayout(bottom);
    ShowLists();
    ShowBranches();
    resize(960, 700);
}

void WheelingChargeEditForm::Mark(QTreeWidget* list, std::vector<app::market::AreaRegionEntry>& entries) {
    // Rows and entries are paired by position, so the list must still show the entries in vector
    // order. The loop ends at the shorter of the two.
    for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(entries.size()); ++i)
        entries[static_cast<std::size_t>(i)].selected = list->topLevelItem(i)->isSelected();
}

// Copies the widgets into the model, including which rows are selected. The model is not told of
// edits as they happen, so the buttons that use the entries call this first.
void WheelingChargeEditForm::Take() {
    m_model->nameText = S(m_name->text());
    m_model->typeText = S(m_type->text());
    m_model->ifExempt = m_exempt->isChecked();
    m_model->commitment = m_commitment->isChecked();
    m_model->dispatch = m_dispatch->isChecked();
    for (std::size_t i = 0; i < m_numbers.size(); ++i) m_model->numbers[i] = S(m_numbers[i]->text());
    Mark(m_from, m_model->fromList);
    Mark(m_to, m_model->toList);
    Mark(m_areas, m_model->areas);
    Mark(m_regions, m_model->regions);
}

// Rebuilds the lists from the model, which drops their selection. The branch list is left alone:
// it changes only through ShowBranches(), called on opening and by "Update Branches".
void WheelingChargeEditForm::ShowLists() {
    FillEntries(m_from, m_model->fromList, 0);
    FillEntries(m_to, m_model->toList, 0);
    FillEntries(m_areas, m_model->areas, 1);
    FillEntries(m_regions, m_model->regions, 2);
}

void WheelingChargeEditForm::ShowBranches() {
    FillBranches(m_branches, m_model->Branches());
    m_label->setText(Q(m_model->BranchLabel()));
}

// ---- generator exemption ----

GeneratorExemptForm::GeneratorExemptForm(MarketEnv env, long long wheelingId) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Generator Exempt Edit");
    setObjectName("frmGeneratorExempt");
    m_model = std::make_unique<app::market::GeneratorExempt>(env.context.CaseConnection, env.prompt, wheelingId);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    std::vector<std::string> areaNames, regionNames;
    // The names go into the widgets in the order of AreaList() and RegionList(). ChosenRows()
    // returns positions in that order, so the lists must not be sorted on their own.
    for (const auto& a : m_model->AreaList()) areaNames.push_back(a.name);
    for (const auto& r : m_model->RegionList()) regionNames.push_back(r.name);
    m_areas = MultiList("AreaList", areaNames);
    m_regions = MultiList("RegionList", regionNames);
    auto* areaCol = new QVBoxLayout;
    areaCol->addWidget(new QLabel("Areas:"));
    areaCol->addWidget(m_areas);
    auto* regionCol = new QVBoxLayout;
    regionCol->addWidget(new QLabel("Regions:"));
    regionCol->addWidget(m_regions);
    top->addLayout(areaCol);
    top->addLayout(regionCol);
    auto* refresh = new QVBoxLayout;
    refresh->addStretch(1);
    AddButton(refresh, this, "cmdRefreshgenerator", "Refresh Generator", [this] {
        // The model gets positions here, not names, so two areas with the same name remain
        // distinct.
        m_model->selectedAreas = ChosenRows(m_areas);
        m_model->selectedRegions = ChosenRows(m_regions);
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->RefreshGenerators(); });
        ShowLists();
    });
    top->addLayout(refresh);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    QStringList columns;
    for (const auto& c : app::market::GeneratorExempt::GeneratorColumns()) columns << Q(c);
    m_generators = PlainList(columns, "ListViewGenerators");
    m_generators->setColumnHidden(1, true);
    middle->addWidget(m_generators, 3);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    AddButton(moves, this, "amdAdd", ">", [this] {
        // Typed percentages exist only in the grid until they are taken over. ShowLists() rebuilds
        // the grid from the model, so without this call they would be lost with each move.
        TakeGrid();
        // One generator moves per click: the list's current item.
        QTreeWidgetItem* current = m_generators->currentItem();
        // The current item can be null, or can be a row whose selection was cleared. In both cases
        // the first selected row is used, or -1 when nothing is selected.
        m_model->Add(current && current->isSelected() ? m_generators->indexOfTopLevelItem(current)
                                                      : CurrentIndex(m_generators));
        ShowLists();
    });
    AddButton(moves, this, "cmdDelete", "<", [this] {
        TakeGrid();
        // currentRow() is -1 while the grid has no current cell, and the model receives that value
        // as it is.
        m_model->Remove(m_grid->currentRow());
        ShowLists();
    });
    moves->addStretch(1);
    middle->addLayout(moves);
    auto* gridCol = new QVBoxLayout;
    gridCol->addWidget(new QLabel("Generator exempt with percentage:"));
    m_grid = new QTableWidget;
    m_grid->setObjectName("MSFlexGridGeneratorExempt");
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels({"Unit Name", "MaxCap", "GenKey", "Exempt Percentage"});
    m_grid->setColumnHidden(2, true);
    m_grid->verticalHeader()->setVisible(false);
    // The view does not take ownership of a delegate. Making the grid its parent is what deletes
    // it in the end.
    m_grid->setItemDelegateForColumn(3, new PercentageCellDelegate(m_grid));
    // A click on a percentage cell opens its editor with the cell's text.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == 3 && m_grid->item(r, c)) m_grid->editItem(m_grid->item(r, c));
    });
    gridCol->addWidget(m_grid);
    middle->addLayout(gridCol, 2);
    layout->addLayout(middle, 1);
    connect(m_generators->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        KeepSelections(this, [&] {
            // The sort works on the model's generators and is recorded in generatorSort, so the
            // refill keeps to the same order, also for generators that come back from the grid.
            m_model->generatorSort.Sort(m_model->generators, c);
            ShowLists();
        });
    });

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        // The last typed percentages have to reach the model before it saves. If Save() returns
        // false, the dialog stays open.
        TakeGrid();
        if (m_model->Save()) accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(bottom);
    ShowLists();
    resize(900, 560);
}

void GeneratorExemptForm::TakeGrid() {
    // Grid rows and model rows are paired by position up to the shorter count. A cell without an
    // item leaves the stored percentage unchanged.
    for (int r = 0; r < m_grid->rowCount() && r < static_cast<int>(m_model->grid.size()); ++r)
        if (auto* item = m_grid->item(r, 3)) m_model->grid[static_cast<std::size_t>(r)].percentage = S(item->text());
}

// Fills both sides from the model, since a move takes a generator from one to the other.
// Percentages typed but not yet taken by TakeGrid() are overwritten here.
void GeneratorExemptForm::ShowLists() {
    FillRows(m_generators, m_model->generatorSort, m_model->generators);
    m_grid->setRowCount(static_cast<int>(m_model->grid.size()));
    for (int r = 0; r < static_cast<int>(m_model->grid.size()); ++r) {
        const auto& g = m_model->grid[static_cast<std::size_t>(r)];
        const QStringList cells{Q(g.unitName), Q(g.maxCap), QString::number(g.genKey), Q(g.percentage)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only the percentage can be edited. GenKey in column 2 is written too, although that
            // column is hidden.
            if (c != 3) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
    }
}

// ---- wheeling charge monitoring ----

MonitoredWheelChargeForm::MonitoredWheelChargeForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Wheeling Charge Monitoring Configuration");
    setObjectName("frmMonitoredWheelCharge");
    m_model = std::make_unique<app::market::MonitoredWheelCharge>(env.context.CaseConnection, env.prompt);
    auto* layout = new QVBoxLayout(this);
    QStringList columns;
    for (const auto& c : app::market::MonitoredWheelCharge::Columns()) columns << Q(c);
    m_charges = PlainList(columns, "ListView1", false);
    layout->addWidget(m_charges, 1);
    auto* buttons = new QHBoxLayout;
    AddButton(buttons, this, "cmdAdd", "Add", [this] {
        // Declared outside the guarded call so that the result can be read after it. It stays
        // empty when nothing was added, and the handler then leaves the list alone.
        std::optional<std::string> added;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { added = m_model->Add(); });
        if (!added) return;
        ShowCharges();
        // warning decides whether the editor opens at once for the new charge, and Edit() also
        // passes it to the editor. It may therefore be set back to true only after this line.
        if (!m_model->warning) Edit();
        m_model->warning = true;
        // Edit() reloads the charge list, so the new name is made current after it. The second
        // ShowCharges() then selects the new charge, and ShowBranches() shows its branches.
        m_model->currentName = *added;
        m_model->ShowCurrentBranches();
        ShowCharges();
        ShowBranches();
    });
    m_edit = AddButton(buttons, this, "cmdEdit", "Edit", [this] { Edit(); });
    m_delete = AddButton(buttons, this, "cmdDelete", "Delete", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Delete(); });
        ShowCharges();
    });
    AddButton(buttons, this, "cmdSelectAll", "Select All", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->SetAllMonitored(true); });
        ShowCharges();
    });
    AddButton(buttons, this, "cmdUnSelectAll", "Unselect All", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->SetAllMonitored(false); });
        ShowCharges();
    });
    AddButton(buttons, this, "CmdUpdateWheelingBranchNumber", "Update Branch Number", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->UpdateBranchNumbers(); });
        ShowCharges();
    });
    AddButton(buttons, this, "CmdExportWheeling", "Export ", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->ExportWheeling(m_env.context.CasePath); });
    });
    AddButton(buttons, this, "cmdGeneratorExemption", "Generator Exemption", [this] { OpenGeneratorExemption(); });
    buttons->addStretch(1);
    AddButton(buttons, this, "cmdClose", "Exit", [this] { accept(); });
    layout->addLayout(buttons);
    m_nameLabel = new QLabel;
    m_nameLabel->setObjectName("LabelWheelingName");
    m_numberLabel = new QLabel;
    m_numberLabel->setObjectName("LabelWheelingNumber");
    auto* labels = new QHBoxLayout;
    labels->addWidget(m_nameLabel);
    labels->addStretch(1);
    labels->addWidget(m_numberLabel);
    layout->addLayout(labels);
    m_branches = BranchList("ListViewBranches");
    layout->addWidget(m_branches, 1);

    connect(m_charges, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(m_charges, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (m_filling) return;
        const int row = m_charges->indexOfTopLevelItem(item);
        // While Edit() is running a click only notes the name of the charge; the branches are not
        // read again.
        if (m_editing) {
            m_model->currentName = m_model->items[static_cast<std::size_t>(row)].name;
            return;
        }
        // Row numbers can be handed to the model directly because ShowCharges() adds the rows in
        // the order of items.
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->ClickItem(row); });
        ShowBranches();
    });
    connect(m_charges, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged is emitted for ticks set by code as well. Without the m_filling test,
        // refilling the list would call ChangeTick() for charges the user never touched. Ticks
        // exist in column 0 only.
        if (m_filling || column != 0) return;
        const int row = m_charges->indexOfTopLevelItem(item);
        const bool ticked = item->checkState(0) == Qt::Checked;
        m_model->ChangeTick(row, ticked);
    });
    connect(m_charges->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        // The model reorders its items and the list is rebuilt from them; the current charge is
        // found again by name, so it stays selected in its new place.
        m_model->SortBy(c);
        ShowCharges();
    });
    ShowCharges();
    // Without any charge the branch list and its labels stay empty.
    if (!m_model->currentName.empty()) ShowBranches();
    resize(1000, 640);
}

int MonitoredWheelChargeForm::CurrentRow() const { return CurrentIndex(m_charges); }

void MonitoredWheelChargeForm::ShowCharges() {
    // Stays set until the last row is in, because setCheckState() below emits itemChanged for an
    // item that is already in the list.
    m_filling = true;
    m_charges->clear();
    bool selected = false;
    for (const auto& i : m_model->items) {
        auto* item = new QTreeWidgetItem(m_charges, {Q(i.name), Q(i.defined), Q(i.forwardTariff), Q(i.backwardTariff),
                                                     Q(i.fromText), Q(i.toText), Q(i.branchCount), Q(i.type)});
        item->setCheckState(0, i.monitored ? Qt::Checked : Qt::Unchecked);
        // The first item of the current charge's name is the selected one.
        if (!selected && i.name == m_model->currentName) {
            item->setSelected(true);
            selected = true;
        }
    }
    m_filling = false;
    // Asked again after each refill, since adding or deleting a charge can change the answer.
    m_edit->setEnabled(m_model->CanEdit());
    m_delete->setEnabled(m_model->CanEdit());
}

// The two labels describe the same charge as the branch list, so the three are always refreshed
// together.
void MonitoredWheelChargeForm::ShowBranches() {
    FillBranches(m_branches, m_model->Branches());
    m_nameLabel->setText(Q(m_model->NameLabel()));
    m_numberLabel->setText(Q(m_model->NumberLabel()));
}

// Opens the editor for the selected charge and reloads the charge list afterwards, whichever way
// the editor was closed. With no charge found for the row it does nothing.
void MonitoredWheelChargeForm::Edit() {
    const auto name = m_model->FindSelectedCharge(CurrentRow());
    if (!name) return;
    // Set for as long as the editor is open; the click handler checks it. It is cleared after
    // Guarded returns and before the list is rebuilt.
    m_editing = true;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        // The editor gets this form as its parent, so it opens over it, and shares the context,
        // prompt and openers. It lives on the stack and is gone when the lambda ends.
        WheelingChargeEditForm editor(MarketEnv{this, m_env.context, m_env.prompt, m_env.openers}, *name,
                                      m_model->warning);
        // The constructor cannot refuse to open, so a charge that did not load is caught here and
        // no dialog appears.
        if (editor.Loaded()) editor.exec();
    });
    m_editing = false;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->FillChargeList(); });
    ShowCharges();
}

void MonitoredWheelChargeForm::OpenGeneratorExemption() {
    // An empty result means there is no charge to work on. Otherwise the id, not the name,
    // identifies the charge for the exemption form.
    const auto id = m_model->ChargeIdForExemption(CurrentRow());
    if (!id) return;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        GeneratorExemptForm form(MarketEnv{this, m_env.context, m_env.prompt, m_env.openers}, *id);
        form.exec();
    });
}

// ---- bid mark-up ----

BidMarkupSettingForm::BidMarkupSettingForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Bid Markup Parameter Setting");
    setObjectName("frmBidMarkupSetting");
    // This model gets no prompt, so messages around saving go through the form's own prompt by way
    // of Guarded.
    m_model = std::make_unique<app::market::BidMarkupSetting>(env.context.CaseConnection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Bid Markup Parameters:"));
    auto* grid = new QGridLayout;
    const char* names[5] = {"txt_A", "txt_B", "txt_C", "txt_D", "txt_E"};
    // values, Labels() and names are read by the same index, so the model has to supply at least
    // five entries in the first two, in the order of the names.
    for (int i = 0; i < 5; ++i) {
        auto* box = new QLineEdit(Q(m_model->values[static_cast<std::size_t>(i)]));
        box->setObjectName(names[i]);
        m_boxes.push_back(box);
        grid->addWidget(new QLabel(app::market::BidMarkupSetting::Labels()[static_cast<std::size_t>(i)]), i, 0);
        grid->addWidget(box, i, 1);
    }
    layout->addLayout(grid);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    AddButton(bottom, this, "cmdSave", "Save", [this] {
        for (std::size_t i = 0; i < m_boxes.size(); ++i) m_model->values[i] = S(m_boxes[i]->text());
        // The dialog closes only if Guarded reports success; otherwise it stays open with the
        // typed values.
        if (Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Save(); })) accept();
    });
    layout->addLayout(bottom);
}

// ---- registration ----

void RegisterMarketForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    // env is a local, and the openers run after this function has returned. They capture it by
    // value for that reason; a reference would dangle.
    const MarketEnv env{parent, context, prompt, openers};
    RegisterCrrForms(env);
    RegisterBidPatternForm(env);
    openers.Register("VirtualBidCreateRTCase", [env](const app::FormRequest&) {
        // The cast gives null when there is no parent or it is another kind of window. The case is
        // made from the main window's logic, so the opener then shows a message and stops.
        auto* window = dynamic_cast<TarvolenWindow*>(env.parent);
        if (!window) {
            env.prompt.MessageBox("The real-time case needs the main window.", app::MsgButtons::OK,
                                  app::MsgIcon::Critical);
            return;
        }
        Guarded(env.prompt, app::MsgIcon::None, [&] { app::market::VirtualBidModule::CreateRTCase(window->Logic()); });
    });
    // Turns a function that makes a form into an opener. Construction and exec() both run inside
    // Guarded, and the form is destroyed when the call ends, so each opening starts with a new
    // form and a newly loaded model.
    const auto guarded = [env](auto make) {
        return [env, make](const app::FormRequest&) {
            Guarded(env.prompt, app::MsgIcon::None, [&] {
                auto form = make(env);
                form->exec();
            });
        };
    };
    openers.Register("frmEditPricingZone", guarded([](MarketEnv e) { return std::make_unique<PricingZoneForm>(e); }));
    openers.Register("frmBidMarkupSetting",
                     guarded([](MarketEnv e) { return std::make_unique<BidMarkupSettingForm>(e); }));
    openers.Register("frmEditDistrRefBus", guarded([](MarketEnv e) { return std::make_unique<DistrRefBusForm>(e); }));
    openers.Register("frmTariff", guarded([](MarketEnv e) {
                         // The hourglass from the menu until the dialog gives it back or closes.
                         auto pointer = std::make_shared<BusyPointer>();
                         // The pointer is made before the form, so the hourglass already shows
                         // while the constructor loads its data.
                         auto form = std::make_unique<TariffForm>(e);
                         // Ownership passes to the form, which can then release the pointer from
                         // its hourglass hook. Kept as a plain local, it would be gone when this
                         // lambda returns, before exec().
                         form->HoldMenuPointer(std::move(pointer));
                         return form;
                     }));
    openers.Register("frmMonitoredWheelCharge", guarded([](MarketEnv e) {
                         // This one covers loading alone: it is destroyed when the lambda returns
                         // the finished form, before guarded calls exec().
                         const BusyPointer loading;
                         return std::make_unique<MonitoredWheelChargeForm>(e);
                     }));
}

}  // namespace tq::ui
