/*
 * Supplies the widgets and helpers from which the element result forms are put together: the two
 * element lists, the variable and layout options, the year, trial and date boxes, the
 * selection-file buttons, the ID filters and the progress bars. A user's action first changes the
 * element model or the plot options, then the widgets are drawn again from them, and last a
 * callback tells the form. The model and the options belong to the caller and must outlive the
 * panels. Constructors fill the panels before the form can set the public callbacks, so these are
 * tested before they are called.
 */
#include "app/ui/results/ElementWidgets.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/results/SelectionFile.h"
#include "app/core/shell/ShellErrors.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "app/prompt/Prompt.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Makes the available or the selected list from the same model columns. The selected list has one
// more column, "Plot", at the end; Fill() relies on that place when it appends the mark and when
// it leaves it out of a comparison.
QTreeWidget* MakeList(const app::ElementListModel& model, bool selected, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    QStringList headers;
    for (const auto& c : model.Columns()) headers << Q(c.caption);
    if (selected) headers << "Plot";
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(true);
    // Widths in twips (15 to a pixel); width 0 hides the column. The nomogram
    // name is wider in the selected list; the contingency list's "Plot" is
    // narrower.
    const auto& cols = model.Columns();
    const app::ElementKind kind = model.Kind();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        int twips = cols[i].width;
        if (selected && kind == app::ElementKind::Nomogram && cols[i].caption == "Name") twips = 1800;
        // A hidden column still holds its cells, so Fill() compares them too and can tell apart
        // rows that look alike on the screen.
        if (twips == 0) list->setColumnHidden(static_cast<int>(i), true);
        else list->setColumnWidth(static_cast<int>(i), twips / 15);
    }
    // The extra column has the index cols.size(). 600 twips give 40 pixels and 500 give 33, as the
    // integer division drops the rest.
    if (selected)
        list->setColumnWidth(static_cast<int>(cols.size()), (kind == app::ElementKind::Contingency ? 500 : 600) / 15);
    // Otherwise the header would stretch the last column over the free space and override the
    // width set above.
    list->header()->setStretchLastSection(false);
    return list;
}

// Shows rows in a list. With keepHighlighted, the rows highlighted before
// (known by their cells, "Plot" aside) are highlighted again: a list keeps its
// highlighted rows while rows are sorted, added, moved away or re-marked; rows
// that arrive from the other list come unhighlighted.
void Fill(QTreeWidget* list, const std::vector<app::ElementRow>& rows, bool selected, bool keepHighlighted) {
    // Has to be collected before clear(), which deletes the items and their highlighting with
    // them.
    std::vector<QStringList> highlighted;
    if (keepHighlighted)
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            if (!item->isSelected()) continue;
            QStringList cells;
            // Drops the "Plot" cell of the selected list, so that a row whose mark has just been
            // toggled still counts as the same row.
            const int n = item->columnCount() - (selected ? 1 : 0);
            for (int c = 0; c < n; ++c) cells << item->text(c);
            highlighted.push_back(cells);
        }
    list->clear();
    for (const app::ElementRow& r : rows) {
        QStringList cells;
        for (const std::string& c : r.cells) cells << Q(c);
        // Looked up before the mark is appended, because the remembered cells do not contain it
        // either.
        const auto kept = std::find(highlighted.begin(), highlighted.end(), cells);
        if (selected) cells << Q(r.plot);
        auto* item = new QTreeWidgetItem(cells);
        // The highlighting belongs to the list, so the item must be in it before setSelected() can
        // take effect.
        list->addTopLevelItem(item);
        if (kept != highlighted.end()) {
            item->setSelected(true);
            // Each remembered row is used up once. If two rows have equal cells and one was
            // highlighted, one is highlighted afterwards and not both; it is the first of them.
            highlighted.erase(kept);
        }
    }
}

// The default takes the kinds not named here, shifters and DC lines among them.
std::string LimitCaption(app::ElementKind kind) {
    switch (kind) {
        case app::ElementKind::Bus: return "LMP breakdown";
        case app::ElementKind::Line:
        case app::ElementKind::Contingency: return "Show Line Flow Limit";
        case app::ElementKind::Interface: return "Show Interface Flow Limit";
        case app::ElementKind::Nomogram: return "Show Nomogram Limit";
        case app::ElementKind::Generator: return "Decouple LMP";
        default: return "Show Limits";
    }
}

}  // namespace

// The layout is returned without a parent; the caller has to add it to another layout, which then
// owns it.
QVBoxLayout* Labelled(const char* caption, QWidget* widget, QWidget* parent) {
    auto* l = new QVBoxLayout;
    l->addWidget(new QLabel(caption, parent));
    l->addWidget(widget);
    return l;
}

// Starts hidden; the function made by ProgressOf() shows the bar at its first report.
QProgressBar* MakeProgressBar(const char* name, QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(name);
    b->setTextVisible(false);
    b->hide();
    return b;
}

// Returns a function that reports progress on the bar. It keeps the plain pointer, so the bar must
// exist for as long as the function may be called.
std::function<void(std::int64_t, std::int64_t)> ProgressOf(QProgressBar* bar) {
    // The counts have 64 bits but the bar takes int: 3,000,000,000 is shown as 2,147,483,647 and a
    // negative count as 0, instead of wrapping round.
    const auto number = [](std::int64_t n) {
        return static_cast<int>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max()));
    };
    return [bar, number](std::int64_t done, std::int64_t total) {
        // The maximum goes first, because QProgressBar ignores a value outside its range: 500
        // would be lost while the maximum is still 100.
        bar->setMaximum(number(total));
        bar->setValue(number(done));
        bar->show();
        // The work runs in the same thread as the window, so the bar is repainted only if events
        // are handled here. User input is held back, so that no button can start a second action
        // in the middle of the first.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// Clears what an earlier run left in the bar without showing it. A null bar is accepted here and
// in the destructor.
BarInUse::BarInUse(QProgressBar* bar) : m_bar(bar) {
    if (m_bar) m_bar->reset();
}

// Runs on every way out of the scope, an early return or an exception included.
BarInUse::~BarInUse() {
    if (m_bar) m_bar->hide();
}

void ChartsAfterReading::Show(const app::PlotRequest& request) {
    // Hidden before the chart comes up. With several charts the later calls find the bar hidden
    // already, which does no harm.
    m_bar->hide();
    m_charts.Show(request);
}

// The query must give the ID in column 0 and the name in column 1. All rows are read before the
// list is touched, so a failing or empty query does not leave it half filled.
void FillIdFilter(QListWidget* list, db::Connection& db, const char* sql) {
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    std::vector<std::pair<QString, qlonglong>> rows;
    db::Statement st = db.Prepare(sql);
    while (st.Step()) rows.emplace_back(Q(st.GetText(1)), static_cast<qlonglong>(st.GetInt64(0)));
    // A query without rows leaves the list as it is.
    if (rows.empty()) return;
    list->clear();
    // Entry 0 is "All" and carries no ID. IdFilterOf() depends on this place and starts reading
    // IDs at entry 1.
    list->addItem("All");
    for (const auto& [name, id] : rows) {
        auto* item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, id);
    }
    // After a filling the filter therefore reads as all, with no IDs.
    list->item(0)->setSelected(true);
}

// With "All", A (ID 3) and B (ID 7) in the list and B alone highlighted, the result is all = false
// and ids = {7}. The list allows several highlights, so all can be true while ids is not empty;
// with nothing highlighted all is false and ids is empty.
app::IdFilter IdFilterOf(const QListWidget* list) {
    app::IdFilter f;
    // An empty list counts as "All". The count is tested first because item(0) is null in an empty
    // list.
    f.all = list->count() == 0 || list->item(0)->isSelected();
    for (int i = 1; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            f.ids.push_back(static_cast<long>(list->item(i)->data(Qt::UserRole).toLongLong()));
    return f;
}

// Each button changes m_model first and then calls Changed(), which draws the lists from the
// model. The list widgets are not edited directly, so that they cannot drift from the model.
ElementListsPanel::ElementListsPanel(app::ElementListModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_availableLabel = new QLabel(this);
    m_selectedLabel = new QLabel(this);
    m_available = MakeList(model, false, this);
    m_selected = MakeList(model, true, this);
    m_available->setObjectName("ListView1");
    m_selected->setObjectName("ListView2");
    auto* buttons = new QVBoxLayout;
    m_add = new QPushButton(">", this);
    m_addAll = new QPushButton(">>", this);
    m_remove = new QPushButton("<", this);
    m_removeAll = new QPushButton("<<", this);
    m_availableLabel->setObjectName("Label2");
    m_selectedLabel->setObjectName("Label3");
    m_add->setObjectName("cmdAdd");
    m_addAll->setObjectName("cmdAddAll");
    m_remove->setObjectName("cmdDel");
    m_removeAll->setObjectName("cmdDelAll");
    buttons->addStretch();
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_removeAll}) {
        b->setFixedWidth(40);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addWidget(m_availableLabel, 0, 0);
    grid->addWidget(m_selectedLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_selected, 1, 2);
    QObject::connect(m_add, &QPushButton::clicked, this, [this] { AddHighlighted(); });
    QObject::connect(m_available, &QTreeWidget::itemDoubleClicked, this, [this] { AddHighlighted(); });
    QObject::connect(m_addAll, &QPushButton::clicked, this, [this] {
        // false tells the form that rows were moved; true is kept for a toggled "Plot" mark. The
        // form passes the flag on to its limit-box rule.
        m_model.AddAll();
        Changed(false);
    });
    QObject::connect(m_remove, &QPushButton::clicked, this, [this] {
        m_model.Remove(SelectedRows(m_selected));
        Changed(false);
    });
    QObject::connect(m_removeAll, &QPushButton::clicked, this, [this] {
        m_model.RemoveAll();
        Changed(false);
    });
    QObject::connect(m_selected, &QTreeWidget::itemDoubleClicked, this, [this] { ToggleFirstHighlighted(); });
    // A double click below the rows acts on the list as one on a row does.
    m_available->viewport()->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport and not at the list itself, so the
    // filter is installed there and eventFilter() compares with the viewport.
    m_selected->viewport()->installEventFilter(this);
    // A header click sorts the list by that column (by its text); the
    // header shows the column and direction.
    for (const bool selected : {false, true}) {
        QTreeWidget* list = selected ? m_selected : m_available;
        QObject::connect(list->header(), &QHeaderView::sectionClicked, this, [this, list, selected](int column) {
            // The model does the sorting and decides the direction, so SortDescending() is asked
            // only afterwards. Refill(true) then shows the new order and keeps the highlighted
            // rows.
            m_model.SortBy(selected, column);
            Refill(true);
            // Sets the arrow only. Sorting by Qt itself is not switched on, because the order of
            // the rows must stay that of the model for SelectedRows() to hold.
            list->header()->setSortIndicatorShown(true);
            list->header()->setSortIndicator(column,
                                             m_model.SortDescending(selected) ? Qt::DescendingOrder : Qt::AscendingOrder);
            // The contingency form applies its limit-box rule after sorting
            // its selected list.
            if (selected && m_model.Kind() == app::ElementKind::Contingency && listsChanged) listsChanged(false);
        });
    }
    Refill();
}

// Shared by the ">" button and both kinds of double click. With nothing highlighted the model is
// given an empty list of rows.
void ElementListsPanel::AddHighlighted() {
    m_model.Add(SelectedRows(m_available));
    Changed(false);
}

// Acts on the topmost highlighted row alone: with rows 2 and 5 highlighted, 2 is toggled. With
// none highlighted the model gets nullopt and decides what that means.
void ElementListsPanel::ToggleFirstHighlighted() {
    const auto rows = SelectedRows(m_selected);
    m_model.TogglePlot(rows.empty() ? std::nullopt : std::optional<int>(rows.front()));
    Changed(true);
}

bool ElementListsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QTreeWidget* list : {m_available, m_selected}) {
            if (watched != list->viewport()) continue;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A row's double click comes as itemDoubleClicked.
            if (list->itemAt(mouse->position().toPoint()) != nullptr) break;
            if (list == m_available) AddHighlighted();
            else ToggleFirstHighlighted();
            break;
        }
    }
    // The event is passed on after the action too, so the list still handles the double click in
    // its own way.
    return QWidget::eventFilter(watched, event);
}

// The numbers are positions in the model's own rows. That holds because Fill() adds one item per
// row in the model's order, so the lists must be refilled after each change to the model.
std::vector<int> ElementListsPanel::SelectedRows(QTreeWidget* list) const {
    std::vector<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

void ElementListsPanel::Refill(bool keepHighlighted) {
    Fill(m_available, m_model.Available(), false, keepHighlighted);
    Fill(m_selected, m_model.Selected(), true, keepHighlighted);
    m_availableLabel->setText(Q(m_model.AvailableLabel()));
    m_selectedLabel->setText(Q(m_model.SelectedLabel()));
}

// Draws first and calls the form afterwards, so that the callback finds the lists and the model in
// agreement.
void ElementListsPanel::Changed(bool toggled) {
    Refill(true);
    if (listsChanged) listsChanged(toggled);
}

VariableOptionsPanel::VariableOptionsPanel(app::PlotOptions& options, app::Prompt& prompt,
                                           std::function<int()> selectedCount, QWidget* parent)
    : QWidget(parent), m_options(options), m_prompt(prompt), m_selectedCount(std::move(selectedCount)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* variables = new QGroupBox("Variable Selection", this);
    // Long lists (units, aggregates) in two columns.
    auto* v = new QGridLayout(variables);
    v->setVerticalSpacing(1);
    // Up to 10 variables stand in one column. With 11, (11 + 1) / 2 gives 6 to a column, so box 7
    // goes to row 7 % 6 = 1 and column 7 / 6 = 1.
    const int perColumn = options.Variables() > 10 ? (options.Variables() + 1) / 2 : options.Variables();
    for (int i = 0; i < options.Variables(); ++i) {
        auto* box = new QCheckBox(Q(options.Captions()[static_cast<std::size_t>(i)]), variables);
        box->setObjectName(QString("chkOpt%1").arg(i));
        QObject::connect(box, &QCheckBox::clicked, this, [this, i](bool checked) {
            // The box has already changed when this runs. PressBox() decides what m_options really
            // holds, and Sync() sets the boxes to that, so a press that is not accepted is undone
            // on the screen.
            m_options.PressBox(i, checked, m_selectedCount ? m_selectedCount() : 0, m_prompt);
            Sync();
            if (optionsChanged) optionsChanged();
        });
        m_boxes.push_back(box);
        v->addWidget(box, i % std::max(perColumn, 1), i / std::max(perColumn, 1));
    }
    layout->addWidget(variables);
    auto* aggregation = new QGroupBox("Aggregation Option", this);
    auto* a = new QHBoxLayout(aggregation);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(Q(app::AggregationCaptions()[static_cast<std::size_t>(i)]), aggregation);
        r->setObjectName(QString("CurveOpt%1").arg(i));
        // The position of the button is the stored value. These handlers listen to clicked(),
        // which setChecked() does not emit, so Sync() can set the buttons without writing back to
        // the options.
        QObject::connect(r, &QRadioButton::clicked, this, [this, i] { m_options.aggregation = i; });
        m_aggregation.push_back(r);
        a->addWidget(r);
    }
    layout->addWidget(aggregation);
    auto* plot = new QGroupBox("Plot Option", this);
    auto* p = new QHBoxLayout(plot);
    m_chronological = new QRadioButton("Chronological", plot);
    m_duration = new QRadioButton("Duration", plot);
    m_chronological->setObjectName("PlotOpt0");
    m_duration->setObjectName("PlotOpt1");
    p->addWidget(m_chronological);
    p->addWidget(m_duration);
    QObject::connect(m_chronological, &QRadioButton::clicked, this, [this] { m_options.duration = false; });
    QObject::connect(m_duration, &QRadioButton::clicked, this, [this] { m_options.duration = true; });
    layout->addWidget(plot);
    const app::ElementKind kind = options.Kind();
    // For other kinds both layout buttons stay null. They are made together, so Sync() tests only
    // the first.
    if (kind == app::ElementKind::Bus || kind == app::ElementKind::Line || kind == app::ElementKind::Generator) {
        // The two layout choices share a frame without a caption of its own.
        auto* fmt = new QGroupBox(this);
        auto* f = new QHBoxLayout(fmt);
        const bool bus = kind == app::ElementKind::Bus;
        m_layoutElements = new QRadioButton(bus                                  ? "Buses as columns"
                                            : kind == app::ElementKind::Generator ? "Generators as columns"
                                                                                  : "Lines as columns",
                                            fmt);
        m_layoutHours = new QRadioButton(bus ? "Hours as coloumns" : "Hours as columns", fmt);
        m_layoutElements->setObjectName("optHourlyFmt0");
        m_layoutHours->setObjectName("optHourlyFmt1");
        f->addWidget(m_layoutElements);
        f->addWidget(m_layoutHours);
        QObject::connect(m_layoutElements, &QRadioButton::clicked, this, [this] { m_options.hourlyLayout = 0; });
        QObject::connect(m_layoutHours, &QRadioButton::clicked, this, [this] { m_options.hourlyLayout = 1; });
        layout->addWidget(fmt);
    }
    m_limit = new QCheckBox(Q(LimitCaption(kind)), this);
    m_limit->setObjectName(kind == app::ElementKind::Bus || kind == app::ElementKind::Generator ? "chkLMP"
                                                                                                : "ChkShowLimit");
    QObject::connect(m_limit, &QCheckBox::clicked, this, [this](bool on) { m_options.limit.checked = on; });
    // A hidden limit box keeps its row, so that nothing below it moves.
    QSizePolicy keepRow = m_limit->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    m_limit->setSizePolicy(keepRow);
    layout->addWidget(m_limit);
    layout->addStretch();
    // Gives the new widgets their first state; until here the buttons carry no marks from the
    // options.
    Sync();
}

// Copies one way, from m_options to the widgets. Whoever changes the options from outside this
// panel has to call it, or the screen keeps the old state.
void VariableOptionsPanel::Sync() {
    for (int i = 0; i < m_options.Variables(); ++i) {
        m_boxes[static_cast<std::size_t>(i)]->setChecked(m_options.checked[static_cast<std::size_t>(i)]);
        m_boxes[static_cast<std::size_t>(i)]->setEnabled(m_options.enabled[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < 3; ++i) {
        // In an exclusive group setChecked(false) does nothing to the marked button; marking
        // another one clears it. Going from 0 to 2, the call for 0 is ignored and the call for 2
        // moves the mark.
        m_aggregation[static_cast<std::size_t>(i)]->setChecked(m_options.aggregation == i);
        m_aggregation[static_cast<std::size_t>(i)]->setEnabled(m_options.aggregationEnabled[i]);
    }
    m_chronological->setChecked(!m_options.duration);
    m_duration->setChecked(m_options.duration);
    m_duration->setEnabled(m_options.durationEnabled);
    if (m_layoutElements) {
        m_layoutElements->setChecked(m_options.hourlyLayout == 0);
        m_layoutHours->setChecked(m_options.hourlyLayout == 1);
        m_layoutElements->setEnabled(m_options.hourlyLayoutEnabled);
        m_layoutHours->setEnabled(m_options.hourlyLayoutEnabled);
    }
    m_limit->setVisible(m_options.limit.visible);
    m_limit->setEnabled(m_options.limit.enabled);
    m_limit->setChecked(m_options.limit.checked);
}

StudyBoxesPanel::StudyBoxesPanel(const app::StudySettings& settings, app::PlotOptions& options, app::Prompt& prompt,
                                 QWidget* parent)
    : QWidget(parent), m_settings(settings), m_options(options), m_prompt(prompt) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_year = new QComboBox(this);
    m_year->setObjectName("cmbYear");
    m_trial = new QComboBox(this);
    m_trial->setObjectName("cmbMonteCarlo");
    m_start = new DateField(this);
    m_end = new DateField(this);
    m_start->setObjectName("DateStart");
    m_end->setObjectName("DateEnd");
    // Labels only where the form has them: the unit form names all four
    // boxes, the bus form its trial list and its pickers after the chart's
    // period, the other element forms their trial list only.
    const app::ElementKind kind = settings.kind;
    const bool unit = kind == app::ElementKind::Generator;
    const bool plotPeriod = kind == app::ElementKind::Bus || unit;
    // Without a caption the cell stays empty, so the boxes keep columns 1 and 3 in every form.
    const auto label = [&](const char* caption, int row, int column) {
        if (caption != nullptr) grid->addWidget(new QLabel(caption, this), row, column);
    };
    label(unit ? "Year:" : nullptr, 0, 0);
    grid->addWidget(m_year, 0, 1);
    label(kind == app::ElementKind::Bus         ? "M. C.: "
          : kind == app::ElementKind::Aggregate ? nullptr
                                                : "Monte Carlo:",
          0, 2);
    grid->addWidget(m_trial, 0, 3);
    label(plotPeriod ? "Plot start date:" : nullptr, 1, 0);
    grid->addWidget(m_start, 1, 1);
    label(plotPeriod ? "Plot end date:" : nullptr, 1, 2);
    grid->addWidget(m_end, 1, 3);
    for (const std::string& t : settings.TrialChoices()) m_trial->addItem(Q(t));
    m_trial->setEnabled(settings.TrialBoxEnabled());
    QObject::connect(m_trial, &QComboBox::activated, this, [this](int) {
        m_options.ChooseTrial(m_trial->currentText().toStdString(), m_prompt);
        // ChooseTrial() has the last word on m_options.trial, so the box is compared with it. If
        // the trial is not among the entries, findText() gives -1 and the box stays as it is.
        const int i = m_trial->findText(Q(m_options.trial));
        if (i >= 0 && i != m_trial->currentIndex()) {
            // Refused: back to the first trial, with the focus on the list.
            m_trial->setCurrentIndex(i);
            m_trial->setFocus(Qt::OtherFocusReason);
        }
        // Called after a refusal too, as the options are to be shown again in either case.
        if (trialChanged) trialChanged();
    });
    for (int y : settings.Years()) m_year->addItem(QString::number(y));
    // activated() also comes when the same year is chosen again, which puts the pickers back to
    // that year's dates. yearChanged is called only if the year could be read.
    QObject::connect(m_year, &QComboBox::activated, this, [this](int index) {
        if (SelectYear(index) && yearChanged) yearChanged();
    });
    // Without years the box stays empty and the pickers are not set here.
    if (m_year->count() > 0) SelectYear(0);
}

// Taken from the text of the box; with an empty box toInt() gives 0.
int StudyBoxesPanel::Year() const { return m_year->currentText().toInt(); }

bool StudyBoxesPanel::SelectYear(int index) {
    // Comes first because Year() below reads the box. If the year then fails, the box already
    // shows it while the pickers keep their earlier dates.
    m_year->setCurrentIndex(index);
    app::YearSelection y;
    std::string error;
    if (!app::SelectYear(m_settings, Year(), y, error)) {
        // The aggregate form words the failure after its own prefix.
        m_prompt.MessageBox(m_settings.aggregate ? "Error Occured. Err = " + error : error);
        return false;
    }
    const QDate first(y.file.startYear, y.file.startMonth, y.file.startDay);
    const QDate last(y.file.endYear, y.file.endMonth, y.file.endDay);
    for (DateField* d : {m_start, m_end}) {
        // The limits span the whole study: for 2020 to 2025 they are 1 January 2020 and 31
        // December 2025. The date and the range set below are those of the chosen year's file
        // alone.
        d->setMaximumDate(QDate(m_settings.endYear, 12, 31));
        d->setMinimumDate(QDate(m_settings.startYear, 1, 1));
        d->setDate(d == m_start ? first : last);
        d->setDateRange(first, last);
    }
    return true;
}

// The handlers hold model and prompt by reference, so both must outlive this widget; the case
// folder is copied, so the caller's string need not.
SelectionButtons::SelectionButtons(app::ElementListModel& model, const std::string& caseFolder, app::Prompt& prompt,
                                   std::function<void()> reopen, std::function<void()> loaded, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_save = new QPushButton("Save Selection", this);
    m_load = new QPushButton("Load Selection", this);
    m_save->setObjectName("cmdSaveSelection");
    m_load->setObjectName("cmdLoadSelection");
    row->addWidget(m_save);
    row->addWidget(m_load);
    QObject::connect(m_save, &QPushButton::clicked, this, [&model, caseFolder, &prompt] {
        const auto path = app::AskSelectionFile(model.Kind(), caseFolder, prompt, true);
        if (!path) return;
        // Set only after the file has been chosen. Override cursors are stacked, so each one needs
        // its own restoreOverrideCursor().
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        std::string error;
        if (!app::SaveSelection(*path, model, error)) prompt.MessageBox("Error Occured. Err=" + app::VbDescribedText(error));
        QGuiApplication::restoreOverrideCursor();
    });
    QObject::connect(m_load, &QPushButton::clicked, this, [this, &model, caseFolder, &prompt, reopen, loaded] {
        const auto path = app::AskSelectionFile(model.Kind(), caseFolder, prompt);
        if (!path) {
            // The unit form says so; the other forms end silently.
            if (model.Kind() == app::ElementKind::Generator)
                prompt.MessageBox("Cancelled!", app::MsgButtons::OK, app::MsgIcon::None, "Save Selections");
            return;
        }
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Must come before the file is read: in the element form it refreshes the lists and resets
        // the options, and run later it would work over the selection just loaded.
        if (reopen) reopen();
        std::string error;
        const bool ok = app::LoadSelection(*path, model, error);
        if (!ok) prompt.MessageBox("Error Occured. Err=" + app::VbDescribedText(error));
        // Called after a failed load as well, because the lists were reopened and the model may
        // hold part of the file.
        if (loaded) loaded();
        // Read through this at the time of the press, so the form can set afterLoad once the
        // buttons exist. It is left out after a failure.
        if (ok && afterLoad) afterLoad();
        QGuiApplication::restoreOverrideCursor();
    });
}

}  // namespace tq::ui
