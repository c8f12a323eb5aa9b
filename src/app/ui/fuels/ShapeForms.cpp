// The EEI data editor.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/core/fuels/EeiSections.h"
#include "app/core/fuels/HydroSchedule.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/fuels/FuelFormParts.h"
#include "app/ui/fuels/ProfileWidgets.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::ui {

namespace {

// Lets the user edit hourly data as half-day rows beside a weekly chart, in one dialog for EEI
// shape files and one for a hydro schedule. Each dialog owns a core object that holds the data;
// the table model reads that object directly, and the buttons call it and then refresh model and
// chart. A double-click edits one cell, repaints that cell and redraws the chart at the week in
// view. Loading other data resets the model first and draws from hour 0. The factory at the end
// picks the dialog by form name.
class ShapeEditDialog : public QDialog {
public:
    ShapeEditDialog(FuelEnv& env, const app::FormRequest& r)
        : QDialog(env.parent), m_env(env), m_file(env.prompt, env.context.CasePath) {
        setObjectName("ShapeEditForm");
        m_file.hourglass = BusyPointer::Hook;
        // A missing or non-numeric setType gives 0 here, which neither loads a file below nor
        // shows the Open button. Modes 1 and 2 load the named file at once; mode 3 starts without
        // one and offers Open.
        const int mode = std::atoi(r.Member("setType").c_str());
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel("Year Selection:"));
        m_years = new QComboBox(this);
        m_years->setObjectName("cmdYear");
        top->addWidget(m_years);
        top->addStretch();
        m_one = new QRadioButton("1 Column", this);
        m_one->setObjectName("opt1column");
        auto* many = new QRadioButton("24 Columns", this);
        many->setObjectName("opt24column");
        m_one->setChecked(true);
        top->addWidget(m_one);
        top->addWidget(many);
        layout->addLayout(top);
        auto* gridBox = new QGroupBox("Hourly Shape Profile", this);
        auto* gl = new QVBoxLayout(gridBox);
        m_view = new QTableView(this);
        m_view->setObjectName("MSFlexGrid1");
        // The model keeps a reference to this grid, not a copy, so edits and loads must go through
        // the same m_file object for the view to show them.
        m_model = new HalfDayModel(m_file.Grid(), HalfDayModel::Titles::Date, this);
        m_view->setModel(m_model);
        m_view->verticalHeader()->setDefaultSectionSize(20);
        // With a 1400 twip title column, the hour columns get (10640 - 1400 - 350) / 12 = 740.8
        // twips before rounding.
        LayOutHalfDayGrid(m_view, 1400);
        gl->addWidget(m_view);
        layout->addWidget(gridBox, 3);
        auto* chartBox = new QGroupBox("WeeklyShape Profile", this);
        auto* cl = new QVBoxLayout(chartBox);
        m_chart = new WeekChart(this);
        m_chart->setObjectName("Pesgo1");
        cl->addWidget(m_chart);
        layout->addWidget(chartBox, 2);
        CoupleGridAndChart(m_view, m_chart);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"Open", "cmdOpenEEI"}, {"Import", "cmdImport"}, {"Export", "cmdExport"},
                                           {"Save", "cmdSave"}, {"Close", "cmdExit"}},
                                    b));
        // The indexes into b follow the order of the captions above, so a button added or moved
        // there shifts the connections below.
        b[0]->setVisible(mode == 3);
        connect(b[0], &QPushButton::clicked, this, [this] {
            bool opened = false;
            // The flag is set from Open's result inside the call, so it stays false if Open
            // throws, and the form then keeps what it shows.
            GuardedCall(m_env.prompt, app::MsgIcon::Information, [&] { opened = m_file.Open(); }, "Export error: ");
            if (opened) ShowFile();
        });
        connect(b[1], &QPushButton::clicked, this, [this] {
            bool done = false;
            // Import and Export show an error by its number and description.
            app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] { done = m_file.ImportCsv(); });
            if (done) ShowFile();
        });
        connect(b[2], &QPushButton::clicked, this,
                [this] {
                    app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription,
                                       [&] { m_file.ExportCsv(m_one->isChecked()); });
                });
        connect(b[3], &QPushButton::clicked, this, [this] { m_file.StoreGrid(); });
        // accept() does not pass through the reject() override, so the file has to be closed here
        // as well.
        connect(b[4], &QPushButton::clicked, this, [this] {
            m_file.Close();
            accept();
        });
        // The activated signal comes from a user's choice alone. The clear, addItem and
        // setCurrentIndex calls in ShowFile and ShowYear therefore do not select a year again.
        connect(m_years, &QComboBox::activated, this, [this](int index) {
            m_file.SelectYear(index);
            ShowYear();
        });
        connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
            if (m_file.Grid().EditCell(m_env.prompt, index.row(), index.column(), "Enter new Shape data below:",
                                       "Adding New Shape Data Message Box", "Please input numeric value!")) {
                m_model->CellChanged(index.row(), index.column());
                // The lowest value is taken afresh because the edit may have changed it; passing
                // the present window start keeps the user's week in view.
                m_chart->Draw(m_file.Grid(), m_chart->WindowStart(), m_file.Grid().LowestValue());
            }
        });
        m_shapeFile = r.Member("ShapeFile");
        if (mode == 1 || mode == 2) {
            // A file that fails to load is reported and the constructor goes on, so the dialog
            // still opens and ShowFile shows whatever state m_file is left in.
            try {
                m_file.LoadFile(m_shapeFile);
            } catch (const std::exception& e) {
                env.prompt.MessageBox(std::string("Error: ") + e.what());
            }
        }
        ShowFile();
        resize(1000, 720);
    }
    // The close box writes as Close does.
    void reject() override {
        m_file.Close();
        QDialog::reject();
    }

private:
    void ShowFile() {
        // Until m_file has a file name of its own, the title falls back to the name the caller
        // passed in.
        setWindowTitle(Qs("EEI Data: " + (m_file.File().empty() ? m_shapeFile : m_file.File())));
        m_years->clear();
        for (const std::string& y : m_file.YearTexts()) m_years->addItem(Qs(y));
        m_view->setEnabled(m_file.ShowsYear());
        m_chart->setEnabled(m_file.ShowsYear());
        ShowYear();
    }
    // The model is reset even when there is no year, so that the view drops its old rows. The
    // combo and the chart are touched only with a year to show; ShowFile has already disabled the
    // chart otherwise.
    void ShowYear() {
        m_model->Reset();
        if (m_file.ShowsYear()) {
            m_years->setCurrentIndex(m_file.Current());
            m_chart->Draw(m_file.Grid(), 0, m_file.Grid().LowestValue());
        }
    }

    FuelEnv& m_env;
    std::string m_shapeFile;  // the file the caller named
    app::EeiSections m_file;
    QComboBox* m_years;
    QRadioButton* m_one;
    QTableView* m_view;
    HalfDayModel* m_model;
    WeekChart* m_chart;
};

// The day titles of the hydro schedule (the source's dates after an import).
class HydroModel : public QAbstractTableModel {
public:
    HydroModel(app::HydroSchedule& schedule, QObject* parent) : QAbstractTableModel(parent), m_schedule(schedule) {}
    // A valid parent means a child of a cell; a flat table has none, hence 0. The row count is
    // read live from the schedule.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : m_schedule.Grid().Rows(); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 12; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role == Qt::DisplayRole) return Qs(m_schedule.Grid().CellText(i.row(), i.column()));
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return o == Qt::Horizontal ? Qs(app::HalfDayGrid::ColumnTitle(section)) : Qs(m_schedule.RowTitle(section));
    }
    // A reset makes the view ask again for row count, titles and cells, which an import can change
    // together; CellChanged is enough for a single edit.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void CellChanged(int r, int c) { emit dataChanged(index(r, c), index(r, c)); }

private:
    app::HydroSchedule& m_schedule;
};

class CurveEditDialog : public QDialog {
public:
    CurveEditDialog(FuelEnv& env, const app::FormRequest& r)
        : QDialog(env.parent),
          m_env(env),
          m_schedule(env.context.CaseConnection, env.prompt, env.context.CasePath,
                     std::atoll(r.Member("activeid").c_str()), r.Member("CurveName")) {
        setObjectName("CurveEditForm");
        m_schedule.hourglass = BusyPointer::Hook;
        // Load, Import, Export and Save show an error by its number and description.
        app::ShowingErrors(env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_schedule.Load(); });
        setWindowTitle(Qs(m_schedule.Caption()));
        auto* layout = new QVBoxLayout(this);
        m_gridBox = new QGroupBox("Hourly Schedule Profile", this);
        auto* gl = new QVBoxLayout(m_gridBox);
        m_model = new HydroModel(m_schedule, this);
        m_view = new QTableView(this);
        m_view->setObjectName("MSFlexGrid1");
        m_view->setModel(m_model);
        m_view->verticalHeader()->setDefaultSectionSize(20);
        LayOutHalfDayGrid(m_view, 2100);
        gl->addWidget(m_view);
        layout->addWidget(m_gridBox, 3);
        auto* chartBox = new QGroupBox("Weekly Schedule Profile", this);
        auto* cl = new QVBoxLayout(chartBox);
        m_chart = new WeekChart(this);
        m_chart->setObjectName("Pesgo1");
        cl->addWidget(m_chart);
        layout->addWidget(chartBox, 2);
        CoupleGridAndChart(m_view, m_chart);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"Import", "cmdImport"}, {"Export", "cmdExport"}, {"Save", "cmdSave"},
                                           {"Exit", "cmdExit"}},
                                    b));
        connect(b[0], &QPushButton::clicked, this, [this] {
            bool done = false;
            app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription,
                               [&] { done = m_schedule.Import(); });
            // When the import throws or returns false, title, grid and chart stay as they were.
            if (!done) return;
            m_gridBox->setTitle(Qs("Curve file: " + m_schedule.CurveFile()));
            m_model->Reset();
            Draw(0);
        });
        connect(b[1], &QPushButton::clicked, this, [this] {
            app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_schedule.Export(); });
        });
        connect(b[2], &QPushButton::clicked, this, [this] {
            app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_schedule.Save(); });
        });
        // Nothing comes back from Exit to this handler, so the dialog closes whatever the user
        // answered there.
        connect(b[3], &QPushButton::clicked, this, [this] {
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_schedule.Exit(); });
            accept();
        });
        connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
            if (!m_schedule.EditCell(i.row(), i.column())) return;
            m_model->CellChanged(i.row(), i.column());
            // Redraws from the current window start, so an edit in a later week does not throw the
            // chart back to hour 0.
            Draw(m_chart->WindowStart());
        });
        Draw(0);
        resize(1000, 720);
    }
    // The close box asks as Exit does.
    void reject() override {
        GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_schedule.Exit(); });
        QDialog::reject();
    }

private:
    // The empty second list hides the chart's second series, leaving the schedule alone.
    void Draw(int start) { m_chart->DrawTwo(m_schedule.Grid().Hours(), "Schedule", {}, "", start); }

    FuelEnv& m_env;
    app::HydroSchedule m_schedule;
    QGroupBox* m_gridBox;
    HydroModel* m_model;
    QTableView* m_view;
    WeekChart* m_chart;
};

}  // namespace

// Returns null for a form name it does not know. The dialogs read r during construction and do not
// keep it, but they hold a reference to env, which must outlive them.
std::unique_ptr<QDialog> MakeShapeDialog(FuelEnv& env, const app::FormRequest& r) {
    if (r.form == "ShapeEditForm") return std::make_unique<ShapeEditDialog>(env, r);
    if (r.form == "CurveEditForm") return std::make_unique<CurveEditDialog>(env, r);
    return nullptr;
}

}  // namespace tq::ui
