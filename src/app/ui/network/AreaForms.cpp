/*
 * Builds the dialogs that edit regions, load areas, combined areas and regions, reserve sharing
 * groups, and the buses or generators assigned to a load area. The widgets hold what is typed,
 * while plain structures such as m_requirements, m_lists and m_editor hold the state that the app
 * functions load and save, so an editor must copy its widgets into them before it saves and redraw
 * from them after it loads. Database work is commonly run as a lambda in Guarded or ShowingErrors,
 * whose false result stops the command, and writes that belong together take effect at one Commit.
 * The list forms open the editors and fill themselves anew from the database when an editor
 * closes. In the load area form a change of node first saves the area shown, then loads the next
 * one, then redraws.
 */
#include "app/ui/network/AreaForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QProgressBar>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/core/network/ConnectivityLayout.h"
#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/network/RequirementPanel.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/BusyPointer.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

namespace tq::ui {

namespace {

// A template because it serves the RequirementPanel of the region and load area editors and the
// ReservePanel of the group editor; all it asks of a panel is MWBox(). The two parts of the result
// are independent: an empty mwText leaves the box as it was, and an empty message shows nothing.
template <class Panel>
void ShowAutoMW(app::Prompt& prompt, Panel* panel, const app::AutoMWResult& r) {
    if (!r.mwText.empty()) panel->MWBox()->setText(Q(r.mwText));
    if (!r.message.empty()) prompt.MessageBox(r.message, app::MsgButtons::OK, app::MsgIcon::None, r.title);
}

// The region and group editors pass their right-hand list through this, so the automatic MW is
// worked out for the areas now on the form, including moves that have not been saved yet.
std::vector<std::string> Names(const std::vector<app::ListRow>& rows) {
    std::vector<std::string> out;
    for (const app::ListRow& r : rows) out.push_back(r.text);
    return out;
}

// The name box and the requirement panel of a named editor.
QLineEdit* AddNameAndPanel(QVBoxLayout* layout, const char* label, const std::string& name) {
    // Only the name row is added here. Both callers create their requirement panel themselves and
    // add it right after, which puts the name above it.
    auto* form = new QFormLayout;
    auto* box = new QLineEdit(Q(name));
    box->setObjectName("txtName");
    form->addRow(label, box);
    layout->addLayout(form);
    return box;
}

// OK of the region and combined editors: the rename is written at once (it
// stays when a later check fails); then the sixteen percent checks; then in
// one transaction what the editor saves around the requirement, the owner
// columns, the total shape and the six service rows. A database error rolls
// the transaction back and is shown; the editor stays open.
bool ApplyRequirementEditor(NetworkEnv& env, RequirementPanel* panel, app::ReserveRequirements& req,
                            const std::function<std::string()>& rename, const std::function<void()>& before,
                            const std::function<void()>& after) {
    tq::db::Connection& db = env.context.CaseConnection;
    std::string message;
    try {
        // This transaction is separate from the one further down, which is why the rename outlives
        // a later failure. When rename returns a message the Commit is left out, and tx ends
        // uncommitted as the block closes.
        tq::db::Transaction tx(db);
        message = rename();
        if (message.empty()) tx.Commit();
    } catch (const std::exception& e) {
        // The name check's error, as the region and combined editors tell it.
        env.prompt.MessageBox(std::string("Error occured when updating Region Name. Err: ") + e.what());
        return false;
    }
    if (!message.empty()) {
        env.prompt.MessageBox(message);
        return false;
    }
    // The boxes are copied into req first, because Check and the saves below read req and not the
    // widgets.
    panel->Take();
    message = req.Check();
    if (!message.empty()) {
        env.prompt.MessageBox(message);
        return false;
    }
    // Filled inside the transaction but shown after it has ended, so no open message box holds the
    // transaction. The messages are shown whatever ok is, so those collected before an error still
    // appear.
    std::vector<app::PanelMessage> messages;
    const bool ok = Guarded(env.prompt, app::MsgIcon::None, [&] {
        tq::db::Transaction tx(db);
        // The region editor saves its areas in before and its flags in after; the combined editor
        // passes an empty before and saves its members in after. Both run under tx, so an
        // exception in either one drops everything written in this block, but not the rename
        // committed above.
        before();
        req.SaveOwnerColumns(db);
        after();
        req.SaveTotalShape(db, messages);
        req.SaveServices(db, messages);
        tx.Commit();
    });
    for (const app::PanelMessage& m : messages) env.prompt.MessageBox(m.text, app::MsgButtons::OK, m.icon, m.title);
    return ok;
}

// OK only calls the callback, which has to accept the dialog itself; both callers do so once
// Apply() has returned true. Cancel rejects without saving, but it does not take back a rename
// that an earlier, failed OK has already committed.
QHBoxLayout* OkCancel(QDialog* dialog, std::function<void()> ok, const char* cancelName = "cmdExit") {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    AddButton(row, dialog, "cmdApply", "OK", std::move(ok));
    AddButton(row, dialog, cancelName, "Cancel", [dialog] { dialog->reject(); });
    return row;
}

}  // namespace

// Named lists --------------------------------------------------------------

NamedListForm::NamedListForm(NetworkEnv& env, const Kind& kind) : QDialog(env.parent), m_env(env), m_kind(kind) {
    setWindowTitle(kind.caption);
    setObjectName(kind.objectName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Region List:", this));
    m_list = MakeList(kind.headers, this);
    m_list->setObjectName("ListView1");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The first header click sorts ascending, every further one reverses (one toggle).
    EnableHeaderSort(m_list);
    layout->addWidget(m_list, 1);
    m_buttons = new QHBoxLayout;
    AddButton(m_buttons, this, "cmdAdd", "Add ", [this] { AddCommand(); });
    // Only buttons that need a row go into m_rowButtons. Refresh switches them off for an empty
    // list, while Add and Exit stay usable.
    m_rowButtons.push_back(AddButton(m_buttons, this, "cmdDel", "Delete ", [this] { DeleteCommand(); }));
    m_rowButtons.push_back(AddButton(m_buttons, this, "cmdEdit", "Edit", [this] { EditCommand(); }));
    m_buttons->addStretch(1);
    AddButton(m_buttons, this, "cmdExit", "Exit", [this] { accept(); });
    layout->addLayout(m_buttons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditCommand(); });
    // A view's mouse events arrive at its viewport, and itemDoubleClicked is not sent for the
    // empty space beside the rows, so the filter has to sit on the viewport.
    m_list->viewport()->installEventFilter(this);
    // Refresh uses m_list and walks m_rowButtons, so both have to be complete here. Buttons that a
    // derived constructor adds later set their own state in AddRowButton.
    Refresh();
    SelectFirst();
    resize(640, 400);
}

// Making a row current and selecting it are two separate things in Qt, so both are set here after
// the old selection is cleared. An empty list is left alone.
void NamedListForm::SelectFirst() {
    if (m_list->topLevelItemCount() == 0) return;
    m_list->clearSelection();
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->topLevelItem(0)->setSelected(true);
}

// A double click beside the rows (an empty list) asks for a selection as Edit does.
bool NamedListForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The event was watched on the viewport, so its position is already in the coordinates
        // itemAt expects. Over a row the event is passed on and itemDoubleClicked opens the
        // editor, so EditCommand does not run twice.
        if (m_list->itemAt(mouse->position().toPoint()) == nullptr) {
            EditCommand();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Zero means that no row is selected, and the callers stop on it, so a record with key 0 could not
// be edited or deleted from here. A kind whose noSelection is null gives no message.
long long NamedListForm::SelectedOrSay() {
    const long long id = SelectedKey(m_list);
    if (id == 0 && m_kind.noSelection != nullptr) m_env.prompt.MessageBox(m_kind.noSelection);
    return id;
}

void NamedListForm::AddRowButton(const char* name, const char* caption,
                                 std::function<void(long long, const std::string&)> act) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Add sits at index 0 and is not counted in m_rowButtons, hence the + 1. With Delete and Edit
    // in the vector its size is 2, so the first extra button goes in at 3, before the stretch, and
    // the next one at 4. The push_back below must therefore follow the insert.
    m_buttons->insertWidget(static_cast<int>(m_rowButtons.size()) + 1, b);
    // act is copied into the lambda because the click comes long after this function has returned.
    // The key and the name are read at the click, so they belong to the row selected at that
    // moment.
    connect(b, &QPushButton::clicked, this, [this, act] {
        if (const long long id = SelectedOrSay()) act(id, S(SelectedText(m_list).trimmed()));
    });
    m_rowButtons.push_back(b);
    // The base constructor has already run Refresh by the time this is called, so the new button
    // must take its state from the list itself.
    b->setEnabled(m_list->topLevelItemCount() > 0);
}

// Runs show, which opens another modal dialog, with the list out of sight, and brings the list
// back afterwards. The earlier visibility is remembered so that a form that was not on the screen
// is not shown by accident. The rows are not filled again here.
void NamedListForm::StepAside(const std::function<void()>& show) {
    // QWidget's own setVisible: QDialog's would end the list's modal loop.
    const bool shown = isVisible();
    if (shown) QWidget::setVisible(false);
    show();
    if (shown) QWidget::setVisible(true);
}

// Fills the list from the kind's query and sets the row buttons by what the list then holds. After
// a failed query the error is shown and the buttons still follow the rows that are there.
void NamedListForm::Refresh() {
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { FillList(m_list, m_env.context.CaseConnection, m_kind.sql); });
    const bool any = m_list->topLevelItemCount() > 0;
    for (QPushButton* b : m_rowButtons) b->setEnabled(any);
}

void NamedListForm::AddCommand() {
    const auto name = m_env.prompt.InputBox(m_kind.addPrompt, m_kind.addTitle);
    // A cancelled box gives no value, and an answer of blanks counts as none. The trimming is only
    // for this test and for finding the row later; the kind's add function receives the answer as
    // typed.
    if (!name || QString::fromStdString(*name).trimmed().isEmpty()) return;
    bool added = false;
    // added becomes true only when the add function returned an empty message. A refusal returns a
    // text and a database error leaves the lambda early, and both keep it false.
    app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] {
        const std::string message = m_kind.add(m_env.context.CaseConnection, *name);
        if (!message.empty()) m_env.prompt.MessageBox(message);
        added = message.empty();
    });
    // A refused name or a failed write ends the command with the list as it was.
    if (!added) return;
    Refresh();
    // The new row becomes the selected one.
    const QString text = QString::fromStdString(*name).trimmed();
    // The row is looked up by its exact text, with upper and lower case told apart, and the search
    // ends at the first match. If no row has that text, this loop selects nothing.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(0) == text) {
            m_list->clearSelection();
            m_list->setCurrentItem(m_list->topLevelItem(i));
            m_list->topLevelItem(i)->setSelected(true);
            break;
        }
}

void NamedListForm::DeleteCommand() {
    const long long id = SelectedOrSay();
    if (id == 0) return;
    // The question comes before the transaction is opened, so nothing is held in the database
    // while the user decides.
    if (m_env.prompt.MessageBox(m_kind.deleteQuestion(S(SelectedText(m_list).trimmed())), app::MsgButtons::YesNo,
                                app::MsgIcon::None, "Confirm delete") != app::MsgResult::Yes)
        return;
    const bool deleted = Guarded(
        m_env.prompt, app::MsgIcon::None,
        [&] {
            // Whatever the kind's remove function writes takes effect together at Commit. An
            // exception skips the Commit, and the list below then stays as it was.
            tq::db::Transaction tx(m_env.context.CaseConnection);
            m_kind.remove(m_env.context.CaseConnection, id);
            tx.Commit();
        },
        "In cmdDelete!  ");
    if (!deleted) return;
    // The deleted row is gone after the refill, so the first row becomes the selected one and the
    // row buttons have something to act on.
    Refresh();
    SelectFirst();
}

void NamedListForm::EditCommand() {
    const long long id = SelectedOrSay();
    if (id == 0) return;
    // The refill that follows does not ask how the editor was closed. A rename can be in the
    // database even after Cancel, when an earlier OK wrote it and then stopped at a later check.
    m_kind.edit(m_env, id, S(SelectedText(m_list).trimmed()));
    // The list is filled anew with no row selected.
    Refresh();
    m_list->clearSelection();
}

// The query's first column is the key that a row carries; the sixteen after it fill the sixteen
// headers in order. A new column needs its place in the headers, the query and the width list
// below. Shares are stored as fractions and shown in percent: a BaseLoadPercent of 0.4 appears as
// 40 and a SpinPortion of 0.5 as 50.0.
RegionListForm::RegionListForm(NetworkEnv& env)
    : NamedListForm(
          env, {"Region Editor", "Region",
                {"RegionName", "RegionID", "External", "Loss Modeled", "Enforce Rsv.", "Base Load %", "Rsv. %",
                 "Rsv. MW Adder", "Spin %", "CapMultiplier", "If Apply UC", "If Apply ED", "Generation %",
                 "ShapeAdderFlag", "ShapeAdder", "ShapeAdderMultiplier"},
                "SELECT Region.RegionID, RegionName, Region.RegionID, "
                "CASE WHEN COALESCE(ExternalSys, 0) <> 0 THEN 'YES' ELSE 'NO' END, "
                "CASE WHEN COALESCE(ExtLossModeled, 0) <> 0 THEN 'YES' ELSE 'NO' END, "
                "CASE WHEN COALESCE(EnforceReserve, 0) <> 0 THEN 'YES' ELSE 'NO' END, "
                "printf('%.0f', BaseLoadPercent * 100), printf('%.0f', CommitmentReserve * 100), "
                "printf('%.1f', MWReserve), printf('%.1f', SpinPortion * 100), printf('%.1f', CapMultiplier * 100), "
                "CASE WHEN COALESCE(IfApplyUC, 0) <> 0 THEN 'YES' ELSE 'NO' END, "
                "CASE WHEN COALESCE(IfApplyED, 0) <> 0 THEN 'YES' ELSE 'NO' END, "
                "printf('%.1f', GenerationPercent * 100), "
                "CASE WHEN COALESCE(ShapeAdderFlag, 0) <> 0 THEN 'YES' ELSE 'NO' END, "
                "COALESCE((SELECT ShapeName FROM AreaRegionReserveShape WHERE ID = Region.ShapeAdderID), 'NA'), "
                "printf('%.1f', ShapeAdderMultiplier * 100) FROM Region ORDER BY RegionName",
                "Please input region name:", "", &app::AddRegion, &app::DeleteRegionQuestion,
                &app::DeleteRegion,
                [](NetworkEnv& e, long long id, const std::string& name) {
                    const auto form = LoadBusy<RegionEditForm>(e, id, name);
                    // When its record could not be read, the editor has already shown a message
                    // from its constructor, so it is dropped here without being opened.
                    if (form->Loaded()) form->exec();
                },
                "No Region selected! Please select one first"}) {
    // The widths are in twips, one for each header. Column 1 repeats the region's ID and is hidden
    // below, so visible columns keep their index in the query.
    SetColumnTwips(List(), {1600, 0, 800, 1200, 1150, 1180, 700, 1350, 700, 1200, 1200, 1200, 1000, 1200, 800, 1400});
    List()->setColumnHidden(1, true);
    AddRowButton("cmdGroup", "Define Group", [this](long long id, const std::string& name) {
        // The group editor is loaded while the list is still on the screen; only its modal run
        // happens with the list hidden.
        const auto form = LoadBusy<ReserveGroupForm>(m_env, id, name);
        StepAside([&] { form->exec(); });
    });
    AddRowButton("cmdLoadAdjust", "Adjust Load", [this](long long id, const std::string& name) {
        // The hourglass while the dialog loads, not while it is shown.
        StepAside([&] {
            OpenLoading(m_env.parent, false, [&] {
                OpenForm(m_env, "frmAreaLoadAdjust", "Adjust Load",
                         {{"ActiveRegionName", name}, {"ActiveRegionID", std::to_string(id)}});
            });
        });
    });
    resize(1100, 420);
    // Must follow the resize above, because the ratio belongs to that height. With a 9 point font
    // it is 9 / 420, so at a height of 840 the children get 18 points. A font set in pixels
    // reports a point size of -1; the ratio is then negative and resizeEvent leaves the fonts
    // alone.
    m_fontPerHeight = font().pointSizeF() / height();
}

void RegionListForm::resizeEvent(QResizeEvent* event) {
    NamedListForm::resizeEvent(event);
    if (m_fontPerHeight <= 0 || height() <= 0) return;
    const double size = m_fontPerHeight * height();
    if (size <= 0) return;
    // Only the form's direct children are visited, and item views, line edits and status bars
    // among them keep their font. The others take a copy of their own font with a new size, so
    // family and weight do not change.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QStatusBar*>(w))
            continue;
        QFont f = w->font();
        f.setPointSizeF(size);
        w->setFont(f);
    }
}

// Follows the same pattern as the region list: the key first, then one query column for each of
// the seven headers. CommitmentReserve 0.07 is shown as 7 and SpinPortion 0.5 as 50.0, while
// MWReserve is an amount and is not multiplied.
CombinedListForm::CombinedListForm(NetworkEnv& env)
    : NamedListForm(env, {"Combined Areas and Regions Editor", "CombinedAreaRegion",
                          {"Name", "ID", "Enforce Reserve", "Base Load %", "Reserve %", "Reserve MW Adder",
                           "Spin Reserve %"},
                          "SELECT CombinedAreaRegionID, Name, CombinedAreaRegionID, "
                          "CASE WHEN COALESCE(EnforceReserve, 0) <> 0 THEN 'YES' ELSE 'NO' END, "
                          "printf('%.0f', BaseLoadPercent * 100), printf('%.0f', CommitmentReserve * 100), "
                          "printf('%.1f', MWReserve), printf('%.1f', SpinPortion * 100) "
                          "FROM CombinedAreaRegion ORDER BY Name",
                          "Please input combined areas and regions name:", "",
                          &app::AddCombinedAreaRegion,
                          [](std::string_view name) {
                              return "Are you sure you want to delete Combined Areas and Regions '" +
                                     std::string(name) + "'?";
                          },
                          &app::DeleteCombinedAreaRegion,
                          [](NetworkEnv& e, long long id, const std::string& name) {
                              const auto form = LoadBusy<CombinedEditForm>(e, id, name);
                              // As with regions, an editor that failed to load has already told
                              // why and is not opened.
                              if (form->Loaded()) form->exec();
                          },
                          "No Combined Areas and Regions is selected! Please select one first"}) {
    SetColumnTwips(List(), {1600, 0, 1500, 1180, 1000, 1650, 1500});
    List()->setColumnHidden(1, true);
}

// Region editor ---------------------------------------------------------------

RegionEditForm::RegionEditForm(NetworkEnv& env, long long regionId, const std::string& name)
    : QDialog(env.parent), m_env(env), m_id(regionId), m_active(name) {
    setWindowTitle("Region Editor");
    setObjectName("EditRegion");
    auto* layout = new QVBoxLayout(this);
    // The same name also goes into m_active, which stands for the name in the database. The box
    // may be edited freely; Apply passes both to the rename.
    m_name = AddNameAndPanel(layout, "Region Name:", name);
    m_reserve = new RequirementPanel(env, m_requirements, this);
    layout->addWidget(m_reserve);
    auto* flags = new QHBoxLayout;
    m_external = new QCheckBox("Modeled as External System");
    m_external->setObjectName("chkExternalSys");
    m_loss = new QCheckBox("Losses Modeled");
    m_loss->setObjectName("chkLoss");
    flags->addWidget(m_external);
    flags->addWidget(m_loss);
    flags->addStretch(1);
    // Index 1 places the check boxes between the name row at 0 and the requirement panel, although
    // the panel was added first.
    layout->insertLayout(1, flags);
    // Losses are a choice only for an external region; a study-system region always models them.
    connect(m_external, &QCheckBox::toggled, this, [this](bool external) {
        m_loss->setEnabled(external);
        // The box is ticked on a change in either direction: as the fixed value for a study-system
        // region, and as the starting value when the region becomes external. Unticking it is then
        // left to the user.
        m_loss->setChecked(true);
    });
    m_listsWidget = new TwoListWidget(m_lists, {"Area Name", "Assigned Region"}, "Areas not in the current region",
                                      "Areas assigned to the current region:", this);
    SetColumnTwips(m_listsWidget->Left(), {1250, 1400});
    SetColumnTwips(m_listsWidget->Right(), {1250, 1400});
    layout->addWidget(m_listsWidget, 1);
    // Apply reports its own errors, so a false result needs no message here; the dialog stays open
    // with what was typed.
    layout->addLayout(OkCancel(this, [this] {
        if (Apply()) accept();
    }));
    connect(m_reserve->MWButton(), &QPushButton::clicked, this, [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            ShowAutoMW(m_env.prompt, m_reserve, app::AutoMWForAreas(m_env.context.CaseConnection, Names(m_lists.right)));
        });
    });
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        m_loaded = m_requirements.Load(m_env.context.CaseConnection, m_id);
        // The return leaves only the lambda. The constructor runs on and draws empty lists, and
        // the region list sees from Loaded() that it must not open the form.
        if (!m_loaded) {
            m_env.prompt.MessageBox("Error has been detected in database!");
            return;
        }
        m_reserve->Show();
        const app::RegionFlags f = app::ReadRegionFlags(m_env.context.CaseConnection, m_id);
        // The order matters. Ticking this box fires the toggled handler, which ticks the losses
        // box, so the stored loss flag has to be set afterwards. The enabled state is also set by
        // hand, because toggled is not sent when the value does not change: a region that is not
        // external leaves the new, unticked box as it is and the handler never runs.
        m_external->setChecked(f.external);
        m_loss->setChecked(f.lossModeled);
        m_loss->setEnabled(f.external);
        // The areas of other regions, then the region's own: an error of the
        // first ends the loading with its description; the second tells its
        // error with its number after "In fill list 2".
        app::FillRegionAreaLists(m_env.context.CaseConnection, m_id, m_lists, [this](const std::exception& e) {
            m_env.prompt.MessageBox("In fill list 2" + app::ErrorNumberAndDescription(e));
        });
    });
    m_listsWidget->Show();
    resize(900, 720);
}

bool RegionEditForm::Apply() {
    tq::db::Connection& db = m_env.context.CaseConnection;
    bool renamed = false;
    // An empty message from the rename means that it was accepted. The flag is needed because ok
    // alone does not tell whether a failure came before or after the rename.
    const bool ok = ApplyRequirementEditor(
        m_env, m_reserve, m_requirements,
        [&] {
            std::string message = app::UpdateRegionName(db, m_id, m_active, S(m_name->text()));
            renamed = message.empty();
            return message;
        },
        [&] { app::SaveRegionAreas(db, m_id, m_lists); },
        [&] { app::WriteRegionFlags(db, m_id, {m_external->isChecked(), m_loss->isChecked()}); });
    // Updated even when ok is false. The rename has its own commit, so the next OK must pass the
    // new name as the current one.
    if (renamed) m_active = S(m_name->text().trimmed());
    return ok;
}

// Load area editor ------------------------------------------------------------

LoadAreaForm::LoadAreaForm(NetworkEnv& env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Load Area Editor");
    setObjectName("frmLoadArea");
    auto* outer = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    outer->addLayout(layout, 1);
    auto* left = new QVBoxLayout;
    m_areas = new QTreeWidget(this);
    m_areas->setObjectName("treeArea");
    m_areas->setHeaderHidden(true);
    m_areas->setSelectionMode(QAbstractItemView::SingleSelection);
    m_areas->setMaximumWidth(220);
    left->addWidget(m_areas, 1);
    auto* leftButtons = new QHBoxLayout;
    m_system = AddButton(leftButtons, this, "cmdSystemSelection", "Study System", [this] { SystemCommand(); });
    left->addLayout(leftButtons);
    auto* areaRow = new QHBoxLayout;
    AddButton(areaRow, this, "cmdNewArea", "New ", [this] { NewAreaCommand(); });
    AddButton(areaRow, this, "cmdRename", "Rename", [this] { RenameCommand(); });
    // Show enables the buttons in m_areaButtons only while an area is shown. Rename is not among
    // them and answers with a message when the root is selected.
    m_areaButtons.push_back(AddButton(areaRow, this, "cmdDelete", "Delete", [this] { DeleteAreaCommand(); }));
    left->addLayout(areaRow);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    // The panel is given the editor's own requirements, so its Take() and Show() move values
    // between the boxes and m_editor directly.
    m_reserve = new RequirementPanel(env, m_editor.requirements, this);
    right->addWidget(m_reserve);
    auto* lower = new QHBoxLayout;
    auto* mc = new QGroupBox("Monte Carlo Simulation ");
    auto* mcForm = new QGridLayout(mc);
    auto* lossBox = new QGroupBox("Load Area Loss Configuration");
    auto* lossForm = new QGridLayout(lossBox);
    const auto box = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setMaximumWidth(90);
        return e;
    };
    m_variation = box("Variation");
    m_percentile = box("Percentile");
    m_loss = box("TextLossPercentage");
    m_baseLoadMW = box("TextBaseLoadMW");
    m_scalar = box("TextBaseLoadAdjust");
    m_distribution = new QComboBox;
    m_distribution->setObjectName("cmbMCpdf");
    // The distribution is kept as the index of its name in this list, so the order of the names
    // carries meaning and the box must not be sorted.
    for (const std::string& n : app::DistributionNames()) m_distribution->addItem(Q(n));
    mcForm->addWidget(new QLabel("Variation (%):"), 0, 0);
    mcForm->addWidget(m_variation, 0, 1);
    mcForm->addWidget(new QLabel("Percentile:"), 0, 2);
    mcForm->addWidget(m_percentile, 0, 3);
    mcForm->addWidget(new QLabel("Distribution:"), 1, 0);
    mcForm->addWidget(m_distribution, 1, 1, 1, 2);
    auto* mcHelp = new QPushButton("?");
    mcHelp->setObjectName("cmdMCHelp");
    mcForm->addWidget(mcHelp, 1, 3);
    // Loss in % of the load, the load in MW, the profile scalar in %.
    lossForm->addWidget(new QLabel("Loss Percentage:"), 0, 0);
    lossForm->addWidget(m_loss, 0, 1);
    lossForm->addWidget(new QLabel("%"), 0, 2);
    lossForm->addWidget(new QLabel("Load:"), 1, 0);
    lossForm->addWidget(m_baseLoadMW, 1, 1);
    lossForm->addWidget(new QLabel("MW"), 1, 2);
    lossForm->addWidget(new QLabel("Load Profile Scalar:"), 2, 0);
    lossForm->addWidget(m_scalar, 2, 1);
    lossForm->addWidget(new QLabel("%"), 2, 2);
    auto* mcAndLoss = new QVBoxLayout;
    mcAndLoss->addWidget(mc);
    mcAndLoss->addWidget(lossBox);
    lower->addLayout(mcAndLoss, 1);
    auto* yearsBox = new QGroupBox("Load Profile");
    auto* yearsLayout = new QHBoxLayout(yearsBox);
    m_years = new QListWidget;
    m_years->setObjectName("listviewYear");
    m_years->setFlow(QListView::LeftToRight);
    m_years->setWrapping(true);
    yearsLayout->addWidget(m_years, 1);
    auto* yearButtons = new QVBoxLayout;
    m_yearNew = AddButton(yearButtons, this, "cmdNew", "New", [this] { NewYearCommand(); });
    m_yearEdit = AddButton(yearButtons, this, "cmdEdit", "Edit", [this] { EditYearCommand(); });
    m_yearDelete = AddButton(yearButtons, this, "cmdDeleteTime", "Delete", [this] { DeleteYearCommand(); });
    yearsLayout->addLayout(yearButtons);
    lower->addWidget(yearsBox, 1);
    right->addLayout(lower);
    layout->addLayout(right, 1);

    auto* row = new QHBoxLayout;
    m_areaButtons.push_back(AddButton(row, this, "cmdBusID", "Bus Assignment",
                                      [this] { AssignCommand(app::AssignmentDialog::Kind::BusToArea); }));
    m_areaButtons.push_back(AddButton(row, this, "cmdGenerator", "Generator Assignment",
                                      [this] { AssignCommand(app::AssignmentDialog::Kind::GeneratorToArea); }));
    // The panel's own button joins the list too, since its automatic MW works on the current area
    // and has nothing to work on at the root.
    m_areaButtons.push_back(m_reserve->MWButton());
    AddButton(row, this, "cmdCreateAllLoad", "Create Loads For Load Areas", [this] {
        // The typed values are put into m_editor before the other form opens. Refresh afterwards
        // saves the area shown and reads the tree again.
        Take();
        OpenForm(m_env, "frmLoadAreaLoadCreating", "Create Loads For Load Areas");
        Refresh();
    });
    row->addStretch(1);
    AddButton(row, this, "cmdExit", "Close", [this] { CloseCommand(); });
    outer->addLayout(row);
    // The status bar's three panels: the area, its region and the year.
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(status);
        m_status[i]->setObjectName(QString("Panel%1").arg(i + 1));
        status->addWidget(m_status[i], 1);
    }
    outer->addWidget(status);

    connect(m_reserve->MWButton(), &QPushButton::clicked, this, [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            // The region and group editors pass the names of the listed areas; here the key of the
            // current area is enough.
            ShowAutoMW(m_env.prompt, m_reserve, app::AutoMWForArea(m_env.context.CaseConnection, m_editor.currentId));
        });
    });
    connect(mcHelp, &QPushButton::clicked, this, [this] {
        const auto [title, text] = app::ReserveDefinition(app::ReserveForm::LoadAreaMonteCarlo);
        m_env.prompt.MessageBox(text, app::MsgButtons::OK, app::MsgIcon::None, title);
    });
    connect(m_areas, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The root stands for node -1. A child's index is also its index in m_editor.nodes,
        // because Refresh adds the children in that order, so the tree must not be sorted on its
        // own. The signal used is itemClicked, which setCurrentItem does not send; Show can
        // therefore move the current row without starting another save and load.
        QTreeWidgetItem* root = m_areas->topLevelItem(0);
        SelectNode(item == root ? -1 : root->indexOfChild(item));
    });
    connect(m_years, &QListWidget::currentRowChanged, this, [this](int row) {
        m_yearEdit->setEnabled(row >= 0 && m_editor.currentNode >= 0);
        m_yearDelete->setEnabled(row >= 0 && m_editor.currentNode >= 0);
        // Row -1 comes when the list is cleared or loses its current row. item(-1) is then null,
        // the panel is emptied and both buttons are switched off.
        QListWidgetItem* year = m_years->item(row);
        m_status[2]->setText(year ? "Year: " + year->text() : QString());
    });
    Refresh();
    resize(1150, 730);
}

LoadAreaForm::~LoadAreaForm() = default;

void LoadAreaForm::ShowMessages(const std::vector<app::PanelMessage>& messages) {
    for (const app::PanelMessage& m : messages) m_env.prompt.MessageBox(m.text, app::MsgButtons::OK, m.icon, m.title);
}

// Copies the boxes into m_editor as plain text, with no check here. SaveCurrent works on m_editor,
// so a save that is not preceded by Take() would write the older values.
void LoadAreaForm::Take() {
    m_reserve->Take();
    app::LoadAreaExtraBoxes& x = m_editor.extras;
    x.variation = S(m_variation->text());
    x.percentile = S(m_percentile->text());
    // A combo box without a selection reports -1, which becomes 0, the first distribution.
    x.distribution = std::max(0, m_distribution->currentIndex());
    x.lossPercent = S(m_loss->text());
    x.baseLoadMW = S(m_baseLoadMW->text());
    x.loadScalar = S(m_scalar->text());
}

// The way back from Take(): fills the boxes from m_editor and sets buttons, status panels and the
// tree's current row to match. Text typed since the last Take() is overwritten, so callers that
// want to keep it must call Take() first.
void LoadAreaForm::Show() {
    m_reserve->Show();
    const app::LoadAreaExtraBoxes& x = m_editor.extras;
    m_variation->setText(Q(x.variation));
    m_percentile->setText(Q(x.percentile));
    m_distribution->setCurrentIndex(x.distribution);
    m_loss->setText(Q(x.lossPercent));
    m_baseLoadMW->setText(Q(x.baseLoadMW));
    m_scalar->setText(Q(x.loadScalar));
    const bool area = m_editor.currentNode >= 0;
    for (QPushButton* b : m_areaButtons) b->setEnabled(area);
    m_yearNew->setEnabled(area);
    QListWidgetItem* year = m_years->currentItem();
    m_yearEdit->setEnabled(area && year);
    m_yearDelete->setEnabled(area && year);
    // At the root the fixed word stands in for a name, so the panel reads "Area: Area".
    m_status[0]->setText(Q("Area: " + (area ? m_editor.currentName : std::string("Area"))));
    m_status[1]->setText(Q("Region: " + m_editor.regionName));
    m_status[2]->setText(year ? "Year: " + year->text() : QString());
    QTreeWidgetItem* root = m_areas->topLevelItem(0);
    // The tree has no root until Refresh has built it once, and child() gives null for an index
    // outside the tree; in both cases the current row is left alone.
    if (root) {
        QTreeWidgetItem* item = area ? root->child(m_editor.currentNode) : root;
        if (item) m_areas->setCurrentItem(item);
    }
}

// Saves the area shown; the save's boxes come while that area is still on
// the form, before the next node is loaded. False when the save failed.
bool LoadAreaForm::SaveShown() {
    Take();
    std::vector<app::PanelMessage> messages;
    // If SaveCurrent throws, messages is never assigned and stays empty, so only the error shown
    // by Guarded appears.
    const bool ok = Guarded(m_env.prompt, app::MsgIcon::None,
                            [&] { messages = m_editor.SaveCurrent(m_env.context.CaseConnection); });
    ShowMessages(messages);
    return ok;
}

// Saves the area shown, reads the nodes from the database and rebuilds the tree and the year list.
// A failed save stops it at once, so the tree and the typed values stay as they are.
void LoadAreaForm::Refresh() {
    if (!SaveShown()) return;
    std::vector<app::PanelMessage> messages;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { messages = m_editor.FillTree(m_env.context.CaseConnection); });
    m_areas->clear();
    auto* root = new QTreeWidgetItem(m_areas, QStringList{"Area"});
    for (const app::LoadAreaNode& n : m_editor.nodes) new QTreeWidgetItem(root, QStringList{Q(n.name)});
    root->setExpanded(true);
    // No year is current after the refill, so Show switches the year's Edit and Delete buttons off
    // and empties the third panel.
    m_years->clear();
    for (int y : m_editor.years) m_years->addItem(QString::number(y));
    // The form is drawn before the messages are shown, so the boxes appear over the new state and
    // not over the old one.
    Show();
    ShowMessages(messages);
}

// Node -1 means the root, other values are positions in m_editor.nodes. The result is false when
// either the save of the old area or the loading of the new one failed.
bool LoadAreaForm::SelectNode(int node) {
    if (!SaveShown()) return false;  // the area shown stays selected
    std::vector<app::PanelMessage> messages;
    const bool ok = Guarded(m_env.prompt, app::MsgIcon::None,
                            [&] { messages = m_editor.Select(m_env.context.CaseConnection, node); });
    m_years->clear();
    for (int y : m_editor.years) m_years->addItem(QString::number(y));
    Show();
    ShowMessages(messages);
    return ok;
}

bool LoadAreaForm::ShowArea(long long areaId) {
    // SelectNode works on positions, so the key is turned into an index first.
    for (std::size_t i = 0; i < m_editor.nodes.size(); ++i)
        if (m_editor.nodes[i].id == areaId) return SelectNode(static_cast<int>(i));
    if (areaId != 0) {
        // An area the tree does not list (an external region's under "Study System").
        m_editor.wholeSystem = true;
        m_system->setText("Whole System");
        // Refresh reads m_editor.nodes anew for the wider scope, so earlier indexes no longer hold
        // and the search has to run again. An area that is still not found leads to the root.
        Refresh();
        for (std::size_t i = 0; i < m_editor.nodes.size(); ++i)
            if (m_editor.nodes[i].id == areaId) return SelectNode(static_cast<int>(i));
    }
    return SelectNode(-1);
}

void LoadAreaForm::SystemCommand() {
    m_editor.wholeSystem = !m_editor.wholeSystem;
    // The caption names the scope now in use, not the one a click would switch to. ShowArea sets
    // the same flag and caption when it widens the scope.
    m_system->setText(m_editor.wholeSystem ? "Whole System" : "Study System");
    Refresh();
}

void LoadAreaForm::CloseCommand() {
    // Going to the root makes SelectNode save the area shown before the dialog closes.
    SelectNode(-1);
    accept();
}

void LoadAreaForm::NewAreaCommand() {
    // Cancel answers an empty name, which the editor refuses with its message.
    const std::string name = S(Q(m_env.prompt.InputBox("Area Name :", "Load Area").value_or("")).trimmed());
    app::PanelMessage m;
    // There are two ways to fail: an exception, which Guarded has already shown, and a refusal,
    // which comes back as the text of m and is shown below. Either one leaves the tree as it was.
    if (!Guarded(m_env.prompt, app::MsgIcon::None, [&] { m = m_editor.NewArea(m_env.context.CaseConnection, name); }))
        return;
    if (!m.text.empty()) {
        m_env.prompt.MessageBox(m.text, app::MsgButtons::OK, m.icon, m.title);
        return;
    }
    Refresh();
    // Must come after Refresh, whose Show() writes this panel from m_editor.regionName.
    m_status[1]->clear();  // the new area has no region yet
    if (m_env.prompt.MessageBox("The new load area needs to be assigned to a region, otherwise, unexpectable results "
                                "may happen.\r\nDo it now?",
                                app::MsgButtons::YesNo, app::MsgIcon::Exclamation) == app::MsgResult::Yes)
        OpenForm(m_env, "Region", "Region");
}

void LoadAreaForm::RenameCommand() {
    if (m_editor.currentNode < 0) {
        m_env.prompt.MessageBox("Please select a load area.");
        return;
    }
    // Cancel answers an empty name, which the rename refuses with its message.
    const std::string name = m_env.prompt.InputBox("Area Name :", "Load Area").value_or("");
    // The result has two independent parts: done tells whether the tree has to be rebuilt, and the
    // message is shown whenever it has a text, after the rebuild.
    app::LoadAreaEditor::RenameResult r;
    if (!Guarded(m_env.prompt, app::MsgIcon::None,
                 [&] { r = m_editor.Rename(m_env.context.CaseConnection, name); }))
        return;
    // A done rename rebuilds the tree, which saves the area shown; a refused
    // one writes nothing.
    if (r.done) Refresh();
    if (!r.message.text.empty()) m_env.prompt.MessageBox(r.message.text, app::MsgButtons::OK, r.message.icon);
}

void LoadAreaForm::NewYearCommand() {
    if (m_editor.currentNode < 0) return;
    // The study year is picked from the dialog's list of years (or typed).
    app::InputRequest request;
    request.formIndex = 5;
    request.caption = m_editor.currentName + "--Select year";
    request.prompt = "Year :";
    std::string year;
    app::RunInput1(m_env.prompt, request, year);
    // An empty answer ends the command before anything is written.
    if (year.empty()) return;
    app::PanelMessage m;
    // Whether a year was added is read from the growth of the vector and not from the result of
    // Guarded, because the year stays even when its file could not be written. With three years
    // before and four after, back() is the new one.
    const std::size_t listed = m_editor.years.size();
    // A file that cannot be written is shown; the year's row and its entry stay.
    Guarded(m_env.prompt, app::MsgIcon::None,
            [&] { m = m_editor.NewYear(m_env.context.CaseConnection, m_env.context.CasePath, year); });
    // The new year joins the list unselected; the selected year, the
    // buttons and the panels stay as they were.
    if (m_editor.years.size() > listed) {
        // Keeps currentRowChanged from running while the item is added, since its handler would
        // change the buttons and the year panel.
        const QSignalBlocker quiet(m_years);
        auto* item = new QListWidgetItem(QString::number(m_editor.years.back()));
        m_years->addItem(item);
        item->setSelected(false);
    }
    if (!m.text.empty()) m_env.prompt.MessageBox(m.text, app::MsgButtons::OK, m.icon, m.title);
}

void LoadAreaForm::EditYearCommand() {
    QListWidgetItem* item = m_years->currentItem();
    if (!item || m_editor.currentNode < 0) return;
    std::string file;
    // A year whose row is gone fails on its first row: the error is shown
    // and the editor stays closed.
    if (!Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            tq::db::Recordset rs;
            // The year comes from the text of the list's row and is bound as a number beside the
            // area's key; together they pick the row whose file is opened.
            rs.Open(m_env.context.CaseConnection,
                    "SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2",
                    {m_editor.currentId, static_cast<long long>(item->text().toInt())});
            file = rs.GetText("LoadFile");
        }))
        return;
    // LoadFile holds a path relative to the case folder: with the case path "/cases/a" and the
    // file "x.csv" the editor receives "/cases/a/x.csv". The area is passed by name and by key,
    // the year as text.
    OpenForm(m_env, "LoadAreaEditForm", "Load Profile",
             {{"activearea", m_editor.currentName},
              {"activeyear", S(item->text())},
              {"activeid", std::to_string(m_editor.currentId)},
              {"CurrentCombinedHistoricalLoadFile", m_env.context.CasePath + "/" + file}});
}

void LoadAreaForm::DeleteYearCommand() {
    QListWidgetItem* item = m_years->currentItem();
    if (!item || m_editor.currentNode < 0) return;
    if (m_env.prompt.MessageBox(app::DeleteAreaYearQuestion(), app::MsgButtons::YesNo, app::MsgIcon::Exclamation,
                                "Confirm Load Area Delete") != app::MsgResult::Yes)
        return;
    Take();  // the boxes keep what was typed
    // Read now, because the item is deleted further down.
    const int year = item->text().toInt();
    const bool deleted = Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        app::DeleteAreaYear(m_env.context.CaseConnection, m_env.context.CasePath, m_editor.currentId,
                            m_editor.currentName, year);
        // Reached only when DeleteAreaYear has not thrown, so after a failed delete the vector and
        // the list both still hold the year.
        std::erase(m_editor.years, year);
        // No other year becomes the selected one.
        const QSignalBlocker quiet(m_years);
        // takeItem only detaches the item from the list and leaves its ownership to the caller,
        // hence the delete.
        delete m_years->takeItem(m_years->row(item));
        m_years->setCurrentItem(nullptr);
    });
    // Saved before Show(), which empties the panel because no year is current any more. The
    // blocked signal has left the old text in place up to here.
    const QString yearPanel = m_status[2]->text();
    Show();
    if (deleted) {
        // The load-profile buttons stay enabled (with no year they do
        // nothing) and the third panel keeps its text.
        m_yearEdit->setEnabled(true);
        m_yearDelete->setEnabled(true);
        m_status[2]->setText(yearPanel);
    }
}

void LoadAreaForm::DeleteAreaCommand() {
    if (m_editor.currentNode < 0) {
        m_env.prompt.MessageBox("Please select load area first");
        return;
    }
    if (m_env.prompt.MessageBox(app::DeleteAreaQuestion(), app::MsgButtons::YesNo, app::MsgIcon::Exclamation,
                                "Confirm Load Area Delete") != app::MsgResult::Yes)
        return;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        // The writes of DeleteArea take effect together at Commit. An exception leaves the block
        // before it, and Guarded shows the error.
        tq::db::Transaction tx(m_env.context.CaseConnection);
        app::DeleteArea(m_env.context.CaseConnection, m_env.context.CasePath, m_editor.currentId,
                        m_editor.currentName);
        tx.Commit();
    });
    Refresh();
}

void LoadAreaForm::AssignCommand(app::AssignmentDialog::Kind kind) {
    if (m_editor.currentNode < 0) {
        m_env.prompt.MessageBox("please select load area first");
        return;
    }
    // Both kinds of assignment filter by bus, so without a row in Bus neither dialog is opened. A
    // failed count ends the command after its error has been shown.
    long long buses = 0;
    if (!app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription,
                            [&] { buses = m_env.context.CaseConnection.Scalar("SELECT COUNT(*) FROM Bus").AsInt64(); }))
        return;
    if (buses == 0) {
        m_env.prompt.MessageBox("There is no bus available to assign!", app::MsgButtons::OK,
                                app::MsgIcon::Information);
        return;
    }
    // Declared outside the lambda so that the dialog outlives the loading. When its constructor
    // throws, the error is shown and exec() is skipped.
    std::unique_ptr<AssignmentForm> form;
    if (app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] {
            // The bus dialog loads under the hourglass; it is shown with the
            // normal pointer.
            std::optional<BusyPointer> busy;
            // The optional lets the hourglass depend on the kind and still end with the lambda's
            // scope, before exec() and also when the constructor throws.
            if (kind == app::AssignmentDialog::Kind::BusToArea) busy.emplace();
            form = std::make_unique<AssignmentForm>(m_env, kind, m_editor.currentId, m_editor.currentName);
        }))
        form->exec();
}

// Combined areas and regions ------------------------------------------------------

CombinedEditForm::CombinedEditForm(NetworkEnv& env, long long combinedId, const std::string& name)
    : QDialog(env.parent), m_env(env), m_id(combinedId), m_active(name) {
    setWindowTitle("One Combined Areas and Regions Editor");
    setObjectName("EditCombinedAreaRegion");
    auto* layout = new QVBoxLayout(this);
    m_name = AddNameAndPanel(layout, "Combined Areas and Regions Name:", name);
    m_reserve = new RequirementPanel(env, m_requirements, this);
    layout->addWidget(m_reserve);
    auto* lists = new QHBoxLayout;
    m_areaView = MakeList({"Area Name", "Assigned Region"}, this);
    m_areaView->setObjectName("ListView1");
    m_assignedView = MakeList({"Name", "Area/Region", "Assigned Region"}, this);
    m_assignedView->setObjectName("ListView2");
    m_regionView = MakeList({"Region Name", "External"}, this);
    m_regionView->setObjectName("ListView3");
    // Sorting is done on the vectors in m_lists, from which the views are redrawn. Qt's own
    // sorting would move only the rows of the widget.
    for (QTreeWidget* v : {m_areaView, m_assignedView, m_regionView}) v->setSortingEnabled(false);
    SetColumnTwips(m_areaView, {1250, 1400});
    SetColumnTwips(m_assignedView, {1250, 1000, 1400});
    SetColumnTwips(m_regionView, {1250, 1400});
    // The three lists' selections are taken before a header sort redraws them.
    for (QTreeWidget* v : {m_areaView, m_assignedView})
        connect(v->header(), &QHeaderView::sectionClicked, this, [this] { Mark(); });
    // Connected after the Mark() above on purpose: Qt calls the slots of one signal in the order
    // of their connection, so the selection is stored before the sort redraws the rows. The region
    // list gets no header sort and keeps its default order.
    SortOnHeaderClick(m_areaView, m_lists.areas, m_areaSort, [this] { Show(); });
    SortOnHeaderClick(m_assignedView, m_lists.assigned, m_assignedSort, [this] { Show(); });
    // Each list under its label.
    const auto labelled = [this](const char* label, QTreeWidget* view) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(label, this));
        column->addWidget(view, 1);
        return column;
    };
    // Builds the four buttons between a free list and the member list. Used twice: "btnArea" with
    // the areas and "btnRegion" with the regions, which gives object names such as "btnAreaAdd"
    // and "btnRegionDeleteAll".
    const auto moves = [this](const char* prefix, std::vector<app::ListRow>& source, const char* kind) {
        auto* col = new QVBoxLayout;
        col->addStretch(1);
        const std::string k = kind;
        // The pointer refers to a vector inside m_lists. It stays valid when the lists are loaded
        // later, because that assigns into the same m_lists object and does not replace it.
        auto* list = &source;
        // Wraps a move in the steps it needs: the selection goes from the views into m_lists, the
        // move works on m_lists, and the views are drawn again. Without Mark() the move would act
        // on an older selection.
        const auto act = [this](std::function<void()> f) {
            return [this, f] {
                Mark();
                f();
                Show();
            };
        };
        const auto add = [this, k](bool all) {
            if (k == "Area") app::AddCombinedAreas(m_lists, all, m_env.prompt);
            else app::AddCombinedRegions(m_lists, all, m_env.prompt);
        };
        AddButton(col, this, (std::string(prefix) + "Add").c_str(), ">", act([add] { add(false); }));
        AddButton(col, this, (std::string(prefix) + "Addall").c_str(), ">>", act([add] { add(true); }));
        // The member list holds areas and regions together, so the kind is passed along to tell
        // which of them belong to this column's free list.
        AddButton(col, this, (std::string(prefix) + "Delete").c_str(), "<",
                  act([this, list, k] { app::MoveFirstSelectedMemberBack(m_lists.assigned, *list, k); }));
        AddButton(col, this, (std::string(prefix) + "DeleteAll").c_str(), "<<",
                  act([this, list, k] { app::MoveAllMembersBack(m_lists.assigned, *list, k); }));
        col->addStretch(1);
        return col;
    };
    lists->addLayout(labelled("Areas not assigned:", m_areaView), 1);
    lists->addLayout(moves("btnArea", m_lists.areas, "Area"));
    lists->addLayout(labelled("Areas and regions assigned:", m_assignedView), 1);
    lists->addLayout(moves("btnRegion", m_lists.regions, "Region"));
    lists->addLayout(labelled("Regions not assigned:", m_regionView), 1);
    layout->addLayout(lists, 1);
    layout->addLayout(OkCancel(this, [this] {
        if (Apply()) accept();
    }));
    // The panel's "MW" takes no action in this editor.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        // A record that is not found ends the loading inside the lambda. Show() below still draws
        // the empty lists, and the list form does not open the dialog.
        m_loaded = m_requirements.Load(m_env.context.CaseConnection, m_id);
        if (!m_loaded) {
            m_env.prompt.MessageBox("Error has been detected in database!");
            return;
        }
        m_reserve->Show();
        // The member list tells its error with its number; the two free
        // lists with the description alone.
        m_lists = app::FillCombinedLists(m_env.context.CaseConnection, m_id, [this](int fill, const std::exception& e) {
            m_env.prompt.MessageBox(fill == 0 ? "In fill list 2" + app::ErrorNumberAndDescription(e) : e.what());
        });
    });
    Show();
    resize(900, 720);
}

// Finds a button by its object name, as built from the prefix and the action; the result is null
// when no button has that name.
QPushButton* CombinedEditForm::Button(const char* name) const { return findChild<QPushButton*>(name); }

// Stores which rows are selected in the three views into m_lists. It has to run before the vectors
// are changed or sorted, since Show() selects rows again from what is stored there.
void CombinedEditForm::Mark() {
    MarkSelectedRows(m_areaView, m_lists.areas);
    MarkSelectedRows(m_assignedView, m_lists.assigned);
    MarkSelectedRows(m_regionView, m_lists.regions);
}

void CombinedEditForm::Show() {
    // The field sub means something different in each list: a free area's region, a member's kind,
    // or a region's Yes or No. A row that has changed lists still carries the old meaning, so the
    // field is set again by the row's key on each draw.
    for (app::ListRow& r : m_lists.areas) r.sub = m_lists.areaRegion[r.key];  // an area back from the members
    // "Assigned Region" of a member: an area's region, a region's own name.
    for (app::ListRow& r : m_lists.assigned) r.more = {r.sub == "Area" ? m_lists.areaRegion[r.key] : r.text};
    // "External" from the region's ExternalSys (a member region that has
    // become external comes back as "Yes"; moving a region in marks it
    // "Region" again).
    for (app::ListRow& r : m_lists.regions) r.sub = m_lists.regionExternal[r.key] ? "Yes" : "No";
    // The three lists are sorted (the regions' by their name).
    KeepSorted(m_lists.areas, m_areaSort);
    // The sorting works on the vectors and must come before the rows are shown. The sort chosen on
    // a header is kept in its state, so moved rows fall into that order too.
    KeepSorted(m_lists.assigned, m_assignedSort);
    KeepSorted(m_lists.regions, HeaderSortState{});
    // Rows selected before a move or a header sort stay selected; a moved row arrives unselected.
    ShowRows(m_areaView, m_lists.areas, true);
    ShowRows(m_assignedView, m_lists.assigned, true);
    ShowRows(m_regionView, m_lists.regions, true);
}

bool CombinedEditForm::Apply() {
    tq::db::Connection& db = m_env.context.CaseConnection;
    // Stores the selection so that it is still known if the save fails and the editor stays open.
    Mark();
    bool renamed = false;
    const bool ok = ApplyRequirementEditor(
        m_env, m_reserve, m_requirements,
        [&] {
            std::string message = app::UpdateCombinedName(db, m_id, m_active, S(m_name->text()));
            renamed = message.empty();
            return message;
        },
        [] {}, [&] { app::SaveCombinedMembers(db, m_id, m_lists.assigned); });
    // The same rule as in the region editor: a committed rename counts even when a later step
    // failed.
    if (renamed) m_active = S(m_name->text().trimmed());
    return ok;
}

// Reserve sharing groups ------------------------------------------------------------

ReserveGroupForm::ReserveGroupForm(NetworkEnv& env, long long regionId, const std::string& regionName)
    : QDialog(env.parent), m_env(env), m_region(regionId) {
    setWindowTitle("Reserve Sharing Group Editor");
    setObjectName("EditGroup");
    auto* layout = new QVBoxLayout(this);
    // One dialog with two faces: index 0 is the group list, index 1 the editor of one group.
    // ShowGroupList and EditCommand switch by these numbers, so the faces must be added in this
    // order.
    m_faces = new QStackedWidget(this);
    layout->addWidget(m_faces);
    // The group list.
    auto* listFace = new QWidget;
    listFace->setObjectName("Frame3");
    auto* list = new QVBoxLayout(listFace);
    auto* regionRow = new QHBoxLayout;
    regionRow->addWidget(new QLabel("Region Name:"));
    auto* region = new QLabel(Q(regionName));
    region->setObjectName("txtName");
    regionRow->addWidget(region, 1);
    list->addLayout(regionRow);
    list->addWidget(new QLabel("Shared reserve groups for this region:"));
    m_groups = MakeList({"Reserve Group Name", "Assigned Region"}, this);
    m_groups->setObjectName("ListView3");
    // Sorted by name; its headers sort nothing.
    m_groups->header()->setSectionsClickable(false);
    SetColumnTwips(m_groups, {1800, 1400});
    list->addWidget(m_groups, 1);
    auto* groupButtons = new QHBoxLayout;
    AddButton(groupButtons, this, "cmdAddGroup", "Add", [this] { AddGroupCommand(); });
    AddButton(groupButtons, this, "cmdDelGroup", "Delete", [this] { DeleteGroupCommand(); });
    AddButton(groupButtons, this, "cmdEditGroup", "Edit", [this] { EditCommand(); });
    groupButtons->addStretch(1);
    AddButton(groupButtons, this, "cmdExit", "Exit", [this] { accept(); });
    list->addLayout(groupButtons);
    // The current group is the one last clicked (or added); moving the
    // selection with the keys does not change it.
    connect(m_groups, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { m_current = S(item->text(0)); });
    connect(m_groups, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_current = S(item->text(0));
        EditCommand();
    });
    m_faces->addWidget(listFace);
    // One group: its requirement and its areas.
    auto* editFace = new QWidget;
    editFace->setObjectName("Frame1");
    auto* edit = new QVBoxLayout(editFace);
    auto* names = new QFormLayout;
    auto* editRegion = new QLabel;
    editRegion->setObjectName("TxtRegionName");
    // Only kept here; EditCommand writes it into the label when the edit face is opened.
    m_regionName = Q(regionName);
    names->addRow("Region Name:", editRegion);
    m_groupName = new QLabel;
    m_groupName->setObjectName("TxtGroupName");
    names->addRow("Group Name:", m_groupName);
    edit->addLayout(names);
    m_reserve = new ReservePanel(false, this);
    edit->addWidget(m_reserve);
    m_listsWidget = new TwoListWidget(m_lists, {"Area Name", "Assigned Group"}, "Areas in the current region",
                                      "Areas in the selected group:", this);
    m_listsWidget->SetKeepSelection(true);
    for (QTreeWidget* areas : {m_listsWidget->Left(), m_listsWidget->Right()}) {
        SetColumnTwips(areas, {1250, 1400});
    }
    edit->addWidget(m_listsWidget, 1);
    auto* editButtons = new QHBoxLayout;
    AddButton(editButtons, this, "cmdHelp", "?", [this] {
        const auto [title, text] = app::ReserveDefinition(app::ReserveForm::Group);
        m_env.prompt.MessageBox(text, app::MsgButtons::OK, app::MsgIcon::None, title);
    });
    editButtons->addStretch(1);
    // OK and Cancel leave only the edit face: a successful OK and any Cancel go back to the group
    // list in the same dialog. Exit on the list face closes it.
    AddButton(editButtons, this, "cmdApply", "OK", [this] { Apply(); });
    AddButton(editButtons, this, "cmdCancel", "Cancel", [this] { ShowGroupList(); });
    edit->addLayout(editButtons);
    m_faces->addWidget(editFace);
    connect(m_reserve->MWButton(), &QPushButton::clicked, this, [this] {
        Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            // Uses the areas now in the right-hand list, so areas moved but not yet saved are
            // counted.
            ShowAutoMW(m_env.prompt, m_reserve, app::AutoMWForAreas(m_env.context.CaseConnection, Names(m_lists.right)));
        });
    });
    RefreshGroups();
    ShowGroupList();
}

void ReserveGroupForm::ShowGroupList() {
    // Zero means that no group is being edited, and Apply then has nothing to save. The width
    // below is given in twips and turned into pixels; the edit face uses a larger one.
    m_group = 0;
    m_faces->setCurrentIndex(0);
    resize(5400 / app::viewer::kTwipsPerPixel, 480);
}

void ReserveGroupForm::RefreshGroups() {
    // A refilled list has no selected row and no current group.
    m_current.clear();
    // The second column shows this region's name for a group used by one of its areas and 'None'
    // for a group listed because no other region uses it. COALESCE around ReserveGroupID is
    // needed: in SQL, NOT IN is never true when the list holds a NULL. An area without a region
    // counts as one outside this region.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        // The groups of the region's areas and the groups no area of another region uses.
        FillList(m_groups, m_env.context.CaseConnection,
                 "SELECT GroupID, Name, CASE WHEN GroupID IN (SELECT ReserveGroupID FROM LoadArea WHERE RegionID = ?1) "
                 "THEN (SELECT RegionName FROM Region WHERE RegionID = ?1) ELSE 'None' END FROM ReserveGroup "
                 "WHERE GroupID IN (SELECT ReserveGroupID FROM LoadArea WHERE "
                 "RegionID = ?1) OR GroupID NOT IN (SELECT COALESCE(ReserveGroupID, 0) FROM LoadArea WHERE "
                 "COALESCE(RegionID, 0) <> ?1) ORDER BY Name",
                 {{1, m_region}});
    }, "Error in FillList3 -- ");
}

// Loads the group named by m_current and turns to the edit face. The checks come first, so a false
// result leaves the group list in front and m_group unchanged.
bool ReserveGroupForm::EditCommand() {
    std::string message;
    std::optional<app::GroupFields> g;

    if (!Guarded(m_env.prompt, app::MsgIcon::None,
                 [&] { g = app::LoadGroup(m_env.context.CaseConnection, m_current, &message); },
                 "Error in loading Group Editor -- "))
        return false;
    if (!g) {
        m_env.prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::None, "Group not selected");
        return false;
    }
    // The area lists need a group table with rows (another form may have emptied it).
    long long groups = 0;
    Guarded(m_env.prompt, app::MsgIcon::None,
            [&] { groups = m_env.context.CaseConnection.Scalar("SELECT COUNT(*) FROM ReserveGroup").AsInt64(); });
    // groups starts at 0 and keeps that value when the count fails, so a database error stops the
    // command here as well, after its own message.
    if (groups == 0) {
        m_env.prompt.MessageBox("No group was defined!", app::MsgButtons::OK, app::MsgIcon::None,
                                "Data consistence check");
        return false;
    }
    // From here on Apply writes to this group, until ShowGroupList sets the key back to 0.
    m_group = g->groupId;
    if (auto* region = findChild<QLabel*>("TxtRegionName")) region->setText(m_regionName);
    m_groupName->setText(Q(g->name));
    app::ReserveFields f;
    f.enforceReserve = g->enforceReserve;
    f.baseLoadPercent = g->baseLoadPercent;
    f.reservePercent = g->reservePercent;
    f.mwReserve = g->mwReserve;
    m_reserve->Set(f);
    // Emptied first, so that no areas of a group edited earlier remain if the fill fails.
    m_lists = {};
    Guarded(m_env.prompt, app::MsgIcon::None,
            [&] { app::FillGroupAreaLists(m_env.context.CaseConnection, m_region, m_group, m_lists); },
            "Error in FillList1 -- ");
    m_listsWidget->Show();
    // The face is switched after labels, fields and lists have been set, so the values of an
    // earlier group are not seen.
    m_faces->setCurrentIndex(1);
    resize(8100 / app::viewer::kTwipsPerPixel, 560);
    return true;
}

void ReserveGroupForm::AddGroupCommand() {
    const auto name = m_env.prompt.InputBox("Please enter a group name:");
    // The trimmed answer is the current group, also when it is empty or
    // refused (Edit and Delete then act on the group of that name); the
    // list keeps its rows and selection until a group is added.
    const QString typed = name ? QString::fromStdString(*name).trimmed() : QString();
    m_current = S(typed);
    if (typed.isEmpty()) return;
    bool added = false;
    app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] {
        // An empty message means that the group was added. A refusal or an exception leaves added
        // false, and the list is not filled again.
        const std::string message = app::AddReserveGroup(m_env.context.CaseConnection, m_current);
        if (!message.empty()) {
            m_env.prompt.MessageBox(message);
            return;
        }
        added = true;
    });
    if (!added) return;
    RefreshGroups();
    for (int i = 0; i < m_groups->topLevelItemCount(); ++i)
        if (m_groups->topLevelItem(i)->text(0) == typed) {
            // setCurrentItem does not send itemClicked, so m_current has to be set by hand beside
            // the selection.
            m_groups->setCurrentItem(m_groups->topLevelItem(i));
            m_groups->topLevelItem(i)->setSelected(true);
            m_current = S(m_groups->topLevelItem(i)->text(0));
        }
    // RefreshGroups has cleared the name. Setting it here as well covers the case where no row has
    // exactly the typed text.
    m_current = S(typed);
}

void ReserveGroupForm::DeleteGroupCommand() {
    if (m_current.empty()) {
        m_env.prompt.MessageBox("Please select a group to delete!", app::MsgButtons::OK, app::MsgIcon::None,
                                "Group not selected");
        return;
    }
    if (!m_env.prompt.Question(app::DeleteGroupQuestion(), app::MsgIcon::Exclamation, "Confirm to Delete a Group"))
        return;
    // The group of the current name (0 when there is none) and its row.
    int at = -1;
    // Finds the row before the delete, because its position is needed afterwards. Case is ignored
    // since the name may have been typed and not clicked: "north" finds the row "North". The test
    // at < 0 stops the loop at the first match.
    for (int i = 0; i < m_groups->topLevelItemCount() && at < 0; ++i)
        if (m_groups->topLevelItem(i)->text(0).compare(Q(m_current), Qt::CaseInsensitive) == 0) at = i;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        app::DeleteReserveGroup(m_env.context.CaseConnection, app::GetGroupID(m_env.context.CaseConnection, m_current));
    });
    RefreshGroups();
    // Without a matching row there is no place to return to, and RefreshGroups has already left
    // the form without a current group.
    if (at < 0) return;
    // The row now at the same place, or the last one, is the current group.
    const int count = m_groups->topLevelItemCount();
    if (count > 0) {
        // With three rows and the last one deleted, at is 2 and count is 2, so min(2, 1) picks row
        // 1, the new last row. When the first of them is deleted, at is 0 and the row that moved
        // up is taken.
        QTreeWidgetItem* row = m_groups->topLevelItem(std::min(at, count - 1));
        m_groups->setCurrentItem(row);
        row->setSelected(true);
        m_current = S(row->text(0));
    } else {
        m_current.clear();
    }
}

bool ReserveGroupForm::Apply() {
    // No group is being edited, so there is nothing to write and the call counts as done.
    if (m_group == 0) return true;
    app::ReserveFields fields;
    std::string message;
    // The fields are read and checked before the transaction starts. When Get refuses a value, the
    // message is shown and the edit face stays open.
    if (!m_reserve->Get(fields, message)) {
        m_env.prompt.MessageBox(message);
        return false;
    }
    m_listsWidget->MarkSelection();
    const bool saved = Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        // The group's areas and its reserve fields belong together: if writing the fields throws,
        // the area changes are not committed either.
        tq::db::Transaction tx(m_env.context.CaseConnection);
        app::SaveGroupAreas(m_env.context.CaseConnection, m_group, m_lists);
        app::WriteReserveFields(m_env.context.CaseConnection, app::ReserveTable::Group, m_group, fields);
        tx.Commit();
    });
    if (!saved) return false;
    // Reached only after a commit. The list is read again because the areas just saved can change
    // the region shown beside a group; ShowGroupList then ends the editing.
    RefreshGroups();
    ShowGroupList();
    return true;
}

// Assignment dialogs ------------------------------------------------------------------

AssignmentForm::AssignmentForm(NetworkEnv& env, app::AssignmentDialog::Kind kind, long long targetId,
                               const std::string& targetName)
    : QDialog(env.parent), m_env(env) {
    const bool bus = kind == app::AssignmentDialog::Kind::BusToArea;
    m_bus = bus;
    const char* caption = bus ? "Assign buses to Load Area: " : "Generator Assignment For: ";
    setWindowTitle(Q(caption + targetName));
    setObjectName(bus ? "SetBusAreaID" : "SetGeneratorAreaID");
    // Created before the widgets, because the filter choices are read from it and the two lists
    // below are built on its lists member.
    m_dialog = std::make_unique<app::AssignmentDialog>(env.context.CaseConnection, kind, targetId);
    auto* layout = new QVBoxLayout(this);
    // The filter frame: PSS/E areas and zones ("All" first), kV and bus ranges.
    const app::AssignmentFilterChoices choices = m_dialog->FilterChoices();
    auto* filterBox = new QGroupBox(bus ? "Filter Criteria" : "Bus Filter Criteria");
    auto* filter = new QGridLayout(filterBox);
    const auto choiceList = [this](const char* name, const std::vector<std::pair<long long, std::string>>& items) {
        auto* l = new QListWidget(this);
        l->setObjectName(name);
        l->setSelectionMode(QAbstractItemView::MultiSelection);
        l->setMaximumHeight(90);
        auto* all = new QListWidgetItem("All", l);
        // "All" carries the key 0 and starts selected. ExecuteFilterCommand passes on the keys of
        // the selected rows, so 0 is how "All" reaches the filter.
        all->setData(Qt::UserRole, 0LL);
        for (const auto& [n, text] : items) {
            auto* it = new QListWidgetItem(Q(text), l);
            it->setData(Qt::UserRole, n);
        }
        all->setSelected(true);
        return l;
    };
    m_areaFilter = choiceList("ListArea", choices.areas);
    m_zoneFilter = choiceList("ListZone", choices.zones);
    m_kvFrom = new QComboBox(this);
    m_kvFrom->setObjectName("ComboKVfrm");
    m_kvTo = new QComboBox(this);
    m_kvTo->setObjectName("ComboKVto");
    for (const std::string& kv : choices.kv) {
        m_kvFrom->addItem(Q(kv));
        m_kvTo->addItem(Q(kv));
    }
    m_kvFrom->setEditable(true);
    m_kvTo->setEditable(true);
    // A combo box starts on its first entry, so with "to" on the last one the range first spans
    // the list from end to end. With no voltages count() - 1 is -1, which means no selection.
    m_kvTo->setCurrentIndex(m_kvTo->count() - 1);
    m_busFrom = new QLineEdit(Q(choices.busMin), this);
    m_busFrom->setObjectName("txtBusIDfrm");
    m_busTo = new QLineEdit(Q(choices.busMax), this);
    m_busTo->setObjectName("txtBusIDto");
    filter->addWidget(new QLabel("PSSEArea:"), 0, 0);
    filter->addWidget(m_areaFilter, 1, 0, 3, 1);
    filter->addWidget(new QLabel("PSSEZone:"), 0, 1);
    filter->addWidget(m_zoneFilter, 1, 1, 3, 1);
    filter->addWidget(new QLabel(bus ? "Voltage (kV):" : "KV From:"), 1, 2);
    filter->addWidget(m_kvFrom, 1, 3);
    filter->addWidget(m_kvTo, 1, 4);
    filter->addWidget(new QLabel(bus ? "BusID:" : "BusID from:"), 2, 2);
    filter->addWidget(m_busFrom, 2, 3);
    filter->addWidget(m_busTo, 2, 4);
    auto* go = new QPushButton("Execute Filter", this);
    go->setObjectName("cmdGO");
    connect(go, &QPushButton::clicked, this, [this] { ExecuteFilterCommand(); });
    filter->addWidget(go, 3, 3, 1, 2);
    // The search's progress, shown while it runs.
    m_searchBar = new QProgressBar(this);
    m_searchBar->setObjectName("ProgressBar2");
    m_searchBar->setRange(0, 100);
    m_searchBar->hide();
    filter->addWidget(m_searchBar, 4, 0, 1, 5);
    layout->addWidget(filterBox);
    m_listsWidget = new TwoListWidget(m_dialog->lists,
                                      bus ? QStringList{"BusID", "Name", "PSSEArea", "PSSEZone", "kV"}
                                          : QStringList{"Name", "ID", "BusID", "PsseAID", "PsseZID", "kV"},
                                      "", "", this);
    // Buses: the hourglass while the rows are copied and the lists drawn
    // again (ShowLabels ends it).
    m_listsWidget->SetMove(">", [this] {
        // For generators m_bus is false and the call does nothing. After a successful move the
        // hourglass stays on until the redrawn lists call ShowLabels. A refused move is not relied
        // on to get there, so the hourglass is ended here, before the message box opens.
        MoveHourglass(m_bus);
        const std::string message = m_dialog->MoveSelectedRight();
        if (message.empty()) return;
        MoveHourglass(false);
        m_env.prompt.MessageBox(message);
    });
    m_listsWidget->SetMove(">>", [this] { m_dialog->MoveAllRight(); });
    m_listsWidget->SetMove("<", [this] {
        MoveHourglass(m_bus);
        const std::string message = m_dialog->MoveSelectedLeft();
        if (message.empty()) return;
        MoveHourglass(false);
        m_env.prompt.MessageBox(message);
    });
    m_listsWidget->SetMove("<<", [this] { m_dialog->MoveAllLeft(); });
    if (bus) {
        for (QTreeWidget* list : {m_listsWidget->Left(), m_listsWidget->Right()}) {
            SetColumnTwips(list, {650, 1280, 1040, 1040, 800});
            list->headerItem()->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
        }
    } else {
        for (QTreeWidget* list : {m_listsWidget->Left(), m_listsWidget->Right()})
            SetColumnTwips(list, {1600, 400, 650, 850, 850, 500});
    }
    // The dialog's own names for the move buttons and the count labels.
    const std::pair<const char*, const char*> moveNames[] = {
        {">", "btnAdd"}, {">>", "btnAddall"}, {"<", "btnDelete"}, {"<<", "btnDeleteAll"}};
    // The buttons are looked up by their captions, so the captions in this table must match the
    // ones TwoListWidget uses.
    for (const auto& [caption, name] : moveNames) m_listsWidget->Button(caption)->setObjectName(name);
    const auto countLabels = m_listsWidget->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // The labels are found by position among the widget's direct children: the first belongs to
    // the left list, the second to the right. ShowLabels relies on the same order. With fewer than
    // two labels the step is skipped, so no index runs past the end.
    if (countLabels.size() >= 2) {
        countLabels[0]->setObjectName("Label1");
        countLabels[1]->setObjectName("Label2");
    }
    // Set after the moves above, which rely on it: this call is what refreshes the counts and ends
    // the hourglass once the lists have been drawn.
    m_listsWidget->SetAfterShow([this] { ShowLabels(); });
    // The bus lists alternate the direction of a header sort; the unit lists sort ascending.
    m_listsWidget->SetHeaderSortAlternates(bus);
    connect(m_listsWidget->Left(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A row's index in the view is used as its index in the dialog's list, so the view must
        // not be sorted apart from that list.
        m_dialog->ClickLeft(static_cast<std::size_t>(m_listsWidget->Left()->indexOfTopLevelItem(item)));
    });
    connect(m_listsWidget->Right(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_dialog->ClickRight(static_cast<std::size_t>(m_listsWidget->Right()->indexOfTopLevelItem(item)));
    });
    layout->addWidget(m_listsWidget, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar1");
    m_progress->hide();
    layout->addWidget(m_progress);
    auto* row = new QHBoxLayout;
    AddButton(row, this, bus ? "cmdClear" : "cmdReset", "Reset Filter", [this] { ResetFilterCommand(); });
    row->addStretch(1);
    AddButton(row, this, "cmdOK", "OK", [this] { OkCommand(); });
    AddButton(row, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(row);
    ShowLabels();
    resize(900, 640);
}

// Gives the pointer back if the form goes while a move still holds the hourglass; otherwise this
// does nothing.
AssignmentForm::~AssignmentForm() { MoveHourglass(false); }

// The flag keeps the calls of Hook in pairs: a second "on" or an "off" without an "on" is dropped.
// ShowLabels and the destructor can therefore end the hourglass without knowing whether it is on.
void AssignmentForm::MoveHourglass(bool on) {
    if (on == m_moveBusy) return;
    m_moveBusy = on;
    BusyPointer::Hook(on);
}

void AssignmentForm::ShowLabels() {
    // The bus lists show the name centred, and keep their selected rows
    // through every move, filter and sort.
    if (m_bus) {
        const std::pair<QTreeWidget*, const std::vector<app::ListRow>*> lists[] = {
            {m_listsWidget->Left(), &m_dialog->lists.left}, {m_listsWidget->Right(), &m_dialog->lists.right}};
        for (const auto& [list, rows] : lists)
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                // The redraw makes new items with the default alignment, so the name column is
                // centred again each time.
                list->topLevelItem(i)->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
                // The index is checked against the vector before use, so a view with more rows
                // than the list holds does not read past its end.
                if (static_cast<std::size_t>(i) < rows->size() && (*rows)[static_cast<std::size_t>(i)].selected)
                    list->topLevelItem(i)->setSelected(true);
            }
    }
    const auto labels = m_listsWidget->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (labels.size() >= 2) {
        labels[0]->setText(Q(m_dialog->LeftLabel()));
        labels[1]->setText(Q(m_dialog->RightLabel()));
    }
    // Runs last, so the hourglass covers the whole redraw. For generators it was never switched
    // on, and the call has no effect.
    MoveHourglass(false);
}

void AssignmentForm::OkCommand() {
    const auto progress = [this](std::size_t done, std::size_t total) {
        // A total of 0 takes the bar away. Otherwise the bar runs from 0 to the total: 50 of 200
        // stands at a quarter.
        if (total == 0) {
            m_progress->hide();
            return;
        }
        m_progress->setMaximum(static_cast<int>(total));
        m_progress->setValue(static_cast<int>(done));
        m_progress->show();
        // Lets the bar repaint during the write, but holds back clicks and keys, so OK cannot be
        // pressed a second time while the first is still running.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // OK writes under the hourglass, buses and units alike.
    const bool ok = Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        // The hourglass ends with the lambda, also when Ok throws, so the error box and the
        // closing come with the normal pointer.
        const BusyPointer busy;
        m_dialog->Ok(progress);
    });
    // Repeated here because an exception can end the write before the bar has been hidden. The
    // dialog closes only after a successful write.
    m_progress->hide();
    if (ok) accept();
}

void AssignmentForm::ResetFilterCommand() {
    // The selection is stored in the lists before they are reset and redrawn, so bus rows that
    // remain can be selected again. The filter boxes are not touched here.
    m_listsWidget->MarkSelection();
    m_dialog->ResetFilter();
    m_listsWidget->Show();
    ShowLabels();
}

void AssignmentForm::ExecuteFilterCommand() {
    // Collects the keys of the selected rows from top to bottom. With "All" and an area with key 5
    // selected the result is {0, 5}; nothing is left out here, so the filter sees both.
    const auto chosen = [](QListWidget* l) {
        std::vector<long long> out;
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(l->item(i)->data(Qt::UserRole).toLongLong());
        return out;
    };
    app::AssignmentFilter f{chosen(m_areaFilter), chosen(m_zoneFilter), S(m_kvFrom->currentText()),
                            S(m_kvTo->currentText()), S(m_busFrom->text().trimmed()), S(m_busTo->text().trimmed())};
    // Stored before the search, because the lists are redrawn from m_dialog afterwards.
    m_listsWidget->MarkSelection();
    // The search runs under the hourglass with its bar shown; the bar goes,
    // and the lists and their labels are refreshed, before the pointer comes
    // back.
    bool built = false;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        const BusyPointer busy;
        m_searchBar->setValue(0);
        m_searchBar->setVisible(true);
        // The callback gets a percentage that fits the bar's range of 0 to 100. User input is held
        // back while the bar repaints, so a second search cannot start inside this one.
        built = m_dialog->ExecuteFilter(f, m_env.prompt, [this](int percent) {
            m_searchBar->setValue(percent);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        m_searchBar->setVisible(false);
        // The search was not carried out, so the lists are not redrawn and keep showing the
        // earlier rows.
        if (!built) return;
        m_listsWidget->Show();
        ShowLabels();
    });
    // Also covers an exception, which leaves the lambda before the bar is hidden there.
    m_searchBar->setVisible(false);
    // A check names the box to correct: it takes the focus, a number box
    // with its whole text selected.
    if (QWidget* box = m_dialog->focusField.empty() ? nullptr : findChild<QWidget*>(Q(m_dialog->focusField))) {
        // The box is found by the object name set in the constructor, so renaming a widget there
        // breaks this link. A combo box fails the cast and only gets the focus.
        if (auto* line = qobject_cast<QLineEdit*>(box)) line->selectAll();
        box->setFocus();
    }
}

void AssignmentForm::reject() {
    // Runs before the dialog closes, for the Cancel button as well as for Escape, which Qt also
    // sends through reject(). An error in Cancel is shown, and the dialog still closes.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_dialog->Cancel(); });
    QDialog::reject();
}

}  // namespace tq::ui
