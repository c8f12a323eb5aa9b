// The contouring options on the six-bus case: refusals of Get data and
// Draw, a calculator that fails, and the screenshot.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "app/core/gis/BaseMap.h"
#include "app/core/gis/Contour.h"
#include "app/core/gis/MapRules.h"
#include "app/ui/gis/GisForms.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/gis/GisContourForm.h"
#include "app/results/ResultFixture.h"
#include "app/ui/shell/DateField.h"

namespace tq::test {
namespace {

class GisContourUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        m_context.folders.install = TQ_INSTALL_DIR;  // the map's base layers
    }
    app::gis::AreaSelection m_selection;
    int m_area = 0;
};

TEST_F(GisContourUi, SlidersBreakpointsAndRefusals) {
    EXPECT_DOUBLE_EQ(ui::ResolutionOfPosition(2), 0.04);
    EXPECT_DOUBLE_EQ(ui::InfluenceOfPosition(10), 5000);
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    EXPECT_EQ(m_area, 1);
    EXPECT_DOUBLE_EQ(form.Resolution(), 0.04);
    EXPECT_EQ(form.Brightness(), 25);
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtMax")->text(), "10000");
    for (int i = 0; i < 3; ++i) form.findChild<QWidget*>("CmbUpDown1")->findChild<QToolButton*>("up")->click();
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtMax")->text(), "10600");
    EXPECT_DOUBLE_EQ(form.Ramp().values[0], 10600);
    EXPECT_EQ(form.windowTitle(), "Contouring Options");
    // The two ignore boxes take their breakpoint from its box again, nothing more.
    auto* ignoreMax = form.findChild<QCheckBox*>("ChkMax");
    auto* ignoreMin = form.findChild<QCheckBox*>("ChkMin");
    ASSERT_TRUE(ignoreMax && ignoreMin);
    EXPECT_EQ(ignoreMax->text(), "Ignore Above Max");
    EXPECT_EQ(ignoreMin->text(), "Ignore Below Min");
    form.findChild<QLineEdit*>("TxtMax")->setText("12000");  // a programmatic text is no edit
    form.findChild<QLineEdit*>("TxtMin")->setText("-900");
    EXPECT_DOUBLE_EQ(form.Ramp().values[0], 10600);
    ignoreMax->click();
    EXPECT_DOUBLE_EQ(form.Ramp().values[0], 12000);
    EXPECT_DOUBLE_EQ(form.Ramp().values[4], -10000);
    ignoreMin->click();
    EXPECT_DOUBLE_EQ(form.Ramp().values[4], -900);
    form.findChild<QLineEdit*>("TxtMax")->setText("10600");
    form.findChild<QLineEdit*>("TxtMin")->setText("-10000");
    ignoreMax->click();
    ignoreMin->click();
    // The up and down buttons add and take the step in single precision.
    form.findChild<QLineEdit*>("TxtMin")->setText("0.1");
    ignoreMin->click();
    form.findChild<QWidget*>("CmbUpDown5")->findChild<QToolButton*>("up")->click();
    EXPECT_EQ(form.Ramp().values[4], static_cast<double>(0.1f + 200.0f));
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtMin")->text(), "200.1");
    form.findChild<QWidget*>("CmbUpDown5")->findChild<QToolButton*>("down")->click();
    EXPECT_EQ(form.Ramp().values[4], static_cast<double>((0.1f + 200.0f) - 200.0f));
    form.findChild<QLineEdit*>("TxtMin")->setText("-10000");
    ignoreMin->click();

    // No bus is price-monitored with a place.
    EXPECT_FALSE(form.GetData());
    EXPECT_EQ(FirstMessage(), "No bus with GIS information is available.");
    // A bus with a place, but no result to read: the error's number and
    // description, without an icon.
    m_context.CaseConnection.Execute(
        "UPDATE Bus SET Latitude = 30, Longitude = -97, ClearingPriceMonitored = -1 WHERE BusID = 101");
    m_prompt.ClearShown();
    EXPECT_FALSE(form.GetData());
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    const std::string readError = m_prompt.Shown()[0].text;
    EXPECT_EQ(readError.rfind("53 File not found (", 0), 0u) << readError;  // VB's number for a missing file
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::None);
    // Draw needs data.
    EXPECT_FALSE(form.Draw());
    EXPECT_EQ(m_prompt.Messages().back(), "Simulation result needs to be retrieved first.");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(form.focusWidget(), form.findChild<QPushButton*>("cmbGetData"));
    EXPECT_FALSE(form.Drawn());
}

// A swatch click asks the colour dialog, offered the breakpoint's colour: the
// picked colour becomes the breakpoint's (and is saved with the
// configuration); Cancel changes nothing.
TEST_F(GisContourUi, SwatchClickPicksTheBreakpointColour) {
    const std::string path = (m_folder / "ContourColorConfig.txt").string();
    {
        ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
        auto* normal = form.findChild<QPushButton*>("LblNormalColor");
        ASSERT_NE(normal, nullptr);
        m_prompt.QueueColor(app::PickedColor{12, 34, 56});
        normal->click();
        EXPECT_EQ(form.Ramp().colors[2], (app::gis::RGBColor{12, 34, 56}));
        EXPECT_TRUE(normal->styleSheet().contains("rgb(12,34,56)")) << normal->styleSheet().toStdString();
        m_prompt.QueueColor(std::nullopt);
        form.findChild<QPushButton*>("LblMinColor")->click();
        EXPECT_EQ(form.Ramp().colors[4], (app::gis::RGBColor{0, 0, 255}));
        ASSERT_EQ(m_prompt.Shown().size(), 2u);
        EXPECT_EQ(m_prompt.Shown()[0].kind, app::ShownPrompt::Kind::Color);
        EXPECT_TRUE(m_prompt.Messages().empty());
        m_prompt.QueuePath(path);
        ASSERT_TRUE(form.SaveConfig());
    }
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    m_prompt.QueuePath(path);
    ASSERT_TRUE(form.LoadConfig());
    EXPECT_EQ(form.Ramp().colors[2], (app::gis::RGBColor{12, 34, 56}));
}

TEST_F(GisContourUi, ConfigurationSavedAndLoadedThenACalculatorThatFailsDrawsNothing) {
    const std::string path = (m_folder / "ContourColorConfig.txt").string();
    {
        ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
        form.findChild<QWidget*>("CmbUpDown3")->findChild<QToolButton*>("up")->click();  // Normal 200
        form.findChild<QSlider*>("SldBrightness")->setValue(4);
        m_prompt.QueuePath(path);
        ASSERT_TRUE(form.SaveConfig());
    }
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    EXPECT_EQ(form.Ramp().values[2], 0);
    m_prompt.QueuePath(path);
    ASSERT_TRUE(form.LoadConfig());
    EXPECT_EQ(form.Ramp().values[2], 200);
    EXPECT_EQ(form.Brightness(), 20);
    // The boxes show the value lines as the file holds them.
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtNormal")->text(), " 200");
    EXPECT_EQ(form.findChild<QLineEdit*>("TxtMin")->text(), " -10000");
    // A loaded configuration makes Draw possible; a calculator that cannot run draws nothing.
    form.program = (m_folder / "no-such-calculator").string();
    const auto before = m_prompt.Messages().size();
    EXPECT_FALSE(form.Draw());
    ASSERT_EQ(m_prompt.Messages().size(), before + 1);
    EXPECT_EQ(m_prompt.Messages().back().rfind("The contour calculator failed: ", 0), 0u) << m_prompt.Messages().back();
    EXPECT_FALSE(form.Drawn());
}

TEST_F(GisContourUi, DrawRunsTheCalculatorAndTheMapShowsItsCells) {
    const auto dorimble = std::filesystem::path(TARVOLEN_PATH).parent_path() / "Dorimble";
    if (!std::filesystem::exists(dorimble)) GTEST_SKIP() << dorimble << " is not built";
    std::ofstream(m_folder / app::gis::kBusValueFile) << "ID, Latitude, Longitude, Value\n1,30,-97,100\n2,31,-96,-100\n";
    const std::string path = (m_folder / "ContourColorConfig.txt").string();
    std::ofstream(path) << "Maximum Value\n 100\nBreakhigh Value\n 50\nNormal Value\n 0\nBreaklow Value\n -50\n"
                           "Minimum Value\n -100\nResolution Degree\n 6\nInfluence Degree\n 4\n";
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    form.program = dorimble.string();
    m_prompt.QueuePath(path);
    ASSERT_TRUE(form.LoadConfig());
    ASSERT_TRUE(form.Draw()) << m_prompt.Messages().back();
    const auto work = form.TakeWorkFolder();
    ui::GisForm map(m_context, m_prompt);
    ASSERT_TRUE(map.ShowContour(work->path().toStdString(), form.Brightness(), form.Resolution()));
    EXPECT_GT(map.Layers().Find(app::gis::kContourLayer)->features.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(m_folder / app::gis::kContourLayer));
    // Shape 1 (the form's default): the mask with every state and province cut out.
    EXPECT_EQ(m_area, 1);
    const app::gis::MapLayer* mask = map.Layers().Find(app::gis::kMaskLayer);
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(app::gis::MaskCovers(*mask, {-97, 30}));
    EXPECT_TRUE(app::gis::MaskCovers(*mask, {-140, 30}));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "OCEAN_LL.tab"));
}

// The year's result file limits the three date pickers; the period ends on
// the file's last day.
TEST_F(GisContourUi, AYearSetsTheDatePickersToItsFile) {
    app::testing::WriteText((m_folder / "SimulationControl.txt").string(),
                            app::testing::ControlText(0, 1, "1/1/2010", "3/31/2010"));
    app::testing::ResultBytes b;
    b.Header(2010, 1, 1, 2010, 3, 31).I32(1).Bus(101, 230, "A");
    for (int h = 0; h < 24; ++h) b.Floats({0, 30, 1, 2, 3, 4, 5, 6, 7});
    b.Save((m_folder / "HourlyBus_2010.bin").string());
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    const QDate first(2010, 1, 1), last(2010, 3, 31);
    for (const char* name : {"DateStart", "DateStart1", "DateEnd"}) {
        auto* d = form.findChild<ui::DateField*>(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->minimumDate(), first) << name;
        EXPECT_EQ(d->maximumDate(), last) << name;
        EXPECT_EQ(d->date(), std::string(name) == "DateEnd" ? last : first) << name;
    }
}

// A slider's tip tells the position the user moved it to; a loaded
// configuration's position leaves the tip as it was.
TEST_F(GisContourUi, ASliderTipFollowsTheUsersMove) {
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    auto* fuzzy = form.findChild<QSlider*>("SldFuzzy");
    ASSERT_NE(fuzzy, nullptr);
    EXPECT_EQ(fuzzy->toolTip(), "");
    fuzzy->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(fuzzy->value(), 6);
    EXPECT_EQ(fuzzy->toolTip(), "Value = 6");
    const std::string path = (m_folder / "Fuzzy.txt").string();
    std::ofstream(path) << "Fuzzy Degree\n 2\n";
    m_prompt.QueuePath(path);
    ASSERT_TRUE(form.LoadConfig());
    EXPECT_EQ(fuzzy->value(), 2);
    EXPECT_EQ(fuzzy->toolTip(), "Value = 6");
}

// A breakpoint that is no number stops the load with an error naming the
// file and line: what was read before it stays set, Draw still needs data.
TEST_F(GisContourUi, ALoadedBreakpointThatIsNoNumberIsAnError) {
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    const std::string path = (m_folder / "Bad.txt").string();
    std::ofstream(path) << "Fuzzy Degree\r\n 2\r\nNormal Value\r\n zero\r\nMinimum Value\r\n -5\r\n";
    m_prompt.QueuePath(path);
    EXPECT_FALSE(form.LoadConfig());
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0],
              "Error Occured. Err=" + path + ", line 4: the value of \"Normal Value\" is no number: \"zero\"");
    EXPECT_EQ(form.findChild<QSlider*>("SldFuzzy")->value(), 2);
    EXPECT_EQ(form.Ramp().values[2], 0);
    EXPECT_EQ(form.Ramp().values[4], -10000);
    EXPECT_FALSE(form.Draw());
    EXPECT_EQ(m_prompt.Messages().back(), "Simulation result needs to be retrieved first.");
}

TEST_F(GisContourUi, StateAndProvinceBoxesSetTheSelection) {
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    EXPECT_EQ(form.height(), 496);  // 7450 twips; 10200 with the boxes shown
    form.findChild<QRadioButton*>("Option1_2")->click();
    EXPECT_EQ(m_area, 2);
    EXPECT_EQ(form.height(), 680);
    form.findChild<QCheckBox*>("Check1_43")->click();  // TX
    form.findChild<QCheckBox*>("Check2_6")->click();   // ON
    EXPECT_TRUE(m_selection.FindState(43));
    EXPECT_TRUE(m_selection.FindCanada(6));
    // The boxes follow the base map's features: Texas is feature 44 of "USA",
    // Ontario 7 and the Northwest Territories 12 of "Canada".
    EXPECT_EQ(form.findChild<QCheckBox*>("Check1_43")->text(), "TX");
    EXPECT_EQ(form.findChild<QCheckBox*>("Check2_6")->text(), "ON");
    EXPECT_EQ(form.findChild<QCheckBox*>("Check2_11")->text(), "NT");
    EXPECT_EQ(form.findChild<QCheckBox*>("Check2_12")->text(), "NU");
    EXPECT_FALSE(form.findChild<QCheckBox*>("Check2_12")->isEnabled());  // NU
    // Unchecking a box deselects it.
    form.findChild<QCheckBox*>("Check1_43")->click();
    EXPECT_FALSE(m_selection.FindState(43));
    form.findChild<QPushButton*>("cmdClearCanada")->click();
    EXPECT_FALSE(m_selection.FindCanada(6));
    form.findChild<QRadioButton*>("Option1_0")->click();
    EXPECT_EQ(m_area, 0);
    EXPECT_EQ(form.height(), 496);
}

TEST_F(GisContourUi, ContourScreenshot) {
    ui::GisContourForm form(m_context, m_prompt, m_selection, m_area);
    form.findChild<QRadioButton*>("Option1_2")->click();
    ShowForScreenshot(form, "frmGISContour");
    form.close();
}

}  // namespace
}  // namespace tq::test
