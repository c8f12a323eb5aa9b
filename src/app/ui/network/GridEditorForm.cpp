#include "app/ui/network/GridEditorForm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <set>

#include "app/core/network/GridEditorData.h"
#include "app/core/network/GridEditors.h"
#include "app/core/shell/PublicText.h"
#include "app/core/network/RecordFilter.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/network/RecordFilterDialog.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/shell/BusyPointer.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::ui {

// The grid's rows as loaded (and sorted) by the editor.
class GridRowsModel : public QAbstractTableModel {
public:
    GridRowsModel(const std::vector<std::string>& headers, QObject* parent)
        : QAbstractTableModel(parent), m_headers(headers) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.cells.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return Q(rows.cells[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())]);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Vertical) return section + 1;
        return Q(m_headers[static_cast<std::size_t>(section)]);
    }
    void Set(app::GridRows r) {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
    // Stable sort of the rows by one column: numbers by value, texts without
    // regard to case, empty cells first.
    void Sort(int column, bool numeric, bool ascending) {
        std::vector<std::size_t> order(rows.cells.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto& cells = rows.cells;
        const auto c = static_cast<std::size_t>(column);
        const auto less = [&](std::size_t a, std::size_t b) {
            const std::string& x = cells[a][c];
            const std::string& y = cells[b][c];
            if (x.empty() || y.empty()) return x.empty() && !y.empty();
            if (numeric) return std::strtod(x.c_str(), nullptr) < std::strtod(y.c_str(), nullptr);
            return ToLowerAscii(x) < ToLowerAscii(y);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return ascending ? less(a, b) : less(b, a); });
        app::GridRows sorted;
        for (std::size_t i : order) {
            sorted.cells.push_back(std::move(rows.cells[i]));
            sorted.keys.push_back(rows.keys[i]);
        }
        Set(std::move(sorted));
    }
    app::GridRows rows;

private:
    std::vector<std::string> m_headers;
};

// Column widths in twips, 0 where the editor sets none: the bus grid's
// eleven columns, the branch grid's CKT through Monitored, and every column
// of the load grid but its last.
static std::vector<int> GridColumnTwips(app::GridKind kind, int columns) {
    std::vector<int> twips(static_cast<std::size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        int& w = twips[static_cast<std::size_t>(c)];
        switch (kind) {
        case app::GridKind::Bus: w = c == 1 || c == 10 ? 1000 : c >= 6 && c <= 9 ? 1400 : 800; break;
        case app::GridKind::Branch: w = c >= 7 && c <= 17 ? 800 : 0; break;
        case app::GridKind::Load: w = c < columns - 1 ? 1000 : 0; break;
        }
    }
    return twips;
}

GridEditorForm::GridEditorForm(NetworkEnv& env, app::GridKind kind)
    : QDialog(env.parent), m_env(env), m_kind(kind) {
    const app::GridEditorSpec& spec = app::GridSpec(kind);
    setWindowTitle(Q(spec.caption));
    setObjectName(kind == app::GridKind::Bus ? "Bus" : kind == app::GridKind::Branch ? "Branch" : "frmLoad");
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel;
    m_caption->setObjectName("lblGridCaption");
    m_caption->setVisible(kind == app::GridKind::Bus);
    layout->addWidget(m_caption);
    m_model = new GridRowsModel(spec.columns, this);
    m_grid = new QTableView;
    m_grid->setObjectName(kind == app::GridKind::Branch ? "bncDataGrid" : "DataGrid1");
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);
    // Column widths in twips; a column without one keeps the grid's default.
    const std::vector<int> twips = GridColumnTwips(kind, static_cast<int>(spec.columns.size()));
    QHeaderView* header = m_grid->horizontalHeader();
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 800 / app::viewer::kTwipsPerPixel));
    for (int c = 0; c < static_cast<int>(twips.size()); ++c)
        if (twips[c] > 0) m_grid->setColumnWidth(c, twips[c] / app::viewer::kTwipsPerPixel);
    if (kind == app::GridKind::Branch) m_grid->setColumnHidden(0, true);
    // Rows at the text's height, so that a screenful shows many of them.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);

    auto* findRow = new QHBoxLayout;
    m_fields = new QComboBox;
    m_fields->setObjectName("cmbFields");
    // The branch grid's BranchID is hidden and offered to no search.
    for (auto c = static_cast<std::size_t>(FirstFieldColumn()); c < spec.columns.size(); ++c) m_fields->addItem(Q(spec.columns[c]));
    m_search = new QLineEdit;
    m_search->setObjectName("txtSearchText");
    auto* find = new QPushButton("Find");
    find->setObjectName("cmdFind");
    findRow->addWidget(m_fields);
    findRow->addWidget(m_search, 1);
    findRow->addWidget(find);
    layout->addLayout(findRow);

    const bool branch = kind == app::GridKind::Branch;
    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* name, const char* text, void (GridEditorForm::*command)()) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, command] { (this->*command)(); });
    };
    add(branch ? "costADD" : "cmdAdd", "&Add", &GridEditorForm::AddCommand);
    if (branch) add("cmdDuplicate", "Duplicate", &GridEditorForm::DuplicateCommand);
    add(branch ? "costDEL" : "cmdDelete", "&Delete", &GridEditorForm::DeleteCommand);
    if (kind == app::GridKind::Bus) add("cmdBusSelection", "Bus Selection", &GridEditorForm::BusSelectionCommand);
    if (kind == app::GridKind::Bus)
        add("cmdBusConnCounting", "Connection Counting", &GridEditorForm::ConnectionCountingCommand);
    add("CmdFilter", "Filter", &GridEditorForm::FilterCommand);
    add("cmdConnView", "Connectivity", &GridEditorForm::ConnectivityCommand);
    buttons->addStretch(1);
    add(branch ? "costUPDATE" : "cmdUpdate", "&Update", &GridEditorForm::UpdateCommand);
    add(branch ? "costCANCEL" : "cmdUndo", "U&ndo", &GridEditorForm::UndoCommand);
    add(branch ? "costCLOSE" : "cmdClose", "&Close", &GridEditorForm::CloseCommand);
    layout->addLayout(buttons);

    connect(find, &QPushButton::clicked, this, [this] { FindCommand(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { FindCommand(); });
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { EditCell(i.row(), i.column()); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { HeaderClicked(c); });

    if (kind == app::GridKind::Bus) {
        // The four lists over the area, zone, owner and load-area cells.
        const char* const names[] = {"Combo_PSSEArea", "Combo_PSSEZone", "Combo_Owner", "Combo_LoadArea"};
        for (int i = 0; i < 4; ++i) {
            m_lookups[i] = new QComboBox(m_grid->viewport());
            m_lookups[i]->setObjectName(names[i]);
            m_lookups[i]->hide();
            Guard("", [&] { m_lookupChoices[i] = app::GridLookupChoices(env.context.CaseConnection, 6 + i); });
            for (const auto& [name, id] : m_lookupChoices[i]) m_lookups[i]->addItem(Q(name));
            connect(m_lookups[i], &QComboBox::activated, this, [this, i](int index) { ChooseLookup(6 + i, index); });
        }
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { PlaceLookup(current); });
        // A scroll of the grid hides the lists (a current cell brought into
        // view shows its list again after the scroll).
        for (QScrollBar* bar : {m_grid->verticalScrollBar(), m_grid->horizontalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, [this] { HideLookups(); });
    }
    m_session = std::make_unique<app::GridEditorSession>(env.context.CaseConnection);
    m_find = std::make_unique<app::GridFind>();
    m_sort = std::make_unique<app::HeaderSort>();
    bool& open = kind == app::GridKind::Bus      ? env.context.BusEditorOpen
                 : kind == app::GridKind::Branch ? env.context.BranchEditorOpen
                                                 : env.context.LoadEditorOpen;
    open = true;
    // A grid that cannot be read is told (the load editor with the error's
    // number); the editor opens with what it read.
    Guard("", [&] { Requery(); }, kind == app::GridKind::Load);
    if (kind == app::GridKind::Bus)
        Guard("", [&] {
            tq::db::Statement st = env.context.CaseConnection.Prepare("SELECT BusID FROM Bus ORDER BY BusID");
            while (st.Step()) m_busNumbers.push_back(st.GetInt64(0));
        });
    // An element picked in the viewer becomes the current row (not a
    // selected one: Delete acts on the selection only).
    const app::ViewerItem& item = env.viewerItem;
    for (int r = 0; r < RowCount(); ++r) {
        const auto& row = Row(r);
        const bool hit = (kind == app::GridKind::Bus && item.kind == "Bus" && row[0] == std::to_string(item.busId)) ||
                         (kind == app::GridKind::Branch && item.kind == "Branch" &&
                          row[1] == std::to_string(item.fromBus) && row[4] == std::to_string(item.toBus) &&
                          std::string(TrimWhitespace(row[7])) == std::string(TrimWhitespace(item.ckt))) ||
                         (kind == app::GridKind::Load && item.kind == "Load" && row[0] == std::to_string(item.busId) &&
                          std::string(TrimWhitespace(row[5])) == std::string(TrimWhitespace(item.loadId)));
        if (hit) {
            MoveToRow(r);
            break;
        }
        // A picked branch the grid does not list leaves the branch editor
        // on no row.
        if (r == RowCount() - 1 && kind == app::GridKind::Branch && item.kind == "Branch")
            m_grid->selectionModel()->clearCurrentIndex();
    }
    // The columns scroll inside a form that fits a 1366 x 768 screen.
    resize(960, 600);
}

GridEditorForm::~GridEditorForm() {
    bool& open = m_kind == app::GridKind::Bus      ? m_env.context.BusEditorOpen
                 : m_kind == app::GridKind::Branch ? m_env.context.BranchEditorOpen
                                                   : m_env.context.LoadEditorOpen;
    open = false;
    // The bus and load editors leave the normal pointer behind them,
    // whatever hourglass was showing.
    if (m_kind != app::GridKind::Branch)
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

int GridEditorForm::RowCount() const { return static_cast<int>(m_model->rows.cells.size()); }
const std::vector<std::string>& GridEditorForm::Row(int row) const {
    return m_model->rows.cells[static_cast<std::size_t>(row)];
}
int GridEditorForm::CurrentRow() const {
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

std::vector<int> GridEditorForm::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void GridEditorForm::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    m_grid->setCurrentIndex(m_model->index(row, 0));
    m_grid->selectionModel()->select(m_model->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(m_model->index(row, 0));
}

void GridEditorForm::FirstRowCurrent() {
    if (RowCount() == 0) return;
    m_grid->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::Clear);
    m_grid->scrollTo(m_model->index(0, 0));
}

void GridEditorForm::MoveToRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    m_grid->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    m_grid->scrollTo(m_model->index(row, 0));
}

bool GridEditorForm::HasChanges() const { return m_session && m_session->HasChanges(); }

QComboBox* GridEditorForm::Lookup(int column) const {
    return column >= 6 && column <= 9 ? m_lookups[static_cast<std::size_t>(column - 6)] : nullptr;
}

void GridEditorForm::PlaceLookup(const QModelIndex& current) {
    QComboBox* list = current.isValid() ? Lookup(current.column()) : nullptr;
    if (!list) return;  // another column leaves the lists as they are
    HideLookups();
    list->setGeometry(m_grid->visualRect(current));
    // The cell's name; none selected for an empty cell.
    list->setCurrentIndex(list->findText(Q(Row(current.row())[static_cast<std::size_t>(current.column())]),
                                         Qt::MatchExactly | Qt::MatchCaseSensitive));
    list->show();
}

void GridEditorForm::HideLookups() {
    for (QComboBox* list : m_lookups)
        if (list) list->hide();
}

void GridEditorForm::ChooseLookup(int column, int index) {
    const int row = CurrentRow();
    const auto& choices = m_lookupChoices[static_cast<std::size_t>(column - 6)];
    if (!Lookup(column) || row < 0 || index < 0 || index >= static_cast<int>(choices.size())) return;
    const std::string& name = choices[static_cast<std::size_t>(index)].first;
    if (name == Row(row)[static_cast<std::size_t>(column)]) return;
    // The name is looked up from the top of the list, as the database
    // compares text: of two entries with one name, the first one's ID is
    // written.
    long long id = choices[static_cast<std::size_t>(index)].second;
    for (const auto& choice : choices)
        if (EqualsNoCase(choice.first, name)) {
            id = choice.second;
            break;
        }
    const long long key = m_model->rows.keys[static_cast<std::size_t>(row)];
    // The bus's place among the rows in view, kept through the requery.
    const int shownAt = row - std::max(m_grid->rowAt(0), 0);
    app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] {
        app::WriteGridLookup(m_env.context.CaseConnection, key, column, id);
        m_session->MarkChanged();
        Requery();
        for (int r = 0; r < RowCount(); ++r) {
            if (m_model->rows.keys[static_cast<std::size_t>(r)] != key) continue;
            m_grid->selectionModel()->setCurrentIndex(m_model->index(r, column), QItemSelectionModel::NoUpdate);
            m_grid->scrollTo(m_model->index(std::max(0, r - shownAt), column), QAbstractItemView::PositionAtTop);
        }
    });
    HideLookups();
}

void GridEditorForm::Requery() {
    m_model->Set(app::LoadGridRows(m_env.context.CaseConnection, m_kind, m_filter));
    // Only the bus grid has a caption: its row count.
    if (m_kind == app::GridKind::Bus) m_caption->setText(QString("Bus Data (%1)").arg(RowCount()));
    // A requeried grid stands on its first row, nothing selected.
    FirstRowCurrent();
}

void GridEditorForm::RefreshInPlace(int row, int column) {
    std::set<long long> selected;
    for (int r : SelectedRows()) selected.insert(m_model->rows.keys[static_cast<std::size_t>(r)]);
    app::GridRows fresh = app::LoadGridRows(m_env.context.CaseConnection, m_kind, m_filter);
    std::map<long long, std::size_t> at;
    for (std::size_t i = 0; i < fresh.keys.size(); ++i) at.emplace(fresh.keys[i], i);
    app::GridRows kept;
    for (long long key : m_model->rows.keys) {
        const auto it = at.find(key);
        if (it == at.end()) continue;
        kept.cells.push_back(std::move(fresh.cells[it->second]));
        kept.keys.push_back(key);
    }
    m_model->Set(std::move(kept));
    QItemSelection selection;
    for (int r = 0; r < RowCount(); ++r)
        if (selected.count(m_model->rows.keys[static_cast<std::size_t>(r)]))
            selection.select(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
    m_grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (row >= 0 && row < RowCount())
        m_grid->selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
}

bool GridEditorForm::Guard(const std::string& what, const std::function<void()>& action, bool numbered) {
    if (numbered) return app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, action);
    return Guarded(m_env.prompt, app::MsgIcon::None, action, what);
}

// Update and Undo show an error as the number and description; the branch
// editor shows the description alone.
app::ErrorWording GridEditorForm::TransactionErrorWording() const {
    return m_kind == app::GridKind::Branch ? app::ErrorWording::Description
                                           : app::ErrorWording::NumberAndDescription;
}

void GridEditorForm::UpdateCommand() {
    HideLookups();
    app::ShowingErrors(m_env.prompt, TransactionErrorWording(), [&] {
        if (m_session->Update()) Requery();
    });
}

void GridEditorForm::UndoCommand() {
    HideLookups();
    app::ShowingErrors(m_env.prompt, TransactionErrorWording(), [&] {
        if (m_session->Undo()) Requery();
    });
}

void GridEditorForm::CloseCommand() {
    if (m_closed) return;
    if (app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberColonDescription,
                           [&] { m_session->Close(m_env.prompt, app::GridSpec(m_kind).closeQuestion); })) {
        m_closed = true;
        QDialog::accept();
    }
}

void GridEditorForm::closeEvent(QCloseEvent* event) {
    CloseCommand();
    if (m_closed) event->accept();
    else event->ignore();
}

void GridEditorForm::reject() { CloseCommand(); }

void GridEditorForm::FindCommand() {
    const int column = m_fields->currentIndex() < 0 ? -1 : m_fields->currentIndex() + FirstFieldColumn();
    const std::string text = S(m_search->text());
    if (text.empty()) return;  // an empty text does nothing, not even move the row
    Guarded(
        m_env.prompt, app::MsgIcon::None,
        [&] {
            const app::GridFind::Result r =
                m_find->Find(m_model->rows.cells, column, app::IsGridTextColumn(m_kind, column), text,
                             std::max(CurrentRow(), 0), app::GridSpec(m_kind).numberMessage);
            if (r.message == "Search text is not found.") {
                m_env.prompt.MessageBox(r.message, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            } else if (!r.message.empty()) {
                m_env.prompt.MessageBox(r.message, app::MsgButtons::OK, app::MsgIcon::Critical);
                return;
            }
            // Find moves the current row; the rows selected for a delete stay.
            MoveToRow(r.row);
        },
        "Search: ");
}

void GridEditorForm::HeaderClicked(int column) {
    const std::string name = app::GridSpec(m_kind).columns[static_cast<std::size_t>(column)];
    m_fields->setCurrentIndex(column - FirstFieldColumn());
    const bool ascending = m_sort->Click(name);
    m_model->Sort(column, !app::IsGridTextColumn(m_kind, column), ascending);
    // The re-sorted rows stand on their first row, as after a requery.
    FirstRowCurrent();
}

void GridEditorForm::EditCell(int row, int column) {
    if (row < 0 || row >= RowCount() || column < 0) return;
    const std::vector<std::string> cells = Row(row);
    const long long key = m_model->rows.keys[static_cast<std::size_t>(row)];
    const std::string locked = app::GridCellLocked(m_kind, column);
    if (!locked.empty()) {
        m_env.prompt.MessageBox(locked, app::MsgButtons::OK,
                                m_kind == app::GridKind::Bus ? app::MsgIcon::Information : app::MsgIcon::Exclamation);
        return;
    }
    // The lookup columns are edited only through their lists over the cell.
    if (app::IsGridLookupColumn(m_kind, column)) return;
    Guard("", [&] {
        {
            std::string caption;
            if (m_kind == app::GridKind::Bus) caption = "Edit data of Bus #" + cells[0];
            else if (m_kind == app::GridKind::Load) caption = "Edit data of Load: " + cells[5] + " on Bus #" + cells[0];
            else caption = "Edit branch data for branch " + cells[1] + "_" + cells[4] + "_" + cells[7];
            app::InputRequest request;
            request.formIndex = m_kind == app::GridKind::Load ? 6 : 1;
            request.caption = caption;
            request.prompt = app::GridCellPrompt(m_kind, column);
            request.maxLength = app::GridCellMaxLength(m_kind, column);
            // Only the branch editor offers the cell's value as the answer.
            if (m_kind == app::GridKind::Branch) request.preselected = cells[static_cast<std::size_t>(column)];
            std::string answer;
            if (!app::RunInput1(m_env.prompt, request, answer) || answer.empty()) return;
            // A refused answer: the bus and load editors show why and stop
            // (the load editor's refusals with the information icon); the
            // branch editor asks again, after a message only for a CKT, which
            // gets its own prompt, and an empty answer then stands for the
            // cell's value, which must pass too.
            for (std::string message; !(message = app::ValidateGridCell(m_kind, column, answer)).empty();) {
                if (m_kind != app::GridKind::Branch) {
                    // The load editor refuses with the information icon; the
                    // bus editor warns for BaseKV and Type, the others plain.
                    const app::MsgIcon icon = m_kind == app::GridKind::Load ? app::MsgIcon::Information
                                              : column == 2 || column == 3  ? app::MsgIcon::Exclamation
                                                                            : app::MsgIcon::None;
                    m_env.prompt.MessageBox(message, app::MsgButtons::OK, icon);
                    // A value that is no number gives the grid the focus back (the load
                    // editor's NILA columns, every column of the bus editor).
                    if ((m_kind == app::GridKind::Bus && message == "Please input a numeric value.") ||
                        (m_kind == app::GridKind::Load && message == "Please input positive numeric value,"))
                        m_grid->setFocus();
                    return;
                }
                if (column == 7) {
                    m_env.prompt.MessageBox(message);
                    request.prompt = "Enter branch identifier CKT:";
                }
                answer.clear();
                app::RunInput1(m_env.prompt, request, answer);
                if (answer.empty()) answer = cells[static_cast<std::size_t>(column)];
            }
            // A value the field's type cannot hold is refused by the load
            // grid itself; the cell keeps its value. What the database
            // refuses is told with its number.
            try {
                app::WriteGridCell(m_env.context.CaseConnection, m_kind, key, column, answer);
            } catch (const app::GridValueRefused&) {
                if (m_kind != app::GridKind::Load) throw;
                m_env.prompt.MessageBox("Please check the type or value of your input!", app::MsgButtons::OK,
                                        app::MsgIcon::Information);
                return;
            }
            m_session->MarkChanged();
        }
        // The answer is written into its row in place: the grid keeps its
        // order, its current cell (the edited record) and its selection.
        RefreshInPlace(row, column);
    }, m_kind != app::GridKind::Branch);
}

void GridEditorForm::DeleteCommand() {
    HideLookups();
    const std::vector<int> rows = SelectedRows();
    // The load editor asks before it looks at the rows or the selection.
    const bool askFirst = m_kind == app::GridKind::Load;
    if (askFirst && m_env.prompt.MessageBox("Delete the selected load?", app::MsgButtons::YesNo,
                                            app::MsgIcon::Exclamation, "Delete a Load") != app::MsgResult::Yes)
        return;
    if (RowCount() == 0 || rows.empty()) return;
    Guard("", [&] {
        const app::GridQuestion q = app::GridDeleteQuestion(m_env.context.CaseConnection, m_kind, m_model->rows, rows);
        if (!askFirst && !q.text.empty() &&
            m_env.prompt.MessageBox(q.text, app::MsgButtons::YesNo, app::MsgIcon::Exclamation, q.title) !=
                app::MsgResult::Yes) {
            // One bus kept at its own question: the grid is requeried and
            // the editor counts as changed all the same.
            if (m_kind == app::GridKind::Bus && rows.size() == 1) {
                m_session->MarkChanged();
                Requery();
            }
            return;
        }
        // Several buses: the hourglass from the answer to the requeried grid.
        std::optional<BusyPointer> busy;
        if (m_kind == app::GridKind::Bus && rows.size() > 1) busy.emplace();
        for (int r : rows) {
            m_session->MarkChanged();
            app::DeleteGridRow(m_env.context.CaseConnection, m_kind, m_model->rows.keys[static_cast<std::size_t>(r)]);
        }
        // The requeried grid stands on its first row, nothing selected.
        Requery();
    }, m_kind == app::GridKind::Load);
}

namespace {

// Cases with this many buses or more are asked for typed bus numbers: the
// list would be too long to offer.
constexpr long long kBusesToList = 50000;

// Asks for a bus of the case until one that exists is given; 0 when cancelled
// (or 0 typed). `buses` is the list offered; empty: the number is typed.
long long AskExistingBus(app::Prompt& prompt, tq::db::Connection& db, const std::string& question,
                         const std::vector<std::string>& buses) {
    for (;;) {
        app::InputRequest request;
        request.formIndex = buses.empty() ? 13 : 12;
        request.caption = "Add a New Branch";
        request.prompt = question;
        request.items = buses;
        std::string answer;
        app::RunInput1(prompt, request, answer);
        const long long bus = std::atoll(answer.c_str());
        if (bus == 0) return 0;
        if (app::BusExists(db, bus)) return bus;
        prompt.MessageBox("The selected bus is not existing. Please select again.");
    }
}

// The two ends of a new branch; false when a question is cancelled. Below
// the listing limit the buses are chosen from a list, the to-bus list leaving
// out the from-bus; from it on, after a notice (its text ends with "!" for a
// duplicate), both numbers are typed, may be equal, and the to-bus is asked
// even when the from-bus was not given.
bool AskBranchEnds(app::Prompt& prompt, tq::db::Connection& db, bool duplicate, long long& from, long long& to) {
    if (db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64() >= kBusesToList) {
        prompt.MessageBox(std::string("Too many buses to list. Please make sure that the FromBusID and ToBusID are valid") +
                              (duplicate ? "!" : "."),
                          app::MsgButtons::OK, app::MsgIcon::Information, "Add a New Branch");
        from = AskExistingBus(prompt, db, "New branch FromBusID:", {});
        to = AskExistingBus(prompt, db, "New branch ToBusID:", {});
        return from != 0 && to != 0;
    }
    std::vector<std::string> buses;
    tq::db::Statement st = db.Prepare("SELECT BusID FROM Bus ORDER BY BusID");
    while (st.Step()) buses.push_back(st.GetText(0));
    from = AskExistingBus(prompt, db, "New branch FromBusID:", buses);
    if (from == 0) return false;
    buses.erase(std::remove(buses.begin(), buses.end(), std::to_string(from)), buses.end());
    to = AskExistingBus(prompt, db, "New branch ToBusID:", buses);
    return to != 0;
}

}  // namespace

void GridEditorForm::AddCommand() {
    HideLookups();
    tq::db::Connection& db = m_env.context.CaseConnection;
    Guard(m_kind == app::GridKind::Branch ? "In add" : "", [&] {
        std::string message;
        if (m_kind == app::GridKind::Bus) {
            app::InputRequest request;
            request.formIndex = 1;
            request.caption = "Add a New Bus";
            request.prompt = "New bus BusID:";
            std::string answer;
            app::RunInput1(m_env.prompt, request, answer);
            message = app::AddGridBus(db, answer, nullptr, &m_busNumbers);
        } else if (m_kind == app::GridKind::Branch) {
            if (db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64() == 0) {
                message = "No Bus is defined in present database.";
            } else {
                long long from = 0, to = 0;
                if (!AskBranchEnds(m_env.prompt, db, false, from, to)) return;
                app::AddGridBranch(db, from, to);
            }
        } else {
            std::vector<std::string> buses, loads;
            app::NewLoadChoices(db, buses, loads);
            std::string bus, load;
            if (!app::RunInput2(m_env.prompt, buses, loads, bus, load) || bus.empty() || load.empty()) return;
            message = app::AddGridLoad(db, std::atoll(bus.c_str()), load);
        }
        if (!message.empty()) {
            m_env.prompt.MessageBox(message, app::MsgButtons::OK,
                                    m_kind == app::GridKind::Load ? app::MsgIcon::Information : app::MsgIcon::Exclamation);
            return;
        }
        m_session->MarkChanged();
        // The requeried grid stands on its first row again, nothing selected.
        Requery();
    }, m_kind == app::GridKind::Bus);
}

void GridEditorForm::DuplicateCommand() {
    if (RowCount() == 0) return;
    const int row = CurrentRow();
    if (row < 0) {
        m_env.prompt.MessageBox("Please select a branch.", app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return;
    }
    tq::db::Connection& db = m_env.context.CaseConnection;
    const long long source = m_model->rows.keys[static_cast<std::size_t>(row)];
    Guard("", [&] {
        for (const std::string& question : app::DuplicateBranchQuestions(db, source))
            if (!m_env.prompt.Question(question, app::MsgIcon::None)) return;
        if (db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64() == 0) {
            m_env.prompt.MessageBox("No Bus is defined in present database.", app::MsgButtons::OK,
                                    app::MsgIcon::Exclamation);
            return;
        }
        long long from = 0, to = 0;
        if (!AskBranchEnds(m_env.prompt, db, true, from, to)) return;
        app::DuplicateGridBranch(db, source, from, to);
        m_session->MarkChanged();
        Requery();
        FirstRowCurrent();
    });
}

void GridEditorForm::ConnectivityCommand() {
    if (m_kind == app::GridKind::Branch && RowCount() == 0) return;
    const app::MsgIcon icon = app::MsgIcon::Exclamation;
    if (m_env.context.ConnViewerOpen) {
        m_env.prompt.MessageBox("Connectivity Viewer window is already open.", app::MsgButtons::OK, icon);
        return;
    }
    const int row = CurrentRow();
    if (row < 0) {
        const char* what = m_kind == app::GridKind::Bus ? "bus" : m_kind == app::GridKind::Branch ? "branch" : "load";
        m_env.prompt.MessageBox(std::string("Please select a ") + what + ".", app::MsgButtons::OK, icon);
        return;
    }
    m_env.viewerBusId = std::atoll(Row(row)[m_kind == app::GridKind::Branch ? 1 : 0].c_str());
    {
        const BusyPointer busy;  // while the viewer loads and is shown
        OpenForm(m_env, "frmConnViewer", "Connectivity Viewer");
    }
    if (m_kind != app::GridKind::Branch) return;
    // Branch statuses may have changed in the viewer, inside this level.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { Requery(); });
    m_session->MarkChanged();
}

void GridEditorForm::ConnectionCountingCommand() {
    std::string path;
    if (!Guarded(m_env.prompt, app::MsgIcon::None,
                 [&] { path = app::WriteBusConnectionCounting(m_env.context.CaseConnection, m_env.context.CasePath); }))
        return;
    app::OpenInExcel(path, m_env.prompt);
}

void GridEditorForm::BusSelectionCommand() {
    if (RowCount() == 0) return;
    m_env.selectedBusIds = {0};
    {
        const BusyPointer busy;  // while the filter loads and is shown
        OpenForm(m_env, "frmFilter", "Bus Selection", {{"setType", "1"}, {"bBusSelection", "1"}});
    }
    // The chosen buses join the rows already selected. Each is looked up in
    // turn: the current row ends on the last one found, or on no row when
    // the last one is not in the grid (as after an empty selection).
    int current = -1;
    for (const std::int32_t id : m_env.selectedBusIds) {
        current = -1;
        for (int r = 0; r < RowCount() && current < 0; ++r)
            if (Row(r)[0] == std::to_string(id)) current = r;
        if (current >= 0)
            m_grid->selectionModel()->select(m_model->index(current, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (current >= 0) MoveToRow(current);
    else m_grid->selectionModel()->clearCurrentIndex();
    m_env.selectedBusIds = {0};
}

void GridEditorForm::FilterCommand() {
    std::function<bool(const tq::db::Recordset&)> filter = m_filter;
    tq::db::Connection& db = m_env.context.CaseConnection;
    const app::GridKind kind = m_kind;
    if (!AskRecordFilter(this, m_env.prompt, static_cast<app::RecordKind>(static_cast<int>(kind) + 1),
                         app::GridSpec(kind).columns,
                         [&db, kind](int column) { return app::RecordFilterValues(db, kind, column); }, filter))
        return;
    m_filter = filter;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { Requery(); });
}

}  // namespace tq::ui
