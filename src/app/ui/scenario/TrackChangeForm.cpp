/*
 * Two dialogs: one keeps the list of tracked change periods, the other opens a single change file
 * and edits its records. Both leave the data to a logic object (m_logic, m_review) and draw from
 * what it holds, so a row number on screen must stay the index of the same entry in Rows() or
 * m_listing.entries. The first dialog loads its list while it is built, ends a period on the
 * worker thread and writes the list back as it closes. The second is opened from it modally;
 * listing a table fills m_listing, on which modifying, deleting and exporting records then work.
 */
#include <algorithm>
#include <optional>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/CaseFiles.h"
#include "app/ui/scenario/ScenarioForms.h"
#include "app/ui/shell/GuiThreadPrompt.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::ui {

// m_logic is given *m_workerPrompt, so the prompt must exist first. Members are initialised in the
// order the class declares them, not in the order written here; keep the declarations in step.
TrackChangeForm::TrackChangeForm(ScenarioFormEnv env)
    : QDialog(env.parent),
      m_env(env),
      m_workerPrompt(std::make_unique<GuiThreadPrompt>(env.prompt)),
      m_logic(env.context, *m_workerPrompt, env.files.openText) {
    setObjectName("frmTrackChange");
    setWindowTitle("Track Change");
    resize(1050, 420);
    auto* layout = new QVBoxLayout(this);
    // The seven headers stand in the order in which Show pushes the fields of a row. Name and
    // Period Start, the first two, are also the key by which a selection is found again.
    m_list = MakeScenarioList(this, "ListView1",
                      {"Name", "Period Start", "Period End", "Author", "Recovery Date", "Original Case", "Comment"});
    SetColumnTwips(m_list, {1500, 2000, 2000, 1500, 2000, 2000, 2000});
    layout->addWidget(m_list);
    m_txtProg = AddProgressLine(this, layout);
    QFont progressFont = m_txtProg->font();
    progressFont.setPointSize(10);
    m_txtProg->setFont(progressFont);
    auto* buttons = new QHBoxLayout;
    m_start = AddNamedButton(this, buttons, "cmdStart", "Start Track");
    m_end = AddNamedButton(this, buttons, "cmdEnd", "End Track");
    auto* review = AddNamedButton(this, buttons, "cmdReview", "Review Change");
    auto* del = AddNamedButton(this, buttons, "cmdDelete", "Delete");
    auto* recovery = AddNamedButton(this, buttons, "cmdRecovery", "Recovery");
    auto* scenario = AddNamedButton(this, buttons, "cmdCreateScenario", "Create Scenario");
    auto* close = AddNamedButton(this, buttons, "cmdClose", "Close");
    layout->addLayout(buttons);
    // "Recovery" does nothing.
    m_buttons = {review, del, recovery, scenario, close, m_list};
    // The logic holds no widgets and moves the focus through these two hooks.
    m_logic.focusStart = [this] { m_start->setFocus(); };
    m_logic.focusReview = [review] { review->setFocus(); };
    connect(m_start, &QPushButton::clicked, this, [this] { Start(); });
    connect(m_end, &QPushButton::clicked, this, [this] { End(); });
    connect(review, &QPushButton::clicked, this, [this] { Review(); });
    ConnectRowEditing(this, m_list, del, m_logic, [this](std::optional<std::size_t> row) { Show(row); });
    connect(scenario, &QPushButton::clicked, this, [this] { m_logic.CreateScenario(FirstSelectedRow(m_list)); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    std::optional<std::size_t> tracking;
    try {
        // Without an open case connection nothing is loaded. A failed load only shows its message:
        // the form still opens with the rows the logic has, and tracking stays empty so that no
        // row is picked.
        if (m_env.context.CaseConnection.IsOpen()) tracking = m_logic.Load();
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    Show(tracking);
}

TrackChangeForm::~TrackChangeForm() = default;

// Redraws the whole list from the logic and sets the two track buttons. With a row number that row
// is selected; without one the rows selected before are looked up again by name and period start,
// wherever a sort has moved them.
void TrackChangeForm::Show(std::optional<std::size_t> select) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : m_logic.Rows())
        rows.push_back({r.name, r.periodStart, r.periodEnd, r.author, r.recoveryTime, r.originalDb, r.comment});
    // Must come before the fill, which destroys the items and their selection.
    const ListRowKeys kept = SelectedRowKeys(m_list);
    FillScenarioList(m_list, rows);
    if (select)
        SelectListRow(m_list, *select);
    else
        SelectRowsByKey(m_list, kept);
    // After each Show exactly one of the two buttons is on: End Track while a row is being
    // tracked, otherwise Start Track.
    const bool tracking = m_logic.TrackingRow().has_value();
    m_start->setEnabled(!tracking);
    m_end->setEnabled(tracking);
}

// Runs on the GUI thread. The list is redrawn whatever StartTrack did, so the buttons follow the
// logic's state and not the click.
void TrackChangeForm::Start() {
    m_logic.StartTrack();
    Show();
}

void TrackChangeForm::End() {
    // These two are switched off by hand and are not in m_buttons, because WorkerRun turns every
    // widget it was given on again at the end. Which of the two may be on depends on the tracked
    // row, and Show decides that in the done step. The list is in m_buttons, so that no sort,
    // delete or comment edit changes the rows during the run.
    m_start->setEnabled(false);
    m_end->setEnabled(false);
    // The hourglass comes once the backup question and dialog are over.
    m_worker.Start(
        this, m_buttons, m_env.prompt,
        [this] {
            // This runs on the worker thread, where no widget may be touched. Questions and
            // messages therefore go through *m_workerPrompt, progress through Post and the pointer
            // through RunOnGuiThread. The prompt given to m_worker.Start is the plain one, since
            // WorkerRun uses it on the GUI thread.
            m_logic.EndTrack(app::MakeDiffEngine(m_env.context, *m_workerPrompt, OpenInNotepadOnGuiThread),
                             [this](const std::string& text) { WorkerRun::Post(m_txtProg, text); },
                             [this](bool on) {
                                 RunOnGuiThread([this, on] {
                                     if (on)
                                         setCursor(Qt::WaitCursor);
                                     else
                                         unsetCursor();
                                 });
                             });
        },
        [this] {
            // Also reached when EndTrack threw, after its message was shown, so the buttons are
            // right in that case too.
            Show();
            // A change still tracked (a refused backup name among the
            // causes) leaves the focus on End Track.
            if (m_end->isEnabled()) m_end->setFocus();
        },
        false);
}

void TrackChangeForm::Review() {
    // No path means there is nothing to open, and the click ends here.
    const auto path = m_logic.ReviewPath(FirstSelectedRow(m_list));
    if (!path) return;
    DiffReviewForm review({this, m_env.context, m_env.prompt, m_env.files, {}, {}}, *path);
    // Blocks until the review is closed; its destructor then closes the review before this form
    // goes on.
    review.exec();
}

// The Close button, Escape and the window's own close box all arrive here, since QDialog sends
// them through reject(). This makes it the one place where the list is written back.
void TrackChangeForm::done(int result) {
    // Returning without calling QDialog::done keeps the form open: the worker still uses its
    // members.
    if (m_worker.Running()) return;
    try {
        if (m_env.context.CaseConnection.IsOpen()) m_logic.WriteBack();
    } catch (const std::exception& e) {
        // A failed save is reported but does not hold the form open; the base call below still
        // closes it.
        m_env.prompt.MessageBox("The change list could not be saved: " + app::ErrorDescription(e), app::MsgButtons::OK,
                                app::MsgIcon::Critical);
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------- review

DiffReviewForm::DiffReviewForm(ScenarioFormEnv env, const std::string& changeFile)
    : QDialog(env.parent), m_env(env), m_review(app::MakeCompareLoader(env.context)) {
    setObjectName("frmTrackChangeDetail");
    setWindowTitle("Review Change/Scenario");
    resize(1150, 600);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_lblTable = new QLabel("Changed Table List: 0", this);
    m_lblTable->setObjectName("lblTable");
    left->addWidget(m_lblTable);
    m_tables = new QListWidget(this);
    m_tables->setObjectName("lstChangeTableList");
    m_tables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tables->setMaximumWidth(240);
    left->addWidget(m_tables);
    m_chkNew = new QCheckBox("Added Record (ADD)", this);
    m_chkNew->setObjectName("chkNew");
    m_chkRemoved = new QCheckBox("Removed Record (RMV)", this);
    m_chkRemoved->setObjectName("chkRemoved");
    m_chkModified = new QCheckBox("Modified Record (MDF)", this);
    m_chkModified->setObjectName("chkModified");
    for (QCheckBox* c : {m_chkNew, m_chkRemoved, m_chkModified}) {
        c->setChecked(true);
        left->addWidget(c);
    }
    auto* tableButtons = new QVBoxLayout;
    auto* list = AddNamedButton(this, tableButtons, "cmdListRecord", "List Record");
    auto* dropTable = AddNamedButton(this, tableButtons, "cmdDeleteTable", "Delete Table");
    auto* tiny = AddNamedButton(this, tableButtons, "cmdDeleteNumeriDiff", "Delete Tiny Diff");
    auto* load = AddNamedButton(this, tableButtons, "cmdLoad", "Load");
    left->addLayout(tableButtons);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    m_lblRecord = new QLabel(this);
    m_lblRecord->setObjectName("lblRecord");
    right->addWidget(m_lblRecord);
    // Only starting headers; ShowListing replaces them with those of the listing. Multiple
    // selection is needed because the two rows of a modified record are selected together.
    m_records = MakeScenarioList(this, "ListView1", {"Index", "Action"}, true);
    right->addWidget(m_records);
    m_txtStatus = new QLineEdit(this);
    m_txtStatus->setObjectName("txtStatus");
    m_txtStatus->setReadOnly(true);
    right->addWidget(m_txtStatus);
    auto* edit = new QHBoxLayout;  // the column box and the value box have no captions
    m_cmbCol = new QComboBox(this);
    m_cmbCol->setObjectName("cmbCol");
    m_cmbCol->setMinimumWidth(160);
    edit->addWidget(m_cmbCol);
    m_txtModify = new QLineEdit(this);
    m_txtModify->setObjectName("txtModify");
    edit->addWidget(m_txtModify);
    auto* modify = AddNamedButton(this, edit, "cmdModify", "Modify");
    auto* delRecord = AddNamedButton(this, edit, "cmdDeleteRecord", "Delete Record");
    auto* exportCsv = AddNamedButton(this, edit, "cmdExport", "Export");
    auto* close = AddNamedButton(this, edit, "cmdClose", "Close");
    right->addLayout(edit);
    layout->addLayout(right, 1);

    connect(list, &QPushButton::clicked, this, [this] { ListRecords(); });
    connect(m_tables, &QListWidget::itemDoubleClicked, this, [this] { ListRecords(); });
    connect(dropTable, &QPushButton::clicked, this, [this] { DeleteTables(); });
    connect(tiny, &QPushButton::clicked, this, [this] { DeleteTinyDiff(); });
    connect(load, &QPushButton::clicked, this, [this] { LoadFile(); });
    connect(modify, &QPushButton::clicked, this, [this] { Modify(); });
    connect(delRecord, &QPushButton::clicked, this, [this] { DeleteRecords(); });
    connect(exportCsv, &QPushButton::clicked, this, [this] { Export(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    // Tied to the click and not to a change of selection: PairSelection selects a row itself and
    // would otherwise call itself again.
    connect(m_records, &QTreeWidget::itemClicked, this, [this] { PairSelection(); });
    // Comes last, when the widgets it fills exist. A file that can't be opened leaves an empty
    // form, from which Load can pick another.
    OpenFile(changeFile);
}

DiffReviewForm::~DiffReviewForm() { m_review.Close(); }

// Used for the first file and for each one loaded later. The old tables and records are dropped
// before the opening is tried, so a failure never leaves records of the previous file on screen.
void DiffReviewForm::OpenFile(const std::string& path) {
    m_tables->clear();
    m_records->clear();
    // Cleared together with m_records, because the record commands use a row number of the one as
    // an index into the other.
    m_listing = {};
    try {
        if (!m_review.Open(path)) return;
        setWindowTitle(QString::fromStdString("Review Change/Scenario: " + app::GetFileName(path)));
        for (const auto& t : m_review.ChangeTables()) m_tables->addItem(QString::fromStdString(t));
        m_lblTable->setText(QString("Changed Table List: %1").arg(m_tables->count()));
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
}

void DiffReviewForm::ListRecords() {
    // Lists one table even when several are selected: the current one, or else the first of the
    // selected.
    QListWidgetItem* current = m_tables->currentItem();
    if (!current) {
        const auto selected = m_tables->selectedItems();
        if (selected.isEmpty()) return;
        current = selected.front();
    }
    // The table's name heads the record label while its groups are read.
    const QString table = current->text();
    bool headed = false;
    try {
        m_listing = m_review.List(table.toStdString(), m_chkNew->isChecked(), m_chkRemoved->isChecked(),
                                  m_chkModified->isChecked(), [this, table, &headed](const std::string& s) {
                                      // The label is set with the first status text only, and
                                      // repainted by hand because the event loop doesn't run
                                      // during the listing.
                                      if (!headed) {
                                          headed = true;
                                          m_lblRecord->setText("Changed Record: " + table + "_");
                                          m_lblRecord->repaint();
                                      }
                                      ShowStatus(s);
                                  },
                                  [this] {
                                      // List decides when the old listing goes. If it throws
                                      // before calling this, m_listing and the rows on screen both
                                      // stay as they were, since m_listing is assigned only when
                                      // List returns.
                                      m_listing = {};
                                      m_records->clear();
                                  });
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox("Error has been detected while reading diff data. Error: " + app::ErrorDescription(e));
        return;
    }
    ShowListing();
}

// The status line is painted at once: the listing runs on this thread.
void DiffReviewForm::ShowStatus(const std::string& text) {
    m_txtStatus->setText(QString::fromStdString(text));
    m_txtStatus->repaint();
}

// Draws m_listing anew. Without headers it stops after emptying the list, and the label and the
// column box keep what they had.
void DiffReviewForm::ShowListing() {
    m_records->clear();
    if (m_listing.headers.empty()) return;
    QStringList headers;
    for (const auto& h : m_listing.headers) headers << QString::fromStdString(h);
    m_records->setHeaderLabels(headers);
    // Otherwise the last column would be stretched to the edge and lose the width computed for it.
    m_records->header()->setStretchLastSection(false);
    // Twips: "Index" 5 and "Action" 9 characters of 122, a data column the
    // larger of 800 and 122 a character of its column's name (an identity
    // column's header adds "*" to the name).
    for (int c = 0; c < headers.size(); ++c) {
        // Example: the header "ID*" in column 2 counts as 2 characters; 122 * 2 = 244 is below
        // 800, so the column gets 800 / 15 = 53 pixels. A name of 10 characters gets 1220 / 15 =
        // 81. Index gets 610 / 15 = 40 and Action 1098 / 15 = 73. The 15 is twips a pixel at 96
        // dpi.
        const int nameLength = static_cast<int>(m_listing.headers[static_cast<std::size_t>(c)].size()) -
                               (c >= 2 && headers[c].endsWith('*') ? 1 : 0);
        const int twips = c == 0 ? 5 * 122 : c == 1 ? 9 * 122 : std::max(800, 122 * nameLength);
        m_records->setColumnWidth(c, twips / 15);
    }
    // Painting is off while the rows go in and must be turned on again below, or the list would
    // stay unpainted.
    m_records->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    for (const auto& e : m_listing.entries) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromStdString(e.text));
        item->setText(1, QString::fromStdString(e.action));
        for (std::size_t c = 0; c < e.cells.size(); ++c) {
            // Columns 0 and 1 hold Index and Action, so cell 0 stands in column 2.
            item->setText(static_cast<int>(c) + 2, QString::fromStdString(e.cells[c]));
            // The set holds cell numbers, not list columns, hence c without the 2.
            if (e.red.count(c)) {
                QFont f = item->font(static_cast<int>(c) + 2);
                f.setBold(true);
                item->setFont(static_cast<int>(c) + 2, f);
                item->setForeground(static_cast<int>(c) + 2, QBrush(Qt::red));
            }
        }
        items.push_back(item);
    }
    m_records->addTopLevelItems(items);
    m_records->setUpdatesEnabled(true);
    m_lblRecord->setText(QString::fromStdString(m_listing.summary));
    m_cmbCol->clear();
    for (const auto& c : m_listing.valueColumns) m_cmbCol->addItem(QString::fromStdString(c));
    m_cmbCol->setCurrentIndex(-1);  // listed, none chosen: Modify waits for the user's choice
}

// Selects the other half of a modified record. The two halves are neighbours, new above old: a
// click on MDF-NEW in row 4 adds row 5, a click on MDF-OLD in row 5 adds row 4.
void DiffReviewForm::PairSelection() {
    const auto row = FirstSelectedRow(m_records);
    if (!row || *row >= m_listing.entries.size()) return;
    const std::string& action = m_listing.entries[*row].action;
    // A partner equal to the row itself means there is none, as for every other action.
    std::size_t partner = *row;
    if (action == "MDF-NEW") partner = *row + 1;
    else if (action == "MDF-OLD" && *row > 0) partner = *row - 1;
    if (partner != *row && partner < m_listing.entries.size())
        m_records->topLevelItem(static_cast<int>(partner))->setSelected(true);
}

void DiffReviewForm::Modify() {
    if (m_listing.entries.empty()) return;
    const std::string value = m_txtModify->text().toStdString();
    // Trimming serves the test only; the value is passed on with its blanks. An index of -1 means
    // no column has been chosen since the last listing.
    if (QString::fromStdString(value).trimmed().isEmpty() || m_cmbCol->currentIndex() < 0) {
        m_env.prompt.MessageBox("Please make sure the modified value and column are valid.", app::MsgButtons::OK,
                                app::MsgIcon::Exclamation);
        m_txtModify->setFocus();
        return;
    }
    const auto selected = SelectedListRows(m_records);
    try {
        // The loop below draws from m_listing, so it relies on the new values having been put into
        // its entries by this call.
        m_review.Modify(m_listing, selected, m_cmbCol->currentText().toStdString(), value);
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
        return;
    }
    // Only the changed cells are redrawn: the selection and the chosen column stay.
    for (std::size_t r : selected) {
        if (r >= m_listing.entries.size()) continue;
        const auto& cells = m_listing.entries[r].cells;
        QTreeWidgetItem* item = m_records->topLevelItem(static_cast<int>(r));
        for (std::size_t c = 0; c < cells.size(); ++c) item->setText(static_cast<int>(c) + 2, QString::fromStdString(cells[c]));
    }
}

void DiffReviewForm::DeleteRecords() {
    // Kept to notice a call that deleted nothing, after which the list must not be touched.
    const auto before = m_listing.entries.size();
    const auto selected = SelectedListRows(m_records);
    try {
        m_review.DeleteRecords(m_listing, selected);
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
        return;
    }
    if (m_listing.entries.size() == before) return;
    // The deleted entries leave the list; the others stay as they are drawn.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        QTreeWidgetItem* item = m_records->topLevelItem(static_cast<int>(*it));
        // Deleting an item also takes it out of the list. A row with a blank Index text stays, and
        // the rows left must match the entries left in m_listing.
        if (item && !item->text(0).trimmed().isEmpty()) delete item;
    }
}

void DiffReviewForm::DeleteTables() {
    std::vector<std::string> tables;
    for (const auto* item : m_tables->selectedItems())
        if (!item->text().trimmed().isEmpty()) tables.push_back(item->text().toStdString());
    // Nothing usable selected: ends before the question is asked.
    if (tables.empty()) return;
    if (!m_env.prompt.Question("All data in the selected tables will be permanently deleted.\r\nContinue?",
                               app::MsgIcon::Exclamation))
        return;
    try {
        m_review.DeleteTables(tables);
    } catch (const std::exception& e) {
        // Nothing was dropped: the list still shows every table.
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
        return;
    }
    // selectedItems returns a list of its own, so items can be deleted while it is walked.
    for (auto* item : m_tables->selectedItems()) delete item;
    m_lblTable->setText(QString("Changed Table List: %1").arg(m_tables->count()));
    // The records on screen may belong to a table just deleted, so the listing goes as well.
    m_listing = {};
    m_records->clear();
}

void DiffReviewForm::DeleteTinyDiff() {
    if (!m_env.prompt.Question("The function will remove the 'Modified Record' if only tiny difference between NEW and "
                               "OLD is found.\r\nContinue?",
                               app::MsgIcon::Exclamation))
        return;
    // Works on the current table alone, whatever else is selected.
    QListWidgetItem* current = m_tables->currentItem();
    if (!current) return;
    // Emptied before the deletion, which may remove records that are listed; the user lists the
    // table again to see what is left.
    m_records->clear();
    m_listing = {};
    try {
        m_review.DeleteTinyDiff(current->text().toStdString(), [this](const std::string& s) { ShowStatus(s); });
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
}

void DiffReviewForm::Export() {
    // The suggested name starts with the listed table: "ABC" gives ABC_Scenario_Export.csv. No
    // path means the dialog was cancelled.
    const auto path = m_env.prompt.SaveFileDialog("Save As", "(*.csv)|*.csv", m_env.context.CasePath,
                                                  m_listing.table + "_Scenario_Export.csv");
    if (!path) return;
    // The hourglass from the writing until the sheet is opened.
    std::optional<BusyPointer> busy(std::in_place);
    try {
        // Writes the listing held in memory, so the file follows the last List Record and its
        // filters.
        app::DiffReview::ExportCsv(m_listing, *path);
    } catch (const std::exception& e) {
        // The pointer comes back after the message has been read.
        m_env.prompt.MessageBox(app::ErrorDescription(e), app::MsgButtons::OK, app::MsgIcon::Critical);
        return;
    }
    // The hook may be unset, and calling an empty std::function throws.
    if (m_env.files.openSheet) m_env.files.openSheet(*path);
}

void DiffReviewForm::LoadFile() {
    if (!m_env.prompt.Question(
            "If you are loading an old version change file not from current project scenario folder, it's recommended "
            "to adding in this change file through scenario management, click any case under current project to enable "
            "automatic update process and then track change details. Otherwise, there might be some format error. "
            "\r\n\r\nDo you want to continue current operation?",
            app::MsgIcon::None))
        return;
    const auto path = m_env.prompt.OpenFileDialog("Open", "(*.mdb)|*.mdb", m_env.context.CasePath);
    // Checked before OpenFile, which empties the form first: after a cancel or a path that is no
    // regular file, the present change file stays on screen.
    if (!path || !IsRegularFile(*path)) return;
    OpenFile(*path);
}

}  // namespace tq::ui
