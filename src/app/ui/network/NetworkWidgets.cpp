/*
 * Shared building blocks for the network forms: error-guarded commands, keyed list rows, a pair of
 * lists with move buttons, and a panel for reserve settings. There are two kinds of list. FillList
 * loads query rows into a view that sorts itself, while ShowRows draws a model's rows and relies
 * on view row i standing for model row i. For the second kind, a command first copies the view's
 * selection into the model, then changes or sorts the model, then redraws the view. ReservePanel
 * moves values between its boxes and a ReserveFields, checking the two main percents on the way
 * out.
 */
#include "app/ui/network/NetworkWidgets.h"

#include <algorithm>

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/network/ReserveRequirements.h"
#include "app/core/network/TwoListModel.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/shell/UpDownArrows.h"
#include "common/NumberText.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::ui {

// The owner is both the button's parent and the context of the connection, so the command is
// dropped when the owner is destroyed and may safely capture it.
QPushButton* AddButton(QBoxLayout* row, QWidget* owner, const char* name, const char* caption,
                       std::function<void()> command) {
    auto* b = new QPushButton(caption, owner);
    b->setObjectName(name);
    row->addWidget(b);
    QObject::connect(b, &QPushButton::clicked, owner, std::move(command));
    return b;
}

bool Guarded(app::Prompt& prompt, const std::function<void()>& command, const std::string& prefix) {
    return Guarded(prompt, app::MsgIcon::Critical, command, prefix);
}

bool Guarded(app::Prompt& prompt, app::MsgIcon icon, const std::function<void()>& command,
             const std::string& prefix) {
    return app::ShowingErrors(prompt, app::ErrorWording::Description, command, icon, prefix);
}

bool OpenForm(NetworkEnv& env, const std::string& form, const std::string& caption,
              std::vector<std::pair<std::string, std::string>> members) {
    // The members are moved out inside the command, so the command can be run only once.
    return Guarded(env.prompt,
                   [&] { env.openers.Open(app::FormRequest{form, caption, std::move(members)}, env.prompt); });
}

QWidget* PercentUpDown(const std::string& name, QLineEdit* box) {
    // The arrows keep a plain pointer to the box, so the box must live as long as they do. Each
    // step starts from the text the box holds at that moment, so typed values are respected. The
    // arrows are made without a parent; the layout they are added to gives them one.
    return MakeUpDownArrows(
        nullptr, name.c_str(), [box](bool up) { box->setText(Q(app::StepPercentText(S(box->text()), up))); },
        true);
}

void ShowRows(QTreeWidget* view, const std::vector<app::ListRow>& rows) {
    view->clear();
    for (const app::ListRow& r : rows) {
        QStringList texts{Q(r.text), Q(r.sub)};
        for (const std::string& m : r.more) texts << Q(m);
        AddListRow(view, texts, r.key);
    }
}

// Rows are paired by position, so this must run before the rows are reordered or the view is
// redrawn. A model row with no item in the view is marked unselected.
void MarkSelectedRows(const QTreeWidget* view, std::vector<app::ListRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QTreeWidgetItem* item = view->topLevelItem(static_cast<int>(i));
        rows[i].selected = item && item->isSelected();
    }
}

// The connection holds references to rows and state, so both must outlive the view. The vector's
// contents may change freely between clicks.
void SortOnHeaderClick(QTreeWidget* view, std::vector<app::ListRow>& rows, HeaderSortState& state,
                       std::function<void()> show) {
    // The view keeps the model's order (moves go by row position), so the
    // model's rows are sorted and drawn again.
    view->header()->setSectionsClickable(true);
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view,
                     [view, &rows, &state, show = std::move(show)](int column) {
                         MarkSelectedRows(view, rows);  // the selection travels with its rows
                         state.column = column;
                         // sortedAscending is the direction in force, which later redraws reuse;
                         // ascending is the direction for the next click. With alternate set and
                         // ascending true, one click sorts upwards and the next downwards, even if
                         // it is on another column.
                         state.sortedAscending = state.ascending;
                         if (state.alternate) state.ascending = !state.ascending;
                         KeepSorted(rows, state);
                         show();
                     });
}

void KeepSorted(std::vector<app::ListRow>& rows, const HeaderSortState& state) {
    const int column = state.column;
    // Column 0 is the text, column 1 the sub text, and later columns come from more, so column 3
    // reads more[1]. A row too short for the column compares as empty text.
    const auto cell = [column](const app::ListRow& r) {
        if (column <= 0) return Q(r.text);
        if (column == 1) return Q(r.sub);
        const std::size_t i = static_cast<std::size_t>(column - 2);
        return i < r.more.size() ? Q(r.more[i]) : QString();
    };
    const bool ascending = state.sortedAscending;
    std::stable_sort(rows.begin(), rows.end(), [&](const app::ListRow& a, const app::ListRow& b) {
        // Descending swaps the operands instead of negating the result, because a negated "less"
        // would call equal rows less than each other, which std::stable_sort does not allow. Equal
        // rows keep their earlier order in both directions.
        return ascending ? SortLess(cell(a), cell(b)) : SortLess(cell(b), cell(a));
    });
}

QTreeWidget* MakeList(const QStringList& headers, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QTreeWidgetItem* AddListRow(QTreeWidget* list, const QStringList& texts, long long key) {
    // Rows compare as the list views compare them: as text without regard to case.
    QTreeWidgetItem* item = AddSortRow(list, texts);
    item->setData(0, Qt::UserRole, key);
    return item;
}

// Gives 0 for no item, so a row whose real key is 0 cannot be told apart from no row.
long long RowKey(const QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toLongLong() : 0; }

// The query's first column must be the integer key, which is stored but not displayed; the
// remaining columns fill the view from its column 0. A query returning id, name and rating
// therefore shows name and rating. Each parameter is a pair of bind index and value.
void FillList(QTreeWidget* list, tq::db::Connection& db, const std::string& sql,
              const std::vector<std::pair<int, long long>>& params) {
    list->clear();
    const bool sorting = list->isSortingEnabled();
    // With sorting on, rows would be put in order one by one as they arrive. Restoring the setting
    // at the end sorts the full list once by the view's current sort column.
    list->setSortingEnabled(false);
    tq::db::Statement st = db.Prepare(sql);
    for (const auto& [i, v] : params) st.Bind(i, v);
    while (st.Step()) {
        QStringList texts;
        for (int c = 1; c < st.ColumnCount(); ++c) {
            const tq::db::Value v = st.GetValue(c);
            texts << (v.Type() == tq::db::ValueType::Real ? Q(app::FormatSingle(v.Real())) : Q(v.AsText()));
        }
        AddListRow(list, texts, st.GetInt64(0));
    }
    list->setSortingEnabled(sorting);
}

// The lists allow several selected rows; this takes the first one Qt returns, and 0 when there is
// none.
long long SelectedKey(const QTreeWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? 0 : RowKey(items.front());
}

QString SelectedText(const QTreeWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text(0);
}

TwoListWidget::TwoListWidget(app::TwoListModel& model, const QStringList& headers, const QString& leftCaption,
                             const QString& rightCaption, QWidget* parent)
    : QWidget(parent), m_model(model), m_leftCaption(leftCaption), m_rightCaption(rightCaption) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // MakeList returns views that sort themselves. That has to be switched off again for both, or
    // view positions would no longer match model positions and the wrong rows would be marked and
    // moved.
    m_left = MakeList(headers, this);
    m_left->setObjectName("ListView1");
    m_right = MakeList(headers, this);
    m_right->setObjectName("ListView2");
    // Rows stay in the model's order; a header click sorts the model.
    m_left->setSortingEnabled(false);
    m_right->setSortingEnabled(false);
    SortOnHeaderClick(m_left, m_model.left, m_leftSort, [this] { Show(); });
    SortOnHeaderClick(m_right, m_model.right, m_rightSort, [this] { Show(); });
    m_leftLabel = new QLabel(this);
    m_rightLabel = new QLabel(this);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    const auto add = [&](const char* caption, std::function<void()> move) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(caption);
        buttons->addWidget(b);
        m_moves.emplace_back(b, std::move(move));
        const std::size_t i = m_moves.size() - 1;
        // The click looks its move up by index when it runs, so it still works after m_moves has
        // grown and it picks up a replacement given to SetMove. The selection has to be marked
        // first, since the moves act on the model and not on the view.
        connect(b, &QPushButton::clicked, this, [this, i] {
            MarkSelection();
            m_moves[i].second();
            Show();
        });
    };
    add(">", [this] { m_model.MoveFirstSelectedRight(); });
    add(">>", [this] { m_model.MoveAllRight(); });
    add("<", [this] { m_model.MoveFirstSelectedLeft(); });
    add("<<", [this] { m_model.MoveAllLeft(); });
    buttons->addStretch(1);
    grid->addWidget(m_leftLabel, 0, 0);
    grid->addWidget(m_rightLabel, 0, 2);
    grid->addWidget(m_left, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_right, 1, 2);
    // Double clicks go through the button, so they run the same steps, including a replaced move,
    // and do nothing while the button is disabled.
    connect(m_left, &QTreeWidget::itemDoubleClicked, this, [this] { Button(">")->click(); });
    connect(m_right, &QTreeWidget::itemDoubleClicked, this, [this] { Button("<")->click(); });
    Show();
}

QPushButton* TwoListWidget::Button(const char* caption) const {
    for (const auto& [b, move] : m_moves)
        if (b->text() == caption) return b;
    return nullptr;
}

// Replaces what a button does, while the marking before it and the redraw after it stay in place.
// An unknown caption changes nothing. Captions must stay unique, as the function is moved into the
// first match.
void TwoListWidget::SetMove(const char* caption, std::function<void()> move) {
    for (auto& [b, m] : m_moves)
        if (b->text() == caption) m = std::move(move);
}

void TwoListWidget::MarkSelection() {
    MarkSelectedRows(m_left, m_model.left);
    MarkSelectedRows(m_right, m_model.right);
}

void TwoListWidget::SetHeaderSortAlternates(bool alternates) {
    m_leftSort.alternate = alternates;
    m_rightSort.alternate = alternates;
}

// Sorting again on each redraw puts rows that were just moved into their place under the list's
// chosen order. The callback runs last, so it sees the finished lists and may replace the captions
// set here.
void TwoListWidget::Show() {
    KeepSorted(m_model.left, m_leftSort);
    KeepSorted(m_model.right, m_rightSort);
    ShowRows(m_left, m_model.left);
    ShowRows(m_right, m_model.right);
    m_leftLabel->setText(m_leftCaption);
    m_rightLabel->setText(m_rightCaption);
    if (m_afterShow) m_afterShow();
}

ReservePanel::ReservePanel(bool withSpin, QWidget* parent) : QGroupBox(parent) {
    auto* form = new QFormLayout(this);
    m_enforce = new QCheckBox("Enforce Reserve");
    m_enforce->setObjectName("chkEnforceReserve");
    const auto box = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        return e;
    };
    m_base = box("txtBaseLoadPercent");
    m_reserve = box("txtReservePercent");
    m_mw = box("txtMWReserve");
    m_spin = box("txtSpinPercent");
    m_mwButton = new QPushButton("MW");
    m_mwButton->setObjectName("cmdAutoMW");
    const auto row = [](QWidget* field, QWidget* beside) {
        auto* r = new QHBoxLayout;
        r->addWidget(field, 1);
        r->addWidget(beside);
        return r;
    };
    form->addRow(m_enforce);
    form->addRow("Base Load %:", row(m_base, PercentUpDown("UpDownBaseLoad", m_base)));
    form->addRow("Reserve %:", row(m_reserve, PercentUpDown("UpDownReserve", m_reserve)));
    form->addRow("MW Reserve:", row(m_mw, m_mwButton));
    form->addRow("Spin %:", m_spin);
    // This comes after addRow, which gives the box its parent; a box without one would open as a
    // window of its own when made visible. The label is a separate widget and must be hidden as
    // well. A hidden spin box is still filled by Set and read by Get, so its value is carried
    // through.
    m_spin->setVisible(withSpin);
    form->labelForField(m_spin)->setVisible(withSpin);
}

void ReservePanel::Set(const app::ReserveFields& f) {
    m_enforce->setChecked(f.enforceReserve);
    m_base->setText(Q(app::FormatSingle(f.baseLoadPercent)));
    m_reserve->setText(Q(app::FormatSingle(f.reservePercent)));
    m_mw->setText(Q(app::FormatSingle(f.mwReserve)));
    m_spin->setText(Q(app::FormatSingle(f.spinPercent)));
}

// On failure f is left untouched and message holds the reason; on success message is empty.
bool ReservePanel::Get(app::ReserveFields& f, std::string& message) const {
    message = app::CheckReservePercents(S(m_base->text().trimmed()), S(m_reserve->text().trimmed()));
    if (!message.empty()) return false;
    f.enforceReserve = m_enforce->isChecked();
    f.baseLoadPercent = m_base->text().trimmed().toDouble();
    f.reservePercent = m_reserve->text().trimmed().toDouble();
    f.mwReserve = LeadingNumber(S(m_mw->text()));
    // Text that does not convert as a whole, such as "5x" or an empty box, reads as 0.
    f.spinPercent = m_spin->text().trimmed().toDouble();
    return true;
}

}  // namespace tq::ui
