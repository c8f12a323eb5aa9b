// Result views at full size:
//  1. a leap year of one bus from a sparse Monte Carlo-sized bus file
//     (10,000 buses, K 8, 2.8 GB) read by element (one positioned read per
//     hour), beside the same bytes read in sequence through a stream (seek
//     and read per hour) and whole-record reads (target: element reads
//     within 3x of the sequence);
//  2. the bus refresh of 10,000 buses against the bus query alone (target
//     within 3x);
//  3. PlotWindow with 10 curves of 8,784 points rendered offscreen at
//     1000 x 1000, against QPainter::drawPolyline of the same points
//     (target within 4x).
//
//   result_views_bench [work folder [part]]   (default: a temporary folder, all three parts)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include "ResultFilesBench.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ChartBuilder.h"
#include "app/ui/results/PlotWindow.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;
using namespace tq;
using result_bench::Clock;
using result_bench::Seconds;

namespace {

// Times f itself, unlike the Best of result_bench, whose f returns its own seconds. Only Clock and
// Seconds are imported from there, so the two do not meet. Whatever f constructs inside its body
// counts in the time.
template <class F>
double Best(int repeats, F&& f) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t = Clock::now();
        f();
        best = std::min(best, Seconds(t));
    }
    return best;
}

// Builds the front of a bus file: 28 bytes of dates and count, then 28 bytes a bus (id, float,
// name padded with zeros to 20). For 10,000 buses that is 280,028 bytes. A summary file adds one
// float a bus.
std::string Bytes(int buses, bool summary) {
    std::string b;
    auto i32 = [&](std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    for (int v : {2016, 1, 1, 2016, 12, 31}) i32(v);
    i32(buses);
    for (int i = 0; i < buses; ++i) {
        i32(i + 1);
        f32(138);
        std::string name = "B" + std::to_string(i + 1);
        name.resize(20, '\0');
        b += name;
    }
    if (summary)
        for (int i = 0; i < buses; ++i) f32(static_cast<float>(20 + i % 37));
    return b;
}

// The stream is a temporary and closes within the statement, so a truncate or a reader that
// follows finds all the bytes.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first. It lets the charts render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tq_result_views_bench_" + std::to_string(::getpid()));
    fs::create_directories(work);
    const int buses = 10000, k = 8, hours = 8784;
    // 0 means all parts, and atoi also gives 0 for text that is not a number. A number other than
    // 0 to 3 runs none.
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    std::string error;
    app::ScriptedPrompt prompt;

    // 1. One bus of a leap year.
    const std::string path = (work / "HourlyBus_2016.bin").string();
    if (only == 0 || only == 1) {
    WriteFile(path, Bytes(buses, false));
    // Hours count from 0, so the offset of record 8,784 is one past the last record and therefore
    // the file length.
    const std::int64_t end = app::HourRecordOffset(app::ElementKind::Bus, buses, 0, 0, k, hours);
    // Extending the file leaves a hole that reads as zeros, so only the header and directory are
    // really written.
    if (::truncate(path.c_str(), static_cast<off_t>(end)) != 0) {
        std::fprintf(stderr, "cannot size %s\n", path.c_str());
        return 1;
    }
    app::ResultFileAccess access;
    if (!access.OpenHourly(path, app::ElementKind::Bus, k, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::int64_t element = 7777;
    std::vector<float> series;
    // The file was opened once above, so opening is not part of this figure; the stream version
    // below opens it in every run.
    const double elementReads = Best(5, [&] { access.ReadSeries(element, 1, 0, hours, series, error); });
    std::vector<float> streamed(hours);
    const double sequence = Best(5, [&] {
        std::ifstream in(path, std::ios::binary);
        for (int h = 0; h < hours; ++h) {
            // Skips the leading 4-byte value of the record, then 7,777 buses of 8 floats: 4 +
            // 7,777 x 32 = 248,868 bytes into each record.
            in.seekg(access.RecordOffset(h) + 4 + element * k * 4);
            in.read(reinterpret_cast<char*>(&streamed[static_cast<std::size_t>(h)]), 4);
        }
    });
    std::vector<char> record(static_cast<std::size_t>(access.RecordBytes()));
    // One run only, since it passes through the whole file; it is given for comparison and has no
    // target.
    const double whole = Best(1, [&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        for (int h = 0; h < hours; ++h)
            if (::pread(fd, record.data(), record.size(), access.RecordOffset(h)) < 0) break;
        ::close(fd);
    });
    std::printf("element reads of one bus, leap year of a %lld-byte file: %.2f ms; same bytes in sequence: %.2f ms "
                "(ratio %.2f, target <= 3); whole-record reads: %.0f ms\n",
                static_cast<long long>(end), elementReads * 1e3, sequence * 1e3, elementReads / sequence, whole * 1e3);

    }

    // 2. The bus refresh of 10,000 buses.
    if (only == 0 || only == 2) {
    // When part 2 runs alone, part 1 has not made the hourly file. Then only its header and
    // directory are written, with no hour records. A file already in the work folder is used as it
    // is.
    if (!fs::exists(path)) WriteFile(path, Bytes(buses, false));
    // Must be in place before StudySettings::Read below, which is given this folder.
    WriteFile((work / "SimulationControl.txt").string(),
              "\"Simulation Start Date\" 1/1/2016\r\n\"Simulation End Date\" 12/31/2016\r\n"
              "\"Monte Carlo Simulation\" 0\r\n\"Number of Monte Carlo Trials\" 1\r\n"
              "\"Hour Var Selection Bus\" 11111111\r\n");
    WriteFile((work / "SummaryBus_2016.bin").string(), Bytes(buses, true));
    db::Connection db(":memory:", db::OpenMode::Create);
    db.ExecuteScript(
        "CREATE TABLE Region(RegionID INTEGER PRIMARY KEY);CREATE TABLE LoadArea(LoadAreaID INTEGER PRIMARY KEY, "
        "RegionID INTEGER);CREATE TABLE Bus(BusID INTEGER PRIMARY KEY, Name TEXT, LoadAreaID INTEGER);"
        "INSERT INTO Region VALUES (1),(2);INSERT INTO LoadArea VALUES (1,1),(2,2);");
    {
        db::Statement ins = db.Prepare("INSERT INTO Bus VALUES (?1, ?2, ?3)");
        // One transaction spans all the inserts instead of one for each row.
        db.Execute("BEGIN");
        for (int i = 1; i <= buses; ++i) {
            // The statement is prepared once and used for every row, so it is reset before new
            // values are bound.
            ins.Reset();
            ins.BindInt64(1, i);
            ins.BindText(2, "B" + std::to_string(i));
            // Even ids go to load area 1 and odd ids to 2, so both areas and both regions have
            // buses.
            ins.BindInt64(3, 1 + i % 2);
            ins.Execute();
        }
        db.Execute("COMMIT");
    }
    const app::StudySettings settings = app::StudySettings::Read(work.string(), app::ElementKind::Bus);
    // The baseline includes building and preparing the SQL and stepping through every row, reading
    // one column of each.
    const double query = Best(20, [&] {
        const app::SqlQuery q = app::BuildBusQuery({}, {}, {});
        db::Statement st = db.Prepare(q.sql);
        long n = 0;
        while (st.Step()) n += st.GetInt64(0) > 0;
    });
    app::ElementListModel model(app::ElementKind::Bus);
    const double refresh = Best(20, [&] {
        if (!app::RefreshBuses(db, {settings, 2016, "1"}, {}, {}, model, prompt, error))
            std::fprintf(stderr, "%s\n", error.c_str());
    });
    std::printf("bus refresh of %zu buses: %.2f ms; bus query alone: %.2f ms (ratio %.2f, target <= 3)\n",
                model.Available().size(), refresh * 1e3, query * 1e3, refresh / query);

    }

    // 3. A chart of 10 x 8,784 points at 1000 x 1000.
    if (only == 0 || only == 3) {
    app::PlotRequest r;
    for (int c = 0; c < 10; ++c) {
        r.curves.emplace_back();
        for (int p = 0; p < hours; ++p)
            r.curves.back().push_back(static_cast<float>(30 + 5 * c + 10 * std::sin(p * 0.01 * (c + 1))));
        r.names.push_back("Curve " + std::to_string(c + 1));
    }
    r.mainTitle = r.yLabel = "LMP ($/MWh)";
    r.dateStart = "1/1/2016";
    r.dateEnd = "12/31/2016";
    const std::string bmp = (work / "chart.bmp").string();
    // A new window is built in each run, so its construction, the rendering and the saving of the
    // bitmap all count.
    const double chart = Best(7, [&] {
        ui::PlotWindow w(r, prompt);
        ui::SaveChartBitmap(*w.View(), bmp, error);
    });
    // Saves a BMP to the same path as the chart does, so that both figures contain the cost of
    // writing the file.
    const double polyline = Best(7, [&] {
        QImage image(1000, 1000, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the background has to be painted first.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int c = 0; c < 10; ++c) {
            QPolygonF poly;
            poly.reserve(hours);
            // Spreads the 8,784 points over 1,000 pixels and turns y upside down: point 4,392
            // lands at x = 500, a value of 20 at y = 800 and one of 85 at y = 150, so all curves
            // lie inside the image.
            for (int p = 0; p < hours; ++p)
                poly << QPointF(p * 1000.0 / hours, 1000 - r.curves[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)] * 10.0);
            const app::Rgb rgb = app::CurveColors()[static_cast<std::size_t>(c)];
            painter.setPen(QColor(rgb.r, rgb.g, rgb.b));
            painter.drawPolyline(poly);
        }
        // Painting is ended before the image is saved, while the painter object itself still
        // exists.
        painter.end();
        image.save(QString::fromStdString(bmp), "BMP");
    });
    std::printf("PlotWindow 10 x 8784 points to a 1000 x 1000 BMP: %.1f ms; drawPolyline of the same points: %.1f ms "
                "(ratio %.2f, target <= 4)\n",
                chart * 1e3, polyline * 1e3, chart / polyline);
    }
    // A work folder given on the command line is kept, including the hourly file, which a later
    // run of part 2 alone then uses.
    if (argc <= 1) fs::remove_all(work);
    return 0;
}
