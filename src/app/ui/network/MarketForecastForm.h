// The market forecast update ("Update Data From Markets"): the operator's
// daily load forecast fetched over HTTPS from the address kept in the
// program's settings and spliced into the case's zone load files.
#pragma once

#include <string>

#include "app/core/shell/MarketForecast.h"

class QWidget;

namespace tq::ui {

struct NetworkEnv;

// Fetches with QNetworkAccessManager, waiting in a local event loop (at most
// timeoutMs). Only https:// and file:// addresses are fetched; an HTTP status
// other than 200, a network error or an empty answer is a failure. The file
// is written whole (a temporary beside it, then renamed) or not at all.
class QtForecastDownloader : public app::ForecastDownloader {
public:
    explicit QtForecastDownloader(int timeoutMs = 60000) : m_timeoutMs(timeoutMs) {}
    bool Download(const std::string& url, const std::string& file) override;
    const std::string& LastError() const { return m_error; }

private:
    int m_timeoutMs;
    std::string m_error;
};

// The forecast directory: the setting "MarketForecast/BaseUrl", or the
// operator's public directory when it is not set.
std::string ForecastBaseUrl();

// The "AutomaticDownload" form.
void ShowMarketForecast(NetworkEnv& env, app::ForecastDownloader& downloader);

}  // namespace tq::ui
