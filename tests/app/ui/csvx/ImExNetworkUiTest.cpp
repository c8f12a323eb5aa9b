// The Import and Export dialog on the network categories: a refused bus file
// through the dialog, and its look with each network category selected.
#include <QDialog>
#include <QListWidget>

#include <fstream>

#include <gtest/gtest.h>

#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/csvx/ImExForms.h"

namespace tq::test {
namespace {

class ImExNetworkUi : public NetworkFormsUi {
protected:
    std::unique_ptr<QDialog> Open(const std::string& strCat) {
        return ui::MakeTQImExForm(nullptr, m_context, m_prompt, m_openers, strCat, [](const std::string&) {});
    }
};

TEST_F(ImExNetworkUi, ARefusedBusFileAsksAboutTheLog) {
    auto form = Open("Bus");
    auto* items = form->findChild<QListWidget*>("lstItem");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->currentItem()->text(), "General");
    const std::string file = (m_folder / "Bus.csv").string();
    std::ofstream(file, std::ios::binary) << "BUS_GENERAL\r\nheader\r\n1,A,138,1,1,0,0,0,True,Nowhere,N/A,N/A,N/A,1\r\n";
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    m_prompt.QueuePath(file);
    m_prompt.QueueAnswer(app::MsgResult::No);
    ClickButton(form.get(), "cmdImport");
    EXPECT_EQ(m_prompt.Messages().back(), "Error was found from import file.\r\nOpen log file?");
}

TEST_F(ImExNetworkUi, ScreenshotOfEachNetworkCategory) {
    for (const char* category : {"Bus", "Branch", "Area", "Region", "Combined Areas and Regions", "Pricing Zone",
                                 "Bus Load", "Temporal Data", "Miscellaneous"}) {
        auto form = Open(category);
        auto* cats = form->findChild<QListWidget*>("lstCat");
        ASSERT_NE(cats, nullptr);
        ASSERT_NE(cats->currentItem(), nullptr) << category;
        EXPECT_EQ(cats->currentItem()->text().toStdString(), category);
        std::string name = std::string("frmTQImEx-") + category;
        for (char& c : name)
            if (c == ' ') c = '_';
        ShowForScreenshot(*form, name);
        form->close();
    }
}

}  // namespace
}  // namespace tq::test
