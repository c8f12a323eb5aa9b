// The area load profile editor, the load import dialog and the load profile
// adjustment dialog.
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/core/shell/ShellErrors.h"
#include "app/core/fuels/AreaLoadProfile.h"
#include "app/core/fuels/LoadAdjustTargets.h"
#include "app/core/fuels/LoadImport.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "app/ui/fuels/FuelFormParts.h"
#include "app/ui/fuels/LoadForms.h"
#include "app/ui/fuels/ProfileWidgets.h"

namespace tq::ui {

namespace {

// A half-day grid view with the day titles of the load editors.
QTableView* MakeGridView(QWidget* parent, QAbstractTableModel* model) {
    // Callers parent the model to the dialog, because setModel does not take ownership. The model
    // must be in place before LayOutHalfDayGrid runs, since that function sizes columns that
    // already exist.
    auto* view = new QTableView(parent);
    view->setObjectName("MSFlexGrid1");
    view->setModel(model);
    view->verticalHeader()->setDefaultSectionSize(20);
    return view;
}

// Read-only view of the import's grid. It holds a reference and caches nothing, so after an edit
// the view only has to be told which cell to fetch again.
class ImportModel : public QAbstractTableModel {
public:
    ImportModel(app::LoadImport& import, QObject* parent) : QAbstractTableModel(parent), m_import(import) {}
    // A valid parent gets zero rows because a table model has no child items.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : m_import.Grid().Rows(); }
    // One column for each hour of a half day; LayOutHalfDayGrid sets widths for the same twelve.
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 12; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role == Qt::DisplayRole) return Qs(m_import.Grid().CellText(i.row(), i.column()));
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    // Column titles are the grid's own, but row titles come from the import object, unlike in
    // HalfDayModel, where both come from the grid.
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return o == Qt::Horizontal ? Qs(app::HalfDayGrid::ColumnTitle(section)) : Qs(m_import.RowTitle(section));
    }
    // Repaints a single cell. The model offers no editing through Qt, so the double-click handler
    // changes the value and then calls this.
    void CellChanged(int r, int c) { emit dataChanged(index(r, c), index(r, c)); }

private:
    app::LoadImport& m_import;
};

}  // namespace

// ---- ImportLoadForm -----------------------------------------------------------------

ImportLoadDialog::ImportLoadDialog(FuelEnv& env, long long areaId, int year, const std::string& combinedPath,
                                   const std::string& sourcePath, const std::vector<float>& editorHours)
    : QDialog(env.parent), m_env(env) {
    setObjectName("ImportLoadForm");
    setWindowTitle("Import Load Profile Data");
    // Must exist before the model below is made, because ImportModel keeps a reference to the
    // object behind this pointer.
    m_import = std::make_unique<app::LoadImport>(env.context.CaseConnection, env.prompt, areaId, year, combinedPath,
                                                 sourcePath, editorHours);
    // The result of ShowingErrors is not looked at: the rest of the dialog is built in either
    // case.
    app::ShowingErrors(env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_import->Load(); });
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(Qs("Load file: " + sourcePath), this);
    auto* fl = new QVBoxLayout(frame);
    auto* model = new ImportModel(*m_import, this);
    auto* view = MakeGridView(this, model);
    // Widths are in twips, 15 to the pixel. The title column gets 2000 / 15 = 133 pixels; each
    // hour gets (10605 - 2000 - 350) / 12 = 688 twips, which is 46 pixels.
    LayOutHalfDayGrid(view, 2000, 10605);
    fl->addWidget(view);
    layout->addWidget(frame, 1);
    auto* options = new QGroupBox("Import options", this);
    auto* ol = new QVBoxLayout(options);
    m_add = new QRadioButton("Add to existing combined area load profile", this);
    m_add->setObjectName("AddOption");
    m_replace = new QRadioButton("Replace existing combined area load profile", this);
    m_replace->setObjectName("ReplaceOption");
    auto* subtract = new QRadioButton("Subtract from existing combined area load profile", this);
    subtract->setObjectName("SubtractOption");
    // One option has to be checked from the start, because the OK handler treats "neither Add nor
    // Replace" as Subtract. The layout puts all three buttons into one group box, and Qt then
    // keeps them mutually exclusive.
    m_add->setChecked(true);
    for (QRadioButton* b : {m_add, m_replace, subtract}) ol->addWidget(b);
    layout->addWidget(options);
    std::vector<QPushButton*> b;
    // The handlers below pick buttons by position, b[0] being OK, so the order of this list and
    // the indexes must change together.
    layout->addLayout(ButtonRow(this, {{"OK", "OKButton"}, {"Save to Source", "SaveButton"}, {"Cancel", "CancelButton"}}, b));
    connect(b[0], &QPushButton::clicked, this, [this] {
        // The Subtract button has no member of its own; it is what remains when the other two are
        // unchecked.
        const app::ImportOption option = m_add->isChecked()       ? app::ImportOption::Add
                                         : m_replace->isChecked() ? app::ImportOption::Replace
                                                                  : app::ImportOption::Subtract;
        // Stays false when Ok throws or returns false. The dialog then remains open and the user
        // can choose another option or cancel.
        bool done = false;
        app::ShowingErrors(m_env.prompt, app::ErrorWording::Description, [&] { done = m_import->Ok(option, app::Now()); });
        if (done) {
            // Set before the dialog closes; the area editor reads it after exec returns to decide
            // whether its profile counts as changed.
            imported = true;
            accept();
        }
    });
    // Leaves the dialog open and does not set imported, so saving to the source alone does not
    // mark the editor's profile as changed.
    connect(b[1], &QPushButton::clicked, this, [this] {
        app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_import->SaveToSource(); });
    });
    connect(b[2], &QPushButton::clicked, this, &QDialog::reject);
    // The cell is repainted only when EditCell reports a change; an edit that returns false leaves
    // the table as it was.
    connect(view, &QTableView::doubleClicked, this, [this, model](const QModelIndex& i) {
        if (m_import->EditCell(i.row(), i.column())) model->CellChanged(i.row(), i.column());
    });
    resize(980, 640);
}

// Defined here, where LoadImport is a complete type. The header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
ImportLoadDialog::~ImportLoadDialog() = default;

// ---- LoadAdjustForm -----------------------------------------------------------------

LoadAdjustDialog::LoadAdjustDialog(FuelEnv& env, std::vector<float>& areaLoadData)
    : QDialog(env.parent), m_env(env), m_profile(areaLoadData) {
    setObjectName("LoadAdjustForm");
    setWindowTitle("Load Profile Adjustment");
    // Holds the numbers and texts of the adjustment; the widgets only pass input to it and show
    // its state through Show. It has to exist before the first Show call below.
    m_targets = std::make_unique<app::LoadAdjustTargets>(env.prompt, areaLoadData);
    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    // Makes a named line edit. The dialog is only its first parent: adding it to a group box's
    // layout moves it into that box.
    const auto field = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaximumWidth(130);
        return e;
    };
    auto* before = new QGroupBox("Load characteristics before adjustment", this);
    auto* bl = new QGridLayout(before);
    m_histPeak = field("txtHistPeak");
    m_histEnergy = field("txtHistEnergy");
    m_histLF = field("txtHistLF");
    bl->addWidget(m_histPeak, 0, 0);
    bl->addWidget(m_histEnergy, 1, 0);
    bl->addWidget(m_histLF, 2, 0);
    boxes->addWidget(before);
    auto* targets = new QGroupBox("Adjustment targets", this);
    auto* tl = new QGridLayout(targets);
    m_targetPeak = field("txtTargetPeak");
    m_targetEnergy = field("txtTargetEnergy");
    m_targetLF = field("txtTargetLF");
    m_peakPct = field("txtPeakPct");
    m_energyPct = field("TxtEnergyPct");
    m_peakBar = new QScrollBar(Qt::Vertical, this);
    m_peakBar->setObjectName("VScrollPeak");
    m_energyBar = new QScrollBar(Qt::Vertical, this);
    m_energyBar->setObjectName("VScrollEnergy");
    // With a value v standing for 100 - v percent, the range runs from 200 percent at the top
    // (-100) through 100 percent (0) to 1 percent at the bottom (99). One step is one percent. The
    // handlers are not connected yet, so setting the value here triggers nothing.
    for (QScrollBar* s : {m_peakBar, m_energyBar}) {
        s->setRange(-100, 99);
        s->setValue(0);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setFixedHeight(44);
    }
    tl->addWidget(m_targetPeak, 0, 0);
    tl->addWidget(m_peakPct, 0, 1);
    tl->addWidget(m_peakBar, 0, 2);
    tl->addWidget(m_targetEnergy, 1, 0);
    tl->addWidget(m_energyPct, 1, 1);
    tl->addWidget(m_energyBar, 1, 2);
    tl->addWidget(m_targetLF, 2, 0);
    boxes->addWidget(targets);
    auto* after = new QGroupBox("Load characteristics after adjustment", this);
    auto* al = new QGridLayout(after);
    m_resultPeak = field("txtResultPeak");
    m_resultEnergy = field("txtResultEnergy");
    m_resultLF = field("txtResultLF");
    al->addWidget(m_resultPeak, 0, 0);
    al->addWidget(m_resultEnergy, 1, 0);
    al->addWidget(m_resultLF, 2, 0);
    boxes->addWidget(after);
    auto* criteria = new QGroupBox("Adjustment criteria", this);
    auto* cl = new QVBoxLayout(criteria);
    cl->addWidget(new QLabel("Maximum adjustment for:"));
    m_smallest = new QRadioButton("Smallest load value", this);
    m_smallest->setObjectName("AdjustSmallest");
    auto* median = new QRadioButton("Medium load value", this);
    median->setObjectName("AdjustMedian");
    // Default choice. Only the "smallest" button is kept as a member, so an unchecked m_smallest
    // means the medium load value is used.
    median->setChecked(true);
    cl->addWidget(m_smallest);
    cl->addWidget(median);
    boxes->addWidget(criteria);
    layout->addLayout(boxes);
    auto* chartBox = new QGroupBox("Weekly Load Profile", this);
    auto* chl = new QVBoxLayout(chartBox);
    m_chart = new WeekChart(this);
    m_chart->setObjectName("Pesgo1");
    chl->addWidget(m_chart);
    layout->addWidget(chartBox, 1);
    std::vector<QPushButton*> b;
    layout->addLayout(ButtonRow(this, {{"Adjust", "cmdAdjust"}, {"Accept", "cmdAccept"}, {"Close", "CloseButton"}}, b));
    m_accept = b[1];
    connect(b[0], &QPushButton::clicked, this, [this] {
        // An exception from Adjust ends in a message box, and the code after it still runs. Show
        // therefore brings the fields and the Accept button in line with m_targets after a failure
        // too.
        GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_targets->Adjust(m_smallest->isChecked()); });
        Show();
        // Without an acceptable result the chart keeps its last curves. With one, passing the
        // current window start keeps the week the user is looking at.
        if (m_targets->AcceptEnabled())
            m_chart->DrawTwo(m_profile, "PreAdjust Data", m_targets->Adjusted(), "Adjusted Data", m_chart->WindowStart());
    });
    // Writes the adjusted hours into the caller's vector, which m_profile refers to. The accepted
    // flag is what the area editor checks afterwards, not the dialog's result code.
    connect(b[1], &QPushButton::clicked, this, [this] {
        m_targets->Accept(m_profile);
        accepted = true;
        accept();
    });
    connect(b[2], &QPushButton::clicked, this, &QDialog::reject);
    // A bar moved up raises its target: the bar's value v stands for 100 - v percent.
    connect(m_peakBar, &QScrollBar::valueChanged, this, [this](int v) {
        // Show moves the bar itself, which also emits valueChanged. Without this check that would
        // be taken as user input, overwrite the target and call Show again from within Show.
        if (m_showing) return;
        m_targets->SetPeakScroll(v);
        Show();
    });
    connect(m_energyBar, &QScrollBar::valueChanged, this, [this](int v) {
        // The same guard as for the peak bar: only a move made by the user may change the energy
        // target.
        if (m_showing) return;
        m_targets->SetEnergyScroll(v);
        Show();
    });
    // textEdited fires for typing only, not for setText. Show can therefore rewrite this field
    // without coming back here, and no m_showing check is needed.
    connect(m_targetPeak, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_targets->TypedPeak(t.toStdString());
        Show();
    });
    // The "before" fields only hand their text on. They do not call Show, so the other fields are
    // not refreshed until the next action that does.
    connect(m_histPeak, &QLineEdit::textEdited, this, [this](const QString& t) { m_targets->TypedHistPeak(t.toStdString()); });
    connect(m_histEnergy, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_targets->TypedHistEnergy(t.toStdString()); });
    connect(m_targetEnergy, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_targets->TypedEnergy(t.toStdString());
        Show();
    });
    // These three fields are filled once, here, because Show leaves them alone. Setting them from
    // code does not run the textEdited handlers above.
    m_histPeak->setText(Qs(app::GeneralSingle(m_targets->HistPeak())));
    m_histEnergy->setText(Qs(app::GeneralDouble(m_targets->HistEnergy())));
    m_histLF->setText(Qs(m_targets->HistLFText()));
    // Must come after every widget has been made, the Accept button included, since Show writes to
    // them without checking.
    Show();
    m_chart->DrawTwo(m_profile, "PreAdjust Data", m_targets->Adjusted(), "Adjusted Data", 0);
    resize(1100, 620);
}

LoadAdjustDialog::~LoadAdjustDialog() = default;

// Copies the state of m_targets into the widgets, never the other way round. Handlers call it
// after changing m_targets, so dependent fields follow. The name differs from QWidget::show only
// by its capital letter.
void LoadAdjustDialog::Show() {
    m_showing = true;
    m_targetPeak->setText(Qs(m_targets->targetPeak));
    m_targetEnergy->setText(Qs(m_targets->targetEnergy));
    m_targetLF->setText(Qs(m_targets->targetLF));
    m_peakPct->setText(Qs(m_targets->peakPct));
    m_energyPct->setText(Qs(m_targets->energyPct));
    // A scroll bar clamps values outside its range of -100 to 99. While m_showing is set, the
    // clamped value is not passed back to m_targets as a new target.
    m_peakBar->setValue(m_targets->PeakScroll());
    m_energyBar->setValue(m_targets->EnergyScroll());
    // Result getters are asked only while there is a result to accept; until then the fields stay
    // blank.
    if (m_targets->AcceptEnabled()) {
        m_resultPeak->setText(Qs(app::GeneralSingle(m_targets->ResultPeak())));
        m_resultEnergy->setText(Qs(app::GeneralDouble(m_targets->ResultEnergy())));
        m_resultLF->setText(Qs(m_targets->ResultLFText()));
    }
    m_accept->setEnabled(m_targets->AcceptEnabled());
    m_showing = false;
}

// ---- LoadAreaEditForm -----------------------------------------------------------------

LoadAreaEditDialog::LoadAreaEditDialog(FuelEnv& env, long long areaId, const std::string& areaName, int year)
    : QDialog(env.parent), m_env(env) {
    setObjectName("LoadAreaEditForm");
    m_profile = std::make_unique<app::AreaLoadProfile>(env.context.CaseConnection, env.prompt, env.context.CasePath,
                                                       areaId, areaName, year);
    app::ShowingErrors(env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_profile->Load(); });
    setWindowTitle(Qs(m_profile->Caption()));
    auto* layout = new QVBoxLayout(this);
    auto* gridBox = new QGroupBox("Hourly Load Profile", this);
    auto* gl = new QVBoxLayout(gridBox);
    // The model is given the grid once. Adjust and Import change the profile and then call Reset
    // on this same model instead of making a new one. Titles::Day selects day titles over dates
    // for the rows.
    m_model = new HalfDayModel(m_profile->Grid(), HalfDayModel::Titles::Day, this);
    m_view = MakeGridView(this, m_model);
    // The row titles get 2100 / 15 = 140 pixels; the overall width is left to the default
    // argument.
    LayOutHalfDayGrid(m_view, 2100);
    gl->addWidget(m_view);
    layout->addWidget(gridBox, 3);
    auto* chartBox = new QGroupBox("Weekly Load Profile", this);
    auto* cl = new QVBoxLayout(chartBox);
    m_chart = new WeekChart(this);
    m_chart->setObjectName("Pesgo1");
    cl->addWidget(m_chart);
    layout->addWidget(chartBox, 2);
    // From here on, scrolling the table moves the chart's week, and panning the chart scrolls the
    // table.
    CoupleGridAndChart(m_view, m_chart);
    std::vector<QPushButton*> b;
    // As in the import dialog, the indexes used below follow the order of this list.
    layout->addLayout(ButtonRow(this, {{"Show Supply", "cmdDemand"}, {"Adjust", "cmdAdjust"}, {"Data Source", "cmdInfo"},
                                       {"Export", "cmdExport"}, {"Save", "cmdSave"}, {"Import", "cmdImport"},
                                       {"Exit", "cmdExit"}},
                                b));
    m_supplyButton = b[0];
    connect(b[0], &QPushButton::clicked, this, [this] { ToggleSupply(); });
    connect(b[1], &QPushButton::clicked, this, [this] { Adjust(); });
    connect(b[2], &QPushButton::clicked, this, [this] {
        std::string text;
        // The text is shown only when ShowingErrors returns true, so a failed lookup does not also
        // open an empty information box.
        if (app::ShowingErrors(m_env.prompt, app::ErrorWording::Description,
                               [&] { text = m_profile->DataSourceMessage(); }))
            m_env.prompt.MessageBox(text, app::MsgButtons::OK, app::MsgIcon::Information);
    });
    connect(b[3], &QPushButton::clicked, this, [this] {
        app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_profile->Export(); });
    });
    connect(b[4], &QPushButton::clicked, this, [this] {
        app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_profile->Save(); });
    });
    connect(b[5], &QPushButton::clicked, this, [this] { Import(); });
    connect(b[6], &QPushButton::clicked, this, [this] {
        // Closes with accept, not reject: the override of reject calls Exit as well, and the
        // profile would go through it twice. The dialog closes whatever Exit did.
        app::ShowingErrors(m_env.prompt, app::ErrorWording::Description, [&] { m_profile->Exit(); });
        accept();
    });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // After a changed cell the chart is redrawn at its current window, so the view does not
        // jump back to the first week.
        if (m_profile->EditCell(i.row(), i.column())) {
            m_model->CellChanged(i.row(), i.column());
            DrawLoad(m_chart->WindowStart());
        }
    });
    DrawLoad(0);
    resize(1000, 720);
}

LoadAreaEditDialog::~LoadAreaEditDialog() = default;

// The close box asks as Exit does.
void LoadAreaEditDialog::reject() {
    // QDialog routes the Escape key and the close box through reject, so both end here. Nothing
    // Exit does keeps the dialog open.
    app::ShowingErrors(m_env.prompt, app::ErrorWording::Description, [&] { m_profile->Exit(); });
    QDialog::reject();
}

// The profile belongs to the dialog; the reference is good only as long as the dialog lives.
app::AreaLoadProfile& LoadAreaEditDialog::Profile() { return *m_profile; }

// Every redraw but "Show Supply" draws the load alone; the button keeps its caption.
void LoadAreaEditDialog::DrawLoad(int start) {
    // Remembered for ToggleSupply, which redraws at this hour. If the last drawing started at 0
    // and the user has since panned to 500, the toggle goes back to 0.
    m_chartStart = start;
    m_chart->DrawTwo(m_profile->Grid().Hours(), "Load Curve", {}, "Supply Curve", start);
}

void LoadAreaEditDialog::ToggleSupply() {
    if (m_supplyShown) {
        m_supplyShown = false;
        m_supplyButton->setText("Show Supply");
        DrawLoad(m_chartStart);
        return;
    }
    m_supplyShown = true;
    m_supplyButton->setText("Hide Supply");
    std::vector<float> supply;
    try {
        // Read anew each time the curve is switched on; nothing is kept between calls.
        supply = app::AreaSupplyCapacity(m_env.context.CaseConnection, m_profile->AreaId(), m_profile->Year());
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(std::to_string(app::ErrorNumber(e)) + ":" + app::ErrorDescription(e),
                                app::MsgButtons::OK, app::MsgIcon::Information);
        return;
    }
    // Both curves share one vertical scale, taken from the higher of the two, while the number of
    // hours to pan through comes from the load alone.
    m_chart->DrawTwo(m_profile->Grid().Hours(), "Load Curve", supply, "Supply Curve", m_chartStart);
}

void LoadAreaEditDialog::Adjust() {
    if (!m_profile->CanAdjust()) return;
    // A copy on purpose: the dialog writes into this vector, and the grid is touched only if the
    // result was accepted.
    std::vector<float> areaLoadData = m_profile->Grid().Hours();
    LoadAdjustDialog dialog(m_env, areaLoadData);
    dialog.exec();
    if (dialog.accepted) {
        m_profile->Grid().Reset(m_profile->Year(), areaLoadData);
        m_profile->SetDataChanged(true);
    }
    // From here on the steps run however the dialog was closed. The model is reset before drawing
    // so the table and the chart show the same hours.
    m_profile->MarkCellsFilled();
    m_model->Reset();
    DrawLoad(m_chart->WindowStart());
}

void LoadAreaEditDialog::Import() {
    // Stays empty when no file was chosen or choosing failed with an exception; the method then
    // returns with the profile untouched.
    std::optional<std::string> source;
    app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription,
                       [&] { source = m_profile->ChooseImportSource(m_env.context.LastLoadImportFolder); });
    if (!source) return;
    // The import gets the hours as they stand in the editor, with edits not yet saved, next to the
    // path of the load file.
    ImportLoadDialog dialog(m_env, m_profile->AreaId(), m_profile->Year(), m_profile->LoadFilePath(), *source,
                            m_profile->Grid().Hours());
    dialog.exec();
    // The profile is read again whichever button closed the dialog; only OK marks it changed.
    const bool changed = m_profile->DataChanged() || dialog.imported;
    app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription, [&] { m_profile->Load(); });
    // The flag was worked out before Load and is put back after it, so reloading cannot lose the
    // fact that there were unsaved changes.
    m_profile->SetDataChanged(changed);
    m_model->Reset();
    DrawLoad(0);
}

namespace {

std::unique_ptr<QDialog> MakeAreaEditor(FuelEnv& env, const app::FormRequest& r) {
    // atoll and atoi give 0 for empty or non-numeric text and report no error, so a missing member
    // leads to an id or year of 0.
    const long long id = std::atoll(r.Member("activeid").c_str());
    const int year = std::atoi(r.Member("activeyear").c_str());
    return std::make_unique<LoadAreaEditDialog>(env, id, r.Member("activearea"), year);
}

}  // namespace

// Only the area editor can be opened by name. The import and adjustment dialogs are made directly
// by the editor, which passes them hours and takes their results back.
std::unique_ptr<QDialog> MakeLoadDialog(FuelEnv& env, const app::FormRequest& r) {
    if (r.form == "LoadAreaEditForm") return MakeAreaEditor(env, r);
    return nullptr;
}

}  // namespace tq::ui
