/*
 * Gathers independent helpers that turn database values, dates and version information into
 * display text, create folders, check cost limits and fill in generator defaults. They share no
 * state; the date functions build on one another, with Today derived from Now and the general
 * format using FormatTwoDigits. Most report missing data through a fallback text, while folder
 * creation can throw.
 */
#include "app/core/shell/Module1.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "app/core/shell/ChildProcess.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForReading.h"

namespace fs = std::filesystem;

namespace tq::app {

std::string NullToEmpty(const db::Value& value) { return value.IsNull() ? std::string() : value.AsText(); }

std::string NullToNA(const db::Value& value) {
    if (value.IsNull()) return "NA";
    std::string text = value.AsText();
    return text.empty() ? "NA" : text;
}

std::string FormatTwoDigits(int number) {
    // Negative numbers get no padding: -3 stays "-3".
    return number <= 9 && number >= 0 ? "0" + std::to_string(number) : std::to_string(number);
}

std::string GetParentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    // "/a/b" gives "/a", but "/a" gives "" because its only slash is the first character.
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

bool CreateFolderPath(const std::string& path, Prompt& prompt) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty() || p == "/") {
        prompt.MessageBox("You cannot create a folder without specifying the name!");
        return false;
    }
    std::error_code ec;
    fs::create_directories(p, ec);
    // Success is judged by ec, not by the return value, which is also false when the folder
    // already exists.
    if (ec) throw std::runtime_error("Cannot create the folder " + p + ": " + ec.message());
    return true;
}

bool ExceedsCostLimit(double value, const std::string& kind) {
    // Rounding to single precision comes before the comparison, so 100.000001 becomes 100 and does
    // not exceed the VOM limit. A value equal to a limit passes.
    const float v = static_cast<float>(value);
    if (kind == "VOM") return v > 100.0f;
    if (kind == "FOM") return v > 10000.0f;
    if (kind == "MinGen" || kind == "MaxCap") return v > 1000.0f;
    if (kind == "MonthEnergy") return v > 1000000.0f;
    if (kind == "Pvalue") return v > 1.0f;
    return false;
}

// Elements 14 and 15 keep whatever they held before.
void ResetCurrentGenerator(std::array<db::Value, 16>& generator) {
    generator[0] = std::string();
    generator[1] = "Enter Generator Name";
    generator[2] = 0;
    generator[3] = "A";
    generator[4] = 1;
    generator[5] = OleDateTime(1980, 1, 1);
    generator[6] = OleDateTime(2050, 1, 1);
    generator[7] = true;
    generator[8] = 0;
    generator[9] = 0;
    generator[10] = 1;
    generator[11] = 1;
    generator[12] = 0;
    generator[13] = false;
}

std::string EngineVersion(const std::string& programsFolder) {
    const std::string engine = programsFolder + "/Tarvolen";
    if (!fs::exists(engine)) return {};
    ProcessResult result = RunAndCapture({engine, "--version"}, 10000);
    if (!result.started || result.exitCode != 0) return {};
    // Without a line break find gives npos, and substr then takes the whole output.
    std::string line = result.output.substr(0, result.output.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::string EngineVersionLabel(const std::string& version) {
    if (version.empty()) return "Engine Version: No version info available.";
    return "Engine Version: " + version + "\r\n";
}

std::string VersionLabel(const std::string& installFolder) {
    FileReader in(installFolder + "/About.txt");
    if (!in) return "About.txt is missing!";
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return "Version " + line;
}

OleDateTime Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return OleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

OleDateTime Today() {
    // The clock is read once, so the three parts cannot come from different days around midnight.
    OleDateTime now = Now();
    return OleDateTime(now.GetYear(), now.GetMonth(), now.GetDay());
}

std::string FormatShortDate(const OleDateTime& date) {
    int y, m, d, hh, mm, ss;
    if (!date.GetParts(y, m, d, hh, mm, ss)) return {};
    return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
}

std::string FormatGeneralDate(const OleDateTime& date) {
    int y, m, d, hh, mm, ss;
    if (!date.GetParts(y, m, d, hh, mm, ss)) return {};
    std::string text = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
    if (hh == 0 && mm == 0 && ss == 0) return text;
    // Maps hour 0 to 12 AM, 12 to 12 PM and 13 to 1 PM; 0:05:09 is shown as 12:05:09 AM.
    const int h12 = hh % 12 == 0 ? 12 : hh % 12;
    text += " " + std::to_string(h12) + ":" + FormatTwoDigits(mm) + ":" + FormatTwoDigits(ss) + (hh < 12 ? " AM" : " PM");
    return text;
}

}  // namespace tq::app
