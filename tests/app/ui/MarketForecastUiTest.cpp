// The forecast downloader over QNetworkAccessManager, on local files only:
// what it fetches arrives whole, and what it refuses or cannot fetch leaves
// the target as it was.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/MarketForecastForm.h"
#include "app/ui/network/NetworkUi.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, which differs from the expected body.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(ForecastDownloader, FetchesWholeOrLeavesTheTargetAlone) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tq_forecast_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string body = "\"Time Stamp\",\"Capitl\"\n\"01/02/2015 00:00\",1234\n";
    std::ofstream(dir / "20150102isolf.csv", std::ios::binary) << body;
    const fs::path target = dir / "copy.csv";
    struct Case {
        std::string url;
        bool ok;
        std::string after;  // the target's text afterwards
    };
    // The order matters: the first case creates the target, and the three failing ones expect to
    // find that same text still there. Run first, a failing case would find no file and read an
    // empty string.
    const Case cases[] = {
        {"file://" + (dir / "20150102isolf.csv").string(), true, body},
        {"file://" + (dir / "missing.csv").string(), false, body},   // kept from before
        {"http://127.0.0.1:9/20150102isolf.csv", false, body},       // only https is fetched
        {"ftp://127.0.0.1/x.csv", false, body},
    };
    tq::ui::QtForecastDownloader downloader(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(downloader.Download(c.url, target.string()), c.ok) << downloader.LastError();
        // The error text must be empty exactly when the download succeeded, for each call on the
        // one shared downloader.
        EXPECT_EQ(c.ok, downloader.LastError().empty());
        EXPECT_EQ(Read(target), c.after);
    }
    // The two entries are the source file and copy.csv.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no stray temporary
    fs::remove_all(dir);
}

namespace {

// Refuses every request, so the form can be opened without touching the network or a file.
struct NoDownload : tq::app::ForecastDownloader {
    bool Download(const std::string&, const std::string&) override { return false; }
};

}  // namespace

// The form's option buttons carry their names and captions; New York ISO and
// Forecast Load are chosen when it opens.
TEST(MarketForecastForm, OptionButtonsCarryTheirNamesAndChoicesAtOpening) {
    tq::app::AppContext context;
    tq::app::ScriptedPrompt prompt;
    tq::app::FormOpeners openers;
    tq::ui::NetworkEnv env(nullptr, context, prompt, openers);
    NoDownload downloader;
    struct Option {
        const char* name;
        const char* caption;
        bool checked;
    };
    // Two options are checked at once, one market and one kind of data, so the buttons must form
    // two separate exclusive groups.
    const Option options[] = {
        {"optMarket_2", "New York ISO", true},
        {"Option2_1", "ISO New England", false},
        {"Option2_0", "PJM", false},
        {"OptData_0", "Forecast Load", true},
        {"Option1_1", "Actual Load", false},
        {"Option1_2", "Day-Ahead Scheduled Outages", false},
    };
    bool seen = false;
    // Queued before ShowMarketForecast, which runs the modal dialog; the timer fires inside that
    // dialog's event loop, when the form is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->objectName(), "AutomaticDownload");
        // Matches the length of the table above, so a seventh button would fail here even though
        // the loop never looks for it.
        EXPECT_EQ(form->findChildren<QRadioButton*>().size(), 6);
        for (const Option& o : options) {
            auto* button = form->findChild<QRadioButton*>(o.name);
            ASSERT_NE(button, nullptr) << o.name;
            EXPECT_EQ(button->text().toStdString(), o.caption) << o.name;
            EXPECT_EQ(button->isChecked(), o.checked) << o.name;
        }
        auto* close = form->findChild<QPushButton*>("cmdClose");
        ASSERT_NE(close, nullptr);
        // Closing the form ends its modal loop and lets ShowMarketForecast return.
        close->click();
    });
    tq::ui::ShowMarketForecast(env, downloader);
    // An ASSERT in the lambda leaves only the lambda, so this flag tells the test body whether the
    // form was found.
    EXPECT_TRUE(seen);
}
