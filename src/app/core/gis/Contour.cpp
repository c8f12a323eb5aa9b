/*
 * Turns bus values scattered over the map into a coloured raster and reads the result back as a
 * map layer. RunDorimble loads the colour ramp and the bus values, has ComputeContour weigh the
 * nearby buses for each raster cell and merge equal neighbours in a row, and writes cells and bus
 * squares to two text files. ReadContourLayer builds regions from such a pair of files, so both
 * sides must agree on a leading count and eight items a record. HoverBus searches the bus list
 * that ReadContourLayer fills.
 */
#include "app/core/gis/Contour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "app/core/simsetup/GeneralNumber.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/ReplaceFile.h"

namespace tq::app::gis {

namespace fs = std::filesystem;

// AtPosition divides by this difference, so AtValue asks here before it calls it.
bool ColorRamp::Drawable() const { return std::fabs(values[0] - values[4]) > 0.0001; }

namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }  // halves to even

// Factor 0 gives a and factor 1 gives b: from 100 to 200 a factor of 0.25 gives 125.
RGBColor Blend(const RGBColor& a, const RGBColor& b, double factor) {
    return RGBColor{Round(a.red - (a.red - b.red) * factor), Round(a.green - (a.green - b.green) * factor),
                    Round(a.blue - (a.blue - b.blue) * factor)};
}

// Two equal breakpoints leave an interval of no width; the factor 0 then picks its upper colour
// instead of dividing by zero.
double Factor(double num, double den) { return den == 0 ? 0.0 : num / den; }

}  // namespace

// Works on a scale where values[4] lies at 0 and values[0] at 40. With the values 50, 40, 30, 20,
// 10 the inner breakpoints fall at 30, 20 and 10, so y = 25 is halfway between colors[1] and
// colors[2]. Each test relies on the ones above it having failed, so the breakpoints must descend.
RGBColor ColorRamp::AtPosition(double y) const {
    const double span = values[0] - values[4];
    auto pos = [&](int i) { return (values[static_cast<std::size_t>(i)] - values[4]) * 40.0 / span; };
    const double pH = pos(1), pN = pos(2), pL = pos(3);
    if (y >= pH) return Blend(colors[0], colors[1], Factor(40 - y, 40 - pH));
    if (y >= pN) return Blend(colors[1], colors[2], Factor(pH - y, pH - pN));
    if (y >= pL) return Blend(colors[2], colors[3], Factor(pN - y, pN - pL));
    return Blend(colors[3], colors[4], Factor(pL - y, pL));
}

RGBColor ColorRamp::AtValue(double value) const {
    // A flat ramp (every value alike, as the prices of an hour without
    // congestion or losses) paints in the Normal colour: taking Maximum or
    // Minimum then depends on the last digit of a rounding.
    if (!Drawable()) return colors[2];
    // Values at or beyond the ends take the end colours, which keeps the position passed on
    // strictly between 0 and 40 for a descending ramp.
    if (value >= values[0]) return colors[0];
    if (value <= values[4]) return colors[4];
    return AtPosition((value - values[4]) * 40.0 / (values[0] - values[4]));
}

namespace {

// Nine significant digits are enough to tell any two single-precision numbers apart, and
// ReadContourLayer narrows the cell corners and bus values to that precision.
std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// A comma splits even between quotes, and a comma at the end of the line adds no empty field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string f;
    while (std::getline(in, f, ',')) out.push_back(TrimCopy(f, " \t\r\""));
    return out;
}

// The whole text must be used up, so "12x" fails although stod reads 12 from it. On failure `out`
// may already have been changed; use it only after true.
bool ToDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

[[noreturn]] void Bad(const std::string& path, int line, const std::string& what) {
    throw std::runtime_error(path + " line " + std::to_string(line) + ": " + what);
}

}  // namespace

std::string GridColorConfigText(const ColorRamp& ramp) {
    // The breakpoints as single-precision texts; CR LF lines.
    std::string text = "Id, Value, Red, Green, Blue\r\n";
    for (int i = 0; i < 5; ++i) {
        const RGBColor& c = ramp.colors[static_cast<std::size_t>(i)];
        text += " " + std::to_string(i) + "," + GeneralSingle(static_cast<float>(ramp.values[static_cast<std::size_t>(i)])) +
                "," + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "\r\n";
    }
    return text;
}

// The id in the first field chooses the slot, so rows may come in any order, a repeated id
// overwrites the earlier row and an id that is absent keeps the ramp's initial values.
ColorRamp ReadGridColorConfig(const std::string& path) {
    FileReader in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    ColorRamp ramp;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // The count goes up before the test for blank lines, so the line numbers in error messages
        // match the file.
        if (++number == 1 || TrimCopy(line, " \t\r").empty()) continue;
        const auto f = Fields(line);
        double v[5];
        if (f.size() < 5) Bad(path, number, "five fields expected");
        for (int i = 0; i < 5; ++i)
            if (!ToDouble(f[static_cast<std::size_t>(i)], v[i])) Bad(path, number, "\"" + f[static_cast<std::size_t>(i)] + "\" is no number");
        const int id = static_cast<int>(v[0]);
        if (id < 0 || id > 4) continue;
        ramp.values[static_cast<std::size_t>(id)] = v[1];
        ramp.colors[static_cast<std::size_t>(id)] = RGBColor{std::clamp(static_cast<int>(v[2]), 0, 255),
                                                             std::clamp(static_cast<int>(v[3]), 0, 255),
                                                             std::clamp(static_cast<int>(v[4]), 0, 255)};
    }
    // Only a file without any line ends here; a header alone gives the initial ramp.
    if (number == 0) Bad(path, 1, "the header is missing");
    return ramp;
}

std::vector<ContourBus> ReadBusValues(const std::string& path) {
    FileReader in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<ContourBus> buses;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        if (++number == 1 || TrimCopy(line, " \t\r").empty()) continue;
        const auto f = Fields(line);
        if (f.size() < 4) Bad(path, number, "four fields expected");
        ContourBus b;
        b.id = f[0];
        if (!ToDouble(f[1], b.latitude) || !ToDouble(f[2], b.longitude) || !ToDouble(f[3], b.value))
            Bad(path, number, "a latitude, longitude and value expected");
        buses.push_back(b);
    }
    if (number == 0) Bad(path, 1, "the header is missing");
    return buses;
}

// Each cell takes its value at its centre from at most the 16 nearest buses within the radius,
// weighted by inverse distance. Cells without a bus in reach are left out, and neighbours of one
// colour in a row become one wide rectangle.
ContourResult ComputeContour(const std::vector<ContourBus>& buses, const ColorRamp& ramp,
                             const ContourSettings& settings) {
    ContourResult result;
    // The squares are filled before the early return, so they are there even when the resolution
    // allows no raster.
    for (const ContourBus& b : buses)
        result.buses.push_back(ContourBusSquare{b.id, b.value, b.longitude, b.latitude, ramp.AtValue(b.value)});
    if (buses.empty() || !(settings.resolution > 0)) return result;
    const double r = settings.resolution;
    const double radius = std::clamp(settings.radius, r / 2, 5.0);
    // The exponent falls from 3 at fuzzy 0 through 2 at fuzzy 5 to 1 at fuzzy 10; a smaller one
    // lets distant buses count for more.
    const double power = 3.0 - 0.2 * std::clamp(settings.fuzzy, 0, 10);
    double minX = buses[0].longitude, maxX = minX, minY = buses[0].latitude, maxY = minY;
    for (const ContourBus& b : buses) {
        minX = std::min(minX, b.longitude), maxX = std::max(maxX, b.longitude);
        minY = std::min(minY, b.latitude), maxY = std::max(maxY, b.latitude);
    }
    // The bucket grid: small square buckets searched ring by ring outwards
    // until the nearest 16 are certain or the radius is passed.
    // About two buses a bucket, on a dense grid over the buses' box.
    const double area = (maxX - minX + 2 * radius) * (maxY - minY + 2 * radius);
    // A padded box of 12 by 10 degrees with 960 buses gives sqrt(240 / 960) = 0.5 degrees. The
    // padding keeps the area above zero for a single bus or buses in one line.
    const double bucket = std::clamp(std::sqrt(2.0 * area / static_cast<double>(buses.size())), 0.01, radius);
    // Bucket numbers are floored, not truncated, because western longitudes are negative: -97.3
    // with buckets of 0.5 belongs to -195. The first number is subtracted to index the grid from
    // 0.
    const long long gi0 = static_cast<long long>(std::floor(minX / bucket));
    const long long gj0 = static_cast<long long>(std::floor(minY / bucket));
    const long long ni = static_cast<long long>(std::floor(maxX / bucket)) - gi0 + 1;
    const long long nj = static_cast<long long>(std::floor(maxY / bucket)) - gj0 + 1;
    std::vector<std::vector<std::size_t>> grid(static_cast<std::size_t>(ni * nj));
    for (std::size_t k = 0; k < buses.size(); ++k) {
        const long long i = static_cast<long long>(std::floor(buses[k].longitude / bucket)) - gi0;
        const long long j = static_cast<long long>(std::floor(buses[k].latitude / bucket)) - gj0;
        grid[static_cast<std::size_t>(std::clamp(i, 0LL, ni - 1) * nj + std::clamp(j, 0LL, nj - 1))].push_back(k);
    }
    // Takes bucket numbers before that subtraction. Cell centres in the margin around the buses
    // ask for buckets outside the grid, which hold nothing.
    auto cellOf = [&](long long i, long long j) -> const std::vector<std::size_t>* {
        i -= gi0;
        j -= gj0;
        if (i < 0 || j < 0 || i >= ni || j >= nj) return nullptr;
        return &grid[static_cast<std::size_t>(i * nj + j)];
    };
    const long long maxRing = static_cast<long long>(std::ceil(radius / bucket)) + 1;

    // Cell borders lie on whole multiples of the resolution rather than at the first bus, and the
    // range reaches a radius beyond the outermost buses. c1 and r1 are exclusive.
    const long long c0 = static_cast<long long>(std::floor((minX - radius) / r));
    const long long c1 = static_cast<long long>(std::ceil((maxX + radius) / r));
    const long long r0 = static_cast<long long>(std::floor((minY - radius) / r));
    const long long r1 = static_cast<long long>(std::ceil((maxY + radius) / r));
    std::vector<std::pair<double, std::size_t>> near;
    for (long long row = r0; row < r1; ++row) {
        const double y = (static_cast<double>(row) + 0.5) * r;
        bool open = false;
        ContourCell run{};
        for (long long col = c0; col < c1; ++col) {
            const double x = (static_cast<double>(col) + 0.5) * r;
            near.clear();
            const long long bi = static_cast<long long>(std::floor(x / bucket));
            const long long bj = static_cast<long long>(std::floor(y / bucket));
            for (long long ring = 0; ring <= maxRing; ++ring) {
                auto visit = [&](long long di, long long dj) {
                    const auto* cell = cellOf(bi + di, bj + dj);
                    if (!cell) return;
                    for (std::size_t k : *cell) {
                        const double d = std::hypot(buses[k].longitude - x, buses[k].latitude - y);
                        if (d <= radius) near.emplace_back(d, k);
                    }
                };
                // The ring's perimeter only.
                if (ring == 0) {
                    visit(0, 0);
                } else {
                    // The first loop takes two full sides with the corners, the second the other
                    // two without them, so no bucket is visited twice and no bus is weighted
                    // twice. Ring 1 has 3 + 3 + 1 + 1 = 8 buckets.
                    for (long long d = -ring; d <= ring; ++d) visit(d, -ring), visit(d, ring);
                    for (long long d = -ring + 1; d <= ring - 1; ++d) visit(-ring, d), visit(ring, d);
                }
                // Every bus not yet seen lies farther than `ring` buckets.
                const double sure = static_cast<double>(ring) * bucket;
                if (sure >= radius) break;
                // Sixteen hits alone are not enough, since a bus found in a corner of this ring
                // may be farther away than an unseen one in the next. Only those within `sure` are
                // certain to be among the nearest.
                if (near.size() >= 16 &&
                    std::count_if(near.begin(), near.end(), [&](const auto& p) { return p.first <= sure; }) >= 16)
                    break;
            }
            bool have = !near.empty();
            RGBColor color{};
            if (have) {
                const std::size_t n = std::min<std::size_t>(16, near.size());
                // Pairs compare by distance and then by bus index, so equal distances are resolved
                // the same way in each run.
                std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(n), near.end());
                double sw = 0, swv = 0, exactSum = 0;
                int exact = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const auto [d, k] = near[i];
                    // A bus at the cell centre would make the weight infinite. It sets the value
                    // alone, and several at the same spot are averaged.
                    if (d < 1e-12) {
                        exactSum += buses[k].value;
                        ++exact;
                        continue;
                    }
                    const double w = 1.0 / std::pow(d, power);
                    sw += w;
                    swv += w * buses[k].value;
                }
                // With exponent 2, a value of 30 at distance 0.1 and one of 60 at 0.2 weigh 100
                // and 25, which gives 4500 / 125 = 36.
                const double value = exact > 0 ? exactSum / exact : swv / sw;
                color = ramp.AtValue(value);
            }
            const double x1 = static_cast<double>(col) * r, x2 = x1 + r;
            // The finished run must be stored before the skip for empty cells below, or a gap
            // would be bridged by the next cell of the same colour. Colours are compared, not
            // values, so slightly different values can share a run.
            if (open && (!have || !(color == run.color))) {
                result.cells.push_back(run);
                open = false;
            }
            if (!have) continue;
            if (open) {
                run.x2 = x2;
            } else {
                run = ContourCell{x1, static_cast<double>(row) * r, x2, static_cast<double>(row + 1) * r, color};
                open = true;
            }
        }
        // A run still open at the end of the row is stored here, as runs do not continue into the
        // next row.
        if (open) result.cells.push_back(run);
    }
    return result;
}

namespace {

void WriteAtomically(const fs::path& path, const std::string& text) { ReplaceFileContents(path.string(), text); }

}  // namespace

// Returns 0 on success, 2 for unusable arguments and 1 for a failure while reading, computing or
// writing, with the reason in `error`. The arguments are counted from args[1]; args[0] is not
// looked at.
int RunDorimble(const std::vector<std::string>& args, std::string& error) {
    try {
        if (args.size() < 6) {
            error = "usage: Dorimble <exchange folder> <case folder> <resolution> <radius> <fuzzy 0-10> [max] [min]";
            return 2;
        }
        const fs::path exchange(args[1]), casePath(args[2]);
        ContourSettings settings;
        double fuzzy = 0;
        if (!ToDouble(args[3], settings.resolution) || !(settings.resolution > 0) ||
            !ToDouble(args[4], settings.radius) || !(settings.radius > 0) || !ToDouble(args[5], fuzzy)) {
            error = "the resolution, radius and fuzzy degree must be positive numbers";
            return 2;
        }
        settings.fuzzy = std::clamp(static_cast<int>(fuzzy), 0, 10);
        ColorRamp ramp = ReadGridColorConfig((exchange / kGridColorFile).string());
        double v = 0;
        // The optional limits replace only the two end breakpoints; the three inner ones stay as
        // read. A text that is no number leaves the file's value in place.
        if (args.size() > 6 && ToDouble(TrimCopy(args[6]), v)) ramp.values[0] = v;
        if (args.size() > 7 && ToDouble(TrimCopy(args[7]), v)) ramp.values[4] = v;
        const std::vector<ContourBus> buses = ReadBusValues((casePath / kBusValueFile).string());
        const ContourResult result = ComputeContour(buses, ramp, settings);

        // A count, then the index and seven fields for each record: this is the layout that Count
        // and ReadContourLayer expect.
        std::string cells = std::to_string(result.cells.size()) + "\n";
        for (std::size_t i = 0; i < result.cells.size(); ++i) {
            const ContourCell& c = result.cells[i];
            cells += std::to_string(i) + "," + Number(c.x1) + "," + Number(c.y1) + "," + Number(c.x2) + "," +
                     Number(c.y2) + "," + std::to_string(c.color.red) + "," + std::to_string(c.color.green) + "," +
                     std::to_string(c.color.blue) + "\n";
        }
        std::string squares = std::to_string(result.buses.size()) + "\n";
        for (std::size_t i = 0; i < result.buses.size(); ++i) {
            const ContourBusSquare& b = result.buses[i];
            squares += std::to_string(i) + ",\"" + b.id + "\"," + Number(b.value) + "," + Number(b.longitude) + "," +
                       Number(b.latitude) + "," + std::to_string(b.color.red) + "," + std::to_string(b.color.green) +
                       "," + std::to_string(b.color.blue) + "\n";
        }
        // Both texts are complete before the first write, so an error in reading or computing
        // leaves the earlier files as they were.
        WriteAtomically(exchange / kCellFile, cells);
        WriteAtomically(exchange / kBusColorFile, squares);
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
        return 1;
    }
}

}  // namespace tq::app::gis

namespace tq::app::gis {

int UpdateColor(int component, int brightness) { return std::min(255, component + brightness); }

namespace {

// The items of a result file: fields split at commas and line ends, quotes taken off.
std::vector<std::string> Items(const std::string& path) {
    // Line ends carry no meaning after this: the count is item 0 and record k starts at item 1 + 8
    // * k.
    FileReader in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<std::string> items;
    std::string line;
    while (std::getline(in, line)) {
        if (TrimCopy(line, " \t\r").empty()) continue;
        for (const std::string& f : Fields(line)) items.push_back(f);
    }
    return items;
}

double ItemNumber(const std::vector<std::string>& items, std::size_t at, const std::string& path, long long record) {
    double v = 0;
    if (at >= items.size()) throw std::runtime_error(path + ": record " + std::to_string(record) + " is short");
    if (!ToDouble(items[at], v))
        throw std::runtime_error(path + ": record " + std::to_string(record) + " has \"" + items[at] + "\", no number");
    return v;
}

// The file's component is brought into 0..255 before the brightness is added, so 300 counts as
// 255.
RGBColor ItemColor(const std::vector<std::string>& items, std::size_t at, const std::string& path, long long record,
                   int brightness) {
    auto c = [&](std::size_t i) {
        return UpdateColor(std::clamp(static_cast<int>(ItemNumber(items, at + i, path, record)), 0, 255), brightness);
    };
    return RGBColor{c(0), c(1), c(2)};
}

long long Count(const std::vector<std::string>& items, const std::string& path) {
    const double n = ItemNumber(items, 0, path, 0);
    // Two records need 1 + 8 * 2 = 17 items. The test is made in floating point, so a huge count
    // is refused before the conversion to a whole number.
    if (n < 0 || n != std::floor(n) || 1 + 8 * n > static_cast<double>(items.size()))
        throw std::runtime_error(path + ": the count " + items[0] + " does not fit the file");
    return static_cast<long long>(n);
}

}  // namespace

MapLayer ReadContourLayer(const std::string& cellPath, const std::string& busPath, int brightness, double resolution,
                          std::vector<ContourBusEntry>& buses, const Progress& progress) {
    const auto cells = Items(cellPath);
    const auto busItems = Items(busPath);
    const long long r = Count(cells, cellPath), b = Count(busItems, busPath);
    MapLayer layer{kContourLayer, {}};
    // The corners run counterclockwise from the lower left when x1 < x2 and y1 < y2; the first is
    // not repeated at the end.
    auto region = [&](double x1, double y1, double x2, double y2, RGBColor color) {
        MapFeature f;
        f.kind = FeatureKind::Region;
        f.points = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
        f.color = color;
        f.width = 2;
        layer.features.push_back(f);
    };
    for (long long k = 0; k < r; ++k) {
        // Cells and buses share one progress scale: with 300 cells and 20 buses, the first bus
        // reports 301 of 320.
        Report(progress, k + 1, r + b);
        const std::size_t at = 1 + 8 * static_cast<std::size_t>(k);
        const double index = ItemNumber(cells, at, cellPath, k);
        // A cell's index is only checked; the features keep the order of the records. For buses
        // below, the index chooses the place in the list.
        if (index < 0 || index >= static_cast<double>(r))
            throw std::runtime_error(cellPath + ": record " + std::to_string(k) + " has the index " + cells[at] +
                                     " outside 0.." + std::to_string(r - 1));
        region(static_cast<float>(ItemNumber(cells, at + 1, cellPath, k)),
               static_cast<float>(ItemNumber(cells, at + 2, cellPath, k)),
               static_cast<float>(ItemNumber(cells, at + 3, cellPath, k)),
               static_cast<float>(ItemNumber(cells, at + 4, cellPath, k)), ItemColor(cells, at + 5, cellPath, k, brightness));
    }
    buses.assign(static_cast<std::size_t>(b), ContourBusEntry{});
    // Half the side of a bus square: a resolution of 0.1 gives 0.01, a square 0.02 degrees wide.
    const double d = 0.1 * resolution;
    for (long long k = 0; k < b; ++k) {
        Report(progress, r + k + 1, r + b);
        const std::size_t at = 1 + 8 * static_cast<std::size_t>(k);
        const double index = ItemNumber(busItems, at, busPath, k);
        if (index < 0 || index >= static_cast<double>(b))
            throw std::runtime_error(busPath + ": record " + std::to_string(k) + " has the index " + busItems[at] +
                                     " outside 0.." + std::to_string(b - 1));
        ContourBusEntry& e = buses[static_cast<std::size_t>(index)];
        // Read without a bounds check because Count has made sure that all eight items of the
        // record exist.
        e.id = busItems[at + 1];
        e.value = static_cast<float>(ItemNumber(busItems, at + 2, busPath, k));
        e.longitude = ItemNumber(busItems, at + 3, busPath, k);
        e.latitude = ItemNumber(busItems, at + 4, busPath, k);
        // The list keeps the colour as written in the file; limits and brightness are applied only
        // to the square drawn from it.
        e.color = RGBColor{static_cast<int>(ItemNumber(busItems, at + 5, busPath, k)),
                           static_cast<int>(ItemNumber(busItems, at + 6, busPath, k)),
                           static_cast<int>(ItemNumber(busItems, at + 7, busPath, k))};
    }
    // The squares follow all cells, so the bus at place i of the list is feature r + i, counted
    // from 0.
    for (const ContourBusEntry& e : buses) {
        const RGBColor c{UpdateColor(std::clamp(e.color.red, 0, 255), brightness),
                         UpdateColor(std::clamp(e.color.green, 0, 255), brightness),
                         UpdateColor(std::clamp(e.color.blue, 0, 255), brightness)};
        region(e.longitude - d, e.latitude - d, e.longitude + d, e.latitude + d, c);
    }
    return layer;
}

// Matches within 0.001 degrees in both directions, and the last match wins when buses overlap. The
// result is null when none matches; otherwise it points into `buses` and is valid only while that
// list is not reassigned or resized.
const ContourBusEntry* HoverBus(const std::vector<ContourBusEntry>& buses, double lon, double lat) {
    const ContourBusEntry* found = nullptr;
    for (const ContourBusEntry& e : buses)
        if (std::fabs(e.longitude - lon) < 0.001 && std::fabs(e.latitude - lat) < 0.001) found = &e;
    return found;
}

}  // namespace tq::app::gis
