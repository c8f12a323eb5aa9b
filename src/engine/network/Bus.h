// Bus: one node of the network, as the bus reader loads it and as the network
// model reads and writes it. Plain record, stored by value; copies are deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Bus {
    // ---- Bus table columns ----
    std::int32_t BusID = -1;
    std::string Name;
    std::int32_t Type = 1;                  // 3 swing, 0 second reference, 4 isolated
    float BaseKV = 0;
    float GL = 0;
    std::int32_t PSSEAreaID = 0;
    std::int32_t PSSEZoneID = 0;
    float VM = 0;
    float VA = 0;                           // degrees
    bool m_isSwing = false;
    std::int32_t LoadAreaID = -1;
    std::int32_t PricingZoneID = -1;
    float PZLMPWeight = 0;                  // 0 when no loaded pricing zone has PricingZoneID
    std::int32_t m_pricingZone = -1;        // position of its pricing zone, -1 none

    // ---- Loss model ----
    float m_deliveryFactor = 1.0f;
    float m_prevDeliveryFactor = 1.0f;
    float m_savedDeliveryFactor = 1.0f;
    std::vector<float> m_deliveryFactorWindow;  // one per hour of the look-ahead window
    std::uint8_t m_lossTerminal = 0;

    std::uint8_t m_priceMonitored = 0;
    // Hourly results.
    float m_price = 0, m_priceEnergy = 0, m_priceCongestion = 0, m_loadTotal = 0, m_injectionTotal = 0;
    std::int32_t m_gsfColumn = -1;
    // Locational price of the hour and its congestion and loss components
    // ($/MWh), written by the price pool.
    float m_lmp = 0, m_lmpCongestion = 0, m_lmpLoss = 0;
    std::vector<std::int32_t> m_branches;   // positions of the branches that end here

    // ---- Network model ----
    std::int32_t m_loadArea = -1;           // load-area index
    std::int32_t m_busLoad = -1;            // position of its bus-load record
    std::int32_t m_islandId = -1;
    std::int32_t m_islandIndex = -1;
    std::uint8_t m_reference = 0;
    std::int32_t m_recordedIslandId = -1;
    std::uint8_t m_recordedReference = 0;
    std::uint8_t m_injection = 0;
    std::int32_t m_injectionColumn = -1;
};
