/*
 * Finds the row of a unit's monthly schedule that applies to a year, reads single months from it,
 * and rejects units whose required schedules are empty. The caller owns the row position and must
 * update it for the year before reading months.
 */
#include "engine/elements/MonthlyRows.h"

#include "common/Log.h"

#include <string_view>

void UpdateMonthlyRow(const std::vector<MonthlyVariable>& rows, std::int32_t& row, int year) {
    const auto count = static_cast<std::int64_t>(rows.size());
    if (row < 0 || row >= count) {
        row = 0;
        return;
    }
    std::int32_t current = 0;
    // With years 2020, 2022, 2025 and row 1, year 2023 stops at 2025 and keeps row 1; year 2021
    // fails at once, so the row falls back to 0.
    for (std::int64_t r = row; r < count && year >= rows[r].Year; ++r) current = static_cast<std::int32_t>(r);
    row = current;
}

float MonthlyValue(const std::vector<MonthlyVariable>& rows, std::int32_t row, int month) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || month < 1 || month > 12) return 0.0f;
    return rows[row].MonthValue[month];
}

namespace {

// The MonthlyVariableSchedule data type a required schedule's message names.
int DataTypeOf(std::string_view message) {
    struct Word {
        const char* word;
        int dataType;
    };
    static constexpr Word kWords[] = {{"VOM cost", 1},    {"FOM cost", 2},      {"Min Cap", 3},
                                      {"Max Cap", 4},     {"Monthly Energy", 5}, {"Storage Level", 7},
                                      {"Capacity Factor", 8}};
    // The first listed word found anywhere in the message decides the type, so message wording
    // matters; 0 means none matched.
    for (const Word& w : kWords)
        if (message.find(w.word) != std::string_view::npos) return w.dataType;
    return 0;
}

}  // namespace

bool CheckRequiredSchedules(std::initializer_list<RequiredSchedule> schedules, const std::string& unitName) {
    for (const auto& schedule : schedules) {
        if (schedule.rows.empty()) {
            // The table and the record the unit lacks follow the message.
            const int dataType = DataTypeOf(schedule.message);
            LogError(schedule.message + unitName + ". Table MonthlyVariableSchedule has no row of DataTypeID " +
                     std::to_string(dataType) + " for unit '" + unitName + "' up to the study's last year.");
            return false;
        }
    }
    return true;
}
