#include "app/core/results/AggregateAccess.h"

#include <cmath>
#include <unordered_map>

#include "app/core/results/MonteCarloStatistics.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/Registry.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "common/TextCase.h"

namespace tq::app {

bool AggregateFile::Open(const std::string& path, const AggregateKind& kind, const ExpandedVariables& vars,
                         std::string& error) {
    m_kind = &kind;
    m_vars = vars;
    return m_file.OpenLayout(path, kind.directory, error);
}

std::int64_t AggregateFile::Find(const std::string& name) const {
    const std::string wanted = ToUpperAscii(TrimCopy(name));
    const auto& elements = Elements();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (ToUpperAscii(TrimCopy(elements[i].name)) == wanted) return static_cast<std::int64_t>(i);
    return -1;
}

bool AggregateFile::ReadRecord(std::int64_t record, std::vector<float>& values, std::string& error) const {
    const std::int64_t n = Count();
    values.resize(static_cast<std::size_t>(n * m_vars.values));
    if (values.empty()) return true;
    return m_file.ReadBytes(AggregateRecordOffset(*m_kind, n, m_vars.values, record), values.data(),
                            values.size() * 4, error);
}

float AggregateFile::Value(const std::vector<float>& record, std::int64_t element, int x) const {
    const int p = m_vars.Position(x);
    if (p < 1) return 0.0f;
    const std::size_t at = static_cast<std::size_t>(element * m_vars.values + p - 1);
    return at < record.size() ? record[at] : 0.0f;
}

bool ReadTrialSeries(const AggregateFile& file, std::int64_t element, int x, int month, int day, int year,
                     long hours, int trials, std::vector<std::vector<float>>& out, std::string& error) {
    out.assign(static_cast<std::size_t>(std::max(trials, 0)), std::vector<float>(static_cast<std::size_t>(hours)));
    const std::int64_t perTrial = static_cast<std::int64_t>(results::DaysCovered(file.Header())) * 24;
    const auto start = HourRecordIndex(file.Header(), month, day, year, 1, 1);
    if (start && *start + hours > perTrial) {
        error = std::to_string(hours) + " hours from " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                std::to_string(year) + " pass the end of the period of " + file.Path() + ".";
        return false;
    }
    std::vector<float> record;
    for (int t = 1; t <= trials; ++t) {
        const auto first = HourRecordIndex(file.Header(), month, day, year, 1, t);
        if (!first) {
            error = "The date " + std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year) +
                    " lies outside the period of " + file.Path() + ".";
            return false;
        }
        for (long l = 0; l < hours; ++l) {
            if (!file.ReadRecord(*first + l, record, error)) return false;
            out[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(l)] = file.Value(record, element, x);
        }
    }
    return true;
}

std::vector<int> MatchAggregateRows(const AggregateFile& file, const std::vector<std::string>& rowNames) {
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t j = 0; j < rowNames.size(); ++j)
        rowOf.emplace(ToUpperAscii(TrimCopy(rowNames[j])), static_cast<int>(j));
    std::vector<int> match;
    for (const auto& e : file.Elements()) {
        const auto it = rowOf.find(ToUpperAscii(TrimCopy(e.name)));
        match.push_back(it == rowOf.end() ? -1 : it->second);
    }
    return match;
}

bool ReadRowCells(const AggregateFile& file, const std::vector<std::string>& rowNames, int x, int month, int day,
                  int year, long hours, int firstTrial, int lastTrial, bool round4, std::vector<float>& cells,
                  std::string& error) {
    const std::vector<int> match = MatchAggregateRows(file, rowNames);
    const std::size_t m = rowNames.size();
    const std::size_t trials = static_cast<std::size_t>(std::max(lastTrial - firstTrial + 1, 0));
    cells.assign(static_cast<std::size_t>(hours) * trials * m, 0.0f);
    const std::int64_t perTrial = static_cast<std::int64_t>(results::DaysCovered(file.Header())) * 24;
    std::vector<float> record;
    for (std::size_t ti = 0; ti < trials; ++ti) {
        const auto first = HourRecordIndex(file.Header(), month, day, year, 1, firstTrial + static_cast<int>(ti));
        if (!first || (*first % perTrial) + hours > perTrial) {
            error = std::to_string(hours) + " hours from " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                    std::to_string(year) + " do not lie in the period of " + file.Path() + ".";
            return false;
        }
        for (long l = 0; l < hours; ++l) {
            if (!file.ReadRecord(*first + l, record, error)) return false;
            for (std::size_t e = 0; e < match.size(); ++e) {
                if (match[e] < 0) continue;
                float v = file.Value(record, static_cast<std::int64_t>(e), x);
                if (round4) v = static_cast<float>(std::nearbyint(static_cast<double>(v) * 10000.0) / 10000.0);
                cells[(static_cast<std::size_t>(l) * trials + ti) * m + static_cast<std::size_t>(match[e])] = v;
            }
        }
    }
    return true;
}

std::string AggregateHourlyText(const std::string& kindName, const std::string& caption, int year,
                                const OleDateTime& start, const OleDateTime& end,
                                const std::vector<std::string>& rowNames, const std::vector<float>& cells, long hours,
                                const TimeOfUse& timeOfUse) {
    const std::size_t m = rowNames.size();
    std::string out = kindName + " Hourly '" + caption + "' Data for Year " + std::to_string(year) + "\r\n\r\n" +
                      "(From the first hour of " + FormatDateMDY(start) + " to the last hour of " +
                      FormatDateMDY(end) + ". Column identifier -- " + kindName + " Name)\r\n\r\nDate, Hour, TOU";
    for (const auto& n : rowNames) out += "," + CsvField(n);
    out += "\r\n";
    for (long l = 0; l < hours; ++l) {
        out += timeOfUse.GetHourLabel(start, l + 1, "Integer");
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t at = static_cast<std::size_t>(l) * m + j;
            out += "," + mc::SingleText(at < cells.size() ? cells[at] : 0.0f);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace tq::app
