#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/network/GSFMatrix.h"
#include "engine/network/LoadGroupFactors.h"

namespace {

// Bus loads of a few areas at the columns of a shift-factor table, with
// units at some columns; an hour's loads are the areas' loads times fixed
// shares. Shares and loads are short binary fractions, so that the float
// loads are the exact products and the sums compare in double.
struct GroupCase {
    const char* name;
    std::vector<std::vector<float>> rows;  // the shift-factor table
    std::vector<int> column, group;        // per bus load
    std::vector<float> shares;             // per bus load, of its area's load
    std::vector<double> unitInjection;     // per column
};

// Three buses in a triangle of equal reactances, bus 1 the reference: the
// flows 1-2, 1-3, 2-3 of an injection at buses 2 and 3 (columns 0 and 1).
GroupCase Triangle() {
    return {"triangle",
            {{-2.0f / 3, -1.0f / 3}, {-1.0f / 3, -2.0f / 3}, {1.0f / 3, -1.0f / 3}},
            {0, 1, 1},
            {0, 0, 1},
            {1.0f, 0.25f, 0.75f},
            {0.5, 0.0}};
}

// The triangle with branch 1-2 out: bus 2 hangs on bus 3.
GroupCase TriangleWithAnOutage() {
    GroupCase c = Triangle();
    c.name = "triangle, branch 1-2 out";
    c.rows = {{0.0f, 0.0f}, {-1.0f, -1.0f}, {1.0f, 0.0f}};
    return c;
}

// A random table of `rows` x `columns`, bus loads at most columns (two at
// some), in `areas` areas, units at every seventh column.
GroupCase Random(const char* name, int rows, int columns, int areas, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    std::uniform_int_distribution<int> share(16, 128);
    GroupCase c{name, {}, {}, {}, {}, std::vector<double>(static_cast<std::size_t>(columns), 0.0)};
    c.rows.assign(static_cast<std::size_t>(rows), std::vector<float>(static_cast<std::size_t>(columns)));
    for (auto& row : c.rows)
        for (float& v : row) v = entry(random);
    for (int b = 0; b < columns; ++b) {
        if (b % 5 == 4) continue;
        for (int k = 0; k < (b % 9 == 0 ? 2 : 1); ++k) {
            c.column.push_back(b);
            c.group.push_back((b + k) % areas);
            c.shares.push_back(static_cast<float>(share(random)) / 64.0f);
        }
        if (b % 7 == 0) c.unitInjection[static_cast<std::size_t>(b)] = 3.0 * entry(random);
    }
    return c;
}

// The loads of an hour: each area's load (per area) times the shares.
std::vector<float> HourLoads(const GroupCase& c, const std::vector<double>& areaLoad) {
    std::vector<float> loads(c.shares.size());
    for (std::size_t k = 0; k < loads.size(); ++k)
        loads[k] = static_cast<float>(double(c.shares[k]) * areaLoad[static_cast<std::size_t>(c.group[k])]);
    return loads;
}

// Per row, in double: the bus-column sum of units less loads, and the sum of
// the unit columns plus each area's load times its factor.
void Flows(const GroupCase& c, const std::vector<float>& loads, const LoadGroupShares& shares, int row, double& busSum,
           double& groupSum, double& magnitude) {
    const std::vector<float>& r = c.rows[static_cast<std::size_t>(row)];
    std::vector<double> injection = c.unitInjection;
    for (std::size_t k = 0; k < loads.size(); ++k) injection[static_cast<std::size_t>(c.column[k])] -= loads[k];
    busSum = groupSum = magnitude = 0.0;
    for (std::size_t col = 0; col < r.size(); ++col) {
        busSum += double(r[col]) * injection[col];
        groupSum += double(r[col]) * c.unitInjection[col];
        magnitude += std::fabs(double(r[col]) * injection[col]);
    }
    std::vector<double> factors(static_cast<std::size_t>(shares.GroupCount()));
    LoadGroupRowFactors(r, shares, factors.data());
    for (int g = 0; g < shares.GroupCount(); ++g) {
        double total = 0.0;
        ASSERT_TRUE(shares.Fits(g, loads, total)) << "area " << g;
        groupSum -= total * factors[static_cast<std::size_t>(g)];
    }
}

}  // namespace

// Flows from the areas' factors equal the bus-column sums (in double, to
// 1e-12 of the terms' magnitudes) on small networks, hour after hour of the
// same shares, after the shares change (and the factors with them), after an
// outage (another table) and for an hour of Monte Carlo load draws: a draw
// per area keeps the shares, a draw per bus load leaves its area to the bus
// columns.
TEST(LoadGroupFactors, FlowsFromAreaFactorsEqualTheBusColumnSums) {
    const GroupCase cases[] = {Triangle(), TriangleWithAnOutage(), Random("30 buses, 3 areas", 12, 30, 3, 1),
                               Random("200 buses, 8 areas", 40, 200, 8, 2),
                               Random("500 buses, 1 area", 20, 500, 1, 3)};
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int areas = *std::max_element(c.group.begin(), c.group.end()) + 1;
        std::vector<double> areaLoad(static_cast<std::size_t>(areas));
        for (int a = 0; a < areas; ++a) areaLoad[static_cast<std::size_t>(a)] = 7.5 + 1.25 * a;
        LoadGroupShares shares;
        const std::vector<float> first = HourLoads(c, areaLoad);
        shares.Make(c.column, c.group, first);
        ASSERT_EQ(shares.GroupCount(), areas);
        EXPECT_TRUE(shares.MadeFrom(c.column, c.group, first));
        auto check = [&](const std::vector<float>& loads) {
            for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
                double bus = 0.0, grouped = 0.0, magnitude = 0.0;
                Flows(c, loads, shares, row, bus, grouped, magnitude);
                EXPECT_NEAR(grouped, bus, 1e-12 * magnitude) << "row " << row;
            }
        };
        // Later hours of the day: other area loads, the same shares.
        for (double scale : {1.0, 0.625, 1.375, 2.875}) {
            std::vector<double> hour = areaLoad;
            for (double& v : hour) v *= scale;
            check(HourLoads(c, hour));
        }
        // A Monte Carlo draw per area keeps the shares.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> draw(100, 156);
        std::vector<double> drawn = areaLoad;
        for (double& v : drawn) v *= draw(random) / 128.0;
        check(HourLoads(c, drawn));
        // A draw per bus load changes them: the areas with a drawn load no
        // longer fit and keep their loads in the bus columns.
        std::vector<float> perLoad = HourLoads(c, areaLoad);
        perLoad[0] *= 1.01f;
        double total = 0.0;
        EXPECT_FALSE(shares.Fits(c.group[0], perLoad, total));
        // New shares (another bus load distribution): made again, new factors.
        GroupCase changed = c;
        for (float& s : changed.shares) s = 2.5f - s;
        const std::vector<float> next = HourLoads(changed, areaLoad);
        EXPECT_FALSE(shares.MadeFrom(c.column, c.group, next));
        const auto generation = shares.Generation();
        shares.Make(c.column, c.group, next);
        EXPECT_NE(shares.Generation(), generation);
        for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
            double bus = 0.0, grouped = 0.0, magnitude = 0.0;
            Flows(changed, HourLoads(changed, drawn), shares, row, bus, grouped, magnitude);
            EXPECT_NEAR(grouped, bus, 1e-12 * magnitude) << "row " << row;
        }
    }
}

// Shares are usable only from finite loads of no negative value whose total
// is above 0, and an hour fits them only within a few float roundings.
TEST(LoadGroupFactors, AreasTheSharesCannotCarryAreLeftToTheBusColumns) {
    struct Case {
        const char* name;
        std::vector<float> reference, hour;
        bool fits;
    };
    const Case cases[] = {
        {"the same loads", {1.0f, 3.0f}, {1.0f, 3.0f}, true},
        {"twice the loads", {1.0f, 3.0f}, {2.0f, 6.0f}, true},
        {"one load a float step off", {1.0f, 3.0f}, {1.0f, std::nextafter(3.0f, 4.0f)}, true},
        {"one load 1e-5 off", {1.0f, 3.0f}, {1.0f, 3.00003f}, false},
        {"a load that was 0 now is not", {0.0f, 3.0f}, {0.5f, 3.0f}, false},
        {"a negative reference load", {-1.0f, 3.0f}, {-1.0f, 3.0f}, false},
        {"a negative load now", {1.0f, 3.0f}, {-1.0f, 3.0f}, false},
        {"no load", {0.0f, 0.0f}, {0.0f, 0.0f}, false},
        {"a load not finite", {1.0f, 3.0f}, {1.0f, std::numeric_limits<float>::infinity()}, false},
    };
    for (const Case& c : cases) {
        LoadGroupShares shares;
        shares.Make({0, 1}, {0, 0}, c.reference);
        double total = 0.0;
        EXPECT_EQ(shares.Fits(0, c.hour, total), c.fits) << c.name;
    }
}

// The factors of a table are made row by row and kept while the table and
// the shares stay; another table or other shares drop them all.
TEST(LoadGroupFactors, FactorsAreKeptWhileTheTableAndSharesStay) {
    GSFMatrix table(std::vector<std::vector<float>>{{0.5f, -0.25f, 1.0f}, {0.125f, 0.75f, -1.0f}});
    LoadGroupShares shares;
    shares.Make({0, 1, 2}, {0, 0, 1}, {1.0f, 3.0f, 2.0f});
    LoadGroupFactors factors;
    factors.Use(table.Stamp(), table.RowCount(), shares.Generation(), shares.GroupCount());
    EXPECT_FALSE(factors.Made(0));
    factors.Make(table, shares, 1);
    EXPECT_TRUE(factors.Made(1));
    // Area 0: 0.125 x 0.25 + 0.75 x 0.75; area 1: -1 x 1.
    EXPECT_DOUBLE_EQ(factors.Row(1)[0], 0.125 * 0.25 + 0.75 * 0.75);
    EXPECT_DOUBLE_EQ(factors.Row(1)[1], -1.0);
    factors.Use(table.Stamp(), table.RowCount(), shares.Generation(), shares.GroupCount());
    EXPECT_TRUE(factors.Made(1));
    table.Row(1)[2] = 0.0f;  // an outage changes the table
    factors.Use(table.Stamp(), table.RowCount(), shares.Generation(), shares.GroupCount());
    EXPECT_FALSE(factors.Made(1));
    factors.Make(table, shares, 1);
    shares.Make({0, 1, 2}, {0, 0, 1}, {1.0f, 1.0f, 2.0f});
    factors.Use(table.Stamp(), table.RowCount(), shares.Generation(), shares.GroupCount());
    EXPECT_FALSE(factors.Made(1));
}
