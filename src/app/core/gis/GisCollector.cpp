/*
 * Finds places for buses in a separate substation database, stores them in the Bus table, and sets
 * the label positions of branches from them. SearchPatterns gives patterns in the form
 * SubstationStore::Find takes, and EnterBusPlace matches the entered coordinates against a list of
 * substations. GISConfidence links the steps: buses from 0 to below 100 appear in the group lists,
 * and PlaceBranchLabels uses those above 0. The substation store is opened for reading only, while
 * changes to buses and branches run in transactions committed at their end.
 */
#include "app/core/gis/GisCollector.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "common/TextCase.h"
#include "common/db/Statement.h"

namespace tq::app::gis {

void CreateSubstationDatabase(const std::string& path) {
    db::Connection db(path, db::OpenMode::Create);
    // A TransCoordinates row holds one point of its own; the line's two ends come from
    // SubCoordinates through the substation ids.
    db.ExecuteScript(
        "CREATE TABLE SubCoordinates (SubName TEXT, MAXIMUM_VO REAL, SubID INTEGER, LATITUDE REAL, LONGITUDE REAL);"
        "CREATE TABLE TransCoordinates (FrSubID INTEGER, ToSubID INTEGER, Latitude REAL, Longitude REAL);");
}

SubstationStore::SubstationStore(const std::string& path) {
    // Checked before opening so that the message names the path; a folder is refused too.
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error(path + ": the substation database does not exist");
    m_db.Open(path, db::OpenMode::ReadOnly);
}

std::vector<Substation> SubstationStore::Find(const std::string& pattern, double minKv) {
    std::vector<Substation> out;
    db::Statement q = m_db.Prepare(
        "SELECT SubName, MAXIMUM_VO, SubID, LATITUDE, LONGITUDE FROM SubCoordinates"
        " WHERE SubName LIKE ?1 ESCAPE '\\' AND MAXIMUM_VO >= ?2 ORDER BY rowid");
    // LikePattern escapes with the same backslash that the query's ESCAPE clause names; the two
    // must change together.
    q.BindText(1, LikePattern(pattern));
    q.BindDouble(2, minKv);
    // The id is column 2 of the query but the first field of Substation.
    while (q.Step())
        out.push_back(Substation{q.GetInt64(2), q.GetText(0), q.GetDouble(1), q.GetDouble(3), q.GetDouble(4)});
    return out;
}

namespace {

// The inner joins drop a line when either of its substations is not in SubCoordinates. The text
// ends in a blank because callers append their WHERE clause directly.
constexpr const char* kLineSelect =
    "SELECT FrSS.SubID, ToSS.SubID, FrSS.LATITUDE, FrSS.LONGITUDE, T.Latitude, T.Longitude, ToSS.LATITUDE,"
    " ToSS.LONGITUDE FROM (TransCoordinates AS T INNER JOIN SubCoordinates AS FrSS ON T.FrSubID = FrSS.SubID)"
    " INNER JOIN SubCoordinates AS ToSS ON T.ToSubID = ToSS.SubID ";

// Relies on the column order of kLineSelect: both ids, then from end, middle point and to end,
// each as latitude and longitude.
TransmissionLine LineOf(db::Statement& q) {
    return TransmissionLine{q.GetInt64(0),  q.GetInt64(1),  q.GetDouble(2), q.GetDouble(3),
                            q.GetDouble(4), q.GetDouble(5), q.GetDouble(6), q.GetDouble(7)};
}

}  // namespace

std::vector<TransmissionLine> SubstationStore::LinesOf(long long subId) {
    std::vector<TransmissionLine> out;
    // Lines starting at the substation come first, then those ending there; a line from a
    // substation to itself is listed twice.
    for (const char* where : {"WHERE T.FrSubID = ?1 ORDER BY T.rowid", "WHERE T.ToSubID = ?1 ORDER BY T.rowid"}) {
        db::Statement q = m_db.Prepare(std::string(kLineSelect) + where);
        q.BindInt64(1, subId);
        while (q.Step()) out.push_back(LineOf(q));
    }
    return out;
}

std::optional<TransmissionLine> SubstationStore::LineBetween(long long fromSub, long long toSub) {
    // The direction counts: a line stored from 7 to 3 is not found for 3 and 7. Of several rows
    // the earliest is taken.
    db::Statement q = m_db.Prepare(std::string(kLineSelect) + "WHERE T.FrSubID = ?1 AND T.ToSubID = ?2 ORDER BY T.rowid");
    q.BindInt64(1, fromSub);
    q.BindInt64(2, toSub);
    if (q.Step()) return LineOf(q);
    return std::nullopt;
}

std::vector<std::string> SearchPatterns(const std::string& name) {
    std::vector<std::string> out;
    // Goes from the full name down to three characters, skipping prefixes that end in a blank:
    // "Elm St" gives "Elm St*", "Elm S*" and "Elm*". A name shorter than three characters gives no
    // pattern.
    for (std::size_t l = name.size(); l >= 3; --l) {
        if (name[l - 1] == ' ') continue;
        out.push_back(name.substr(0, l) + "*");
    }
    return out;
}

std::string LikePattern(const std::string& pattern) {
    std::string out;
    // Only the star is a wildcard. The characters special to LIKE are escaped to stand for
    // themselves, so "A_1*" becomes "A\_1%".
    for (char c : pattern) {
        if (c == '*') out += '%';
        else if (c == '%' || c == '_' || c == '\\') out += '\\', out += c;
        else out += c;
    }
    return out;
}

namespace {

// Returns an empty text for a valid coordinate, otherwise the message to show. The limits
// themselves are allowed.
std::string CheckCoordinate(const std::string& text, double limit, const char* field, const char* range) {
    const std::string t = TrimCopy(text);
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(t, &used);
    } catch (const std::exception&) {
        // Zero never equals the length of a non-empty text, so a failed conversion ends in the
        // "must be a number" message.
        used = 0;
    }
    // The length test refuses "45N", where only two of three characters are read. The finite test
    // is needed because stod accepts "nan", which would pass both range comparisons.
    if (t.empty() || used != t.size() || !std::isfinite(v))
        return std::string("The ") + field + " field must be a number!";
    if (v < -limit || v > limit) return std::string("The ") + field + " field must belong to " + range + "!";
    return {};
}

}  // namespace

std::string CheckLatitude(const std::string& text) { return CheckCoordinate(text, 90, "latitude", "[-90,90]"); }
std::string CheckLongitude(const std::string& text) { return CheckCoordinate(text, 180, "longitude", "[-180,180]"); }

// Groups hold 1000 records, the page size in BusListOfGroup: 2500 records give 3 groups, and none
// still gives 1.
int GroupCount(long long records) { return static_cast<int>(records / 1000) + 1; }

std::vector<BusChoice> LoadBusGroup(db::Connection& db, double kv, long long area, std::optional<long long> zone) {
    // A NULL confidence fails both comparisons, so such a bus is not offered. The voltage must
    // match exactly.
    std::string sql =
        "SELECT BusID, Name, BaseKV, Latitude, Longitude, SearchStr FROM Bus WHERE GISConfidence < 100 AND"
        " GISConfidence >= 0 AND BaseKV = ?1 AND PSSEAreaID = ?2";
    if (zone) sql += " AND PSSEZoneID = ?3";
    sql += " ORDER BY Name";
    db::Statement q = db.Prepare(sql);
    q.BindDouble(1, kv);
    q.BindInt64(2, area);
    // Bound only when the clause with ?3 was added above; the statement has no such parameter
    // otherwise.
    if (zone) q.BindInt64(3, *zone);
    std::vector<BusChoice> out;
    while (q.Step()) out.push_back(BusChoice{q.GetInt64(0), q.GetText(1), q.GetDouble(2), q.GetDouble(3), q.GetDouble(4)});
    return out;
}

std::vector<std::string> BusListOfGroup(db::Connection& db, double kv, long long area, std::optional<long long> zone,
                                        int group) {
    std::string sql =
        "SELECT Name, SearchStr FROM Bus WHERE GISConfidence < 100 AND GISConfidence >= 0 AND BaseKV = ?1 AND"
        " PSSEAreaID = ?2";
    if (zone) sql += " AND PSSEZoneID = ?3";
    // The offset keeps the number 4 with or without a zone, so its binding stays the same.
    sql += " ORDER BY Name LIMIT 1000 OFFSET ?4";
    db::Statement q = db.Prepare(sql);
    q.BindDouble(1, kv);
    q.BindInt64(2, area);
    if (zone) q.BindInt64(3, *zone);
    // Groups count from 1 and lower numbers are taken as 1; group 3 skips 2000 rows.
    q.BindInt64(4, static_cast<long long>(std::max(group, 1) - 1) * 1000);
    std::vector<std::string> out;
    // Buses that already have a search text are dropped after the page is cut, so a group can
    // return fewer than 1000 names, even none. Filtering in the query would shift the pages as
    // buses are entered.
    while (q.Step())
        if (q.IsNull(1) || TrimCopy(q.GetText(1)).empty()) out.push_back(q.GetText(0));
    return out;
}

std::optional<long long> EnterBusPlace(db::Connection& db, long long busId, double latitude, double longitude,
                                       const std::vector<Substation>& listed, const std::string& searchPattern) {
    db::Transaction t(db);
    const db::Value id = db.Scalar("SELECT BusID FROM Bus WHERE BusID = ?1", {busId});
    // No value means that the bus does not exist, while a returned 0 means that it was placed
    // without a matching substation.
    if (id.IsNull()) return std::nullopt;
    long long subId = 0;
    // There is no break, so the last listed substation within 0.01 degree on both axes wins.
    for (const Substation& s : listed)
        if (std::fabs(s.latitude - latitude) < 0.01 && std::fabs(s.longitude - longitude) < 0.01) subId = s.subId;
    // With a match, the confidence is 100 shared among the listed substations: four give 25, a
    // single one 100. The list cannot be empty here, since subId came from it. Without a match the
    // coordinates stand on their own at confidence 100.
    if (subId > 0)
        db.Execute(
            "UPDATE Bus SET Latitude = ?1, Longitude = ?2, SubID = ?3, GISConfidence = ?4, SearchStr = ?5 WHERE BusID = ?6",
            {latitude, longitude, subId, 100.0 / static_cast<double>(listed.size()), searchPattern, id});
    else
        db.Execute(
            "UPDATE Bus SET Latitude = ?1, Longitude = ?2, SubID = 0, GISConfidence = 100, SearchStr = 'N/A'"
            " WHERE BusID = ?3",
            {latitude, longitude, id});
    t.Commit();
    return subId;
}

void ResetBusPlaces(db::Connection& db) {
    db::Transaction t(db);
    // Confidence 0 puts each bus back into LoadBusGroup's range, and the NULL search text lets
    // BusListOfGroup show it again.
    db.Execute("UPDATE Bus SET Latitude = 0, Longitude = 0, SubID = 0, GISConfidence = 0, SearchStr = NULL");
    t.Commit();
}

int PlaceBranchLabels(db::Connection& db, SubstationStore& store, const Progress& progress) {
    db::Transaction t(db);
    // Cleared first, so a branch whose ends no longer both have a place does not keep an old label
    // position.
    db.Execute("UPDATE Branch SET Latitude = 0, Longitude = 0, GIShow = 0");
    // Shared by the count and the main query, so the progress total covers the same rows. The NULL
    // tests matter because a missing coordinate would otherwise enter the average.
    const std::string placedEnds =
        " FROM (Branch INNER JOIN Bus AS FrBus ON Branch.FromBus = FrBus.BusID)"
        " INNER JOIN Bus AS ToBus ON Branch.ToBus = ToBus.BusID"
        " WHERE FrBus.GISConfidence > 0 AND ToBus.GISConfidence > 0"
        " AND FrBus.SubID IS NOT NULL AND FrBus.Latitude IS NOT NULL AND FrBus.Longitude IS NOT NULL"
        " AND ToBus.SubID IS NOT NULL AND ToBus.Latitude IS NOT NULL AND ToBus.Longitude IS NOT NULL";
    long long total = 0;
    // The extra count is run only when someone follows the progress.
    if (progress) {
        db::Statement count = db.Prepare("SELECT COUNT(*)" + placedEnds);
        if (count.Step()) total = count.GetInt64(0);
    }
    db::Statement q = db.Prepare(
        "SELECT Branch.BranchID, FrBus.SubID, ToBus.SubID, FrBus.Latitude, FrBus.Longitude, ToBus.Latitude,"
        " ToBus.Longitude" +
        placedEnds + " ORDER BY Branch.rowid");
    db::Statement up = db.Prepare("UPDATE Branch SET Latitude = ?1, Longitude = ?2 WHERE BranchID = ?3");
    int placed = 0;
    while (q.Step()) {
        Report(progress, placed + 1LL, total);
        // The default is the middle between the two buses: latitudes 40 and 42 give 41.
        double y = (q.GetDouble(3) + q.GetDouble(5)) / 2, x = (q.GetDouble(4) + q.GetDouble(6)) / 2;
        // A stored line in the branch's own direction replaces both coordinates with its middle
        // point; a line stored the other way round is not looked up.
        if (const auto line = store.LineBetween(q.GetInt64(1), q.GetInt64(2))) y = line->midY, x = line->midX;
        // The one prepared update serves every branch, so it is reset before new values are bound.
        up.Reset();
        up.BindDouble(1, y);
        up.BindDouble(2, x);
        up.BindInt64(3, q.GetInt64(0));
        up.Execute();
        ++placed;
    }
    t.Commit();
    return placed;
}

}  // namespace tq::app::gis
