// A year of hourly series lookups and the year's files.
//
// Lookups: 2,000 units with an hourly series of 8,784 items each and 20,000
// short series (6 items), looked up at every hour of a leap year through the
// series' cursor; beside it a plain pass that reads the same values by
// position, the same lookups on series a tenth as long (the cost per hour
// must not grow with the length), and the walk from the front on a sample.
//
// Files: the year's load files of 500 areas and shape files of 200 shapes
// (sections of two years each) through the yearly readers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/elements/TemporalDataSeries.h"
#include "engine/elements/updaters/YearlyUpdater.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr int kYear = 2012;
constexpr int kHours = 8784;

TemporalDataItem HourItem(int hourOfYear, double value) {
    TemporalDataItem item;
    item.m_date = OleDateTime(kYear, 1, 1).AddHours(hourOfYear);
    item.m_hour = hourOfYear % 24 + 1;
    item.m_value = value;
    return item;
}

std::vector<TemporalDataSeries> MakeSeries(int longCount, int longLength, int shortCount, std::mt19937& random) {
    std::vector<TemporalDataSeries> all;
    all.reserve(static_cast<std::size_t>(longCount + shortCount));
    const int step = kHours / longLength;
    for (int s = 0; s < longCount; ++s) {
        TemporalDataSeries series;
        for (int k = 0; k < longLength; ++k) series.push_back(HourItem(k * step, s + k));
        all.push_back(std::move(series));
    }
    std::uniform_int_distribution<int> hour(0, kHours - 1);
    for (int s = 0; s < shortCount; ++s) {
        std::vector<int> hours;
        while (hours.size() < 6) {
            const int h = hour(random);
            if (std::find(hours.begin(), hours.end(), h) == hours.end()) hours.push_back(h);
        }
        std::sort(hours.begin(), hours.end());
        TemporalDataSeries series;
        for (int h : hours) series.push_back(HourItem(h, h));
        all.push_back(std::move(series));
    }
    return all;
}

// One lookup per series and hour; the sum keeps the work from being dropped.
double LookupYear(const std::vector<TemporalDataSeries>& all, double& seconds) {
    double sum = 0;
    const OleDateTime start(kYear, 1, 1);
    const auto t0 = Clock::now();
    for (int h = 0; h < kHours; ++h) {
        const OleDateTime when = start.AddHours(h);
        const bool peak = h % 24 >= 8 && h % 24 < 20;
        for (const TemporalDataSeries& series : all) {
            if (series.empty() || TemporalDateEarlier(when, series.front().m_date)) continue;
            const FindTemporalDataItemResult r = FindTemporalDataItem(peak, when, series);
            if (r.m_found) sum += r.m_value;
        }
    }
    seconds = Seconds(t0);
    return sum;
}

// The same values by a plain forward scan: per series the position of the
// last item not later than the hour, moved on as the hours pass.
double PlainYear(const std::vector<TemporalDataSeries>& all, double& seconds) {
    double sum = 0;
    std::vector<std::size_t> position(all.size(), 0);
    const OleDateTime start(kYear, 1, 1);
    const auto t0 = Clock::now();
    for (int h = 0; h < kHours; ++h) {
        const OleDateTime when = start.AddHours(h);
        for (std::size_t s = 0; s < all.size(); ++s) {
            const TemporalDataSeries& series = all[s];
            if (series.empty() || TemporalDateEarlier(when, series.front().m_date)) continue;
            std::size_t& k = position[s];
            while (k + 1 < series.size() && series[k + 1].m_date <= when) ++k;
            sum += static_cast<float>(series[k].m_value);
        }
    }
    seconds = Seconds(t0);
    return sum;
}

std::string DayLines(int days, int base) {
    std::string text;
    char line[96];
    for (int month = 1, day = 0; month <= 12 && day < days; ++month)
        for (int d = 1; d <= DaysInMonth(kYear, month) && day < days; ++d, ++day)
            for (int half = 0; half < 2; ++half) {
                int n = std::snprintf(line, sizeof line, "%02d%-18s", month, "");
                for (int k = 0; k < 12; ++k) n += std::snprintf(line + n, sizeof line - n, "%5d", base + (day + k) % 97);
                text.append(line, static_cast<std::size_t>(n)).append("\n");
            }
    return text;
}

}  // namespace

int main() {
    std::mt19937 random(7);
    std::printf("Hourly series lookups over %d hours\n", kHours);
    for (int length : {8784, 878}) {
        const std::vector<TemporalDataSeries> all = MakeSeries(2000, length, 20000, random);
        double cursorSeconds = 0, plainSeconds = 0;
        const double a = LookupYear(all, cursorSeconds);
        const double b = PlainYear(all, plainSeconds);
        std::printf("  2,000 series of %d items + 20,000 of 6: cursor %.2f s (%.1f us per hour), plain pass %.2f s "
                    "(%.1f us per hour), ratio %.2f, sums %s\n",
                    length, cursorSeconds, cursorSeconds / kHours * 1e6, plainSeconds, plainSeconds / kHours * 1e6,
                    cursorSeconds / plainSeconds, a == b ? "equal" : "differ");
    }
    {
        // The front walk on 20 of the long series, for comparison.
        std::vector<TemporalDataSeries> sample = MakeSeries(20, 8784, 0, random);
        const OleDateTime start(kYear, 1, 1);
        const auto t0 = Clock::now();
        double sum = 0;
        for (int h = 0; h < kHours; ++h)
            for (const TemporalDataSeries& series : sample) sum += FindTemporalDataItemFrontWalk(false, start.AddHours(h), series).m_value;
        const double s = Seconds(t0);
        std::printf("  front walk, 20 series of 8784 items: %.2f s (%.1f us per hour; %.0f us per hour for 2,000)%s\n", s,
                    s / kHours * 1e6, s / kHours * 1e6 * 100, sum > 0 ? "" : " ");
    }

    // ---- The year's files ----
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_elements_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TQData data;
    data.TQControl.m_caseFolder = folder.string() + "/";
    data.TQControl.m_startDate = CalendarDate(kYear, 1, 1);
    data.TQControl.m_lookAheadLogic = true;  // no summary lines
    data.RegionV.resize(1);
    data.LoadAreaV.resize(500);
    for (int a = 0; a < 500; ++a) {
        const std::string name = "area" + std::to_string(a) + ".dat";
        std::FILE* f = std::fopen((folder / name).c_str(), "wb");
        const std::string text = DayLines(366, 100 + a);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        data.LoadAreaV[static_cast<std::size_t>(a)].m_loadFiles = {name};
        data.LoadAreaV[static_cast<std::size_t>(a)].m_regionPosition = 0;
        data.LoadAreaV[static_cast<std::size_t>(a)].m_loadProfileScalar = 1.0f;
    }
    data.ShapeV.resize(200);
    for (int s = 0; s < 200; ++s) {
        const std::string name = "shape" + std::to_string(s) + ".txt";
        std::FILE* f = std::fopen((folder / name).c_str(), "wb");
        const std::string text = "**, 2011\n" + DayLines(365, s) + "**, 2012\n" + DayLines(366, s + 1);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        data.ShapeV[static_cast<std::size_t>(s)].m_shapeFile = name;
    }
    YearlyUpdater updater;
    auto t0 = Clock::now();
    const int loads = updater.ReadAreaLoadFiles(kYear, data);
    const double loadSeconds = Seconds(t0);
    t0 = Clock::now();
    const int shapes = updater.ReadShapeFiles(kYear, data);
    const double shapeSeconds = Seconds(t0);
    std::printf("Year files: 500 area load files %.3f s (%.2f ms each, result %d); 200 shape files %.3f s (%.2f ms each, "
                "result %d)\n",
                loadSeconds, loadSeconds / 500 * 1e3, loads, shapeSeconds, shapeSeconds / 200 * 1e3, shapes);
    std::filesystem::remove_all(folder);
    return loads == 0 && shapes == 0 ? 0 : 1;
}
