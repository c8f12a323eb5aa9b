// The map view on the six-bus case with places: the refusal without a
// solution, the stored index drawn and kept in the case folder, label sizes
// by zoom and the screenshot.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "app/core/gis/BaseMap.h"
#include "app/core/gis/Contour.h"
#include "app/core/gis/MapLayers.h"
#include "app/core/gis/SolutionIndex.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/PointerPrompt.h"
#include "app/ui/Screenshot.h"
#include "app/ui/gis/GisForms.h"
#include "app/ui/gis/MapCanvas.h"
#include "app/ui/shell/DateField.h"

namespace tq::test {
namespace {

using namespace app::gis;

class GisFormUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        m_context.folders.install = TQ_INSTALL_DIR;  // the base map and the mask template
        Db().ExecuteScript(
            "UPDATE Bus SET Latitude = 30.0 + (BusID % 100) * 0.4, Longitude = -97.5 - (BusID % 100) * 0.5;"
            "UPDATE Bus SET Latitude = 35.5 + (BusID % 100) * 0.3, Longitude = -96.0 WHERE BusID > 200;"
            "UPDATE Bus SET BaseKV = 345 WHERE BusID IN (101, 102);"
            "UPDATE Branch SET GIShow = -1, GISindex = 0.25 * BranchID;");
    }
    // A finished run as the success test sees it.
    void MarkSimulated() {
        const char zero[4] = {0, 0, 0, 0};
        std::ofstream(m_folder / "TQStatus.txt", std::ios::binary).write(zero, 4);
        std::ofstream(m_folder / "SimulationControl.txt") << "";
    }
    void Select(ui::GisForm& form, int feature) {
        form.findChild<QComboBox*>("cmbGISFeature")->setCurrentIndex(feature);
    }
    static int Count(const MapLayer* layer, FeatureKind kind) {
        int n = 0;
        if (layer)
            for (const MapFeature& f : layer->features) n += f.kind == kind;
        return n;
    }
};

TEST_F(GisFormUi, IndexWithoutSolutionIsRefused) {
    ui::GisForm form(m_context, m_prompt);
    EXPECT_FALSE(form.Simulated());
    Select(form, static_cast<int>(GisFeature::LineFlow));
    form.Update();
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(FirstMessage(),
              "There is no successful simulation solution for present case.\n"
              "Solution index cannot be retrieved. Please run simulation first.");
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(Count(form.Layers().Find(kBranchLayer), FeatureKind::Line), 0);
    EXPECT_FALSE(form.findChild<QComboBox*>("cmbMonteCarlo")->isEnabled());
    EXPECT_EQ(form.findChild<QComboBox*>("cmbMonteCarlo")->count(), 1);
}

// The main window shows the hourglass while a map form is open and its own
// pointer again once the form has closed.
TEST_F(GisFormUi, MainWindowShowsTheHourglassWhileAMapFormIsOpen) {
    QWidget window;
    app::FormOpeners openers;
    ui::RegisterGisForms(&window, m_context, m_prompt, openers);
    bool waiting = false;
    WhenShown<QDialog>([&](QDialog& d) {
        waiting = window.cursor().shape() == Qt::WaitCursor;
        d.reject();
    });
    openers.Open(app::FormRequest{"frmGIS", "", {}}, m_prompt);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

// A layer painted as one item: its many lines are one scene item (its
// symbol stays its own) and paint where the same lines as items paint.
TEST(MapCanvasUi, ALineLayerPaintsAsOneItemInViewCoordinates) {
    LayerSet layers;
    MapLayer& lines = layers.Ensure("Lines");
    for (int i = 0; i < 200; ++i) {
        MapFeature f;
        f.points = {{-100.0 + 0.1 * i, 30.0}, {-100.0 + 0.1 * i, 40.0}};
        f.color = {255, 0, 0};
        f.width = 2;
        lines.features.push_back(f);
    }
    MapFeature symbol;
    symbol.kind = FeatureKind::Symbol;
    symbol.points = {{-90.0, 35.0}};
    symbol.size = 4;
    lines.features.push_back(symbol);

    auto picture = [&](bool oneItem, int& items) {
        ui::MapCanvas canvas;
        canvas.resize(400, 300);
        if (oneItem) canvas.PaintLinesAsOneItem("Lines");
        canvas.ShowLayers(layers);
        canvas.ShowArea(-105, 25, -85, 45);
        items = canvas.ItemCount();
        QImage image(canvas.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        canvas.render(&painter, QRectF(image.rect()), canvas.viewport()->rect());
        return image;
    };
    int separate = 0, together = 0;
    const QImage a = picture(false, separate), b = picture(true, together);
    EXPECT_EQ(separate, 201);
    EXPECT_EQ(together, 2);
    int red = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            red += qRed(b.pixel(x, y)) > 200 && qGreen(b.pixel(x, y)) < 80;
            differing += a.pixel(x, y) != b.pixel(x, y);
        }
    EXPECT_GT(red, 1000);
    EXPECT_LT(differing, a.width() * a.height() / 100);
}

TEST_F(GisFormUi, StoredIndexDrawsAndReopensFromTheCaseFolder) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    ASSERT_TRUE(form.Simulated());
    Select(form, static_cast<int>(GisFeature::LineFlow));
    form.findChild<QCheckBox*>("ChkSSName")->setChecked(true);
    form.findChild<QCheckBox*>("ChkValue")->setChecked(true);
    for (int i = 0; i < kVoltageClasses; ++i)
        form.findChild<QCheckBox*>(QString("chkLinekV_%1").arg(i))->setChecked(i < 3);
    std::vector<std::string> before;
    for (const MapLayer& l : form.Layers().Layers()) before.push_back(l.name);
    form.findChild<QPushButton*>("cmdGISUpdate")->click();
    EXPECT_TRUE(m_prompt.Messages().empty()) << FirstMessage();
    // The two layers are created on top, "Branch.tab" last and so above
    // "Bus.tab"; the base map keeps its order below them.
    {
        std::vector<std::string> after;
        for (const MapLayer& l : form.Layers().Layers()) after.push_back(l.name);
        before.insert(before.begin(), {kBranchLayer, kBusLayer});
        EXPECT_EQ(after, before);
    }
    // The progress bar went to its end (the labels resized last); the status
    // text stays as the re-sizing left it.
    auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(form.findChild<QLabel*>("lblRefreshing")->text(), "Refreshing...");
    // The 765/500/345 kV classes: every line touching a 345 kV bus, the DC line; not 201-202 (230 kV).
    EXPECT_EQ(Count(form.Layers().Find(kBranchLayer), FeatureKind::Line), 5);
    EXPECT_GT(form.Canvas().ItemCount(), 0);

    const MapLayer saved = LoadLayer((m_folder / "Branch.tab").string());
    EXPECT_EQ(saved.features, form.Layers().Find(kBranchLayer)->features);
    EXPECT_EQ(Count(&saved, FeatureKind::Text), 10);  // 5 values, 5 from-bus names
    EXPECT_EQ(LoadLayer((m_folder / "Bus.tab").string()).features.size(), 5u);

    // A second Update adds the same lines again.
    form.Update();
    EXPECT_EQ(Count(form.Layers().Find(kBranchLayer), FeatureKind::Line), 10);

    // Zoomed in to a few miles: texts of Branch.tab size 8, Bus.tab keeps 6.
    form.Canvas().ShowArea(-98.5, 30, -96, 32);
    form.Canvas().ZoomBy(4, QPointF(-97.75, -30.6));
    ASSERT_LE(form.Canvas().Zoom(), 150);
    for (const MapFeature& f : form.Layers().Find(kBranchLayer)->features)
        if (f.kind == FeatureKind::Text && f.points[0].x > -98.3 && f.points[0].x < -97.2 && f.points[0].y > 30.2 &&
            f.points[0].y < 31.0)
            EXPECT_EQ(f.size, 8) << f.text;
    for (const MapFeature& f : form.Layers().Find(kBusLayer)->features) EXPECT_EQ(f.size, 6) << f.text;

    form.findChild<QPushButton*>("cmdClear")->click();
    EXPECT_EQ(form.Layers().Find(kBranchLayer), nullptr);
}

// An index computation that fails is told in a plain box; Update still
// draws the index the case database holds.
TEST_F(GisFormUi, AFailedIndexComputationIsToldPlainlyAndTheStoredIndexDraws) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    Select(form, static_cast<int>(GisFeature::LineFlow));
    form.findChild<QCheckBox*>("chkUpdateIndex")->setChecked(true);
    for (int i = 0; i < kVoltageClasses; ++i)
        form.findChild<QCheckBox*>(QString("chkLinekV_%1").arg(i))->setChecked(i < 3);
    m_prompt.ClearShown();
    form.Update();
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None) << FirstMessage();
    EXPECT_EQ(Count(form.Layers().Find(kBranchLayer), FeatureKind::Line), 5);
}

TEST_F(GisFormUi, MaintenanceViewWithoutSolutionAndDuration) {
    Db().ExecuteScript(
        "UPDATE SimulationControl SET Value = '1/1/2006' WHERE ParameterID = 11;"
        "UPDATE SimulationControl SET Value = '12/31/2006' WHERE ParameterID = 12;"
        "INSERT INTO BranchMER (BranchID, Mode, Date1, Date2, ID, Hour1) VALUES"
        "(1,1,'2006-03-01 00:00:00','2006-03-10 00:00:00',1,1);");
    std::ofstream(m_folder / "SubStationOutage.DAT") << "104,1,3/1/2006,3/3/2006\n";
    ui::GisForm form(m_context, m_prompt);
    EXPECT_EQ(form.findChild<QComboBox*>("cmbGISFeature")->currentIndex(), 0);
    form.Update();
    EXPECT_TRUE(m_prompt.Messages().empty()) << FirstMessage();
    const MapLayer* branch = form.Layers().Find(kBranchLayer);
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->features.front().pattern, kPatternDashed);
    int big = 0;
    for (const MapFeature& f : branch->features) big += f.kind == FeatureKind::Symbol && f.size == 10;
    EXPECT_EQ(big, 1);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "Branch.tab"));

    auto* duration = form.findChild<QLineEdit*>("txtMtnDuration");
    EXPECT_EQ(duration->text(), "364");
    duration->clear();
    QTest::keyClicks(duration, "3.5");
    EXPECT_EQ(form.findChild<ui::DateField*>("MtnEndDate")->date(), QDate(2006, 1, 5));
    duration->setText("100000");
    QTest::keyClicks(duration, "1");
    EXPECT_EQ(FirstMessage(), "Duration is too long. Please modify it.");
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Critical);
    EXPECT_EQ(form.findChild<ui::DateField*>("MtnEndDate")->date(), QDate(2006, 1, 5));
    // A duration typed key by key: each key let go sets the end date, and an
    // end date that changes writes its whole days back into the box.
    const struct {
        const char* typed;
        QDate end;
        const char* shown;
    } typedDurations[] = {
        {"3.5", QDate(2006, 1, 5), "4"},    // "3." gives 3 days, "3.5" four: the box shows 4
        {"2.5", QDate(2006, 1, 3), "2.5"},  // 2.5 rounds to 2, the end date of "2." stays
        {"12", QDate(2006, 1, 13), "12"},
    };
    for (const auto& c : typedDurations) {
        SCOPED_TRACE(c.typed);
        duration->clear();
        QTest::keyClicks(duration, c.typed);
        EXPECT_EQ(form.findChild<ui::DateField*>("MtnEndDate")->date(), c.end);
        EXPECT_EQ(duration->text().toStdString(), c.shown);
    }
    duration->setText("3");
    QTest::keyClick(duration, Qt::Key_End);  // a key that types nothing sets the end date too
    EXPECT_EQ(form.findChild<ui::DateField*>("MtnEndDate")->date(), QDate(2006, 1, 4));
}

// An error while the maintenance view is drawn is told with the form's own
// pointer: the drawing shows no hourglass.
TEST_F(GisFormUi, AMaintenanceDrawingErrorIsToldWithoutTheHourglass) {
    Db().ExecuteScript("DROP TABLE BranchMER;");
    PointerPrompt prompt;
    ui::GisForm form(m_context, prompt);
    prompt.shown.clear();
    form.Update();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].first.rfind("ResetMtnLayer Error: ", 0), 0u) << prompt.shown[0].first;
    EXPECT_FALSE(prompt.shown[0].second);
}

// The map opens on the dates and voltage boxes the form gives, whatever the
// case's study; its toolbar shows images, and it names no button of its own
// to close it.
TEST_F(GisFormUi, LoadDefaultsAndToolbar) {
    Db().ExecuteScript(
        "UPDATE SimulationControl SET Value = '1/1/2020' WHERE ParameterID = 11;"
        "UPDATE SimulationControl SET Value = '1/3/2020' WHERE ParameterID = 12;");
    ui::GisForm form(m_context, m_prompt);
    EXPECT_EQ(form.minimumSize(), QSize(798, 596));  // 11970 by 8940 twips
    EXPECT_EQ(form.findChild<ui::DateField*>("MtnStartDate")->date(), QDate(2006, 1, 1));
    EXPECT_EQ(form.findChild<ui::DateField*>("MtnEndDate")->date(), QDate(2006, 12, 31));
    EXPECT_EQ(form.findChild<QLineEdit*>("txtMtnDuration")->text(), "364");
    const bool expected[kVoltageClasses] = {true, true, true, false, false, false};
    for (int i = 0; i < kVoltageClasses; ++i)
        EXPECT_EQ(form.findChild<QCheckBox*>(QString("chkLinekV_%1").arg(i))->isChecked(), expected[i]) << i;
    for (const char* name : {"ChkSSName", "ChkValue", "chkShowDate_Mtn", "chkShowBusName_Mtn", "chkShowAllDate_Mtn"})
        EXPECT_TRUE(form.findChild<QCheckBox*>(name)->isChecked()) << name;
    for (const char* name : {"chkShowLMP", "chkUpdateIndex"})
        EXPECT_FALSE(form.findChild<QCheckBox*>(name)->isChecked()) << name;
    EXPECT_EQ(form.findChild<QPushButton*>("cmdClose"), nullptr);
    EXPECT_EQ(form.findChild<QLabel*>("lblLongitude")->text(), "0");
    EXPECT_EQ(form.findChild<QLabel*>("lblLatitude")->text(), "0");
    const char* tools[5] = {"Toolbar1_Arrow", "Toolbar1_ZoomIn", "Toolbar1_ZoomOut", "Toolbar1_Pan", "Toolbar1_Copy"};
    const char* tips[5] = {"Arrow Tool", "Zoom In Tool", "Zoom Out Tool", "Pan Tool", "Copy"};
    QList<QImage> images;
    for (int i = 0; i < 5; ++i) {
        auto* b = form.findChild<QToolButton*>(tools[i]);
        ASSERT_NE(b, nullptr) << tools[i];
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << tools[i];
        EXPECT_EQ(b->toolTip(), tips[i]);
        ASSERT_FALSE(b->icon().isNull()) << tools[i];
        images << b->icon().pixmap(b->iconSize()).toImage();
        EXPECT_FALSE(images.back().isNull());
        for (int j = 0; j + 1 < images.size(); ++j) EXPECT_NE(images[j], images.back()) << tools[j] << tools[i];
    }
    // The four tools act as one group; "Copy" never stays pressed.
    form.findChild<QToolButton*>("Toolbar1_Pan")->click();
    EXPECT_TRUE(form.findChild<QToolButton*>("Toolbar1_Pan")->isChecked());
    EXPECT_FALSE(form.findChild<QToolButton*>("Toolbar1_Arrow")->isChecked());
    form.findChild<QToolButton*>("Toolbar1_Copy")->click();
    EXPECT_FALSE(form.findChild<QToolButton*>("Toolbar1_Copy")->isChecked());
}

// Zoom In and Zoom Out centre the map on the clicked point.
TEST(MapCanvasUi, ZoomToolsCentreOnTheClickedPoint) {
    ui::MapCanvas canvas;
    canvas.resize(600, 330);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    canvas.ShowArea(-110, 25, -80, 45);
    struct Case {
        ui::MapCanvas::Tool tool;
        QPoint at;
        double widthFactor;
    };
    const Case cases[] = {{ui::MapCanvas::Tool::ZoomIn, QPoint(120, 90), 0.5},
                          {ui::MapCanvas::Tool::ZoomIn, QPoint(480, 250), 0.5},
                          {ui::MapCanvas::Tool::ZoomOut, QPoint(200, 200), 2.0}};
    for (const Case& c : cases) {
        canvas.SetTool(c.tool);
        const QRectF before = canvas.VisibleDegrees();
        const QPointF clicked = canvas.mapToScene(c.at);
        QTest::mouseClick(canvas.viewport(), Qt::LeftButton, Qt::NoModifier, c.at);
        const QRectF after = canvas.VisibleDegrees();
        EXPECT_NEAR(after.center().x(), clicked.x(), before.width() * 0.01) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(after.center().y(), -clicked.y(), before.height() * 0.01) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(after.width() / before.width(), c.widthFactor, 0.05);
    }
}

// The calculator run on the case's buses into a work folder.
static std::string RunCalculator(const std::filesystem::path& caseFolder) {
    const auto work = caseFolder / "contour_work";
    std::filesystem::create_directories(work);
    std::ofstream(work / kGridColorFile) << GridColorConfigText(ColorRamp{});
    std::ofstream(caseFolder / kBusValueFile) << "ID, Latitude, Longitude, Value\n"
                                              << "101,30.4,-98,8000.125\n102,30.8,-98.5,2000\n104,31.6,-99.5,-3000\n"
                                              << "201,35.8,-96,-9000\n";
    std::string error;
    EXPECT_EQ(RunDorimble({"Dorimble", work.string(), caseFolder.string(), "0.1", "1.5", "5"}, error), 0) << error;
    return work.string();
}

TEST_F(GisFormUi, ContourShowsHoversAndComesBackWithLastResult) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    Select(form, static_cast<int>(GisFeature::LineFlow));
    form.Update();
    ASSERT_TRUE(form.ShowContour(RunCalculator(m_folder), 20, 0.1)) << FirstMessage();
    const MapLayer* contour = form.Layers().Find(kContourLayer);
    ASSERT_NE(contour, nullptr);
    EXPECT_GT(contour->features.size(), 4u);
    // Under the network and the base map: shape 1 puts the mask over it.
    EXPECT_EQ(form.Layers().Position(kContourLayer), static_cast<int>(form.Layers().Layers().size()));
    EXPECT_EQ(form.Layers().Position(kMaskLayer), form.Layers().Position(kContourLayer) - 1);
    // A bus within 0.001 degree each way of the pointer is read; moving
    // away leaves the boxes as they are.
    form.Hover(-98.0004, 30.4004);
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtBusID")->text(), "101");
    // The value as its single-precision text.
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtBusValue")->text(), "8000.125");
    form.Hover(-98.5015, 30.8);
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtBusID")->text(), "101");
    form.Hover(-90, 40);
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtBusID")->text(), "101");
    // The pointer moved over a bus on the screen reads it.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ui::MapCanvas& canvas = form.Canvas();
    canvas.ShowArea(-98.51, 30.79, -98.49, 30.81);
    const QPointF at = canvas.mapFromScene(QPointF(-98.5, -30.8));
    QMouseEvent move(QEvent::MouseMove, at, canvas.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas.viewport(), &move);
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtBusID")->text(), "102");
    QWidget* legend = form.findChild<QWidget*>("ColorLegend");
    ASSERT_NE(legend, nullptr);
    EXPECT_FALSE(legend->isHidden());

    const auto features = contour->features;
    form.Clear();
    ASSERT_EQ(form.Layers().Layers().size(), 2u);  // the base map stays
    EXPECT_EQ(form.Layers().Position(kMaskLayer), 0);
    EXPECT_FALSE(legend->isHidden());  // the legend is not a layer
    form.findChild<QPushButton*>("CmdLoadContour")->click();
    EXPECT_EQ(form.Layers().Layers().size(), 5u);  // three layers back, no mask
    EXPECT_EQ(form.Layers().Find(kContourLayer)->features, features);
    EXPECT_EQ(form.Layers().Position(kBusLayer), 1);
    EXPECT_FALSE(legend->isHidden());

    // A missing result file: the message, nothing replaced.
    EXPECT_FALSE(form.ShowContour((m_folder / "none").string(), 0, 0.1));
    EXPECT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(form.Layers().Find(kContourLayer)->features, features);
}

// A contour display shows the ramp's legend values first, before it reads
// the calculator's files.
TEST_F(GisFormUi, ContourLegendComesBeforeTheResultFiles) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    EXPECT_EQ(form.findChild<QLabel*>("Lbl2Max")->text(), "");
    EXPECT_FALSE(form.ShowContour((m_folder / "none").string(), 0, 0.1));
    EXPECT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(form.findChild<QLabel*>("Lbl2Max")->text(), "10,000. ");
    EXPECT_EQ(form.findChild<QLabel*>("Lbl2Min")->text(), "-10,000. ");
    EXPECT_EQ(form.Layers().Find(kContourLayer), nullptr);
}

TEST_F(GisFormUi, GisContourScreenshot) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    Select(form, static_cast<int>(GisFeature::LineFlow));
    form.Update();
    form.ShowContour(RunCalculator(m_folder), 0, 0.1);
    form.Canvas().ShowArea(-101, 28.5, -94, 37.5);
    ShowForScreenshot(form, "frmGIS_contour");
    form.close();
}

TEST_F(GisFormUi, GisScreenshot) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    Select(form, static_cast<int>(GisFeature::LineFlow));
    for (int i = 0; i < 6; ++i) form.findChild<QCheckBox*>(QString("chkLinekV_%1").arg(i))->setChecked(true);
    form.findChild<QCheckBox*>("ChkSSName")->setChecked(true);
    form.findChild<QCheckBox*>("ChkValue")->setChecked(true);
    form.Update();
    form.Canvas().ShowArea(-101, 29, -94, 37);
    ShowForScreenshot(form, "frmGIS");
    EXPECT_GT(form.Canvas().ItemCount(), 10);
    form.close();
}

// The colour painted at a map point of the canvas.
static QColor PixelAt(ui::MapCanvas& canvas, MapPoint p) {
    const QImage image = canvas.viewport()->grab().toImage();
    return image.pixelColor(canvas.mapFromScene(QPointF(p.x, -p.y)));
}

TEST_F(GisFormUi, MaskShowsTheContourOnlyInsideTheChosenAreas) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    ASSERT_TRUE(m_prompt.Messages().empty()) << FirstMessage();
    ASSERT_NE(form.Layers().Find(kUsaLayer), nullptr);
    ASSERT_NE(form.Layers().Find(kCanadaLayer), nullptr);
    form.show();
    form.Canvas().ShowArea(-101, 28.5, -94, 37.5);
    const std::string work = RunCalculator(m_folder);
    const MapPoint austin{-97.743, 30.267}, tulsa{-95.993, 36.154};
    const QColor maskColor(kMaskColor.red, kMaskColor.green, kMaskColor.blue);
    struct Case {
        int shape;
        bool tulsaMasked;  // the mask covers Tulsa's contour
    };
    for (const Case c : {Case{2, true}, Case{0, false}, Case{1, false}}) {
        form.Selection().Init();
        form.Selection().SetState(43);  // TX
        form.Selection().SetCanada(6);  // ON
        form.AreaSelectionIndex() = c.shape;
        ASSERT_TRUE(form.ShowContour(work, 0, 0.1)) << FirstMessage();
        EXPECT_TRUE(m_prompt.Messages().empty()) << FirstMessage();
        const std::string at = "shape " + std::to_string(c.shape);
        // The case folder's copy of the mask is the layer drawn.
        const MapLayer saved = LoadLayer((m_folder / "OCEAN_LL.tab").string());
        ASSERT_NE(form.Layers().Find(kMaskLayer), nullptr) << at;
        EXPECT_EQ(saved.features, form.Layers().Find(kMaskLayer)->features) << at;
        EXPECT_EQ(MaskCovers(saved, austin), c.shape == 0) << at;
        EXPECT_EQ(MaskCovers(saved, tulsa), c.shape != 1) << at;
        // Contour over the mask for shape 0, under it otherwise.
        EXPECT_EQ(form.Layers().Position(kContourLayer) < form.Layers().Position(kMaskLayer), c.shape == 0) << at;
        QApplication::processEvents();
        EXPECT_NE(PixelAt(form.Canvas(), austin), maskColor) << at;
        EXPECT_EQ(PixelAt(form.Canvas(), tulsa) == maskColor, c.tulsaMasked) << at;
    }
    // The template in the program folder is left as it was.
    EXPECT_EQ(LoadLayer((std::filesystem::path(TQ_INSTALL_DIR) / "OCEAN_LL_orig.tab").string()).features,
              MaskTemplate().features);
    form.close();
}

TEST_F(GisFormUi, AProgramFolderWithoutBaseMapOrMaskTemplateIsNamed) {
    MarkSimulated();
    const std::filesystem::path program = m_folder / "program";
    std::filesystem::create_directories(program);
    m_context.folders.install = program.string();
    ui::GisForm form(m_context, m_prompt);
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_NE(m_prompt.Messages()[0].find((program / "USA.tab").string()), std::string::npos) << FirstMessage();
    EXPECT_TRUE(form.Layers().Layers().empty());
    // The contour is drawn without a mask, the missing template named.
    ASSERT_TRUE(form.ShowContour(RunCalculator(m_folder), 0, 0.1));
    ASSERT_EQ(m_prompt.Messages().size(), 2u);
    EXPECT_NE(m_prompt.Messages()[1].find("OCEAN_LL_orig.tab"), std::string::npos) << m_prompt.Messages()[1];
    EXPECT_NE(form.Layers().Find(kContourLayer), nullptr);
    EXPECT_EQ(form.Layers().Find(kMaskLayer), nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "OCEAN_LL.tab"));
}

TEST_F(GisFormUi, GisBaseMapScreenshot) {
    MarkSimulated();
    ui::GisForm form(m_context, m_prompt);
    Select(form, static_cast<int>(GisFeature::LineFlow));
    form.Update();
    form.Selection().SetState(43);  // TX
    form.Selection().SetCanada(6);  // ON
    form.AreaSelectionIndex() = 2;
    form.ShowContour(RunCalculator(m_folder), 0, 0.1);
    form.Canvas().ShowArea(-130, 20, -60, 60);
    ShowForScreenshot(form, "frmGIS_basemap");
    EXPECT_TRUE(m_prompt.Messages().empty()) << FirstMessage();
    form.close();
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

// A main window that keeps what its status panels were told.
class PanelHost : public QWidget, public app::ShellHost {
public:
    std::vector<std::pair<std::string, bool>> panel3;
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        if (panel == 3) panel3.emplace_back(text, visible);
    }
    void SetProgress(int, bool) override {}
    void SetBusy(bool) override {}
    void Refresh() override {}
    void Quit(int) override {}
    void Pause(int) override {}
};

// The map's legends: the maintenance legend with its four patterns shown with
// that feature, the colour ramp legend on the map from the start and with its
// maximum and minimum once a contour is shown; panel 3 of the main window
// tells that the map loads.
TEST_F(GisFormUi, GisLegendsScreenshot) {
    MarkSimulated();
    {
        PanelHost host;
        ui::GisForm loading(m_context, m_prompt, &host);
        EXPECT_EQ(host.panel3, (std::vector<std::pair<std::string, bool>>{{"Map is being loaded...", true}, {"", false}}));
    }
    ui::GisForm form(m_context, m_prompt);
    auto* mtn = form.findChild<QGroupBox*>("freMtnSchd");
    ASSERT_NE(mtn, nullptr);
    EXPECT_EQ(mtn->title(), "Legend");
    QStringList captions;
    for (QLabel* l : mtn->findChildren<QLabel*>()) captions << l->text();
    EXPECT_EQ(captions, (QStringList{"In Service", "Maintance", "Expansion", "Retirement"}));
    EXPECT_TRUE(mtn->isVisibleTo(&form));
    auto* ramp = form.findChild<QWidget*>("ContourColorCtrl2");
    ASSERT_NE(ramp, nullptr);
    EXPECT_TRUE(ramp->isVisibleTo(&form));
    EXPECT_EQ(form.findChild<QLabel*>("Lbl2Max")->text(), "");
    Select(form, static_cast<int>(GisFeature::LineFlow));
    EXPECT_FALSE(mtn->isVisibleTo(&form));
    form.Update();
    ASSERT_TRUE(form.ShowContour(RunCalculator(m_folder), 0, 0.1)) << FirstMessage();
    EXPECT_EQ(form.findChild<QLabel*>("Lbl2Max")->text(), "10,000. ");
    EXPECT_EQ(form.findChild<QLabel*>("Lbl2Min")->text(), "-10,000. ");
    form.Canvas().ShowArea(-101, 28.5, -94, 37.5);
    ShowForScreenshot(form, "frmGIS_legends_contour");
    // The default ramp paints red at the top and blue at the bottom.
    const QImage picture = ramp->grab().toImage();
    const QColor top = picture.pixelColor(ramp->width() / 2, 0);
    const QColor bottom = picture.pixelColor(ramp->width() / 2, ramp->height() - 1);
    EXPECT_TRUE(top.red() == 255 && top.green() < 16 && top.blue() == 0) << top.name().toStdString();
    EXPECT_TRUE(bottom.red() == 0 && bottom.green() < 16 && bottom.blue() == 255) << bottom.name().toStdString();
    Select(form, static_cast<int>(GisFeature::Maintenance));
    ShowForScreenshot(form, "frmGIS_legends_maintenance");
    form.close();
}

}  // namespace
}  // namespace tq::test
