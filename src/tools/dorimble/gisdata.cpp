// tqgisdata <path>: writes our small sample substation database for the GIS
// data collector (substations and the lines between them), replacing the
// file. The collector opens it read-only from the install folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/gis/GisCollector.h"
#include "common/db/Connection.h"

// Rebuilds the sample database from nothing: the old file is deleted, CreateSubstationDatabase
// runs on the same path, and a connection then inserts the rows. The order matters, since the rows
// go into tables that the script itself does not create. Exit code 2 means wrong arguments, 1 a
// failure reported through an exception, 0 success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tqgisdata <path of %s>\n", tq::app::gis::kSubstationDatabase);
        return 2;
    }
    try {
        // A file that is not there yet is no error for remove; one that cannot be deleted throws
        // and ends in exit code 1.
        std::filesystem::remove(argv[1]);
        tq::app::gis::CreateSubstationDatabase(argv[1]);
        tq::db::Connection db(argv[1]);
        // One transaction, so the sample goes in whole. A line row names its ends by SubID and
        // carries a point between them: for 1 to 2 the latitude is (33.396 + 33.357) / 2, rounded
        // to 33.377.
        db.ExecuteScript(
            "BEGIN;"
            "INSERT INTO SubCoordinates (SubName, MAXIMUM_VO, SubID, LATITUDE, LONGITUDE) VALUES"
            "('ABEL',230,1,33.396,-113.836),('ADAMS',230,2,33.357,-113.842),('ADLER',230,3,33.326,-113.772),"
            "('AGRICOLA',230,4,33.341,-113.918),('AIKEN',230,5,33.394,-113.717),('ALBER',230,6,33.319,-113.735),"
            "('ALCUIN',345,7,33.536,-113.622),('ALDER',345,8,33.593,-113.549),('ALGER',345,9,33.581,-113.624),"
            "('ALI',345,10,33.633,-113.605),('ALLEN',345,11,33.656,-113.693),('ANNA',345,12,33.710,-113.653),"
            "('ARCHER',500,13,33.755,-113.559),('ARNE',500,14,33.827,-113.605);"
            "INSERT INTO TransCoordinates (FrSubID, ToSubID, Latitude, Longitude) VALUES"
            "(1,2,33.377,-113.839),(1,3,33.361,-113.804),(2,4,33.349,-113.880),(3,6,33.323,-113.754),"
            "(4,5,33.368,-113.818),(5,6,33.357,-113.726),(7,8,33.565,-113.586),(7,9,33.559,-113.623),"
            "(8,10,33.613,-113.577),(9,11,33.619,-113.659),(10,12,33.672,-113.629),(11,12,33.683,-113.673),"
            "(12,13,33.733,-113.606),(13,14,33.791,-113.582),(6,7,33.428,-113.679);"
            "COMMIT;");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tqgisdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
