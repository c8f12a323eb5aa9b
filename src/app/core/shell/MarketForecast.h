// The market load-forecast update: the operator's six-day hourly forecast
// (CSV, one column per zone) is checked whole and spliced into the case's
// yearly zone load files (Load_<zone>_<year>.dat) in place of the same days.
// All eleven new zone files are built before any is replaced.
#pragma once

#include <string>

namespace tq::app {

class Prompt;

// Fetches a URL into a file (the desktop uses the network; tests a copy).
class ForecastDownloader {
public:
    virtual ~ForecastDownloader() = default;
    virtual bool Download(const std::string& url, const std::string& file) = 0;
};

// The forecast file name of a date: "YYYYMMDDisolf.csv".
std::string ForecastFileName(int year, int month, int day);

// Checks the forecast file and splices it into the zone files of `year` in
// caseFolder. Returns "" on success, else the message ("Format not match!"
// for a wrong header; otherwise the file, line or zone at fault). Nothing is
// changed unless every zone file can be rewritten.
std::string ApplyLoadForecast(const std::string& caseFolder, const std::string& forecastFile, int year);

// The "Update" command: downloads the file of the day after today (else of
// today) from baseUrl (an https:// address ending in "/"), then applies it
// and reports through the prompt. Returns true when the zone files changed.
bool UpdateLoadForecast(Prompt& prompt, ForecastDownloader& downloader, const std::string& caseFolder,
                        const std::string& baseUrl, int todayYear, int todayMonth, int todayDay);

}  // namespace tq::app
