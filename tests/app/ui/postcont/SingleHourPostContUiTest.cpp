// The single-hour post-contingency form offscreen: hour of year both ways,
// the number boxes refused before anything starts, and its screenshot.
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/core/simsetup/ScriptRunner.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/postcont/PostContForms.h"

using namespace tq;
using tq::test::ClickButton;

namespace {

class NoLauncher : public app::ProgramLauncher {
public:
    int started = 0;
    std::unique_ptr<app::RunningProgram> Start(const std::vector<std::string>&, std::string& error) override {
        ++started;
        error = "not started";
        return nullptr;
    }
};

}  // namespace

using SingleHourPostContUi = tq::test::NetworkFormsUi;

TEST_F(SingleHourPostContUi, HourOfYearAndBoxes) {
    Db().Execute("UPDATE SimulationControl SET Value = '1/1/2015' WHERE Name = 'Simulation Start Date'");
    NoLauncher launcher;
    auto form = ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, launcher, nullptr, 10);
    ASSERT_NE(form, nullptr);
    auto* hour = form->findChild<QLineEdit*>("txtHour");
    auto* date = form->findChild<QDateEdit*>("DTPicker1");
    auto* clock = form->findChild<QComboBox*>("comboHour");
    EXPECT_EQ(hour->text().toStdString(), "1");
    EXPECT_EQ(clock->currentText().toStdString(), "12:00");
    // 12:00 PM of day 32 is hour 757, and back.
    date->setDate(QDate(2015, 2, 1));
    form->findChild<QRadioButton*>("HourOpt1")->setChecked(true);
    EXPECT_EQ(hour->text().toStdString(), "757");
    hour->setText("24");
    emit hour->editingFinished();
    EXPECT_EQ(date->date(), QDate(2015, 1, 1));
    EXPECT_EQ(clock->currentText().toStdString(), "11:00");
    EXPECT_TRUE(form->findChild<QRadioButton*>("HourOpt1")->isChecked());
    hour->setText("8761");
    emit hour->editingFinished();
    EXPECT_EQ(m_prompt.Messages().back(), "The hour of year is out of range. Please correct.");
    EXPECT_EQ(date->date(), QDate(2015, 1, 1));
    // A multiplier that is no number is refused before anything starts.
    form->findChild<QLineEdit*>("TxtMultiplier")->setText("1..2");
    ClickButton(form.get(), "cmdGo");
    EXPECT_EQ(m_prompt.Messages().back(), "The value of 'Line Rating Multiplier' is not a number. Please correct.");
    EXPECT_EQ(launcher.started, 0);
    EXPECT_FALSE(form->findChild<QWidget*>("frameVLimit")->isEnabled());
}

TEST_F(SingleHourPostContUi, ScreenshotPostContingency) {
    NoLauncher launcher;
    auto form = ui::MakePostContingencyForm(nullptr, m_context, m_prompt, m_openers, launcher, nullptr, 10);
    ASSERT_NE(form, nullptr);
    ShowForScreenshot(*form, "frmPostContingency");
    form->close();
}
