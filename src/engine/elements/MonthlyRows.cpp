#include "engine/elements/MonthlyRows.h"

#include "common/Log.h"

void UpdateMonthlyRow(const std::vector<MonthlyVariable>& rows, std::int32_t& row, int year) {
    const auto count = static_cast<std::int64_t>(rows.size());
    if (row < 0 || row >= count) {
        row = 0;
        return;
    }
    std::int32_t current = 0;
    for (std::int64_t r = row; r < count && year >= rows[r].Year; ++r) current = static_cast<std::int32_t>(r);
    row = current;
}

float MonthlyValue(const std::vector<MonthlyVariable>& rows, std::int32_t row, int month) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || month < 1 || month > 12) return 0.0f;
    return rows[row].MonthValue[month];
}

bool CheckRequiredSchedules(std::initializer_list<RequiredSchedule> schedules, const std::string& unitName) {
    for (const auto& schedule : schedules) {
        if (schedule.rows.empty()) {
            LogError(schedule.message + unitName);
            return false;
        }
    }
    return true;
}
