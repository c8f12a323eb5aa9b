// tqbasemap <dcw-gmt.nc> <program folder>: makes the map's base layers from
// the Digital Chart of the World (the netCDF file of Debian's gmt-dcw):
// "USA.tab" (51 states, AK ... WY with DC) and "Canada.tab" (12 provinces
// and territories, AB ... NT, NT holding NU as well), each outline
// simplified to about 0.01 degree, and the mask template "OCEAN_LL_orig.tab".
// Everything is read before anything is written; bad input exits non-zero
// naming the file.
#include <netcdf.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/gis/BaseMap.h"

namespace {

namespace fs = std::filesystem;
using namespace tq::app::gis;

constexpr double kTolerance = 0.01;  // degrees
constexpr unsigned short kBreak = 65535;  // starts each polygon of a boundary

class NetCdf {
public:
    explicit NetCdf(std::string path) : m_path(std::move(path)) {
        Check(nc_open(m_path.c_str(), NC_NOWRITE, &m_id), "cannot be read as a netCDF file");
    }
    ~NetCdf() { nc_close(m_id); }
    NetCdf(const NetCdf&) = delete;
    NetCdf& operator=(const NetCdf&) = delete;

    // A packed coordinate array: value = min + stored / scale.
    std::vector<double> Coordinates(const std::string& name, std::vector<char>& breaks) const {
        int var = 0;
        Check(nc_inq_varid(m_id, name.c_str(), &var), "has no variable " + name);
        int ndims = 0;
        Check(nc_inq_varndims(m_id, var, &ndims), "variable " + name);
        if (ndims != 1) Fail("variable " + name + " is not one-dimensional");
        int dim = 0;
        std::size_t length = 0;
        Check(nc_inq_vardimid(m_id, var, &dim), "variable " + name);
        Check(nc_inq_dimlen(m_id, dim, &length), "variable " + name);
        double min = 0, scale = 0;
        Check(nc_get_att_double(m_id, var, "min", &min), "variable " + name + " has no min");
        Check(nc_get_att_double(m_id, var, "scale", &scale), "variable " + name + " has no scale");
        if (!(scale > 0)) Fail("variable " + name + " has a scale of " + std::to_string(scale));
        std::vector<unsigned short> packed(length);
        if (length) Check(nc_get_var_ushort(m_id, var, packed.data()), "variable " + name);
        std::vector<double> values(length);
        breaks.assign(length, 0);
        for (std::size_t i = 0; i < length; ++i) {
            if (packed[i] == kBreak) breaks[i] = 1;
            values[i] = min + packed[i] / scale;
        }
        return values;
    }

    [[noreturn]] void Fail(const std::string& what) const { throw std::runtime_error(m_path + ": " + what); }

private:
    void Check(int status, const std::string& what) const {
        if (status != NC_NOERR) Fail(what + " (" + nc_strerror(status) + ")");
    }
    std::string m_path;
    int m_id = -1;
};

// The rings of one boundary ("US" "TX"), simplified, appended to `region`.
void AddBoundary(const NetCdf& file, const std::string& country, const std::string& code, MapFeature& region) {
    const std::string name = country + code;
    std::vector<char> breaks, unused;
    const std::vector<double> lon = file.Coordinates(name + "_lon", breaks);
    const std::vector<double> lat = file.Coordinates(name + "_lat", unused);
    if (lon.size() != lat.size()) file.Fail(name + "_lon and " + name + "_lat differ in length");
    if (lon.empty() || !breaks[0]) file.Fail(name + "_lon does not start a polygon");
    std::vector<MapPoint> ring;
    auto flush = [&] {
        const std::vector<MapPoint> simple = SimplifyRing(ring, kTolerance);
        if (simple.size() >= 4) AddRing(region, simple);
        ring.clear();
    };
    for (std::size_t i = 0; i < lon.size(); ++i) {
        if (breaks[i]) {
            flush();
            continue;
        }
        // Longitudes run 0..360 east; the map's are negative west of Greenwich,
        // the Aleutians beyond 180 W kept continuous.
        ring.push_back(MapPoint{lon[i] > 0 ? lon[i] - 360.0 : lon[i], lat[i]});
    }
    flush();
}

MapLayer ReadLayer(const NetCdf& file, const std::string& name, const std::string& country,
                   const std::vector<std::vector<std::string>>& areas) {
    MapLayer layer{name, {}};
    for (const auto& codes : areas) {
        MapFeature f;
        f.kind = FeatureKind::Region;
        f.color = kBoundaryColor;
        f.pattern = kPatternHollow;
        f.text = codes.front();
        for (const std::string& code : codes) AddBoundary(file, country, code, f);
        if (f.points.empty()) file.Fail(country + "." + codes.front() + " has no polygon");
        layer.features.push_back(std::move(f));
    }
    return layer;
}

void Write(const fs::path& folder, const MapLayer& layer, const std::string& fileName) {
    const fs::path target = folder / fileName;
    const fs::path temporary = folder / (fileName + ".new");
    fs::remove(temporary);
    SaveLayer(temporary.string(), layer);
    fs::rename(temporary, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqbasemap <dcw-gmt.nc> <program folder>\n");
        return 2;
    }
    try {
        const NetCdf file(argv[1]);
        std::vector<std::vector<std::string>> states, provinces;
        for (const char* code : kStateCodes) states.push_back({code});
        for (const char* code : kProvinceCodes) provinces.push_back({code});
        provinces.back().push_back("NU");
        const MapLayer usa = ReadLayer(file, kUsaLayer, "US", states);
        const MapLayer canada = ReadLayer(file, kCanadaLayer, "CA", provinces);
        const fs::path folder(argv[2]);
        if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + ": no such folder");
        Write(folder, usa, LayerFileName(kUsaLayer));
        Write(folder, canada, LayerFileName(kCanadaLayer));
        Write(folder, MaskTemplate(), LayerFileName(kMaskTemplate));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tqbasemap: %s\n", e.what());
        return 1;
    }
    return 0;
}
