// The network of the hour: the start-up table updated for the branches that
// differ, against full rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "common/ThreadTeam.h"
#include "engine/network/NetworkOfHour.h"
#include "engine/network/NetworkTestUtil.h"

using namespace nettest;

namespace {

void SetOut(NetworkData& net, int branch, bool out) {
    Branch& br = net.m_branches[static_cast<size_t>(branch)];
    br.m_availableThisHour = out ? 0 : 1;
    if (out) {
        br.X = 1e9f;  // as the hour's availability step does
    } else {
        br.X = br.m_savedReactance;
    }
}

// `count` interfaces of three branches each, one of them against its default
// direction, with coefficients other than 1.
void AddInterfaces(NetworkData& net, int count) {
    const int branches = static_cast<int>(net.m_branches.size());
    for (int i = 0; i < count; ++i) {
        NetworkInterface itf;
        itf.ID = i + 1;
        itf.Name = "Interface " + std::to_string(i + 1);
        for (int m = 0; m < 3; ++m) {
            InterfaceMember member;
            member.m_branchIndex = (i * 7 + m * 13) % branches;
            member.m_direction = m == 1 ? -1.0f : 1.0f;
            member.m_coefficient = 0.5f + 0.25f * static_cast<float>(m);
            itf.m_members.push_back(member);
        }
        net.m_interfaces.push_back(itf);
    }
}

// The table a full rebuild gives for the availability now in `net`.
GSFMatrix Rebuilt(NetworkData net) {
    net.m_sysTopo.SetOwner(net);
    net.m_sysTopo.buildTopo();
    EXPECT_EQ(BuildGSF(net, 1), 0);
    return net.m_gsf;
}

void ExpectTablesNear(const GSFMatrix& a, const GSFMatrix& b, double tolerance) {
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int r = 0; r < a.RowCount(); ++r) {
        ASSERT_EQ(a[r].size(), b[r].size());
        for (size_t c = 0; c < a[r].size(); ++c) {
            ASSERT_NEAR(a[r][c], b[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
}

}  // namespace

TEST(NetworkOfHour, FourBusOutageAndReturnToTheStartUpTable) {
    TempCaseFolder folder;
    LogCapture log;
    NetworkData net;
    FourBus(net);
    Build(net, folder.Path());
    const GSFMatrix startUp = net.m_gsf;
    NetworkOfHour hour;
    ASSERT_EQ(hour.Capture(net), 0);

    SetOut(net, k13, true);
    ASSERT_EQ(hour.Refresh(net), 0);
    EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::LowRank);
    // Columns bus 2, 3, 4 of rows 1-2, 2-3, 3-4; the row of 1-3 is empty.
    const float expected[3][3] = {{-1, -1, -1}, {0, -1, -1}, {0, 0, -1}};
    const int rows[3] = {k12, k23, k34};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(net.m_gsf[rows[r]][static_cast<size_t>(c + 1)], expected[r][c], 1e-6) << r << "," << c;
        }
    }
    for (size_t c = 0; c < net.m_gsf[k13].size(); ++c) EXPECT_EQ(net.m_gsf[k13][c], 0.0f);
    ExpectTablesNear(net.m_gsf, Rebuilt(net), 1e-6);

    SetOut(net, k13, false);
    ASSERT_EQ(hour.Refresh(net), 0);
    EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::StartUp);
    EXPECT_EQ(net.m_gsf, startUp);

    // The same set again comes from the cache.
    SetOut(net, k13, true);
    ASSERT_EQ(hour.Refresh(net), 0);
    EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::Cache);
    EXPECT_NEAR(net.m_gsf[k12][1], -1.0f, 1e-6);
    EXPECT_TRUE(log.Contains("Updating GSF (Generation Shift Factors) ...."));
}

TEST(NetworkOfHour, RadialOutageTakesTheRebuild) {
    TempCaseFolder folder;
    LogCapture log;
    NetworkData net;
    FourBus(net);
    Build(net, folder.Path());
    NetworkOfHour hour;
    ASSERT_EQ(hour.Capture(net), 0);
    SetOut(net, k34, true);  // bus 4 becomes an island of its own
    net.m_sysTopo.buildTopo();
    ASSERT_EQ(hour.Refresh(net), 0);
    EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::Rebuild);
}

TEST(NetworkOfHour, RandomOutagesOnTwoHundredBusesEqualFullRebuilds) {
    TempCaseFolder folder;
    LogCapture log;
    NetworkData net;
    MeshedNetwork(net, 200, 320, 7);
    AddInterfaces(net, 20);
    Build(net, folder.Path());
    ASSERT_EQ(net.m_gsf.RowCount(), net.m_layout.BranchRows() + 20);
    NetworkOfHour hour;
    ASSERT_EQ(hour.Capture(net), 0);
    // The start-up cleaning zeroed factors near 1e-6 that an update must see.
    EXPECT_GT(hour.CleanedFactors(), 0u);
    std::mt19937 rng(11);
    int lowRank = 0;
    for (int trial = 0; trial < 12; ++trial) {
        const int count = 1 + trial % 2;  // single and double outages
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(static_cast<int>(rng() % net.m_branches.size()));
        for (int b : out) SetOut(net, b, true);
        net.m_sysTopo.buildTopo();
        const GSFMatrix expected = Rebuilt(net);
        ASSERT_EQ(hour.Refresh(net), 0);
        lowRank += hour.LastPath() == NetworkOfHour::Path::LowRank ? 1 : 0;
        ExpectTablesNear(net.m_gsf, expected, 1e-6);
        // The same set again, from the kept correction.
        ASSERT_EQ(hour.Refresh(net), 0);
        if (lowRank > 0) EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::Cache);
        ExpectTablesNear(net.m_gsf, expected, 1e-6);
        for (int b : out) SetOut(net, b, false);
    }
    EXPECT_GT(lowRank, 6);

    // A set seen among the last four comes from the cache as it was served
    // then, with the threshold applied the same way.
    std::vector<std::pair<std::vector<int>, GSFMatrix>> served;
    for (int trial = 0; trial < 3; ++trial) {
        const std::vector<int> out = {static_cast<int>(rng() % net.m_branches.size()),
                                      static_cast<int>(rng() % net.m_branches.size())};
        for (int b : out) SetOut(net, b, true);
        net.m_sysTopo.buildTopo();
        ASSERT_EQ(hour.Refresh(net, 0.05f), 0);
        served.emplace_back(out, net.m_gsf);
        for (int b : out) SetOut(net, b, false);
    }
    for (const auto& [out, table] : served) {
        for (int b : out) SetOut(net, b, true);
        net.m_sysTopo.buildTopo();
        ASSERT_EQ(hour.Refresh(net, 0.05f), 0);
        EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::Cache);
        EXPECT_EQ(net.m_gsf, table);
        for (int b : out) SetOut(net, b, false);
    }
}

// A meshed network with interfaces, its branches `out` out, built at start-up.
struct Meshed {
    TempCaseFolder folder;
    LogCapture log;
    NetworkData net;
    Meshed(int buses, int branches, unsigned seed, int interfaces, const std::vector<int>& out = {}, int threads = 1) {
        MeshedNetwork(net, buses, branches, seed);
        AddInterfaces(net, interfaces);
        for (int b : out) SetOut(net, b, true);
        Build(net, folder.Path(), threads);
    }
    // Takes the branches out (or puts them back) and rebuilds the topology.
    void Switch(const std::vector<int>& branches, bool out) {
        for (int b : branches) SetOut(net, b, out);
        net.m_sysTopo.buildTopo();
    }
};

TEST(NetworkOfHour, BranchesPutBackIntoAStartUpStateWithOutagesEqualFullRebuilds) {
    // The start-up state has branches out; the hour puts one or both back,
    // alone or with others taken out.
    Meshed m(200, 320, 9, 12, {40, 41});
    NetworkOfHour hour;
    ASSERT_EQ(hour.Capture(m.net), 0);
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{40}, {}}, {{40, 41}, {}}, {{41}, {77}}, {{40, 41}, {150, 3}}};
    for (const auto& [back, out] : cases) {
        for (int b : back) SetOut(m.net, b, false);
        m.Switch(out, true);
        const GSFMatrix expected = Rebuilt(m.net);
        ASSERT_EQ(hour.Refresh(m.net), 0);
        EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::LowRank);
        ExpectTablesNear(m.net.m_gsf, expected, 1e-6);
        for (int b : back) SetOut(m.net, b, true);
        m.Switch(out, false);
    }
}

TEST(NetworkOfHour, OutagesEqualFullRebuildsWithADistributedReferenceOrContingencyRows) {
    struct Case {
        const char* name;
        unsigned seed;
        std::function<void(NetworkData&)> setUp;
        std::vector<std::vector<int>> outages;
    };
    const Case cases[] = {
        {"distributed reference", 13,
         [](NetworkData& net) {
             net.m_params.m_useLossModel = true;
             net.m_params.m_distributedReference = true;
             for (int bus : {0, 10, 25, 60, 99}) net.m_distributedReference.push_back({bus, 1.0f + static_cast<float>(bus % 4)});
         },
         {{7}, {30, 131}}},
        // The contingency rows follow the updated branch rows.
        {"contingency rows", 17,
         [](NetworkData& net) {
             AddContingency(net, "C1", {20}, {21, 50, 90});
             AddContingency(net, "C2", {60, 61}, {5, 120});
         },
         {{34}, {21, 141}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempCaseFolder folder;
        LogCapture log;
        NetworkData net;
        MeshedNetwork(net, 120, 200, c.seed);
        AddInterfaces(net, 6);
        c.setUp(net);
        Build(net, folder.Path());
        NetworkOfHour hour;
        ASSERT_EQ(hour.Capture(net), 0);
        for (const std::vector<int>& out : c.outages) {
            for (int b : out) SetOut(net, b, true);
            net.m_sysTopo.buildTopo();
            const GSFMatrix expected = Rebuilt(net);
            ASSERT_EQ(hour.Refresh(net), 0);
            EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::LowRank);
            ExpectTablesNear(net.m_gsf, expected, 1e-6);
            for (int b : out) SetOut(net, b, false);
        }
    }
}

TEST(NetworkOfHour, TablesDoNotDependOnTheThreadCount) {
    std::vector<GSFMatrix> tables;
    std::vector<size_t> cleanedCounts;
    // Threads of its own for each table (1, 4), then the parts on a team of
    // three that the caller joins, and on a team already busy (every part on
    // the caller).
    ThreadTeam team(3), busy(3);
    for (int run = 0; run < 4; ++run) {
        const int threads = run == 0 ? 1 : 4;
        Meshed m(300, 520, 5, 48, {}, threads);
        if (run == 2) m.net.m_team = &team;
        if (run == 3) m.net.m_team = &busy;
        NetworkOfHour hour;
        ASSERT_EQ(hour.Capture(m.net), 0);
        cleanedCounts.push_back(hour.CleanedFactors());
        m.Switch({12, 200}, true);
        if (run == 3) {
            // Refreshed from a list running on the team: its parts find the team in use.
            int result = -1;
            busy.Run(2, 1, 1, [&](int begin, int) {
                if (begin == 0) result = hour.Refresh(m.net);
            });
            ASSERT_EQ(result, 0);
        } else {
            ASSERT_EQ(hour.Refresh(m.net), 0);
        }
        EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::LowRank);
        tables.push_back(m.net.m_gsf);
    }
    EXPECT_GT(team.StartedWorkers(), 0);
    for (int run = 1; run < 4; ++run) {
        EXPECT_EQ(cleanedCounts[0], cleanedCounts[static_cast<size_t>(run)]) << run;
        EXPECT_TRUE(tables[0] == tables[static_cast<size_t>(run)]) << run;
    }
}

TEST(NetworkOfHour, StartUpTableCutAtAThresholdIsServedButNotUpdated) {
    // A start-up table already cut at a threshold (here in the bus columns
    // only) has lost factors no update could recover: the refresh rebuilds,
    // and still serves that table back when the availability returns.
    Meshed m(60, 100, 3, 0);
    for (int r = 0; r < m.net.m_gsf.RowCount(); ++r) {
        std::vector<float>& row = m.net.m_gsf[r];
        for (int c = 0; c < m.net.m_layout.InjectionColumns(); ++c) {
            if (std::fabs(row[static_cast<size_t>(c)]) < 0.05f) row[static_cast<size_t>(c)] = 0.0f;
        }
    }
    GSFMatrix cut = m.net.m_gsf;
    ApplyGSFThresholdToRows(cut, 0.05f);  // as it is served at that threshold
    NetworkOfHour hour;
    ASSERT_EQ(hour.Capture(m.net), 0);
    for (int b : {5, 17}) {
        m.Switch({b}, true);
        GSFMatrix expected = Rebuilt(m.net);
        ApplyGSFThresholdToRows(expected, 0.05f);
        ASSERT_EQ(hour.Refresh(m.net, 0.05f), 0);
        EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::Rebuild);
        ExpectTablesNear(m.net.m_gsf, expected, 1e-6);
        m.Switch({b}, false);
    }
    ASSERT_EQ(hour.Refresh(m.net, 0.05f), 0);
    EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::StartUp);
    EXPECT_EQ(m.net.m_gsf, cut);
}

TEST(NetworkOfHour, StartUpTableIsServedAtTheThresholdOfTheHour) {
    Meshed m(60, 100, 3, 0);
    const GSFMatrix startUp = m.net.m_gsf;
    GSFMatrix cut = m.net.m_gsf;
    ApplyGSFThresholdToRows(cut, 0.05f);
    NetworkOfHour hour;
    ASSERT_EQ(hour.Capture(m.net), 0);
    // Cut at 0.05, then served whole at threshold 0.
    for (const auto& [threshold, expected] : {std::pair<float, const GSFMatrix*>{0.05f, &cut}, {0.0f, &startUp}}) {
        m.Switch({9}, true);
        ASSERT_EQ(hour.Refresh(m.net, threshold), 0);
        m.Switch({9}, false);
        ASSERT_EQ(hour.Refresh(m.net, threshold), 0);
        EXPECT_EQ(hour.LastPath(), NetworkOfHour::Path::StartUp);
        EXPECT_EQ(m.net.m_gsf, *expected);
    }
}

TEST(NetworkOfHour, ThresholdZeroesSmallFactorsOnly) {
    GSFMatrix rows(std::vector<std::vector<float>>{{-0.049f, 0.05f, 0.2f}, {0.01f, -0.3f, 0.0f}});
    ApplyGSFThresholdToRows(rows, 0.0f);
    EXPECT_EQ(rows[0][0], -0.049f);
    ApplyGSFThresholdToRows(rows, 0.05f);
    EXPECT_EQ(rows[0][0], 0.0f);
    EXPECT_EQ(rows[0][1], 0.05f);
    EXPECT_EQ(rows[1][0], 0.0f);
    EXPECT_EQ(rows[1][1], -0.3f);
}

TEST(NetworkOfHour, ThresholdCutsLongRowsAsShortOnes) {
    // Rows long enough for the four-at-a-time cut, with a tail: |value| below
    // the threshold becomes 0 (signs alike), at or above it stays, NaN stays.
    const float nan = std::nanf("");
    GSFMatrix rows(std::vector<std::vector<float>>{
        {-0.049f, 0.05f, -0.05f, 0.2f, 0.0499f, -1.5f, nan, 1e-7f, -0.051f, 0.01f, 3.0f}});
    ApplyGSFThresholdToRows(rows, 0.05f);
    const float expected[] = {0.0f, 0.05f, -0.05f, 0.2f, 0.0f, -1.5f, nan, 0.0f, -0.051f, 0.0f, 3.0f};
    ASSERT_EQ(rows[0].size(), std::size(expected));
    for (size_t c = 0; c < rows[0].size(); ++c) {
        if (std::isnan(expected[c])) {
            EXPECT_TRUE(std::isnan(rows[0][c])) << c;
        } else {
            EXPECT_EQ(rows[0][c], expected[c]) << c;
            EXPECT_EQ(std::signbit(rows[0][c]), std::signbit(expected[c])) << c;
        }
    }
}

TEST(NetworkOfHour, FactorsSoughtAtTheFirstUpdateEqualThoseSoughtAtTheCapture) {
    // The cleaned factors are sought when an update first needs them, from
    // what the capture kept: the branches out by then, and a table in force
    // written in between (here cut at a threshold), change nothing.
    Meshed m(200, 320, 9, 12, {40});
    NetworkOfHour early, late;
    ASSERT_EQ(early.Capture(m.net), 0);
    const size_t cleaned = early.CleanedFactors();
    EXPECT_GT(cleaned, 0u);
    ASSERT_EQ(late.Capture(m.net), 0);
    ApplyGSFThresholdToRows(m.net.m_gsf, 0.05f);
    for (const std::vector<int>& out : {std::vector<int>{77}, std::vector<int>{3, 150}}) {
        SCOPED_TRACE(out.front());
        SetOut(m.net, 40, false);
        m.Switch(out, true);
        ASSERT_EQ(late.Refresh(m.net), 0);
        EXPECT_EQ(late.LastPath(), NetworkOfHour::Path::LowRank);
        const GSFMatrix fromLate = m.net.m_gsf;
        ASSERT_EQ(early.Refresh(m.net), 0);
        EXPECT_EQ(early.LastPath(), NetworkOfHour::Path::LowRank);
        EXPECT_TRUE(m.net.m_gsf == fromLate) << "bit for bit";
        ExpectTablesNear(m.net.m_gsf, Rebuilt(m.net), 1e-6);
        EXPECT_EQ(late.CleanedFactors(), cleaned);
        SetOut(m.net, 40, true);
        m.Switch(out, false);
    }
}

TEST(NetworkOfHour, TablesServedWholeShareTheirRows) {
    // The capture keeps the table captured without a copy, and a table served
    // whole (the start-up one, a rebuilt one from the cache) shares the rows
    // it was kept with: one table's memory, however often it comes back.
    Meshed m(200, 320, 9, 12);
    const GSFMatrix captured = m.net.m_gsf;
    NetworkOfHour hour;
    ASSERT_EQ(hour.Capture(m.net), 0);
    const int rows = m.net.m_gsf.RowCount();
    auto sharedWith = [&](const GSFMatrix& other) {
        int shared = 0;
        for (int r = 0; r < rows; ++r) shared += m.net.m_gsf.SharesRow(r, other, r) ? 1 : 0;
        return shared;
    };
    m.Switch({77}, true);
    ASSERT_EQ(hour.Refresh(m.net), 0);
    ASSERT_EQ(hour.LastPath(), NetworkOfHour::Path::LowRank);
    EXPECT_LT(sharedWith(captured), rows);
    m.Switch({77}, false);
    ASSERT_EQ(hour.Refresh(m.net), 0);
    ASSERT_EQ(hour.LastPath(), NetworkOfHour::Path::StartUp);
    EXPECT_EQ(sharedWith(captured), rows);
    EXPECT_EQ(m.net.m_gsf, captured);
    // A rebuilt table (too many branches out for a rank update), served again from the cache.
    std::vector<int> many;
    for (int b = 0; b <= NetworkOfHour::kMaxRank; ++b) many.push_back(10 + 20 * b);
    m.Switch(many, true);
    ASSERT_EQ(hour.Refresh(m.net), 0);
    ASSERT_EQ(hour.LastPath(), NetworkOfHour::Path::Rebuild);
    const GSFMatrix rebuilt = m.net.m_gsf;
    m.Switch(many, false);
    ASSERT_EQ(hour.Refresh(m.net), 0);
    m.Switch(many, true);
    ASSERT_EQ(hour.Refresh(m.net), 0);
    ASSERT_EQ(hour.LastPath(), NetworkOfHour::Path::Cache);
    EXPECT_EQ(sharedWith(rebuilt), rows);
    m.Switch(many, false);
}
