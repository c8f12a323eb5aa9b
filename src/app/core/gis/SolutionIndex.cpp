/*
 * Boils a year's hourly branch results down to one index per line, keeps it in the Branch table
 * and draws the flagged rows into the map layers. ComputeSolutionIndex sums the hours in memory,
 * then writes GISindex and GIShow; DrawSolutionIndex reads those columns back, so the database
 * links the two and the computation has to run first. While summing, entry b of the file's
 * directory, work[b] and element b of each record are the same line.
 */
#include "app/core/gis/SolutionIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/shell/PublicCalendar.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app::gis {

const char* GisFeatureCaption(GisFeature feature) {
    switch (feature) {
    case GisFeature::Maintenance: return "Maintenance Scheduling";
    case GisFeature::LineFlow: return "Line Flow Index";
    case GisFeature::ShadowPrice: return "Shadow Price Index";
    case GisFeature::CongestionHours: return "Congestion Hours Index";
    }
    return "";
}

// The rowid in the sort keeps a branch's pieces in a fixed order, which matters because
// DrawSolutionIndex puts the value label on the last one. A key is made only together with its
// first piece, so no list is empty.
BranchGeometry ReadBranchGeometry(db::Connection& db) {
    BranchGeometry geometry;
    db::Statement q = db.Prepare(
        "SELECT BranchID, FromLongitude, FromLatitude, ToLongitude, ToLatitude FROM BranchSubsection ORDER BY BranchID, rowid");
    while (q.Step()) {
        Segment s{{q.GetDouble(1), q.GetDouble(2)}, {q.GetDouble(3), q.GetDouble(4)}};
        geometry[q.GetInt64(0)].push_back(s);
    }
    return geometry;
}

namespace {

// Folds a to z only, whatever the locale. The table's circuits and the file's both pass through
// it, otherwise "a1" and "A1" would miss each other.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Working {
    double flowSum = 0.0;
    double shadowSum = 0.0;
    long long congested = 0;
};

}  // namespace

// Each return of false comes before the transaction opens, so a refused request or a failed read
// leaves the flags of the previous index in place.
bool ComputeSolutionIndex(db::Connection& db, const IndexRequest& request, std::string& error) {
    if (request.trial < 1) {
        error = "The index needs one trial; \"All\" cannot be used.";
        return false;
    }
    int dayStart = 0, dayEnd = 0;
    try {
        dayStart = GetDayOfYear(request.startMonth, request.startDay, request.startYear);
        dayEnd = GetDayOfYear(request.endMonth, request.endDay, request.endYear);
    } catch (const std::exception& e) {
        error = std::string("Bad date: ") + e.what();
        return false;
    }
    // Both end days count: day numbers 32 to 34 give 3 days, 72 hours. An end one day before the
    // start gives 0 and is refused.
    const std::int64_t hours = static_cast<std::int64_t>(dayEnd - dayStart + 1) * 24;
    if (hours <= 0) {
        error = "The end date is before the start date.";
        return false;
    }
    ResultFileAccess file;
    if (!file.OpenHourly(request.path, ElementKind::Line, request.lines.values, error)) return false;
    const results::DateHeader& header = file.Header();
    std::int64_t first = StartHourIndex(header, request.startMonth, request.startDay, request.startYear);
    if (request.monteCarlo) first += TrialHourOffset(header, request.trial);

    // Still read through this reference after file.Close(), when the rows are matched, so the
    // directory has to outlive the close.
    const auto& entries = file.Directory().branches;
    // The bar counts the directory's records, then the hours, then the lines stored.
    for (std::size_t b = 0; b < entries.size(); ++b)
        Report(request.progress, static_cast<long long>(b) + 1, static_cast<long long>(entries.size()));
    std::vector<Working> work(entries.size());
    const int pFlow = request.lines.Position(1), pShadow = request.lines.Position(2), pCost = request.lines.Position(3);
    // Only the sum the feature needs is kept; a variable the run did not
    // record (position 0) or a value beyond a short record counts 0.
    const int position = request.feature == GisFeature::LineFlow      ? pFlow
                         : request.feature == GisFeature::ShadowPrice ? pShadow
                         : request.feature == GisFeature::CongestionHours ? pCost
                                                                           : 0;
    std::vector<float> record;
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    for (std::int64_t j = 0; j < hours; ++j) {
        if (!file.ReadRecord(first + j, record, error)) return false;
        Report(request.progress, j + 1, hours);
        // The record is read first all the same: a file that is too short fails even when the
        // feature has no variable to sum.
        if (position <= 0) continue;
        // Each element has k values in a row, with the feature's value at this offset. With
        // position 3, k 4 and a record of 10 values, the offset is 2 and within is (10 - 2 - 1) /
        // 4 + 1 = 2: indexes 2 and 6 exist, 10 does not. The size test keeps the unsigned
        // subtraction from wrapping.
        const std::size_t offset = static_cast<std::size_t>(position - 1);
        // Elements whose value lies inside the record.
        const std::size_t within =
            record.size() > offset ? std::min(entries.size(), (record.size() - offset - 1) / k + 1) : 0;
        const float* v = record.data() + offset;
        switch (request.feature) {
        case GisFeature::LineFlow:
            // Flow counts by size, so hours in opposite directions add up instead of cancelling.
            for (std::size_t b = 0; b < within; ++b) work[b].flowSum += std::fabs(static_cast<double>(v[b * k]));
            break;
        case GisFeature::ShadowPrice:
            for (std::size_t b = 0; b < within; ++b) work[b].shadowSum += static_cast<double>(v[b * k]);
            break;
        case GisFeature::CongestionHours:
            for (std::size_t b = 0; b < within; ++b)
                if (v[b * k] > 0) ++work[b].congested;
            break;
        case GisFeature::Maintenance: break;
        }
    }
    file.Close();

    double maxShadow = 0.0;
    for (std::size_t b = 0; b < work.size(); ++b) {
        const double avg = work[b].shadowSum / static_cast<double>(hours);
        // The first line sets the start value, so averages of -4 and -2 give -2 and not 0.
        if (b == 0 || avg > maxShadow) maxShadow = avg;
    }

    db::Transaction t(db);
    // Runs even when nothing is flagged afterwards, so the lines of an earlier index leave the
    // map.
    db.Execute("UPDATE Branch SET GIShow = 0");
    // A maximum of 0 would be the divisor below. No line is flagged then, which is also the
    // outcome when the run did not record shadow prices.
    if (!(request.feature == GisFeature::ShadowPrice && maxShadow == 0.0)) {
        // The rows of each (from bus, to bus, circuit), found once: Branch
        // has no index on its ends. Circuits compare without regard to
        // case, as the column does.
        std::map<std::tuple<long long, long long, std::string>, std::vector<long long>> rows;
        {
            db::Statement q = db.Prepare("SELECT rowid, FromBus, ToBus, CKT FROM Branch");
            while (q.Step())
                if (!q.IsNull(1) && !q.IsNull(2) && !q.IsNull(3))  // NULL equals nothing
                    rows[{q.GetInt64(1), q.GetInt64(2), UpperAscii(q.GetText(3))}].push_back(q.GetInt64(0));
        }
        db::Statement up = db.Prepare("UPDATE Branch SET GIShow = -1, GISindex = ?1 WHERE rowid = ?2");
        for (std::size_t b = 0; b < entries.size(); ++b) {
            Report(request.progress, static_cast<long long>(b) + 1, static_cast<long long>(entries.size()));
            // The order of the ends is part of the key: a record from bus 3 to bus 7 does not find
            // a row from 7 to 3.
            const auto found =
                rows.find({entries[b].branch.fromBus, entries[b].branch.toBus, UpperAscii(entries[b].branch.circuit)});
            if (found == rows.end()) continue;
            const double h = static_cast<double>(hours);
            double value = 0.0;
            switch (request.feature) {
            // The small addend keeps a rating of 0 from dividing by zero. An average of 80 on a
            // rating of 100 gives about 0.8.
            case GisFeature::LineFlow: value = (work[b].flowSum / h) / (entries[b].rating + 0.000001); break;
            // Relative to the largest average: 5 against a maximum of 20 gives 0.25.
            case GisFeature::ShadowPrice: value = (work[b].shadowSum / h) / maxShadow; break;
            case GisFeature::CongestionHours: value = static_cast<double>(work[b].congested) / h; break;
            case GisFeature::Maintenance: break;
            }
            for (const long long rowid : found->second) {
                // One prepared statement serves row after row, and SQLite refuses new bindings
                // until it has been reset.
                up.Reset();
                up.BindDouble(1, value);
                up.BindInt64(2, rowid);
                up.Execute();
            }
        }
    }
    t.Commit();
    return true;
}

MapFeature BusSymbol(MapPoint at, double size, RGBColor color) {
    MapFeature f;
    f.kind = FeatureKind::Symbol;
    f.points = {at};
    f.size = size;
    f.color = color;
    f.text = "#";  // character 35
    return f;
}

MapFeature BusNameLabel(MapPoint at, const std::string& caption) {
    MapFeature f;
    f.kind = FeatureKind::Text;
    f.points = {at};
    f.text = caption;
    f.size = kBusNameSize;
    f.opaque = true;
    f.background = kNameBackground;
    return f;
}

int DrawSolutionIndex(db::Connection& db, const IndexDrawOptions& options, LayerSet& layers) {
    const BranchGeometry geometry = ReadBranchGeometry(db);
    layers.Ensure(kBranchLayer);
    layers.Ensure(kBusLayer);
    MapLayer& branchLayer = *layers.Find(kBranchLayer);
    MapLayer& busLayer = *layers.Find(kBusLayer);
    // Shared by the count and the query, so that the bar's total matches the rows stepped through.
    // The inner joins leave out a branch when either end has no Bus row.
    const std::string flagged =
        " FROM (Branch INNER JOIN Bus AS FrBus ON Branch.FromBus = FrBus.BusID)"
        " INNER JOIN Bus AS ToBus ON Branch.ToBus = ToBus.BusID"
        " WHERE Branch.GIShow <> 0";
    long long rows = 0;
    if (options.progress) {
        db::Statement count = db.Prepare("SELECT COUNT(*)" + flagged);
        if (count.Step()) rows = count.GetInt64(0);
    }
    db::Statement q = db.Prepare(
        "SELECT Branch.BranchID, Branch.GISindex, Branch.DCLineNumber,"
        " FrBus.BusID, FrBus.Name, FrBus.BaseKV, FrBus.Latitude, FrBus.Longitude,"
        " ToBus.BusID, ToBus.Name, ToBus.BaseKV, ToBus.Latitude, ToBus.Longitude" +
        flagged + " ORDER BY Branch.DCLineNumber, Branch.rowid");
    int drawn = 0;
    long long row = 0;
    bool any = q.Step();
    if (any && options.status) options.status("Refreshing...");
    for (; any; any = q.Step()) {
        Report(options.progress, ++row, rows);
        const double y1 = q.GetDouble(6), x1 = q.GetDouble(7), y2 = q.GetDouble(11), x2 = q.GetDouble(12);
        // A coordinate of exactly 0 is taken as no position; the line is skipped even if it has
        // subsections.
        if (x1 == 0 || y1 == 0 || x2 == 0 || y2 == 0) continue;
        const double index = q.GetDouble(1);
        const bool dc = q.GetInt64(2) != 0;
        // The higher of the two base voltages decides: a branch between 345 and 138 is coloured as
        // 345. Without a colour the line gets no symbols or labels either and is not counted.
        const auto color = LineColor(std::max(q.GetDouble(5), q.GetDouble(10)), dc, options.checks);
        if (!color) continue;
        MapFeature line;
        line.kind = FeatureKind::Line;
        line.color = *color;
        line.width = IndexLineWidth(index);
        line.pattern = kPatternSolid;
        std::vector<Segment> pieces;
        // A branch without subsections becomes one straight piece from bus to bus, so pieces has
        // at least one element and back() below is valid.
        if (const auto it = geometry.find(q.GetInt64(0)); it != geometry.end()) pieces = it->second;
        else pieces.push_back(Segment{{x1, y1}, {x2, y2}});
        for (const Segment& s : pieces) {
            line.points = {s.from, s.to};
            branchLayer.features.push_back(line);
        }
        // Counts branches, not pieces: a branch of three pieces adds three line features but 1
        // here.
        ++drawn;
        if (options.showValue) {
            const Segment& last = pieces.back();
            MapFeature label;
            label.kind = FeatureKind::Text;
            label.points = {{(last.from.x + last.to.x) / 2, (last.from.y + last.to.y) / 2}};
            label.text = IndexLabel(index);
            label.size = kIndexLabelSize;
            label.color = *color;
            branchLayer.features.push_back(label);
        }
        branchLayer.features.push_back(BusSymbol({x1, y1}));
        branchLayer.features.push_back(BusSymbol({x2, y2}));
        if (options.showBusName) {
            std::string fromName = q.GetText(4), toName = q.GetText(9);
            if (options.priceLabel) {
                fromName += options.priceLabel(q.GetInt64(3));
                toName += options.priceLabel(q.GetInt64(8));
            }
            branchLayer.features.push_back(BusNameLabel({x1, y1}, fromName));
            busLayer.features.push_back(BusNameLabel({x2, y2}, toName));
        }
    }
    return drawn;
}

}  // namespace tq::app::gis
