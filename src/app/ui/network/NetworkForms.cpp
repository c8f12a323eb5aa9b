/*
 * Connects form names to the dialogs of the network family, and holds the component filter, the
 * CSV import and the year shift dialogs itself. A request looks up its opener by name; the opener
 * builds a fresh dialog, runs it modally and drops it when it closes. The openers share one
 * environment, through which one form leaves a bus or a selection for another. In the component
 * filter the core object owns both lists and the pending writes, while the table views show those
 * lists live and have to be reset after a change. OK commits the writes; leaving by another way
 * rolls them back.
 */
#include "app/ui/network/NetworkForms.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/core/network/ComponentFilter.h"
#include "app/core/network/FilterQuery.h"
#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/PublicText.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/CsvImport.h"
#include "app/core/shell/DatYearShift.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/network/AreaForms.h"
#include "app/ui/network/ConnViewerForm.h"
#include "app/ui/network/GridEditorForm.h"
#include "app/ui/network/MarketForecastForm.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/OwnerForms.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/CancelGuardedDialog.h"

namespace tq::ui {

namespace {

// A read-only view of one filter list: rows come straight from its vector,
// so filling or moving 50,000 rows is one model reset.
class FilterListModel : public QAbstractTableModel {
public:
    // The list is kept by reference, not copied, so it has to exist for as long as a view asks
    // this model for rows. The model is a child of the given parent, which deletes it.
    FilterListModel(app::FilterList& list, QStringList headers, QObject* parent)
        : QAbstractTableModel(parent), m_list(list), m_headers(std::move(headers)) {}
    // A valid parent means a cell is asked for its children; a flat table has none, hence 0 here
    // and in columnCount.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_list.Size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_headers.size(); }
    // Column 0 is the item's text and column n is subs[n - 1], so column 2 shows subs[1]. An item
    // with fewer subs than the headers call for gives an empty cell instead of reading past the
    // end.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const app::FilterItem& item = m_list.Items()[static_cast<std::size_t>(index.row())];
        if (index.column() == 0) return QString::fromStdString(item.text);
        const std::size_t sub = static_cast<std::size_t>(index.column() - 1);
        return sub < item.subs.size() ? QString::fromStdString(item.subs[sub]) : QString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal || section >= m_headers.size()) return {};
        return m_headers[section];
    }
    // Call this after the list has changed. The list itself sends no signals, so without the reset
    // a view would keep its old row count. A reset also clears the selection and the current cell
    // of the attached views.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    app::FilterList& m_list;
    QStringList m_headers;
};

// Carries the view's selected rows over to the items' own flags, which the filter's move methods
// work from. Old flags are cleared first, or rows marked for an earlier move would go along. A
// view row is used directly as an item index, which holds because no sorting proxy sits between
// the view and the list.
void MarkSelected(QTableView* view, app::FilterList& list) {
    for (app::FilterItem& item : list.Items()) item.selected = false;
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
        list.Items()[static_cast<std::size_t>(i.row())].selected = true;
}

// The dialog's caption by mode.
const char* FilterCaption(int mode, bool busSelection) {
    switch (mode) {
    case 1: return busSelection ? "Bus Selection " : "Bus Monitoring ";
    case 2: return "Line Monitoring ";
    case 3: return "Monitored System Definition ";
    case 4: return "Select Bus in Zone ";
    case 5: return "Transmission Maintenance - Choose Lines";
    case 6: return "Line Recording";
    case 7: return "Select Bus for Owner";
    case 8: return "Select Line for Owner";
    default: return "Component Filter";
    }
}

// Runs one dialog for the whole range of modes; the mode settles the caption, the columns and what
// OK does after an error. The filter is created before the dialog and released after it, because
// the lists, the labels and the button handlers work on it while the dialog runs.
void ShowComponentFilter(NetworkEnv& env, const app::FormRequest& r) {
    QWidget* parent = env.parent;
    app::AppContext& context = env.context;
    app::Prompt& prompt = env.prompt;
    // Text that is not a number becomes 0, which FilterCaption answers with its default caption.
    const int mode = std::atoi(r.Member("setType").c_str());
    const long long arg = std::atoll(r.Member("setArg").c_str());
    // Bus selection is a variant of mode 1: the flag is ignored in the other modes, so later tests
    // of busSelection need not look at the mode again.
    const bool busSelection = mode == 1 && r.Member("bBusSelection") == "1";
    // The selection the case holds is read under the hourglass.
    auto filter = WithHourglass(
        [&] { return std::make_unique<app::ComponentFilter>(context.CaseConnection, mode, arg, busSelection); });
    // A selection that could not be read: its error, then the dialog with
    // what was listed.
    if (!filter->LoadError().empty()) prompt.MessageBox(filter->LoadError());
    // The family, not the mode, settles the columns: a bus takes three, the other family six, with
    // both end buses, the circuit and the scope.
    const bool bus = app::FamilyOfMode(mode) == app::FilterFamily::Bus;
    const QStringList headers = bus ? QStringList{"BusID", "BusName", "BaseKV"}
                                    : QStringList{"FromBus", "FrBusName", "ToBus", "ToBusName", "CKT", "Scope"};

    CancelGuardedDialog dialog(parent);
    dialog.setWindowTitle(FilterCaption(mode, busSelection));
    dialog.setObjectName("frmFilter");
    auto* layout = new QVBoxLayout(&dialog);
    // The query builder: field, relation, value and connective, appended by
    // Insert to the query string (typed by hand only with "Edit Query String").
    const app::FilterFamily family = app::FamilyOfMode(mode);
    auto* builder = new QGroupBox("Query Filter");
    builder->setObjectName("frameQuery");
    auto* grid = new QGridLayout(builder);
    auto* field = new QComboBox;
    field->setObjectName("comboField");
    auto* relation = new QComboBox;
    relation->setObjectName("comboRelation");
    auto* value = new QComboBox;
    value->setObjectName("comboValue");
    value->setEditable(true);
    value->setMinimumContentsLength(12);
    auto* connective = new QComboBox;
    connective->setObjectName("comboWithNextFilter");
    connective->addItems({"None", "AND", "OR"});
    for (const std::string& f : app::FilterFields(family)) field->addItem(QString::fromStdString(f));
    auto* insert = new QPushButton("Insert");
    insert->setObjectName("cmdInsert");
    auto* editQuery = new QCheckBox("Edit Query String");
    editQuery->setObjectName("Check1");
    auto* reset = new QPushButton("Reset");
    reset->setObjectName("cmdReset");
    grid->addWidget(new QLabel("Data Field:"), 0, 0);
    grid->addWidget(field, 1, 0);
    grid->addWidget(new QLabel("Relation:"), 0, 1);
    grid->addWidget(relation, 1, 1);
    grid->addWidget(new QLabel("Value:"), 0, 2);
    grid->addWidget(value, 1, 2);
    grid->addWidget(new QLabel("Relation :"), 0, 3);
    grid->addWidget(connective, 1, 3);
    grid->addWidget(insert, 1, 4);
    auto* queryRow = new QHBoxLayout;
    auto* query = new QLineEdit;
    query->setObjectName("txtFilterStr");
    query->setEnabled(false);
    auto* search = new QPushButton("Search");
    search->setObjectName("cmdSearch");
    queryRow->addWidget(new QLabel("Query Filter String :"));
    queryRow->addWidget(query, 1);
    queryRow->addWidget(editQuery);
    queryRow->addWidget(reset);
    queryRow->addWidget(search);
    grid->addLayout(queryRow, 2, 0, 1, 5);
    layout->addWidget(builder);
    // Refills the relations and the proposed values to suit the chosen field. The widgets are
    // captured by value as pointers, and context and prompt by reference, since the handler runs
    // long after this line.
    const auto chooseField = [&context, &prompt, family, relation, value](const QString& f) {
        relation->clear();
        for (const std::string& r : app::RelationsForField(family, f.toStdString()))
            relation->addItem(QString::fromStdString(r));
        relation->setCurrentIndex(0);
        value->clear();
        const std::string sql = app::FieldValuesSql(family, f.toStdString());
        // No SQL means the field has no stored values to list, so the two choices 1 and 0 are
        // offered.
        if (sql.empty()) {
            value->addItems({"1", "0"});
        } else {
            try {
                // The values come from the case through the same connection the filter was given.
                // A failure part way is shown, and the values read until then stay in the
                // drop-down.
                tq::db::Statement st = context.CaseConnection.Prepare(sql);
                while (st.Step()) {
                    const tq::db::Value v = st.GetValue(0);
                    // Real values go through FormatSingle, the other types through their plain
                    // text, so the user picks a real number in the form that function gives it.
                    value->addItem(QString::fromStdString(
                        v.Type() == tq::db::ValueType::Real ? app::FormatSingle(v.Real()) : v.AsText()));
                }
            } catch (const std::exception& e) {
                prompt.MessageBox(e.what());
            }
        }
        // Index -1 is Qt's "nothing chosen". The box is editable, so a value can still be typed
        // when the list came out empty.
        value->setCurrentIndex(value->count() > 0 ? 0 : -1);
    };
    QObject::connect(field, &QComboBox::currentTextChanged, &dialog, chooseField);
    // The fields were added before the signal was connected, so the first field has to be handled
    // by hand; otherwise relation and value would stay empty until the user changes the field.
    chooseField(field->currentText());
    // Appends to the text already there, so a query of several conditions is built by repeated
    // inserts. The connective is passed along with the condition it was chosen for. The widgets
    // are copied as pointers, and the query box stays disabled for typing while its text is set
    // from here.
    QObject::connect(insert, &QPushButton::clicked, &dialog, [=] {
        query->setText(query->text() + QString::fromStdString(app::InsertCondition(
                                           family, field->currentText().toStdString(),
                                           relation->currentText().toStdString(), value->currentText().toStdString(),
                                           connective->currentText().toStdString())));
    });
    // The check box just opens the line for typing. Insert, Reset and Search work on its text
    // whether it is enabled or not.
    QObject::connect(editQuery, &QCheckBox::toggled, query, &QLineEdit::setEnabled);
    QObject::connect(reset, &QPushButton::clicked, query, &QLineEdit::clear);

    auto* lists = new QGridLayout;
    auto* candidatesLabel = new QLabel;
    candidatesLabel->setObjectName("LabelListView1");
    auto* selectedLabel = new QLabel;
    selectedLabel->setObjectName("LabelListView2");
    auto* left = new QTableView;
    left->setObjectName("ListView1");
    auto* right = new QTableView;
    right->setObjectName("ListView2");
    // Mode 7 lists its candidates without the kV column (the items keep it).
    auto* leftModel = new FilterListModel(filter->candidates, mode == 7 ? headers.mid(0, 2) : headers, &dialog);
    auto* rightModel = new FilterListModel(filter->selection, headers, &dialog);
    left->setModel(leftModel);
    right->setModel(rightModel);
    // Column widths in twips (15 to a pixel).
    const std::vector<int> twips = bus ? std::vector<int>{750, 1100, 900} : std::vector<int>{700, 1100, 700, 1100, 500, 800};
    for (QTableView* v : {left, right}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->verticalHeader()->hide();
        // The bus widths 750, 1100 and 900 become 50, 73 and 60 pixels, as the division drops the
        // rest. The loop runs over the model's own columns, so mode 7 takes just the first two
        // widths on the left. A column added to the headers needs a width here too, or the index
        // runs past the vector.
        for (int c = 0; c < v->model()->columnCount(); ++c) v->setColumnWidth(c, twips[static_cast<std::size_t>(c)] / 15);
    }
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(">");
    add->setObjectName("btnAdd");
    auto* addAll = new QPushButton(">>");
    addAll->setObjectName("btnAddall");
    auto* remove = new QPushButton("<");
    remove->setObjectName("btnDelete");
    auto* removeAll = new QPushButton("<<");
    removeAll->setObjectName("btnDeleteAll");
    for (QPushButton* b : {add, addAll, remove, removeAll}) buttons->addWidget(b);
    lists->addWidget(candidatesLabel, 0, 0);
    lists->addWidget(selectedLabel, 0, 2);
    lists->addWidget(left, 1, 0);
    lists->addLayout(buttons, 1, 1);
    lists->addWidget(right, 1, 2);
    layout->addLayout(lists, 1);
    auto* okRow = new QHBoxLayout;
    auto* ok = new QPushButton("OK");
    ok->setObjectName("cmdOK");
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cmdCancel");
    auto* importButton = new QPushButton("Import");
    importButton->setObjectName("cmdImport");
    auto* exportButton = new QPushButton("Export");
    exportButton->setObjectName("cmdExport");
    // Import and Export handle bus lists and are shown in mode 1, for monitoring and bus selection
    // alike. They are created and connected in the other modes too, but stay hidden.
    importButton->setVisible(mode == 1);
    exportButton->setVisible(mode == 1);
    okRow->addWidget(importButton);
    okRow->addWidget(exportButton);
    okRow->addStretch();
    okRow->addWidget(ok);
    okRow->addWidget(cancel);
    layout->addLayout(okRow);

    // Brings views and count labels in line with the filter's lists. Handlers that move, sort,
    // import or search call it afterwards, since the models do not notice a change by themselves.
    // It captures by reference, which is sound while this function is still on the stack, and the
    // modal exec below keeps it there.
    const auto refresh = [&] {
        leftModel->Reset();
        rightModel->Reset();
        candidatesLabel->setText(QString::fromStdString(filter->CandidatesLabel()));
        selectedLabel->setText(QString::fromStdString(filter->SelectedLabel()));
    };
    // The bus selection starts with empty lists and count labels; the other
    // modes count the selection the case holds.
    if (!busSelection) refresh();
    QObject::connect(search, &QPushButton::clicked, [&] {
        // The search and the candidates' listing run under the hourglass.
        try {
            // The query text is passed as it stands in the line, typed or inserted. An error from
            // the search leaves this block before refresh, so the handler below has to reset the
            // left view itself.
            WithHourglass([&] {
                filter->Search(query->text().toStdString());
                refresh();
            });
        } catch (const std::exception& e) {
            // The emptied list is drawn; the count labels stay as they were.
            leftModel->Reset();
            prompt.MessageBox(e.what());
        }
    });
    // The order matters: the marks are taken while the view still has its selection, then the
    // items move, then the refresh resets the models, which clears that selection.
    QObject::connect(add, &QPushButton::clicked, [&] {
        MarkSelected(left, filter->candidates);
        WithHourglass([&] { filter->MoveSelectedToSelection(); });
        refresh();
    });
    // A double click presses the button instead of moving the row itself, so both ways run the
    // same steps and work on the rows selected in the view.
    QObject::connect(left, &QTableView::doubleClicked, add, &QPushButton::click);
    QObject::connect(addAll, &QPushButton::clicked, [&] {
        WithHourglass([&] { filter->MoveAllToSelection(); });
        refresh();
    });
    // The mirror of the add handler: the marks come from the right view, and the items go back to
    // the candidates.
    QObject::connect(remove, &QPushButton::clicked, [&] {
        MarkSelected(right, filter->selection);
        WithHourglass([&] { filter->MoveSelectedToCandidates(); });
        refresh();
    });
    QObject::connect(right, &QTableView::doubleClicked, remove, &QPushButton::click);
    QObject::connect(removeAll, &QPushButton::clicked, [&] {
        WithHourglass([&] { filter->MoveAllToCandidates(); });
        refresh();
    });
    // The list itself is sorted, not a view of it, so view rows still match item indexes and
    // MarkSelected stays correct. The column number goes through unchanged, as the model's columns
    // follow the item's text and subs.
    QObject::connect(left->horizontalHeader(), &QHeaderView::sectionClicked, [&](int c) {
        filter->candidates.SortByColumn(c);
        refresh();
    });
    QObject::connect(right->horizontalHeader(), &QHeaderView::sectionClicked, [&](int c) {
        filter->selection.SortByColumn(c);
        refresh();
    });
    // The question comes before the file dialog, and an answer other than Yes leaves both lists
    // untouched. Cancelling the file dialog, which gives an empty path, does the same.
    QObject::connect(importButton, &QPushButton::clicked, [&] {
        if (prompt.MessageBox(app::ComponentFilter::ImportQuestion(), app::MsgButtons::YesNo,
                              app::MsgIcon::Exclamation) != app::MsgResult::Yes)
            return;
        const auto path = prompt.OpenFileDialog("", "(*.csv)|*.csv", context.CasePath, "Bus_List.csv");
        if (!path) return;
        try {
            // The success message waits until the import is over and the lists are redrawn, so the
            // user sees the new buses behind it.
            WithHourglass([&] { filter->ImportBusList(*path); });
            refresh();
            prompt.MessageBox("Importing successful!", app::MsgButtons::OK, app::MsgIcon::Information, "Import Data");
        } catch (const std::exception& e) {
            refresh();  // the buses read before the bad line are listed
            prompt.MessageBox(std::string("System error:") + e.what(), app::MsgButtons::OK, app::MsgIcon::Information);
        }
    });
    // Writes the file first and opens it after; a failed write jumps to the handler, so no
    // half-made export is opened. Nothing in the lists changes, so no refresh is needed.
    QObject::connect(exportButton, &QPushButton::clicked, [&] {
        const auto path = prompt.SaveFileDialog("", "*.csv|*.csv", context.CasePath, "Bus_List.csv");
        if (!path) return;
        try {
            filter->ExportBusList(*path);
            app::OpenInExcel(*path, prompt);
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string("Export error: ") + e.what(), app::MsgButtons::OK, app::MsgIcon::Information);
        }
    });
    QObject::connect(ok, &QPushButton::clicked, [&] {
        // The hourglass while the writer runs.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            filter->Ok();
            QApplication::restoreOverrideCursor();
            // The chosen buses reach the shared environment after Ok() has succeeded. On an error
            // or a cancel the environment keeps what it held before.
            if (busSelection) env.selectedBusIds = filter->SelectedBusIDs();
            dialog.accept();
        } catch (const std::exception& e) {
            // The error is shown under the hourglass; the pointer comes back after it.
            prompt.MessageBox(e.what());
            QApplication::restoreOverrideCursor();
            // The flag writers end the dialog after their error (its writes
            // are rolled back); the others leave it open for Cancel.
            if ((mode == 1 && !busSelection) || mode == 2 || mode == 6) dialog.accept();
        }
    });
    // Cancel, the window frame and Escape ask before the dialog's writes
    // are rolled back.
    dialog.SetCancel([&] {
        return prompt.MessageBox(app::ComponentFilter::CancelQuestion(), app::MsgButtons::YesNo,
                                 app::MsgIcon::Exclamation, "Assignment Canceled") == app::MsgResult::Yes;
    });
    // Connected to reject, the same slot Escape uses in a QDialog, so the button meets the same
    // question.
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.resize(900, 560);
    dialog.exec();
    // The filter's level rolls back unless OK committed it.
    filter.reset();
}

// Collects a CSV file, a target database, a table name and the header's row number, and hands them
// to the core import as text. The dialog makes no checks of its own and stays open after a run, so
// several files can be imported in a row.
void ShowCsvImport(QWidget* parent, app::Prompt& prompt, const std::string& caseFolder) {
    QDialog dialog(parent);
    dialog.setObjectName("CSV2MDB");
    dialog.setWindowTitle("Import CSV to MDB");
    auto* grid = new QGridLayout(&dialog);
    auto* csv = new QLineEdit;
    auto* mdb = new QLineEdit;
    auto* table = new QLineEdit;
    // Row 1 is proposed; the field stays text here and goes to the import unconverted.
    auto* header = new QLineEdit("1");
    auto* pickCsv = new QPushButton("...");
    auto* pickMdb = new QPushButton("...");
    csv->setObjectName("txtCSV");
    mdb->setObjectName("txtMDB");
    table->setObjectName("txtTableName");
    header->setObjectName("txtFirstDataRowNumber");
    pickCsv->setObjectName("cmdOpenCSV");
    pickMdb->setObjectName("cmdOpenMDB");
    grid->addWidget(csv, 0, 1);
    grid->addWidget(pickCsv, 0, 2);
    grid->addWidget(mdb, 1, 1);
    grid->addWidget(pickMdb, 1, 2);
    grid->addWidget(table, 2, 1);
    grid->addWidget(new QLabel("Row Number of Header:"), 3, 0);
    grid->addWidget(header, 3, 1);
    auto* run = new QPushButton("Run");
    auto* help = new QPushButton("?");
    help->setObjectName("cmdHelp");
    auto* close = new QPushButton("Close");
    grid->addWidget(run, 4, 1);
    grid->addWidget(help, 4, 2);
    grid->addWidget(close, 4, 3);
    QObject::connect(help, &QPushButton::clicked, [&] {
        prompt.MessageBox(app::CsvImportHelpText(), app::MsgButtons::OK, app::MsgIcon::Information);
    });
    // Picking a file also fills in the table name. The present name is passed along, so
    // ProposeCsvTableName can take it into account. A cancelled dialog changes neither field.
    QObject::connect(pickCsv, &QPushButton::clicked, [&] {
        if (const auto p = prompt.PickFileDialog("", "*.csv|*.csv", caseFolder)) {
            csv->setText(QString::fromStdString(*p));
            table->setText(QString::fromStdString(app::ProposeCsvTableName(*p, table->text().toStdString())));
        }
    });
    QObject::connect(pickMdb, &QPushButton::clicked, [&] {
        if (const auto p = prompt.PickFileDialog("", "*.mdb|*.mdb", caseFolder)) mdb->setText(QString::fromStdString(*p));
    });
    // Blanks around the two paths are trimmed, while the table name and the row number go through
    // as typed.
    QObject::connect(run, &QPushButton::clicked, [&] {
        app::CSV2MDB(prompt, csv->text().trimmed().toStdString(), mdb->text().trimmed().toStdString(),
                     table->text().toStdString(), header->text().toStdString());
    });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
}

// Asks for a folder and two years and starts the shift from the one to the other. Nothing here
// compares the years or looks at the folder; the values are passed on as they are.
void ShowDatYearShift(QWidget* parent, app::Prompt& prompt) {
    QDialog dialog(parent);
    dialog.setObjectName("frmDatYearShift");
    dialog.setWindowTitle("Shift Dat File Year ");
    auto* grid = new QGridLayout(&dialog);
    auto* folder = new QLineEdit;
    auto* load = new QPushButton("Load Dat File");
    auto* base = new QComboBox;
    auto* target = new QComboBox;
    // Both lists offer 2000 to 2050, 51 years, and start at 2000, so both years have to be picked
    // for a real shift. The combo's text is turned back into a number when the shift runs.
    for (int y = 2000; y <= 2050; ++y) {
        base->addItem(QString::number(y));
        target->addItem(QString::number(y));
    }
    folder->setObjectName("txtDir");
    load->setObjectName("cmdLoadDat");
    base->setObjectName("cmbBaseYear");
    target->setObjectName("cmbNewYear");
    auto* status = new QLabel;
    status->setObjectName("labStatus");
    grid->addWidget(new QLabel("Directory for Dat File"), 0, 0);
    grid->addWidget(folder, 0, 1);
    grid->addWidget(load, 0, 2);
    grid->addWidget(new QLabel("Base Dat Year: "), 1, 0);
    grid->addWidget(base, 1, 1);
    grid->addWidget(new QLabel("New Dat Year: "), 2, 0);
    grid->addWidget(target, 2, 1);
    auto* shift = new QPushButton("Shift");
    auto* close = new QPushButton("Close");
    shift->setObjectName("cmdShift");
    close->setObjectName("cmdClose");
    grid->addWidget(status, 3, 0, 1, 2);
    status->hide();  // until a shift starts
    grid->addWidget(shift, 4, 1);
    grid->addWidget(close, 4, 2);
    QObject::connect(load, &QPushButton::clicked, [&] {
        if (const auto f = prompt.FolderDialog("Select a Directory")) folder->setText(QString::fromStdString(*f));
    });
    QObject::connect(shift, &QPushButton::clicked, [&] {
        status->show();
        // The callback receives progress text during the shift. repaint() draws the label at once;
        // a plain setText would wait for the event loop, which does not run while this click
        // handler is busy. The label pointer is captured by value.
        app::ShiftDatFiles(prompt, folder->text().toStdString(), base->currentText().toInt(),
                           target->currentText().toInt(), [status](const std::string& text) {
                               status->setText(QString::fromStdString(text));
                               status->repaint();
                           });
    });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
}

}  // namespace

// Called to fill the table of openers; no dialog is created yet. The openers hold copies of the
// shared pointer, so the environment lives as long as one of them does. The prompt is also
// captured by reference below, so it has to outlive the registered openers.
void RegisterNetworkForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    // One shared state for every form of the family (the viewer's link).
    auto env = std::make_shared<NetworkEnv>(parent, context, prompt, openers);
    // Returns an opener for one kind of grid: the outer call fixes the kind, the inner one runs
    // per request and ignores its contents. The form lives on the stack, so its destructor has run
    // before the request returns.
    const auto grid = [env](app::GridKind kind) {
        return [env, kind](const app::FormRequest&) {
            GridEditorForm form(*env, kind);
            form.exec();
        };
    };
    openers.Register("Bus", grid(app::GridKind::Bus));
    openers.Register("Branch", grid(app::GridKind::Branch));
    openers.Register("frmLoad", grid(app::GridKind::Load));
    // The same idea for forms of different classes: make builds the form, and the unique pointer
    // deletes it once exec() returns. A new form of this sort needs just a lambda that creates it
    // from the environment.
    const auto form = [env](auto make) {
        return [env, make](const app::FormRequest&) {
            auto dialog = make(*env);
            dialog->exec();
        };
    };
    openers.Register("Region", form([](NetworkEnv& e) { return std::make_unique<RegionListForm>(e); }));
    openers.Register("frmLoadArea", form([](NetworkEnv& e) { return std::make_unique<LoadAreaForm>(e); }));
    openers.Register("CombinedAreaRegion", form([](NetworkEnv& e) { return std::make_unique<CombinedListForm>(e); }));
    openers.Register("frmEditOwner", form([](NetworkEnv& e) { return std::make_unique<OwnerForm>(e); }));
    openers.Register("frmTransSched", form([](NetworkEnv& e) { return std::make_unique<TransSchedForm>(e); }));
    openers.Register("frmBusLoadDistribution",
                     form([](NetworkEnv& e) { return std::make_unique<BusLoadDistForm>(e); }));
    // A downloader per request, with the default timeout; it outlives the modal dialog that refers
    // to it.
    openers.Register("AutomaticDownload", [env](const app::FormRequest&) {
        QtForecastDownloader downloader;
        ShowMarketForecast(*env, downloader);
    });
    openers.Register("frmConnViewer", [env](const app::FormRequest& r) {
        // A caller may name the bus to show (the generator list's "Connectivity").
        const long long asked = std::atoll(r.Member("ConnViewerBusID").c_str());
        if (asked != 0) env->viewerBusId = asked;
        ConnViewerForm form(*env);
        form.exec();
    });
    openers.Register("frmFilter", [env](const app::FormRequest& r) { ShowComponentFilter(*env, r); });
    openers.Register("CSV2MDB", [env](const app::FormRequest&) {
        ShowCsvImport(env->parent, env->prompt, env->context.CasePath);
    });
    // Needs just the parent window and the prompt, so it captures these and leaves the shared
    // environment out.
    openers.Register("frmDatYearShift", [parent, &prompt](const app::FormRequest&) { ShowDatYearShift(parent, prompt); });
}

}  // namespace tq::ui
