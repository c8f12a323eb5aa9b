/*
 * Holds four dialogs for CRRs: the editor of sources and sinks, the allocation, the generator of
 * combinations and the import of external prices. Each owns a model that keeps the rows, while its
 * lists show them in the same order, so a list position can be handed to the model as a row index.
 * A handler passes the selection to the model, and a Show method then refills the lists from it.
 * Where rows have ticks, TakeChecks copies them into the model before it acts on them or sorts.
 * RegisterCrrForms makes the dialogs available by name, which is also how the allocation form
 * opens the other three.
 */
#include "app/ui/market/CrrForms.h"

#include <QApplication>

#include <functional>
#include <set>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/ListSort.h"

namespace tq::ui {

namespace {

using app::market::ListRow;
using app::market::PNodeSide;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Qt's own sorting is not switched on, so item i stays row i of the vector that filled the list.
// The extended selection lets one button act on several rows. The list has no parent until a
// layout takes it in.
QTreeWidget* List(const QStringList& headers, const char* name) {
    auto* list = new QTreeWidget;
    list->setObjectName(name);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Clearing destroys the old items together with their selection and ticks, so callers that need
// these must save them first. checks, when given, needs one entry for each row.
void Fill(QTreeWidget* list, const std::vector<ListRow>& rows, const std::vector<char>* checks = nullptr) {
    list->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QStringList texts;
        for (const auto& c : rows[i].cells) texts << Q(c);
        auto* item = new QTreeWidgetItem(list, texts);
        if (checks) item->setCheckState(0, (*checks)[i] ? Qt::Checked : Qt::Unchecked);
    }
}

// A sorted list shows its rows in its sort order: rows read or added since
// the last fill take their place first.
void Fill(QTreeWidget* list, const app::market::SortFlag& flag, std::vector<ListRow>& rows,
          std::vector<char>* checks = nullptr) {
    // The rows are reordered in the model's own vector, not in a copy, so positions in list and
    // model remain equal. The ticks are handed over with the rows so that both end in the same
    // order.
    if (checks)
        flag.Keep(rows, *checks);
    else
        flag.Keep(rows);
    Fill(list, rows, checks);
}

// Walking the list from the top gives the row numbers in ascending order, whatever order the user
// clicked in: selecting row 3 and then row 1 returns 1, 3.
std::vector<int> Selected(const QTreeWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

// Returns -1 when nothing is selected. Callers pass that on unchanged, so the model methods have
// to accept it.
int First(const QTreeWidget* list) {
    const auto rows = Selected(list);
    return rows.empty() ? -1 : rows.front();
}

// An invalid date becomes today's date, so the date box starts with something it can show.
QDate ToQDate(const OleDateTime& d) {
    return d.IsValid() ? QDate(d.GetYear(), d.GetMonth(), d.GetDay()) : QDate::currentDate();
}
OleDateTime FromQDate(const QDate& d) { return OleDateTime(d.year(), d.month(), d.day()); }

DateField* DateBox(const char* name, const OleDateTime& d) {
    auto* box = new DateField(ToQDate(d));
    box->setObjectName(name);
    return box;
}

// flag and rows are captured by reference and have to live as long as the list; the callers pass
// members of the form's own model. show refills the lists and so drops their selections, which is
// why sorting and refilling both happen inside KeepSelections.
void Sorted(QTreeWidget* list, app::market::SortFlag& flag, std::vector<ListRow>& rows, std::function<void()> show) {
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list, &flag, &rows, show](int c) {
        KeepSelections(list->window(), [&] {
            flag.Sort(rows, c);
            show();
        });
    });
}

}  // namespace

// ---- sources and sinks ----

FTRDefForm::FTRDefForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("CRR Source & Sink Editor");
    setObjectName("frmFTRDef");
    // The model must exist before MakeFrame runs, because the frames take pointers and references
    // into it.
    m_model = std::make_unique<app::market::FTRDef>(env.context.CaseConnection, env.prompt);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(MakeFrame(PNodeSide::Source, m_src), 1);

    auto* pickers = new QVBoxLayout;
    m_buses = List({"BusID", "BusName", "LoadArea", "BusType"}, "lstBus");
    m_areas = List({"AreaID", "AreaName", "Region"}, "lstLoadArea");
    m_zones = List({"ZoneID", "ZoneGroupName"}, "lstZone");
    for (QTreeWidget* l : {m_buses, m_areas, m_zones}) l->setMinimumWidth(300);
    // Builds one picker list with a button on either side, the left one adding to the source and
    // the right one to the sink. The click handlers copy list and kind, since these parameters are
    // gone once the constructor ends.
    const auto pickerRow = [&](const char* label, QTreeWidget* list, int kind, const char* toSource,
                               const char* toSink) {
        pickers->addWidget(new QLabel(label));
        auto* row = new QHBoxLayout;
        AddButton(row, this, toSource, "<--", [this, list, kind] {
            m_model->AddElements(PNodeSide::Source, kind, Selected(list));
            ShowFrame(PNodeSide::Source);
        });
        row->addWidget(list, 1);
        AddButton(row, this, toSink, "-->", [this, list, kind] {
            m_model->AddElements(PNodeSide::Sink, kind, Selected(list));
            ShowFrame(PNodeSide::Sink);
        });
        pickers->addLayout(row, 1);
    };
    // The number tells AddElements which list the rows come from: 1 for buses, 2 for load areas, 3
    // for trading hubs. The row indices mean nothing without it.
    pickerRow("Bus List:", m_buses, 1, "cmdAddBusToSource", "cmdAddBusToSink");
    pickerRow("LoadArea List:", m_areas, 2, "cmdAddAreaToSource", "cmdAddAreaToSink");
    pickerRow("Trading Hub List:", m_zones, 3, "cmdAddZoneToSource", "cmdAddZoneToSink");
    auto* load = new QHBoxLayout;
    AddButton(load, this, "cmdLoadNonTQLMPEle", "Load Elements With Imported LMP", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->LoadNonSimulationElements(); });
        // Loading can change the picker rows, so all the lists are refilled and not one frame
        // alone.
        ShowAll();
    });
    pickers->addLayout(load);
    layout->addLayout(pickers, 2);
    layout->addWidget(MakeFrame(PNodeSide::Sink, m_snk), 1);
    Sorted(m_buses, m_model->busSort, m_model->buses, [this] { ShowAll(); });
    Sorted(m_areas, m_model->areaSort, m_model->areas, [this] { ShowAll(); });
    Sorted(m_zones, m_model->zoneSort, m_model->zones, [this] { ShowAll(); });
    ShowAll();
    resize(1200, 640);
}

// Builds the source or the sink half; the two differ in their title, their object names and the
// side passed to the model. The widgets are stored in w, where ShowFrame finds them again.
QWidget* FTRDefForm::MakeFrame(PNodeSide side, FrameWidgets& w) {
    const bool src = side == PNodeSide::Source;
    auto* box = new QGroupBox(src ? "Source" : "Sink");
    auto* v = new QVBoxLayout(box);
    w.names = new QListWidget;
    w.names->setObjectName(src ? "cmbSource" : "cmbSink");
    w.names->setMaximumHeight(120);
    w.subType = new QLabel;
    w.subType->setObjectName(src ? "lblSubType_SR" : "lblSubType_SK");
    w.total = new QLabel;
    w.total->setObjectName(src ? "lblTotWeight_SR" : "lblTotWeight_SK");
    w.elements = List({"ID", "Name", "Type", "Weight"}, src ? "lstSource" : "lstSink");
    v->addWidget(w.names);
    auto* info = new QGridLayout;
    info->addWidget(new QLabel("APNode Type:"), 0, 0);
    info->addWidget(w.subType, 0, 1);
    info->addWidget(new QLabel("Total Weight: "), 1, 0);
    info->addWidget(w.total, 1, 1);
    v->addLayout(info);
    v->addWidget(w.elements, 1);
    auto* buttons = new QHBoxLayout;
    // Wraps a model action into a click handler that guards it and then redraws this side. The
    // action is copied into the handler, because the handler outlives this function.
    const auto run = [this, side](std::function<void()> f) {
        return [this, side, f] {
            Guarded(m_env.prompt, app::MsgIcon::None, f);
            ShowFrame(side);
        };
    };
    app::market::FTRDef* m = m_model.get();
    AddButton(buttons, this, src ? "cmdAddSource" : "cmdAddSink", "Add", run([m, side] { m->AddPNode(side); }));
    AddButton(buttons, this, src ? "cmdDeleteSource" : "cmdDeleteSink", "Delete",
              run([m, side] { m->DeletePNode(side); }));
    AddButton(buttons, this, src ? "cmdSaveSource" : "cmdSaveSink", "Save", run([m, side] { m->Save(side); }));
    // The pointer is copied so that the handlers below can capture it by value. The selection
    // itself is read at click time, inside the action.
    QTreeWidget* elements = w.elements;
    AddButton(buttons, this, src ? "cmdDelFromSource" : "cmdDelFromSink", "Remove Selection",
              run([m, side, elements] { m->RemoveElements(side, Selected(elements)); }));
    v->addLayout(buttons);
    connect(w.names, &QListWidget::currentRowChanged, this, [this, side](int row) {
        // ShowFrame clears and refills this list, which emits currentRowChanged as well. Without
        // the flag that would select the PNode again and call ShowFrame from within itself. An
        // emptied list reports row -1.
        if (m_filling || row < 0) return;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->SelectPNode(side, row); });
        ShowFrame(side);
    });
    // A click on the name shown reads its elements again too; unsaved edits go.
    QListWidget* names = w.names;
    connect(w.names, &QListWidget::itemClicked, this, [this, side, names](QListWidgetItem* item) {
        // The signal delivers the item, while the model needs its position in the list.
        const int row = names->row(item);
        if (m_filling || row < 0) return;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->SelectPNode(side, row); });
        ShowFrame(side);
    });
    connect(w.elements, &QTreeWidget::itemDoubleClicked, this, [this, side, elements] {
        // The weight edited is that of the first selected row. The frame is redrawn when the model
        // reports a change, which also refreshes the total weight.
        if (m_model->EditWeight(side, First(elements))) ShowFrame(side);
    });
    // Sorted keeps references to this frame's sort flag and rows for as long as the form is open,
    // so the frame must not move inside the model.
    auto& frame = m_model->Of(side);
    Sorted(w.elements, frame.sort, frame.elements, [this, side] { ShowFrame(side); });
    return box;
}

// Redraws one side completely from the model. m_filling covers the name list alone, since that is
// the list whose signals lead back here.
void FTRDefForm::ShowFrame(PNodeSide side) {
    FrameWidgets& w = Of(side);
    auto& f = m_model->Of(side);
    m_filling = true;
    w.names->clear();
    for (const auto& e : f.entries) w.names->addItem(Q(e.name));
    // With no PNode selected in the model the call is skipped and no name is highlighted.
    if (f.selected >= 0) w.names->setCurrentRow(f.selected);
    m_filling = false;
    Fill(w.elements, f.sort, f.elements);
    w.subType->setText(Q(f.subType));
    w.total->setText(Q(f.totalWeight));
}

void FTRDefForm::ShowAll() {
    Fill(m_buses, m_model->busSort, m_model->buses);
    Fill(m_areas, m_model->areaSort, m_model->areas);
    Fill(m_zones, m_model->zoneSort, m_model->zones);
    ShowFrame(PNodeSide::Source);
    ShowFrame(PNodeSide::Sink);
}

// ---- allocation ----

FTRPairForm::FTRPairForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("CRR Allocation");
    setObjectName("frmFTRPair");
    // The model is created before the widgets because the date boxes and the Sorted connections
    // read its members.
    m_model = std::make_unique<app::market::FTRPair>(env.context.CaseConnection, env.prompt);
    auto* layout = new QVBoxLayout(this);
    m_crrs = List({"CRR_ID", "CRR_Title", "Start_Date", "End_Date", "MW", "Pattern", "Type"}, "lstFTR");
    layout->addWidget(m_crrs, 2);

    auto* entry = new QGridLayout;
    m_id = new QLineEdit;
    m_id->setObjectName("txtFTRID");
    // The validator admits digits only. The pattern also matches an empty text, so an empty ID can
    // still reach Add.
    m_id->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_id));
    m_title = new QLineEdit;
    m_title->setObjectName("txtFTRTitle");
    m_mw = new QLineEdit;
    m_mw->setObjectName("txtFTRMW");
    // This limits the characters and not the form of the number: an empty text or 1.2.3 matches
    // too. Add receives the text as typed.
    m_mw->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), m_mw));
    m_start = DateBox("dtpStartDate", m_model->startDate);
    m_end = DateBox("dtpEndDate", m_model->endDate);
    m_pattern = new QComboBox;
    m_pattern->setObjectName("cmbOnOffPeak");
    m_type = new QComboBox;
    m_type->setObjectName("cmbType");
    entry->addWidget(new QLabel("CRR ID:"), 0, 0);
    entry->addWidget(m_id, 0, 1);
    entry->addWidget(new QLabel("CRR Title: "), 0, 2);
    entry->addWidget(m_title, 0, 3);
    entry->addWidget(new QLabel("CRR MW: "), 0, 4);
    entry->addWidget(m_mw, 0, 5);
    entry->addWidget(new QLabel("Start Date: "), 1, 0);
    entry->addWidget(m_start, 1, 1);
    entry->addWidget(new QLabel("End Date: "), 1, 2);
    entry->addWidget(m_end, 1, 3);
    entry->addWidget(new QLabel("Time Pattern:"), 1, 4);
    entry->addWidget(m_pattern, 1, 5);
    entry->addWidget(new QLabel("Hedge:"), 1, 6);
    entry->addWidget(m_type, 1, 7);
    layout->addLayout(entry);
    auto* buttons = new QHBoxLayout;
    AddButton(buttons, this, "cmdAdd", "Add", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            // The model gets the raw texts of the entry fields, with the dates converted to its
            // own type.
            m_model->Add(S(m_id->text()), S(m_title->text()), FromQDate(m_start->date()), FromQDate(m_end->date()),
                         S(m_mw->text()), S(m_pattern->currentText()), S(m_type->currentText()));
        });
        ShowAll();
        // The model names the box to return to by object name, so the names set with setObjectName
        // above must match the ones it uses. An empty name leaves the focus alone, and so does an
        // unknown one.
        if (QWidget* box = m_model->focus.empty() ? nullptr : findChild<QWidget*>(Q(m_model->focus))) box->setFocus();
    });
    AddButton(buttons, this, "cmdDelete", "Remove", [this] {
        // With no row selected the model is called with -1.
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Remove(First(m_crrs)); });
        ShowAll();
    });
    AddButton(buttons, this, "cmdSave", "Save", [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Save(); });
        ShowCurrent();
    });
    // Opens another form that may change what this one shows. The current CRR is written back
    // first, then the form runs, and then everything is loaded again. The order matters: loading
    // before the other form has closed would miss its changes, and loading without the write would
    // drop the edits made here.
    const auto reload = [this](const char* form, const char* caption) {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->WriteBack(); });
        m_env.openers.Open(app::FormRequest{form, caption, {}}, m_env.prompt);
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Load(); });
        // Loading again selects the first time pattern and hedge type and
        // takes the study dates anew.
        m_pattern->clear();
        // With both boxes emptied, ShowAll finds no earlier text to restore, and the first entry
        // it adds becomes the current one.
        m_type->clear();
        m_start->setDate(ToQDate(m_model->startDate));
        m_end->setDate(ToQDate(m_model->endDate));
        ShowAll();
    };
    AddButton(buttons, this, "cmdSRSKDef", "PNodes Definition", [reload] { reload("frmFTRDef", "PNodes Definition"); });
    AddButton(buttons, this, "cmdCreateComb", "Generate CRR Combination",
              [reload] { reload("frmFTRCombination", "Generate CRR Combination"); });
    AddButton(buttons, this, "cmdExternalLMP", "Import External LMP", [this] {
        // Opened without the write and reload that the two buttons above do; the lists of this
        // form stay as they are.
        m_env.openers.Open(app::FormRequest{"frmExternalLMP", "Import External LMP", {}}, m_env.prompt);
    });
    buttons->addStretch(1);
    AddButton(buttons, this, "cmdClose", "Close", [this] {
        // The dialog closes only if Guarded reports success, so a failed save leaves the form open
        // with its data.
        if (Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Save(); })) accept();
    });
    layout->addLayout(buttons);

    auto* pnodes = new QGridLayout;
    m_sources = List({"ID", "Name", "Type"}, "lstAvlb_SR");
    m_sinks = List({"ID", "Name", "Type"}, "lstAvlb_SK");
    m_curSources = List({"ID", "Name", "Type", "Weight"}, "lvwCurCRR_SR");
    m_curSinks = List({"ID", "Name", "Type", "Weight"}, "lvwCurCRR_SK");
    // The frame of the current CRR holds its two PNode lists.
    m_frame = new QGroupBox("CRR: ");
    m_frame->setObjectName("frame_FTR");
    pnodes->addWidget(new QLabel("Available Sources: "), 0, 0);
    pnodes->addWidget(m_sources, 1, 0);
    // The frame spans both rows and columns 2 to 4. The add and remove buttons stand in columns 1
    // and 5, between the frame and the lists of available sources and sinks in columns 0 and 6.
    pnodes->addWidget(m_frame, 0, 2, 2, 3);
    pnodes->addWidget(new QLabel("Available Sinks: "), 0, 6);
    pnodes->addWidget(m_sinks, 1, 6);
    // Makes the button column for one side. sink is copied into the handlers and picks the list at
    // click time: adding reads the available list, removing reads the list of the current CRR.
    const auto column = [this](const char* add, const char* remove, bool sink) {
        auto* col = new QVBoxLayout;
        col->addStretch(1);
        AddButton(col, this, add, "Add", [this, sink] {
            m_model->AddPNodes(sink, Selected(sink ? m_sinks : m_sources));
            ShowCurrent();
        });
        AddButton(col, this, remove, "Remove", [this, sink] {
            m_model->RemovePNodes(sink, Selected(sink ? m_curSinks : m_curSources));
            ShowCurrent();
        });
        col->addStretch(1);
        return col;
    };
    pnodes->addLayout(column("cmdAdd_SR", "cmdRemove_SR", false), 1, 1);
    // The frame gets its inner layout here, after it was placed in the grid; the two lists become
    // its children through it.
    auto* inFrame = new QHBoxLayout(m_frame);
    auto* cur = new QVBoxLayout;
    cur->addWidget(new QLabel("Source PNodes: "));
    cur->addWidget(m_curSources);
    inFrame->addLayout(cur);
    auto* curK = new QVBoxLayout;
    curK->addWidget(new QLabel("Sink PNodes: "));
    curK->addWidget(m_curSinks);
    inFrame->addLayout(curK);
    pnodes->addLayout(column("cmdAdd_SK", "cmdRemove_SK", true), 1, 5);
    layout->addLayout(pnodes, 2);

    // Refreshes the current CRR's lists alone. Rebuilding the CRR list here would destroy the
    // selection just made.
    connect(m_crrs, &QTreeWidget::itemClicked, this, [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->ClickCRR(First(m_crrs)); });
        ShowCurrent();
    });
    connect(m_crrs, &QTreeWidget::itemDoubleClicked, this, [this] {
        // MW is a column of the CRR list itself, so a change needs the full refill.
        if (m_model->ChangeMW(First(m_crrs))) ShowAll();
    });
    // A double click does the same as the Add button and takes all selected rows, not just the one
    // under the pointer.
    connect(m_sources, &QTreeWidget::itemDoubleClicked, this, [this] {
        m_model->AddPNodes(false, Selected(m_sources));
        ShowCurrent();
    });
    connect(m_sinks, &QTreeWidget::itemDoubleClicked, this, [this] {
        m_model->AddPNodes(true, Selected(m_sinks));
        ShowCurrent();
    });
    connect(m_curSources, &QTreeWidget::itemDoubleClicked, this, [this] {
        // False stands for the source side and true for the sink side, as in AddPNodes and
        // RemovePNodes.
        if (m_model->EditWeight(false, First(m_curSources))) ShowCurrent();
    });
    connect(m_curSinks, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_model->EditWeight(true, First(m_curSinks))) ShowCurrent();
    });
    // Sorting one of the first three lists redraws everything, while the two lists of the current
    // CRR need ShowCurrent alone.
    Sorted(m_crrs, m_model->crrSort, m_model->crrs, [this] { ShowAll(); });
    Sorted(m_sources, m_model->sourceSort, m_model->sources, [this] { ShowAll(); });
    Sorted(m_sinks, m_model->sinkSort, m_model->sinks, [this] { ShowAll(); });
    Sorted(m_curSources, m_model->curSourceSort, m_model->curSources, [this] { ShowCurrent(); });
    Sorted(m_curSinks, m_model->curSinkSort, m_model->curSinks, [this] { ShowCurrent(); });
    ShowAll();
    resize(1100, 680);
}

void FTRPairForm::ShowAll() {
    Fill(m_crrs, m_model->crrSort, m_model->crrs);
    Fill(m_sources, m_model->sourceSort, m_model->sources);
    Fill(m_sinks, m_model->sinkSort, m_model->sinks);
    // The chosen texts are remembered before the boxes are emptied, so that refilling the lists
    // does not change the user's choice.
    const QString pattern = m_pattern->currentText(), type = m_type->currentText();
    m_pattern->clear();
    for (const auto& p : m_model->timePatterns) m_pattern->addItem(Q(p));
    m_type->clear();
    for (const auto& t : m_model->hedgeTypes) m_type->addItem(Q(t));
    // If the former text is no longer offered, the first entry stays current. That is also the
    // case on the first call, when both boxes are still empty.
    if (m_pattern->findText(pattern) >= 0) m_pattern->setCurrentText(pattern);
    if (m_type->findText(type) >= 0) m_type->setCurrentText(type);
    ShowCurrent();
}

// Covers whatever depends on the current CRR: its two PNode lists and the frame title. ShowAll
// ends with it, and handlers that leave the CRR list unchanged call it directly.
void FTRPairForm::ShowCurrent() {
    Fill(m_curSources, m_model->curSourceSort, m_model->curSources);
    Fill(m_curSinks, m_model->curSinkSort, m_model->curSinks);
    m_frame->setTitle(Q(m_model->FrameCaption()));
}

// Both accept() and reject() pass through here, so the cleanup is not tied to one button.
void FTRPairForm::done(int result) {
    // Every way of closing marks the buses; only Close writes the current
    // CRR back first.
    if (!m_closed) {
        // Set before Unload runs, so a second call to done(), even one arriving during Unload,
        // does not unload twice.
        m_closed = true;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Unload(); });
    }
    QDialog::done(result);
}

// ---- combinations ----

FTRCombinationForm::FTRCombinationForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("CRR Combination");
    setObjectName("frmFTRCombination");
    // The entry fields below start from the model's values and are copied back by TakeChecks, not
    // on each keystroke.
    m_model = std::make_unique<app::market::FTRCombination>(env.context.CaseConnection, env.prompt);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_sources = List({"ID", "Name", "Type"}, "lvwAvailable_SR");
    m_sinks = List({"ID", "Name", "Type"}, "lvwAvailable_SK");
    left->addWidget(new QLabel("Available Source List: "));
    left->addWidget(m_sources, 1);
    left->addWidget(new QLabel("Available Sink List: "));
    left->addWidget(m_sinks, 1);
    auto* common = new QGroupBox("Common Setting:");
    auto* cg = new QGridLayout(common);
    m_base = new QLineEdit(Q(m_model->baseTitle));
    m_base->setObjectName("txtBaseTitle");
    m_mw = new QLineEdit(Q(m_model->mw));
    m_mw->setObjectName("txtFTRMW");
    m_start = DateBox("dtpStartDate", m_model->startDate);
    m_end = DateBox("dtpEndDate", m_model->endDate);
    cg->addWidget(new QLabel("Base Title: "), 0, 0);
    cg->addWidget(m_base, 0, 1);
    cg->addWidget(new QLabel("CRR MW: "), 0, 2);
    cg->addWidget(m_mw, 0, 3);
    cg->addWidget(new QLabel("Start Date: "), 1, 0);
    cg->addWidget(m_start, 1, 1);
    cg->addWidget(new QLabel("End Date: "), 1, 2);
    cg->addWidget(m_end, 1, 3);
    left->addWidget(common);
    auto* create = new QHBoxLayout;
    AddButton(create, this, "cmdCreateCRRComb", "Create CRR Combination", [this] {
        // Create works from the model's copies of ticks, title, MW and dates, so they have to be
        // fetched from the widgets first. ShowAll then lists the new candidates.
        TakeChecks();
        m_model->Create();
        ShowAll();
    });
    left->addLayout(create);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // The first column has no heading; it holds the tick box together with the candidate's number.
    m_candidates = List({"", "CRR_Title"}, "lvwCRR");
    right->addWidget(m_candidates, 1);
    // The frame of the candidate shown holds its two PNode lists.
    m_frame = new QGroupBox("CRR: ");
    m_frame->setObjectName("Frame_CurCRR");
    auto* cur = new QHBoxLayout(m_frame);
    m_curSources = List({"ID", "Name", "Type", "Weight"}, "lvwCurCRR_SR");
    m_curSinks = List({"ID", "Name", "Type", "Weight"}, "lvwCurCRR_SK");
    auto* cs = new QVBoxLayout;
    cs->addWidget(new QLabel("Source List:"));
    cs->addWidget(m_curSources);
    auto* ck = new QVBoxLayout;
    ck->addWidget(new QLabel("Sink List:"));
    ck->addWidget(m_curSinks);
    cur->addLayout(cs);
    cur->addLayout(ck);
    right->addWidget(m_frame, 1);
    auto* bottom = new QHBoxLayout;
    AddButton(bottom, this, "cmdAddCRR", "Add Selected CRR Combination into CRR List", [this] {
        TakeChecks();
        // The dialog closes when the model returns true; otherwise it stays open with its
        // candidates and ticks.
        if (m_model->AddSelected()) accept();
    });
    bottom->addStretch(1);
    AddButton(bottom, this, "Command1", "Close", [this] { reject(); });
    right->addLayout(bottom);
    layout->addLayout(right, 1);

    connect(m_candidates, &QTreeWidget::itemClicked, this, [this] {
        // Ticking a box is a click on the item too, so the new tick is stored before the candidate
        // is displayed. ShowCandidate leaves the candidate list alone, which keeps its selection.
        TakeChecks();
        m_model->Display(First(m_candidates));
        ShowCandidate();
    });
    // A changed weight shows in its cell; the PNodes selected stay selected.
    const auto editWeight = [this](QTreeWidget* list, bool sink) {
        if (!m_model->EditWeight(sink, First(list))) return;
        // ShowCandidate destroys the items, so pointers to them cannot be kept. The selected rows
        // are remembered by the ID text in column 0 and found again by it after the refill.
        std::set<QString> ids;
        for (const QTreeWidgetItem* item : list->selectedItems()) ids.insert(item->text(0));
        // A list can have no current item, hence the test before its text is read.
        const QString current = list->currentItem() ? list->currentItem()->text(0) : QString();
        ShowCandidate();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            // NoUpdate moves the current item without touching the selection, which the next line
            // restores row by row.
            if (item->text(0) == current) list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            if (ids.count(item->text(0))) item->setSelected(true);
        }
    };
    connect(m_curSources, &QTreeWidget::itemDoubleClicked, this,
            [this, editWeight] { editWeight(m_curSources, false); });
    connect(m_curSinks, &QTreeWidget::itemDoubleClicked, this, [this, editWeight] { editWeight(m_curSinks, true); });
    // A header click sorts the available lists and the candidates, their
    // ticks moving with them.
    const auto sortOn = [this](QTreeWidget* list, std::function<void(int)> sort) {
        // The ticks exist in the widgets until TakeChecks stores them. If the sort ran first,
        // ShowAll would redraw the older ticks from the model and the latest ones would be lost.
        connect(list->header(), &QHeaderView::sectionClicked, this, [this, sort](int c) {
            TakeChecks();
            KeepSelections(this, [&] {
                sort(c);
                ShowAll();
            });
        });
    };
    app::market::FTRCombination* m = m_model.get();
    // The tick vector is sorted together with its rows, because entry i of one belongs to row i of
    // the other. Candidates carry their tick inside and need no second vector.
    sortOn(m_sources, [m](int c) { m->sourceSort.Sort(m->sources, m->sourceChecked, c); });
    sortOn(m_sinks, [m](int c) { m->sinkSort.Sort(m->sinks, m->sinkChecked, c); });
    sortOn(m_candidates, [m](int c) { m->SortCandidates(c); });
    ShowAll();
    resize(1000, 640);
}

// Copies ticks and common settings from the widgets into the model. It relies on item i being row
// i of the matching model vector, which holds because ShowAll fills the lists in that order.
// During a refill it does nothing, since the lists are then incomplete and would overwrite good
// ticks.
void FTRCombinationForm::TakeChecks() {
    if (m_filling) return;
    for (int i = 0; i < m_sources->topLevelItemCount(); ++i)
        m_model->sourceChecked[static_cast<std::size_t>(i)] = m_sources->topLevelItem(i)->checkState(0) == Qt::Checked;
    for (int i = 0; i < m_sinks->topLevelItemCount(); ++i)
        m_model->sinkChecked[static_cast<std::size_t>(i)] = m_sinks->topLevelItem(i)->checkState(0) == Qt::Checked;
    for (int i = 0; i < m_candidates->topLevelItemCount(); ++i)
        m_model->candidates[static_cast<std::size_t>(i)].checked =
            m_candidates->topLevelItem(i)->checkState(0) == Qt::Checked;
    // Title and MW are stored as typed; nothing is converted or checked at this point.
    m_model->baseTitle = S(m_base->text());
    m_model->mw = S(m_mw->text());
    m_model->startDate = FromQDate(m_start->date());
    m_model->endDate = FromQDate(m_end->date());
}

// Redraws the lists from the model, including ticks, so changes made in the widgets must have been
// taken over with TakeChecks beforehand.
void FTRCombinationForm::ShowAll() {
    m_filling = true;
    Fill(m_sources, m_model->sourceSort, m_model->sources, &m_model->sourceChecked);
    Fill(m_sinks, m_model->sinkSort, m_model->sinks, &m_model->sinkChecked);
    m_candidates->clear();
    // Candidates are not ListRow objects, so their items are built here and not with Fill. The
    // order of the model's vector is kept, as TakeChecks and Display depend on it.
    for (const auto& c : m_model->candidates) {
        auto* item = new QTreeWidgetItem(m_candidates, {QString::number(c.number), Q(c.title)});
        item->setCheckState(0, c.checked ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    ShowCandidate();
}

void FTRCombinationForm::ShowCandidate() {
    // These two lists have no sort flag and appear in the order in which the model returns them.
    Fill(m_curSources, m_model->DisplayedSources());
    Fill(m_curSinks, m_model->DisplayedSinks());
    m_frame->setTitle(Q(m_model->FrameCaption()));
}

// ---- external prices ----

ExternalLMPForm::ExternalLMPForm(MarketEnv env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Import PNodes LMP");
    setObjectName("frmExternalLMP");
    m_model = std::make_unique<app::market::ExternalLMP>(env.context.CaseConnection, env.prompt, env.context.CasePath);
    // The model reports its busy state through this hook and so needs no knowledge of the user
    // interface.
    m_model->hourglass = BusyPointer::Hook;
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("PNodes Selection");
    auto* fl = new QHBoxLayout(frame);
    auto* source = new QRadioButton("Source");
    source->setObjectName("optSource");
    auto* sink = new QRadioButton("Sink");
    sink->setObjectName("optSink");
    // Checked before the toggled signals are connected, so no handler runs yet. The first fill
    // comes from ShowNodes at the end of the constructor.
    source->setChecked(true);
    fl->addWidget(source);
    fl->addWidget(sink);
    layout->addWidget(frame);
    m_nodes = List({"PNode_Name", "PNode_Type"}, "lvwPnode");
    SetColumnTwips(m_nodes, {2000, 1200});
    m_nodes->header()->setStretchLastSection(false);
    layout->addWidget(m_nodes, 1);
    layout->addWidget(new QLabel("- Only one PNodes LMP can be imported each time in terms of specific file format."));
    layout->addWidget(new QLabel("- PNodes name will be the only identifier for retrieving corresponding LMP.  Please do "
                                 "not include any duplicate names for all PNodes."));
    m_status = new QLabel("Status Bar");
    m_status->setObjectName("lblStatus");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    AddButton(bottom, this, "cmdImportLMP", "Import LMP", [this] {
        // Import reads the ticks from the model, so they are copied there first.
        TakeChecks();
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->Import(); });
    });
    layout->addLayout(bottom);
    // The import runs in the interface thread, so without processEvents the new status text would
    // not be painted until it had finished. The callback uses this form, which owns the model and
    // therefore lives as long as it does.
    m_model->onStatus = [this](const std::string& text) {
        m_status->setText(Q(text));
        QApplication::processEvents();
    };
    connect(source, &QRadioButton::toggled, this, [this](bool on) {
        // Switching makes both buttons emit toggled: choosing Sink sends false from Source and
        // true from Sink. Acting on true alone changes the side once.
        if (!on) return;
        m_model->ChooseSink(false);
        ShowNodes();
    });
    connect(sink, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_model->ChooseSink(true);
        ShowNodes();
    });
    connect(m_nodes->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        // As in the combination form, the ticks are stored first, then sorted with their rows,
        // then redrawn.
        TakeChecks();
        KeepSelections(this, [&] {
            m_model->sort.Sort(m_model->nodes, m_model->checked, c);
            ShowNodes();
        });
    });
    ShowNodes();
    resize(560, 420);
}

// Item i must still be row i of the model's nodes, so this has to run before anything reorders or
// replaces them.
void ExternalLMPForm::TakeChecks() {
    for (int i = 0; i < m_nodes->topLevelItemCount(); ++i)
        m_model->checked[static_cast<std::size_t>(i)] = m_nodes->topLevelItem(i)->checkState(0) == Qt::Checked;
}

// The refill sets the ticks from the model, and ticks not yet stored by TakeChecks are replaced.
void ExternalLMPForm::ShowNodes() { Fill(m_nodes, m_model->sort, m_model->nodes, &m_model->checked); }

void RegisterCrrForms(const MarketEnv& env) {
    // Turns a function that makes a form into an opener. env is copied because the opener is
    // called long after registration. Each call builds a new form, shows it modally and destroys
    // it afterwards, so the call returns once the dialog is closed, which the reload in the
    // allocation form depends on.
    const auto open = [env](auto make) {
        return [env, make](const app::FormRequest&) {
            Guarded(env.prompt, app::MsgIcon::None, [&] {
                auto form = make(env);
                form->exec();
            });
        };
    };
    env.openers.Register("frmFTRPair", open([](MarketEnv e) { return std::make_unique<FTRPairForm>(e); }));
    env.openers.Register("frmFTRDef", open([](MarketEnv e) {
                             // The busy pointer lasts until this function returns, so it covers
                             // the loading in the constructor and is gone before exec() starts.
                             const BusyPointer loading;
                             return std::make_unique<FTRDefForm>(e);
                         }));
    env.openers.Register("frmExternalLMP", open([](MarketEnv e) { return std::make_unique<ExternalLMPForm>(e); }));
    env.openers.Register("frmFTRCombination",
                         open([](MarketEnv e) { return std::make_unique<FTRCombinationForm>(e); }));
}

}  // namespace tq::ui
