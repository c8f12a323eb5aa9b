/*
 * Draws the curves of one plot request in a dialog, or writes the chart to a picture when the
 * request names an output path. A derived constructor calls Connect, which builds the controls and
 * draws the first chart, so a window is complete before Run shows or saves it. RePlot passes the
 * check boxes to the chart logic, fills the chart with the curves it returns and keeps them in
 * m_drawn, where PickPoint looks up a clicked point. QtChartWindows creates the window that suits
 * the request and runs it to its end.
 */
#include "app/ui/results/PlotWindow.h"

#include <stdexcept>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }


}  // namespace

// The controls are not built here, because BuildControls is virtual and a call from this
// constructor could not reach the derived class. The chart view takes ownership of the chart.
ChartWindowBase::ChartWindowBase(const app::PlotRequest& request, app::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_logic(request), m_prompt(prompt) {
    setWindowTitle("Tarvolen Plotting");
    setModal(true);
    auto* chart = new QChart;
    m_view = new QChartView(chart, this);
    m_view->setObjectName("Pesgo1");
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(600, 450);
}

// Creates the three labels that PickPoint writes to without a null check, so each BuildControls
// has to place this readout.
QWidget* ChartWindowBase::MakeReadout(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    m_time = new QLabel(box);
    m_x = new QLabel("0", box);
    m_y = new QLabel("0", box);
    m_time->setObjectName("lblDateTime");
    m_x->setObjectName("lblX");
    m_y->setObjectName("lblY");
    for (auto [caption, value] : {std::pair<const char*, QLabel*>{"Time: ", m_time}, {"X: ", m_x}, {"Y: ", m_y}}) {
        row->addWidget(new QLabel(caption, box));
        value->setMinimumWidth(110);
        row->addWidget(value);
    }
    row->addStretch();
    return box;
}

// Called from the derived constructors, where the virtual calls reach their own overrides.
// BuildControls must set both date boxes, since their font is changed right after it, and the
// readout labels must exist before a curve can be clicked.
void ChartWindowBase::Connect() {
    setWindowTitle(Q(m_logic.Caption()));
    BuildControls();
    QFont f = m_dateStart->font();
    f.setPointSize(10);
    m_dateStart->setFont(f);
    m_dateEnd->setFont(f);
    RePlot();
}

void ChartWindowBase::RePlot() {
    SyncBoxes();
    const auto curves = m_logic.Curves();
    // No curves means that none is chosen. Returning before FillChart leaves the chart and m_drawn
    // as they were, so picking still works on the old curves.
    if (!curves) {
        m_prompt.MessageBox(app::ChartLogic::NoCurveMessage());
        return;
    }
    m_drawn = FillChart(*m_view->chart(), m_logic, *curves);
    for (int d = 0; d < static_cast<int>(m_drawn.size()); ++d)
        for (QXYSeries* s : m_drawn[static_cast<std::size_t>(d)].series) {
            // One curve may be drawn as several series, which all report the same index d. The
            // handler keeps the index and not a reference, because the next RePlot replaces
            // m_drawn.
            QObject::connect(s, &QXYSeries::clicked, this, [this, d](const QPointF& p) {
                // The click gives a position on the line, which may lie between two data points,
                // so its x is turned into the index of the nearest one.
                PickPoint(d, NearestPoint(m_drawn[static_cast<std::size_t>(d)].curve, p.x()));
            });
        }
}

// Indexes outside the drawn curves or their points are ignored: with two curves drawn, 2 or -1
// does nothing. The point is checked against x alone, so y must be at least as long as x.
void ChartWindowBase::PickPoint(int drawn, int point) {
    if (drawn < 0 || drawn >= static_cast<int>(m_drawn.size())) return;
    const app::ChartCurve& c = m_drawn[static_cast<std::size_t>(drawn)].curve;
    if (point < 0 || point >= static_cast<int>(c.x.size())) return;
    const double x = c.x[static_cast<std::size_t>(point)], y = c.y[static_cast<std::size_t>(point)];
    // The chart keeps its values as Singles: shown as a Single's text.
    m_x->setText(Q(app::GeneralSingle(static_cast<float>(x))));
    m_y->setText(Q(app::GeneralSingle(static_cast<float>(y))));
    std::string warning;
    try {
        // The start date is read from the box at each pick, so an edited date counts from the next
        // click without a re-plot. A warning does not rule out a time, and without a time the
        // label keeps its former text. X and Y are already shown by now and stay even if this
        // throws.
        const auto time = m_logic.PickedTime(x, m_dateStart->text().toStdString(), warning);
        if (!warning.empty()) m_prompt.MessageBox(warning, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        if (time) m_time->setText(Q(*time));
    } catch (const std::exception& e) {
        // The window stays open.
        m_prompt.MessageBox(std::string("Err=") + e.what());
    }
}

// With no output path this blocks in exec until the user closes the window. Otherwise it saves the
// chart that Connect has already drawn, without entering the dialog's event loop.
void ChartWindowBase::Run() {
    const std::string& out = m_logic.Request().outputPath;
    if (out.empty()) {
        exec();
        return;
    }
    std::string error;
    const bool ok = SaveChartBitmap(*m_view, out, error);
    close();
    // Thrown after close, so a failed save still ends the window before the caller gets the error.
    if (!ok) throw std::runtime_error(error);
}

PlotWindow::PlotWindow(const app::PlotRequest& request, app::Prompt& prompt, QWidget* parent)
    : ChartWindowBase(request, prompt, parent) {
    Connect();
}

void PlotWindow::BuildControls() {
    const app::PlotRequest& r = m_logic.Request();
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(m_view, 1);
    auto* dates = new QHBoxLayout;
    // A histogram uses the two date boxes for its value range, so its fixed captions replace the
    // request's labels.
    auto* l1 = new QLabel(Q(r.option == app::kHistogramChart ? "Minimal Value:" : r.label1), this);
    auto* l2 = new QLabel(Q(r.option == app::kHistogramChart ? "Maximal Value:" : r.label2), this);
    m_dateStart = new QLineEdit(Q(r.dateStart), this);
    m_dateEnd = new QLineEdit(Q(r.dateEnd), this);
    m_dateStart->setObjectName("DateStart");
    m_dateEnd->setObjectName("DateEnd");
    l1->setObjectName("Label1");
    l2->setObjectName("Label2");
    // The boxes are hidden, not left out, when dates do not apply, because Connect and PickPoint
    // use them in any case.
    for (QWidget* w : {static_cast<QWidget*>(l1), static_cast<QWidget*>(m_dateStart), static_cast<QWidget*>(l2),
                       static_cast<QWidget*>(m_dateEnd)}) {
        dates->addWidget(w);
        w->setVisible(m_logic.ShowDates());
    }
    dates->addStretch();
    left->addLayout(dates);
    left->addWidget(MakeReadout(this));
    main->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* group = new QGroupBox("Curve Plotting Options", this);
    auto* g = new QVBoxLayout(group);
    // All kMaxCurves boxes are created, the unused ones hidden, so that box i stands for curve i
    // in the request, the logic and m_boxes alike.
    for (int i = 0; i < app::kMaxCurves; ++i) {
        auto* box = new QCheckBox(group);
        box->setObjectName(QString("ChkCurves%1").arg(i));
        const bool visible = m_logic.BoxVisible(i);
        box->setText(visible ? Q(r.names[static_cast<std::size_t>(i)]) : QString());
        box->setChecked(m_logic.BoxChecked(i));
        box->setEnabled(visible);
        box->setVisible(visible);
        // Connected after setChecked, so that filling in the opening state does not call back into
        // the logic.
        QObject::connect(box, &QCheckBox::toggled, this, [this, i](bool on) { m_logic.SetBox(i, on); });
        m_boxes[static_cast<std::size_t>(i)] = box;
        g->addWidget(box);
    }
    m_stat = new QPlainTextEdit(Q(r.statText), group);
    m_stat->setObjectName("txtStat");
    m_stat->setVisible(m_logic.ShowStatistics());
    g->addWidget(m_stat);
    g->addStretch();
    right->addWidget(group, 1);
    m_selectAll = new QPushButton("Select All", this);
    m_unselectAll = new QPushButton("Unselect All", this);
    m_rePlot = new QPushButton("Re-Plot", this);
    auto* close = new QPushButton("Close", this);
    m_selectAll->setObjectName("cmdSelectAll");
    m_unselectAll->setObjectName("cmdUnselectAll");
    m_rePlot->setObjectName("cmdRePlot");
    close->setObjectName("cmdClose");
    for (QPushButton* b : {m_selectAll, m_unselectAll, m_rePlot, close}) right->addWidget(b);
    main->addLayout(right);
    // Covers the first NumPlot() boxes: with 3 curves, boxes 0 to 2 change and the hidden rest
    // keep their state. Each change reaches the logic through toggled, but the chart stays as it
    // is until Re-Plot.
    const auto selectAll = [this](bool on) {
        for (int i = 0; i < m_logic.Request().NumPlot(); ++i) m_boxes[static_cast<std::size_t>(i)]->setChecked(on);
    };
    QObject::connect(m_selectAll, &QPushButton::clicked, this, [selectAll] { selectAll(true); });
    QObject::connect(m_unselectAll, &QPushButton::clicked, this, [selectAll] { selectAll(false); });
    QObject::connect(m_rePlot, &QPushButton::clicked, this, [this] { RePlot(); });
    QObject::connect(close, &QPushButton::clicked, this, [this] { reject(); });
    resize(1100, 700);
}

// Runs at the start of each RePlot and makes the boxes decide what is drawn. The null check skips
// entries that BuildControls has not filled.
void PlotWindow::SyncBoxes() {
    for (int i = 0; i < app::kMaxCurves; ++i)
        if (m_boxes[static_cast<std::size_t>(i)]) m_logic.SetBox(i, m_boxes[static_cast<std::size_t>(i)]->isChecked());
}

PlotWindow_MultiY::PlotWindow_MultiY(const app::PlotRequest& request, app::Prompt& prompt, QWidget* parent)
    : ChartWindowBase(request, prompt, parent) {
    Connect();
}

// There are no curve boxes here, so the base class's empty SyncBoxes applies and the logic's own
// choice of curves is drawn.
void PlotWindow_MultiY::BuildControls() {
    const app::PlotRequest& r = m_logic.Request();
    auto* main = new QVBoxLayout(this);
    m_info = new QLabel(Q(r.plotInfo), this);
    m_info->setObjectName("lblInfo");
    QFont f = m_info->font();
    f.setPointSize(10);
    m_info->setFont(f);
    main->addWidget(m_info);
    main->addWidget(m_view, 1);
    auto* row = new QHBoxLayout;
    m_dateStart = new QLineEdit(Q(r.dateStart), this);
    m_dateEnd = new QLineEdit(Q(r.dateEnd), this);
    m_dateStart->setObjectName("DateStart");
    m_dateEnd->setObjectName("DateEnd");
    row->addWidget(new QLabel("Start Date: ", this));
    row->addWidget(m_dateStart);
    row->addWidget(new QLabel("End Date: ", this));
    row->addWidget(m_dateEnd);
    row->addWidget(MakeReadout(this), 1);
    auto* replot = new QPushButton("Re-Plot", this);
    auto* close = new QPushButton("Close", this);
    replot->setObjectName("cmdReplot");
    close->setObjectName("Command1");
    row->addWidget(replot);
    row->addWidget(close);
    main->addLayout(row);
    QObject::connect(replot, &QPushButton::clicked, this, [this] { RePlot(); });
    QObject::connect(close, &QPushButton::clicked, this, [this] { reject(); });
    resize(1150, 700);
}

// The window lives on the stack: the call returns once it is closed or its picture is saved, and
// an exception from Run passes to the caller after the window is destroyed.
void QtChartWindows::Show(const app::PlotRequest& request) {
    if (request.multiY) {
        PlotWindow_MultiY window(request, m_prompt, m_parent);
        window.Run();
    } else {
        PlotWindow window(request, m_prompt, m_parent);
        window.Run();
    }
}

}  // namespace tq::ui
