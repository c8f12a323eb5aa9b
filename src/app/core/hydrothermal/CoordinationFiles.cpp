#include "app/core/hydrothermal/CoordinationFiles.h"

#include "app/core/simsetup/GeneralNumber.h"
#include "common/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace tq::app::hydro {

const std::array<const char*, kNumHydroTypes> kHydroTypeLabels = {
    "Hydro Inflow (kcfs)",     "Water Head (feet)",       "Maximum Storage (kaf)",
    "Minimum Storage (kaf)",   "Maximum Spillage (kcfs)", "Mimimum Spillage (kcfs)"};

namespace {

constexpr const char* kCrLf = "\r\n";

std::string D(double v) { return GeneralDouble(v); }

// Appending writers for the value-heavy files: one growing string, no stream.
void Put(std::string& o, long long v) {
    char b[24];
    o.append(b, static_cast<size_t>(std::to_chars(b, b + sizeof b, v).ptr - b));
}
void PutS(std::string& o, float v) {
    char b[kGeneralNumberChars];
    o.append(b, GeneralSingleTo(b, v));
}

// The text of the number written last. A row of these files mostly repeats
// one value (a block's capacity in every stage of the same length, an inflow
// or a storage limit held over the stages), and the same value has the same
// text, so it is made once for the run. Each call writes the text at p, which
// has room for kGeneralNumberChars bytes, and returns its end.
class RepeatedNumber {
public:
    char* Single(char* p, float v) { return Write<std::uint32_t>(p, v, 1, GeneralSingleTo); }
    char* Double(char* p, double v) { return Write<std::uint64_t>(p, v, 2, GeneralDoubleTo); }

private:
    // The value's text is made again only when the kind or the bits differ
    // from the last value's.
    template <class Bits, class Value>
    char* Write(char* p, Value v, int kind, std::size_t (*format)(char*, Value)) {
        Bits bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (kind_ != kind || bits != bits_) {
            kind_ = kind;
            bits_ = bits;
            size_ = format(text_, v);
        }
        return Copy(p);
    }
    char* Copy(char* p) const {
        if (size_ <= 16) std::memcpy(p, text_, 16);  // a fixed length copies fastest
        else std::memcpy(p, text_, size_);
        return p + size_;
    }
    int kind_ = 0;  // 0 nothing yet, 1 single, 2 double
    std::uint64_t bits_ = 0;
    std::size_t size_ = 0;
    char text_[kGeneralNumberChars] = {};
};

// Text written straight into a string's buffer, row by row: Room(n) gives
// space for n more bytes (the string grows by doubling), Advance() takes
// what was written up to a point, and the string is cut to it at the end.
class TextSink {
public:
    explicit TextSink(std::string& o) : o_(o), used_(o.size()) {}
    ~TextSink() { o_.resize(used_); }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    char* Room(std::size_t n) {
        if (o_.size() - used_ < n) o_.resize(std::max(used_ + n, o_.size() * 2));
        return o_.data() + used_;
    }
    void Advance(char* end) { used_ = static_cast<std::size_t>(end - o_.data()); }

private:
    std::string& o_;
    std::size_t used_;
};

constexpr std::size_t kIntChars = 24;
char* PutInt(char* p, long long v) { return std::to_chars(p, p + kIntChars, v).ptr; }
char* PutText(char* p, const std::string& t) {
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
}

const char* PeriodLabel(Horizon h) {
    switch (h) {
    case Horizon::LongTerm: return "ST";
    case Horizon::MidTerm: return "D";
    case Horizon::ShortTerm: return "HR";
    }
    return "";
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The numbers of a field with its blanks (spaces, tabs) around it, read in
// place; the whole field must be the number.
bool FieldBounds(const std::string& text, size_t& b, size_t& e) {
    b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    e = text.find_last_not_of(" \t") + 1;
    return true;
}

bool ToLong(const std::string& text, long& out) {
    size_t b = 0, e = 0;
    if (!FieldBounds(text, b, e)) return false;
    const char* base = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(base + b, &end, 10);
    if (errno != 0 || (end != base + e && *end != '\0')) return false;
    out = v;
    return true;
}

// The plain decimal from p up to the first comma or e: where it stops, with
// `plain` false when something else came first or there is no digit.
const char* ScanPlainDecimal(const char* p, const char* e, double& out, bool& plain) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool neg = p < e && *p == '-';
    if (neg) ++p;
    unsigned long long m = 0;
    int places = 0, digits = 0;
    bool dot = false;
    plain = false;
    for (; p < e && *p != ','; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (m >= 100000000000000ULL) return p;  // a 16th significant digit
            m = m * 10 + static_cast<unsigned>(*p - '0');
            ++digits;
            if (dot && ++places > 22) return p;
        } else if (*p == '.' && !dot) {
            dot = true;
        } else {
            return p;
        }
    }
    if (digits == 0) return p;
    const double v = static_cast<double>(m) / kPow10[places];
    out = neg ? -v : v;
    plain = true;
    return p;
}

// A plain decimal ("-12.375", ".5") of at most 15 significant digits and 22
// places: its digits as a whole number and the power of ten are both exact
// doubles, so their quotient is the correctly rounded value, the one
// from_chars and strtod give. False for anything else (exponents, signs
// other than a leading minus, longer numbers).
bool PlainDecimal(const char* p, const char* e, double& out) {
    bool plain = false;
    return ScanPlainDecimal(p, e, out, plain) == e && plain;
}

// A field of a line read in place: the number it holds, blanks around
// allowed.
bool ToFloatView(std::string_view field, float& out) {
    const size_t b = field.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    const size_t e = field.find_last_not_of(" \t") + 1;
    double v = 0;
    if (PlainDecimal(field.data() + b, field.data() + e, v)) {
        out = static_cast<float>(v);
        return true;
    }
    // Hexadecimal, "inf" and "nan" are no numbers of the file.
    const std::string_view text = field.substr(b, e - b);
    if (text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
    const auto fast = std::from_chars(field.data() + b, field.data() + e, v);
    if (fast.ec != std::errc() || fast.ptr != field.data() + e) {
        // What from_chars leaves: a leading plus sign.
        const std::string copy(text);
        char* end = nullptr;
        v = std::strtod(copy.c_str(), &end);
        if (end != copy.c_str() + copy.size()) return false;
    }
    // A value beyond the range of a single is no value of the file.
    if (!std::isfinite(static_cast<float>(v))) return false;
    out = static_cast<float>(v);
    return true;
}

// One value field of a row, from p to the next comma or the line's end:
// its number as ToFloatView reads it. The plain decimals the program writes
// (no blanks, no exponent) are read in the pass that finds the field's end;
// anything else goes through ToFloatView. Returns where the field ends.
const char* ReadValueField(const char* p, const char* end, float& out, bool& ok) {
    double v = 0;
    bool plain = false;
    const char* stop = ScanPlainDecimal(p, end, v, plain);
    if (plain) {
        out = static_cast<float>(v);
        ok = true;
        return stop;
    }
    const void* comma = std::memchr(p, ',', static_cast<size_t>(end - p));
    const char* fieldEnd = comma ? static_cast<const char*>(comma) : end;
    ok = ToFloatView(std::string_view(p, static_cast<size_t>(fieldEnd - p)), out);
    return fieldEnd;
}

void PlantBlocks(std::string& o, const std::vector<PlantStageData>& plants, int periods,
                 const std::string& extraField) {
    o.reserve(o.size() + static_cast<size_t>(kNumHydroTypes) * plants.size() * (64 + 10 * static_cast<size_t>(periods)));
    RepeatedNumber number;
    TextSink sink(o);
    for (int k = 0; k < kNumHydroTypes; ++k) {
        const std::string label = kHydroTypeLabels[k];
        for (const auto& plant : plants) {
            char* p = sink.Room(label.size() + plant.PlantName.size() + kIntChars + extraField.size() + 5 +
                                static_cast<std::size_t>(periods > 0 ? periods : 0) * (kGeneralNumberChars + 1));
            p = PutText(p, label);
            *p++ = ',';
            p = PutText(p, plant.PlantName);
            *p++ = ',';
            p = PutInt(p, plant.PlantID);
            *p++ = ',';
            p = PutText(p, extraField);
            const std::vector<float>& values = plant.Values[k];
            for (int i = 0; i < periods; ++i) {
                p = number.Single(p, i < static_cast<int>(values.size()) ? values[i] : 0.0f);
                *p++ = ',';
            }
            *p++ = '\r';
            *p++ = '\n';
            sink.Advance(p);
        }
    }
}

}  // namespace

int HydroTypeIndex(const std::string& label) {
    for (int k = 0; k < kNumHydroTypes; ++k)
        if (label == kHydroTypeLabels[k]) return k;
    return -1;
}

std::string SimuControlText(Horizon horizon, bool rampingRate, bool cascadingDelay) {
    bool lt = horizon == Horizon::LongTerm;
    std::ostringstream o;
    o << "Algorithm, LP" << kCrLf;
    o << "Schedule Period, " << (lt ? "LT" : horizon == Horizon::MidTerm ? "MT" : "ST") << kCrLf;
    o << "Unit of Thermal, " << (lt ? "GWh" : "MWh") << kCrLf;
    o << "Ramping Rate, " << (!lt && rampingRate ? 1 : 0) << kCrLf;
    o << "Cascading Delay, " << (!lt && cascadingDelay ? 1 : 0) << kCrLf;
    o << "NumIteration, 10" << kCrLf;
    return o.str();
}

std::string AreaLoadText(Horizon horizon, const std::vector<AreaLoadRow>& rows, int numPeriods) {
    std::string o;
    o.reserve((rows.size() + 1) * (16 + 10 * static_cast<size_t>(numPeriods > 0 ? numPeriods : 0)));
    o += "AreaID";
    if (horizon != Horizon::MidTerm)
        for (int i = 1; i <= numPeriods; ++i) {
            o += ',';
            o += PeriodLabel(horizon);
            Put(o, i);
        }
    o += kCrLf;
    RepeatedNumber number;
    {
        TextSink sink(o);
        const std::size_t periods = static_cast<std::size_t>(numPeriods > 0 ? numPeriods : 0);
        for (const auto& r : rows) {
            char* p = sink.Room(kIntChars + 3 + periods * (kGeneralNumberChars + 1));
            p = PutInt(p, r.AreaID);
            *p++ = ',';
            for (int i = 0; i < numPeriods; ++i) {
                p = number.Single(p, static_cast<float>(i < static_cast<int>(r.Values.size()) ? r.Values[i] : 0.0));
                *p++ = ',';
            }
            *p++ = '\r';
            *p++ = '\n';
            sink.Advance(p);
        }
    }
    return o;
}

std::string HydroPlantText(const std::vector<HydroPlantLine>& lines) {
    std::ostringstream o;
    o << "HydroID, MaxHydroCap, MinHydroCap, StartVolume, EndVolume, Efficiency, AreaID, "
         "RampingRate, InitGen"
      << kCrLf;
    for (const auto& l : lines) {
        o << l.PlantID << ',' << D(l.MaxHydroCap) << ',' << D(l.MinHydroCap) << ',';
        const auto volume = [](double v, bool fromStorage) {
            return fromStorage ? GeneralSingle(static_cast<float>(v)) : D(v);
        };
        if (l.HasStartVolume) o << volume(l.StartVolume, l.StartFromStorage) << ',';
        if (l.HasEndVolume) o << volume(l.EndVolume, l.EndFromStorage) << ',';
        o << D(l.Efficiency) << ',' << (l.AreaID ? std::to_string(*l.AreaID) : std::string()) << ','
          << GeneralSingle(l.RampingRate) << ",0" << kCrLf;
    }
    return o.str();
}

std::string ThermalText(Horizon horizon, const std::vector<ThermalBlock>& blocks,
                        const std::vector<int>& stageDays) {
    int periods = horizon == Horizon::ShortTerm ? 24 : static_cast<int>(stageDays.size());
    const char* label = horizon == Horizon::LongTerm  ? "Cap_ST"
                        : horizon == Horizon::MidTerm ? "Cap_D"
                                                      : "Cap_H";
    std::string o;
    o.reserve((blocks.size() + 1) * (32 + 12 * static_cast<size_t>(periods)));
    o += "ThermalID, AreaID, AvgCost, ";
    for (int i = 1; i <= periods; ++i) {
        o += label;
        Put(o, i);
        o += ',';
    }
    o += kCrLf;
    RepeatedNumber number;
    {
        TextSink sink(o);
        for (const auto& b : blocks) {
            char* p = sink.Room(2 * kIntChars + kGeneralNumberChars + 5 +
                                static_cast<std::size_t>(periods > 0 ? periods : 0) * (kGeneralNumberChars + 1));
            p = PutInt(p, b.ThermalID);
            *p++ = ',';
            p = PutInt(p, b.AreaID);
            *p++ = ',';
            p += GeneralSingleTo(p, b.AvgCost);
            *p++ = ',';
            for (int i = 0; i < periods; ++i) {
                if (i) *p++ = ',';
                if (horizon == Horizon::LongTerm)
                    p = number.Double(p, static_cast<double>(b.Capacity) * stageDays[i] * 24 / 1000);
                else if (horizon == Horizon::MidTerm)
                    p = number.Single(p, b.Capacity * 24);
                else
                    p = number.Single(p, b.Capacity);
            }
            *p++ = '\r';
            *p++ = '\n';
            sink.Advance(p);
        }
    }
    return o;
}

std::string SysInfoText(const std::vector<long>& areaIDs,
                        const std::vector<std::pair<long, std::optional<long>>>& plantAreas,
                        const std::vector<ThermalBlock>& blocks) {
    std::ostringstream o;
    if (!areaIDs.empty()) {
        o << "NumLoadArea," << areaIDs.size() << kCrLf;
        for (long id : areaIDs) o << id << kCrLf;
    }
    if (!plantAreas.empty()) {
        o << "NumHydro," << plantAreas.size() << kCrLf;
        for (const auto& [p, a] : plantAreas) o << p << ',' << (a ? std::to_string(*a) : std::string()) << kCrLf;
    }
    o << "NumThemal," << blocks.size() << kCrLf;
    for (const auto& b : blocks) o << b.ThermalID << ',' << b.AreaID << kCrLf;
    return o.str();
}

std::string StageDurationText(Horizon horizon, const std::vector<int>& stageDays) {
    std::ostringstream o;
    if (horizon == Horizon::LongTerm)
        for (int d : stageDays) o << d * 24 << ',';
    else if (horizon == Horizon::MidTerm)
        for (size_t i = 0; i < stageDays.size(); ++i) o << "24,";
    else
        for (int i = 0; i < 24; ++i) o << "1,";
    o << kCrLf;
    return o.str();
}

std::string LongtermInputText(const std::vector<PlantStageData>& plants, int numStages) {
    std::string o = "SELVANELONGTERMINPUT";
    o += kCrLf;
    o += "Data_Type, Hydro_Plant_Name, Hydro_Plant_ID,";
    for (int i = 1; i <= numStages; ++i) {
        o += "ST";
        Put(o, i);
        o += ',';
    }
    o += kCrLf;
    PlantBlocks(o, plants, numStages, "");
    return o;
}

std::string MidtermInputText(const std::vector<std::vector<PlantStageData>>& byStage) {
    std::string o = "SELVANEMIDTERMINPUT";
    o += kCrLf;
    o += "Data_Type, Hydro_Plant_Name, Hydro_Plant_ID, Stage";
    o += kCrLf;
    for (size_t s = 0; s < byStage.size(); ++s) {
        int days = 0;
        for (const auto& p : byStage[s])
            for (const auto& v : p.Values) days = std::max(days, static_cast<int>(v.size()));
        PlantBlocks(o, byStage[s], days, std::to_string(s + 1) + ",");
    }
    return o;
}

std::string MidtermStageDataText(const std::vector<PlantStageData>& plants, int numDays) {
    std::string o = "Data_Type, Hydro_Plant_Name, Hydro_Plant_ID";
    o += kCrLf;
    PlantBlocks(o, plants, numDays, "");
    return o;
}

std::string ShortTermStageDataText(const std::vector<PlantStageData>& plants) {
    std::string o = "Data_Type, Hydro_Plant_Name, Hydro_Plant_ID,";
    for (int h = 1; h <= 24; ++h) {
        o += "HR";
        Put(o, h);
        o += ',';
    }
    o += kCrLf;
    PlantBlocks(o, plants, 24, "");
    return o;
}

std::string CascadeFileText(const std::vector<CascadeRelation>& relations) {
    std::ostringstream o;
    o << "HYDRAULIC_RELATIONSHIP," << kKeywordNote << kCrLf;
    o << "Present_Hydro_Plant_Name,Present_Hydro_Plant_ID,Upstream_Hydro_Plant_Name,"
         "Upstream_Hydro_Plant_ID,Flow_Amount_Ratio,Cascading Delay"
      << kCrLf;
    for (const auto& r : relations)
        o << r.PresentName << ',' << r.PresentID << ',' << r.UpstreamName << ',' << r.UpstreamID
          << ',' << r.Ratio << ',' << r.Delay << kCrLf;
    return o.str();
}

std::string ExchangeFileText(const std::vector<AreaExchange>& exchanges) {
    std::ostringstream o;
    o << "AREA_ENERGY_TRANSPORTATION," << kKeywordNote << kCrLf;
    o << "From_Area_Name,From_Area_ID,To_Area_Name,To_Area_ID,WheelingCost,UpperLimit,"
         "Long-term CF,Mid-term CF,Short-term CF"
      << kCrLf;
    for (const auto& e : exchanges)
        o << e.FromName << ',' << e.FromID << ',' << e.ToName << ',' << e.ToID << ','
          << e.WheelingCost << ',' << e.UpperLimit << ',' << e.LongTermCF << ',' << e.MidTermCF
          << ',' << e.ShortTermCF << kCrLf;
    return o.str();
}

namespace {

// A value of a relation file as its editor shows it: an unquoted value that
// reads as a number in the number's plain text form (1.50 reads 1.5), any
// other value as it stands.
std::string RelationValue(const std::string& value) {
    const std::string t = Trim(value);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    }
    if (digits == 0) return value;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const size_t first = j;
        while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
        if (j == first) return value;
        i = j;
    }
    if (i != t.size()) return value;
    const double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v)) return value;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v == 0.0 ? 0.0 : v);
    return buf;
}

// The values of a relation file after its two head lines, read as one
// stream: separated by commas or line ends, so that a record is not bound to
// one line. A value in double quotes loses its quotes and may hold commas.
// Empty lines hold no value.
std::vector<std::string> RelationValues(const std::vector<std::string>& lines) {
    std::vector<std::string> values;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        size_t p = 0;
        for (;;) {
            const size_t lead = line.find_first_not_of(" \t", p);
            if (lead != std::string::npos && line[lead] == '"') {
                const size_t close = line.find('"', lead + 1);
                const size_t end = close == std::string::npos ? line.size() : close;
                values.emplace_back(line, lead + 1, end - lead - 1);
                // What follows the closing quote up to the separator is dropped.
                const size_t comma = close == std::string::npos ? std::string::npos : line.find(',', close);
                if (comma == std::string::npos) break;
                p = comma + 1;
                continue;
            }
            const size_t comma = line.find(',', p);
            values.push_back(RelationValue(line.substr(p, comma == std::string::npos ? std::string::npos : comma - p)));
            if (comma == std::string::npos) break;
            p = comma + 1;
        }
    }
    return values;
}

// True when line 1 of a relation file starts with its keyword (the text up
// to the first comma, exactly).
bool HasKeyword(const std::vector<std::string>& lines, const char* keyword) {
    return !lines.empty() && lines[0].substr(0, lines[0].find(',')) == keyword;
}

}  // namespace

CascadeRead ParseCascadeFile(const std::string& text) {
    CascadeRead r;
    const auto lines = SplitLines(text);
    if (!HasKeyword(lines, "HYDRAULIC_RELATIONSHIP")) return r;
    r.KeywordOk = true;
    // Six values a relation; the two IDs are read and dropped (they are
    // computed again whenever the file is written); an incomplete last
    // relation ends the reading.
    const auto v = RelationValues(lines);
    for (size_t k = 0; k + 6 <= v.size(); k += 6) r.Relations.push_back({v[k], 0, v[k + 2], 0, v[k + 4], v[k + 5]});
    return r;
}

ExchangeRead ParseExchangeFile(const std::string& text) {
    ExchangeRead r;
    const auto lines = SplitLines(text);
    if (!HasKeyword(lines, "AREA_ENERGY_TRANSPORTATION")) return r;
    r.KeywordOk = true;
    // Nine values an exchange, read as the cascade file's relations.
    const auto v = RelationValues(lines);
    for (size_t k = 0; k + 9 <= v.size(); k += 9)
        r.Exchanges.push_back({v[k], 0, v[k + 2], 0, v[k + 4], v[k + 5], v[k + 6], v[k + 7], v[k + 8]});
    return r;
}

SolutionRead ReadSolutionText(const std::string& text, int numBlocks, int numPlants,
                              int numPairs, int numPeriods) {
    SolutionRead r;
    r.Stores.Thermal.resize(numBlocks);
    r.Stores.Outflow.resize(numPlants);
    r.Stores.Spillage.resize(numPlants);
    r.Stores.Storage.resize(numPlants);
    r.Stores.Transfer.resize(numPairs);
    // Lines and fields as in SplitLines and SplitFields, read in place.
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 64 + 1);
    for (size_t start = 0; start < text.size();) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl;
        size_t len = end - start;
        if (len > 0 && text[end - 1] == '\r') --len;
        lines.emplace_back(text.data() + start, len);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    std::vector<std::string_view> v;
    size_t i = 0;
    auto fail = [&](const std::string& why) {
        r.Complete = false;
        r.Problem = why;
        return r;
    };
    while (i < lines.size()) {
        const std::string_view head = lines[i++];
        const std::string f0(head.substr(0, head.find(',')));
        std::vector<ResultRow>* store = nullptr;
        bool transfer = false;
        if (f0 == "Thermal Generation") store = &r.Stores.Thermal;
        else if (f0 == "Hydro Outflow") store = &r.Stores.Outflow;
        else if (f0 == "Hydro Spillage") store = &r.Stores.Spillage;
        else if (f0 == "Hydro Storage") store = &r.Stores.Storage;
        else if (f0 == "Energy Transfer") { store = &r.Stores.Transfer; transfer = true; }
        if (!store) continue;
        for (auto& row : *store) {
            if (i >= lines.size())
                return fail("section \"" + f0 + "\" ends before its last row");
            int line = static_cast<int>(i + 1);
            const std::string_view text = lines[i++];
            const size_t first = transfer ? 3 : 1;
            // The fields taken one by one: the leading ones split off, the
            // values read in place. A row that runs out of fields or holds a
            // bad one fails; it is short of values when it has fewer fields
            // than wanted, whatever they hold.
            const char* p = text.data();
            const char* end = p + text.size();
            bool ended = false, ok = true;
            v.clear();
            while (ok && v.size() < first) {
                const void* comma = ended ? nullptr : std::memchr(p, ',', static_cast<size_t>(end - p));
                if (ended) ok = false;
                else if (comma) {
                    v.emplace_back(p, static_cast<size_t>(static_cast<const char*>(comma) - p));
                    p = static_cast<const char*>(comma) + 1;
                } else {
                    v.emplace_back(p, static_cast<size_t>(end - p));
                    ended = true;
                }
            }
            ResultRow out;
            ok = ok && (transfer ? ToLong(std::string(v[1]), out.ID) && ToLong(std::string(v[2]), out.ToID)
                                 : ToLong(std::string(v[0]), out.ID));
            out.Values.resize(numPeriods);
            for (int k = 0; ok && k < numPeriods; ++k) {
                if (ended) {
                    ok = false;
                    break;
                }
                p = ReadValueField(p, end, out.Values[k], ok);
                if (p < end) ++p;  // past the comma
                else ended = true;
            }
            if (!ok && static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1 < first + numPeriods)
                return fail("line " + std::to_string(line) + " is short of values");
            if (!ok) return fail("line " + std::to_string(line) + " holds a field that is no number");
            row = std::move(out);
        }
    }
    return r;
}

bool StoresFilled(const SolutionStores& s, int numPeriods) {
    for (const auto* store : {&s.Thermal, &s.Outflow, &s.Spillage, &s.Storage, &s.Transfer})
        for (const auto& row : *store)
            if (static_cast<int>(row.Values.size()) != numPeriods) return false;
    return true;
}

std::vector<std::vector<float>> AreaThermalGeneration(const SolutionStores& stores,
                                                      const std::vector<ThermalBlock>& blocks,
                                                      const std::vector<AreaItem>& areas,
                                                      int numPeriods) {
    std::vector<std::vector<float>> out(areas.size(), std::vector<float>(numPeriods, 0.0f));
    for (const auto& row : stores.Thermal) {
        long area = 0;
        for (const auto& b : blocks)
            if (b.ThermalID == row.ID) { area = b.AreaID; break; }
        for (size_t a = 0; a < areas.size(); ++a) {
            if (areas[a].AreaID != area || area == 0) continue;
            for (int p = 0; p < numPeriods && p < static_cast<int>(row.Values.size()); ++p)
                out[a][p] += row.Values[p];
        }
    }
    return out;
}

namespace {

std::string PlantName(const std::vector<HydroPlantItem>& plants, long id) {
    for (const auto& p : plants)
        if (p.PlantID == id) return p.PlantName;
    return "";
}

std::string AreaName(const std::vector<AreaItem>& areas, long id) {
    for (const auto& a : areas)
        if (a.AreaID == id) return a.AreaName;
    return "";
}

void Values(std::ostringstream& o, const std::vector<float>& v) {
    std::string line;
    line.reserve(10 * v.size() + 2);
    for (float x : v) {
        PutS(line, x);
        line += ',';
    }
    line += kCrLf;
    o << line;
}

void FiveBlocks(std::ostringstream& o, const SolutionStores& s,
                const std::vector<std::vector<float>>& areaThermal,
                const std::vector<AreaItem>& areas, const std::vector<HydroPlantItem>& plants,
                const std::string& dateField) {
    for (size_t a = 0; a < areas.size(); ++a) {
        o << "Area Thermal Gen," << areas[a].AreaName << ',' << areas[a].AreaID << ',' << dateField;
        Values(o, a < areaThermal.size() ? areaThermal[a] : std::vector<float>{});
    }
    for (const auto& [type, store] :
         {std::pair{"Hydro Outflow", &s.Outflow}, std::pair{"Hydro Storage", &s.Storage},
          std::pair{"Hydro Spillage", &s.Spillage}})
        for (const auto& row : *store) {
            o << type << ',' << PlantName(plants, row.ID) << ',' << row.ID << ',' << dateField;
            Values(o, row.Values);
        }
    for (const auto& row : s.Transfer) {
        o << "Area Energy Transfer," << AreaName(areas, row.ID) << '_' << AreaName(areas, row.ToID)
          << ',' << row.ID << '_' << row.ToID << ',' << dateField;
        Values(o, row.Values);
    }
}

}  // namespace

std::string HorizonSolutionText(Horizon horizon, const SolutionStores& stores,
                                const std::vector<std::vector<float>>& areaThermal,
                                const std::vector<AreaItem>& areas,
                                const std::vector<HydroPlantItem>& plants, int numPeriods) {
    std::ostringstream o;
    o << "Type, Name, ID,";
    for (int i = 1; i <= numPeriods; ++i) o << PeriodLabel(horizon) << i << ',';
    o << kCrLf;
    FiveBlocks(o, stores, areaThermal, areas, plants, "");
    return o.str();
}

std::string ShortTermSolutionText(const std::vector<SolutionStores>& days,
                                  const std::vector<std::vector<std::vector<float>>>& areaThermal,
                                  const std::vector<std::string>& dayDates,
                                  const std::vector<AreaItem>& areas,
                                  const std::vector<HydroPlantItem>& plants) {
    std::ostringstream o;
    o << "Type, Name, ID, Date,";
    for (int h = 1; h <= 24; ++h) o << "HR" << h << ',';
    o << kCrLf;
    for (size_t d = 0; d < days.size(); ++d)
        FiveBlocks(o, days[d], d < areaThermal.size() ? areaThermal[d] : std::vector<std::vector<float>>{},
                   areas, plants, (d < dayDates.size() ? dayDates[d] : std::string()) + ",");
    return o.str();
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        out.emplace_back(line, start, comma - start);
    out.emplace_back(line, start);
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl;
        size_t len = end - start;
        if (len > 0 && text[end - 1] == '\r') --len;
        out.emplace_back(text, start, len);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

// The files are read and written whole, with one open and as few system
// calls as the size allows (no stream buffers between).
std::string ReadCaseFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct stat st {};
    std::string text;
    // One byte more than the file holds, so that the end shows without
    // growing the buffer.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) text.resize(std::max<std::size_t>(4096, text.size() * 2));
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("cannot read " + path);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

// The file is replaced whole (a failure keeps the earlier file); a path that
// is one of the case's own files is refused.
void WriteCaseFile(const std::string& path, const std::string& text) {
    try {
        WriteOutputFile(path, text);
    } catch (const OutputFileError& e) {
        std::error_code ec;
        if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), ec))
            throw std::runtime_error("cannot write " + path);
        throw;
    } catch (const std::exception&) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tq::app::hydro
