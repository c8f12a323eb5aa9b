/*
 * Keeps the ordered layers in memory and carries a single layer to and from its SQLite file.
 * Callers count positions from 1 while the vector counts from 0, so the conversions happen in Move
 * and Position. A region's rings are stored as one run of points plus the start index of each
 * later ring; AddRing builds that form, FeatureRings cuts it up again, and PointsText and
 * ParsePoints turn it into a text column and back. SaveLayer and LoadLayer must agree on that
 * text, on the packed colours and on the table's columns.
 */
#include "app/core/gis/MapLayers.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app::gis {

// The returned reference points into the vector, so adding, moving or removing a layer afterwards
// can leave it dangling.
MapLayer& LayerSet::Ensure(const std::string& name) {
    if (MapLayer* found = Find(name)) return *found;
    m_layers.push_back(MapLayer{name, {}});
    return m_layers.back();
}

// Creating a layer here shifts the others down one position and invalidates references and
// pointers to them taken earlier. An existing layer keeps its place.
MapLayer& LayerSet::EnsureOnTop(const std::string& name) {
    if (MapLayer* found = Find(name)) return *found;
    m_layers.insert(m_layers.begin(), MapLayer{name, {}});
    return m_layers.front();
}

MapLayer* LayerSet::Find(const std::string& name) {
    for (MapLayer& l : m_layers)
        if (l.name == name) return &l;
    return nullptr;
}

const MapLayer* LayerSet::Find(const std::string& name) const {
    for (const MapLayer& l : m_layers)
        if (l.name == name) return &l;
    return nullptr;
}

bool LayerSet::Remove(const std::string& name) {
    const auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const MapLayer& l) { return l.name == name; });
    if (it == m_layers.end()) return false;
    m_layers.erase(it);
    return true;
}

bool LayerSet::Move(const std::string& name, int position) {
    const int from = Position(name);
    if (from == 0) return false;
    MapLayer layer = std::move(m_layers[static_cast<std::size_t>(from - 1)]);
    m_layers.erase(m_layers.begin() + (from - 1));
    // The layer has already been taken out, so size + 1 is the original count and the last valid
    // position. With A, B, C, moving A to 3 leaves B, C, and A goes in at index 2, giving B, C, A;
    // position 9 gives the same.
    const int to = std::clamp(position, 1, static_cast<int>(m_layers.size()) + 1);
    m_layers.insert(m_layers.begin() + (to - 1), std::move(layer));
    return true;
}

int LayerSet::Position(const std::string& name) const {
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

// The pointers refer to the set's own layers and hold until the set is changed.
std::vector<const MapLayer*> LayerSet::DrawOrder() const {
    std::vector<const MapLayer*> order;
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) order.push_back(&*it);
    return order;
}

// The loop runs once more than there are entries in `rings`, the extra turn closing the last ring
// at the end of the points. Seven points with rings {4} give points 0 to 3 and 4 to 6.
std::vector<std::vector<MapPoint>> FeatureRings(const MapFeature& feature) {
    std::vector<std::vector<MapPoint>> rings;
    std::size_t from = 0;
    for (std::size_t k = 0; k <= feature.rings.size(); ++k) {
        // Starts beyond the points are cut to their count, and a start that does not advance
        // yields no ring. With seven points, {4, 2} gives the same two rings as {4}, because
        // `from` does not move back.
        const std::size_t to = k < feature.rings.size() ? std::min(feature.rings[k], feature.points.size())
                                                       : feature.points.size();
        if (to > from) rings.emplace_back(feature.points.begin() + static_cast<std::ptrdiff_t>(from),
                                          feature.points.begin() + static_cast<std::ptrdiff_t>(to));
        from = std::max(from, to);
    }
    return rings;
}

void AddRing(MapFeature& region, const std::vector<MapPoint>& ring) {
    if (ring.empty()) return;
    // The start index must be taken before the points are appended. The first ring starts at 0 and
    // is not recorded.
    if (!region.points.empty()) region.rings.push_back(region.points.size());
    region.points.insert(region.points.end(), ring.begin(), ring.end());
}

namespace {

// "x y;x y;..." with rings after the first each started by '|'.
std::string PointsText(const MapFeature& f) {
    std::ostringstream out;
    // 17 significant digits let a double come back from the text with exactly the same value.
    out.precision(17);
    std::size_t ring = 0;
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        // The bar replaces the semicolon at a ring's start: four points with rings {2} give "1 2;3
        // 4|5 6;7 8".
        if (ring < f.rings.size() && f.rings[ring] == i) {
            out << '|';
            ++ring;
        } else if (i) {
            out << ';';
        }
        out << f.points[i].x << ' ' << f.points[i].y;
    }
    return out.str();
}

// Reverses PointsText: each part after the first '|' records the current point count as its ring
// start, so "1 2;3 4|5 6;7 8" gives rings {2}. An empty text gives no points. An item that does
// not begin with two numbers throws, naming the file and the feature.
void ParsePoints(const std::string& text, const std::string& path, long long row, MapFeature& f) {
    std::istringstream rings(text);
    std::string ringText;
    bool first = true;
    while (std::getline(rings, ringText, '|')) {
        if (!first) f.rings.push_back(f.points.size());
        first = false;
        std::istringstream in(ringText);
        std::string item;
        while (std::getline(in, item, ';')) {
            std::istringstream pair(item);
            MapPoint p;
            if (!(pair >> p.x >> p.y))
                throw std::runtime_error(path + ": feature " + std::to_string(row) + " has a bad coordinate \"" + item +
                                         "\"");
            f.points.push_back(p);
        }
    }
}

// Red goes in the highest of three bytes, so {255, 128, 0} becomes 16744448. Each part must lie in
// 0 to 255, or it spills into its neighbour.
int Pack(const RGBColor& c) { return (c.red << 16) | (c.green << 8) | c.blue; }
RGBColor Unpack(long long v) {
    return RGBColor{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS LayerInfo (Name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS Feature (Seq INTEGER PRIMARY KEY, Kind INTEGER NOT NULL, Points TEXT NOT NULL,"
    " Color INTEGER NOT NULL, Width REAL NOT NULL, Pattern INTEGER NOT NULL, Caption TEXT NOT NULL,"
    " Size REAL NOT NULL, Opaque INTEGER NOT NULL, Background INTEGER NOT NULL, Underline INTEGER NOT NULL);";

}  // namespace

void SaveLayer(const std::string& path, const MapLayer& layer) {
    db::Connection db(path, db::OpenMode::OpenOrCreate);
    db.ExecuteScript(kCreate);
    // The deletes and inserts share one transaction, so another reader of the file finds either
    // the old features or the complete new ones.
    db::Transaction t(db);
    db.Execute("DELETE FROM LayerInfo");
    db.Execute("DELETE FROM Feature");
    db.Execute("INSERT INTO LayerInfo (Name) VALUES (?1)", {layer.name});
    db::Statement ins = db.Prepare(
        "INSERT INTO Feature (Seq, Kind, Points, Color, Width, Pattern, Caption, Size, Opaque, Background, Underline)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    // Seq numbers the features from 1 in their vector order, which LoadLayer restores by sorting
    // on it.
    long long seq = 0;
    for (const MapFeature& f : layer.features) {
        ins.Reset();
        ins.BindInt64(1, ++seq);
        ins.BindInt64(2, static_cast<int>(f.kind));
        ins.BindText(3, PointsText(f));
        ins.BindInt64(4, Pack(f.color));
        ins.BindDouble(5, f.width);
        ins.BindInt64(6, f.pattern);
        ins.BindText(7, f.text);
        ins.BindDouble(8, f.size);
        ins.BindInt64(9, f.opaque ? 1 : 0);
        ins.BindInt64(10, Pack(f.background));
        ins.BindInt64(11, f.underline ? 1 : 0);
        ins.Execute();
    }
    t.Commit();
}

MapLayer LoadLayer(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) throw std::runtime_error(path + ": the layer file does not exist");
    db::Connection db(path, db::OpenMode::ReadOnly);
    MapLayer layer;
    {
        layer.name = db.Scalar("SELECT Name FROM LayerInfo").AsText();
        db::Statement q = db.Prepare(
            "SELECT Seq, Kind, Points, Color, Width, Pattern, Caption, Size, Opaque, Background, Underline"
            " FROM Feature ORDER BY Seq");
        while (q.Step()) {
            MapFeature f;
            const long long seq = q.GetInt64(0);
            const int kind = q.GetInt(1);
            // The limits are the first and last values of FeatureKind and must follow it if a kind
            // is added; the check has to come before the cast.
            if (kind < 0 || kind > 3)
                throw std::runtime_error(path + ": feature " + std::to_string(seq) + " has an unknown kind");
            f.kind = static_cast<FeatureKind>(kind);
            ParsePoints(q.GetText(2), path, seq, f);
            f.color = Unpack(q.GetInt64(3));
            f.width = q.GetDouble(4);
            f.pattern = q.GetInt(5);
            f.text = q.GetText(6);
            f.size = q.GetDouble(7);
            f.opaque = q.GetInt(8) != 0;
            f.background = Unpack(q.GetInt64(9));
            f.underline = q.GetInt(10) != 0;
            layer.features.push_back(std::move(f));
        }
    }
    return layer;
}

}  // namespace tq::app::gis
