/*
 * Asks for a market's load forecast and fetches it to disk. The Update button takes the base
 * address from the settings and today's date, and hands both to the core's update together with
 * the downloader, which comes in through an abstract interface. The downloader turns Qt's
 * asynchronous request into a blocking call, checks the answer and writes it to the given file. A
 * failure comes back as false, with its reason kept in the downloader's error text.
 */
#include "app/ui/network/MarketForecastForm.h"

#include <QDate>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/shell/DateField.h"
#include "common/ReplaceFile.h"

namespace tq::ui {

namespace {
const char* const kBaseUrlKey = "MarketForecast/BaseUrl";
const char* const kDefaultBaseUrl = "https://mis.nyiso.com/public/csv/isolf/";
}  // namespace

// Blocks the caller until the reply finishes or the timer aborts it, while the local loop keeps
// handling events. The error is cleared first, so a success does not leave the text of an earlier
// failure behind.
bool QtForecastDownloader::Download(const std::string& url, const std::string& file) {
    m_error.clear();
    const QUrl address(Q(url));
    if (!address.isValid() || (address.scheme() != "https" && address.scheme() != "file")) {
        m_error = "Only https:// and file:// addresses are fetched: " + url;
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // abort() finishes the reply with an error, so a timeout leaves the loop through the same
    // finished signal as a normal answer.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    // A reply that is already finished will not signal again, so entering the loop then would wait
    // for a quit that does not come.
    if (!reply->isFinished()) loop.exec();
    const QByteArray body = reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A file address carries no HTTP status, so the code is compared with 200 just when there is
    // one.
    bool ok = reply->error() == QNetworkReply::NoError && !body.isEmpty() &&
              (!status.isValid() || status.toInt() == 200);
    if (!ok) m_error = S(reply->errorString());
    reply->deleteLater();
    if (!ok) return false;
    try {
        // The view borrows the bytes of body without a copy, so body has to live until the write
        // returns.
        ReplaceFileContents(file, std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
    return true;
}

std::string ForecastBaseUrl() {
    QSettings settings("Tarvolen", "TQ");
    const QString url = settings.value(kBaseUrlKey).toString().trimmed();
    return url.isEmpty() ? kDefaultBaseUrl : S(url);
}

void ShowMarketForecast(NetworkEnv& env, app::ForecastDownloader& downloader) {
    QDialog dialog(env.parent);
    dialog.setWindowTitle("Update Data From Markets");
    dialog.setObjectName("AutomaticDownload");
    auto* layout = new QVBoxLayout(&dialog);
    auto* markets = new QGroupBox("Markets");
    auto* m = new QVBoxLayout(markets);
    // The buttons take the group box of their layout as parent, and Qt makes radio buttons
    // exclusive within one parent, so a market and a data kind can be checked side by side.
    const auto option = [](QLayout* box, const char* name, const char* caption) {
        auto* button = new QRadioButton(caption);
        button->setObjectName(name);
        box->addWidget(button);
        return button;
    };
    option(m, "optMarket_2", "New York ISO")->setChecked(true);
    // Offered, but the update reads only the New York forecast.
    option(m, "Option2_1", "ISO New England");
    option(m, "Option2_0", "PJM");
    auto* data = new QGroupBox("Data");
    auto* d = new QVBoxLayout(data);
    option(d, "OptData_0", "Forecast Load")->setChecked(true);
    option(d, "Option1_1", "Actual Load");
    option(d, "Option1_2", "Day-Ahead Scheduled Outages");
    layout->addWidget(markets);
    layout->addWidget(data);
    auto* grid = new QGridLayout;
    auto* date = new DateField(QDate::currentDate());
    date->setObjectName("DateStart");
    grid->addWidget(new QLabel("Date:"), 0, 0);
    grid->addWidget(date, 0, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton("Update");
    update->setObjectName("cmdUpdate");
    auto* close = new QPushButton("Close");
    close->setObjectName("cmdClose");
    buttons->addStretch(1);
    buttons->addWidget(update);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(update, &QPushButton::clicked, [&] {
        // The update reads the latest forecast whatever date is picked.
        const std::string base = ForecastBaseUrl();
        // Read once, so year, month and day belong to the same day even around midnight.
        const QDate today = QDate::currentDate();
        app::UpdateLoadForecast(env.prompt, downloader, env.context.CasePath, base, today.year(), today.month(),
                                today.day());
    });
    dialog.exec();
}

}  // namespace tq::ui
