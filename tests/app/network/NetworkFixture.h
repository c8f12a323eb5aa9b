// A small case database for the network editor tests: two regions, three
// load areas, six buses and six branches, built from the case template.
//
//   Region 1 North: areas 1 "N1" (buses 101, 102 @230 kV, 103 @115 kV),
//                   2 "N2" (bus 104 @345 kV)
//   Region 2 South: area 3 "S1" (buses 201 @230 kV, 202 @115 kV)
//   Branches 1: 101-102, 2: 102-103, 3: 103-101, 4: 102-104 (DC line 1),
//            5: 104-201 (phase shifter, out of service), 6: 201-202
#pragma once

#include "common/db/Connection.h"

#include <filesystem>
#include <gtest/gtest.h>

class CaseBuilder;

namespace tq::test {

// The builder's Network layout made loadable by the engine: a load file per
// area, a fuel, a unit on bus 101, loads on 101 and 102, a swing bus, 230 kV
// buses and branch impedances and ratings.
void MakeNetworkCaseLoadable(CaseBuilder& c);

class NetworkCase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path m_folder;
    tq::db::Connection m_db;
};

}  // namespace tq::test
