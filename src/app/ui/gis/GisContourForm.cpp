/*
 * Runs the contour options dialog: it gathers the variable, time span, colour ramp, slider and
 * area choices, collects one value per bus, and hands the result to an external calculator.
 * GetData writes the bus values into the case folder, derives the ramp's breakpoints from them and
 * sets m_dataReady, which Draw requires; a configuration loaded without error sets it as well.
 * Draw runs the calculator in a temporary folder and keeps that folder in m_work only on success,
 * after which the dialog closes as accepted and a caller can take the folder. The ramp in m_ramp
 * is shared state: text boxes, arrows, swatches, GetData and LoadConfig change it, and the views
 * are refreshed after each change.
 */
#include "app/ui/gis/GisContourForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

#include "app/core/gis/BaseMap.h"
#include "app/core/gis/ContourConfig.h"
#include "app/core/gis/ContourData.h"
#include <sstream>
#include <stdexcept>
#include "app/core/results/StudySettings.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/ShellErrors.h"
#include "app/ui/shell/UpDownArrows.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"

namespace tq::ui {

namespace fs = std::filesystem;
using namespace app::gis;

// Maps the resolution slider's position to the number passed to the calculator. The steps are
// uneven, so a table is used in place of a formula: position 2, the dialog's initial one, gives
// 0.04. Positions outside 0 to 10 are clamped to the nearest end.
double ResolutionOfPosition(int position) {
    static constexpr double v[11] = {0.01, 0.02, 0.04, 0.05, 0.06, 0.08, 0.1, 0.2, 0.3, 0.4, 0.5};
    return v[std::clamp(position, 0, 10)];
}

// Same scheme for the influence slider: position 4 gives 1 and position 10, the initial one, gives
// 5000. The table must keep 11 entries to match both the slider range and the clamp.
double InfluenceOfPosition(int position) {
    static constexpr double v[11] = {0.05, 0.1, 0.2, 0.4, 1, 10, 20, 50, 100, 200, 5000};
    return v[std::clamp(position, 0, 10)];
}

namespace {

// The order matters twice: GetData sends the chosen index plus 1 as the request's variable number,
// and uses the same index into kUnits. Any change here needs the matching change there.
const char* kVariables[7] = {"LMP ($/MWh)",      "LMP - Congestion ($/MWh)", "LMP - Loss ($/MWh)", "Load (MW)",
                             "Load Payment ($)", "Unserved Load (MWh)",      "Unserved Load Cost ($)"};
// Parallel to kVariables: entry i is the unit of variable i, so index 3, "Load (MW)", gives "MW".
const char* kUnits[7] = {"$/MWh", "$/MWh", "$/MWh", "MW", "$", "MWh", "$"};

// Narrowing to float and printing 7 significant digits hides the tail that binary fractions pick
// up in double arithmetic, so a value stored as 0.1f shows as 0.1 and not 0.1000000014901161.
QString Number(double v) { return QString::number(static_cast<float>(v), 'g', 7); }

}  // namespace

RampLegend::RampLegend(const ColorRamp& ramp, QWidget* parent) : QWidget(parent), m_ramp(ramp) { setFixedSize(40, 160); }

// Sweeps the ramp's 0 to 40 scale from the top down in tenths and draws one horizontal line per
// step. At the fixed height of 160, position 40 lands on row 0, position 20 on row 79 (79.5 cut
// down) and position 0 on row 159. The 401 steps outnumber the rows, so no row is left unpainted.
// A ramp that is not drawable leaves the widget blank.
void RampLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_ramp.Drawable()) return;
    for (int i = 400; i >= 0; --i) {
        const double y = i / 10.0;
        const RGBColor c = m_ramp.AtPosition(y);
        p.setPen(QColor(c.red, c.green, c.blue));
        const int py = static_cast<int>((40 - y) * (height() - 1) / 40.0);
        p.drawLine(0, py, width(), py);
    }
}

// Builds the widgets and their handlers first, then shows the ramp, and reads the study settings
// last, so a case whose settings cannot be read still gets a complete dialog. Handlers are tied to
// signals that user action or click() sends, not setChecked() or setText(); code that sets a
// widget directly must therefore update the matching state itself.
GisContourForm::GisContourForm(app::AppContext& context, app::Prompt& prompt, AreaSelection& selection,
                               int& areaSelectionIndex, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt), m_selection(selection), m_areaIndex(areaSelectionIndex) {
    setObjectName("frmGISContour");
    setWindowTitle("Contouring Options");
    program = (fs::path(m_context.folders.programs) / "Dorimble").string();
    auto* top = new QHBoxLayout(this);

    auto* vars = new QGroupBox("Variable Selection", this);
    auto* vg = new QGridLayout(vars);
    int row = 0;
    auto* component = new QComboBox(vars);
    component->setObjectName("cmbComponent");
    component->addItem("Bus");
    vg->addWidget(new QLabel("Component: "), row, 0);
    vg->addWidget(component, row++, 1);
    m_variable = new QComboBox(vars);
    m_variable->setObjectName("cmbVariable");
    for (const char* v : kVariables) m_variable->addItem(v);
    vg->addWidget(new QLabel("Variable: "), row, 0);
    vg->addWidget(m_variable, row++, 1);
    m_year = new QComboBox(vars);
    m_year->setObjectName("cmbYear");
    vg->addWidget(new QLabel("Year:"), row, 0);
    vg->addWidget(m_year, row++, 1);
    m_trial = new QComboBox(vars);
    m_trial->setObjectName("cmbMonteCarlo");
    vg->addWidget(new QLabel("Monte Carlo:"), row, 0);
    vg->addWidget(m_trial, row++, 1);
    // The ids carry meaning: 1 is the individual hour and 0 the period average. SaveConfig,
    // LoadConfig and GetData all test or select by these numbers.
    m_timeOption = new QButtonGroup(this);
    auto* individual = new QRadioButton("Individual Hour", vars);
    individual->setObjectName("optTimeOption_1");
    individual->setChecked(true);
    auto* period = new QRadioButton("Period Average", vars);
    period->setObjectName("optTimeOption_0");
    m_timeOption->addButton(individual, 1);
    m_timeOption->addButton(period, 0);
    vg->addWidget(individual, row++, 0, 1, 2);
    m_date = new DateField(vars);
    m_date->setObjectName("DateStart");
    m_hour = new QComboBox(vars);
    m_hour->setObjectName("comboHour");
    for (int h = 1; h <= 24; ++h) m_hour->addItem(QString::number(h));
    vg->addWidget(new QLabel("Date:"), row, 0);
    vg->addWidget(m_date, row++, 1);
    vg->addWidget(new QLabel("Hour:"), row, 0);
    vg->addWidget(m_hour, row++, 1);
    vg->addWidget(period, row++, 0, 1, 2);
    m_start = new DateField(vars);
    m_start->setObjectName("DateStart1");
    m_end = new DateField(vars);
    m_end->setObjectName("DateEnd");
    vg->addWidget(new QLabel("Start date:"), row, 0);
    vg->addWidget(m_start, row++, 1);
    vg->addWidget(new QLabel("End date:"), row, 0);
    vg->addWidget(m_end, row++, 1);
    for (DateField* d : {m_date, m_start, m_end}) d->setDisplayFormat("M/d/yyyy");
    // The ids 0, 1 and 2 are used as numbers in GetData, which adds 1 to get the ContourPeriod
    // value, so the order of the captions must follow that enumeration.
    m_tou = new QButtonGroup(this);
    auto* touRow = new QHBoxLayout;
    const char* tou[3] = {"All", "On-peak", "Off-peak"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(tou[i], vars);
        b->setObjectName(QString("optTOU_%1").arg(i));
        b->setChecked(i == 0);
        m_tou->addButton(b, i);
        touRow->addWidget(b);
    }
    vg->addLayout(touRow, row++, 0, 1, 2);
    // Keeps only the fields of the chosen time option usable: date and hour for a single hour, or
    // start, end and the three peak buttons for a period.
    auto enableTime = [this] {
        const bool single = m_timeOption->checkedId() == 1;
        m_date->setEnabled(single);
        m_hour->setEnabled(single);
        m_start->setEnabled(!single);
        m_end->setEnabled(!single);
        for (QAbstractButton* b : m_tou->buttons()) b->setEnabled(!single);
    };
    connect(m_timeOption, &QButtonGroup::idClicked, this, enableTime);
    // idClicked is not sent for the setChecked() call made above, so the initial enabled state has
    // to be set by hand.
    enableTime();
    top->addWidget(vars);

    auto* plot = new QGroupBox("Plot Selection", this);
    auto* pg = new QGridLayout(plot);
    m_legend = new RampLegend(m_ramp, plot);
    m_legend->setObjectName("ContourColorCtrl");
    pg->addWidget(m_legend, 0, 0, 5, 1);
    // Breakpoints run from index 0, the maximum, down to index 4, the minimum. The same index
    // picks the text box, swatch, ramp value and ramp colour, and other methods rely on 0 and 4
    // being the two ends.
    const char* names[5] = {"Maximum", "Break High", "Normal", "Break Low", "Minimum"};
    const char* boxes[5] = {"TxtMax", "TxtBreakhigh", "TxtNormal", "TxtBreaklow", "TxtMin"};
    const char* swatchNames[5] = {"LblMaxColor", "LblBreakhighColor", "LblNormalColor", "LblBreaklowColor",
                                  "LblMinColor"};
    for (int i = 0; i < 5; ++i) {
        pg->addWidget(new QLabel(names[i], plot), i, 1);
        auto* box = new QLineEdit(plot);
        box->setObjectName(boxes[i]);
        box->setMaximumWidth(90);
        m_breaks[static_cast<std::size_t>(i)] = box;
        pg->addWidget(box, i, 2);
        // The arrow handler below keeps this reference for as long as the arrows exist, so the
        // elements of m_ramp.values must stay where they are; changing them in place is fine,
        // moving them is not.
        auto& value = m_ramp.values[static_cast<std::size_t>(i)];
        const QByteArray upDownName = QString("CmbUpDown%1").arg(i + 1).toLatin1();
        pg->addWidget(MakeUpDownArrows(plot, upDownName.constData(),
                                       [this, &value](bool up) {
                                           // The step comes from GetData as a hundredth of the
                                           // range between the outer breakpoints: with 150 and 50
                                           // it is 1, so one press up takes 150 to 151.
                                           value = static_cast<float>(value) + (up ? m_step : -m_step);
                                           ShowBreakpoints();
                                       }),
                      i, 3, 1, 2);
        // textEdited reports typing only. The setText() calls in ShowBreakpoints do not send it,
        // so refreshing the boxes does not feed their rounded text back into the ramp.
        connect(box, &QLineEdit::textEdited, this, [this, i] { ReadBreakpoint(i); });
        // A click on the swatch picks the breakpoint's colour.
        auto* swatch = new QPushButton(plot);
        swatch->setObjectName(swatchNames[i]);
        swatch->setFixedSize(20, 14);
        m_swatches[static_cast<std::size_t>(i)] = swatch;
        pg->addWidget(swatch, i, 5);
        connect(swatch, &QPushButton::clicked, this, [this, i] { PickColor(i); });
    }
    m_unitLabel = new QLabel("( Unit: )", plot);
    m_unitLabel->setObjectName("lblUnit");
    pg->addWidget(m_unitLabel, 5, 0, 1, 2);
    // Ticking either box only takes its breakpoint from the box again.
    auto* ignoreMax = new QCheckBox("Ignore Above Max", plot);
    ignoreMax->setObjectName("ChkMax");
    auto* ignoreMin = new QCheckBox("Ignore Below Min", plot);
    ignoreMin->setObjectName("ChkMin");
    connect(ignoreMax, &QCheckBox::clicked, this, [this] { ReadBreakpoint(0); });
    connect(ignoreMin, &QCheckBox::clicked, this, [this] { ReadBreakpoint(4); });
    auto* ignoreRow = new QHBoxLayout;
    ignoreRow->addWidget(ignoreMax);
    ignoreRow->addWidget(ignoreMin);
    pg->addLayout(ignoreRow, 5, 2, 1, 4);
    // Makes one labelled slider with positions 0 to 10 at grid row "at". The positions are indexes
    // or factors, not final values; ResolutionOfPosition, InfluenceOfPosition and Brightness
    // convert three of them, while the fuzzy degree is used as it stands.
    auto slider = [&](const char* name, const char* caption, int position, int at) {
        auto* s = new QSlider(Qt::Horizontal, plot);
        s->setObjectName(name);
        s->setRange(0, 10);
        s->setSingleStep(1);
        s->setPageStep(5);
        s->setTickPosition(QSlider::TicksBelow);
        s->setValue(position);
        // The tip follows the user's moves; a position set by a loaded
        // configuration leaves it.
        connect(s, &QAbstractSlider::actionTriggered, s,
                [s](int) { s->setToolTip(QString("Value = %1").arg(s->sliderPosition())); });
        pg->addWidget(new QLabel(caption, plot), at, 0, 1, 2);
        pg->addWidget(s, at, 2, 1, 4);
        return s;
    };
    pg->addWidget(new QLabel("Low             Medium              High", plot), 6, 2, 1, 4);
    m_resolution = slider("SldResolution", "Resolution Degree", 2, 7);
    m_influence = slider("SldInfluence", "Influence Radius", 10, 8);
    m_fuzzy = slider("SldFuzzy", "Fuzzy Degree", 5, 9);
    m_brightness = slider("SldBrightness", "Brightness", 5, 10);

    auto* shape = new QGroupBox("Shape Selection", plot);
    auto* sl = new QVBoxLayout(shape);
    auto* shapes = m_shapes = new QButtonGroup(this);
    const char* shapeCaptions[3] = {"Polygon Shape", "Polygon Shape (US and Canada)",
                                    "Select US States and Canada provinces"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(shapeCaptions[i], shape);
        b->setObjectName(QString("Option1_%1").arg(i));
        shapes->addButton(b, i);
        sl->addWidget(b);
    }
    // setChecked() on the next line does not run the idClicked handler, so the index is set here
    // to agree with the button that starts out checked.
    m_areaIndex = 1;
    shapes->button(1)->setChecked(true);
    connect(shapes, &QButtonGroup::idClicked, this, [this](int id) {
        m_areaIndex = id;
        // Single states count only for shape 2, so leaving it empties them. The second idClicked
        // handler further down unchecks the boxes to match.
        if (id < 2) m_selection.ClearStates();
    });
    pg->addWidget(shape, 11, 0, 1, 6);
    top->addWidget(plot);

    // The state and province boxes (shape 2).
    auto* areas = new QWidget(this);
    areas->setObjectName("freAreas");
    auto* al = new QVBoxLayout(areas);
    al->setContentsMargins(0, 0, 0, 0);
    auto* us = new QGroupBox("United States", areas);
    us->setObjectName("Frame1");
    auto* ug = new QGridLayout(us);
    std::vector<QCheckBox*> stateBoxes, provinceBoxes;
    for (int i = 0; i < AreaSelection::kStates; ++i) {
        auto* b = new QCheckBox(kStateCodes[static_cast<std::size_t>(i)], us);
        b->setObjectName(QString("Check1_%1").arg(i));
        ug->addWidget(b, i / 6, i % 6);
        // clicked, unlike toggled, is not sent by setChecked(), so the code that clears or syncs
        // the boxes does not write to m_selection through this handler.
        connect(b, &QCheckBox::clicked, this, [this, i](bool on) {
            if (on) m_selection.SetState(i);
            else m_selection.UnsetState(i);
        });
        stateBoxes.push_back(b);
    }
    auto* clearUs = new QPushButton("Clear", us);
    clearUs->setObjectName("CmdStateSelectionClear");
    ug->addWidget(clearUs, 9, 4, 1, 2);
    auto* ca = new QGroupBox("Canada", areas);
    auto* cg = new QGridLayout(ca);
    // The base map's order (feature i + 1 of "Canada"), then NU, which lies
    // within NT's feature.
    for (int i = 0; i < 13; ++i) {
        auto* b = new QCheckBox(i < AreaSelection::kProvinces ? kProvinceCodes[static_cast<std::size_t>(i)] : "NU", ca);
        b->setObjectName(QString("Check2_%1").arg(i));
        b->setEnabled(i < AreaSelection::kProvinces);  // NU lies within NT's feature
        cg->addWidget(b, i / 6, i % 6);
        connect(b, &QCheckBox::clicked, this, [this, i](bool on) {
            if (on) m_selection.SetCanada(i);
            else m_selection.UnsetCanada(i);
        });
        provinceBoxes.push_back(b);
    }
    auto* clearCa = new QPushButton("Clear", ca);
    clearCa->setObjectName("cmdClearCanada");
    cg->addWidget(clearCa, 2, 4, 1, 2);
    al->addWidget(us);
    al->addWidget(ca);
    al->addStretch();
    top->addWidget(areas);
    // Touches the boxes only. Each caller must see that m_selection is cleared as well, or the
    // view and the selection drift apart.
    auto uncheck = [](const std::vector<QCheckBox*>& boxes) {
        for (QCheckBox* b : boxes) b->setChecked(false);
    };
    connect(clearUs, &QPushButton::clicked, this, [this, uncheck, stateBoxes] {
        uncheck(stateBoxes);
        m_selection.ClearStates();
    });
    connect(clearCa, &QPushButton::clicked, this, [this, uncheck, provinceBoxes] {
        uncheck(provinceBoxes);
        m_selection.ClearCanada();
    });
    // Copies the selection into the boxes, the reverse of their click handlers. LoadConfig calls
    // it after changing m_selection directly. The NU box is left out because its index lies past
    // kProvinces.
    m_syncAreas = [this, stateBoxes, provinceBoxes] {
        for (int i = 0; i < AreaSelection::kStates; ++i) stateBoxes[static_cast<std::size_t>(i)]->setChecked(m_selection.FindState(i));
        for (int i = 0; i < AreaSelection::kProvinces; ++i)
            provinceBoxes[static_cast<std::size_t>(i)]->setChecked(m_selection.FindCanada(i));
    };
    areas->setVisible(false);
    // The dialog is 7450 twips high, 10200 with the state and province boxes.
    connect(shapes, &QButtonGroup::idClicked, areas, [this, areas, uncheck, stateBoxes](int id) {
        areas->setVisible(id == 2);
        if (id < 2) uncheck(stateBoxes);
        // Dividing by 15 turns twips into pixels at 96 dots per inch: 7450 gives 496 and 10200
        // gives 680, with the fraction dropped.
        resize(width(), (id == 2 ? 10200 : 7450) / 15);
    });

    auto* buttons = new QVBoxLayout;
    auto* getData = new QPushButton("Get data", this);
    getData->setObjectName("cmbGetData");
    auto* draw = new QPushButton("Draw", this);
    draw->setObjectName("cmdDraw");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cmCancel");
    auto* save = new QPushButton("Save", this);
    save->setObjectName("CmdSaveConfig");
    auto* load = new QPushButton("Load", this);
    load->setObjectName("CmdLoadConfig");
    buttons->addWidget(getData);
    buttons->addWidget(draw);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    buttons->addWidget(load);
    connect(save, &QPushButton::clicked, this, [this] { SaveConfig(); });
    connect(load, &QPushButton::clicked, this, [this] { LoadConfig(); });
    buttons->addStretch();
    top->addLayout(buttons);
    connect(getData, &QPushButton::clicked, this, [this] { GetData(); });
    // The dialog closes only when Draw succeeds; after a failure it stays open with the user's
    // choices intact.
    connect(draw, &QPushButton::clicked, this, [this] {
        if (Draw()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(sizeHint().width(), 7450 / 15);
    ShowBreakpoints();
    PaintSwatches();
    m_selection.Init();
    // Stands in as the one trial choice if the settings cannot be read; on success the list is
    // cleared and filled from the study.
    m_trial->addItem("1");
    m_trial->setEnabled(false);
    try {
        const app::StudySettings s = app::StudySettings::Read(m_context.CasePath, app::ElementKind::Bus);
        m_monteCarlo = s.monteCarlo;
        m_trial->clear();
        for (const std::string& t : s.TrialChoices()) m_trial->addItem(QString::fromStdString(t));
        m_trial->setEnabled(s.TrialBoxEnabled());
        for (int y : s.Years()) m_year->addItem(QString::number(y));
        // Connected only after the years are in, because adding the first item to an empty combo
        // box changes its current index and would run FillYear too early. The call that follows
        // then fills the dates once for the year shown.
        connect(m_year, &QComboBox::currentIndexChanged, this, [this](int) { FillYear(); });
        FillYear();
    } catch (const std::exception&) {
        // No finished run: Get data reports it.
    }
}

// Defaulted here and not in the class because m_work owns a QTemporaryDir, and destroying it needs
// the complete type, which this file includes.
GisContourForm::~GisContourForm() = default;

// Limits the three date fields to the span of the selected year's results and resets them: the
// single date and the start go to the first day, the end to the last. If the settings cannot be
// read or the year cannot be selected, the fields keep what they had.
void GisContourForm::FillYear() {
    try {
        const app::StudySettings s = app::StudySettings::Read(m_context.CasePath, app::ElementKind::Bus);
        app::YearSelection sel;
        std::string error;
        if (!app::SelectYear(s, m_year->currentText().toInt(), sel, error)) return;
        const QDate first(sel.file.startYear, sel.file.startMonth, sel.file.startDay);
        const QDate last(sel.file.endYear, sel.file.endMonth, sel.file.endDay);
        // The range is changed before the dates so that the new days are not set while the limits
        // of the previously selected year still apply.
        for (DateField* d : {m_date, m_start, m_end}) d->setDateRange(first, last);
        m_date->setDate(first);
        m_start->setDate(first);
        m_end->setDate(last);
    } catch (const std::exception&) {
    }
}

// Takes one breakpoint from its text box into the ramp. Text that is not a number, such as a lone
// "-" while typing, leaves the stored value alone. The box itself is not rewritten, which would
// disturb the user's typing.
void GisContourForm::ReadBreakpoint(int breakpoint) {
    const auto i = static_cast<std::size_t>(breakpoint);
    bool ok = false;
    const float v = m_breaks[i]->text().trimmed().toFloat(&ok);
    if (!ok) return;
    m_ramp.values[i] = v;
    m_legend->update();
}

void GisContourForm::ShowBreakpoints() {
    for (int i = 0; i < 5; ++i) m_breaks[static_cast<std::size_t>(i)]->setText(Number(m_ramp.values[static_cast<std::size_t>(i)]));
    m_legend->update();
}

// Works on a reference into m_ramp, so the chosen colour is stored by the assignment; the swatches
// and the legend are then repainted to show it.
void GisContourForm::PickColor(int breakpoint) {
    RGBColor& c = m_ramp.colors[static_cast<std::size_t>(breakpoint)];
    const auto picked = m_prompt.PickColor("Color", app::PickedColor{c.red, c.green, c.blue});
    if (!picked) return;  // Cancel changes nothing
    c = RGBColor{picked->red, picked->green, picked->blue};
    PaintSwatches();
    m_legend->update();
}

void GisContourForm::PaintSwatches() {
    for (int i = 0; i < 5; ++i) {
        const RGBColor c = m_ramp.colors[static_cast<std::size_t>(i)];
        m_swatches[static_cast<std::size_t>(i)]->setStyleSheet(
            QString("background-color: rgb(%1,%2,%3); border: 1px solid gray;").arg(c.red).arg(c.green).arg(c.blue));
    }
}

// Writes the current choices as text to a file the user picks. Returns false on cancel, without a
// message, and on a write error, after showing one.
bool GisContourForm::SaveConfig() {
    const auto path = m_prompt.SaveFileDialog("Save As", "*.txt|*.txt", m_context.CasePath,
                                              "ContourColorConfig.txt");
    if (!path) return false;
    ContourConfig c;
    c.variable = m_variable->currentText().toStdString();
    c.year = m_year->currentText().toStdString();
    c.trial = m_trial->currentText().toStdString();
    c.individualHour = m_timeOption->checkedId() == 1;
    // The slider order is resolution, influence, fuzzy, brightness. LoadConfig reads the array
    // back by index, so both must keep it.
    c.sliders = {m_resolution->value(), m_influence->value(), m_fuzzy->value(), m_brightness->value()};
    c.ramp = m_ramp;
    c.shape = m_areaIndex;
    for (int i = 0; i < AreaSelection::kStates; ++i)
        if (m_selection.FindState(i)) c.states.push_back(i);
    for (int i = 0; i < AreaSelection::kProvinces; ++i)
        if (m_selection.FindCanada(i)) c.provinces.push_back(i);
    try {
        WriteOutputFile(*path, ContourConfigText(c));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
        return false;
    }
    return true;
}

// Applies a saved configuration to the widgets, the ramp and the area selection. The current state
// goes to the parser as its starting point. Cancel and an unreadable file change nothing; a bad
// value inside the file returns false after the parsed settings have been applied.
bool GisContourForm::LoadConfig() {
    const auto path = m_prompt.OpenFileDialog("Open", "*.txt|*.txt", m_context.CasePath,
                                              "ContourColorConfig.txt");
    if (!path) return false;
    std::ifstream in(*path);
    if (!in) {
        m_prompt.MessageBox("Error Occured. Err=" + *path + " cannot be read.");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    ContourConfig start;
    start.ramp = m_ramp;
    start.sliders = {m_resolution->value(), m_influence->value(), m_fuzzy->value(), m_brightness->value()};
    start.shape = m_areaIndex;
    start.individualHour = m_timeOption->checkedId() == 1;
    std::string error;
    const ContourConfig c = ParseContourConfig(text.str(), start, &error);
    // click() is used in place of setChecked() so that idClicked is sent and the date and peak
    // fields are enabled or disabled to match.
    m_timeOption->button(c.individualHour ? 1 : 0)->click();
    m_resolution->setValue(c.sliders[0]);
    m_influence->setValue(c.sliders[1]);
    m_fuzzy->setValue(c.sliders[2]);
    m_brightness->setValue(c.sliders[3]);
    m_ramp = c.ramp;
    // Must come before the states are set: for shapes 0 and 1 the click handlers clear the state
    // selection, which would wipe out states applied earlier. The click also shows or hides the
    // area boxes and resizes the dialog.
    m_shapes->button(c.shape)->click();
    // Each selection key empties its selection and sets the areas it lists;
    // a missing key leaves the selection as the shape option left it.
    if (c.statesRead) {
        m_selection.ClearStates();
        for (int i : c.states) m_selection.SetState(i);
    }
    if (c.provincesRead) {
        m_selection.ClearCanada();
        for (int i : c.provinces) m_selection.SetCanada(i);
    }
    if (m_syncAreas) m_syncAreas();
    // Writes all five boxes from the ramp first; the loop below then replaces those that have text
    // from the file. In the other order the file's own wording would be lost.
    ShowBreakpoints();
    // A breakpoint read from the file shows its value line as it stands.
    for (int i = 0; i < 5; ++i)
        if (!c.valueTexts[static_cast<std::size_t>(i)].empty())
            m_breaks[static_cast<std::size_t>(i)]->setText(QString::fromStdString(c.valueTexts[static_cast<std::size_t>(i)]));
    PaintSwatches();
    if (!error.empty()) {
        // What was read before the bad value stays set.
        m_prompt.MessageBox("Error Occured. Err=" + *path + ", " + error);
        return false;
    }
    // Lets Draw run without a call to GetData in this dialog, since the breakpoints now come from
    // the file. It is reached only when the whole file parsed without error.
    m_dataReady = true;
    return true;
}

// Scales the slider position by 5, giving 0 to 50; the initial position 5 gives 25.
int GisContourForm::Brightness() const { return 5 * m_brightness->value(); }
double GisContourForm::Resolution() const { return ResolutionOfPosition(m_resolution->value()); }

// Collects a value for each listed bus, writes them to kBusValueFile in the case folder, and
// resets the breakpoints and arrow step from them. Every failure shows a message and returns false
// before the ramp, the unit or m_dataReady is touched, so earlier results stay in force in the
// dialog.
bool GisContourForm::GetData() {
    std::vector<GisBus> buses = ReadGisBusList(m_context.CaseConnection);
    if (buses.empty()) {
        m_prompt.MessageBox(kNoGisBus, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return false;
    }
    std::string error;
    try {
        const app::StudySettings s = app::StudySettings::Read(m_context.CasePath, app::ElementKind::Bus);
        BusValueRequest r;
        r.path = s.HourlyPath(m_year->currentText().toInt());
        r.map = s.map;
        r.variable = m_variable->currentIndex() + 1;
        const bool single = m_timeOption->checkedId() == 1;
        // The peak button ids 0, 1 and 2 become the ContourPeriod values 1, 2 and 3, so Off-peak,
        // id 2, is sent as 3.
        r.period = single ? ContourPeriod::IndividualHour : static_cast<ContourPeriod>(1 + m_tou->checkedId());
        // For an individual hour both ends of the request are the same date; otherwise they are
        // the start and end fields. The period fields below are filled from the start and end
        // boxes in either case.
        const QDate a = single ? m_date->date() : m_start->date(), b = single ? m_date->date() : m_end->date();
        r.start = OleDateTime(a.year(), a.month(), a.day());
        r.end = OleDateTime(b.year(), b.month(), b.day());
        const QDate ps = m_start->date(), pe = m_end->date();
        r.periodStart = OleDateTime(ps.year(), ps.month(), ps.day());
        r.periodEnd = OleDateTime(pe.year(), pe.month(), pe.day());
        // The hour list starts at 1 while its index starts at 0, so the entry "24" has index 23
        // and is sent as 24.
        r.hour = m_hour->currentIndex() + 1;
        r.monteCarlo = m_monteCarlo;
        // Trial 0 represents "All" in the request; any other entry is sent as its own number.
        r.trial = m_trial->currentText() == "All" ? 0 : m_trial->currentText().trimmed().toInt();
        // Shared ownership lets the callback below hold the loaded holidays and settings itself,
        // so they live as long as any copy of the callback.
        auto tou = std::make_shared<app::TimeOfUse>();
        tou->LoadHolidays(m_context.CaseConnection);
        tou->LoadSettings(m_context.CaseConnection);
        r.onPeak = [tou](int m, int d, int y, int h) { return tou->IsOnPeakHour(m, d, y, h); };
        if (!CollectBusValues(buses, r, error)) {
            // The date order is a warning; a read error (a missing or short
            // file, an unrecorded variable, the trial "All") is told with its
            // number and description.
            if (error == kExportDateOrder)
                m_prompt.MessageBox(error, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            else
                m_prompt.MessageBox(app::NumberedErrorText(error));
            return false;
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(app::NumberedErrorText(e));
        return false;
    }
    {
        FileWriter out;
        std::string openError;
        if (!out.TryOpen(fs::path(m_context.CasePath) / kBusValueFile, WriteMode::Truncate, openError)) {
            m_prompt.MessageBox(openError, app::MsgButtons::OK, app::MsgIcon::Critical);
            return false;
        }
        out << BusValueFileText(buses);
    }
    std::vector<double> values;
    for (const GisBus& b : buses) values.push_back(b.value);
    const auto breaks = BreakpointsFromValues(values);
    for (int i = 0; i < 5; ++i) m_ramp.values[static_cast<std::size_t>(i)] = breaks[static_cast<std::size_t>(i)];
    // A hundredth of the span from maximum to minimum, so 100 presses of an arrow cover the whole
    // range. If the two are equal the step is 0 and the arrows leave the values as they are.
    m_step = (static_cast<float>(m_ramp.values[0]) - static_cast<float>(m_ramp.values[4])) / 100.0f;
    m_dataReady = true;
    m_unit = kUnits[m_variable->currentIndex()];
    m_unitLabel->setText(QString::fromStdString("( Unit: " + m_unit + " )"));
    ShowBreakpoints();
    return true;
}

// Writes the colour settings to a new temporary folder, runs the calculator there and waits for
// it. On any failure the local owner deletes the folder on return, and m_work still holds the
// folder of an earlier successful run, if there is one.
bool GisContourForm::Draw() {
    if (!m_dataReady) {
        m_prompt.MessageBox("Simulation result needs to be retrieved first.", app::MsgButtons::OK,
                            app::MsgIcon::Exclamation);
        if (auto* getData = findChild<QPushButton*>("cmbGetData")) getData->setFocus();
        return false;
    }
    auto work = std::make_unique<QTemporaryDir>();
    if (!work->isValid()) {
        m_prompt.MessageBox("A work folder for the contour cannot be made.", app::MsgButtons::OK, app::MsgIcon::Critical);
        return false;
    }
    const fs::path folder = work->path().toStdString();
    {
        FileWriter out;
        std::string openError;
        if (!out.TryOpen(folder / kGridColorFile, WriteMode::Truncate, openError)) {
            m_prompt.MessageBox(openError, app::MsgButtons::OK, app::MsgIcon::Critical);
            return false;
        }
        out << GridColorConfigText(m_ramp);
    }
    // The calculator takes its arguments by position: work folder, case folder, resolution,
    // influence radius, fuzzy degree, maximum, minimum. With the initial sliders the three middle
    // numbers are 0.04, 5000 and 5. The last two are the box texts as shown, not the stored ramp
    // values.
    const QStringList args{QString::fromStdString(folder.string()), QString::fromStdString(m_context.CasePath),
                           QString::number(Resolution()), QString::number(InfluenceOfPosition(m_influence->value())),
                           QString::number(m_fuzzy->value()), m_breaks[0]->text(), m_breaks[4]->text()};
    QProcess process;
    process.start(QString::fromStdString(program), args);
    // -1 means no time limit, so the call blocks the dialog until the program has started, and the
    // next one until it has ended, however long the calculation takes.
    const bool started = process.waitForStarted(-1);
    if (started) process.waitForFinished(-1);
    // A zero exit code is not enough: both output files must exist too. The started test comes
    // first because a process that never ran has no meaningful exit status.
    const bool ok = started && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                    fs::exists(folder / kCellFile) && fs::exists(folder / kBusColorFile);
    if (!ok) {
        // A program that did not start has written nothing to standard error, so the reason is
        // then taken from QProcess itself.
        const QString detail = started ? QString::fromUtf8(process.readAllStandardError()).trimmed() : process.errorString();
        m_prompt.MessageBox("The contour calculator failed: " + detail.toStdString(), app::MsgButtons::OK,
                            app::MsgIcon::Critical);
        return false;
    }
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes the folder of the
    // run before.
    m_work = std::move(work);
    return true;
}

// Gives an empty string before the first successful Draw and again after TakeWorkFolder. The path
// is good only while the folder's owner lives.
std::string GisContourForm::WorkFolder() const { return m_work ? m_work->path().toStdString() : std::string(); }
// Passes ownership to the caller and leaves m_work empty, so the folder outlives the dialog and is
// deleted when the caller lets go of the pointer.
std::unique_ptr<QTemporaryDir> GisContourForm::TakeWorkFolder() { return std::move(m_work); }

}  // namespace tq::ui
