// The load tools: regional adjustment, monthly adjustment and load creation.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/core/fuels/MonthlyLoadAdjust.h"
#include "app/core/fuels/LoadProfileCreator.h"
#include "app/core/fuels/RegionalLoadAdjust.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/ListViewOrder.h"
#include "common/NumberText.h"
#include "app/prompt/Prompt.h"
#include "app/ui/fuels/FuelFormParts.h"
#include "app/ui/fuels/ProfileWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/UpDownArrows.h"

namespace tq::ui {

namespace {

// Builds three dialogs that scale load data: a region's areas against peak and energy targets,
// monthly peak and energy rows, and new load years made from a base year. Each dialog passes the
// texts of its boxes to a core tool object, runs it, and fills its widgets again from the tool's
// fields. Values typed into a widget therefore have to be copied into the tool before a run or a
// refill, or the refill overwrites them. PercentField serves the first and third dialogs, and the
// factory at the end picks the dialog by form name.
QLineEdit* Box(QWidget* parent, const char* name, bool readOnly = true) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    e->setMaximumWidth(120);
    return e;
}

// A percentage box and its up-down arrows: the box takes any text, kept as
// typed; an arrow steps the box's number by 1 to the next whole number within
// [low, high], writes it into the box and then runs `stepped` (from a text
// that is no number it steps from its last value).
class PercentField {
public:
    // The arrows' callback captures this, so the object must stay at one address while its arrows
    // live; the dialogs hold it by unique_ptr. The box starts at "100" to agree with m_last.
    PercentField(QWidget* parent, const char* boxName, const char* arrowsName, int low, int high,
                 std::function<void()> stepped = {})
        : box(new QLineEdit("100", parent)),
          arrows(MakeUpDownArrows(parent, arrowsName, [this](bool up) { Step(up); })),
          m_low(low),
          m_high(high),
          m_stepped(std::move(stepped)) {
        box->setObjectName(boxName);
    }
    std::string Text() const { return box->text().toStdString(); }
    void SetText(const std::string& text) { box->setText(Qs(text)); }
    // The box with its arrows beside it, for one cell of a grid.
    QHBoxLayout* Row() const {
        // Builds a new layout on each call, which the caller must add to a parent layout to give
        // it an owner. Call it once per field, since a widget can sit in one layout at a time.
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(box);
        row->addWidget(arrows);
        return row;
    }

    QLineEdit* box;
    QWidget* arrows;

private:
    void Step(bool up) {
        double value = m_last;
        try {
            // Whatever a failed parse left in value is dropped in favour of the last stepped
            // number; an overflowing number, reported by exception, is treated the same way.
            if (!TryParseNumber(Text(), value)) value = m_last;
        } catch (const NumberOverflow&) {
            value = m_last;
        }
        // Floor and ceil make a fraction step to its neighbouring whole number: 99.5 goes up to
        // 100 and down to 99, while 100 goes to 101 or 99. The clamp comes last, so a typed 300
        // with a high of 150 becomes 150 in either direction.
        value = std::clamp(up ? std::floor(value) + 1 : std::ceil(value) - 1, double(m_low), double(m_high));
        m_last = static_cast<int>(value);
        // The box is written before the callback runs, because the callback reads the new
        // percentage through Text().
        box->setText(QString::number(m_last));
        if (m_stepped) m_stepped();
    }
    int m_low, m_high;
    std::function<void()> m_stepped;
    int m_last = 100;
};

// ---- frmAreaLoadAdjust ------------------------------------------------------------------

class AreaLoadAdjustDialog : public QDialog {
public:
    AreaLoadAdjustDialog(FuelEnv& env, const app::FormRequest& r)
        : QDialog(env.parent),
          m_env(env),
          m_tool(env.context.CaseConnection, env.prompt, env.context.CasePath,
                 std::atoll(r.Member("ActiveRegionID").c_str()), r.Member("ActiveRegionName")) {
        setObjectName("frmAreaLoadAdjust");
        m_tool.hourglass = BusyPointer::Hook;
        setWindowTitle("Area Load Adjustment Based on Regional Load Peak and Energy Forecast");
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        auto* region = Box(this, "TxtCurrentRegion");
        region->setText(Qs(r.Member("ActiveRegionName")));
        top->addWidget(region);
        m_area = new QComboBox(this);
        m_area->setObjectName("cmbArea");
        top->addWidget(m_area);
        m_year = new QComboBox(this);
        m_year->setObjectName("cmbYear");
        top->addWidget(m_year);
        std::vector<QPushButton*> tb;
        top->addLayout(ButtonRow(this, {{"Show", "cmdShowRegion"}, {"Edit", "cmdLoadArea"}}, tb, false));
        top->addWidget(new QLabel("Max adjustment at:"));
        auto* medium = new QRadioButton("Medium load", this);
        medium->setObjectName("AdjustOpt0");
        m_smallest = new QRadioButton("Smallest load", this);
        m_smallest->setObjectName("AdjustOpt1");
        // Medium is the default, and the state of the other button, m_smallest, is what Adjust
        // receives as its argument.
        medium->setChecked(true);
        top->addWidget(medium);
        top->addWidget(m_smallest);
        top->addStretch();
        layout->addLayout(top);
        auto* boxes = new QHBoxLayout;
        auto* hist = new QGroupBox("Original Area Load Statistics", this);
        auto* hl = new QGridLayout(hist);
        m_histPeak = Box(this, "txtHistPeak");
        m_histEnergy = Box(this, "txtHistEnergy");
        m_histLF = Box(this, "txtHistLF");
        hl->addWidget(m_histPeak, 0, 0);
        hl->addWidget(m_histEnergy, 1, 0);
        hl->addWidget(m_histLF, 2, 0);
        boxes->addWidget(hist);
        auto* region2 = new QGroupBox("Regional Load Adjustment Conditions and Targets", this);
        auto* rl = new QGridLayout(region2);
        // An equation per row: original x percent = target, then the result.
        rl->addWidget(new QLabel("Original Statistics         %"), 0, 0, 1, 3);
        rl->addWidget(new QLabel("Target Statistics"), 0, 4);
        rl->addWidget(new QLabel("Result Statistics"), 0, 5);
        m_oldPeak = Box(this, "TxtOldPeak");
        m_oldEnergy = Box(this, "TxtOldEnergy");
        m_oldLF = Box(this, "TxtOldLF");
        // The arrows recompute the targets; typing into the boxes does not.
        const auto stepped = [this] {
            m_tool.peakPct = m_peakPct->Text();
            m_tool.energyPct = m_energyPct->Text();
            m_tool.UpdateTargets();
            ShowStats();
        };
        m_peakPct = std::make_unique<PercentField>(this, "TxtPeakPct", "PeakUpDown", 50, 150, stepped);
        m_energyPct = std::make_unique<PercentField>(this, "TxtEnergyPct", "EnergyUpDown", 50, 150, stepped);
        // The two target boxes accept typing, and ReadTargets picks their texts up before a run.
        // The target load factor stays read-only and comes from the tool.
        m_targetPeak = Box(this, "TxtTargetPeak", false);
        m_targetEnergy = Box(this, "TxtTargetEnergy", false);
        m_targetLF = Box(this, "TxtTgtLF");
        m_rstPeak = Box(this, "TxtRstPeak");
        m_rstEnergy = Box(this, "TxtRstEnergy");
        m_rstLF = Box(this, "TxtRstLF");
        rl->addWidget(m_oldPeak, 1, 0);
        rl->addWidget(new QLabel("x"), 1, 1);
        rl->addLayout(m_peakPct->Row(), 1, 2);
        rl->addWidget(new QLabel("="), 1, 3);
        rl->addWidget(m_targetPeak, 1, 4);
        rl->addWidget(m_rstPeak, 1, 5);
        rl->addWidget(m_oldEnergy, 2, 0);
        rl->addWidget(new QLabel("x"), 2, 1);
        rl->addLayout(m_energyPct->Row(), 2, 2);
        rl->addWidget(new QLabel("="), 2, 3);
        rl->addWidget(m_targetEnergy, 2, 4);
        rl->addWidget(m_rstEnergy, 2, 5);
        rl->addWidget(m_oldLF, 3, 0);
        rl->addWidget(m_targetLF, 3, 4);
        rl->addWidget(m_rstLF, 3, 5);
        boxes->addWidget(region2);
        auto* result = new QGroupBox("Adjusted Area Load Characteristics", this);
        auto* al = new QGridLayout(result);
        m_resPeak = Box(this, "txtResultPeak");
        m_resEnergy = Box(this, "txtResultEnergy");
        m_resLF = Box(this, "txtResultLF");
        al->addWidget(m_resPeak, 0, 0);
        al->addWidget(m_resEnergy, 1, 0);
        al->addWidget(m_resLF, 2, 0);
        boxes->addWidget(result);
        layout->addLayout(boxes);
        m_chartBox = new QGroupBox("Load profile for the selected area and selected year", this);
        auto* cl = new QVBoxLayout(m_chartBox);
        m_title = new QLabel(this);
        cl->addWidget(m_title);
        m_chart = new WeekChart(this);
        cl->addWidget(m_chart);
        layout->addWidget(m_chartBox, 1);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"Adjust", "CmdAdjust"}, {"OK", "cmdOk"}, {"Cancel", "cmdCancel"}}, b));
        m_adjust = b[0];
        m_ok = b[1];
        connect(tb[0], &QPushButton::clicked, this, [this] {
            // The combos are empty, with index -1, when the tool has nothing to adjust.
            if (m_area->currentIndex() < 0 || m_year->currentIndex() < 0) return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            bool shown = false;
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { shown = m_tool.ShowRegion(); });
            QApplication::restoreOverrideCursor();
            // A call that throws or returns false leaves the chart and its title as they were. The
            // wait cursor has already been restored by then.
            if (!shown) return;
            // Without even the first file the chart is empty and the form shrinks.
            m_chartBox->setTitle("Regional load profile for the selected year");
            Draw();
        });
        connect(tb[1], &QPushButton::clicked, this, [this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The timer has to be queued before OpenFuelForm: it fires as soon as an event loop
            // runs again, which takes the wait cursor away while the editor is open.
            QTimer::singleShot(0, [] { QApplication::restoreOverrideCursor(); });  // the editor shows: loaded
            OpenFuelForm(m_env, "frmLoadArea", "Load Area");
            // The lists are built again because the editor may have changed the areas and years.
            Fill();
        });
        // The results show as the run ends, before its closing message; a
        // refused or stopped run leaves the form as it was.
        m_tool.showResults = [this] { ShowStats(); };
        connect(b[0], &QPushButton::clicked, this, [this] {
            // Must come before Adjust: the run takes percentages and targets from the tool's
            // fields, and ShowStats later writes those fields back into the boxes.
            ReadTargets();
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_tool.Adjust(m_smallest->isChecked()); });
        });
        // accept() does not reach the reject() override, so the tool is closed here too, after Ok
        // has run.
        connect(b[1], &QPushButton::clicked, this, [this] {
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_tool.Ok(app::Now()); });
            m_tool.Close();
            accept();
        });
        // The call through the member pointer is virtual, so Cancel lands in the override below
        // and closes the tool, just as Escape and the close box do.
        connect(b[2], &QPushButton::clicked, this, &QDialog::reject);
        connect(m_area, &QComboBox::activated, this, [this](int) { Select(); });
        connect(m_year, &QComboBox::activated, this, [this](int) { Select(); });
        // Twips become pixels at 15 to one: 8430 / 15 gives a height of 562.
        resize(1200, 8430 / 15);
        // Comes last because Fill uses the combos, buttons, boxes and chart created above.
        Fill();
    }
    void reject() override {
        m_tool.Close();
        QDialog::reject();
    }

private:
    void Fill() {
        // If this call fails, the code below still runs and sets the widgets by what the tool then
        // reports.
        GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_tool.FillAreasAndYears(); });
        m_area->clear();
        m_year->clear();
        // The lists are filled only when there is something to adjust.
        if (m_tool.CanAdjust()) {
            for (const auto& a : m_tool.Areas()) m_area->addItem(Qs(a));
            for (int y : m_tool.Years()) m_year->addItem(QString::number(y));
        }
        m_adjust->setEnabled(m_tool.CanAdjust());
        m_ok->setEnabled(m_tool.CanAdjust());
        m_year->setEnabled(m_tool.CanAdjust());
        m_area->setEnabled(!m_tool.Areas().empty());
        // Without a usable year the form keeps to its upper part.
        ShowChartFrame(false);
        // Adding the first item to an empty combo makes it current, so this shows the first area
        // with the first year. Filling a combo does not emit activated, hence the direct call.
        if (m_tool.CanAdjust()) Select();
    }
    void Select() {
        if (m_area->currentIndex() < 0 || m_year->currentIndex() < 0) return;
        // The frame is opened before the data is read; Draw, at the end of ShowStats, hides it
        // again if the curve turns out empty.
        ShowChartFrame(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The area goes by position and the year by its text, so the area combo must keep the
        // order of m_tool.Areas().
        GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_tool.Select(m_area->currentIndex(), m_year->currentText().toInt()); });
        QApplication::restoreOverrideCursor();
        // A year without files in the table leaves the form as it was.
        if (!m_tool.FilesListed()) return;
        m_chartBox->setTitle("Load profile for the selected area and year");
        ShowStats();
    }
    // The boxes as they read now: typed percentages and targets stay on the
    // form through a run.
    void ReadTargets() {
        m_tool.peakPct = m_peakPct->Text();
        m_tool.energyPct = m_energyPct->Text();
        m_tool.targetPeak = m_targetPeak->text().toStdString();
        m_tool.targetEnergy = m_targetEnergy->text().toStdString();
    }
    // Copies the tool's state into the boxes and redraws the chart. Percentages or targets typed
    // since the last ReadTargets are replaced by the tool's own texts.
    void ShowStats() {
        // The argument which selects the figure: 0 peak, 1 energy, 2 load factor. The load factor
        // is narrowed to float so that it prints with single precision like the peak, while energy
        // keeps double.
        const auto set = [](QLineEdit* e, const app::LoadStats& s, int which) {
            e->setText(Qs(which == 0   ? app::GeneralSingle(s.peak)
                          : which == 1 ? app::GeneralDouble(s.energy)
                                       : app::GeneralSingle(static_cast<float>(s.loadFactor))));
        };
        // Each array lists one column of boxes from top to bottom, so k picks both the box and the
        // figure; the order peak, energy, load factor must match the lambda above.
        for (int k = 0; k < 3; ++k) {
            set(std::array<QLineEdit*, 3>{m_histPeak, m_histEnergy, m_histLF}[k], m_tool.areaBefore, k);
            set(std::array<QLineEdit*, 3>{m_oldPeak, m_oldEnergy, m_oldLF}[k], m_tool.regionBefore, k);
            set(std::array<QLineEdit*, 3>{m_resPeak, m_resEnergy, m_resLF}[k], m_tool.areaAfter, k);
            set(std::array<QLineEdit*, 3>{m_rstPeak, m_rstEnergy, m_rstLF}[k], m_tool.regionAfter, k);
        }
        m_peakPct->SetText(m_tool.peakPct);
        m_energyPct->SetText(m_tool.energyPct);
        m_targetPeak->setText(Qs(m_tool.targetPeak));
        m_targetEnergy->setText(Qs(m_tool.targetEnergy));
        m_targetLF->setText(Qs(m_tool.targetLF));
        Draw();
    }
    // The chart's frame shows only while there is a curve to draw; without
    // it the form shrinks to its upper part (4100 twips high, 8430 with the
    // chart).
    void ShowChartFrame(bool shown) {
        // isVisible() would be false for as long as the dialog itself is not shown, as in the
        // constructor; isVisibleTo(this) tells the frame's own state. Returning early also keeps a
        // height the user has set when nothing changes.
        if (m_chartBox->isVisibleTo(this) == shown) return;
        m_chartBox->setVisible(shown);
        // Gives 562 pixels with the chart and 273 without it (4100 / 15, cut to a whole number);
        // the width is kept.
        resize(width(), (shown ? 8430 : 4100) / 15);
    }
    // An empty adjusted curve hides the second series, so before a run the original curve stands
    // alone. The window goes back to hour 0.
    void Draw() {
        ShowChartFrame(!m_tool.curve.empty());
        m_title->setText(Qs(m_tool.chartTitle));
        m_chart->DrawTwo(m_tool.curve, "Original Load Curve", m_tool.adjustedCurve, "Adjusted Load Curve", 0);
    }

    FuelEnv& m_env;
    app::RegionalLoadAdjust m_tool;
    QComboBox *m_area, *m_year;
    QRadioButton* m_smallest;
    QLineEdit *m_histPeak, *m_histEnergy, *m_histLF, *m_oldPeak, *m_oldEnergy, *m_oldLF, *m_targetPeak, *m_targetEnergy,
        *m_targetLF, *m_rstPeak, *m_rstEnergy, *m_rstLF, *m_resPeak, *m_resEnergy, *m_resLF;
    // PercentField is no widget, so the dialog owns it through these pointers, while its box and
    // arrows belong to their Qt parent.
    std::unique_ptr<PercentField> m_peakPct, m_energyPct;
    QGroupBox* m_chartBox;
    QLabel* m_title;
    WeekChart* m_chart;
    QPushButton *m_adjust, *m_ok;
};

// ---- frmLoadDataAdjust ------------------------------------------------------------------

class LoadDataAdjustDialog : public QDialog {
public:
    explicit LoadDataAdjustDialog(FuelEnv& env) : QDialog(env.parent), m_env(env), m_tool(env.prompt, env.context.CasePath) {
        setObjectName("frmLoadDataAdjust");
        setWindowTitle("Load Data Adjust");
        auto* layout = new QVBoxLayout(this);
        QStringList headers{"Area Name", "Type", "Apply"};
        // The months follow the three leading columns, so month m, counted from 0, sits in column
        // 3 + m; the handlers and Fill rely on that offset.
        for (int m = 1; m <= 12; ++m) headers << QString::number(m);
        m_grid = MakeTable(this, headers, "PeakAndEnergyGrid");
        // A key press edits the current cell (name and type included); a click edits a month cell.
        m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed);
        AcceptCellKeys(m_grid);
        // Widths in twips: area name 1500, type 1400, the tick and the months 800.
        for (int c = 0; c < 15; ++c) m_grid->setColumnWidth(c, (c == 0 ? 1500 : c == 1 ? 1400 : 800) / 15);
        layout->addWidget(m_grid, 1);
        auto* settings = new QGridLayout;
        m_yearBox = Box(this, "TxtYear", false);
        m_yearBox->setText("2020");
        // The box shows the chosen folder; only "..." chooses it, and text
        // typed into the box is not read.
        m_dir = Box(this, "TxtDirectory", false);
        m_dir->setMaximumWidth(600);
        m_peak = Box(this, "TxtPeakAdjust", false);
        m_peak->setText("100");
        m_energy = Box(this, "TxtEnergyAdjust", false);
        m_energy->setText("100");
        auto* browse = new QPushButton("...", this);
        browse->setObjectName("CmdDirectory");
        browse->setMaximumWidth(40);
        settings->addWidget(m_yearBox, 0, 1);
        settings->addWidget(m_dir, 0, 3);
        settings->addWidget(browse, 0, 4);
        settings->addWidget(new QLabel("Medium Adjust Maximum - Peak Percentage"), 1, 0, 1, 2);
        settings->addWidget(m_peak, 1, 2);
        settings->addWidget(new QLabel("%"), 1, 3);
        settings->addWidget(new QLabel("Medium Adjust Maximum - Energy Percentage"), 2, 0, 1, 2);
        settings->addWidget(m_energy, 2, 2);
        settings->addWidget(new QLabel("%"), 2, 3);
        layout->addLayout(settings);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"Load Montnly Peak and Energy", "cmdLoad"}, {"Check All", "CmdCheckAll"},
                                           {"Clear All", "CmdClearAll"}, {"Load Adjust", "CmdAdjust"}},
                                    b));
        connect(b[0], &QPushButton::clicked, this, [this] {
            // When nothing was loaded the grid is left alone, together with any edits in it.
            if (m_tool.LoadCsv()) Fill();
        });
        connect(b[1], &QPushButton::clicked, this, [this] {
            m_tool.CheckAll(true);
            Fill();
        });
        connect(b[2], &QPushButton::clicked, this, [this] {
            m_tool.CheckAll(false);
            Fill();
        });
        connect(b[3], &QPushButton::clicked, this, [this] {
            // Year and percentages reach the tool only at this press, as raw text; typing in the
            // boxes has no effect before that.
            m_tool.year = m_yearBox->text().toStdString();
            m_tool.peakPct = m_peak->text().toStdString();
            m_tool.energyPct = m_energy->text().toStdString();
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_tool.Adjust(); });
        });
        connect(browse, &QPushButton::clicked, this, [this] {
            const auto folder = m_env.prompt.FolderDialog("Select a Directory", m_env.context.CasePath);
            // A cancelled folder dialog keeps the folder chosen before.
            if (!folder) return;
            m_tool.folder = *folder;
            m_dir->setText(Qs(*folder));
        });
        connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
            // One click opens a month cell for editing and toggles the tick in column 2. On the
            // name and type columns a click does nothing more than move to the cell.
            if (column >= 3) {
                if (QTableWidgetItem* item = m_grid->item(row, column)) m_grid->editItem(item);
                return;
            }
            if (column != 2) return;
            // Grid row and index in rows are the same number, because Fill writes the rows in
            // order and the grid is not sorted.
            m_tool.rows[static_cast<std::size_t>(row)].apply = !m_tool.rows[static_cast<std::size_t>(row)].apply;
            Fill();
        });
        connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            // itemChanged is also emitted when code sets a cell, so changes made by Fill are
            // skipped here.
            if (m_filling) return;
            const std::string typed = item->text().toStdString();
            if (item->column() == 2) {
                // Typed over, the Apply cell no longer holds the tick.
                m_tool.rows[static_cast<std::size_t>(item->row())].apply = item->text() == "\u2714";
                return;
            }
            if (item->column() < 2) {
                auto& row = m_tool.rows[static_cast<std::size_t>(item->row())];
                (item->column() == 0 ? row.area : row.type) = typed;
                return;
            }
            std::string text = typed;
            // Thousands separators go before the number test: "1,234.5" becomes "1234.5" and is
            // stored as 1234.5.
            text.erase(std::remove(text.begin(), text.end(), ','), text.end());
            auto& row = m_tool.rows[static_cast<std::size_t>(item->row())];
            const std::size_t m = static_cast<std::size_t>(item->column() - 3);
            // The cell keeps what was typed; a text that is no number stops "Load Adjust".
            const bool number = app::IsNumericText(text);
            // For a bad entry the typed text is kept with its commas and the old number stays in
            // values. Fill shows the text in its place until a valid number clears it.
            row.badText[m] = number ? std::string() : typed;
            if (number) row.values[m] = std::strtof(text.c_str(), nullptr);
        });
        Fill();
        resize(1300, 520);
    }
    // Gives outside code the tool itself. Changing its rows this way does not redraw the grid.
    app::MonthlyLoadAdjust& Tool() { return m_tool; }

private:
    void Fill() {
        // Without this flag the cells written below would come back through itemChanged as edits,
        // and the formatted month texts would be parsed over the stored numbers.
        m_filling = true;
        m_grid->setRowCount(static_cast<int>(m_tool.rows.size()));
        for (std::size_t i = 0; i < m_tool.rows.size(); ++i) {
            const auto& r = m_tool.rows[i];
            const int row = static_cast<int>(i);
            SetCell(m_grid, row, 0, r.area);
            // Relies on SetCell having left an item in the cell, as the pointer is used without a
            // check.
            m_grid->item(row, 0)->setTextAlignment(Qt::AlignCenter);
            SetCell(m_grid, row, 1, r.type);
            SetCell(m_grid, row, 2, r.apply ? "\u2714" : " ");
            for (int m = 0; m < 12; ++m) {
                const std::string& bad = r.badText[static_cast<std::size_t>(m)];
                SetCell(m_grid, row, 3 + m,
                        bad.empty() ? app::MonthlyLoadAdjust::FormatValue(r.values[static_cast<std::size_t>(m)]) : bad);
                m_grid->item(row, 3 + m)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
        }
        m_filling = false;
    }

    FuelEnv& m_env;
    app::MonthlyLoadAdjust m_tool;
    QTableWidget* m_grid;
    QLineEdit *m_yearBox, *m_dir, *m_peak, *m_energy;
    bool m_filling = false;
};

// ---- frmLoadAreaLoadCreating ------------------------------------------------------------------

class LoadCreatingDialog : public QDialog {
public:
    explicit LoadCreatingDialog(FuelEnv& env)
        : QDialog(env.parent), m_env(env), m_tool(env.context.CaseConnection, env.prompt, env.context.CasePath) {
        setObjectName("frmLoadAreaLoadCreating");
        setWindowTitle("Create Load For Load Area ");
        auto* layout = new QHBoxLayout(this);
        m_list = MakeTable(this, {"", "LoadArea", "Region", "Peak(%)", "Energy(%)"}, "lvwLoadArea");
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->verticalHeader()->hide();
        const int widths[] = {300, 1000, 1000, 1000, 1000};  // twips
        // At 15 twips to a pixel the tick column is 20 pixels wide and the others 66.
        for (int c = 0; c < 5; ++c) m_list->setColumnWidth(c, widths[c] / 15);
        layout->addWidget(m_list, 1);
        auto* side = new QVBoxLayout;
        auto* pct = new QGridLayout;
        // No callback is given: an arrow changes just the box, and the rows take the percentages
        // when one of the Apply buttons is pressed.
        m_peak = std::make_unique<PercentField>(this, "txtPeak", "UpDown1", 0, 200);
        m_energy = std::make_unique<PercentField>(this, "txtEnergy", "UpDown2", 0, 200);
        pct->addWidget(new QLabel("Peak (%):"), 0, 0);
        pct->addWidget(m_peak->box, 0, 1);
        pct->addWidget(m_peak->arrows, 0, 2);
        pct->addWidget(new QLabel("Energy (%):"), 1, 0);
        pct->addWidget(m_energy->box, 1, 1);
        pct->addWidget(m_energy->arrows, 1, 2);
        m_base = new QComboBox(this);
        m_base->setObjectName("cmbBaseYear");
        m_new = new QComboBox(this);
        m_new->setObjectName("cmbNewYear");
        // Both combos start on 1990, the first item. Base and new year therefore begin equal until
        // the user or SetYears changes them.
        for (int y = 1990; y <= 2050; ++y) {
            m_base->addItem(QString::number(y));
            m_new->addItem(QString::number(y));
        }
        pct->addWidget(new QLabel("Base Load Year: "), 2, 0);
        pct->addWidget(m_base, 2, 1);
        pct->addWidget(new QLabel("New Load Year: "), 3, 0);
        pct->addWidget(m_new, 3, 1);
        side->addLayout(pct);
        auto* exists = new QGroupBox("If load of new load year exists.", this);
        auto* el = new QVBoxLayout(exists);
        m_replace = new QRadioButton("Replace by new load", this);
        m_replace->setObjectName("optReplace");
        auto* ignore = new QRadioButton("Ignore", this);
        ignore->setObjectName("optIgnore");
        ignore->setChecked(true);
        el->addWidget(m_replace);
        el->addWidget(ignore);
        side->addWidget(exists);
        std::vector<QPushButton*> b;
        for (const auto& [caption, name] : std::vector<std::pair<const char*, const char*>>{
                 {"Apply Selected", "cmdApply"}, {"Apply All", "cmdApplyAll"}, {"Check All", "CmdCheckAll"},
                 {"Uncheck All", "cmdUncheckAll"}, {"Import", "cmdImport"}, {"Export", "cmdExport"},
                 {"Create", "cmdCreate"}, {"Close", "cmdClose"}}) {
            auto* button = new QPushButton(caption, this);
            button->setObjectName(name);
            side->addWidget(button);
            // The connections below address the buttons by position in this list, so its order
            // must stay in step with them.
            b.push_back(button);
        }
        side->addStretch();
        layout->addLayout(side);
        connect(b[0], &QPushButton::clicked, this, [this] {
            // The ticks live in the list's check boxes until Take copies them into the rows.
            // Without it ApplyChecked would work on old ticks, and the refill that follows would
            // wipe the new ones.
            Take();
            m_tool.ApplyChecked(m_peak->Text(), m_energy->Text());
            // The new percentages can change the order when the list is sorted by one of those
            // columns, so it is sorted again as well as refilled.
            SortKeepingSelection();
        });
        connect(b[1], &QPushButton::clicked, this, [this] {
            // The ticks do not decide what is applied here, but the refill would lose them if they
            // were not taken first.
            Take();
            m_tool.ApplyAll(m_peak->Text(), m_energy->Text());
            SortKeepingSelection();
        });
        connect(b[2], &QPushButton::clicked, this, [this] {
            m_tool.CheckAll(true);
            Fill();
        });
        connect(b[3], &QPushButton::clicked, this, [this] {
            m_tool.CheckAll(false);
            Fill();
        });
        connect(b[4], &QPushButton::clicked, this, [this] {
            // This must also come before Import for another reason: Take pairs list rows with tool
            // rows by index, and an import can change the tool's rows while the list still shows
            // the old ones.
            Take();  // the ticks stay when the import does not replace the list
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_tool.Import(); });
            SortKeepingSelection();  // the list keeps its items sorted
        });
        connect(b[5], &QPushButton::clicked, this, [this] {
            Take();
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_tool.Export(); });
        });
        connect(b[6], &QPushButton::clicked, this, [this] {
            Take();
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] {
                m_tool.Create(m_base->currentText().toInt(), m_new->currentText().toInt(), m_replace->isChecked());
            });
        });
        connect(b[7], &QPushButton::clicked, this, &QDialog::accept);
        // A click copies the percentages of the selected item; of several, the last in list order.
        connect(m_list, &QTableWidget::cellClicked, this, [this](int, int) {
            int row = -1;
            for (int i = 0; i < m_list->rowCount(); ++i)
                if (m_list->item(i, 0) && m_list->item(i, 0)->isSelected()) row = i;
            if (row < 0) return;  // no item selected: the boxes keep their texts
            // List row i shows rows[i]: in this dialog a sort is followed by Fill before control
            // returns to the user.
            const auto& r = m_tool.rows[static_cast<std::size_t>(row)];
            m_peak->SetText(r.peakPct);
            m_energy->SetText(r.energyPct);
        });
        connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            // The refill sets the check boxes from the rows, so the ticks are saved before
            // sorting.
            Take();
            // One direction for the whole list: ascending at the first click,
            // then alternating whatever column is clicked.
            m_ascending = !m_descendingNext;
            m_descendingNext = !m_descendingNext;
            m_sortColumn = column;
            SortKeepingSelection();
        });
        GuardedCall(env.prompt, app::MsgIcon::None, [&] { m_tool.Load(); });
        // Plain Sort and Fill are enough, since the list has no items yet and so no selection to
        // carry over.
        Sort();  // the list is sorted from the start
        Fill();
        resize(760, 520);
    }
    app::LoadProfileCreator& Tool() { return m_tool; }
    // The combos are not editable, so a year outside 1990 to 2050 matches no item and leaves the
    // choice as it was.
    void SetYears(int base, int created) {
        m_base->setCurrentText(QString::number(base));
        m_new->setCurrentText(QString::number(created));
    }

private:
    void Sort() {
        const int column = m_sortColumn;
        // A stable sort keeps rows with equal keys in their former order, so sorting by region
        // after sorting by name leaves the names in order within a region.
        std::stable_sort(m_tool.rows.begin(), m_tool.rows.end(), [&](const auto& a, const auto& b) {
            const auto key = [column](const app::CreationRow& r) {
                // The numbers match the list's columns, with energy as the rest. The percentages
                // are compared as texts through ListTextLess, like the other keys.
                return column == 0 ? r.id : column == 1 ? r.name : column == 2 ? r.region : column == 3 ? r.peakPct : r.energyPct;
            };
            // Descending swaps the arguments instead of negating the result. Negation would call
            // equal keys less than each other, which breaks the ordering std::stable_sort
            // requires.
            return m_ascending ? ListTextLess(key(a), key(b)) : ListTextLess(key(b), key(a));
        });
    }
    // Sorts and refills the list; the selected and the current items move
    // with their areas.
    void SortKeepingSelection() {
        // Rows are remembered by the id text in column 0, because their positions change. This
        // reads the list, not m_tool.rows, so it also works right after an import.
        std::set<QString> selected;
        QString current;
        for (int i = 0; i < m_list->rowCount(); ++i)
            if (m_list->item(i, 0)->isSelected()) selected.insert(m_list->item(i, 0)->text());
        // The current column is -1 when no cell is current, so it is raised to 0 to give a usable
        // index.
        const int column = std::max(m_list->currentColumn(), 0);
        if (m_list->currentRow() >= 0) current = m_list->item(m_list->currentRow(), 0)->text();
        Sort();
        // Fill rewrites the cells in place, so the view's selection stays at the old row numbers
        // and would now mark other areas; the loop below builds it again by id.
        Fill();
        QItemSelection selection;
        for (int i = 0; i < m_list->rowCount(); ++i) {
            const QString id = m_list->item(i, 0)->text();
            // Ids that are no longer in the list match nothing and drop out of the selection.
            if (selected.count(id))
                selection.select(m_list->model()->index(i, 0), m_list->model()->index(i, m_list->columnCount() - 1));
            if (!current.isEmpty() && id == current)
                m_list->selectionModel()->setCurrentIndex(m_list->model()->index(i, column),
                                                          QItemSelectionModel::NoUpdate);
        }
        // Applied once after the loop: ClearAndSelect replaces the leftover selection, and
        // NoUpdate above has moved the current cell without touching it.
        m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // The check boxes into the rows.
    void Take() {
        // The loop runs over the list's rows and indexes the tool's, so both must hold the same
        // rows in the same order. Call it before anything that changes m_tool.rows.
        for (int i = 0; i < m_list->rowCount(); ++i)
            m_tool.rows[static_cast<std::size_t>(i)].checked = m_list->item(i, 0)->checkState() == Qt::Checked;
    }
    void Fill() {
        m_list->setRowCount(static_cast<int>(m_tool.rows.size()));
        for (std::size_t i = 0; i < m_tool.rows.size(); ++i) {
            const auto& r = m_tool.rows[i];
            const int row = static_cast<int>(i);
            SetCell(m_list, row, 0, r.id);
            // Leaving out the editable flag keeps the id from being typed over, which matters
            // because SortKeepingSelection finds rows by it.
            m_list->item(row, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            m_list->item(row, 0)->setCheckState(r.checked ? Qt::Checked : Qt::Unchecked);
            SetCell(m_list, row, 1, r.name);
            SetCell(m_list, row, 2, r.region);
            SetCell(m_list, row, 3, r.peakPct);
            SetCell(m_list, row, 4, r.energyPct);
        }
    }

    FuelEnv& m_env;
    app::LoadProfileCreator m_tool;
    QTableWidget* m_list;
    std::unique_ptr<PercentField> m_peak, m_energy;
    QComboBox *m_base, *m_new;
    QRadioButton* m_replace;
    // Column 1 is the area name, which gives the order of the list when the dialog opens.
    int m_sortColumn = 1;
    bool m_ascending = true;
    bool m_descendingNext = false;
};

}  // namespace

// Returns null for an unknown form name. Of the three dialogs, the regional one alone reads values
// from r; each keeps a reference to env, which must outlive it.
std::unique_ptr<QDialog> MakeToolDialog(FuelEnv& env, const app::FormRequest& r) {
    if (r.form == "frmAreaLoadAdjust") return std::make_unique<AreaLoadAdjustDialog>(env, r);
    if (r.form == "frmLoadDataAdjust") return std::make_unique<LoadDataAdjustDialog>(env);
    if (r.form == "frmLoadAreaLoadCreating") return std::make_unique<LoadCreatingDialog>(env);
    return nullptr;
}

}  // namespace tq::ui
