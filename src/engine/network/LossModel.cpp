/*
 * Turns a loss coefficient matrix and one hour's injections into delivery factors, then rescales
 * the shift factors by them. LoadLossMatrix fills C and E from the case's binary file, and
 * StoreGSF keeps the unscaled shift factors. For an hour, CalcDeliveryFactor must run first,
 * because UpdateTQDataGSF divides and multiplies by the factors it leaves on buses and load areas.
 * UpdateTQDataGSF reads its base from the stored copy and writes to the network's table, so
 * repeated hours do not compound the scaling. CalcAreaBranchLosses stands apart and estimates
 * losses from bus voltages and angles alone.
 */
#include "engine/network/LossModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "common/Log.h"
#include "engine/network/FilePtr.h"
#include "engine/network/NetworkModel.h"
#include "common/OpenForReading.h"

namespace {

constexpr double kPi = 3.1415926;

// Folder and file name are joined without a separator, so m_caseFolder has to end with one.
std::string MatrixPath(const NetworkData& net) { return net.m_params.m_caseFolder + LossModel::kMatrixFile; }

// The size of a matrix file of n bus entries and A load areas, with or
// without the external-impact block.
std::uintmax_t MatrixBytes(std::int64_t n, std::int64_t areas, bool withImpact) {
    const std::int64_t entries = n + areas;
    // Marker and n take 8 bytes, each id 4, and the upper triangle entries * (entries + 1) / 2
    // floats. With n = 3 and one area there are 4 entries: 8 + 12 + 40 = 60 bytes, or 72 with the
    // impact block.
    return static_cast<std::uintmax_t>(8 + 4 * n + 2 * entries * (entries + 1) + (withImpact ? 4 * n : 0));
}

// Reads marker and n and checks the size: 0 fits, 1 missing, 2 not a matrix
// of this case, 3 without the external-impact block it needs.
int CheckMatrixFile(const NetworkData& net, std::int32_t& n) {
    const std::string path = MatrixPath(net);
    FilePtr file(OpenStdioForReading(path));
    if (!file) return 1;
    std::int32_t header[2] = {0, 0};
    // The first word must be 1 and n may not be negative; a file shorter than 8 bytes also ends
    // here as "not a matrix".
    if (std::fread(header, 4, 2, file.get()) != 2 || header[0] != 1 || header[1] < 0) return 2;
    n = header[1];
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return 2;
    const std::int64_t areas = static_cast<std::int64_t>(net.m_loadAreas.size());
    // The size is compared exactly, so a file written for another number of load areas is turned
    // away although its header reads well.
    if (size == MatrixBytes(n, areas, true)) return 0;
    // A file without the block is good enough when the case has no external elements, since E is
    // then left at zero.
    if (size == MatrixBytes(n, areas, false)) return net.HasExternalElements() ? 3 : 0;
    return 2;
}

float BusDeliveryFactor(const NetworkData& net, int bus) {
    // A bus outside the table yields 1.0, which leaves a product or quotient unchanged.
    return bus >= 0 && bus < static_cast<int>(net.m_buses.size()) ? net.m_buses[static_cast<size_t>(bus)].m_deliveryFactor : 1.0f;
}

// The end of a branch its rows are referred to.
int ReferenceEnd(const Branch& br) { return br.m_positiveInAllInterfaces != 0 ? br.m_toBusIndex : br.m_fromBusIndex; }

double Smooth(double raw, double previous, const DeliveryFactorInputs& in) {
    const double w = in.m_weight;
    double d = in.m_firstHourOfStartDate ? (1.0 - w) * raw + w * previous : w * raw + (1.0 - w) * previous;
    const double a = in.m_band;
    if (d > 1.0 + a) {
        d = 1.0 + a;
    } else if (d < 1.0 - a) {
        d = 1.0 - a;
    }
    return d;
}

}  // namespace

// Hands the whole range over in one call; a count of zero or less makes no call.
void RunLossTasksInline(int count, const std::function<void(int, int)>& work) {
    if (count > 0) work(0, count);
}

// Only the upper triangle is stored and row i starts at its diagonal, so the smaller index picks
// the row and the distance picks the column: GetC(5, 2) and GetC(2, 5) both read row 2, offset 3.
// Both indices must lie below EntryCount().
float LossModel::GetC(int i, int j) const {
    const int row = std::min(i, j);
    return m_lossCoefficients[static_cast<size_t>(row)][static_cast<size_t>(std::abs(i - j))];
}

bool LossModel::MatrixFileFits(const NetworkData& net) {
    std::int32_t n = 0;
    return CheckMatrixFile(net, n) == 0;
}

// Reads into local vectors and moves them into the members only after every read has succeeded, so
// a failed load leaves the previously loaded matrix in place.
int LossModel::LoadLossMatrix(const NetworkData& net) {
    const std::string path = MatrixPath(net);
    std::int32_t n = 0;
    switch (CheckMatrixFile(net, n)) {
        case 0:
            break;
        case 1:
            LogError("File CMatrixForLoss.Bin not found. Please run Loss Analysis first.");
            return 1;
        case 3:
            LogError("You need to rerun the Loss Pre-processing due to an update on loss model. The update is for more "
                     "precise model for external system impact. (" + path + ")");
            return 1;
        default:
            LogError("File " + path + " is not a loss matrix of this case. Please run Loss Analysis first.");
            return 1;
    }
    // The check closed its own handle on return, so the file is opened anew and can still fail
    // here.
    FilePtr file(OpenStdioForReading(path));
    if (!file) {
        LogError("File CMatrixForLoss.Bin not found. Please run Loss Analysis first.");
        return 1;
    }
    // Skips the marker and n, which the check has already read.
    std::fseek(file.get(), 8, SEEK_SET);
    const size_t entries = static_cast<size_t>(n) + net.m_loadAreas.size();
    std::vector<std::int32_t> ids(static_cast<size_t>(n));
    std::vector<std::vector<float>> rows(entries);
    bool ok = std::fread(ids.data(), 4, ids.size(), file.get()) == ids.size();
    for (size_t r = 0; ok && r < entries; ++r) {
        // Row r begins at the diagonal and so holds entries - r values: 4, 3, 2 and 1 for four
        // entries.
        rows[r].resize(entries - r);
        ok = std::fread(rows[r].data(), 4, rows[r].size(), file.get()) == rows[r].size();
    }
    // The file holds E for bus entries only; the load-area tail stays zero. Without external
    // elements the block is not read even if the file has one.
    std::vector<float> impact(entries, 0.0f);
    if (ok && net.HasExternalElements()) ok = std::fread(impact.data(), 4, static_cast<size_t>(n), file.get()) == static_cast<size_t>(n);
    if (!ok) {
        LogError("File " + path + " is not a loss matrix of this case. Please run Loss Analysis first.");
        return 1;
    }
    m_entryCount = n;
    m_entryBusIds = std::move(ids);
    m_lossCoefficients = std::move(rows);
    m_externalImpact = std::move(impact);
    return 0;
}

// Keeps the present shift factors as the base UpdateTQDataGSF scales from, so it belongs before
// that call and not after it, when the table already holds scaled values. An empty table leaves
// the earlier copy untouched.
int LossModel::StoreGSF(const NetworkData& net) {
    if (net.m_gsf.RowCount() <= 0) return 0;
    m_storedGSF = net.m_gsf;
    return 0;
}

// Computes R times squared current for each closed branch from the voltages at its ends and
// credits the result to the load areas of those ends. The totals are rebuilt from zero on each
// call.
void LossModel::CalcAreaBranchLosses(NetworkData& net) const {
    for (NetworkLoadArea& area : net.m_loadAreas) area.m_estimatedLosses = 0.0;
    const double s = net.m_params.m_baseMVA;
    // An area with an unknown index or region counts as not external.
    auto external = [&net](int area) {
        if (area < 0 || area >= static_cast<int>(net.m_loadAreas.size())) return false;
        const int region = net.m_loadAreas[static_cast<size_t>(area)].m_region;
        return region >= 0 && region < static_cast<int>(net.m_regions.size()) && net.m_regions[static_cast<size_t>(region)].ExternalSys != 0;
    };
    for (const Branch& br : net.m_branches) {
        if (br.Status == 0 || br.m_fromBusIndex < 0 || br.m_toBusIndex < 0) continue;
        const NetworkBus& from = net.m_buses[static_cast<size_t>(br.m_fromBusIndex)];
        const NetworkBus& to = net.m_buses[static_cast<size_t>(br.m_toBusIndex)];
        const int a = from.m_loadArea;
        const int b = to.m_loadArea;
        // A branch is left out only if both ends are external; a tie between an internal and an
        // external area is still computed.
        if (external(a) && external(b)) continue;
        // Voltage angles and the branch's own angle are in degrees, and the cosine needs radians.
        const double d = (static_cast<double>(to.VA) - from.VA - br.Angle) * kPi / 180.0;
        // Squared current in per unit: the squared magnitude of the voltage difference, by the law
        // of cosines, over the squared impedance.
        const double i2 = (static_cast<double>(to.VM) * to.VM + static_cast<double>(from.VM) * from.VM -
                           2.0 * from.VM * to.VM * std::cos(d)) /
                          (static_cast<double>(br.X) * br.X + static_cast<double>(br.R) * br.R);
        // The squared current is limited to the square of the rating in per unit. With RateA = 100
        // on a base of 100 the cap is 1, so a computed 1.44 with R = 0.01 gives a loss of 0.01
        // rather than 0.0144.
        const double cap = static_cast<double>(br.RateA) * br.RateA / (s * s);
        const double loss = br.R * (i2 >= cap ? cap : i2);
        auto add = [&net](int area, double value) {
            if (area >= 0 && area < static_cast<int>(net.m_loadAreas.size())) net.m_loadAreas[static_cast<size_t>(area)].m_estimatedLosses += value;
        };
        if (a == b) {
            add(a, loss);
        } else {
            // A branch between two areas gives half its loss to each.
            add(a, loss / 2.0);
            add(b, loss / 2.0);
        }
    }
    for (size_t k = 0; k < net.m_loadAreas.size(); ++k) {
        // Sums are in per unit up to here; this brings the internal areas to the scale of the MVA
        // base.
        if (!external(static_cast<int>(k))) net.m_loadAreas[k].m_estimatedLosses *= s;
    }
}

// Flags the buses at the ends of branches that matter to tariffs, monitoring, recording,
// interfaces, DC lines or phase shifters, then decides which branches take part in the loss model.
// Old terminal flags are cleared first, so the marks reflect only the present network.
void LossModel::MarkLossElements(NetworkData& net) {
    for (NetworkBus& bus : net.m_buses) bus.m_lossTerminal = 0;
    auto markEnds = [&net](int branch) {
        // Callers pass member indices unchecked, so an element without a branch is dropped here.
        if (branch < 0 || branch >= static_cast<int>(net.m_branches.size())) return;
        const Branch& br = net.m_branches[static_cast<size_t>(branch)];
        if (br.m_fromBusIndex >= 0) net.m_buses[static_cast<size_t>(br.m_fromBusIndex)].m_lossTerminal = 1;
        if (br.m_toBusIndex >= 0) net.m_buses[static_cast<size_t>(br.m_toBusIndex)].m_lossTerminal = 1;
    };
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        const Branch& br = net.m_branches[i];
        if (br.TariffFrom > 0 || br.TariffTo > 0 || br.m_monitored != 0 || br.m_recorded != 0) markEnds(static_cast<int>(i));
    }
    for (const NetworkInterface& itf : net.m_interfaces) {
        for (const InterfaceMember& m : itf.m_members) markEnds(m.m_branchIndex);
    }
    for (const DCLine& line : net.m_dcLines) markEnds(line.m_branchIndex);
    for (const PhaseShifter& shifter : net.m_phaseShifters) markEnds(shifter.m_branchIndex);
    for (Branch& br : net.m_branches) {
        const NetworkRegion* region = net.RegionOfBus(br.m_fromBusIndex);
        // An external branch counts only if the region of its from bus has external losses
        // modelled; the to bus has no say.
        const bool modelled = br.m_external == 0 || (region != nullptr && region->ExtLossModeled != 0);
        // A branch with practically no resistance causes no loss and is left out.
        br.m_lossModeled = modelled && br.R > 1e-10f ? 1 : 0;
    }
}

std::vector<double> LossModel::BuildEntryInjections(const NetworkData& net, const DeliveryFactorInputs& in) {
    const size_t buses = net.m_buses.size();
    const size_t areas = net.m_loadAreas.size();
    std::vector<double> y(buses + areas, 0.0);
    // Buses beyond the supplied vector read as zero, so an empty input is allowed.
    auto busValue = [&in](size_t b) { return b < in.m_busInjections.size() ? in.m_busInjections[b] : 0.0; };
    auto columnValue = [&in](int c) {
        return c >= 0 && c < static_cast<int>(in.m_columnInjections.size()) ? static_cast<double>(in.m_columnInjections[static_cast<size_t>(c)]) : 0.0;
    };
    // The first study hour has its own route: without a dispatch the vector stays zero, otherwise
    // the areas also take their latest dispatch result. DC line flows, shifter flows and plant
    // averaging are not applied on this route.
    if (in.m_firstHourOfStudy) {
        if (in.m_dispatchCount == 0) return y;
        for (size_t b = 0; b < buses; ++b) y[b] = busValue(b);
        for (size_t k = 0; k < areas; ++k) {
            const double result = k < in.m_areaDispatchResults.size() ? in.m_areaDispatchResults[k] : 0.0;
            y[buses + k] = columnValue(net.m_loadAreas[k].m_column) + result;
        }
        return y;
    }
    for (size_t b = 0; b < buses; ++b) y[b] = busValue(b);
    for (size_t k = 0; k < areas; ++k) y[buses + k] = columnValue(net.m_loadAreas[k].m_column);
    auto add = [&y, buses](int bus, double value) {
        if (bus >= 0 && static_cast<size_t>(bus) < buses) y[static_cast<size_t>(bus)] += value;
    };
    for (size_t i = 0; i < net.m_dcLines.size() && i < in.m_dcLineFlows.size(); ++i) {
        const Branch& br = net.m_branches[static_cast<size_t>(net.m_dcLines[i].m_branchIndex)];
        // A positive DC flow leaves the network at the from bus and enters it at the to bus, so
        // the pair adds nothing to the total.
        add(br.m_fromBusIndex, -in.m_dcLineFlows[i]);
        add(br.m_toBusIndex, in.m_dcLineFlows[i]);
    }
    for (size_t i = 0; i < net.m_phaseShifters.size() && i < in.m_shifterFlows.size(); ++i) {
        const Branch& br = net.m_branches[static_cast<size_t>(net.m_phaseShifters[i].m_branchIndex)];
        // Shifter flows carry the opposite sign: added at the from bus and taken off at the to
        // bus.
        add(br.m_fromBusIndex, in.m_shifterFlows[i]);
        add(br.m_toBusIndex, -in.m_shifterFlows[i]);
    }
    // The units' buses of one plant share their mean injection: 30 and 10 on two buses become 20
    // each. This comes last, so the mean includes the DC and shifter flows added above.
    for (const std::vector<int>& plant : in.m_psPlantBuses) {
        // One bus has nothing to be averaged with, and an empty plant would divide by zero.
        if (plant.size() < 2) continue;
        double sum = 0.0;
        for (int bus : plant) sum += bus >= 0 && static_cast<size_t>(bus) < buses ? y[static_cast<size_t>(bus)] : 0.0;
        const double average = sum / static_cast<double>(plant.size());
        for (int bus : plant) {
            if (bus >= 0 && static_cast<size_t>(bus) < buses) y[static_cast<size_t>(bus)] = average;
        }
    }
    return y;
}

// Delivery factor of an entry is 1 minus its loss sensitivity, E plus C times the injections,
// smoothed against the previous hour. The order matters: previous factors are saved, injections
// are prepared, the tasks write the new factors, a repeated day may replace them, and units are
// weighted from the final values.
void LossModel::CalcDeliveryFactor(NetworkData& net, const DeliveryFactorInputs& in, const LossTaskRunner& run) const {
    const bool resetPrevious = in.m_firstHourOfStartDate && in.m_hourly;
    // Saved before the tasks start, because they overwrite m_deliveryFactor while smoothing
    // against this copy.
    for (NetworkBus& bus : net.m_buses) bus.m_prevDeliveryFactor = resetPrevious ? 1.0f : bus.m_deliveryFactor;
    for (NetworkLoadArea& area : net.m_loadAreas) area.m_prevDeliveryFactor = resetPrevious ? 1.0 : area.m_deliveryFactor;

    const std::vector<double> y = BuildEntryInjections(net, in);
    const size_t buses = net.m_buses.size();
    const size_t areas = net.m_loadAreas.size();
    // s is the net sum of all injections, the imbalance to be spread; m is the load it is spread
    // over, made of the negated area entries plus a bus term that depends on the hour.
    double s = 0.0, m = 0.0;
    for (double v : y) s += v;
    for (size_t k = 0; k < areas; ++k) m -= y[buses + k];
    if (in.m_hour > 1) {
        m += in.m_busLoadSum;
    } else {
        for (double v : in.m_prevBusInjections) m += v;
    }
    const int n = m_entryCount;
    const int entries = EntryCount();
    std::vector<double> x(static_cast<size_t>(entries), 0.0);
    std::vector<int> island(static_cast<size_t>(entries), -1);
    std::vector<int> entryBus(static_cast<size_t>(n), -1);
    for (int i = 0; i < n && i < entries; ++i) {
        // Entries are matched by bus id, not by position. An id the network lacks keeps zero
        // injection and island -1, and its task does nothing.
        const int bus = net.BusIndexOf(m_entryBusIds[static_cast<size_t>(i)]);
        entryBus[static_cast<size_t>(i)] = bus;
        if (bus < 0) continue;
        x[static_cast<size_t>(i)] = y[static_cast<size_t>(bus)];
        island[static_cast<size_t>(i)] = net.m_buses[static_cast<size_t>(bus)].m_recordedIslandId;
    }
    for (int k = 0; n + k < entries && static_cast<size_t>(k) < areas; ++k) {
        const double value = y[buses + static_cast<size_t>(k)];
        // Spreads the imbalance over the areas in proportion. With bus injections of 105, areas
        // totalling -100 and no bus load, s = 5 and m = 100, so the areas are scaled by 1.05 to
        // -105 and the total becomes zero. A load of 0.1 or less leaves the values alone, which
        // avoids dividing by almost nothing.
        x[static_cast<size_t>(n + k)] = m > 0.1 ? value * (s / m + 1.0) : value;
        island[static_cast<size_t>(n + k)] = net.m_loadAreas[static_cast<size_t>(k)].m_islandId;
    }
    for (double& v : x) {
        // Rounds to six decimals: 0.1234567 becomes 0.123457. Smaller magnitudes are left as they
        // are, and the list below leaves them out.
        if (std::fabs(v) >= 1e-6) v = std::floor(v * 1000000.0 + 0.499999) / 1000000.0;
    }
    // Entries with a value, in ascending order: every sum runs over them alike.
    std::vector<int> active;
    for (int i = 0; i < entries; ++i) {
        if (std::fabs(x[static_cast<size_t>(i)]) >= 1e-6) active.push_back(i);
    }
    auto lossSensitivity = [&](int r) {
        // Starts from the external impact and adds only injections of the same island, since
        // coefficients between separate islands must not contribute.
        double f = r < static_cast<int>(m_externalImpact.size()) ? m_externalImpact[static_cast<size_t>(r)] : 0.0f;
        for (int i : active) {
            if (island[static_cast<size_t>(i)] != island[static_cast<size_t>(r)]) continue;
            f += static_cast<double>(GetC(r, i)) * x[static_cast<size_t>(i)];
        }
        return f;
    };
    // Guards against a matrix whose area entries differ in number from the network's load areas.
    const int areaTasks = std::max(0, std::min(entries - n, static_cast<int>(areas)));
    run(n + areaTasks, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            if (r < n) {
                const int bus = entryBus[static_cast<size_t>(r)];
                if (bus < 0) continue;
                NetworkBus& target = net.m_buses[static_cast<size_t>(bus)];
                // Reads the saved previous factor and shared data that no task changes, so the
                // order in which ranges run has no effect. Buses without a matrix entry keep the
                // factor they had.
                target.m_deliveryFactor = static_cast<float>(Smooth(1.0 - lossSensitivity(r), target.m_prevDeliveryFactor, in));
            } else {
                NetworkLoadArea& area = net.m_loadAreas[static_cast<size_t>(r - n)];
                area.m_deliveryFactor = static_cast<float>(Smooth(1.0 - lossSensitivity(r), area.m_prevDeliveryFactor, in));
            }
        }
    });
    if (in.m_repeatDayHourOne) {
        for (NetworkBus& bus : net.m_buses) {
            if (in.m_dayRepeatPass) {
                // The first pass saves the factors just computed; the repeat pass discards its own
                // and takes the saved ones, so both passes use the same values.
                bus.m_deliveryFactor = bus.m_savedDeliveryFactor;
            } else {
                bus.m_savedDeliveryFactor = bus.m_deliveryFactor;
            }
        }
        for (NetworkLoadArea& area : net.m_loadAreas) {
            if (in.m_dayRepeatPass) {
                area.m_deliveryFactor = static_cast<float>(area.m_savedDeliveryFactor);
            } else {
                area.m_savedDeliveryFactor = area.m_deliveryFactor;
            }
        }
    }
    if (net.m_hasGenerationDistribution) {
        for (NetworkUnit& unit : net.m_units) {
            if (unit.m_kind > kUnitVirtualBid || unit.m_generationDistribution.empty()) continue;
            // Virtual bids get a distributed factor only under market type 1.
            if (unit.m_kind == kUnitVirtualBid && !in.m_marketType1) continue;
            // Summed in single precision, as the unit keeps it.
            float df = 0.0f;
            // The unit's factor is the ratio-weighted sum over its buses and areas: 0.6 at 0.98
            // plus 0.4 at 1.02 gives 0.996. The sum is not divided by the total of the ratios, so
            // it is a true average only when they add up to 1.
            for (const GenerationDistributionEntry& entry : unit.m_generationDistribution) {
                float v = 0.0f;
                if (entry.Type == "BUS") {
                    if (entry.m_busIndex < 0) continue;
                    const int own = unit.m_busIndex >= 0 ? net.m_buses[static_cast<size_t>(unit.m_busIndex)].m_islandId : -1;
                    const int other = net.m_buses[static_cast<size_t>(entry.m_busIndex)].m_islandId;
                    // A differing island is only reported; the entry still counts in the sum.
                    if (own != other && !net.m_islandMessageShown) {
                        std::ostringstream line;
                        line << "Generators are not in the same island! GenBusID 1 = "
                             << (unit.m_busIndex >= 0 ? net.m_buses[static_cast<size_t>(unit.m_busIndex)].BusID : -1)
                             << " GenBusID 2 = " << net.m_buses[static_cast<size_t>(entry.m_busIndex)].BusID
                             << " Gen Name 1 = " << unit.m_name << " Gen Name 2 = " << entry.m_name << " GenBusIslandID "
                             << own << " BusIslandID " << other;
                        LogQuiet(line.str());
                    }
                    v = BusDeliveryFactor(net, entry.m_busIndex);
                } else if (entry.Type == "AREA") {
                    if (entry.m_loadArea < 0 || entry.m_loadArea >= static_cast<int>(areas)) continue;
                    v = net.m_loadAreas[static_cast<size_t>(entry.m_loadArea)].m_deliveryFactor;
                } else {
                    continue;  // neither a bus nor an area: contributes nothing
                }
                df += entry.m_ratio * v;
            }
            unit.m_deliveryFactor = df;
        }
    }
    // Set after the loop and not at the first message, so the first call reports each mismatch and
    // later calls stay silent.
    net.m_islandMessageShown = true;
}

// Each new shift factor is the stored one times the delivery factor of its column over that of the
// branch's reference end: 0.5 with 1.02 and 0.96 becomes 0.53125. CalcDeliveryFactor must have run
// for the hour.
int LossModel::UpdateTQDataGSF(NetworkData& net, const LossTaskRunner& run) const {
    const GSFLayout& layout = net.m_layout;
    const int t = layout.InjectionColumns();
    const int areas = static_cast<int>(net.m_loadAreas.size());
    const GSFMatrix& stored = m_storedGSF;
    GSFMatrix& table = net.m_gsf;
    // The last distribution in the list does not count as an own one: of three, indices 0 and 1
    // use their own rows and index 2 falls back to the stored factors.
    const bool ownDistribution = net.m_params.m_busLoadDistribution && net.m_currentDistribution >= 0 &&
                                 net.m_currentDistribution + 1 < static_cast<int>(net.m_loadDistributions.size());
    auto storedAt = [&stored](int row, int column) -> double {
        if (row < 0 || row >= stored.RowCount() || column < 0 || column >= static_cast<int>(stored[row].size())) return 0.0;
        return stored[row][static_cast<size_t>(column)];
    };
    // Own distribution rows are indexed by load area, stored rows by shift-factor column. A
    // missing value reads as zero.
    auto areaBase = [&](int row, int area, int column) -> double {
        if (ownDistribution) {
            const auto& rows = net.m_loadDistributions[static_cast<size_t>(net.m_currentDistribution)].m_gsfRows;
            if (row >= 0 && row < static_cast<int>(rows.size()) && area < static_cast<int>(rows[static_cast<size_t>(row)].size())) {
                return rows[static_cast<size_t>(row)][static_cast<size_t>(area)];
            }
            return 0.0;
        }
        return storedAt(row, column);
    };
    // The rows' values, taken once here: the column tasks write through
    // these (a writing access to the table per value would mark the table
    // changed each time, from every thread).
    std::vector<float*> rowValues(static_cast<size_t>(table.RowCount()));
    std::vector<size_t> rowSizes(rowValues.size());
    for (int r = 0; r < table.RowCount(); ++r) {
        std::vector<float>& row = table[r];
        // These pointers hold only while no row is resized, so nothing may change the table's
        // shape until the tasks are done.
        rowValues[static_cast<size_t>(r)] = row.data();
        rowSizes[static_cast<size_t>(r)] = row.size();
    }
    auto set = [&rowValues, &rowSizes](int row, int column, double value) {
        if (row < 0 || row >= static_cast<int>(rowValues.size()) || column < 0 ||
            column >= static_cast<int>(rowSizes[static_cast<size_t>(row)])) {
            return;
        }
        rowValues[static_cast<size_t>(row)][static_cast<size_t>(column)] = static_cast<float>(value);
    };
    auto refFactor = [&net](int branch) { return static_cast<double>(BusDeliveryFactor(net, ReferenceEnd(net.m_branches[static_cast<size_t>(branch)]))); };
    // Check-line rows with their branch, for the column tasks.
    std::vector<std::pair<int, int>> checkRows;
    for (const Contingency& cont : net.m_contingencies) {
        for (const ContingencyCheckLine& line : cont.m_checkLines) {
            // Only selected branch checks that own a table row are scaled.
            if (line.m_selected == 0 || line.m_gsfRow < 0 || line.CheckLineType != kCheckLineBranch) continue;
            if (line.m_elementIndex < 0 || line.m_elementIndex >= static_cast<int>(net.m_branches.size())) continue;
            checkRows.emplace_back(line.m_gsfRow, line.m_elementIndex);
        }
    }
    std::vector<std::pair<int, int>> branchRows;
    for (int r = 0; r < layout.BranchRows(); ++r) branchRows.emplace_back(r, layout.m_gsfBranches[static_cast<size_t>(r)]);
    auto busColumn = [&](int j, const std::vector<std::pair<int, int>>& rows) {
        const int bus = layout.m_injectionBuses[static_cast<size_t>(j)];
        // The column of a reference bus is not rewritten and keeps what the table already holds.
        if (net.m_buses[static_cast<size_t>(bus)].m_reference != 0) return;
        const double df = BusDeliveryFactor(net, bus);
        for (const auto& [row, branch] : rows) set(row, j, df / refFactor(branch) * storedAt(row, j));
    };
    auto areaColumn = [&](int k, const std::vector<std::pair<int, int>>& rows) {
        const int column = net.m_loadAreas[static_cast<size_t>(k)].m_column;
        const double df = net.m_loadAreas[static_cast<size_t>(k)].m_deliveryFactor;
        for (const auto& [row, branch] : rows) set(row, column, areaBase(row, k, column) * df / refFactor(branch));
    };
    // The task numbers form four blocks: bus columns and area columns for branch rows, then the
    // same for check rows. With t = 10 and 3 areas they are 0-9, 10-12, 13-22 and 23-25.
    run(2 * (t + areas), [&](int begin, int end) {
        for (int task = begin; task < end; ++task) {
            if (task < t) {
                busColumn(task, branchRows);
            } else if (task < t + areas) {
                areaColumn(task - t, branchRows);
            } else if (task < 2 * t + areas) {
                busColumn(task - t - areas, checkRows);
            } else {
                areaColumn(task - 2 * t - areas, checkRows);
            }
        }
    });
    // These calls come after the runner has returned, when the branch and check-line columns are
    // complete.
    BuildInterfaceGSF(net);
    BuildNomogramGSF(net, false);
    if (net.m_hasGenerationDistribution) BuildUnitDistributionGSF(net, net.m_params.m_marketType == 1);
    return 0;
}
