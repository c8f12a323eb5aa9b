/*
 * Builds the dialog in which a user lists simulated cases, ticks the variables to compare and
 * writes one workbook combining them. The list widget itself is the only store of the cases:
 * Cases() reads its rows back, SetCases() rebuilds them, and adding, moving, importing and
 * exporting all go through that pair. Settings() turns the rows and ticks into plain data, which
 * CreateReport() checks, builds into a workbook through RunReportWork, writes to disk and opens.
 * User questions go through the prompt passed in, and while m_running is set the dialog refuses to
 * close.
 */
#include "app/ui/reports/MultipleCaseForm.h"
#include "app/ui/reports/ReportWorker.h"
#include "app/ui/shell/GuiThreadPrompt.h"
#include "app/ui/shell/ListSort.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/shell/FitColumns.h"

namespace tq::ui {

namespace {

// Both conversions treat the std::string as UTF-8, so text passes through the widgets and back
// unchanged as long as it is valid UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The object name identifies the widget to lookups such as findChild and to style sheets, so it is
// separate from the visible caption. The parent owns the button; the layout only places it.
QPushButton* Button(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

}  // namespace

// Creates all widgets as children of the dialog, so Qt frees them with it. The context and prompt
// are kept as references and must outlive the form.
MultipleCaseForm::MultipleCaseForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt) {
    setObjectName("MultipleCaseResultSummary");
    setWindowTitle("Multiple Case Result Summary");
    // A default that callers can replace or empty; Export() and CreateReport() test it before
    // calling. The lambda holds the prompt by reference, so it must not be used after the prompt
    // is gone.
    openFile = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
    auto* layout = new QVBoxLayout(this);
    m_count = new QLabel("Case Selection:", this);
    m_count->setObjectName("Label2");
    layout->addWidget(m_count);
    auto* listRow = new QHBoxLayout;
    m_list = new QTreeWidget(this);
    m_list->setObjectName("ListView1");
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The column order here is the one Cases(), SetCases() and EditHeader() address by number, 0
    // for the path up to 3 for the header. Change them together.
    m_list->setHeaderLabels({"Case Path", "Start Date", "End Date", "Report Header"});
    SetColumnTwips(m_list, {3000, 1000, 1000, 1500});
    m_list->header()->setStretchLastSection(false);
    // A column click sorts the list once (ascending first, then
    // alternating); the order stays free for Up and Down afterwards.
    m_list->header()->setSectionsClickable(true);
    // One direction flag serves all columns: if the first click sorts the path ascending, a
    // following click on the start date sorts descending.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_list->sortItems(column, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        m_descending = !m_descending;
    });
    listRow->addWidget(m_list, 1);
    auto* listButtons = new QVBoxLayout;
    connect(Button(this, listButtons, "cmdAdd", "Add"), &QPushButton::clicked, this, [this] { Add(); });
    connect(Button(this, listButtons, "cmdDelete", "Delete"), &QPushButton::clicked, this, [this] { Delete(); });
    connect(Button(this, listButtons, "cmdUp", "Up"), &QPushButton::clicked, this, [this] { Move(-1); });
    connect(Button(this, listButtons, "cmdDown", "Down"), &QPushButton::clicked, this, [this] { Move(1); });
    connect(Button(this, listButtons, "cmdImport", "Import"), &QPushButton::clicked, this, [this] { Import(); });
    connect(Button(this, listButtons, "cmdExport", "Export"), &QPushButton::clicked, this, [this] { Export(); });
    listButtons->addStretch();
    listRow->addLayout(listButtons);
    layout->addLayout(listRow, 1);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditHeader(); });
    // A press without Shift starts the selection anew: only Shift extends it.
    m_list->viewport()->installEventFilter(this);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("SSTab1");
    // Builds one tab: a grid of check boxes for the variables, then the extra captions, then the
    // two selection buttons. The position of a box in its vector equals the position of its
    // variable in the list, and Settings() relies on this, so extras must come last.
    auto tab = [&](const char* title, const char* name, const std::vector<app::CaseVariable>& vars,
                   std::vector<QCheckBox*>& boxes, const char* all, const char* none,
                   const std::vector<const char*>& extra) {
        auto* page = new QWidget(tabs);
        auto* grid = new QGridLayout(page);
        grid->setVerticalSpacing(2);
        std::vector<std::string> captions;
        for (const auto& v : vars) captions.push_back(v.caption);
        for (const char* e : extra) captions.push_back(e);
        // Half the count, rounded up, fills two columns from top to bottom. With 5 captions there
        // are 3 rows: boxes 0 to 2 go in column 0, and box 3 lands at row 0 of column 1.
        const int rows = (static_cast<int>(captions.size()) + 1) / 2;
        for (std::size_t i = 0; i < captions.size(); ++i) {
            auto* box = new QCheckBox(Q(captions[i]), page);
            box->setObjectName(QString("%1_%2").arg(name).arg(i));
            grid->addWidget(box, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
            boxes.push_back(box);
        }
        auto* buttons = new QHBoxLayout;
        auto* a = Button(page, buttons, all, "Select All");
        auto* n = Button(page, buttons, none, "Unselect All");
        buttons->addStretch();
        // The vector is captured by reference and belongs to the form, so a click also reaches
        // boxes appended after the tab was built. Capturing a copy would leave those out.
        connect(a, &QPushButton::clicked, this, [&boxes] { for (auto* b : boxes) b->setChecked(true); });
        connect(n, &QPushButton::clicked, this, [&boxes] { for (auto* b : boxes) b->setChecked(false); });
        grid->addLayout(buttons, rows, 0, 1, 2);
        tabs->addTab(page, title);
    };
    tab("Transmission Constraint", "chkConstraint", app::ConstraintVariables(), m_constraint, "cmdSeleAllConst",
        "cmdUnSeleAllConst", {});
    tab("Generator", "chkGenerator", app::GeneratorVariables(), m_generator, "cmdSeleAllGen", "cmdUnSeleAllGen",
        {"Total Primary Fuel Consumption"});
    tab("Area/Region/System", "chkARZ", app::AreaRegionVariables(), m_arz, "cmdSeleAllARS", "cmdUnSeleAllARS", {});
    layout->addWidget(tabs);

    auto* options = new QHBoxLayout;
    m_parameters = new QCheckBox("Comparison of simulation parameters", this);
    m_parameters->setObjectName("chkCompareSimuPara");
    options->addWidget(m_parameters);
    // These boxes are offered but no sheet depends on them yet.
    // The generator box 13 sits on the form itself, not on its tab; the
    // tab's Select All and Unselect All still set it.
    auto* secondaryFuel = new QCheckBox("Total Secondary Fuel Consumption", this);
    // Takes the next free number after the tab's own boxes, so the name must be made before the
    // box is pushed into the vector.
    secondaryFuel->setObjectName(QString("chkGenerator_%1").arg(m_generator.size()));
    m_generator.push_back(secondaryFuel);
    options->addWidget(secondaryFuel);
    auto* mc = new QCheckBox("Monte Carlo Simulation", this);
    mc->setObjectName("chkMCSimulation");
    options->addWidget(mc);
    const char* unused[3][2] = {{"Check1", "Avg LMP Weighted by Generation($/MWh)"},
                                {"Check2", "Total Gen (MWh)"},
                                {"Check3", "Revenue (M$)"}};
    for (const auto& [name, caption] : unused) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(name);
        options->addWidget(box);
    }
    options->addStretch();
    layout->addLayout(options);
    m_progVar = new QLabel(this);
    m_progVar->setObjectName("lblProgVar");
    m_progCase = new QLabel(this);
    m_progCase->setObjectName("lblProgCase");
    layout->addWidget(m_progVar);
    layout->addWidget(m_progCase);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    connect(Button(this, bottom, "cmdCreateReport", "Create Report"), &QPushButton::clicked, this,
            [this] { CreateReport(); });
    connect(Button(this, bottom, "cmdCancel", "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(bottom);
    resize(900, 640);
}

// Returns the rows in their displayed order, so a sort or a move decides the sequence of cases in
// the report and in the exported file.
std::vector<app::CaseListRow> MultipleCaseForm::Cases() const {
    std::vector<app::CaseListRow> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = m_list->topLevelItem(i);
        rows.push_back({S(it->text(0)), S(it->text(1)), S(it->text(2)), S(it->text(3))});
    }
    return rows;
}

// Rebuilds the list from scratch, which destroys the old items and with them the selection.
// Callers that want a row selected must call SelectRow() afterwards and must not keep item
// pointers across this call.
void MultipleCaseForm::SetCases(const std::vector<app::CaseListRow>& rows) {
    m_list->clear();
    for (const auto& r : rows) {
        // Texts change only through the form's own editing (the header's input box).
        // Rows compare as texts without regard to letter case when a column is sorted.
        AddSortRow(m_list, {Q(r.casePath), Q(r.startDate), Q(r.endDate), Q(r.header)});
    }
}

// Takes a snapshot of the form, so later changes to the widgets do not alter settings already
// handed out.
app::MultipleCaseSettings MultipleCaseForm::Settings() const {
    app::MultipleCaseSettings s;
    s.cases = Cases();
    // Collects the zero-based positions of ticked boxes: ticks on boxes 0 and 2 give {0, 2}. The
    // limit is the number of variables, so the extra generator boxes, which sit past the end of
    // that list, never yield a position.
    auto ticked = [](const std::vector<QCheckBox*>& boxes, std::size_t reported, std::vector<int>& out) {
        for (std::size_t i = 0; i < reported && i < boxes.size(); ++i)
            if (boxes[i]->isChecked()) out.push_back(static_cast<int>(i));
    };
    ticked(m_constraint, app::ConstraintVariables().size(), s.constraint);
    ticked(m_generator, app::GeneratorVariables().size(), s.generator);
    ticked(m_arz, app::AreaRegionVariables().size(), s.areaRegion);
    s.compareParameters = m_parameters->isChecked();
    return s;
}

void MultipleCaseForm::ShowCaseCount() {
    m_count->setText(QString("Combine results from the following %1 case(s) in the sequence of appearance:")
                         .arg(m_list->topLevelItemCount()));
}

// Leaves exactly one row selected, or none when the row is out of range, such as -1 or any row of
// an empty list. Making it the current item as well gives keyboard moves and Shift selection their
// starting point.
void MultipleCaseForm::SelectRow(int row) {
    m_list->clearSelection();
    if (row >= 0 && row < m_list->topLevelItemCount()) {
        m_list->topLevelItem(row)->setSelected(true);
        m_list->setCurrentItem(m_list->topLevelItem(row));
    }
}

void MultipleCaseForm::Add() {
    const auto file = m_prompt.OpenFileDialog("", "*.mdb|*.mdb", m_context.ProjectLocation,
                                              "TQ Case Template.mdb");
    if (!file) return;
    const std::string folder = std::filesystem::path(*file).parent_path().string();
    // Looks for the file's folder among the listed paths before the case is read, so a duplicate
    // costs no read and leaves the list alone.
    for (const auto& r : Cases())
        if (r.casePath == folder) {
            m_prompt.MessageBox("The selected case exists in the list.", app::MsgButtons::OK,
                                app::MsgIcon::Exclamation);
            return;
        }
    try {
        // The row is read before the list is touched, so an exception here leaves both rows and
        // selection as they were.
        const app::CaseListRow row = app::ReadCaseRow(*file);
        auto rows = Cases();
        rows.push_back(row);
        SetCases(rows);
        // The case count is told by Delete, Up and Down only.
        SelectRow(static_cast<int>(rows.size()) - 1);
    } catch (const app::CaseNotSimulatedError& e) {
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Exclamation);
    } catch (const std::exception&) {
        // Any other failure adds nothing, without a message.
    }
}

// Removes all selected rows, then selects the row above the topmost one removed. Deleting rows 2
// and 4 selects row 1; deleting row 0 leaves nothing selected.
void MultipleCaseForm::Delete() {
    int top = -1;
    // Runs from the bottom up because taking an item shifts the rows below it. The last index
    // stored in top is therefore the smallest one deleted.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i)
        if (m_list->topLevelItem(i)->isSelected()) {
            // takeTopLevelItem hands ownership to the caller, so the item has to be deleted here.
            delete m_list->takeTopLevelItem(i);
            top = i;
        }
    if (top >= 0) SelectRow(top - 1);
    ShowCaseCount();
}

// Swaps the single selected row with its neighbour, -1 for up and 1 for down. With rows A, B, C,
// moving row 0 down gives B, A, C.
void MultipleCaseForm::Move(int by) {
    std::vector<int> selected;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected()) selected.push_back(i);
    if (selected.size() != 1) {
        m_prompt.MessageBox("Only one case should be selected. ");
        return;
    }
    const int row = selected[0], to = row + by;
    // The first row cannot go up nor the last one down; such a click changes nothing and shows no
    // message.
    if (to < 0 || to >= m_list->topLevelItemCount()) return;
    auto rows = Cases();
    std::swap(rows[static_cast<std::size_t>(row)], rows[static_cast<std::size_t>(to)]);
    SetCases(rows);
    // Reselects the moved row, since the rebuild dropped the selection; repeated clicks thus carry
    // the same case further.
    SelectRow(to);
    ShowCaseCount();
}

void MultipleCaseForm::EditHeader() {
    // The first selected row from the top, whatever order the rows were selected in.
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount() && !item; ++i)
        if (m_list->topLevelItem(i)->isSelected()) item = m_list->topLevelItem(i);
    if (!item) return;
    const auto text = m_prompt.InputBox("Input Report Header:", "", S(item->text(3)));
    // When the input box returns no value the header becomes empty; the former text is not kept.
    item->setText(3, Q(text.value_or("")));
}

void MultipleCaseForm::Export() {
    const auto file = m_prompt.SaveFileDialog("", "*.csv|*.csv", m_context.CasePath, "Case_Selection.csv");
    if (!file) return;
    try {
        app::WriteCaseSelection(*file, Cases());
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Error:" + app::VbDescribedText(e.what()), app::MsgButtons::OK, app::MsgIcon::Information);
        return;
    }
    // Reached only after a successful write, because the error branch returns.
    if (openFile) openFile(*file);
}

void MultipleCaseForm::Import() {
    const auto file = m_prompt.OpenFileDialog("", "(*.csv)|*.csv", m_context.CasePath, "Case_Selection.csv");
    if (!file) return;
    std::string error;
    // Two kinds of failure meet here. An exception skips SetCases(), while an error reported
    // through the string still replaces the list with the rows returned. Both end in the same
    // message.
    try {
        // A file that cannot be read up to its first line leaves the list as it is.
        SetCases(app::ReadCaseSelection(*file, error));
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty())
        m_prompt.MessageBox("Error:" + app::VbDescribedText(error), app::MsgButtons::OK, app::MsgIcon::Information);
}

// Clears the selection before the list handles the press, then passes the event on so that the
// list selects the pressed row itself. A Ctrl press therefore also starts anew. Only presses are
// matched, so the double-click event does not clear the row EditHeader() is about to use.
bool MultipleCaseForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress &&
        !(static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier))
        m_list->clearSelection();
    return QDialog::eventFilter(watched, event);
}

// QDialog sends Cancel, Escape and the window's close button through here, so this one test covers
// them all. Closing during a run could take away labels and locals the work still uses.
void MultipleCaseForm::reject() {
    if (m_running) return;  // the run ends first
    QDialog::reject();
}

// Returns the written path, or an empty string when the check fails, the user backs out or an
// exception is caught.
std::string MultipleCaseForm::CreateReport() {
    const app::MultipleCaseSettings settings = Settings();
    if (const std::string warning = app::CheckMultipleCase(settings); !warning.empty()) {
        m_prompt.MessageBox(warning, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return "";
    }
    const auto file = m_prompt.SaveFileDialog("Save As", "(*.xlsx)|*.xlsx", m_context.CasePath,
                                              "MultipleCaseResultSummary.xlsx");
    if (!file) return "";
    std::filesystem::path path(*file);
    // Appends rather than replaces, so "Run.v2" becomes "Run.v2.xlsx" and keeps its full name. It
    // comes before the existence test so that the question concerns the final name.
    if (path.extension() != ".xlsx") path += ".xlsx";
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        if (!m_prompt.Question("'" + path.string() + "' exists.\r\nOverwrite it?", app::MsgIcon::Exclamation))
            return "";
        std::filesystem::remove(path, ec);
    }
    // Override cursors stack, so each one set needs exactly one restore. The exits above come
    // before this line; the error branch and the normal end each restore once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string written;
    try {
        std::vector<std::string> errors;
        exchange::ReportWorkbook book;
        // A sheet's error is shown when it happens; the run waits for the box.
        GuiThreadPrompt shown(m_prompt);
        // The work fills book by reference and book is read right after this call, so the call
        // must not return before the work is done. Qt allows widget access only from the GUI
        // thread, hence the labels and the prompt are passed in wrapped form.
        RunReportWork(this, m_running, [&] {
            book = app::BuildMultipleCaseWorkbook(
                settings, errors,
                {PostedStatus(m_progVar), PostedStatus(m_progCase),
                 [&shown](const std::string& e) { shown.MessageBox(e, app::MsgButtons::OK, app::MsgIcon::None, ""); }});
        });
        // Writing starts only after the whole workbook is built, so an exception during the build
        // leaves no new file. The path is split into folder and name without the extension.
        written = exchange::WriteWorkbook(book, path.parent_path().string(), path.stem().string());
    } catch (const std::exception& e) {
        // Clears the progress texts and restores the pointer before the message box opens, so the
        // user does not answer it under a wait cursor.
        m_progVar->clear();
        m_progCase->clear();
        QApplication::restoreOverrideCursor();
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
        return "";
    }
    // The saved workbook is shown; then the progress texts go and the
    // pointer comes back.
    if (!written.empty() && openFile) openFile(written);
    m_progVar->clear();
    m_progCase->clear();
    QApplication::restoreOverrideCursor();
    return written;
}

}  // namespace tq::ui
