// The connectivity viewer offscreen: paging, the status boxes, walking over a
// far-bus bar and back, picking an element for its editor, and the drawing of
// a fixture bus against a stored picture.
#include "Screenshot.h"
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "app/core/network/ConnectivityLayout.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/network/AreaForms.h"
#include "app/ui/network/ConnViewerForm.h"
#include "app/ui/network/GridEditorForm.h"

using namespace tq;
using tq::test::ClickButton;
namespace v = tq::app::viewer;

namespace {

using ConnViewerUi = tq::test::NetworkFormsUi;

// Bus 102: branches 1 (to 101), 2 (to 103), 4 (DC line to 104) and, with
// `extra`, that many more lines to bus 201.
void AddBranchesAt102(tq::db::Connection& db, int extra) {
    for (int i = 0; i < extra; ++i)
        db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (?1, 102, 201, ?2, -1)",
                   {100 + i, std::to_string(i + 2)});
}

QImage Render(const app::ViewerBus& bus, int page) {
    QImage image(ui::kViewerCanvasWidth, ui::kViewerCanvasHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(1.0 / v::kTwipsPerPixel, 1.0 / v::kTwipsPerPixel);
    ui::PaintViewerPage(p, bus, page);
    p.end();
    return image;
}

// Pixels whose colour differs by more than a quarter of the range.
int DifferentPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 64 || std::abs(p.green() - q.green()) > 64 ||
                std::abs(p.blue() - q.blue()) > 64)
                ++n;
        }
    return n;
}

}  // namespace

TEST_F(ConnViewerUi, NineBranchesMakeTwoPages) {
    AddBranchesAt102(Db(), 6);
    m_env->viewerBusId = 102;
    ui::ConnViewerForm form(*m_env);
    ASSERT_EQ(form.Bus().busId, 102);
    ASSERT_EQ(form.Bus().branches.size(), 9u);
    struct Expect {
        int page;
        bool up, down;
        int boxes;  // status boxes shown
    };
    const auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.page);
        EXPECT_EQ(form.Page(), e.page);
        EXPECT_EQ(form.UpButton()->isEnabled(), e.up);
        EXPECT_EQ(form.DownButton()->isEnabled(), e.down);
        EXPECT_EQ(form.PageLabel()->text(), QString("Page\n%1/2").arg(e.page));
        int shown = 0;
        for (int s = 1; s <= v::kSlotsPerPage; ++s) shown += form.StatusBox(s)->isVisibleTo(&form) ? 1 : 0;
        EXPECT_EQ(shown, e.boxes);
        if (e.page == 2) EXPECT_TRUE(form.StatusBox(1)->isVisibleTo(&form));
    };
    check({1, false, true, 8});
    form.DownButton()->click();
    check({2, true, false, 1});
    form.UpButton()->click();
    check({1, false, true, 8});
}

// The slot controls stand where the form puts them (twips, 15 to a pixel),
// the bus box's label inside the box; no captions or buttons of its own.
TEST_F(ConnViewerUi, SlotControlsStandAtTheirPlaces) {
    m_env->viewerBusId = 102;
    ui::ConnViewerForm form(*m_env);
    const auto px = [](int left, int top, int width, int height) {
        return QRect(left / v::kTwipsPerPixel, top / v::kTwipsPerPixel, width / v::kTwipsPerPixel,
                     height / v::kTwipsPerPixel);
    };
    for (int s = 0; s < v::kSlotsPerPage; ++s) {
        SCOPED_TRACE(s);
        const int y = 1620 + 840 * s;
        EXPECT_EQ(app::SlotY(s + 1), y);
        const struct {
            QString name;
            QRect place;
        } controls[] = {
            {QString("Check1_%1").arg(s + 1), px(4800, y - 100, 200, 200)},
            {QString("lblCKT_%1").arg(s), px(4920, y - 300, 615, 255)},
            {QString("lblConnBus_%1").arg(s), px(7560, y - 300, 1575, 615)},
            {QString("lblLeft_%1").arg(s), px(120, y - 300, 1575, 495)},
        };
        for (const auto& c : controls) {
            QWidget* w = form.findChild<QWidget*>(c.name);
            ASSERT_NE(w, nullptr) << c.name.toStdString();
            EXPECT_EQ(w->geometry(), c.place) << c.name.toStdString();
        }
    }
    EXPECT_EQ(form.findChild<QLabel*>("lblMainBusInfo")->geometry(), px(2880, 1560, 1695, 3615));
    // The frame "Information" holds the element's text and "Edit".
    auto* frame = form.findChild<QGroupBox*>("Information");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "Information");
    EXPECT_NE(frame->findChild<QTextEdit*>("txtInfo"), nullptr);
    EXPECT_NE(frame->findChild<QPushButton*>("cmdEdit"), nullptr);
    EXPECT_EQ(form.findChild<QPushButton*>("cmdClose"), nullptr);
    for (QLabel* label : form.findChildren<QLabel*>())
        EXPECT_FALSE(label->text() == "Bus ID:" || label->text() == "Name:");
}

TEST_F(ConnViewerUi, UntickingSwitchesTheCircuitOutInBothDirections) {
    Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (7, 102, 101, '1', -1)");
    m_env->viewerBusId = 101;
    ui::ConnViewerForm form(*m_env);
    // Bus 101: branch 1 (to 102), branch 3 (to 103), branch 7 (from 102).
    ASSERT_EQ(form.Bus().branches.at(0).farBus, 102);
    ASSERT_TRUE(form.StatusBox(1)->isChecked());
    form.StatusBox(1)->click();
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(BranchID || ':' || Status) FROM Branch WHERE BranchID IN (1, 3, 7)"),
              "1:0,3:-1,7:0");
    EXPECT_FALSE(form.StatusBox(1)->isChecked());
    EXPECT_FALSE(form.StatusBox(3)->isChecked());  // branch 7 is the same circuit
    form.StatusBox(3)->click();
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Status) FROM Branch WHERE BranchID IN (1, 7)"), "-1,-1");
}

TEST_F(ConnViewerUi, BarOfASlotShowsThatBusAndBackwardReturns) {
    m_env->viewerBusId = 102;
    ui::ConnViewerForm form(*m_env);
    // The bus the opener asked for was looked up: its name and kV are shown.
    EXPECT_EQ(form.findChild<QComboBox*>("cmbNameList")->currentText(), "B");
    EXPECT_EQ(form.findChild<QLabel*>("lblKV")->text(), "KV=230");
    auto* backward = form.findChild<QPushButton*>("cmdBackward");
    struct Step {
        int x, y;        // a click in twips; x < 0: Backward
        long long bus;   // the main bus afterwards
    };
    const Step steps[] = {
        {-1, 0, 102},                                 // right after opening the shown bus is also the previous one
        {v::kBarX, app::SlotY(3), 104},              // bar of slot 3: branch 4's far end
        {-1, 0, 102},                                 // Backward
        {-1, 0, 104},                                 // and again: the last two alternate
        {-1, 0, 102},
        {v::kBarX + 151, app::SlotY(1), 102},        // beside the bars: nothing
        {v::kBarX - 150, app::SlotY(1) + 210, 101},  // the corner of bar 1
        {v::kBarX, app::SlotY(5), 101},              // an empty slot: nothing
    };
    for (const Step& s : steps) {
        if (s.x < 0) backward->click();
        else form.ClickAt(s.x, s.y);
        EXPECT_EQ(form.Bus().busId, s.bus) << s.x << "," << s.y;
    }
}

TEST_F(ConnViewerUi, ABusIdThatIsNoNumberIsAnErrorAndAnUnknownOneAWarning) {
    m_env->viewerBusId = 102;
    ui::ConnViewerForm form(*m_env);
    m_prompt.ClearShown();
    EXPECT_FALSE(form.PickId("1o2"));
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    EXPECT_EQ(m_prompt.Shown()[0].text, "Input in Bus ID is not valid.");
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Critical);
    EXPECT_FALSE(form.PickId("999"));
    EXPECT_EQ(m_prompt.Shown().back().text, "Warning: No bus found with ID=999. Please check your bus data.");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    EXPECT_EQ(form.Bus().busId, 102);
}

// Refresh needs a number in the ID box: any other text is an error and the
// bus shown stays.
TEST_F(ConnViewerUi, RefreshWithNoNumberInTheIdBoxIsAnError) {
    m_env->viewerBusId = 102;
    ui::ConnViewerForm form(*m_env);
    auto* ids = form.findChild<QComboBox*>("cmbIdList");
    for (const char* typed : {"abc", "", "10x"}) {
        SCOPED_TRACE(typed);
        m_prompt.ClearShown();
        ids->setEditText(typed);
        ClickButton(&form, "cmdRefresh");
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_EQ(m_prompt.Shown()[0].text.rfind("Error Occured. Err = ", 0), 0u) << m_prompt.Shown()[0].text;
        EXPECT_NE(m_prompt.Shown()[0].text.find(std::string("'") + typed + "'"), std::string::npos);
        EXPECT_EQ(form.Bus().busId, 102);
        EXPECT_FALSE(form.Bus().branches.empty());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Enter in the ID or name box looks the typed bus up; the lists keep only
// the case's buses, and a status click or Edit shows the bus in the ID box.
TEST_F(ConnViewerUi, EnterInABusBoxPicksTheTypedBus) {
    m_env->viewerBusId = 102;
    ui::ConnViewerForm form(*m_env);
    auto* ids = form.findChild<QComboBox*>("cmbIdList");
    auto* names = form.findChild<QComboBox*>("cmbNameList");
    const int idCount = ids->count(), nameCount = names->count();
    struct Case {
        QComboBox* box;
        const char* typed;
        long long bus;         // the main bus afterwards
        const char* message;  // "" when none
    };
    const Case cases[] = {
        {ids, "999", 102, "Warning: No bus found with ID=999. Please check your bus data."},
        {ids, " 101 ", 101, ""},
        {ids, "103.0", 103, ""},
        {names, "Nowhere", 103, "Warning: No bus found with Name='Nowhere'. Please check your bus data."},
        {names, "B", 102, ""},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        c.box->setEditText(c.typed);
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(form.Bus().busId, c.bus) << c.typed;
        EXPECT_EQ(FirstMessage(), c.message) << c.typed;
    }
    EXPECT_EQ(ids->count(), idCount);
    EXPECT_EQ(names->count(), nameCount);
    // Typed keys are looked up as typed: "10" is not completed to 101.
    m_prompt.ClearShown();
    ids->clearEditText();
    QTest::keyClicks(ids->lineEdit(), "10");
    QTest::keyClick(ids->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(FirstMessage(), "Warning: No bus found with ID=10. Please check your bus data.");
    EXPECT_EQ(form.Bus().busId, 102);
    // Refresh shows the bus typed in the ID box, also after a status click.
    ids->setEditText("101");
    form.StatusBox(1)->click();
    EXPECT_EQ(form.Bus().busId, 101);
}

TEST_F(ConnViewerUi, APickedLoadOpensTheLoadEditorOnIt) {
    Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL, QL) VALUES (102, 'L1', -1, 12.5, 3)");
    std::vector<std::string> opened;
    app::ViewerItem seen;
    m_openers.Register("frmLoad", [&](const app::FormRequest& r) {
        opened.push_back(r.form);
        seen = m_env->viewerItem;
    });
    m_env->viewerBusId = 102;
    ui::ConnViewerForm form(*m_env);
    // Just outside the load's triangle (tip 1000 twips left of the box, base
    // 580 left of it), then just inside.
    form.ClickAt(v::kX0 - 581, app::SlotY(1) + 211);
    EXPECT_EQ(m_env->viewerItem.kind, "Bus");
    form.ClickAt(v::kX0 - 581, app::SlotY(1) + 208);
    EXPECT_EQ(m_env->viewerItem.kind, "Load");
    EXPECT_TRUE(form.InfoBox()->toPlainText().startsWith("Load Information:\nBus ID = 102 , Load ID = 'L1'"))
        << form.InfoBox()->toPlainText().toStdString();
    form.findChild<QPushButton*>("cmdEdit")->click();
    EXPECT_EQ(opened, std::vector<std::string>{"frmLoad"});
    EXPECT_EQ(seen.loadId, "L1");
    EXPECT_EQ(seen.busId, 102);
    EXPECT_TRUE(m_env->viewerItem.kind.empty());

    m_context.LoadEditorOpen = true;  // an editor already open is refused
    form.ClickAt(v::kX0 - 700, app::SlotY(1));
    m_prompt.ClearShown();
    form.findChild<QPushButton*>("cmdEdit")->click();
    EXPECT_EQ(FirstMessage(), "Load window is already open.");
    EXPECT_EQ(opened.size(), 1u);
}

// The drawing of bus 102 with every kind of symbol: a plain line, a
// transformer, a DC line, a phase shifter out of service to a Type-4 bus, a
// load and an out-of-service generator.
TEST_F(ConnViewerUi, DrawingMatchesTheStoredPicture) {
    Db().ExecuteScript(
        "UPDATE Branch SET Ratio = 1.05 WHERE BranchID = 2;"
        "UPDATE Bus SET Type = 4 WHERE BusID = 201;"
        "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, PhaseShiftUB, PhaseShiftLB) "
        "VALUES (8, 201, 102, '1', 0, 30, -30);"
        "INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (102, '1', -1, 10);"
        "INSERT INTO Generator (GeneratorKey, GeneratorID, GeneratorName, BusID, ServiceStatus) "
        "VALUES (1, 'G1', 'Unit 1', 102, 0);");
    const app::ViewerBus bus = app::LoadViewerBus(Db(), 102);
    ASSERT_EQ(bus.branches.size(), 4u);
    const QImage image = Render(bus, 1);
    const QString stored = QString(TQ_TEST_DATA_DIR) + "/conn_viewer_bus102.png";
    if (qEnvironmentVariableIsSet("TQ_UPDATE_PICTURES")) image.save(stored);
    QImage expected(stored);
    ASSERT_FALSE(expected.isNull()) << "missing " << stored.toStdString();
    expected = expected.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), image.size());
    EXPECT_LE(DifferentPixels(image, expected), image.width() * image.height() / 500);
    // A change that matters shows: the generator back in service.
    app::ViewerBus changed = bus;
    changed.generators[0].inService = true;
    changed.branches[3].inService = true;
    EXPECT_GT(DifferentPixels(Render(changed, 1), expected), 100);
}

// The viewer, the bus editor and the load area editor show on a case (saved
// as pictures in the Xvfb run).
TEST_F(ConnViewerUi, ScreenshotsForReview) {
    Db().ExecuteScript(
        "UPDATE Branch SET Ratio = 1.05 WHERE BranchID = 2;"
        "INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (102, '1', -1, 10);"
        "INSERT INTO Generator (GeneratorKey, GeneratorID, GeneratorName, BusID, ServiceStatus) "
        "VALUES (1, 'G1', 'Unit 1', 102, 0);");
    const auto save = [&](QWidget& w, const char* name) {
        ShowForScreenshot(w, name);
        w.hide();
    };
    m_env->viewerBusId = 102;
    {
        ui::ConnViewerForm viewer(*m_env);
        save(viewer, "conn_viewer");
    }
    {
        ui::GridEditorForm editor(*m_env, app::GridKind::Bus);
        save(editor, "bus_editor");
        ClickButton(&editor, "cmdClose");
    }
    {
        ui::LoadAreaForm areas(*m_env);
        save(areas, "load_area");
        areas.reject();
    }
}
