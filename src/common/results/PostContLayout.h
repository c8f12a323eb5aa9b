// Layout of PostContResults.bin, the results of a single-hour
// post-contingency run, shared by the engine's DC writer, the AC load flow
// Quarvin and the application's reader. Little-endian, packed: int32 0 and
// int32 the number of events, then one record per event: int32 ID,
// char[50] name, char[150] description, float64 frequency, duration and two
// energy slots, int32 islands, overloads, overload flag and 0, float64 x 8
// system values, int32 -1, char[200] monitored territory, int32 items and
// per item (int32 unit flag, ID, from bus, to bus, char[5] circuit or unit
// ID), int32 reported lines and per line (int32 branch ID, from bus,
// char[12] name, float64 kV, int32 to bus, char[12] name, float64 kV,
// char[5] circuit, float64 loading %, flow MW, distribution factor). Texts
// are cut or padded with zero bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tq::results::postcont {

inline constexpr std::size_t kNameBytes = 50;
inline constexpr std::size_t kDescriptionBytes = 150;
inline constexpr std::size_t kTerritoryBytes = 200;
inline constexpr std::size_t kBusNameBytes = 12;
inline constexpr std::size_t kCktBytes = 5;

struct Item {
    bool unit = false;
    std::int32_t id = 0, from = 0, to = 0;
    std::string ckt;  // circuit, or the unit's ID
};

struct Line {
    std::int32_t branchId = 0, fromBus = 0, toBus = 0;
    std::string fromName, toName, ckt;
    double fromKV = 0, toKV = 0, loading = 0, flow = 0, distribution = 0;
};

struct Event {
    std::int32_t id = 0;
    std::string name, description, territory;
    double frequency = 0, duration = 0, energy[2] = {0, 0};
    std::int32_t islands = 0;
    double system[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<Item> items;
    std::vector<Line> lines;
};

namespace detail {

template <typename T>
void Put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

inline void PutText(std::string& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : '\0');
}

class Reader {
public:
    Reader(const std::string& data, const std::string& file) : m_data(data), m_file(file) {}
    template <typename T>
    T Get() {
        T v;
        std::memcpy(&v, Take(sizeof(T)), sizeof(T));
        return v;
    }
    std::string Text(std::size_t width) {
        const char* p = Take(width);
        std::size_t n = 0;
        while (n < width && p[n] != '\0') ++n;
        return std::string(p, n);
    }

private:
    const char* Take(std::size_t n) {
        if (m_pos + n > m_data.size())
            throw std::runtime_error("'" + m_file + "' ends at byte " + std::to_string(m_data.size()) +
                                     " inside a record.");
        const char* p = m_data.data() + m_pos;
        m_pos += n;
        return p;
    }
    const std::string& m_data;
    const std::string& m_file;
    std::size_t m_pos = 0;
};

}  // namespace detail

// The two int32 that open the file.
inline void AppendFileHeader(std::string& out, std::int32_t eventCount) {
    detail::Put<std::int32_t>(out, 0);
    detail::Put<std::int32_t>(out, eventCount);
}

inline void AppendEvent(std::string& out, const Event& e) {
    using detail::Put;
    using detail::PutText;
    const auto m = static_cast<std::int32_t>(e.lines.size());
    Put<std::int32_t>(out, e.id);
    PutText(out, e.name, kNameBytes);
    PutText(out, e.description, kDescriptionBytes);
    Put<double>(out, e.frequency);
    Put<double>(out, e.duration);
    Put<double>(out, e.energy[0]);
    Put<double>(out, e.energy[1]);
    Put<std::int32_t>(out, e.islands);
    Put<std::int32_t>(out, m);
    Put<std::int32_t>(out, m > 0 ? 1 : 0);
    Put<std::int32_t>(out, 0);
    for (double v : e.system) Put<double>(out, v);
    Put<std::int32_t>(out, -1);
    PutText(out, e.territory, kTerritoryBytes);
    Put<std::int32_t>(out, static_cast<std::int32_t>(e.items.size()));
    for (const Item& i : e.items) {
        Put<std::int32_t>(out, i.unit ? 1 : 0);
        Put<std::int32_t>(out, i.id);
        Put<std::int32_t>(out, i.from);
        Put<std::int32_t>(out, i.to);
        PutText(out, i.ckt, kCktBytes);
    }
    Put<std::int32_t>(out, m);
    for (const Line& l : e.lines) {
        Put<std::int32_t>(out, l.branchId);
        Put<std::int32_t>(out, l.fromBus);
        PutText(out, l.fromName, kBusNameBytes);
        Put<double>(out, l.fromKV);
        Put<std::int32_t>(out, l.toBus);
        PutText(out, l.toName, kBusNameBytes);
        Put<double>(out, l.toKV);
        PutText(out, l.ckt, kCktBytes);
        Put<double>(out, l.loading);
        Put<double>(out, l.flow);
        Put<double>(out, l.distribution);
    }
}

// The events of a file's bytes; throws std::runtime_error naming `file`.
inline std::vector<Event> DecodeEvents(const std::string& bytes, const std::string& file) {
    // A run without events leaves the file empty: its header comes with the first record.
    if (bytes.empty()) return {};
    detail::Reader b(bytes, file);
    b.Get<std::int32_t>();
    const auto count = b.Get<std::int32_t>();
    if (count < 0) throw std::runtime_error("'" + file + "' gives a negative number of events.");
    std::vector<Event> out;
    for (std::int32_t n = 0; n < count; ++n) {
        Event e;
        e.id = b.Get<std::int32_t>();
        e.name = b.Text(kNameBytes);
        e.description = b.Text(kDescriptionBytes);
        e.frequency = b.Get<double>();
        e.duration = b.Get<double>();
        e.energy[0] = b.Get<double>();
        e.energy[1] = b.Get<double>();
        e.islands = b.Get<std::int32_t>();
        for (int k = 0; k < 3; ++k) b.Get<std::int32_t>();
        for (double& v : e.system) v = b.Get<double>();
        b.Get<std::int32_t>();
        e.territory = b.Text(kTerritoryBytes);
        const auto items = b.Get<std::int32_t>();
        for (std::int32_t i = 0; i < items; ++i) {
            Item item;
            item.unit = b.Get<std::int32_t>() == 1;
            item.id = b.Get<std::int32_t>();
            item.from = b.Get<std::int32_t>();
            item.to = b.Get<std::int32_t>();
            item.ckt = b.Text(kCktBytes);
            e.items.push_back(item);
        }
        const auto lines = b.Get<std::int32_t>();
        for (std::int32_t i = 0; i < lines; ++i) {
            Line l;
            l.branchId = b.Get<std::int32_t>();
            l.fromBus = b.Get<std::int32_t>();
            l.fromName = b.Text(kBusNameBytes);
            l.fromKV = b.Get<double>();
            l.toBus = b.Get<std::int32_t>();
            l.toName = b.Text(kBusNameBytes);
            l.toKV = b.Get<double>();
            l.ckt = b.Text(kCktBytes);
            l.loading = b.Get<double>();
            l.flow = b.Get<double>();
            l.distribution = b.Get<double>();
            e.lines.push_back(l);
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace tq::results::postcont
