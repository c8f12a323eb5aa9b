/*
 * Gives a fuel its price for the hour, from the month, the day's table or a time series item, and
 * picks the fuel record that applies to a year. The hourly update overwrites Price, so it saves
 * the month prices before its first write and falls back on that copy.
 */
#include "engine/elements/Fuel.h"

#include "common/CalendarDate.h"

int Fuel::DailySlot(int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
    // Every month takes 31 slots whatever its length, so 1 February is 31 and 31 December is 371.
    return (month - 1) * 31 + day - 1;
}

void Fuel::KeepMonthPrices() {
    if (m_monthPriceKept) return;
    m_monthPrice = Price;
    m_monthPriceKept = true;
}

float Fuel::MonthPrice(int month) const {
    if (month < 1 || month > 12) return 0.0f;
    return m_monthPriceKept ? m_monthPrice[static_cast<std::size_t>(month)] : Price[static_cast<std::size_t>(month)];
}

float Fuel::DayPrice(int month, int day) const {
    const int slot = DailySlot(month, day);
    if (!HasDailyPrice || !DailyPrice || slot < 0) return -1.0f;
    return (*DailyPrice)[static_cast<std::size_t>(slot)];
}

void Fuel::UpdateHourly(bool isPeakHour, const CalendarDate& today, int hour) {
    const int month = today.GetMonth();
    const int slot = DailySlot(month, today.GetDay());
    if (slot < 0) return;
    KeepMonthPrices();
    const auto m = static_cast<std::size_t>(month);
    if (HasDailyPrice && DailyPrice) {
        // A negative entry marks a day without a daily price: the month's price is due.
        const float day = (*DailyPrice)[static_cast<std::size_t>(slot)];
        Price[m] = day >= 0.0f ? day : m_monthPrice[m];
    }
    if (!HasTemporalData) return;
    // Hours count from 1 here, so hour 1 is looked up as hour 0.
    const OleDateTime when(today.GetYear(), month, today.GetDay(), hour - 1);
    float price = 0.0f;
    if (!LookupTemporalValue(isPeakHour, when, FuelPriceSeries, price)) return;
    if (HasDailyPrice && DailyPrice) {
        // The table is shared with the other copies of the data object until
        // one writes it; this copy takes its own first.
        if (DailyPrice.use_count() > 1) DailyPrice = std::make_shared<DailyFuelPriceTable>(*DailyPrice);
        (*DailyPrice)[static_cast<std::size_t>(slot)] = price;
    }
    // The item overrides the daily price set above, and becomes the fallback for later days of the
    // month that have no daily price.
    Price[m] = price;
    m_monthPrice[m] = price;
}

double FuelGroupTable::Factor(int groupID) const {
    if (groups == nullptr || index == nullptr) return 1.0;
    // The subtraction is done in long long so that extreme IDs cannot overflow an int.
    const long long k = static_cast<long long>(groupID) - minID;
    if (k < 0 || k >= static_cast<long long>(index->size())) return 1.0;
    const int position = (*index)[static_cast<std::size_t>(k)];
    if (position < 0 || position >= static_cast<int>(groups->size())) return 1.0;
    return (*groups)[static_cast<std::size_t>(position)].m_priceMultiplier;
}

void SelectFuelRecord(const std::vector<Fuel>& fuels, int first, int last, int& cursor, int year) {
    if (first < 0 || last < first || last >= static_cast<int>(fuels.size())) return;
    int position = cursor < first || cursor > last ? first : cursor;
    if (position != first && fuels[static_cast<std::size_t>(position)].Year > year) position = first;
    int chosen = position;
    // Records must be in ascending year order, as the walk stops at the first later one: with
    // 1899, 2020 and 2025, year 2022 selects 2020.
    for (int p = position; p <= last && fuels[static_cast<std::size_t>(p)].Year <= year; ++p) chosen = p;
    cursor = chosen;
}
