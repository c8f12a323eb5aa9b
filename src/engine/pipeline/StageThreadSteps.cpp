/*
 * Holds one process-wide number for the stage whose slow hours are echoed, and puts the instance
 * name and date in front of an hour's timing texts.
 */
#include "engine/pipeline/StageThreadSteps.h"

#include <atomic>

#include "engine/core/LoopRules.h"
#include "engine/core/TQData.h"

namespace {

std::atomic<int> g_activeStage{0};

}  // namespace

void SetActiveStage(int stageNumber) {
    g_activeStage.store(stageNumber >= 1 && stageNumber <= 6 ? stageNumber : 0, std::memory_order_relaxed);
}

bool IsActiveStage(int stageNumber) {
    return stageNumber >= 1 && g_activeStage.load(std::memory_order_relaxed) == stageNumber;
}

void FormatStageTiming(const TQData& data, double milliseconds, int islands, std::string& logLine,
                       std::string& consoleLine) {
    const std::string prefix = data.m_instanceName + " " + std::to_string(data.m_year) + "-" +
                               std::to_string(data.m_month) + "-" + std::to_string(data.m_day) + " ";
    FormatHourTiming(data.m_hour, milliseconds, islands, logLine, consoleLine);
    logLine = prefix + logLine;
    // An empty console text means there is nothing to echo, so it must stay empty and not become a
    // bare prefix.
    if (!consoleLine.empty()) consoleLine = prefix + consoleLine;
}
