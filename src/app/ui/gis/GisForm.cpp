/*
 * Shows a case on the map: its maintenance schedule or a solution index on the bus and branch
 * layers, and a contour of bus values. The methods change the shared m_layers and then hand the
 * whole set to the canvas. Update redraws the bus and branch layers and saves them in the case
 * folder; ContourMap runs the options dialog and passes its work folder to ShowContour; LastResult
 * reads saved layers back. LoadStudy runs once in the constructor and decides what Update can
 * compute. RegisterGisForms makes this form and the data collector available to the main window by
 * name.
 */
#include "app/ui/gis/GisForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "app/core/gis/BaseMap.h"
#include "app/core/gis/BusPrices.h"
#include "app/core/gis/Contour.h"
#include "app/core/gis/Maintenance.h"
#include "app/core/gis/SolutionIndex.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/StudySettings.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/gis/GisContourForm.h"
#include "app/ui/gis/GisDataForm.h"
#include "app/ui/gis/MapCanvas.h"
#include "app/ui/shell/BusyPointer.h"
#include "common/NumberText.h"

namespace tq::ui {

namespace fs = std::filesystem;
using namespace app::gis;

// What the simulation of the case provides: the settings read for lines and the bus prices for the
// labels. m_study stays null when there is no successful simulation or its settings cannot be
// read, so its users test it first.
struct GisForm::Study {
    app::StudySettings settings;
    BusPriceList prices;
};

// The buses of the contour shown by ShowContour, which Hover searches for the one under the
// pointer.
struct GisForm::Contour {
    std::vector<ContourBusEntry> buses;
};

// The substation outages for the maintenance drawing. The pointer stays null when the file could
// not be read, and the drawing then goes without them.
struct GisForm::Outages {
    std::vector<SubstationOutage> list;
};

namespace {

constexpr const char* kNoSolution =
    "There is no successful simulation solution for present case.\n"
    "Solution index cannot be retrieved. Please run simulation first.";

QString Coordinate(double v) { return QString::number(v, 'f', 4); }

// Calls its handler each time a key is let go in the watched widget (once per
// key: the repeats of a key held down are not told).
class KeyReleaseFilter : public QObject {
public:
    KeyReleaseFilter(QObject* parent, std::function<void()> onRelease)
        : QObject(parent), m_onRelease(std::move(onRelease)) {}
    // The event is passed on to the base class, which does not hold it back, so the watched box
    // still handles the key itself after the handler has run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) m_onRelease();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onRelease;
};

// A sample line of a drawing pattern, for a legend.
class PatternSample : public QWidget {
public:
    PatternSample(Qt::PenStyle style, QWidget* parent) : QWidget(parent), m_style(style) { setFixedSize(40, 12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 2, m_style));
        // At half height, 6 of the 12 pixels, so that the pen of width 2 is not cut at the edge.
        p.drawLine(0, height() / 2, width(), height() / 2);
    }

private:
    Qt::PenStyle m_style;
};

}  // namespace

// Builds the window, loads the base map and the study, and shows the map. An unreadable base map
// or study is told to the user but does not keep the form from opening.
GisForm::GisForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt) {
    // Panel 3 of the main window tells that the map loads.
    auto* host = dynamic_cast<app::ShellHost*>(parent);
    // host is null when the parent is not the main window; the panel is then left alone here and
    // at the end, where its text is cleared.
    if (host) host->SetStatusPanel(3, "Map is being loaded...", true);
    setObjectName("frmGIS");
    setWindowTitle("Visualization : GIS Presentation");
    auto* top = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    const char* keys[5] = {"Arrow", "Zoom In", "Zoom Out", "Pan", "Copy"};
    const char* tips[5] = {"Arrow Tool", "Zoom In Tool", "Zoom Out Tool", "Pan Tool", "Copy"};
    // The index joins caption, tip, picture, m_tools and the number given to PressTool, so the
    // arrays must keep the same order.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("Toolbar1_") + QString(keys[i]).remove(' '));
        b->setText(keys[i]);
        b->setIcon(MapToolImage(i));
        b->setIconSize(QSize(kMapToolImageSize, kMapToolImageSize));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(tips[i]);
        // The first four stay pressed as the current tool; Copy is a single action and has no
        // state.
        b->setCheckable(i < 4);
        connect(b, &QToolButton::clicked, this, [this, i] { PressTool(i); });
        toolbar->addWidget(b);
        m_tools[static_cast<std::size_t>(i)] = b;
    }
    m_tools[0]->setChecked(true);
    toolbar->addStretch();
    toolbar->addWidget(new QLabel("Longitude: "));
    m_lon = new QLabel(this);
    m_lon->setObjectName("lblLongitude");
    m_lon->setMinimumWidth(70);
    m_lon->setText("0");
    toolbar->addWidget(m_lon);
    toolbar->addWidget(new QLabel("Latitude: "));
    m_lat = new QLabel(this);
    m_lat->setObjectName("lblLatitude");
    m_lat->setMinimumWidth(70);
    m_lat->setText("0");
    toolbar->addWidget(m_lat);
    top->addLayout(toolbar);

    m_canvas = new MapCanvas(this);
    m_canvas->setObjectName("Map1");
    m_canvas->onPointer = [this](double lon, double lat) {
        m_lon->setText(Coordinate(lon));
        m_lat->setText(Coordinate(lat));
        Hover(lon, lat);
    };
    // Label sizes depend on the zoom and the visible area, so they are worked out again whenever
    // the view changes.
    m_canvas->onViewChanged = [this] { RefreshLabelSize(); };
    top->addWidget(m_canvas, 1);
    // The colour legend in the map's upper left corner: the maximum above
    // the ramp, the minimum below it.
    auto* rampBox = new QWidget(m_canvas);
    rampBox->setObjectName("ColorLegend");
    auto* rampLayout = new QVBoxLayout(rampBox);
    rampLayout->setContentsMargins(4, 4, 4, 4);
    rampLayout->setSpacing(2);
    m_rampMax = new QLabel(rampBox);
    m_rampMax->setObjectName("Lbl2Max");
    m_rampMin = new QLabel(rampBox);
    m_rampMin->setObjectName("Lbl2Min");
    for (QLabel* l : {m_rampMax, m_rampMin}) {
        QFont small = l->font();
        small.setPointSize(6);
        l->setFont(small);
    }
    // The legend keeps a reference to m_ramp and no copy, so a later assignment to m_ramp shows at
    // its next repaint.
    m_rampLegend = new RampLegend(m_ramp, rampBox);
    m_rampLegend->setObjectName("ContourColorCtrl2");
    rampLayout->addWidget(m_rampMax);
    rampLayout->addWidget(m_rampLegend);
    rampLayout->addWidget(m_rampMin);
    // The box lies over the canvas and in no layout, so its place is set by hand and
    // DrawColorLegend fits its size.
    rampBox->move(8, 8);

    auto* bottom = new QHBoxLayout;
    auto* frame = new QGroupBox("GIS Presentation", this);
    auto* frameLayout = new QVBoxLayout(frame);
    m_feature = new QComboBox(frame);
    m_feature->setObjectName("cmbGISFeature");
    // The entries follow the enum values, because Update casts the chosen index back to
    // GisFeature. The first one goes with the maintenance page.
    for (int i = 0; i < 4; ++i) m_feature->addItem(GisFeatureCaption(static_cast<GisFeature>(i)));
    frameLayout->addWidget(m_feature);
    auto* pages = new QStackedWidget(frame);
    frameLayout->addWidget(pages);

    auto* mtn = new QWidget(pages);
    mtn->setObjectName("freMtnSele");
    auto* mgrid = new QGridLayout(mtn);
    mgrid->setContentsMargins(0, 0, 0, 0);
    mgrid->addWidget(new QLabel("Start date:"), 0, 0);
    m_mtnStart = new DateField(QDate(2006, 1, 1), mtn);
    m_mtnStart->setObjectName("MtnStartDate");
    mgrid->addWidget(m_mtnStart, 0, 1);
    mgrid->addWidget(new QLabel("End date:"), 0, 2);
    m_mtnEnd = new DateField(QDate(2006, 12, 31), mtn);
    m_mtnEnd->setObjectName("MtnEndDate");
    mgrid->addWidget(m_mtnEnd, 0, 3);
    for (DateField* d : {m_mtnStart, m_mtnEnd}) {
        d->setDisplayFormat("M/d/yyyy");
        d->setDateRange(QDate(1900, 1, 1), QDate(2900, 12, 31));
    }
    mgrid->addWidget(new QLabel("Duration Days: "), 1, 0);
    m_mtnDuration = new QLineEdit(mtn);
    m_mtnDuration->setObjectName("txtMtnDuration");
    // Digits and dots only, so no sign can be typed. A text such as "1.2.3" still gets through,
    // and what the text means is left to DurationDays.
    m_mtnDuration->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), m_mtnDuration));
    mgrid->addWidget(m_mtnDuration, 1, 1);
    m_showDate = new QCheckBox("Show Date", mtn);
    m_showDate->setObjectName("chkShowDate_Mtn");
    m_showBusNameMtn = new QCheckBox("Show Bus Name", mtn);
    m_showBusNameMtn->setObjectName("chkShowBusName_Mtn");
    m_showAllDates = new QCheckBox("Show Multiple Date", mtn);
    m_showAllDates->setObjectName("chkShowAllDate_Mtn");
    for (QCheckBox* c : {m_showDate, m_showBusNameMtn, m_showAllDates}) c->setChecked(true);
    mgrid->addWidget(m_showDate, 2, 0, 1, 2);
    mgrid->addWidget(m_showBusNameMtn, 2, 2, 1, 2);
    mgrid->addWidget(m_showAllDates, 3, 0, 1, 2);
    pages->addWidget(mtn);
    // Whole days from start to end, without counting the start day: 1/1/2006 to 12/31/2006 gives
    // 364.
    auto setDuration = [this] {
        m_mtnDuration->setText(QString::number(m_mtnStart->date().daysTo(m_mtnEnd->date())));
    };
    m_mtnStart->OnDateChanged([setDuration](const QDate&) { setDuration(); });
    m_mtnEnd->OnDateChanged([setDuration](const QDate&) { setDuration(); });
    // Each key let go in the duration box sets the end date from it; a new
    // end date writes its whole days back into the box ("3.5" shows as 4).
    m_mtnDuration->installEventFilter(new KeyReleaseFilter(m_mtnDuration, [this] {
        std::string error;
        const long long days = DurationDays(m_mtnDuration->text().toStdString(), error);
        if (!error.empty()) {
            m_prompt.MessageBox(error, app::MsgButtons::OK, app::MsgIcon::Critical);
            return;
        }
        // A negative count changes no date.
        if (days < 0) return;
        // With a start of 1/1/2006, a duration of 3 sets the end to 1/4/2006.
        m_mtnEnd->setDate(m_mtnStart->date().addDays(days));
    }));
    // The starting dates were set before the handlers were attached, so the first duration is
    // written here.
    setDuration();

    auto* present = new QWidget(pages);
    present->setObjectName("freIndexSele");
    auto* grid = new QGridLayout(present);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Year: "), 1, 0);
    m_year = new QComboBox(present);
    m_year->setObjectName("cmbYear");
    grid->addWidget(m_year, 1, 1);
    grid->addWidget(new QLabel("M.C.: "), 1, 2);
    m_trial = new QComboBox(present);
    m_trial->setObjectName("cmbMonteCarlo");
    grid->addWidget(m_trial, 1, 3);
    grid->addWidget(new QLabel("Start date:"), 2, 0);
    m_start = new DateField(present);
    m_start->setObjectName("DateStart");
    m_start->setDisplayFormat("M/d/yyyy");
    grid->addWidget(m_start, 2, 1);
    grid->addWidget(new QLabel("End date:"), 2, 2);
    m_end = new DateField(present);
    m_end->setObjectName("DateEnd");
    m_end->setDisplayFormat("M/d/yyyy");
    grid->addWidget(m_end, 2, 3);
    m_updateIndex = new QCheckBox("Update Index", present);
    m_updateIndex->setObjectName("chkUpdateIndex");
    m_showValue = new QCheckBox("Show Index Value", present);
    m_showValue->setObjectName("ChkValue");
    m_showName = new QCheckBox("Show Bus Name", present);
    m_showName->setObjectName("ChkSSName");
    m_showLmp = new QCheckBox("Show Bus LMP", present);
    m_showLmp->setObjectName("chkShowLMP");
    m_showValue->setChecked(true);
    m_showName->setChecked(true);
    grid->addWidget(m_updateIndex, 3, 0, 1, 2);
    grid->addWidget(m_showValue, 3, 2, 1, 2);
    grid->addWidget(m_showName, 4, 0, 1, 2);
    grid->addWidget(m_showLmp, 4, 2, 1, 2);
    pages->addWidget(present);
    bottom->addWidget(frame);

    auto* voltage = new QGroupBox("Voltage Selection", this);
    voltage->setObjectName("freCustomizedLinekV");
    auto* vgrid = new QGridLayout(voltage);
    const VoltageChecks defaults = DefaultVoltageChecks();
    for (int i = 0; i < kVoltageClasses; ++i) {
        auto* box = new QCheckBox(VoltageClassCaption(i), voltage);
        box->setObjectName(QString("chkLinekV_%1").arg(i));
        box->setChecked(defaults[static_cast<std::size_t>(i)]);
        const RGBColor c = VoltageClassColor(i);
        // A class colour with full red and full green is shown darker in the caption: 255,255,0
        // becomes 160,140,0. The other colours are used as they are, and only the text of the box
        // is affected.
        box->setStyleSheet(QString("QCheckBox { color: rgb(%1,%2,%3); }")
                               .arg(c.red == 255 && c.green == 255 ? 160 : c.red)
                               .arg(c.red == 255 && c.green == 255 ? 140 : c.green)
                               .arg(c.blue));
        // Filled column by column with three boxes in each: box 4 goes to row 1, column 1.
        vgrid->addWidget(box, i % 3, i / 3);
        m_kv[static_cast<std::size_t>(i)] = box;
    }
    bottom->addWidget(voltage);

    // The maintenance legend: a sample line of each drawing pattern.
    auto* mtnLegend = new QGroupBox("Legend", this);
    mtnLegend->setObjectName("freMtnSchd");
    auto* mtnGrid = new QGridLayout(mtnLegend);
    const std::pair<const char*, Qt::PenStyle> patterns[4] = {
        {"In Service", Qt::SolidLine}, {"Maintance", Qt::DashLine}, {"Expansion", Qt::DotLine}, {"Retirement", Qt::DashDotLine}};
    for (int i = 0; i < 4; ++i) {
        mtnGrid->addWidget(new PatternSample(patterns[i].second, mtnLegend), i, 0);
        mtnGrid->addWidget(new QLabel(patterns[i].first, mtnLegend), i, 1);
    }
    bottom->addWidget(mtnLegend);

    auto* legend = new QGroupBox("Legend", this);
    legend->setObjectName("frmIndex");
    auto* lgrid = new QGridLayout(legend);
    const char* captions[4] = {"0.75< Index <=1.00", "0.50< Index <=0.75", "0.25< Index <=0.50", "0.00< Index <=0.25"};
    for (int i = 0; i < 4; ++i) {
        auto* sample = new QFrame(legend);
        // The samples are 4, 3, 2 and 1 pixels thick, the thickest for the highest index range.
        sample->setFixedSize(40, 4 - i);
        sample->setStyleSheet("background: black;");
        lgrid->addWidget(sample, i, 0);
        lgrid->addWidget(new QLabel(captions[i], legend), i, 1);
    }
    bottom->addWidget(legend);

    auto* contouring = new QGroupBox("Contouring", this);
    auto* cgrid = new QGridLayout(contouring);
    auto* contourMap = new QPushButton("Contour Map", contouring);
    contourMap->setObjectName("cmdContourMap");
    auto* lastResult = new QPushButton("Last Result", contouring);
    lastResult->setObjectName("CmdLoadContour");
    cgrid->addWidget(contourMap, 0, 0);
    cgrid->addWidget(lastResult, 0, 1);
    connect(contourMap, &QPushButton::clicked, this, [this] { ContourMap(); });
    cgrid->addWidget(new QLabel("Bus Id", contouring), 1, 0);
    m_hoverId = new QLineEdit(contouring);
    m_hoverId->setObjectName("TxtBusID");
    m_hoverId->setReadOnly(true);
    cgrid->addWidget(m_hoverId, 1, 1);
    cgrid->addWidget(new QLabel("Value", contouring), 2, 0);
    m_hoverValue = new QLineEdit(contouring);
    m_hoverValue->setObjectName("TxtBusValue");
    m_hoverValue->setReadOnly(true);
    cgrid->addWidget(m_hoverValue, 2, 1);
    bottom->addWidget(contouring);
    connect(lastResult, &QPushButton::clicked, this, [this] { LastResult(); });

    auto* buttons = new QVBoxLayout;
    auto* update = new QPushButton("Update", this);
    update->setObjectName("cmdGISUpdate");
    auto* clear = new QPushButton("Clear", this);
    clear->setObjectName("cmdClear");
    m_refreshing = new QLabel(this);
    m_refreshing->setObjectName("lblRefreshing");
    buttons->addWidget(update);
    buttons->addWidget(clear);
    buttons->addWidget(m_refreshing);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar1");
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    buttons->addWidget(m_progress);
    buttons->addStretch();
    bottom->addLayout(buttons);
    top->addLayout(bottom);

    connect(update, &QPushButton::clicked, this, [this] { Update(); });
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    // Entry 0 shows the maintenance page and its legend; the other entries share the second page
    // and the index legend.
    connect(m_feature, &QComboBox::currentIndexChanged, this,
            [legend, mtnLegend, pages](int index) {
                legend->setVisible(index >= 1);
                mtnLegend->setVisible(index == 0);
                pages->setCurrentIndex(index >= 1 ? 1 : 0);
            });

    // The form is never narrower than 11970 twips nor lower than 8940.
    setMinimumSize(11970 / 15, 8940 / 15);
    resize(1180, 700);
    try {
        LoadBaseMap(m_context.folders.install, m_layers);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    m_canvas->ShowLayers(m_layers);
    LoadStudy();
    m_feature->setCurrentIndex(0);
    // The box already stands on entry 0, so the call above sends no signal and the index legend
    // has to be hidden by hand.
    legend->setVisible(false);
    // There is no contour yet, so the legend appears without numbers.
    DrawColorLegend(false);
    if (host) host->SetStatusPanel(3, "", false);
}

// Study, Contour and Outages are defined in this file, and a pointer that owns one of them can
// only delete it where the type is complete.
GisForm::~GisForm() = default;

// The state of the voltage boxes in class order, which is the order the drawing functions are
// given.
VoltageChecks GisForm::Checks() const {
    VoltageChecks checks{};
    for (int i = 0; i < kVoltageClasses; ++i)
        checks[static_cast<std::size_t>(i)] = m_kv[static_cast<std::size_t>(i)]->isChecked();
    return checks;
}

// Reads what the drawings need from the case folder, in steps that can fail on their own: the
// outages, then whether a simulation succeeded, its settings, and at last the bus prices. Each
// later step needs the ones before it, except that the outages are independent.
void GisForm::LoadStudy() {
    try {
        // Read before the simulation is tested, because the maintenance drawing works without a
        // solution. The list is kept only when the whole file was read.
        auto outages = std::make_unique<Outages>();
        outages->list = ReadSubstationOutages((fs::path(m_context.CasePath) / "SubStationOutage.DAT").string());
        m_outages = std::move(outages);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Exclamation);
    }
    m_simulated = app::IsSimulationSuccessful(m_context, "");
    // Without a study the trial box shows a fixed "1" and cannot be changed; the settings replace
    // it below.
    m_trial->clear();
    m_trial->addItem("1");
    m_trial->setEnabled(false);
    if (!m_simulated) return;
    try {
        // Handed to m_study only after the settings were read, so m_study is either null or has
        // its settings.
        auto study = std::make_unique<Study>();
        study->settings = app::StudySettings::Read(m_context.CasePath, app::ElementKind::Line);
        m_study = std::move(study);
    } catch (const std::exception& e) {
        // The index can still be drawn from what the case database holds.
        m_refreshing->setText(QString::fromStdString(e.what()));
        return;
    }
    m_monteCarlo = m_study->settings.monteCarlo;
    m_trial->clear();
    for (const std::string& t : m_study->settings.TrialChoices()) m_trial->addItem(QString::fromStdString(t));
    m_trial->setEnabled(m_study->settings.TrialBoxEnabled());
    for (int y : m_study->settings.Years()) m_year->addItem(QString::number(y));
    // The date range of the first study year's file; another year chosen
    // later keeps these dates (only their month and day count there).
    FillYear();
    if (m_study->prices.Read((fs::path(m_context.CasePath) / kBusPriceListFile).string())) {
        std::string error;
        try {
            // The settings above were read for lines. The prices need the hourly file and the map
            // of the buses, so the settings are read a second time for that kind; the file of the
            // start year is used.
            const app::StudySettings bus = app::StudySettings::Read(m_context.CasePath, app::ElementKind::Bus);
            m_study->prices.Compute(bus.HourlyPath(bus.startYear), bus.map.values, error, BusyPointer::Hook);
            // A returned error and a thrown one are brought to the same numbered text, so a single
            // message below serves both.
            if (!error.empty()) error = app::NumberedErrorText(error);
        } catch (const std::exception& e) {
            error = app::NumberedErrorText(e);
        }
        if (!error.empty()) m_prompt.MessageBox(error);
    }
}

// Limits both date boxes to the period covered by the chosen year's file and sets them to its
// first and last day. Does nothing without a study or a chosen year.
void GisForm::FillYear() {
    if (!m_study || m_year->currentIndex() < 0) return;
    app::YearSelection sel;
    std::string error;
    if (!app::SelectYear(m_study->settings, m_year->currentText().toInt(), sel, error)) {
        // Told in the status label and not in a message; the dates stay as they were.
        m_refreshing->setText(QString::fromStdString(error));
        return;
    }
    const QDate first(sel.file.startYear, sel.file.startMonth, sel.file.startDay);
    const QDate last(sel.file.endYear, sel.file.endMonth, sel.file.endDay);
    // The range goes first, so that the dates set next lie inside the limits in force.
    for (DateField* d : {m_start, m_end}) d->setDateRange(first, last);
    m_start->setDate(first);
    m_end->setDate(last);
}

// Redraws the bus and branch layers for the chosen feature. For an index feature this can take two
// steps: computing the index into the case, when "Update Index" is checked, and drawing it.
void GisForm::Update() {
    const fs::path folder(m_context.CasePath);
    for (const char* name : {kBusLayer, kBranchLayer}) {
        std::error_code ec;
        // The form with an error code does not throw, and a file that is not there is no error.
        fs::remove(folder / name, ec);
        m_layers.EnsureOnTop(name);
    }
    const auto feature = static_cast<GisFeature>(m_feature->currentIndex());
    // These three features need a solution; the maintenance drawing does not.
    const bool index = feature == GisFeature::LineFlow || feature == GisFeature::ShadowPrice ||
                       feature == GisFeature::CongestionHours;
    if (index && !m_simulated) {
        m_prompt.MessageBox(kNoSolution, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return;
    }
    // The drawing keeps the form's pointer (the main window shows the
    // hourglass while the form is open); only the index computation below
    // shows the hourglass.
    if (feature == GisFeature::Maintenance) {
        MaintenanceOptions options;
        options.checks = Checks();
        const QDate from = m_mtnStart->date(), to = m_mtnEnd->date();
        options.from = OleDateTime(from.year(), from.month(), from.day());
        options.to = OleDateTime(to.year(), to.month(), to.day());
        options.showDate = m_showDate->isChecked();
        options.showBusName = m_showBusNameMtn->isChecked();
        options.showAllDates = m_showAllDates->isChecked();
        // When the outage file could not be read the list stays empty, and the schedule is drawn
        // without it.
        if (m_outages) options.outages = m_outages->list;
        options.status = [this](const std::string& text) { m_refreshing->setText(QString::fromStdString(text)); };
        options.progress = BarProgress(m_progress);
        try {
            // An error is told, but the method goes on, so the map is still refreshed and the
            // layers saved.
            DrawMaintenance(m_context.CaseConnection, options, m_layers);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(std::string("ResetMtnLayer Error: ") + e.what());
        }
    }
    // Unchecked, the computation is skipped and the index is drawn from what the case already
    // holds.
    if (index && m_updateIndex->isChecked()) {
        std::string error;
        // The computation runs under the hourglass; its error is told under it too.
        std::optional<BusyPointer> busy;
        // A successful simulation is not enough: its settings may have failed to load, which
        // leaves m_study null.
        if (!m_study) {
            error = "SimulationControl.txt of the case cannot be read.";
        } else if (m_trial->currentText() == "All") {
            // The request carries a single trial number, and "All" has none.
            error = "Please select one trial: the index cannot be computed for \"All\".";
        } else {
            IndexRequest r;
            r.feature = feature;
            r.progress = BarProgress(m_progress);
            r.path = m_study->settings.HourlyPath(m_year->currentText().toInt());
            r.lines = m_study->settings.map;
            r.startMonth = m_start->date().month();
            r.startDay = m_start->date().day();
            r.startYear = m_start->date().year();
            r.endMonth = m_end->date().month();
            r.endDay = m_end->date().day();
            r.endYear = m_end->date().year();
            r.monteCarlo = m_monteCarlo;
            r.trial = m_trial->currentText().trimmed().toInt();
            // Started only once the request is complete, so the two refusals above are told under
            // the normal pointer. The optional lives until the end of the outer block, which keeps
            // the hourglass up during the message below.
            busy.emplace();
            try {
                ComputeSolutionIndex(m_context.CaseConnection, r, error);
                if (!error.empty()) error = app::NumberedErrorText(error);
            } catch (const std::exception& e) {
                error = app::NumberedErrorText(e);
            }
        }
        if (!error.empty()) m_prompt.MessageBox(error);
    }
    // Also reached after a failed computation; the drawing then shows what the case holds.
    if (index) {
        IndexDrawOptions options;
        options.checks = Checks();
        options.showValue = m_showValue->isChecked();
        options.showBusName = m_showName->isChecked();
        options.progress = BarProgress(m_progress);
        // The price labels need the study. Without it the option is passed over and no label
        // function is set.
        if (m_showLmp->isChecked() && m_study) {
            // A plain pointer into m_study, good for the call below because m_study is not
            // replaced while the drawing runs.
            const BusPriceList* prices = &m_study->prices;
            options.priceLabel = [prices](long long bus) { return prices->Label(bus); };
        }
        options.status = [this](const std::string& text) { m_refreshing->setText(QString::fromStdString(text)); };
        try {
            DrawSolutionIndex(m_context.CaseConnection, options, m_layers);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(std::string("ResetSolutionIndex Error: ") + e.what());
        }
    }
    // The layers stay where they are: only the contour display and "Last
    // Result" order them.
    RefreshLabelSize();
    // Comes after RefreshLabelSize, so the files hold the labels in their last size. That call has
    // also given the layers to the canvas, which is why there is no ShowLayers here.
    SaveLayers();
}

// Writes the bus and branch layers to the case folder, where LastResult looks for them. A layer
// that is not in the set is passed over, and the first failure ends the saving with one message.
void GisForm::SaveLayers() {
    const fs::path folder(m_context.CasePath);
    for (const char* name : {kBusLayer, kBranchLayer}) {
        const MapLayer* layer = m_layers.Find(name);
        if (!layer) continue;
        try {
            SaveLayer((folder / name).string(), *layer);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
            return;
        }
    }
}

// Takes the drawn layers off the map only. Their files stay in the case folder, so "Last Result"
// can bring back the branches, the buses and the contour.
void GisForm::Clear() {
    for (const char* name : {kContourLayer, kBranchLayer, kBusLayer, kMaskLayer}) m_layers.Remove(name);
    m_canvas->ShowLayers(m_layers);
}

// The chosen area option takes part in the order, so this has to run again after the option has
// changed.
void GisForm::OrderLayers() { OrderMapLayers(m_layers, m_areaSelectionIndex); }

void GisForm::ShowMask() {
    // A fresh copy of the template in the case folder, cut by the shape option.
    const fs::path file = fs::path(m_context.CasePath) / LayerFileName(kMaskLayer);
    const fs::path original = fs::path(m_context.folders.install) / LayerFileName(kMaskTemplate);
    // The old mask goes first, so when loading, cutting or saving fails the map has no mask
    // instead of one cut for an earlier choice.
    m_layers.Remove(kMaskLayer);
    std::error_code ec;
    fs::remove(file, ec);
    try {
        MapLayer mask = LoadLayer(original.string());
        // The layer comes from the template and still has its name. Only this copy is changed and
        // saved, under the mask's own file name; the template in the install folder is not
        // written.
        mask.name = kMaskLayer;
        CutMask(mask, m_areaSelectionIndex, m_layers.Find(kUsaLayer), m_layers.Find(kCanadaLayer), m_selection);
        SaveLayer(file.string(), mask);
        // Reached only after the save has succeeded, so the mask on the map and the one in the
        // file agree.
        m_layers.Ensure(kMaskLayer).features = std::move(mask.features);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
}

// Reads the calculator's cells and bus colours from the folder and puts them on the map as the
// contour layer. Returns false only when these files cannot be read. m_ramp and m_rampUnit must be
// set before the call, because the legend is drawn from them.
bool GisForm::ShowContour(const std::string& exchangeFolder, int brightness, double resolution) {
    // The legend shows the new ramp before the result files are read.
    DrawColorLegend(true);
    // Filled apart from m_contour, so when reading fails the contour layer and the bus values of
    // the former contour stay in place.
    auto contour = std::make_unique<Contour>();
    MapLayer layer;
    try {
        layer = ReadContourLayer((fs::path(exchangeFolder) / kCellFile).string(),
                                 (fs::path(exchangeFolder) / kBusColorFile).string(), brightness, resolution,
                                 contour->buses, BarProgress(m_progress));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
        return false;
    }
    const fs::path file = fs::path(m_context.CasePath) / kContourLayer;
    std::error_code ec;
    fs::remove(file, ec);
    m_layers.Remove(kContourLayer);
    m_layers.Ensure(kContourLayer).features = std::move(layer.features);
    // A failed save is told, but the contour is already among the layers and is still shown.
    try {
        SaveLayer(file.string(), *m_layers.Find(kContourLayer));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    // The mask is made before the ordering, which needs every layer to be present.
    ShowMask();
    // The values for Hover change together with the layer they belong to.
    m_contour = std::move(contour);
    m_contourShown = true;
    OrderLayers();
    m_canvas->ShowLayers(m_layers);
    return true;
}

void GisForm::ContourMap() {
    // The dialog works on this form's own area selection and index, so the choice is kept for the
    // next opening and is there for ShowMask and OrderLayers afterwards.
    GisContourForm form(m_context, m_prompt, m_selection, m_areaSelectionIndex, this);
    // Both are needed: the dialog must be accepted and a drawing must have been made, or there is
    // no work folder to take.
    if (form.exec() != QDialog::Accepted || !form.Drawn()) return;
    // A QTemporaryDir deletes its folder when it is destroyed. Taking it over keeps the result
    // files until ShowContour has read them, even though the dialog gave it up.
    const auto work = form.TakeWorkFolder();
    // Set before ShowContour, whose first step draws the legend from the ramp and its unit.
    m_ramp = form.Ramp();
    m_rampUnit = form.Unit();
    ShowContour(work->path().toStdString(), form.Brightness(), form.Resolution());
}

// Writes the ends of the ramp beside it: values[0] is the maximum and values[4] the minimum. With
// withValues false both labels are empty.
void GisForm::DrawColorLegend(bool withValues) {
    const auto label = [this, withValues](double value) {
        return withValues ? QString::fromStdString(app::FormatWithMask(value, "###,###.##") + " " + m_rampUnit) : QString();
    };
    m_rampMax->setText(label(m_ramp.values[0]));
    m_rampMin->setText(label(m_ramp.values[4]));
    m_rampLegend->update();
    // No layout holds the box, so it has to be fitted to the new label texts here.
    m_rampLegend->parentWidget()->adjustSize();
    m_rampLegend->parentWidget()->show();
}

void GisForm::LastResult() {
    // The files are read only when nothing but the base map is loaded, so a drawing already on the
    // map is not replaced. In that case only the order of the layers is renewed.
    const bool baseMapOnly = std::all_of(m_layers.Layers().begin(), m_layers.Layers().end(),
                                         [](const MapLayer& l) { return IsBaseLayer(l.name); });
    if (baseMapOnly) {
        for (const char* name : {kBranchLayer, kBusLayer, kContourLayer}) {
            const fs::path file = fs::path(m_context.CasePath) / name;
            // A layer that was never saved for this case is no error.
            if (!fs::exists(file)) continue;
            try {
                // The right side of the assignment is evaluated first, so a file that cannot be
                // read leaves no empty layer behind.
                m_layers.Ensure(name).features = LoadLayer(file.string()).features;
            } catch (const std::exception& e) {
                m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
            }
        }
    }
    OrderLayers();
    m_canvas->ShowLayers(m_layers);
}

// Works only after ShowContour, which supplies the bus values; a contour layer read by LastResult
// brings none. Away from a bus the boxes keep the last one found.
void GisForm::Hover(double lon, double lat) {
    if (!m_contourShown || !m_contour) return;
    if (const ContourBusEntry* bus = HoverBus(m_contour->buses, lon, lat)) {
        m_hoverId->setText(QString::fromStdString(bus->id));
        m_hoverValue->setText(QString::fromStdString(SingleText(bus->value)));
    }
}

// Sizes the branch labels for the current zoom and visible area, then shows the layers. They are
// shown even without a branch layer, and Update relies on that.
void GisForm::RefreshLabelSize() {
    if (MapLayer* branch = m_layers.Find(kBranchLayer)) {
        const QRectF r = m_canvas->VisibleDegrees();
        const app::gis::Progress bar = BarProgress(m_progress);
        bool shown = false;
        // The status text stays as the drawing and the re-sizing left it.
        app::gis::RefreshLabelSize(
            *branch, r.left(), r.top(), r.right(), r.bottom(), m_canvas->Zoom(),
            [this, &bar, &shown](long long done, long long total) {
                // Written at the first progress report only, so the former status text stays when
                // there was nothing to size.
                if (!shown) m_refreshing->setText("Refreshing...");
                shown = true;
                bar(done, total);
            });
    }
    m_canvas->ShowLayers(m_layers);
}

void GisForm::PressTool(int button) {
    // The four tool buttons toggle by themselves; this keeps a single one pressed and presses the
    // active one again when it is clicked twice.
    for (int i = 0; i < 4; ++i) m_tools[static_cast<std::size_t>(i)]->setChecked(i == button);
    switch (button) {
    case 0: m_canvas->SetTool(MapCanvas::Tool::Arrow); break;
    case 1: m_canvas->SetTool(MapCanvas::Tool::ZoomIn); break;
    case 2: m_canvas->SetTool(MapCanvas::Tool::ZoomOut); break;
    case 3: m_canvas->SetTool(MapCanvas::Tool::Pan); break;
    // The only other button is Copy. The grabbed picture includes the canvas's child widgets, so
    // the colour legend is copied with the map.
    default: QApplication::clipboard()->setPixmap(m_canvas->grab()); break;
    }
}

// The openers keep references to context and prompt and a plain pointer to the parent, so all
// three must live as long as the openers can be called. Each opening builds a new form, and
// nothing is carried over from the last one except what was stored in the case.
void RegisterGisForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    openers.Register("frmGIS", [parent, &context, &prompt](const app::FormRequest&) {
        // The main window shows the hourglass while the form loads and until
        // it closes; the form keeps its own pointer.
        const WindowBusy busy(parent);
        GisForm form(context, prompt, parent);
        form.exec();
    });
    openers.Register("frmGISData", [parent, &context, &prompt](const app::FormRequest&) {
        const WindowBusy busy(parent);
        GisDataForm form(context, prompt, parent);
        // A form that could not load has already shown its message, so it is dropped without being
        // run.
        if (form.Loaded()) form.exec();
    });
}

}  // namespace tq::ui
