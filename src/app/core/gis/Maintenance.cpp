/*
 * Draws lines, window dates and buses for a date range into the branch layer. Window dates are
 * compared with the range by whole day, and the resulting mode picks a line's pattern and label
 * text. DrawMaintenance goes through the branch rows first, then places the labels gathered on the
 * way, then adds the buses, marking those that the outage list puts out of service. It appends to
 * the layer without emptying it, so features already there stay.
 */
#include "app/core/gis/Maintenance.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "app/core/gis/SolutionIndex.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app::gis {

namespace {

// Drops the time of day, so a window starting at 15:00 still meets a range that ends at 0:00 on
// the same day.
double Day(const OleDateTime& d) { return std::floor(d.Value()); }
bool Within(const OleDateTime& d, const OleDateTime& from, const OleDateTime& to) {
    return d.IsValid() && Day(d) >= Day(from) && Day(d) <= Day(to);
}
// The third test catches a window that encloses the range: 1 to 30 June against 10 to 12 June has
// neither end inside, yet overlaps. With one date invalid, the other can still match by lying in
// the range.
bool Overlaps(const OleDateTime& d1, const OleDateTime& d2, const OleDateTime& from, const OleDateTime& to) {
    return Within(d1, from, to) || Within(d2, from, to) ||
           (d1.IsValid() && d2.IsValid() && Day(d1) <= Day(from) && Day(d2) >= Day(to));
}

}  // namespace

std::vector<SubstationOutage> ReadSubstationOutages(const std::string& path) {
    std::vector<SubstationOutage> out;
    FileReader in(path);
    if (!in) return out;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (TrimCopy(line, " \t\r").empty()) continue;
        std::vector<std::string> f;
        std::size_t start = 0;
        // Splits at every comma, even one between quotes, since quotes are merely trimmed from the
        // ends of a field. An empty field is kept, so "5,1,," gives four fields, the last two
        // empty. At the last field `comma` is npos and substr runs to the end of the line.
        for (;;) {
            const std::size_t comma = line.find(',', start);
            f.push_back(TrimCopy(line.substr(start, comma - start), " \t\r\""));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        SubstationOutage o;
        bool ok = f.size() >= 4;
        if (ok) {
            try {
                std::size_t used = 0;
                o.busId = std::stoll(f[0], &used);
                // The whole field must be a number: "12a" stops after two characters and is
                // refused. An empty mode counts as 0.
                ok = used == f[0].size();
                o.mode = f[1].empty() ? 0 : std::stoi(f[1]);
            } catch (const std::exception&) {
                ok = false;
            }
            o.start = ParseDateText(f[2]);
            o.end = ParseDateText(f[3]);
            ok = ok && o.start.IsValid() && o.end.IsValid();
        }
        if (!ok) throw std::runtime_error(path + " line " + std::to_string(number) + ": not a substation outage \"" + line + "\"");
        out.push_back(o);
    }
    return out;
}

bool IsSubstationOut(const std::vector<SubstationOutage>& outages, long long busId, const OleDateTime& from,
                     const OleDateTime& to) {
    // The outage's mode plays no part in the match; the bus and the dates decide.
    for (const SubstationOutage& o : outages)
        if (o.busId == busId && Overlaps(o.start, o.end, from, to)) return true;
    return false;
}

// Maintenance (1) tests the whole window, while modes 2 and 3 are single events judged by date1
// alone. For a range of 5 to 6 May, mode 1 from 3 to 9 May returns 1 with both dates in the label,
// but mode 2 dated 3 May returns 0 whatever date2 holds. The text is empty whenever 0 is returned.
int ClassifyWindow(int mode, const OleDateTime& date1, const OleDateTime& date2, const OleDateTime& from,
                   const OleDateTime& to, std::string& text) {
    text.clear();
    if (mode == 1 && Overlaps(date1, date2, from, to)) {
        text = FormatShortDate(date1) + "~" + FormatShortDate(date2);
        return 1;
    }
    if ((mode == 2 || mode == 3) && Within(date1, from, to)) {
        text = FormatShortDate(date1);
        return mode;
    }
    return 0;
}

int MaintenancePattern(int mode) {
    switch (mode) {
    case 1: return kPatternDashed;
    case 2: return kPatternDotted;
    case 3: return kPatternDashDot;
    default: return kPatternSolid;
    }
}

// Reads the number at the start of the text, so "12 days" gives 12; 2.5 gives 2 and 3.5 gives 4.
// The limit is tested before rounding, so 1000000.4 is already too long. A number too large for a
// double makes stod throw and returns -1 without a message.
long long DurationDays(const std::string& text, std::string& error) {
    error.clear();
    const std::string t = TrimCopy(text);
    if (t.empty()) return -1;
    double v = 0;
    try {
        v = std::stod(t);
    } catch (const std::exception&) {
        return -1;
    }
    if (v > 1000000) {
        error = "Duration is too long. Please modify it.";
        return -1;
    }
    return static_cast<long long>(std::nearbyint(v));  // the default rounding mode: halves to even
}

int DrawMaintenance(db::Connection& db, const MaintenanceOptions& options, LayerSet& layers) {
    const BranchGeometry geometry = ReadBranchGeometry(db);
    // This reference points into the set's vector, so no layer may be added, moved or removed
    // while it is in use.
    MapLayer& layer = layers.Ensure(kBranchLayer);
    struct Label {
        long long branch;
        std::string text;
        RGBColor color;
    };
    // Labels wait here until the line pass is over, because later rows of the same branch can
    // still extend their text.
    std::vector<Label> labels;
    // The rows the progress counts: a line without windows is one row.
    auto count = [&db, &options](const std::string& from) {
        // Without a progress callback the counting query is skipped; the 0 is harmless because
        // Report then does nothing.
        if (!options.progress) return 0LL;
        db::Statement c = db.Prepare("SELECT COUNT(*)" + from);
        return c.Step() ? c.GetInt64(0) : 0LL;
    };
    // Shared by the count and the drawing query so that the total matches the rows stepped. The
    // LEFT JOIN keeps lines that have no window and repeats a line once for each window it has.
    const std::string lineRows =
        " FROM ((Branch INNER JOIN Bus AS FrBus ON Branch.FromBus = FrBus.BusID)"
        " INNER JOIN Bus AS ToBus ON Branch.ToBus = ToBus.BusID)"
        " LEFT JOIN BranchMER ON Branch.BranchID = BranchMER.BranchID";
    const long long lineCount = count(lineRows);
    // The loop recognises a new branch by a change of BranchID, so rows of one branch must be
    // adjacent. Ordering by date as well puts the earliest window first.
    db::Statement q = db.Prepare(
        "SELECT Branch.BranchID, Branch.DCLineNumber, FrBus.Latitude, FrBus.Longitude, FrBus.BaseKV,"
        " ToBus.Latitude, ToBus.Longitude, ToBus.BaseKV, BranchMER.Mode, BranchMER.Date1, BranchMER.Date2" +
        lineRows + " ORDER BY Branch.BranchID, BranchMER.Date1, BranchMER.Date2");
    if (options.status) options.status("Refreshing Line");
    long long previous = 0;
    bool labelled = false;  // the current branch has a label entry
    int drawn = 0;
    long long row = 0;
    while (q.Step()) {
        Report(options.progress, ++row, lineCount);
        const double y1 = q.GetDouble(2), x1 = q.GetDouble(3), y2 = q.GetDouble(5), x2 = q.GetDouble(6);
        // A zero coordinate means the bus is not placed. Such rows are still counted in the
        // progress above.
        if (x1 == 0 || y1 == 0 || x2 == 0 || y2 == 0) continue;
        const bool dc = q.GetInt64(1) != 0;
        const auto color = LineColor(std::max(q.GetDouble(4), q.GetDouble(7)), dc, options.checks);
        if (!color) continue;
        std::string text;
        const int mode = q.IsNull(8) ? 0
                                     : ClassifyWindow(q.GetInt(8), q.GetDate(9), q.GetDate(10), options.from,
                                                      options.to, text);
        const long long id = q.GetInt64(0);
        // The branch's first row draws it; later rows can only add to its label, so a branch with
        // three windows is not drawn three times.
        if (id != previous) {
            labelled = mode != 0;
            if (labelled) labels.push_back(Label{id, text, *color});
            MapFeature line;
            line.color = *color;
            line.width = dc ? 2.0 : 1.0;
            line.pattern = MaintenancePattern(mode);
            std::vector<Segment> pieces;
            // Stored segments win over the straight line between the two buses. Each segment
            // becomes a feature of its own, but `drawn` rises by one for the whole branch.
            if (const auto it = geometry.find(id); it != geometry.end()) pieces = it->second;
            else pieces.push_back(Segment{{x1, y1}, {x2, y2}});
            for (const Segment& s : pieces) {
                line.points = {s.from, s.to};
                layer.features.push_back(line);
            }
            ++drawn;
            previous = id;
        } else if (mode != 0 && labelled) {
            // `labelled` guarantees that the last entry belongs to this branch. When not all dates
            // are shown, the ending is checked first, so a third or fourth window does not add a
            // second "...".
            std::string& label = labels.back().text;
            if (options.showAllDates) label += "\n" + text;
            else if (label.size() < 3 || label.compare(label.size() - 3, 3, "...") != 0) label += "...";
        }
    }
    if (options.showDate) {
        db::Statement ends = db.Prepare(
            "SELECT FrBus.Latitude, FrBus.Longitude, ToBus.Latitude, ToBus.Longitude"
            " FROM ((Branch INNER JOIN Bus AS FrBus ON Branch.FromBus = FrBus.BusID)"
            " INNER JOIN Bus AS ToBus ON Branch.ToBus = ToBus.BusID) WHERE BranchID = ?1");
        for (const Label& l : labels) {
            ends.Reset();
            ends.BindInt64(1, l.branch);
            if (!ends.Step()) continue;
            MapFeature f;
            f.kind = FeatureKind::Text;
            // The label sits halfway between the end buses, x from the longitudes and y from the
            // latitudes: longitudes -90 and -88 give x = -89.
            f.points = {{(ends.GetDouble(1) + ends.GetDouble(3)) / 2, (ends.GetDouble(0) + ends.GetDouble(2)) / 2}};
            f.text = l.text;
            f.size = kBusNameSize;
            f.color = l.color;
            layer.features.push_back(f);
        }
    }
    if (options.status) options.status("Refreshing Bus");
    // Voltage classes are filtered in the loop and not here, so the progress also counts buses
    // whose class is unchecked.
    const std::string placedBuses = " FROM Bus WHERE Longitude <> 0 AND Latitude <> 0";
    const long long busCount = count(placedBuses);
    db::Statement buses =
        db.Prepare("SELECT BusID, Name, Longitude, Latitude, BaseKV" + placedBuses + " ORDER BY Name");
    // Buses at the same point as the previous one in name order add no second symbol or name.
    // Starting at 0,0 cannot hide the first bus, since the query excludes zero coordinates. Buses
    // of unchecked classes leave `last` as it was.
    MapPoint last{0, 0};
    row = 0;
    while (buses.Step()) {
        Report(options.progress, ++row, busCount);
        if (!options.checks[static_cast<std::size_t>(VoltageClass(buses.GetDouble(4)))]) continue;
        const MapPoint at{buses.GetDouble(2), buses.GetDouble(3)};
        const bool out = IsSubstationOut(options.outages, buses.GetInt64(0), options.from, options.to);
        if (!(at == last)) {
            layer.features.push_back(out ? BusSymbol(at, kOutageSymbolSize, {255, 0, 0}) : BusSymbol(at));
            if (options.showBusName) {
                MapFeature name;
                name.kind = FeatureKind::Text;
                name.points = {at};
                name.text = buses.GetText(1);
                name.size = kBusNameSize;
                name.color = VoltageClassColor(VoltageClass(buses.GetDouble(4)));
                name.underline = out;
                layer.features.push_back(name);
            }
        }
        last = at;
    }
    return drawn;
}

}  // namespace tq::app::gis
